// The walking hero keeps to the walkable area: a real area scene with a small navmesh (a 10 x 10 square of
// ground, eroded by the agent radius) stepped headless. Pushed at the edge he stops at it, pushed along it
// he slides, and on open ground, or in a scene without a navmesh, he walks exactly as without one.
#include <cmath>

#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_walkable.h"
#include "engine/nav/register_nav.h"
#include "tests/game/core/manager_fixture.h"

namespace tavrin::test {
namespace {

constexpr float kHalfSide = 5.0f;     // the ground square spans -5..5 on x and z
constexpr float kAgentRadius = 0.4f;  // the mesh keeps this far from the ground's edge
constexpr float kStep = 0.02f;        // fixed step length

class GroundTest : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        engine::RegisterNavComponents();
        // As the game session does at start-up.
        engine::NavMeshSystem::Of(*engine_);
    }

    // The area with its ground square (walkable or not) and the hero spawned at `spawn`.
    // With `tree`, a trunk stands at (-1, 0, -1): the mesh leaves a hole around it.
    void BuildGround(bool walkable, engine::Vector3 spawn = {0, 0, 0}, bool tree = false) {
        BuildArea(Area::Area1, true, spawn, [walkable, tree](engine::Scene& scene, TavrinGameManager&) {
            if (tree) {
                engine::GameObject* trunk = scene.CreateObject("Trunk");
                trunk->transform().SetPosition({-1, 0.5f, -1});
                auto* obstacle = trunk->AddComponent<engine::NavObstacle>();
                obstacle->shape = engine::NavShape::Cylinder;
                obstacle->size = {0.3f, 2, 0};
            }
            engine::GameObject* settings = scene.CreateObject("NavSettings");
            settings->AddComponent<engine::NavMeshSurface>()->settings.agentRadius = kAgentRadius;
            engine::GameObject* ground = scene.CreateObject("Ground");
            ground->transform().SetPosition({0, -0.5f, 0});
            if (walkable)
                ground->AddComponent<engine::NavWalkable>()->size = {2 * kHalfSide, 1, 2 * kHalfSide};
        });
        // A scene built in code is not loaded, so its navmesh is built here (a loaded scene builds on load).
        ASSERT_EQ(engine::NavMeshSystem::Of(*engine_).Rebuild(), walkable);
        Run(0.1);
        if (walkable) {
            // Where the built mesh ends: the square, eroded by the agent radius rounded to whole cells.
            engine::NavMeshHit edge;
            ASSERT_TRUE(engine::NavMeshSystem::Of(*engine_).SamplePosition({kHalfSide, 0, 0}, 2.0f, &edge));
            edge_ = edge.position.x;
            ASSERT_GT(edge_, kHalfSide - 2 * kAgentRadius);
            ASSERT_LT(edge_, kHalfSide - kAgentRadius + 0.05f);
        }
    }
    PlayerController* Hero() const {
        TavrinGameManager* gm = TavrinGameManager::Instance();
        PlayerControllerBase* base = gm ? gm->pcBase.Get() : nullptr;
        return dynamic_cast<PlayerController*>(base);
    }
    engine::Vector3 HeroAt() const { return Hero()->transform().position(); }

    float edge_ = kHalfSide;
};

TEST_F(GroundTest, PushedTowardsTheEdgeHeStopsAtItAndStaysOnTheGround) {
    BuildGround(true);
    struct Case {
        engine::Vector2 stick;
        engine::Vector3 stopsAt;  // in units of the edge's distance from the centre
    };
    const Case cases[] = {
        {{1.0f, 0.0f}, {1, 0, 0}},    // east
        {{0.0f, -1.0f}, {1, 0, -1}},  // then south: along the east edge into the corner
        {{0.0f, 1.0f}, {1, 0, 1}},    // north the whole east edge, into the other corner
        {{-1.0f, 0.0f}, {-1, 0, 1}},  // west along the north edge
        {{-0.7f, 0.7f}, {-1, 0, 1}},  // into that corner on the diagonal
    };
    ASSERT_NE(Hero(), nullptr);
    for (const Case& c : cases) {
        input_->FeedStick(c.stick);
        Run(2.0);
        const engine::Vector3 at = HeroAt();
        // Past the edge the stick still pushes, but he stays where the ground ends.
        EXPECT_NEAR(at.x, c.stopsAt.x * edge_, 0.01f) << c.stick.x << " " << c.stick.y;
        EXPECT_NEAR(at.z, c.stopsAt.z * edge_, 0.01f) << c.stick.x << " " << c.stick.y;
        EXPECT_NEAR(at.y, 0.0f, 1e-4f);
        EXPECT_LE(std::fabs(at.x), edge_ + 0.01f);
        EXPECT_LE(std::fabs(at.z), edge_ + 0.01f);
        Run(1.0);  // pushing on does not creep him out
        EXPECT_NEAR((HeroAt() - at).Magnitude(), 0.0f, 0.01f) << c.stick.x << " " << c.stick.y;
        // He still runs, faces the stick and counts his travel.
        EXPECT_NEAR(Hero()->Speed(), std::fabs(c.stick.x) + std::fabs(c.stick.y), 1e-4f);
        EXPECT_GT(engine::Vector3::Dot(Hero()->transform().forward(),
                                       engine::Vector3{c.stick.x, 0, c.stick.y}.Normalized()),
                  0.999f);
        input_->FeedStick({});
        Run(0.2);
    }
}

TEST_F(GroundTest, AlongTheEdgeHeSlidesWithTheStickPartThatFollowsIt) {
    struct Case {
        engine::Vector3 spawn;
        engine::Vector2 stick;
        engine::Vector2 slide;  // the part of the stick along the edge he is pushed against
    };
    const Case cases[] = {
        {{3.6f, 0, -3}, {0.6f, 0.8f}, {0.0f, 0.8f}},     // into the east edge, sliding north
        {{2, 0, -3.6f}, {-0.8f, -0.6f}, {-0.8f, 0.0f}},  // into the south edge, sliding west
    };
    for (const Case& c : cases) {
        NewEngine();
        engine::NavMeshSystem::Of(*engine_);
        BuildGround(true, c.spawn);
        ASSERT_NE(Hero(), nullptr);
        input_->FeedStick(c.stick);
        Run(0.5);  // reaches the edge (0.5 m away at 3.6 or 4.8 m/s across it)
        const engine::Vector3 from = HeroAt();
        const int64_t stepsFrom = engine_->time().fixedStepCount;
        Run(0.5);
        const auto steps = static_cast<float>(engine_->time().fixedStepCount - stepsFrom);
        const engine::Vector3 moved = HeroAt() - from;
        EXPECT_NEAR(moved.x, c.slide.x * 6.0f * kStep * steps, 0.02f) << c.stick.x;
        EXPECT_NEAR(moved.z, c.slide.y * 6.0f * kStep * steps, 0.02f) << c.stick.x;
        EXPECT_GT(moved.Magnitude(), 1.0f);  // he does not stick to the edge
        EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
        EXPECT_LE(std::fabs(HeroAt().x), edge_ + 0.01f);
        EXPECT_LE(std::fabs(HeroAt().z), edge_ + 0.01f);
    }
}

TEST_F(GroundTest, OnOpenGroundAndWithoutANavmeshHeWalksAsBefore) {
    struct Case {
        bool walkable;
        engine::Vector2 stick;
        float seconds;
        bool tree = false;
    };
    const Case cases[] = {
        {true, {0.6f, 0.8f}, 0.5f},        // well inside the square: the step is not touched
        {true, {-0.3f, 0.0f}, 1.0f},       // slow walk, half deflection
        {false, {1.0f, 0.0f}, 2.0f},       // no walkable ground: 12 m, past where the square would end
        {true, {1.0f, 0.0f}, 0.5f, true},  // through a tree's hole in the mesh: not a shore, not stopped
    };
    for (const Case& c : cases) {
        NewEngine();
        engine::NavMeshSystem::Of(*engine_);
        BuildGround(c.walkable, c.tree ? engine::Vector3{-3, 0, -1} : engine::Vector3{-1, 0, -1}, c.tree);
        ASSERT_NE(Hero(), nullptr);
        input_->FeedStick(c.stick);
        Run(0.2);
        const engine::Vector3 from = HeroAt();
        const int64_t stepsFrom = engine_->time().fixedStepCount;
        Run(c.seconds);
        const auto steps = static_cast<float>(engine_->time().fixedStepCount - stepsFrom);
        const engine::Vector3 moved = HeroAt() - from;
        EXPECT_NEAR(moved.x, c.stick.x * 6.0f * kStep * steps, 1e-3f) << c.walkable << " " << c.stick.x;
        EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
        EXPECT_NEAR(moved.z, c.stick.y * 6.0f * kStep * steps, 1e-3f) << c.walkable << " " << c.stick.x;
        EXPECT_FLOAT_EQ(Hero()->currentMovementSpeed, 6.0f);
    }
}

}  // namespace
}  // namespace tavrin::test
