// The crowd step on a real navmesh: the neighbour search, the avoidance no-op, the think rate, and
// agents in a pack, both on the Crowd itself and through NavAgents on a headless engine.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/nav/crowd.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/nav_mesh_system.h"
#include "tests/engine/nav/nav_world.h"

namespace {

using engine::Crowd;
using engine::CrowdAgent;
using engine::CrowdAgentParams;
using engine::Vector3;

// One simulation step in seconds. The tests count frames of this length, so 60 steps make a
// second.
constexpr float kDt = 1.0f / 60.0f;

// A flat 40 x 40 m navmesh at y = 0, and a crowd on it.
class CrowdTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can use the mesh and the
    // query without checking them again.
    void SetUp() override {
        engine::NavGeometry geometry;
        const float h = 20.0f;
        geometry.vertices = {-h, 0, -h, h, 0, -h, h, 0, h, -h, 0, h};
        // Both triangles are wound so that their right-handed normal points up; swapping two
        // indices would turn one face down.
        geometry.triangles = {0, 2, 1, 0, 3, 2};
        geometry.areas = {engine::NavGeometry::kWalkableArea, engine::NavGeometry::kWalkableArea};
        engine::NavMeshBuildStats stats;
        mesh = engine::BuildNavMesh(geometry, engine::NavMeshBuildSettings{}, stats);
        ASSERT_TRUE(mesh);
        // Detour's filter passes a polygon only if it carries one of these flags, so searches need
        // the walkable flag to find anything.
        filter.setIncludeFlags(engine::kNavWalkableFlag);
        query.reset(dtAllocNavMeshQuery());
        // The second argument is the size of the node pool, which limits how far one path search
        // can go.
        ASSERT_TRUE(dtStatusSucceed(query->init(mesh.get(), 2048)));
    }

    // A think period of 0 plans new velocities on every step. The crowd is given a raw pointer to
    // the fixture's mesh, so it must not outlive the fixture.
    std::unique_ptr<Crowd> MakeCrowd(int capacity, float thinkPeriod) {
        auto crowd = std::make_unique<Crowd>();
        // ASSERT can't be used in a function that returns a value, so a failed Init is reported
        // but the crowd is still returned.
        EXPECT_TRUE(crowd->Init(capacity, 1.0f, mesh.get(), filter));
        crowd->SetThinkPeriod(thinkPeriod);
        return crowd;
    }

    // A speed of 0 makes an agent that stands still but still takes up room and is seen by others.
    static CrowdAgentParams Walker(float speed) {
        CrowdAgentParams p;
        p.radius = 0.5f;
        p.height = 2.0f;
        p.maxSpeed = speed;
        p.maxAcceleration = 8.0f;
        // Neighbours count up to this distance in metres. The neighbour test relies on it through
        // its squared limit of 36 and its pairs at 5.99 and 6.01 m.
        p.collisionQueryRange = 6.0f;
        p.pathOptimizationRange = 15.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = engine::kCrowdAnticipateTurns | engine::kCrowdObstacleAvoidance |
                        engine::kCrowdSeparation | engine::kCrowdOptimizeVisibility |
                        engine::kCrowdOptimizeTopology;
        p.avoidanceType = 1;
        return p;
    }

    // Plans with Detour's own query and hands the path to the crowd.
    void SendTo(Crowd& crowd, int index, Vector3 goal) {
        // The path must begin in the polygon where the agent stands now, so planning starts from
        // its corridor and current position and not from where it was added.
        const CrowdAgent* ag = crowd.agent(index);
        const float extents[3] = {2, 2, 2};
        const float target[3] = {goal.x, goal.y, goal.z};
        dtPolyRef endRef = 0;
        float end[3];
        // Detour also reports success when no polygon lies in the box, and then leaves the
        // reference at 0.
        ASSERT_TRUE(dtStatusSucceed(query->findNearestPoly(target, extents, &filter, &endRef, end)));
        dtPolyRef path[Crowd::kMaxPathPolys];
        int count = 0;
        query->findPath(ag->corridor.getFirstPoly(), endRef, ag->npos, end, &filter, path, &count,
                        Crowd::kMaxPathPolys);
        // This catches a goal off the mesh as well, since a search towards reference 0 yields no
        // polygons. A failure leaves only this helper and not the calling test.
        ASSERT_GT(count, 0);
        crowd.SetPath(index, end, path, count, false);
    }

    // Members are destroyed in reverse order, so the query goes before the mesh it points to. Keep
    // the mesh declared first.
    engine::NavMeshHandle mesh;
    engine::NavMeshQueryHandle query;
    dtQueryFilter filter;
};

// Returns a copy, so a position read before a step stays what it was after the step.
Vector3 Pos(const CrowdAgent& ag) {
    return {ag.npos[0], ag.npos[1], ag.npos[2]};
}

// A pack far denser than the six neighbours kept (40 agents within 3 m of each other), plus agents spread
// over the ground so the search spans many cells, some of them just inside or outside another's range.
TEST_F(CrowdTest, NeighboursAreTheSixNearestWithinRange) {
    // There is room for the 40 + 25 + 4 agents added below.
    auto crowd = MakeCrowd(80, 0);
    // The generator is fixed by the standard but the distribution isn't, so exact positions may
    // differ between standard libraries. The expected neighbours are therefore computed from the
    // actual positions and not written down.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::vector<int> agents;
    for (int i = 0; i < 40; ++i) {
        // The pack fills a square of 3 by 3 m. Even opposite corners are only about 4.2 m apart,
        // so each member has at least 39 others within range.
        const float p[3] = {3 + unit(rng) * 1.5f, 0, -2 + unit(rng) * 1.5f};
        agents.push_back(crowd->AddAgent(p, Walker(0)));
    }
    for (int i = 0; i < 25; ++i) {
        const float p[3] = {unit(rng) * 18, 0, unit(rng) * 18};
        agents.push_back(crowd->AddAgent(p, Walker(0)));
    }
    // Pairs at 5.99 m and 6.01 m apart: one in range, one out.
    for (const float apart : {5.99f, 6.01f}) {
        // The two pairs stand in rows 3 m apart. They are added last, so the final checks can find
        // them by counting back from the end of the list.
        const float a[3] = {-15, 0, apart > 6 ? 15.0f : 12.0f};
        const float b[3] = {-15 + apart, 0, a[2]};
        agents.push_back(crowd->AddAgent(a, Walker(0)));
        agents.push_back(crowd->AddAgent(b, Walker(0)));
    }
    std::vector<Vector3> before;
    // Taken before the step, because the search works on the starting positions and the step
    // itself may move agents.
    for (const int i : agents) before.push_back(Pos(*crowd->agent(i)));

    crowd->Update(kDt);
    int crowded = 0;
    for (size_t a = 0; a < agents.size(); ++a) {
        SCOPED_TRACE(a);
        // Brute force over the positions the step started from: in range, nearest first, then by index.
        std::vector<std::pair<float, int>> expected;
        for (size_t b = 0; b < agents.size(); ++b) {
            if (a == b) continue;
            const float dx = before[a].x - before[b].x, dz = before[a].z - before[b].z;
            const float d = dx * dx + dz * dz;
            // Distances stay squared throughout, as the crowd stores them too, so the range of 6 m
            // becomes 36.
            if (d <= 36.0f) expected.emplace_back(d, agents[b]);
        }
        // Counted before the list is cut to the neighbours kept; afterwards the number of
        // candidates would be lost.
        if (expected.size() > 32) ++crowded;
        // Pairs sort by distance first and then by agent index, which settles ties the same way on
        // every run.
        std::sort(expected.begin(), expected.end());
        expected.resize(std::min<size_t>(expected.size(), CrowdAgent::kMaxNeighbours));
        const CrowdAgent& ag = *crowd->agent(agents[a]);
        // The loop below indexes the expected list by the agent's own count, so a mismatch must
        // end the test first.
        ASSERT_EQ(ag.neighbourCount, static_cast<int>(expected.size()));
        for (int n = 0; n < ag.neighbourCount; ++n) {
            EXPECT_EQ(ag.neighbours[n].index, expected[static_cast<size_t>(n)].second);
            EXPECT_FLOAT_EQ(ag.neighbours[n].dist, expected[static_cast<size_t>(n)].first);
        }
    }
    EXPECT_GE(crowded, 30) << "the pack has more candidates in range than a capped search would look at";
    // Looks in the list of a only; being a neighbour need not be mutual, since each list is cut to
    // its own nearest.
    auto knows = [&](size_t a, size_t b) {
        const CrowdAgent& ag = *crowd->agent(agents[a]);
        for (int n = 0; n < ag.neighbourCount; ++n)
            if (ag.neighbours[n].index == agents[b]) return true;
        return false;
    };
    const size_t last = agents.size() - 1;
    EXPECT_TRUE(knows(last - 3, last - 2)) << "5.99 m apart";
    EXPECT_FALSE(knows(last - 1, last)) << "6.01 m apart";
}

// Velocity sampling is skipped exactly where it could only give zero: an agent that wants no speed.
TEST_F(CrowdTest, AnAgentThatWantsNoSpeedSamplesNoAvoidance) {
    auto crowd = MakeCrowd(8, 0);
    const float a[3] = {0, 0, 0}, b[3] = {1.5f, 0, 0.2f};
    // This agent has a path but a speed limit of 0, while the other may move but gets no path.
    // Both therefore want no speed, for different reasons.
    const int braking = crowd->AddAgent(a, Walker(0));
    crowd->AddAgent(b, Walker(3));
    SendTo(*crowd, braking, {10, 0, 0});
    for (int i = 0; i < 10; ++i) crowd->Update(kDt);
    EXPECT_EQ(crowd->lastSampleCount(), 0) << "one brakes with a path, the other never had one";
    EXPECT_EQ(crowd->agent(braking)->neighbourCount, 1);
    // A reference to the live agent and not a copy, so the checks after the next step read the new
    // velocity.
    const CrowdAgent& ag = *crowd->agent(braking);
    EXPECT_EQ(ag.nvel[0], 0.0f);
    EXPECT_EQ(ag.nvel[2], 0.0f);

    // Nothing but the speed limit changes. The path is still there, so one more step is enough to
    // start sampling and moving.
    crowd->editableAgent(braking)->params.maxSpeed = 3;
    crowd->Update(kDt);
    EXPECT_GT(crowd->lastSampleCount(), 10);
    EXPECT_GT(std::hypot(ag.nvel[0], ag.nvel[2]), 0.5f) << "off towards the goal";
    EXPECT_GT(ag.nvel[0], 0.0f);
}

// Re-planning velocities at 30 Hz instead of every step: a walk round a standing pack arrives at the
// same place at nearly the same time, without touching the pack.
TEST_F(CrowdTest, ThinkingAtALowerRateKeepsTheWalk) {
    // An arrival of -1 means not yet arrived, and closest starts larger than any distance possible
    // on this ground.
    struct Result {
        int arrival = -1;
        Vector3 end;
        float closest = 100;
    };
    auto walk = [&](float period) {
        auto crowd = MakeCrowd(16, period);
        // The start is slightly off the centre line, and the straight way to the goal runs through
        // the standing pack, so the walker has to go round it.
        const float start[3] = {-10, 0, 0.3f};
        const int walker = crowd->AddAgent(start, Walker(4));
        std::vector<int> pack;
        for (int i = 0; i < 5; ++i) {
            const float p[3] = {static_cast<float>(i % 3) - 1, 0, static_cast<float>(i / 3) - 0.5f};
            pack.push_back(crowd->AddAgent(p, Walker(0)));
        }
        SendTo(*crowd, walker, {10, 0, 0});
        Result r;
        // Ten seconds, when 20 m at 4 m/s take at least five. The loop runs on after arrival so
        // that the final position is one at rest.
        for (int frame = 1; frame <= 10 * 60; ++frame) {
            crowd->Update(kDt);
            const Vector3 at = Pos(*crowd->agent(walker));
            for (const int i : pack)
                r.closest = std::min(r.closest, navtest::Flat(at, Pos(*crowd->agent(i))));
            // Only the first frame within 5 cm counts; later frames must not overwrite it.
            if (r.arrival < 0 && navtest::Flat(at, {10, 0, 0}) < 0.05f) r.arrival = frame;
        }
        r.end = Pos(*crowd->agent(walker));
        return r;
    };
    const Result every = walk(0), lower = walk(1.0f / 30.0f);
    ASSERT_GT(every.arrival, 0);
    ASSERT_GT(lower.arrival, 0);
    // Twelve frames at 60 per second are 0.2 s.
    EXPECT_NEAR(lower.arrival, every.arrival, 12) << "within a fifth of a second over 20 m";
    EXPECT_LT(navtest::Flat(lower.end, every.end), 0.05f);
    // Two radii of 0.5 m touch at a distance of 1 m, so this allows 10 cm of overlap.
    EXPECT_GT(every.closest, 0.9f);
    EXPECT_GT(lower.closest, 0.9f) << "the pack's 0.5 m radii are kept clear";
}

// NavAgents on a headless engine: a pack that starts heaped on top of itself and walks to one goal.
struct PackWorld {
    engine::Engine e;
    std::vector<engine::NavAgent*> agents;
    explicit PackWorld(int count) {
        // The ground has to exist before the mesh is built from it, and the mesh before agents are
        // placed and sent off.
        navtest::AddGround(e);
        EXPECT_TRUE(engine::NavMeshSystem::Of(e).Rebuild());
        for (int i = 0; i < count; ++i) {
            // Rows of five at 0.25 m spacing put 25 agents into one square metre, though their
            // radii call for 1 m between neighbours.
            const Vector3 at{-6 + 0.25f * static_cast<float>(i % 5), 0,
                             -6 + 0.25f * static_cast<float>(i / 5)};
            engine::NavAgent* agent = navtest::AddAgent(e, at, "Agent" + std::to_string(i));
            agent->stoppingDistance = 1.0f;
            // Cycles through five avoidance settings, so agents with different settings have to
            // get along in one pack.
            agent->avoidance = static_cast<engine::NavAvoidance>(i % 5);
            agents.push_back(agent);
        }
        // Goals are set only after the whole pack stands, so no agent gets a head start.
        for (engine::NavAgent* agent : agents) EXPECT_TRUE(agent->SetDestination({8, 0, 8}));
    }
};

TEST(CrowdPack, AHeapedPackSpreadsOutAndArrivesWithoutOverlapping) {
    PackWorld world(25);
    world.e.RunFor(10.0);
    float worstOverlap = 0, farthest = 0;
    for (size_t a = 0; a < world.agents.size(); ++a) {
        // Overlap is 1 m less the distance, negative for agents that are apart. The maximum starts
        // at 0, so only real overlaps raise it.
        const Vector3 pa = world.agents[a]->transform().position();
        farthest = std::max(farthest, navtest::Flat(pa, {8, 0, 8}));
        EXPECT_TRUE(world.agents[a]->isOnNavMesh());
        // Starts after a, so each pair is measured once and no agent is compared with itself.
        for (size_t b = a + 1; b < world.agents.size(); ++b)
            worstOverlap =
                std::max(worstOverlap, 1.0f - navtest::Flat(pa, world.agents[b]->transform().position()));
    }
    EXPECT_LT(worstOverlap, 0.1f) << "0.5 m radii after settling";
    EXPECT_LT(farthest, 6.0f) << "every agent got to the pack round the goal, from 20 m away";
}

TEST(CrowdPack, TheSameStartGivesTheSamePositions) {
    // Two separate engines run one after the other in the same process, so state carried over from
    // the first would show up in the second.
    PackWorld first(20), second(20);
    first.e.RunFor(4.0);
    second.e.RunFor(4.0);
    for (size_t i = 0; i < first.agents.size(); ++i) {
        const Vector3 a = first.agents[i]->transform().position(),
                      b = second.agents[i]->transform().position();
        // Exact equality is intended. A tolerance would hide a tiny difference, such as one from
        // summing neighbours in another order, which can grow as the agents push each other.
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
    }
}

}  // namespace
