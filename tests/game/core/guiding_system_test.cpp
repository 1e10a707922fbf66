// The guiding arrows on a real headless scene: aiming at the target, the swap and glide when the walking
// player steps into the target's trigger and out again, and the guards for missing parts.
#include <cmath>

#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "game/core/guiding_system.h"
#include "manager_fixture.h"

namespace tavrin::test {
namespace {

using engine::Vector3;

constexpr float kTol = 1e-3f;

bool Near(Vector3 a, Vector3 b, float tol = kTol) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

class GuidingTest : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        RegisterGuidingComponents();
    }

    struct Guide {
        GuidingSystem* system = nullptr;
        GuidingSystemTarget* target = nullptr;
        engine::GameObject* arrow1 = nullptr;
        engine::GameObject* arrow2 = nullptr;
        engine::GameObject* trigger = nullptr;
        engine::GameObject* end = nullptr;
        engine::GameObject* goal = nullptr;
        TavrinGameManager* manager = nullptr;
    };

    // The player spawns at (2, 0, 3); the goal stands at (12, 0, 3); the target's trigger (radius 1.5)
    // starts far away and is moved onto the goal by the system; arrow 2 hangs 3 m over it.
    Guide BuildGuide(float transitionSpeed = 1, bool withTarget = true) {
        Guide g;
        const AreaScene area =
            BuildArea(Area::Area1, true, {2, 0, 3}, [&](engine::Scene& scene, TavrinGameManager&) {
                g.goal = scene.CreateObject("Goal");
                g.goal->transform().SetPosition({12, 0, 3});
                g.arrow1 = scene.CreateObject("Arrow1");
                g.arrow1->AddComponent<engine::MeshRenderer>();
                g.arrow2 = scene.CreateObject("Arrow2");
                g.arrow2->AddComponent<engine::MeshRenderer>();
                if (withTarget) {
                    g.trigger = scene.CreateObject("GuideTrigger");
                    g.trigger->transform().SetPosition({-40, 0, -40});
                    auto* sphere = g.trigger->AddComponent<engine::SphereCollider>();
                    sphere->isTrigger = true;
                    sphere->radius = 1.5f;
                    g.end = scene.CreateObject("End", g.trigger);
                    g.end->transform().SetLocalPosition({0, 3, 0});
                    g.target = g.trigger->AddComponent<GuidingSystemTarget>();
                    g.target->arrowEndPosition = engine::Ref<engine::GameObject>(g.end);
                    g.target->transitionSpeed = transitionSpeed;
                }
                engine::GameObject* host = scene.CreateObject("GuidingSystem");
                g.system = host->AddComponent<GuidingSystem>();
                g.system->arrowCursor1 = engine::Ref<engine::GameObject>(g.arrow1);
                g.system->arrowCursor2 = engine::Ref<engine::GameObject>(g.arrow2);
                g.system->movableTrigger = engine::Ref<engine::GameObject>(g.trigger);
                g.system->cursor1Offset = {0, 1, 0};
            });
        g.manager = area.manager;
        return g;
    }

    engine::GameObject& Player(const Guide& g) { return g.manager->pc->gameObject(); }
};

TEST_F(GuidingTest, ArrowOneFloatsBesideThePlayerAndPointsAtTheTarget) {
    Guide g = BuildGuide();
    g.system->SetTarget(g.goal);
    Run(0.1);

    // The walking controller was picked up, arrow 1 is in use and arrow 2 hidden.
    EXPECT_EQ(g.system->objectToGuide.Get(), &Player(g));
    EXPECT_EQ(g.system->currentArrowCursor.Get(), g.arrow1);
    EXPECT_TRUE(g.arrow1->activeSelf());
    EXPECT_FALSE(g.arrow2->activeSelf());
    // The trigger sits on the target, the arrow 1 m over the player, looking along +x at the goal.
    EXPECT_TRUE(Near(g.trigger->transform().position(), {12, 0, 3}));
    EXPECT_TRUE(Near(g.arrow1->transform().position(), {2, 1, 3}));
    const Vector3 toGoal = (Vector3{12, 0, 3} - Vector3{2, 1, 3}).Normalized();
    EXPECT_TRUE(Near(g.arrow1->transform().forward(), toGoal));

    // The arrow follows the walking player.
    Player(g).transform().SetPosition({4, 0, 6});
    Run(0.05);
    EXPECT_TRUE(Near(g.arrow1->transform().position(), {4, 1, 6}));

    // PointTo retargets; an inactive system hides the meshes and stops aiming.
    g.system->PointTo(g.arrow2);
    g.system->SetIsSystemActive(false);
    Player(g).transform().SetPosition({5, 0, 6});
    Run(0.05);
    EXPECT_FALSE(g.arrow1->GetComponent<engine::MeshRenderer>()->enabled());
    EXPECT_TRUE(Near(g.arrow1->transform().position(), {4, 1, 6}));
    g.system->SetIsSystemActive(true);
    Run(0.05);
    EXPECT_TRUE(g.arrow1->GetComponent<engine::MeshRenderer>()->enabled());
    EXPECT_TRUE(Near(g.arrow1->transform().position(), {5, 1, 6}));
}

TEST_F(GuidingTest, NothingHappensWithoutATargetOrArrows) {
    Guide g = BuildGuide();
    const Vector3 before = g.arrow1->transform().position();
    Run(0.2);
    EXPECT_TRUE(Near(g.arrow1->transform().position(), before));
    EXPECT_TRUE(Near(g.trigger->transform().position(), {-40, 0, -40}));

    // Anything but the two arrows is ignored by EnableCursor.
    g.system->EnableCursor(g.goal);
    EXPECT_EQ(g.system->currentArrowCursor.Get(), g.arrow1);
    EXPECT_TRUE(g.goal->activeSelf());

    // Both arrows gone: a set target is harmless.
    g.system->SetTarget(g.goal);
    engine_->activeScene().Destroy(g.arrow1);
    engine_->activeScene().Destroy(g.arrow2);
    Run(0.2);
    EXPECT_TRUE(Near(g.trigger->transform().position(), {12, 0, 3}));
}

TEST_F(GuidingTest, ArrowTwoWaitsForAGuidingTargetForItsHeight) {
    Guide g = BuildGuide(1, false);
    g.system->SetTarget(g.goal);
    g.system->EnableCursor(g.arrow2);
    const Vector3 before = g.arrow2->transform().position();
    Run(0.1);
    EXPECT_TRUE(Near(g.arrow2->transform().position(), before));
}

TEST_F(GuidingTest, EnteringTheTargetGlidesArrowTwoOverItAndLeavingBringsArrowOneBack) {
    Guide g = BuildGuide(2);  // half a second per glide
    g.system->SetTarget(g.goal);
    Run(0.1);
    log_.Clear();

    // Into the trigger: arrow 2 takes over, starting where arrow 1 floats.
    Player(g).transform().SetPosition({12, 0, 3});
    Run(0.05);
    EXPECT_TRUE(log_.Contains("Player entered trigger here"));
    EXPECT_EQ(log_.Count("Player entered trigger here"), 1u);  // the hero's other triggers do not count
    EXPECT_EQ(g.system->currentArrowCursor.Get(), g.arrow2);
    EXPECT_FALSE(g.arrow1->activeSelf());
    EXPECT_TRUE(g.arrow2->activeSelf());
    EXPECT_TRUE(g.system->inTransition);
    // Arrow 1 had already followed the player onto the target (1 m up), so the glide rises to 3 m.
    const Vector3 over{12, 3, 3};
    const Vector3 mid = g.arrow2->transform().position();
    EXPECT_GT(mid.y, 1.0f);
    EXPECT_LT(mid.y, 3.0f);

    // After 1 / transitionSpeed seconds it hangs over the target, and aiming keeps it there.
    Run(0.5);
    EXPECT_FALSE(g.system->inTransition);
    EXPECT_TRUE(Near(g.arrow2->transform().position(), over));
    Run(0.1);
    EXPECT_TRUE(Near(g.arrow2->transform().position(), over));
    // Pointing down at the target.
    EXPECT_LT(g.arrow2->transform().forward().y, -0.99f);

    // Out again: arrow 1 starts over the target and glides back to the player, who walks on meanwhile.
    log_.Clear();
    Player(g).transform().SetPosition({6, 0, 3});
    Run(0.05);
    EXPECT_TRUE(log_.Contains("Player exit trigger here"));
    EXPECT_EQ(g.system->currentArrowCursor.Get(), g.arrow1);
    EXPECT_TRUE(g.arrow1->activeSelf());
    EXPECT_FALSE(g.arrow2->activeSelf());
    EXPECT_TRUE(g.system->inTransition);
    const float x = g.arrow1->transform().position().x;
    EXPECT_GT(x, 6.0f);
    EXPECT_LT(x, 12.0f);
    Player(g).transform().SetPosition({5, 0, 2});
    Run(0.5);
    EXPECT_FALSE(g.system->inTransition);
    EXPECT_TRUE(Near(g.arrow1->transform().position(), {5, 1, 2}));
}

TEST_F(GuidingTest, LeavingDuringTheEnterGlideReplacesIt) {
    Guide g = BuildGuide(1);  // a second per glide
    g.system->SetTarget(g.goal);
    Run(0.1);
    Player(g).transform().SetPosition({12, 0, 3});
    Run(0.3);
    ASSERT_TRUE(g.system->inTransition);
    Player(g).transform().SetPosition({3, 0, 3});
    Run(0.8);
    // The enter glide's end (at 1 s from entering) did not clear the flag of the running exit glide.
    EXPECT_TRUE(g.system->inTransition);
    EXPECT_EQ(g.system->currentArrowCursor.Get(), g.arrow1);
    EXPECT_FALSE(g.arrow2->activeSelf());
    Run(0.3);
    EXPECT_FALSE(g.system->inTransition);
    EXPECT_TRUE(Near(g.arrow1->transform().position(), {3, 1, 3}));
}

TEST_F(GuidingTest, ANonPositiveSpeedLandsAtOnce) {
    for (const float speed : {0.0f, -1.0f}) {
        SCOPED_TRACE(speed);
        Guide g = BuildGuide(speed);
        g.system->SetTarget(g.goal);
        Run(0.1);
        Player(g).transform().SetPosition({12, 0, 3});
        Run(0.05);
        EXPECT_FALSE(g.system->inTransition);
        EXPECT_TRUE(Near(g.arrow2->transform().position(), {12, 3, 3}));
        NewEngine();
    }
}

TEST_F(GuidingTest, OtherBodiesInTheTriggerAreIgnored) {
    Guide g = BuildGuide();
    g.system->SetTarget(g.goal);
    Run(0.1);
    log_.Clear();
    engine::GameObject* crate = engine_->activeScene().CreateObject("Crate");
    crate->AddComponent<engine::Rigidbody>()->isKinematic = true;
    crate->AddComponent<engine::SphereCollider>();
    crate->transform().SetPosition({12, 0, 3});
    Run(0.1);
    EXPECT_FALSE(log_.Contains("Player entered trigger here"));
    EXPECT_EQ(g.system->currentArrowCursor.Get(), g.arrow1);
}

TEST_F(GuidingTest, AResurrectedPlayerIsGuidedFromTheNextFrame) {
    Guide g = BuildGuide();
    g.system->SetTarget(g.goal);
    Run(0.1);
    engine::GameObject* first = &Player(g);
    g.manager->deathPos = {0, 0, -4};
    g.manager->SpawnPlayer(true);
    Run(0.05);
    ASSERT_NE(&Player(g), first);
    EXPECT_EQ(g.system->objectToGuide.Get(), &Player(g));
    EXPECT_TRUE(Near(g.arrow1->transform().position(), {0, 1, -4}));
}

}  // namespace
}  // namespace tavrin::test
