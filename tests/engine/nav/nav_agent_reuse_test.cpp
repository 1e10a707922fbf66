// What the navigation keeps between frames to save work: the navmesh point of the last destination
// (forgotten when the mesh is rebuilt) and an agent's facing (kept only while it is still the answer).
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_system.h"
#include "tests/engine/nav/nav_world.h"

namespace {

using engine::Engine;
using engine::NavAgent;
using engine::NavMesh;
using engine::Quaternion;
using engine::Vector3;
using navtest::AddAgent;
using navtest::AddGround;
using navtest::Flat;

TEST(NavAgentReuse, AgentsPlanningToOneTargetShareItsPointUntilTheMeshChanges) {
    Engine e;
    AddGround(e);
    ASSERT_TRUE(NavMesh::Rebuild());
    NavAgent* a = AddAgent(e, {-10, 0, -10}, "A");
    NavAgent* b = AddAgent(e, {-10, 0, 10}, "B");
    // Above the ground, so the navmesh point differs from the request.
    const Vector3 target{6, 1, 0};
    ASSERT_TRUE(a->SetDestination(target));
    ASSERT_TRUE(b->SetDestination(target));
    EXPECT_EQ(a->destination(), b->destination());
    EXPECT_LT(Flat(a->destination(), target), 0.01f);
    const Vector3 open = a->destination();

    // A block over the target: the nearest walkable point is now at its side.
    a->ResetPath();
    b->ResetPath();
    navtest::AddShape(e, "Block", engine::NavShape::Box, {6, 1, 0}, {4, 2, 4}, false);
    ASSERT_TRUE(NavMesh::Rebuild());
    ASSERT_TRUE(a->SetDestination(target));
    EXPECT_GT(Flat(a->destination(), open), 1.5f) << "the point on the old mesh was kept";
    ASSERT_TRUE(b->SetDestination(target));
    EXPECT_EQ(a->destination(), b->destination());
    // A new target gets its own point.
    ASSERT_TRUE(b->SetDestination({-6, 1, 0}));
    EXPECT_LT(Flat(b->destination(), {-6, 0, 0}), 0.01f);
}

// An agent under a turned parent faces its velocity in the world, and keeps facing it on a straight walk
// (its facing is worked out again whenever the velocity changes, and the parent's turn is undone).
TEST(NavAgentReuse, FacingFollowsTheVelocityUnderATurnedParent) {
    Engine e;
    AddGround(e);
    ASSERT_TRUE(NavMesh::Rebuild());
    e.activeScene().BeginBuild();
    engine::GameObject* parent = e.activeScene().CreateObject("Parent");
    parent->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    engine::GameObject* child = e.activeScene().CreateObject("Walker", parent);
    child->transform().SetPosition({-15, 0, 5});
    NavAgent* agent = child->AddComponent<NavAgent>();
    agent->angularSpeed = 360;
    e.activeScene().EndBuild();
    NavAgent* loose = AddAgent(e, {-15, 0, -5}, "Loose");
    loose->angularSpeed = 360;

    ASSERT_TRUE(agent->SetDestination({15, 0, 5}));
    ASSERT_TRUE(loose->SetDestination({15, 0, -5}));
    e.RunFor(2.0);
    for (int frame = 0; frame < 60; ++frame) {
        e.RunFrames(1);
        for (NavAgent* walker : {agent, loose}) {
            SCOPED_TRACE(walker->gameObject().name());
            const Vector3 v = walker->velocity();
            ASSERT_GT(v.Magnitude(), 1.0f);
            EXPECT_LT(Vector3::Angle(walker->transform().forward(), {v.x, 0, v.z}), 0.5f);
        }
    }
}

}  // namespace
