// NavAgent on a real engine stepped headless: walking, braking, warping, enabling, staying on the mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_system.h"
#include "tests/engine/nav/nav_world.h"

namespace {

using engine::Engine;
using engine::NavAgent;
using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshSystem;
using engine::Quaternion;
using engine::Vector3;
using navtest::AddAgent;
using navtest::AddGround;
using navtest::AddWall;
using navtest::Flat;

// Ground with the wall across the middle, built as a scene load would.
class NavAgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The mesh never rebuilds itself after a change, so the ground and the wall must both be
        // there before Rebuild. A failed assertion here makes gtest skip the test body.
        AddGround(e);
        AddWall(e);
        ASSERT_TRUE(NavMesh::Rebuild());
    }
    // Frames until the agent stands within `tolerance` of `goal` (flat), at most `seconds`.
    int WalkTo(NavAgent& agent, Vector3 goal, float tolerance, float seconds) {
        // A second counts as 60 frames, the step used throughout these tests, so 10 seconds allow
        // 600 frames.
        const int limit = static_cast<int>(seconds * 60);
        for (int frame = 1; frame <= limit; ++frame) {
            e.RunFrames(1);
            // The distance is measured after a step, so the earliest result is 1 and callers can
            // test for a value above 0.
            if (Flat(agent.transform().position(), goal) <= tolerance) return frame;
        }
        // Time ran out. The negative value fails the callers' check for more than 0 frames.
        return -1;
    }

    // gtest makes a new fixture object for each test, so agents and added shapes do not carry over
    // from one test to the next.
    Engine e;
};

// Start and goal face each other across the wall, so the straight 12 m line is blocked and only a
// detour can succeed.
TEST_F(NavAgentTest, WalksAroundTheObstacleToItsGoalWithoutEnteringIt) {
    NavAgent* agent = AddAgent(e, {-6, 0, 0});
    const Vector3 goal{6, 0, 0};
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_TRUE(agent->hasPath());
    // No frame has run since SetDestination, so the path must have been planned inside that call.
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->pathStatus(), engine::NavPathStatus::Complete);
    EXPECT_NEAR(agent->destination().x, 6, 0.1f);

    const navtest::Wall wall;
    float walked = 0;
    Vector3 last = agent->transform().position();
    bool arrived = false;
    for (int frame = 0; frame < 15 * 60 && !arrived; ++frame) {
        e.RunFrames(1);
        const Vector3 p = agent->transform().position();
        ASSERT_FALSE(wall.Contains(p)) << "frame " << frame << " at " << p.x << ", " << p.z;
        NavMeshHit hit;
        ASSERT_TRUE(NavMesh::SamplePosition(p, 0.3f, &hit)) << "left the navmesh at frame " << frame;
        // At 3.5 m/s a frame may cover 0.058 m; the extra millimetre absorbs rounding.
        EXPECT_LE(Flat(p, last), agent->speed / 60.0f + 1e-3f) << "faster than its speed";
        walked += Flat(p, last);
        last = p;
        arrived = Flat(p, goal) < 0.2f;
    }
    EXPECT_TRUE(arrived) << "stopped at " << last.x << ", " << last.z;
    // The wall's ends lie 6 m off the straight line. Even a walk touching (0, 6) takes two legs of
    // 8.49 m, about 17 m, so less than 16 m would mean a cut through the wall.
    EXPECT_GT(walked, 16.0f) << "went round the wall's end, not through it";
    EXPECT_NEAR(last.y, 0, 0.06f);
    EXPECT_LT(agent->remainingDistance(), 0.2f);
}

TEST_F(NavAgentTest, RemainingDistanceShrinksAsTheAgentWalks) {
    NavAgent* agent = AddAgent(e, {-6, 0, 0});
    EXPECT_FLOAT_EQ(agent->remainingDistance(), 0) << "no path yet";
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    engine::NavMeshPath path;
    // The same route asked of the mesh directly gives a length to compare with that does not come
    // from the agent.
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, &path));
    float previous = agent->remainingDistance();
    EXPECT_NEAR(previous, path.Length(), 0.2f) << "the whole way round, known at once";
    EXPECT_GT(previous, 12.0f);
    for (int frame = 0; frame < 120; ++frame) {
        e.RunFrames(1);
        const float now = agent->remainingDistance();
        EXPECT_LE(now, previous + 1e-3f) << "frame " << frame;
        previous = now;
    }
    // Gaining speed at 8 m/s^2 costs about 0.77 m of those 7 m, which leaves some 6.2 m walked,
    // above the 5 m asked for.
    EXPECT_LT(previous, path.Length() - 5.0f) << "two seconds at 3.5 m/s cover most of 7 m";
}

TEST_F(NavAgentTest, IsStoppedBrakesAndHoldsThePathUntilCleared) {
    NavAgent* agent = AddAgent(e, {-10, 0, 10});
    const Vector3 goal{10, 0, 10};
    ASSERT_TRUE(agent->SetDestination(goal));
    e.RunFor(1.0);
    // The agent has to be near full speed here, or the braking check below would prove nothing.
    ASSERT_GT(agent->velocity().Magnitude(), 3.0f);

    agent->isStopped = true;
    e.RunFor(1.0);  // brakes from 3.5 m/s at 8 m/s^2 in under half a second
    EXPECT_LT(agent->velocity().Magnitude(), 0.01f);
    const Vector3 held = agent->transform().position();
    e.RunFor(1.0);
    EXPECT_LT(Flat(agent->transform().position(), held), 0.01f);
    EXPECT_TRUE(agent->hasPath());
    // Of the 20 m route about 2.7 m were walked and 0.8 m used for braking, so some 16 m remain. A
    // dropped path would report 0.
    EXPECT_GT(agent->remainingDistance(), 10.0f);

    agent->isStopped = false;
    // SetDestination is not called again: clearing the flag alone must resume the path that was
    // held.
    EXPECT_GT(WalkTo(*agent, goal, 0.2f, 10), 0);
}

TEST_F(NavAgentTest, StoppingDistanceEndsTheWalkShortOfTheGoal) {
    struct Case {
        float stoppingDistance;
    };
    for (const Case c : {Case{1.0f}, Case{3.0f}}) {
        SCOPED_TRACE(c.stoppingDistance);
        NavAgent* agent = AddAgent(e, {-10, 0, 10});
        agent->stoppingDistance = c.stoppingDistance;
        const Vector3 goal{5, 0, 10};
        ASSERT_TRUE(agent->SetDestination(goal));
        // The 15 m to the goal take under 5 seconds, so the agent has come to rest well before it
        // is measured.
        e.RunFor(8.0);
        const float left = Flat(agent->transform().position(), goal);
        // Braking starts at the stopping distance and takes up to v^2 / 2a = 0.77 m more.
        EXPECT_LE(left, c.stoppingDistance + 0.05f);
        // The 0.9 m cover the braking distance plus some slack. For a stopping distance of 1 the
        // agent must end between 0.1 and 1.05 m from the goal, for 3 between 2.1 and 3.05 m.
        EXPECT_GE(left, c.stoppingDistance - 0.9f);
        EXPECT_LT(agent->velocity().Magnitude(), 0.01f);
        EXPECT_TRUE(agent->hasPath());
        EXPECT_NEAR(agent->remainingDistance(), left, 0.05f);
        // The next case uses the same start and goal, so this agent must be gone or the two would
        // influence each other in the crowd.
        e.activeScene().Destroy(&agent->gameObject());
        e.RunFrames(1);
    }
}

TEST_F(NavAgentTest, WarpMovesTheAgentAndItsTransformAndKeepsTheDestination) {
    NavAgent* agent = AddAgent(e, {-10, 0, -10});
    const Vector3 goal{10, 0, -10};
    ASSERT_TRUE(agent->SetDestination(goal));
    e.RunFor(0.5);

    EXPECT_TRUE(agent->Warp({8, 0.5f, 5}));  // a little above the ground: lands on it
    // Read without running a frame: Warp itself writes the transform.
    EXPECT_NEAR(agent->transform().position().x, 8, 0.01f);
    EXPECT_NEAR(agent->transform().position().y, 0, 0.06f);
    EXPECT_NEAR(agent->transform().position().z, 5, 0.01f);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->hasPath());
    // The kept destination is planned again from the landing point: from (8, 5) to (10, -10) is
    // about 15.1 m, with nothing in between.
    EXPECT_NEAR(agent->remainingDistance(), Flat({8, 0, 5}, goal), 0.3f);

    // The ground ends at 20 m, so there is no mesh to land on. The call reports failure, yet still
    // moves the transform there and drops the path.
    EXPECT_FALSE(agent->Warp({40, 0, 0}));
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->transform().position(), Vector3(40, 0, 0));
    e.RunFor(0.5);
    EXPECT_EQ(agent->transform().position(), Vector3(40, 0, 0)) << "off the mesh it never moves";

    // Placing the transform by hand is a warp too.
    agent->transform().SetPosition({-12, 0, 12});
    // A transform set from outside is noticed while a frame runs, so the agent's state is only
    // asked for after one.
    e.RunFrames(1);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->SetDestination({-12, 0, 16}));
    EXPECT_GT(WalkTo(*agent, {-12, 0, 16}, 0.2f, 5), 0);
}

TEST_F(NavAgentTest, RebuildKeepsAgentsWalkingAndPlansRoundNewObstacles) {
    NavAgent* agent = AddAgent(e, {-10, 0, -10});
    const Vector3 goal{10, 0, -10};
    ASSERT_TRUE(agent->SetDestination(goal));
    e.RunFor(1.0);
    const float before = agent->remainingDistance();

    // A second wall right across the straight line, from z = -16 to z = -4.
    navtest::AddShape(e, "Block", engine::NavShape::Box, {0, 1, -10}, {1, 2, 12}, false);
    // The checks that follow run before the next frame, so Rebuild itself has to put agents back
    // on the new mesh and plan their paths again.
    ASSERT_TRUE(NavMesh::Rebuild());
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->hasPath());
    // About 17.3 m were left. Passing an end of the block, 6 m off the line, takes at least 9.4 +
    // 11.7 = 21.1 m, nearly 4 m more.
    EXPECT_GT(agent->remainingDistance(), before + 2.0f) << "the way round is longer";

    const auto inBlock = [](Vector3 p) { return p.x > -0.5f && p.x < 0.5f && p.z > -16 && p.z < -4; };
    bool arrived = false;
    for (int frame = 0; frame < 15 * 60 && !arrived; ++frame) {
        e.RunFrames(1);
        ASSERT_FALSE(inBlock(agent->transform().position())) << "frame " << frame;
        arrived = Flat(agent->transform().position(), goal) < 0.2f;
    }
    EXPECT_TRUE(arrived);
}

TEST_F(NavAgentTest, AnAgentOffTheNavMeshStaysPutAndPlansNothing) {
    NavAgent* agent = AddAgent(e, {30, 0, 0});  // beyond the ground's edge at 20 m
    EXPECT_FALSE(agent->isOnNavMesh());
    // The destination is on the mesh; the call fails because the agent is not.
    EXPECT_FALSE(agent->SetDestination({0, 0, 10}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), engine::NavPathStatus::Invalid);
    e.RunFor(1.0);
    EXPECT_EQ(agent->transform().position(), Vector3(30, 0, 0));
    EXPECT_EQ(agent->velocity(), Vector3());

    NavAgent* walker = AddAgent(e, {0, 0, 10}, "Walker");
    // The opposite case: this agent stands on the mesh and its destination does not.
    EXPECT_FALSE(walker->SetDestination({0, 0, 100})) << "no navmesh near the destination";
    EXPECT_FALSE(walker->hasPath());
}

TEST_F(NavAgentTest, DisabledAgentsLeaveTheCrowdAndReenterWhereTheyStand) {
    NavAgent* agent = AddAgent(e, {-10, 0, 10});
    NavAgent* other = AddAgent(e, {-10, 0, 14}, "Other");
    auto& system = NavMeshSystem::Of(e);
    EXPECT_EQ(system.agentCount(), 2);
    ASSERT_TRUE(agent->SetDestination({10, 0, 10}));
    e.RunFor(1.0);

    agent->SetEnabled(false);
    // The agent leaves the crowd inside SetEnabled, before another frame runs.
    EXPECT_EQ(system.agentCount(), 1);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_FALSE(agent->isOnNavMesh());
    const Vector3 left = agent->transform().position();
    e.RunFor(1.0);
    EXPECT_EQ(agent->transform().position(), left) << "a disabled agent is not moved";

    // Moved while disabled, so entering again must use the transform and not the place where the
    // agent left the crowd.
    agent->transform().SetPosition({5, 0, -10});
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_LT(Flat(agent->nextPosition(), {5, 0, -10}), 0.01f);
    EXPECT_FALSE(agent->hasPath()) << "the old path is gone";
    e.RunFor(0.5);
    EXPECT_LT(Flat(agent->transform().position(), {5, 0, -10}), 0.01f) << "without a path it stands still";

    // Deactivating the object does the same; the other agent walks on undisturbed.
    ASSERT_TRUE(other->SetDestination({-5, 0, 14}));
    other->gameObject().SetActive(false);
    EXPECT_EQ(system.agentCount(), 1);
    other->gameObject().SetActive(true);
    EXPECT_EQ(system.agentCount(), 2);
    // Leaving the crowd drops the path, so the destination is given a second time.
    ASSERT_TRUE(other->SetDestination({-5, 0, 14}));
    EXPECT_GT(WalkTo(*other, {-5, 0, 14}, 0.2f, 5), 0);
}

TEST_F(NavAgentTest, TurnsTowardsItsVelocityAtItsAngularSpeed) {
    NavAgent* agent = AddAgent(e, {-10, 0, 10});
    agent->transform().SetRotation(Quaternion::Euler(0, 180, 0));  // facing -z, walking +x
    agent->angularSpeed = 90;
    ASSERT_TRUE(agent->SetDestination({10, 0, 10}));
    Quaternion previous = agent->transform().rotation();
    for (int frame = 0; frame < 30; ++frame) {
        e.RunFrames(1);
        const Quaternion now = agent->transform().rotation();
        // At 90 degrees per second one frame may turn the agent by 1.5 degrees.
        EXPECT_LE(Quaternion::Angle(previous, now), 90.0f / 60.0f + 0.01f);
        previous = now;
    }
    // From -z to +x is a quarter turn, one second at this rate. The 30 frames above and these two
    // seconds leave time to spare.
    e.RunFor(2.0);
    EXPECT_LT(Vector3::Angle(agent->transform().forward(), Vector3::Right()), 2.0f);

    NavAgent* fixed = AddAgent(e, {-10, 0, 14}, "Fixed");
    fixed->updateRotation = false;
    ASSERT_TRUE(fixed->SetDestination({10, 0, 14}));
    e.RunFor(1.0);
    // Exact equality: with updateRotation off the rotation is not written at all, although the
    // agent walks along +x while facing +z.
    EXPECT_EQ(fixed->transform().rotation(), Quaternion::Identity());
}

TEST_F(NavAgentTest, WithoutUpdatePositionOnlyTheSimulationMoves) {
    NavAgent* agent = AddAgent(e, {-10, 0, 10});
    agent->updatePosition = false;
    ASSERT_TRUE(agent->SetDestination({10, 0, 10}));
    e.RunFor(1.0);
    EXPECT_EQ(agent->transform().position(), Vector3(-10, 0, 10));
    // The simulated agent goes on without the transform: one second from rest covers about 2.7 m,
    // to x = -7.3.
    EXPECT_GT(agent->nextPosition().x, -8.0f);
}

TEST_F(NavAgentTest, MovesByScaledTimeAndNotAtAllWhilePaused) {
    NavAgent* agent = AddAgent(e, {-10, 0, 10});
    ASSERT_TRUE(agent->SetDestination({10, 0, 10}));
    // Time stops after the path is planned, so the agent has somewhere to go and only the scale
    // holds it back.
    e.time().scale = 0;
    e.RunFor(1.0);
    EXPECT_EQ(agent->transform().position(), Vector3(-10, 0, 10));

    // Half speed time: one second of frames covers what half a second does at full speed.
    Engine reference;
    // This ground has no wall, which makes no difference: the lane at z = 10 runs clear of the
    // wall's end at z = 6.
    AddGround(reference);
    // Two engines are alive here, so the system is looked up by engine rather than through the
    // static NavMesh call.
    ASSERT_TRUE(NavMeshSystem::Of(reference).Rebuild());
    NavAgent* twin = AddAgent(reference, {-10, 0, 10});
    ASSERT_TRUE(twin->SetDestination({10, 0, 10}));
    reference.RunFor(0.5);

    e.time().scale = 0.5f;
    e.RunFor(1.0);
    EXPECT_NEAR(agent->transform().position().x, twin->transform().position().x, 0.05f);
}

TEST_F(NavAgentTest, ACrowdBeyondItsFirstCapacityStaysOnTheMesh) {
    auto& system = NavMeshSystem::Of(e);
    const int capacity = system.crowdCapacity();
    std::vector<NavAgent*> agents;
    // Ten more than the capacity read above, so the crowd has to grow while agents are already in
    // it.
    for (int i = 0; i < capacity + 10; ++i) {
        // Rows of ten, 1.5 m apart, wider than two 0.5 m radii. Agent 23 stands at x = -15 + 3 *
        // 1.5 = -10.5 and z = 8 + 2 * 1.5 = 11.
        const float x = -15.0f + static_cast<float>(i % 10) * 1.5f;
        const float z = 8.0f + static_cast<float>(i / 10) * 1.5f;
        agents.push_back(AddAgent(e, {x, 0, z}, "Agent" + std::to_string(i)));
        // The first agent gets its path before the crowd grows, so the checks after the loop show
        // whether it survives.
        if (i == 0) {
            ASSERT_TRUE(agents[0]->SetDestination({10, 0, 10}));
        }
    }
    EXPECT_GT(system.crowdCapacity(), capacity);
    for (NavAgent* agent : agents) EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agents[0]->hasPath()) << "growing the crowd keeps paths";
    e.RunFor(0.5);
    // The path must also still drive the agent, not merely be reported.
    EXPECT_GT(agents[0]->velocity().Magnitude(), 0.5f);
}

// Two agents walking head-on at each other, one quality at a time: every avoidance quality steers them
// aside before they meet; without avoidance they hold their line until they touch and only push apart.
TEST_F(NavAgentTest, AvoidanceQualitySteersAgentsAsideBeforeTheyMeet) {
    using engine::NavAvoidance;
    EXPECT_EQ(NavAgent{}.avoidance, NavAvoidance::Medium);
    const NavAvoidance qualities[] = {NavAvoidance::None, NavAvoidance::Low, NavAvoidance::Medium,
                                      NavAvoidance::Good, NavAvoidance::High};
    for (const NavAvoidance quality : qualities) {
        SCOPED_TRACE(static_cast<int>(quality));
        // A new engine for each quality, so no agents from the previous round are around.
        Engine engine;
        AddGround(engine);
        ASSERT_TRUE(NavMesh::Rebuild());
        // Each agent's start is the other's goal. The 0.02 m between their z values keeps the
        // meeting from being perfectly symmetrical.
        const Vector3 westGoal{-8, 0, 12.02f}, eastGoal{8, 0, 12};
        NavAgent* east = AddAgent(engine, westGoal, "East");
        NavAgent* west = AddAgent(engine, eastGoal, "West");
        east->avoidance = west->avoidance = quality;
        ASSERT_TRUE(east->SetDestination(eastGoal));
        ASSERT_TRUE(west->SetDestination(westGoal));
        // -1 means not measured yet; 100 is larger than any distance on this ground, so the first
        // frame replaces it.
        float asideAt3m = -1, closest = 100;
        for (int frame = 0; frame < 8 * 60; ++frame) {
            engine.RunFrames(1);
            const Vector3 a = east->transform().position(), b = west->transform().position();
            const float apart = Flat(a, b);
            closest = std::min(closest, apart);
            // Taken once, in the first frame with the two within 3 m and not yet past each other.
            // With z at 12.3 and 11.9 it records 0.3, the larger sidestep.
            if (asideAt3m < 0 && apart <= 3.0f && a.x < b.x)
                asideAt3m = std::max(std::abs(a.z - 12.0f), std::abs(b.z - 12.0f));
        }
        // Each agent must also get past the other and reach its goal: 16 m take under 5 of the 8
        // seconds.
        EXPECT_LT(Flat(east->transform().position(), eastGoal), 0.1f);
        EXPECT_LT(Flat(west->transform().position(), westGoal), 0.1f);
        if (quality == NavAvoidance::None) {
            // Without avoidance the agents are still on their lines at 3 m, which differ from z =
            // 12 by at most 0.02 m.
            EXPECT_LT(asideAt3m, 0.05f);
            EXPECT_LT(closest, 1.05f) << "the two 0.5 m radii touch";
        } else {
            EXPECT_GT(asideAt3m, 0.15f);
            // The radii add up to 1 m, so this asks for a gap of at least 0.2 m between the two.
            EXPECT_GT(closest, 1.2f);
        }
    }
}

}  // namespace
