// A small walkable world for the navigation tests: a 40 x 40 m ground with its top at y = 0.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_walkable.h"

namespace navtest {

using engine::Vector3;

// Half the side of the ground in metres; AddGround doubles it, so the walkable top runs from -20
// to 20 on x and z.
inline constexpr float kGroundHalf = 20.0f;

inline engine::GameObject* AddShape(engine::Engine& e, const std::string& name, engine::NavShape shape,
                                    Vector3 position, Vector3 size, bool walkable) {
    engine::GameObject* o = e.activeScene().CreateObject(name);
    o->transform().SetPosition(position);
    // Both components derive from NavShapeSource, so the fields are set once through the base. The
    // cast on one branch gives the conditional a common pointer type.
    engine::NavShapeSource* source =
        walkable ? static_cast<engine::NavShapeSource*>(o->AddComponent<engine::NavWalkable>())
                 : o->AddComponent<engine::NavObstacle>();
    source->shape = shape;
    source->size = size;
    return o;
}

// The box is 1 m thick and centred at y = -0.5, which puts its top at y = 0.
inline engine::GameObject* AddGround(engine::Engine& e) {
    return AddShape(e, "Ground", engine::NavShape::Box, {0, -0.5f, 0}, {2 * kGroundHalf, 1, 2 * kGroundHalf},
                    true);
}

// A wall across the x = 0 line from z = -6 to z = 6, two metres high.
struct Wall {
    float halfX = 0.5f, halfZ = 6.0f;
    // Height is ignored and the bounds are strict, so a point exactly on a face counts as outside.
    bool Contains(Vector3 p) const { return p.x > -halfX && p.x < halfX && p.z > -halfZ && p.z < halfZ; }
};

// Centred at the origin, as Wall::Contains assumes; moving it would break that check.
inline engine::GameObject* AddWall(engine::Engine& e, const Wall& wall = {}) {
    return AddShape(e, "Wall", engine::NavShape::Box, {0, 1, 0}, {2 * wall.halfX, 2, 2 * wall.halfZ}, false);
}

inline engine::NavAgent* AddAgent(engine::Engine& e, Vector3 position, const std::string& name = "Agent") {
    engine::GameObject* o = e.activeScene().CreateObject(name);
    o->transform().SetPosition(position);
    return o->AddComponent<engine::NavAgent>();
}

inline float Flat(Vector3 a, Vector3 b) {
    return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
}

}  // namespace navtest
