// The unlocked station's task: started when the hero walks in, its progress on the radial fill, the
// completion call-back, cancelled when he leaves and started afresh when he comes back; the cooldown;
// and the guards against orphaned tasks and churning tweens.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/tween.h"
#include "game/fx/fx_manager.h"
#include "game/poi/gate_unlock.h"
#include "tests/game/poi/poi_fixture.h"

namespace tavrin::test {
namespace {

// Follows a station's task from the hero walking in to its completion, cancellation or
// replacement, along with the cooldown that takes its place. Tests move the hero and step the
// clock, then compare three records: the station's instanceOfTask, the task manager's active list
// and the completion lines in the log. They keep their own copy of the task pointer, so a task can
// still be examined after the station has let go of it. The last tests cover destroyed stations,
// the canvas, overridden hooks and the gate's cut scene.
class PoiTaskTest : public PoiTest {
  protected:
    // A station already unlocked by the scene, with a 2 s task.
    const Station& OpenStation(StationSpec layout = {}) {
        // Both flags override whatever the caller passed. Clearing locked alone would not do,
        // since an unpaid cash station starts locked whatever the scene says.
        layout.cash = false;
        layout.locked = false;
        Launch({layout});
        StepSeconds(0.1f);  // start, and the unlock 0.01 s later
        return stations_[0];
    }
    // Counts by id and not by pointer, so a task that the station no longer points to but that is
    // still in the list shows up as an extra one.
    int ListedWithId(const std::string& id) const {
        int n = 0;
        // Empty entries in the list are passed over.
        for (const auto& t : tasks_->gameTasks->active)
            if (t && t->taskId == id) ++n;
        return n;
    }
};

TEST_F(PoiTaskTest, TaskRunsWhileTheHeroStaysAndCompletesOnce) {
    const Station& s = OpenStation();
    ASSERT_FALSE(s.poi->isLocked);
    EXPECT_TRUE(s.poi->wasUnlockedAtStart);
    EXPECT_FLOAT_EQ(s.fill->fillAmount, 0.0f);

    EnterStation(s);
    EXPECT_TRUE(log_.Contains("Hero entered POI trigger"));
    const TaskManager::TaskPtr task = s.poi->instanceOfTask;
    ASSERT_TRUE(task);
    EXPECT_TRUE(Listed(task));
    EXPECT_EQ(task->taskId, "ShopTask");
    EXPECT_FLOAT_EQ(task->timeToComplete, 2.0f);

    StepSeconds(1.0f);
    // One second of a 2 s task is 0.5. The tolerance of 0.05 equals 0.1 s of standing, which
    // leaves room for the steps taken while entering.
    EXPECT_NEAR(s.fill->fillAmount, 0.5f, 0.05f);
    EXPECT_FALSE(task->isCompleted);
    EXPECT_EQ(log_.Count("OnCompleteTask POI: Station"), 0u);

    // 1.0 + 1.1 = 2.1 s, just past the task's 2 s.
    StepSeconds(1.1f);
    EXPECT_TRUE(task->isCompleted);
    EXPECT_FLOAT_EQ(s.fill->fillAmount, 1.0f);
    // The hero stays for longer than a whole task, so a completion that fired again would raise
    // the count to 2.
    StepSeconds(3.0f);
    EXPECT_EQ(log_.Count("OnCompleteTask POI: Station"), 1u);

    Leave();
    EXPECT_TRUE(log_.Contains("Hero exited POI trigger"));
    EXPECT_FALSE(Listed(task));
    EXPECT_FALSE(s.poi->instanceOfTask);
    Step();
    EXPECT_FLOAT_EQ(s.fill->fillAmount, 0.0f);
}

TEST_F(PoiTaskTest, LeavingCancelsTheTaskAndComingBackStartsAfresh) {
    const Station& s = OpenStation();
    EnterStation(s);
    const TaskManager::TaskPtr first = s.poi->instanceOfTask;
    ASSERT_TRUE(first);
    StepSeconds(1.5f);
    Leave();
    EXPECT_FALSE(Listed(first));
    EXPECT_FALSE(first->isCompleted);
    EXPECT_FLOAT_EQ(s.fill->fillAmount, 0.0f);
    // 1.5 s before leaving plus 3 s now is well past the 2 s length, so a task that had kept
    // running would have completed.
    StepSeconds(3.0f);
    EXPECT_EQ(log_.Count("OnCompleteTask POI: Station"), 0u);
    EXPECT_TRUE(tasks_->gameTasks->active.empty());

    EnterStation(s);
    const TaskManager::TaskPtr second = s.poi->instanceOfTask;
    ASSERT_TRUE(second);
    // `first` still holds the old task, so its address can't have been reused and the inequality
    // proves a new object.
    EXPECT_NE(second, first);
    StepSeconds(1.5f);
    EXPECT_FALSE(second->isCompleted);  // counted from 0 again, not from the first visit's 1.5 s
    EXPECT_EQ(log_.Count("OnCompleteTask POI: Station"), 0u);
    // 1.5 + 0.7 = 2.2 s of the second visit alone.
    StepSeconds(0.7f);
    EXPECT_TRUE(second->isCompleted);
    EXPECT_EQ(log_.Count("OnCompleteTask POI: Station"), 1u);
}

// The price of 3 is paid in three ones: after the first payment 2 remain, which is too little for
// a ten.
TEST_F(PoiTaskTest, PayingOffTheStationStartsItsTaskForTheHeroStandingThere) {
    Launch({StationSpec{.price = 3}});
    Step();
    SetCash(100);
    const Station& s = stations_[0];
    EnterStation(s);
    EXPECT_FALSE(s.poi->instanceOfTask);
    for (int i = 0; i < 200 && s.poi->isLocked; ++i) Step();
    ASSERT_FALSE(s.poi->isLocked);
    // The task doesn't come from the unlock itself: unlocking re-enables the trigger, and the hero
    // has to be seen entering again, which takes further steps.
    Step(2);
    const TaskManager::TaskPtr task = s.poi->instanceOfTask;
    ASSERT_TRUE(task);
    EXPECT_EQ(ListedWithId("ShopTask"), 1);
    StepSeconds(2.2f);
    EXPECT_EQ(log_.Count("OnCompleteTask POI: Station"), 1u);
}

TEST_F(PoiTaskTest, ASecondEnterReplacesTheRunningTaskInsteadOfOrphaningIt) {
    const Station& s = OpenStation();
    EnterStation(s);
    const TaskManager::TaskPtr first = s.poi->instanceOfTask;
    StepSeconds(1.0f);
    // Unlocking again re-enables the trigger, which makes the hero enter a second time.
    s.poi->UnlockPoi(false);
    // Gives the re-enabled trigger time to report the hero's second enter.
    Step(2);
    EXPECT_EQ(ListedWithId("ShopTask"), 1);
    EXPECT_FALSE(Listed(first));
    ASSERT_TRUE(s.poi->instanceOfTask);
    EXPECT_NE(s.poi->instanceOfTask, first);

    Leave();
    EXPECT_EQ(ListedWithId("ShopTask"), 0);
    // The first task had already run for about 1 s of its 2 s, so an orphan would complete within
    // this wait.
    StepSeconds(3.0f);
    EXPECT_EQ(log_.Count("OnCompleteTask POI: Station"), 0u);
}

TEST_F(PoiTaskTest, OnlyAnOnEnterTriggerTemplateStartsATask) {
    const Station& s = OpenStation(StationSpec{.taskType = GameTaskType::Looping});
    EnterStation(s);
    StepSeconds(3.0f);
    EXPECT_FALSE(s.poi->instanceOfTask);
    EXPECT_TRUE(tasks_->gameTasks->active.empty());
    EXPECT_FALSE(log_.Contains("entered POI trigger"));
    Leave();
    // The template type guards the exit as well as the entry, so a station without an on-enter
    // task logs neither.
    EXPECT_FALSE(log_.Contains("exited POI trigger"));
}

TEST_F(PoiTaskTest, CooldownReplacesTheStationTaskShowsTheCountdownAndEnds) {
    const Station& s = OpenStation(StationSpec{.cooldownTime = 3.0f});
    EnterStation(s);
    const TaskManager::TaskPtr stationTask = s.poi->instanceOfTask;
    StepSeconds(1.0f);

    s.poi->GoOnCooldown();
    s.poi->GoOnCooldown();  // a second call while cooling down does nothing
    EXPECT_TRUE(s.poi->isOnCooldown);
    EXPECT_FALSE(Listed(stationTask));
    // The cooldown runs as an ordinary task in the same list and takes over instanceOfTask.
    EXPECT_EQ(ListedWithId("ShopCooldown"), 1);
    EXPECT_EQ(s.fill->color, engine::Color::White());
    EXPECT_FALSE(s.icon->enabled());
    EXPECT_FALSE(s.name->enabled());
    EXPECT_TRUE(s.lockedFx->isEmitting());
    EXPECT_FALSE(s.unlockedFx->isEmitting());
    Step();
    // A step has already gone by, so a little under 3 s may remain. Either rounding of it is
    // accepted.
    EXPECT_TRUE(s.cooldownText->text == "00:03" || s.cooldownText->text == "00:02") << s.cooldownText->text;

    // Walking out and in during the cooldown neither kills it nor starts the station task.
    Leave();
    EnterStation(s);
    EXPECT_EQ(ListedWithId("ShopCooldown"), 1);
    EXPECT_EQ(ListedWithId("ShopTask"), 0);
    StepSeconds(1.0f);
    // The fill follows the cooldown task through the same instanceOfTask, so it is the task's time
    // divided by the cooldown's 3 s.
    EXPECT_NEAR(s.fill->fillAmount, s.poi->instanceOfTask->currentTaskTime / 3.0f, 1e-6f);

    StepSeconds(2.2f);
    EXPECT_FALSE(s.poi->isOnCooldown);
    EXPECT_FALSE(s.poi->instanceOfTask);
    EXPECT_EQ(ListedWithId("ShopCooldown"), 0);
    // The station's own colour comes back in place of the white used during the cooldown.
    EXPECT_EQ(s.fill->color, (engine::Color{0.2f, 0.8f, 0.3f, 1.0f}));
    EXPECT_FLOAT_EQ(s.fill->fillAmount, 0.0f);
    EXPECT_TRUE(s.icon->enabled());
    EXPECT_TRUE(s.name->enabled());
    EXPECT_TRUE(s.unlockedFx->isEmitting());
    EXPECT_EQ(s.cooldownText->text, "");
    // The hero is still inside and 3 s would finish a 2 s task, so a count of 0 shows that the end
    // of the cooldown completes no station task.
    StepSeconds(3.0f);
    EXPECT_EQ(log_.Count("OnCompleteTask POI: Station"), 0u);
}

TEST_F(PoiTaskTest, LongCooldownCountsTotalMinutes) {
    // 5400 s is 90 minutes, and the text keeps them as minutes instead of carrying 60 into an
    // hour.
    const Station& s = OpenStation(StationSpec{.cooldownTime = 5400.0f});
    s.poi->GoOnCooldown();
    Step();
    EXPECT_TRUE(s.cooldownText->text == "90:00" || s.cooldownText->text == "89:59") << s.cooldownText->text;
}

TEST_F(PoiTaskTest, RepeatedLockingNeitherPilesUpTweensNorRestartsEffects) {
    Launch({StationSpec{}});
    StepSeconds(0.1f);
    const Station& s = stations_[0];
    ASSERT_TRUE(s.poi->isLocked);
    // Unlocking first makes the following LockPoi a real change of state, which gives a fair count
    // of the tweens that one lock needs.
    s.poi->UnlockPoi(false);
    s.poi->LockPoi();
    const size_t tweensAfterOneLock = engine_->tweens().ActiveCount();
    for (int i = 0; i < 60; ++i) {
        s.poi->LockPoi();
        Step();
    }
    // Tweens may finish during the loop, so the count may fall but must not rise above that of a
    // single lock.
    EXPECT_LE(engine_->tweens().ActiveCount(), tweensAfterOneLock);
    EXPECT_TRUE(s.lockedFx->isEmitting());
    EXPECT_GT(s.lockedFx->cycleTime(), 1.0f);  // one cycle since the first lock, never restarted
    // The fades must also reach their end values. Tweens begun afresh by each of the 60 calls
    // would be held back from them.
    EXPECT_FLOAT_EQ(s.roof->material.grayAmount, 1.0f);
    EXPECT_FLOAT_EQ(s.group->alpha, PoiBase::kLockedCanvasAlpha);
}

TEST_F(PoiTaskTest, ADestroyedStationLeavesNoTaskBehind) {
    const Station& s = OpenStation();
    EnterStation(s);
    ASSERT_EQ(ListedWithId("ShopTask"), 1);
    engine_->activeScene().Destroy(&s.poi->gameObject());
    // The destroyed station is not touched from here on. The checks go by task id and log alone.
    Step();
    EXPECT_EQ(ListedWithId("ShopTask"), 0);
    StepSeconds(3.0f);
    // A task that outlived the station would complete and log that its call-back has no receiver.
    EXPECT_FALSE(log_.Contains("has no receiver"));
}

TEST_F(PoiTaskTest, CanvasWaitsForTheGameManagersController) {
    Launch({StationSpec{.price = 40}});
    StepSeconds(0.1f);
    const Station& s = stations_[0];
    EXPECT_EQ(s.floorText->text, "40");
    manager_->pcBase.Reset();
    // The deposit is set directly, without a payment, so a change in the text can only come from
    // the canvas reading it: 40 - 15 = 25 once the controller is back.
    s.poi->currentDeposit = 15;
    Step();
    EXPECT_EQ(s.floorText->text, "40");
    manager_->pcBase = hero_;
    Step();
    EXPECT_EQ(s.floorText->text, "25");
}

// A station kind as the later Parts write them: it overrides the hooks and calls the base completion.
class CountingPoi : public PoiBase {
    ENGINE_COMPONENT(CountingPoi)
  public:
    int seconds = 0;
    int unlocks = 0;
    int completions = 0;
    void UpdateEverySecond() override { ++seconds; }
    void OnPoiUnlocked() override { ++unlocks; }
    void OnCompleteTask() override {
        // The base does the logging and the call to the effects manager, so an override that left
        // this out would lose both.
        PoiBase::OnCompleteTask();
        ++completions;
    }
};

TEST_F(PoiTaskTest, KindsGetTheirHooksAndTheCompletionReachesTheEffectsManager) {
    Launch({});
    auto& scene = engine_->activeScene();
    scene.BeginBuild();
    scene.Find("Game")->AddComponent<FXManager>();  // no confetti template set: it says so
    engine::GameObject* object = scene.CreateObject("Kind", nullptr);
    object->transform().SetPosition({-10, 0, 0});
    auto* trigger = object->AddComponent<engine::BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {4, 2, 4};
    auto* kind = object->AddComponent<CountingPoi>();
    kind->templateGameTaskForPoi.timeToComplete = 1.0f;
    kind->templateGameTaskForPoi.autoComplete = true;
    kind->templateGameTaskForPoi.callbackMethodOnCompletion = "OnCompleteTask";  // no object: its own
    scene.EndBuild();

    // The first tick comes 0.3 s after the start and the next ones a second apart. Reading after
    // 0.2, 0.4 and 2.4 s in total gives 0, 1 and 3.
    StepSeconds(0.2f);
    EXPECT_EQ(kind->seconds, 0);
    StepSeconds(0.2f);  // 0.3 s after start
    EXPECT_EQ(kind->seconds, 1);
    StepSeconds(2.0f);  // 1.3 s and 2.3 s
    EXPECT_EQ(kind->seconds, 3);
    EXPECT_GE(kind->unlocks, 1);  // unlocked by the scene, 0.01 s after start

    MoveHeroTo({-10, 0, 0});
    StepSeconds(1.2f);
    EXPECT_EQ(kind->completions, 1);
    EXPECT_TRUE(log_.Contains("OnCompleteTask POI: Kind"));
    // The complaint about the empty slot is the evidence that the completion got as far as the
    // effects manager.
    EXPECT_TRUE(log_.Contains("effect slot confettiBlast is empty"));
}

// A gate animation that only counts its plays.
class GateAnimationStub : public engine::Component, public GateTimeline {
    // Being both a component and a GateTimeline lets the stub sit on the gate's object and be
    // found there.
    ENGINE_COMPONENT(GateAnimationStub)
  public:
    int plays = 0;
    void Play() override { ++plays; }
};

TEST_F(PoiTaskTest, GateTakesControlForItsCutSceneAndGivesItBack) {
    Launch({});
    auto& scene = engine_->activeScene();
    scene.BeginBuild();
    engine::GameObject* gateObject = scene.CreateObject("Gate");
    auto* timeline = gateObject->AddComponent<GateAnimationStub>();
    auto* gate = gateObject->AddComponent<GateUnlock>();
    scene.EndBuild();
    Step();
    // The test never assigns the timeline: the gate has picked it up from its own object by now.
    ASSERT_EQ(gate->gateDirector(), timeline);

    gate->OpenGate();
    EXPECT_TRUE(log_.Contains("Opening Gate"));
    // The waits add up to 0.9, 1.1, 2.9 and 3.2 s after OpenGate. Control is thus taken about 1 s
    // in, together with the one Play, and given back about 2 s later.
    StepSeconds(0.9f);
    EXPECT_TRUE(hero_->isControllable);
    EXPECT_EQ(timeline->plays, 0);
    StepSeconds(0.2f);
    EXPECT_FALSE(hero_->isControllable);
    EXPECT_EQ(timeline->plays, 1);
    StepSeconds(1.8f);
    EXPECT_FALSE(hero_->isControllable);
    StepSeconds(0.3f);
    EXPECT_TRUE(hero_->isControllable);
}

}  // namespace
}  // namespace tavrin::test
