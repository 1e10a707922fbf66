// Set-up shared by the benchmarks: the 100 x 100 m test island for navigation, random points on its
// navmesh, and a throw-away store folder for benchmarks that run the game's persistence.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/math/vector.h"

namespace engine {
class Engine;
class NavMeshSystem;
class NavShapeSource;
class Prefs;
class Random;
enum class NavShape : int32_t;
}  // namespace engine

namespace bench {

// Half the side of the test island: it spans -50 .. 50 m on x and z.
constexpr float kIslandHalf = 50.0f;

// A walkable (NavWalkable) or blocking (NavObstacle) shape on a new object of the active scene.
engine::NavShapeSource* AddNavSource(engine::Engine& e, bool walkable, engine::NavShape shape,
                                     engine::Vector3 position, engine::Vector3 size);

// The test island: a 100 x 100 m ground, a plateau 0.3 m high (a step agents climb), and 60
// obstacles (boxes and cylinders) placed by seed 7. Only navigation sources: the navmesh builds from them
// on first use.
void BuildIsland(engine::Engine& e);

// A navmesh point within the island's inner 90 x 90 m, drawn from `random` (draws again until one is
// walkable). The navmesh must exist.
engine::Vector3 RandomNavPoint(engine::NavMeshSystem& system, engine::Random& random);

// True when ./bench --quick runs the benchmarks (TAVRIN_BENCH_QUICK=1): long workloads then run shorter.
bool QuickRun();

// A fresh folder under the temp directory, named after `tag` and the process, with the store
// (engine::Prefs) opened in it and made current; both are removed at the end.
class TempStore {
  public:
    explicit TempStore(const std::string& tag);
    ~TempStore();
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    engine::Prefs* prefs() const { return prefs_.get(); }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Prefs> prefs_;
};

}  // namespace bench
