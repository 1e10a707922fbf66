// The walking controller on a real area scene: joystick movement in fixed steps, the dead zone, finger
// handling (user interface, uncontrollable, second finger), the travel counter, auto-attack and start-up.
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/tween.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/canvas_group.h"
#include "game/fx/fx_manager.h"
#include "tests/game/core/manager_fixture.h"

namespace tavrin::test {
namespace {

// Claims every touch for the user interface.
class AllUi final : public engine::input::PointerHandler {
  public:
    // Together with IsPointerOverUi this answers true for any position, so a touch counts as begun
    // on the interface wherever it lands.
    bool OnPointerDown(int32_t, engine::Vector2) override { return true; }
    void OnPointerMove(int32_t, engine::Vector2) override {}
    void OnPointerUp(int32_t, engine::Vector2) override {}
    void OnPointerCancel(int32_t) override {}
    bool IsPointerOverUi(engine::Vector2) override { return true; }
};

class WalkingTest : public ManagerTest {
  protected:
    // The short run lets the hero appear, so that Hero() finds him at the start of a test.
    void SetUp() override {
        ManagerTest::SetUp();
        scene_ = BuildArea(Area::Area1);
        Run(0.1);
    }
    // The hero as everybody finds him: through the manager's pcBase.
    PlayerController* Hero() const {
        // Looked up anew on each call, because the manager can replace the hero; a pointer kept
        // from before would then be stale.
        TavrinGameManager* gm = TavrinGameManager::Instance();
        if (!gm) return nullptr;
        PlayerControllerBase* base = gm->pcBase.Get();
        // Checking pcType as well as the class means a controller of another type, such as the
        // ship's, yields null here.
        return base && base->pcType == PlayerControllerType::Human ? dynamic_cast<PlayerController*>(base)
                                                                   : nullptr;
    }
    engine::ui::CanvasGroup* AddKnob() {
        knob_ = engine_->activeScene().CreateObject("Knob")->AddComponent<engine::ui::CanvasGroup>();
        // Half visible is neither the shown state (1) nor the hidden one (0), so an untouched knob
        // can be told apart from both.
        knob_->alpha = 0.5f;
        // The hook holds a Ref instead of the bare pointer, so it gives null once the knob is
        // destroyed.
        engine::Ref<engine::ui::CanvasGroup> ref(knob_);
        PlayerControllerBase::Hooks().knobCanvasGroup = [ref] { return ref.Get(); };
        return knob_;
    }
    void Play(const engine::input::ScriptedInput& script) { input_->Play(script); }

    AreaScene scene_;
    engine::ui::CanvasGroup* knob_ = nullptr;
};

TEST_F(WalkingTest, TheScriptedJoystickMovesTheHeroAtItsSpeedAndHeStopsOnRelease) {
    struct Case {
        engine::Vector2 stick;
        float multiplier;
    };
    const Case cases[] = {
        {{0.6f, 0.8f}, 1.0f},   // full deflection up-right: 6 m/s
        {{0.5f, 0.0f}, 1.0f},   // half deflection right: 3 m/s
        {{0.0f, -1.0f}, 1.5f},  // down with the speed upgrade: 9 m/s
    };
    for (const Case& c : cases) {
        PlayerController* hero = Hero();
        ASSERT_NE(hero, nullptr);
        hero->movementMultiplier = c.multiplier;
        Play(engine::input::ScriptedInput().StickFor(0, c.stick, 1.0));
        // Gives the script time to begin and the hero to reach his steady state before any
        // distance is measured.
        Run(0.3);
        EXPECT_NEAR(hero->steer1, c.stick.x, 1e-4f);
        EXPECT_NEAR(hero->steer2, c.stick.y, 1e-4f);
        EXPECT_FALSE(hero->isFingerUp);
        EXPECT_FALSE(hero->ais);

        const engine::Vector3 from = hero->transform().position();
        // The number of fixed steps inside half a second can vary by one, so the distance is
        // worked out from the steps really taken. With steer 0.6 at 6 m/s, 25 steps of 0.02 s give
        // 1.8 m.
        const int64_t stepsFrom = engine_->time().fixedStepCount;
        Run(0.5);
        const engine::Vector3 moved = hero->transform().position() - from;
        const auto steps = static_cast<float>(engine_->time().fixedStepCount - stepsFrom);
        const float speed = 6.0f * c.multiplier;
        EXPECT_FLOAT_EQ(hero->currentMovementSpeed, speed);
        EXPECT_NEAR(moved.x, hero->steer1 * speed * 0.02f * steps, 1e-3f);
        EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
        // The stick's vertical axis moves him along world z; his height must not change.
        EXPECT_NEAR(moved.z, hero->steer2 * speed * 0.02f * steps, 1e-3f);
        // Speed is the sum of both deflections and not the length of the stick: 0.6 + 0.8 gives
        // 1.4, although the length is 1.
        EXPECT_NEAR(hero->Speed(), std::fabs(c.stick.x) + std::fabs(c.stick.y), 1e-4f);
        // He faces where he walks.
        const engine::Vector3 heading = engine::Vector3{c.stick.x, 0, c.stick.y}.Normalized();
        EXPECT_GT(engine::Vector3::Dot(hero->transform().forward(), heading), 0.999f);

        // Released: he stands, may attack, and the run blends back to idle at 5 per second.
        Run(0.3);
        EXPECT_TRUE(hero->isFingerUp);
        EXPECT_TRUE(hero->ais);
        const engine::Vector3 stopped = hero->transform().position();
        // The largest Speed, 1.4, needs 0.28 s to reach 0 at 5 per second, so it has settled by
        // now. The position is compared exactly, as a standing hero may not drift at all.
        Run(0.5);
        EXPECT_EQ(hero->transform().position(), stopped);
        EXPECT_FLOAT_EQ(hero->Speed(), 0.0f);
        EXPECT_FLOAT_EQ(hero->_Controller->GetFloat("Speed"), 0.0f);
    }
}

TEST_F(WalkingTest, InsideTheDeadZoneTheAnimationFollowsButTheHeroNeitherTurnsNorMoves) {
    struct Case {
        engine::Vector2 stick;
        bool moves;
    };
    const Case cases[] = {
        {{0.04f, 0.04f}, false}, {{-0.049f, 0.02f}, false}, {{0.0f, -0.045f}, false},
        {{0.07f, 0.0f}, true},   {{0.03f, 0.2f}, true},
    };
    for (const Case& c : cases) {
        PlayerController* hero = Hero();
        ASSERT_NE(hero, nullptr);
        const engine::Vector3 from = hero->transform().position();
        const engine::Quaternion facing = hero->transform().rotation();
        input_->FeedStick(c.stick);
        Run(0.2);
        // Holds for the still cases too: a stick at 0.04, 0.04 feeds 0.08 to the animation while
        // the body rests.
        EXPECT_NEAR(hero->Speed(), std::fabs(c.stick.x) + std::fabs(c.stick.y), 1e-4f) << c.stick.x;
        if (c.moves) {
            EXPECT_GT((hero->transform().position() - from).Magnitude(), 0.01f)
                << c.stick.x << " " << c.stick.y;
        } else {
            // Exact equality, because inside the zone nothing may be written to the body, not even
            // a tiny step.
            EXPECT_EQ(hero->transform().position(), from) << c.stick.x << " " << c.stick.y;
            EXPECT_EQ(hero->transform().rotation(), facing);
            EXPECT_FLOAT_EQ(hero->distanceTravelled, 0.0f);
        }
        // Centring the stick and clearing the counter lets the next case start from rest, with no
        // distance left over from a moving one.
        input_->FeedStick({0, 0});
        Run(0.1);
        hero->distanceTravelled = 0;
    }
}

TEST_F(WalkingTest, TouchesMoveTheKnobAndTheCameraUnlessTheyStartOnTheInterface) {
    PlayerController* hero = Hero();
    ASSERT_NE(hero, nullptr);
    engine::ui::CanvasGroup* knob = AddKnob();
    engine::Camera* camera = scene_.camera;

    // A touch on a button: attacks stop, but neither the knob nor the camera react.
    AllUi ui;
    input_->SetPointerHandler(&ui);
    // Both flags are set to their idle values first, so the touch is seen to clear them.
    hero->ais = true;
    hero->isFingerUp = true;
    input_->FeedFingerDown(1, 500, 500);
    Run(0.3);
    EXPECT_FALSE(hero->ais);
    EXPECT_FALSE(hero->isFingerUp);
    EXPECT_FLOAT_EQ(knob->alpha, 0.5f);
    // 60 is the camera's value before any change, so it shows that no view change was started.
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
    // Lifting the finger takes the normal release path even after a touch on the interface: the
    // knob goes to 0 and the camera settles at the idle view of 50.
    input_->FeedFingerUp(1, 500, 500);
    Run(0.3);
    EXPECT_TRUE(hero->ais);
    EXPECT_FLOAT_EQ(knob->alpha, 0.0f);
    EXPECT_NEAR(camera->fieldOfView, 50.0f, 1e-3f);
    // The handler is a local object and claims every touch, so it has to be detached before the
    // world can be touched.
    input_->SetPointerHandler(nullptr);

    // On the world: the knob shows and the camera widens to the moving view over 0.2 s.
    input_->FeedFingerDown(1, 500, 500);
    // Half of the 0.2 s change has passed, so the view must lie strictly between the idle 50 and
    // 70.
    Run(0.1);
    EXPECT_FLOAT_EQ(knob->alpha, 1.0f);
    EXPECT_GT(camera->fieldOfView, 50.0f);
    EXPECT_LT(camera->fieldOfView, 70.0f);
    EXPECT_TRUE(engine_->tweens().IsTweening(PlayerControllerBase::kCameraFovTweenId));
    // A release half way: the idle change replaces the moving one instead of fighting it.
    input_->FeedFingerUp(1, 500, 500);
    Run(0.3);
    // Both view changes share one tween id. Had the widening one survived the release, the camera
    // could end away from 50.
    EXPECT_FALSE(engine_->tweens().IsTweening(PlayerControllerBase::kCameraFovTweenId));
    EXPECT_NEAR(camera->fieldOfView, 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(knob->alpha, 0.0f);
}

TEST_F(WalkingTest, AnUncontrollableHeroKeepsTheKnobHiddenAndStandsIdle) {
    PlayerController* hero = Hero();
    ASSERT_NE(hero, nullptr);
    engine::ui::CanvasGroup* knob = AddKnob();
    hero->isControllable = false;
    // Set to the idle values so that the drag below can be seen to leave them as they are.
    hero->ais = true;
    hero->isFingerUp = true;
    const engine::Vector3 from = hero->transform().position();
    input_->FeedFingerDown(1, 500, 500);
    // A drag of 200 to the right would normally steer him; here the input has to be ignored as a
    // whole, including the knob and the camera.
    input_->FeedFingerMove(1, 700, 500);
    Run(0.3);
    EXPECT_FLOAT_EQ(knob->alpha, 0.0f);
    EXPECT_FLOAT_EQ(hero->Speed(), 0.0f);
    EXPECT_TRUE(hero->ais);
    EXPECT_TRUE(hero->isFingerUp);
    EXPECT_EQ(hero->transform().position(), from);
    EXPECT_FLOAT_EQ(scene_.camera->fieldOfView, 60.0f);

    // Controllable again while the finger is still down: he walks.
    hero->isControllable = true;
    // The finger is lifted and set down once more, so walking begins with a fresh touch and not
    // with the one ignored before.
    input_->FeedFingerUp(1, 700, 500);
    Run(0.1);
    input_->FeedFingerDown(1, 500, 500);
    input_->FeedFingerMove(1, 700, 500);
    Run(0.3);
    EXPECT_FALSE(hero->ais);
    EXPECT_GT(hero->transform().position().x, from.x + 0.5f);
}

TEST_F(WalkingTest, OnlyTheFirstFingerSteersAndReleases) {
    PlayerController* hero = Hero();
    ASSERT_NE(hero, nullptr);
    input_->FeedFingerDown(1, 500, 500);
    // A run after each event makes the controller handle them one by one, in the order given.
    Run(0.05);
    input_->FeedFingerDown(2, 900, 900);
    Run(0.05);
    input_->FeedFingerUp(2, 900, 900);
    Run(0.05);
    // Lifting the second finger must not count as a release. If it did, both flags would turn true
    // while the first finger is still down.
    EXPECT_FALSE(hero->isFingerUp);
    EXPECT_FALSE(hero->ais);
    EXPECT_EQ(hero->trackedFinger(), 1);
    input_->FeedFingerUp(1, 500, 500);
    Run(0.05);
    EXPECT_TRUE(hero->isFingerUp);
    EXPECT_TRUE(hero->ais);
}

TEST_F(WalkingTest, AReleaseAddsTheWholeTravelCounterToTheTravelQuest) {
    std::vector<int32_t> reported;
    // A start value of -1 cannot be mistaken for a real distance if the hook never runs.
    float distanceAtRelease = -1;
    PlayerControllerBase::Hooks().addTravelQuestProgress = [&](PlayerControllerType type, int32_t amount) {
        EXPECT_EQ(type, PlayerControllerType::Human);
        reported.push_back(amount);
        // Read inside the hook, because the counter still holds the full distance there and is set
        // to 0 only after the report.
        if (PlayerController* hero = Hero()) distanceAtRelease = hero->distanceTravelled;
    };
    Play(engine::input::ScriptedInput().StickFor(0, {1, 0}, 2.0));
    Run(2.2);
    ASSERT_EQ(reported.size(), 1u);
    // 5 per second of movement: 2 s of fixed steps of 0.02 s give 10 (one step fewer than 100 gives 9.9).
    EXPECT_NEAR(distanceAtRelease, 10.0f, 0.11f);
    // The report is cut to a whole number: 9.9 is passed on as 9, and the remainder is dropped
    // with the reset.
    EXPECT_EQ(reported[0], static_cast<int32_t>(distanceAtRelease));
    EXPECT_FLOAT_EQ(Hero()->distanceTravelled, 0.0f);

    // 0.15 s at 5 per second gives only about 0.75, which is cut to 0. The release is reported all
    // the same.
    Play(engine::input::ScriptedInput().StickFor(0, {1, 0}, 0.15));
    Run(0.4);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], 0);
}

TEST_F(WalkingTest, TheReleasedHeroTurnsToTheNearestEnemyAndAttacksAllInReach) {
    PlayerController* hero = Hero();
    ASSERT_NE(hero, nullptr);
    engine::Scene& scene = engine_->activeScene();
    const engine::Vector3 at = hero->transform().position();
    engine::GameObject* far = scene.CreateObject("FarEnemy");
    far->transform().SetPosition(at + engine::Vector3{0, 0, 7});
    engine::GameObject* near = scene.CreateObject("NearEnemy");
    near->transform().SetPosition(at + engine::Vector3{3, 0, 0});
    engine::GameObject* gone = scene.CreateObject("GoneEnemy");
    gone->transform().SetPosition(at + engine::Vector3{1, 0, 0});
    // Refs let the list outlive its objects: the entry for the destroyed enemy turns into null and
    // has to be skipped. The far enemy comes first on purpose, so the order of the attack cannot
    // come from the list.
    std::vector<engine::Ref<engine::GameObject>> inTrigger{far, near, gone};
    std::vector<std::vector<engine::GameObject*>> attacks;
    PlayerControllerBase::Hooks().npcsInFrontTrigger = [&](PlayerControllerBase&) { return inTrigger; };
    PlayerControllerBase::Hooks().weaponAttack = [&](PlayerControllerBase&,
                                                     const std::vector<engine::GameObject*>& targets) {
        attacks.push_back(targets);
    };
    // This enemy was the closest at 1 m; had it still counted, it would have been the target of
    // the turn.
    scene.Destroy(gone);
    Run(0.05);

    // Steering (no finger lifted yet): no attack.
    hero->ThereIsNPCInPlayerRange();
    EXPECT_TRUE(attacks.empty());

    // A short tap is enough, since it is the release that lets the hero attack on his own.
    input_->FeedFingerDown(1, 500, 500);
    input_->FeedFingerUp(1, 500, 500);
    Run(0.05);
    ASSERT_TRUE(hero->ais);
    hero->ThereIsNPCInPlayerRange();
    ASSERT_EQ(attacks.size(), 1u);
    // Sorted by distance: 3 m before 7 m, the reverse of the order in the trigger.
    EXPECT_EQ(attacks[0], (std::vector<engine::GameObject*>{near, far}));
    ASSERT_EQ(hero->npcFight.size(), 2u);
    EXPECT_EQ(hero->npcFight[0].Get(), near);
    Run(0.3);
    // The near enemy stands on the positive x side, so he must now look along the right axis.
    EXPECT_GT(engine::Vector3::Dot(hero->transform().forward(), engine::Vector3::Right()), 0.999f);

    // A touch stops the turn at once.
    hero->transform().SetRotation({});
    hero->ThereIsNPCInPlayerRange();
    Run(0.05);
    input_->FeedFingerDown(1, 500, 500);
    // The touch needs a moment to be handled before the rotation is recorded; after that, any
    // change would mean the turn is still running.
    Run(0.02);
    const engine::Quaternion stopped = hero->transform().rotation();
    Run(0.3);
    EXPECT_EQ(hero->transform().rotation(), stopped);
    EXPECT_FALSE(engine_->tweens().IsTweening(hero->TurnTweenId()));
}

// The delays run one after the other: upgrades come 0.25 s after the start and the buttons 0.15 s
// later, about 0.4 s in all.
TEST_F(WalkingTest, StartReappliesUpgradesThenSetsUpTheWeaponButtons) {
    std::vector<double> refreshed;
    std::vector<double> buttons;
    PlayerControllerBase::Hooks().refreshFromUpgrades = [&](PlayerControllerBase&) {
        refreshed.push_back(engine_->time().unscaledTime);
    };
    PlayerControllerBase::Hooks().setUpWeaponButtons = [&](PlayerControllerBase&) {
        buttons.push_back(engine_->time().unscaledTime);
    };
    WriteAsset("templates/Dust.json", R"({ "name": "Dust" })");
    // SetUp has already built an area, so it is discarded and a new hero starts with the hooks and
    // the dust template in place.
    engine_->ResetActiveScene();
    const double start = engine_->time().unscaledTime;
    BuildArea(Area::Area1, false, {0, 0, 0}, [](engine::Scene& scene, TavrinGameManager&) {
        scene.CreateObject("FX")->AddComponent<FXManager>()->walkingDust = "Dust";
    });
    TavrinGameManager::Instance()->InitializeGame();
    // With the game's time stopped, any delay counted in scaled time would never end and the lists
    // below would stay empty.
    engine_->time().scale = 0.0f;  // delays run in real time
    Run(0.5);
    ASSERT_EQ(refreshed.size(), 1u);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_NEAR(refreshed[0] - start, 0.25, 0.04);
    EXPECT_NEAR(buttons[0] - refreshed[0], 0.15, 0.04);
    PlayerController* hero = Hero();
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->onWalkDustInstance.Get(), nullptr);
    // As a child of the hero the dust follows him about.
    EXPECT_EQ(hero->onWalkDustInstance->parent(), &hero->gameObject());
    EXPECT_TRUE(hero->animationPlayer->IsInState(PlayerController::kLocomotionState, hero->BaseLayer));

    // A hero replaced before his delays ran gets none of them.
    refreshed.clear();
    buttons.clear();
    engine_->time().scale = 1.0f;
    TavrinGameManager::Instance()->OnPlayerDied();
    TavrinGameManager::Instance()->ResurrectPlayer();
    // 0.1 s is short of the first delay of 0.25 s, so this hero is replaced with both of his calls
    // still waiting.
    Run(0.1);
    TavrinGameManager::Instance()->OnPlayerDied();
    TavrinGameManager::Instance()->ResurrectPlayer();
    Run(0.6);
    // The last run of 0.6 s covers both delays of the second replacement, so the single entry is
    // his; a second one would come from the hero before him.
    EXPECT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(buttons.size(), 1u);
}

}  // namespace
}  // namespace tavrin::test
