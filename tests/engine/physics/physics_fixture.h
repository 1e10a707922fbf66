// Shared pieces of the physics tests: an engine stepped one fixed step per frame, and an event recorder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace physics_test {

using namespace engine;

// Records trigger events as "Enter:Other" lines and counts them; optional hooks act on an event.
class Recorder : public Component {
    ENGINE_COMPONENT(Recorder)
  public:
    std::vector<std::string> log;
    std::map<std::string, int> counts;  // "Stay:Other" -> number of calls
    std::function<void(const char*, Collider&)> onEvent;
    std::vector<std::string>* sink = nullptr;  // also gets every line; outlives the recorder

    void OnTriggerEnter(Collider& other) override { Note("Enter", other); }
    void OnTriggerStay(Collider& other) override { Note("Stay", other); }
    void OnTriggerExit(Collider& other) override { Note("Exit", other); }

    int Count(const std::string& kind, const std::string& other) const {
        auto it = counts.find(kind + ":" + other);
        return it == counts.end() ? 0 : it->second;
    }
    // Events other than Stay, in order.
    std::vector<std::string> Changes() const {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.rfind("Stay:", 0) != 0) out.push_back(l);
        return out;
    }
    void Clear() {
        log.clear();
        counts.clear();
    }

  private:
    void Note(const char* kind, Collider& other) {
        const std::string line = std::string(kind) + ":" + other.gameObject().name();
        log.push_back(line);
        ++counts[line];
        if (sink) sink->push_back(gameObject().name() + " " + line);
        if (onEvent) onEvent(kind, other);
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    Engine engine;
    Scene& scene() { return engine.activeScene(); }
    PhysicsWorld& world() { return PhysicsWorld::Of(engine); }

    // One frame of exactly one fixed step.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) engine.Frame(Time::kFixedDelta);
    }

    GameObject* Make(const std::string& name, Vector3 position, GameObject* parent = nullptr) {
        GameObject* o = scene().CreateObject(name, parent);
        o->transform().SetPosition(position);
        return o;
    }
    template <class C>
    C* AddTrigger(GameObject* o) {
        auto* c = o->AddComponent<C>();
        c->isTrigger = true;
        return c;
    }
    Rigidbody* AddBody(GameObject* o, bool kinematic, bool gravity = true) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->useGravity = gravity;
        return rb;
    }
    // A 40 x 40 ground whose top is at height 0.
    GameObject* Ground(bool mesh = true) {
        GameObject* g = Make("Ground", {0, 0, 0});
        if (mesh) {
            g->AddComponent<MeshCollider>()->SetPlane(40, 40, 4, 4);
        } else {
            g->transform().SetPosition({0, -0.5f, 0});
            g->AddComponent<BoxCollider>()->size = {40, 1, 40};
        }
        return g;
    }
};

}  // namespace physics_test
