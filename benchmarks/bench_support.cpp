// Set-up shared by the benchmarks.
#include "benchmarks/bench_support.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_shape_source.h"
#include "engine/nav/nav_walkable.h"
#include "engine/prefs/prefs.h"
#include "engine/text/random.h"

namespace bench {

using engine::Vector3;

// Adds one object with a single navigation component to the active scene and hands that component
// back, so a caller can adjust it further.
engine::NavShapeSource* AddNavSource(engine::Engine& e, bool walkable, engine::NavShape shape,
                                     Vector3 position, Vector3 size) {
    engine::GameObject* o = e.activeScene().CreateObject(walkable ? "Ground" : "Obstacle");
    o->transform().SetPosition(position);
    // The two branches have different pointer types; casting one to the shared base gives the
    // conditional a common type.
    engine::NavShapeSource* source =
        walkable ? static_cast<engine::NavShapeSource*>(o->AddComponent<engine::NavWalkable>())
                 : o->AddComponent<engine::NavObstacle>();
    source->shape = shape;
    source->size = size;
    return source;
}

void BuildIsland(engine::Engine& e) {
    // Centred at y = -1 and 2 high, so the walkable top lies at y = 0.
    AddNavSource(e, true, engine::NavShape::Box, {0, -1, 0}, {2 * kIslandHalf, 2, 2 * kIslandHalf});
    // Spans y = 0 to 0.3 and 22 to 38 on x and z, so it rests on the ground.
    AddNavSource(e, true, engine::NavShape::Box, {30, 0.15f, 30}, {16, 0.3f, 16});
    engine::Random random(7);
    for (int i = 0; i < 60; ++i) {
        // Braces evaluate left to right, so x is drawn before z. Adding, removing or reordering
        // draws changes every later obstacle.
        const Vector3 at{random.Range(-45.0f, 45.0f), 1, random.Range(-45.0f, 45.0f)};
        if (i % 2 == 0) {
            AddNavSource(e, false, engine::NavShape::Box, at,
                         {random.Range(1.0f, 4.0f), 2, random.Range(1.0f, 4.0f)});
        } else {
            AddNavSource(e, false, engine::NavShape::Cylinder, at, {random.Range(0.5f, 1.5f), 2, 1});
        }
    }
}

Vector3 RandomNavPoint(engine::NavMeshSystem& system, engine::Random& random) {
    engine::NavMeshHit hit;
    // There is no limit on tries, so some navmesh must lie within reach of the sampled square. The
    // result is the hit position, not the point drawn.
    while (!system.SamplePosition({random.Range(-45.0f, 45.0f), 0, random.Range(-45.0f, 45.0f)}, 2, &hit)) {
    }
    return hit.position;
}

bool QuickRun() {
    // The null test must come first, because a string_view cannot be made from a null pointer.
    // Only the exact text "1" counts.
    const char* quick = std::getenv("TAVRIN_BENCH_QUICK");
    return quick && std::string_view(quick) == "1";
}

// The process id keeps parallel runs apart; within one process, stores alive together need
// different tags.
TempStore::TempStore(const std::string& tag)
    : dir_(std::filesystem::temp_directory_path() /
           ("tavrin_bench_" + tag + "_" + std::to_string(::getpid()))) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    std::filesystem::create_directories(dir_, ec);
    prefs_ = engine::Prefs::Open(dir_ / "store");
    engine::Prefs::SetCurrent(prefs_.get());
}

TempStore::~TempStore() {
    // Another store may have become current since, and it must stay so.
    if (engine::Prefs::Current() == prefs_.get()) engine::Prefs::SetCurrent(nullptr);
    // Closes the store before its folder goes; left to member destruction, it would close after
    // the removal.
    prefs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace bench
