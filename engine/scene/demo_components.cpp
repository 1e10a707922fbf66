// The demo components' behaviour and the engine component registration.
#include "engine/scene/demo_components.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/anim/anim_components.h"
#include "engine/audio/register_audio.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/demo/register_demo.h"
#include "engine/graphics/graphics_components.h"
#include "engine/nav/register_nav.h"
#include "engine/physics/physics.h"
#include "engine/scene/instantiate.h"

namespace engine {

// With the default 90 degrees per second, a frame of 0.02 s turns it 1.8 degrees.
void Spinner::Update() {
    transform().Rotate(degreesPerSecond * engine().time().delta);
}

void Bobber::Start() {
    baseY_ = transform().localPosition().y;
    // Sine starts at 0, so the first frames leave the start height smoothly, without a jump.
    elapsed_ = 0;
}

void Bobber::Update() {
    elapsed_ += engine().time().delta;
    Vector3 p = transform().localPosition();
    // Worked out from the total time instead of added to the last height, so errors do not build
    // up. With the defaults, 0.5 s gives sin(pi/2) = 1, the top at baseY_ + 0.25. x and z keep
    // whatever else moved them.
    p.y = baseY_ +
          amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frequency * elapsed_));
    transform().SetLocalPosition(p);
}

void TemplateSpawner::Start() {
    random_.Seed(static_cast<uint64_t>(seed));
    if (templateName.empty()) {
        // Said once here rather than at every tick of a timer that could never spawn anything.
        spdlog::warn("TemplateSpawner on \"{}\" has no templateName; it spawns nothing", gameObject().Path());
        return;
    }
    // The first instance appears one interval after Start, not at once.
    if (interval > 0.0f) InvokeRepeating("Spawn", interval, interval, [this] { Spawn(); });
}

// May count instances already being destroyed, which Spawn drops from the list.
size_t TemplateSpawner::aliveCount() const {
    return static_cast<size_t>(
        std::count_if(alive_.begin(), alive_.end(), [](const Ref<GameObject>& o) { return !o.IsEmpty(); }));
}

void TemplateSpawner::Spawn() {
    // Pruned before the limit check, so ended instances free their places.
    std::erase_if(alive_, [](const Ref<GameObject>& o) { return o.IsEmpty() || o->IsDestroying(); });
    // Compared as signed, so a negative maxAlive blocks spawning instead of becoming a huge limit.
    // A skipped tick draws no random numbers.
    if (static_cast<int64_t>(alive_.size()) >= maxAlive) return;
    const Vector2 offset = random_.InsideUnitCircle() * radius;
    const Vector3 at = transform().position() + Vector3(offset.x, 0, offset.y);
    const Quaternion facing = Quaternion::Euler(0, random_.Range(0.0f, 360.0f), 0);
    GameObject* instance = Instantiate(scene(), templateName, at, facing, container.Get());
    // A failed attempt is not counted, though its random draws are used up.
    if (!instance) return;
    ++spawned_;
    alive_.emplace_back(instance);
    if (lifetime > 0.0f) scene().Destroy(instance, lifetime);
}

void RegisterEngineComponents() {
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Register<Spinner>();
    registry.Register<Bobber>();
    registry.Register<TemplateSpawner>();
    RegisterNavComponents();
    RegisterAnimComponents();
    RegisterAudioComponents();
    RegisterGraphicsComponents();
    RegisterPhysicsComponents();
    RegisterDemoComponents();
}

}  // namespace engine
