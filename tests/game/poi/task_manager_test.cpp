// Tasks on a real headless engine and a real store: ticking, completion call-backs by operation name,
// kill and finish, destroyed owners, the clock's pause, and persistent tasks across restarts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component_registry.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/ui/slider.h"
#include "game/persistence/data_manager.h"
#include "game/poi/test_task_slider.h"
#include "game/progression/player_profile.h"
#include "tests/game/core/clock_fixture.h"
#include "tests/support/fixture_support.h"

namespace tavrin::test {
namespace {

using Ptr = TaskManager::TaskPtr;

// A station-like owner: answers "OnCompleteTask" and "OnCooldownFinished" and records the calls.
class OwnerStub : public engine::Component, public TaskCallbackReceiver {
    ENGINE_COMPONENT(OwnerStub)
  public:
    std::vector<std::string> calls;  // "operation:taskId"
    // Addresses kept only to compare identity. They must not be dereferenced, since a finished
    // task may already be gone.
    std::vector<const GameTask*> arguments;
    std::function<void(GameTask&)> onComplete;  // extra behaviour inside OnCompleteTask
    GameTask taskTemplate;                      // scene data, as a station's task template

    // Lets the JSON loader fill the template, which the scene data test at the end relies on.
    void VisitFields(engine::FieldVisitor& v) override { v("taskTemplate", taskTemplate); }

    OwnerStub() {
        // The operations are registered in the constructor, so an owner can answer from the moment
        // it exists. A name that is not registered here counts as having no receiver.
        RegisterTaskOperation("OnCompleteTask", [this](GameTask& t) {
            Record("OnCompleteTask", t);
            // Runs after the call is recorded, so the entry is there even when the extra behaviour
            // finishes the task.
            if (onComplete) onComplete(t);
        });
        RegisterTaskOperation("OnCooldownFinished", [this](GameTask& t) { Record("OnCooldownFinished", t); });
    }

  private:
    void Record(const char* op, GameTask& t) {
        // The id is copied into the string now, which keeps the record readable after the task is
        // removed.
        calls.push_back(std::string(op) + ":" + t.taskId);
        arguments.push_back(&t);
    }
};

// Stands in for the chest manager that a PersistentLooping task drives: it counts the per-tick
// calls, sums the tick lengths handed over, and counts the data saves separately.
class ChestCountdownStub : public engine::Component, public ChestCountdown {
    ENGINE_COMPONENT(ChestCountdownStub)
  public:
    int unlockCalls = 0;
    float unlockSeconds = 0;
    int dataSaves = 0;
    void UpdateChestUnlock(float tickLength) override {
        ++unlockCalls;
        unlockSeconds += tickLength;
    }
    void UpdateChestUnlockData() override { ++dataSaves; }
};

// A reward chest station that only counts activations. A Persistent task reaches it when the
// station's UniquePoiId equals the task's taskId.
class ChestPoiStub : public engine::Component, public RewardChestStation {
    ENGINE_COMPONENT(ChestPoiStub)
  public:
    std::string uniquePoiId;
    int activations = 0;
    const std::string& UniquePoiId() const override { return uniquePoiId; }
    void ActivateChestPoi() override { ++activations; }
};

// Most tests here leave the clock stopped and call Tick, so task time advances only by the stated
// number of ticks. One tick is 0.05 s unless a test changes tickInterval.
class TaskManagerTest : public ClockTest {
  protected:
    OwnerStub* AddOwner(const char* name = "Station") {
        return engine_->activeScene().CreateObject(name)->AddComponent<OwnerStub>();
    }
    // The owner may be null for tasks whose completion is not looked at. With autoComplete false
    // the task completes but waits without calling back.
    static GameTask Template(const std::string& id, float duration, engine::GameObject* owner,
                             const std::string& op = "OnCompleteTask", bool autoComplete = true) {
        GameTask t;
        t.taskId = id;
        t.timeToComplete = duration;
        t.autoComplete = autoComplete;
        t.callbackObjectOnCompletion = owner;
        t.callbackMethodOnCompletion = op;
        return t;
    }
    // Goes past the clock and runs the manager directly: 20 calls are one second of task time.
    static void Tick(TaskManager& tasks, int n) {
        for (int i = 0; i < n; ++i) tasks.RunActiveTasks();
    }
};

TEST_F(TaskManagerTest, OneSecondTaskCallsItsOwnerBackOnTheTwentiethTick) {
    auto m = AddManagers();
    OwnerStub* owner = AddOwner();
    log_.Mark();
    Ptr task = m.tasks->StartNewTask(Template("shop", 1.0f, &owner->gameObject()));
    EXPECT_TRUE(
        log_.Contains("OnCompleteTask = <color=yellow> TASK STARTED </color> at 2026-03-01T12:00:00"));

    // 19 ticks make 0.95 s, just short of the 1 s duration; the twentieth reaches it.
    Tick(*m.tasks, 19);
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_FALSE(task->isCompleted);
    Tick(*m.tasks, 1);
    ASSERT_EQ(owner->calls, std::vector<std::string>{"OnCompleteTask:shop"});
    // Identity matters because owners finish or kill a task through the reference they are given,
    // and a copy would not be found in the list.
    EXPECT_EQ(owner->arguments[0], task.get()) << "the running task itself is passed";
    EXPECT_TRUE(task->isCompleted);
    EXPECT_TRUE(log_.Contains("TASK shop <color=green> COMPLETED </color>, invoking callback..."));

    // Completed tasks stay listed but no longer tick or call back, until the owner removes them.
    Tick(*m.tasks, 40);
    EXPECT_EQ(owner->calls.size(), 1u);
    EXPECT_EQ(m.tasks->GetGameTaskById("shop"), task);
    m.tasks->FinishTask(task);
    EXPECT_EQ(m.tasks->GetGameTaskById("shop"), nullptr);
}

TEST_F(TaskManagerTest, TasksThatNeverRunOrNeverCallBack) {
    auto m = AddManagers();
    OwnerStub* owner = AddOwner();
    // A duration of zero or less means the task never runs. It does not complete at once, and its
    // time stays at 0 through all 100 ticks.
    Ptr zero = m.tasks->StartNewTask(Template("zero", 0.0f, &owner->gameObject()));
    Ptr negative = m.tasks->StartNewTask(Template("negative", -1.0f, &owner->gameObject()));
    Ptr manual =
        m.tasks->StartNewTask(Template("manual", 0.5f, &owner->gameObject(), "OnCompleteTask", false));
    log_.Mark();
    Tick(*m.tasks, 100);

    EXPECT_EQ(zero->currentTaskTime, 0.0f);
    EXPECT_FALSE(zero->isCompleted);
    EXPECT_EQ(negative->currentTaskTime, 0.0f);
    EXPECT_FALSE(negative->isCompleted);
    EXPECT_TRUE(manual->isCompleted);
    // The task is due after 10 ticks. The 90 ticks after that must not log the message again.
    EXPECT_EQ(log_.Count("TASK manual <color=green> COMPLETED </color>, waiting for user to finish task..."),
              1u);
    EXPECT_TRUE(owner->calls.empty());
    // Neither completion nor a duration that never runs takes a task off the list; that needs
    // FinishTask or KillTask.
    EXPECT_EQ(m.tasks->gameTasks->active.size(), 3u);
}

TEST_F(TaskManagerTest, CallBacksGoToTheOperationTheTaskNames) {
    auto m = AddManagers();
    OwnerStub* owner = AddOwner();
    // 0.1 s is two ticks, so all three tasks complete in the same tick and the recorded order
    // shows that they run in the order they were started.
    m.tasks->StartNewTask(Template("cooldown", 0.1f, &owner->gameObject(), "OnCooldownFinished"));
    m.tasks->StartNewTask(Template("station", 0.1f, &owner->gameObject(), "OnCompleteTask"));
    m.tasks->StartNewTask(Template("typo", 0.1f, &owner->gameObject(), "OnCompleteTsk"));
    log_.Mark();
    Tick(*m.tasks, 2);
    EXPECT_EQ(owner->calls,
              (std::vector<std::string>{"OnCooldownFinished:cooldown", "OnCompleteTask:station"}));
    // An operation the owner does not know is logged with the object's name, and the tick goes on.
    EXPECT_TRUE(log_.Contains("SendMessage OnCompleteTsk has no receiver on Station"));
}

TEST_F(TaskManagerTest, KillAndFinishRemoveOnlyListedTasks) {
    auto m = AddManagers();
    OwnerStub* owner = AddOwner();
    // Both tasks share the id "a" on purpose, so removing by id instead of by identity would show
    // up as the wrong task disappearing.
    Ptr done = m.tasks->StartNewTask(Template("a", 0.05f, &owner->gameObject()));
    Ptr running = m.tasks->StartNewTask(Template("a", 10.0f, &owner->gameObject()));
    Tick(*m.tasks, 1);
    ASSERT_TRUE(done->isCompleted);

    log_.Mark();
    m.tasks->KillTask(done);  // completed: still removed
    EXPECT_EQ(log_.Count("</color> Task killed!"), 1u);
    EXPECT_TRUE(log_.Contains("<color=red>"));
    EXPECT_EQ(m.tasks->GetGameTaskById("a"), running) << "the other task with the same id stays";

    // Never started, yet it carries the id of a listed task. Killing or finishing it must leave
    // the running one alone, and a null pointer must be ignored as well.
    auto stranger = std::make_shared<GameTask>(Template("a", 1.0f, nullptr));
    m.tasks->KillTask(stranger);
    m.tasks->FinishTask(stranger);
    m.tasks->KillTask(Ptr{});
    EXPECT_EQ(m.tasks->gameTasks->active.size(), 1u);

    // The reference overload looks the task up by its address, which works because the list holds
    // this very object.
    m.tasks->KillTask(*running);  // by the object a call-back receives
    EXPECT_TRUE(m.tasks->gameTasks->active.empty());
}

TEST_F(TaskManagerTest, TasksKilledOrStartedByACallBackDoNotRunInThatTick) {
    auto m = AddManagers();
    OwnerStub* first = AddOwner("First");
    OwnerStub* second = AddOwner("Second");
    // The order of these two starts matters: "a" has to run first so that its call-back can kill
    // "b" before the same tick gets to it.
    Ptr a = m.tasks->StartNewTask(Template("a", 0.05f, &first->gameObject()));
    Ptr b = m.tasks->StartNewTask(Template("b", 0.05f, &second->gameObject()));
    Ptr started;
    // Captures the local pointers by reference, so the call-back may only run while this test's
    // scope is alive.
    first->onComplete = [&](GameTask& t) {
        m.tasks->FinishTask(t);  // the owner finishes its own task
        m.tasks->KillTask(b);    // and kills one later in this tick's snapshot
        started = m.tasks->StartNewTask(Template("c", 0.05f, &second->gameObject()));
    };
    Tick(*m.tasks, 1);
    EXPECT_EQ(first->calls, std::vector<std::string>{"OnCompleteTask:a"});
    EXPECT_TRUE(second->calls.empty()) << "a task killed earlier in the tick must not call back";
    // Still zero, so "b" was skipped before any time was added to it and not just kept from
    // calling back.
    EXPECT_EQ(b->currentTaskTime, 0.0f);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->currentTaskTime, 0.0f) << "new tasks wait for the next tick";
    Tick(*m.tasks, 1);
    EXPECT_EQ(second->calls, std::vector<std::string>{"OnCompleteTask:c"});
    // Only "c" is left. It has completed but nobody finished it, while "a" and "b" were removed in
    // the first tick.
    EXPECT_EQ(m.tasks->gameTasks->active.size(), 1u);
}

TEST_F(TaskManagerTest, DestroyedOwnerIsOnlyLogged) {
    auto m = AddManagers();
    OwnerStub* owner = AddOwner();
    Ptr task = m.tasks->StartNewTask(Template("gone", 0.1f, &owner->gameObject()));
    engine_->activeScene().Destroy(&owner->gameObject());
    engine_->RunFrames(1);  // the destroy takes effect (the clock is not started here)
    log_.Mark();
    Tick(*m.tasks, 2);
    // The task still runs to its end without an owner; only the call-back is lost, and the log
    // line says so.
    EXPECT_TRUE(task->isCompleted);
    EXPECT_TRUE(log_.Contains("SendMessage OnCompleteTask has no receiver"));
}

TEST_F(TaskManagerTest, WithoutAContainerNothingHappens) {
    auto m = AddManagers();
    // With no container, ticking and looking up do nothing, and starting a task creates a new
    // container instead of failing.
    m.tasks->gameTasks.reset();
    m.tasks->RunActiveTasks();
    EXPECT_EQ(m.tasks->GetGameTaskById("x"), nullptr);
    m.tasks->StartNewTask(Template("x", 1.0f, nullptr));
    ASSERT_TRUE(m.tasks->gameTasks);
    EXPECT_TRUE(m.tasks->GetGameTaskById("x"));
}

TEST_F(TaskManagerTest, SelfTestTaskCompletesAfterFiveSecondsAndFinishes) {
    auto m = AddManagers();
    m.tasks->StartTestTask();
    Ptr task = m.tasks->GetGameTaskById("test");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->valueOnComplete, 1.0f);
    EXPECT_EQ(task->taskCost, 10.0f);
    // The test task lasts 5 s, which is 100 ticks, so it must still be open after 99.
    Tick(*m.tasks, 99);
    EXPECT_FALSE(log_.Contains("Task ID test completed!"));
    Tick(*m.tasks, 1);
    EXPECT_TRUE(log_.Contains("Task ID test completed!"));
    // Unlike a station's task, this one is taken off the list on completion without any outside
    // FinishTask.
    EXPECT_EQ(m.tasks->GetGameTaskById("test"), nullptr);
}

TEST_F(TaskManagerTest, TemplateCopyStartsFresh) {
    GameTask t = Template("station", 3.0f, nullptr, "OnCompleteTask");
    t.type = GameTaskType::Exchange;
    t.valueOnComplete = 4;
    t.taskCost = 99;
    // Time, completion and custom data belong to one run, so the copy must reset them. The fields
    // set above them describe the task and must carry over.
    t.currentTaskTime = 2;
    t.isCompleted = true;
    t.customData = "x";
    const GameTask copy = t.CopyTemplate();
    EXPECT_EQ(copy.taskId, "station");
    EXPECT_EQ(copy.type, GameTaskType::Exchange);
    EXPECT_EQ(copy.timeToComplete, 3.0f);
    EXPECT_EQ(copy.callbackMethodOnCompletion, "OnCompleteTask");
    EXPECT_EQ(copy.valueOnComplete, 4.0f);
    EXPECT_EQ(copy.taskCost, 99.0f);
    EXPECT_EQ(copy.currentTaskTime, 0.0f);
    EXPECT_FALSE(copy.isCompleted);
    EXPECT_EQ(copy.customData, "");
}

TEST_F(TaskManagerTest, TestSliderFollowsTheTaskAndKillsIt) {
    auto m = AddManagers();
    auto& scene = engine_->activeScene();
    // Slider and view are added within one build, so both are on the object before either starts.
    scene.BeginBuild();
    auto* object = scene.CreateObject("TaskSlider");
    auto* slider = object->AddComponent<engine::ui::Slider>();
    auto* view = object->AddComponent<TestTaskSlider>();
    scene.EndBuild();

    engine_->RunFrames(1);
    EXPECT_EQ(slider->value(), 0.0f);
    EXPECT_FALSE(view->activeTask);

    m.tasks->StartTestTask();
    Tick(*m.tasks, 40);  // 2 s of the 5 s task
    // Tick only moves the task. The view copies its state to the slider when a frame runs, so each
    // check needs a frame first.
    engine_->RunFrames(1);
    // The slider works in seconds: its maximum is the task's duration and its value the time run,
    // 2 of 5 here.
    EXPECT_EQ(slider->maxValue, 5.0f);
    EXPECT_NEAR(slider->value(), 2.0f, 1e-4f);
    ASSERT_TRUE(view->activeTask);

    view->KillTask();
    EXPECT_EQ(m.tasks->GetGameTaskById("test"), nullptr);
    engine_->RunFrames(1);
    EXPECT_EQ(slider->value(), 0.0f);
    // The view has to let go of the killed task, or the slider would go on showing its last time.
    EXPECT_FALSE(view->activeTask);
}

// ---- driven by the clock ----

TEST_F(TaskManagerTest, TheClockTicksTasksAndAPausedGameFreezesThem) {
    auto m = AddManagers();
    OwnerStub* owner = AddOwner();
    // From here the engine's clock produces the ticks, so the test advances with RunFor and not
    // with Tick.
    m.time->TimeStart();
    Ptr task = m.tasks->StartNewTask(Template("station", 2.0f, &owner->gameObject()));
    engine_->RunFor(1.0);
    EXPECT_NEAR(task->currentTaskTime, 1.0f, 1e-4f);

    // The token identifies this pause and has to be handed back to Pop to end it.
    const int token = engine_->pauses().Push(engine_->time(), 1e-7f);  // a modal screen
    engine_->RunFor(30.0);
    EXPECT_NEAR(task->currentTaskTime, 1.0f, 1e-4f);
    EXPECT_TRUE(owner->calls.empty());

    engine_->pauses().Pop(engine_->time(), token);
    // One second was left on the task. The extra 0.1 s allows for where the ticks fall around the
    // pause.
    engine_->RunFor(1.1);
    EXPECT_EQ(owner->calls, std::vector<std::string>{"OnCompleteTask:station"});
}

TEST_F(TaskManagerTest, TickLengthIsTheClocksInterval) {
    auto m = AddManagers();
    // Three ticks of 0.1 s give 0.3 s; a fixed length of 0.05 s would give 0.15 s.
    m.time->tickInterval = 0.1f;
    Ptr task = m.tasks->StartNewTask(Template("t", 100.0f, nullptr));
    Tick(*m.tasks, 3);
    EXPECT_NEAR(task->currentTaskTime, 0.3f, 1e-6f);
}

// ---- persistent tasks ----

class PersistentTaskTest : public TaskManagerTest {
  protected:
    static PeristentGameTask PersistentTemplate(const std::string& id, GameTaskType type, float period,
                                                bool active = true) {
        PeristentGameTask t;
        t.taskId = id;
        // The areaId is Area1 even in the open-sea test, so what decides there is the area set on
        // the scene's area object.
        t.areaId = "Area1";
        t.type = type;
        t.updatePeriod = period;
        t.isActive = active;
        t.affectingAttributes = {"stat_" + id};
        return t;
    }
    // A scene's task registry with its templates, started as the game start does.
    Managers StartScene(std::vector<PeristentGameTask> templates, bool withArea = false,
                        Area area = Area::Area1) {
        auto m = AddManagers(withArea, area);
        // The templates must be in place before InitTasks, which copies the active ones on a first
        // start and saves the list at once. TimeStart comes before it, as in the profile's game
        // start.
        m.tasks->gameTasks->persistent = std::move(templates);
        m.time->TimeStart();
        m.tasks->InitTasks();
        return m;
    }
    // The raw stored text, for tests that must see it unchanged even when it cannot be parsed.
    std::string Stored() { return prefs_->GetString("persistentTaskData"); }
};

TEST_F(PersistentTaskTest, FirstStartCopiesActiveTemplatesAndLaterStartsUseTheSavedList) {
    auto m = StartScene({PersistentTemplate("chestSea", GameTaskType::Persistent, 30),
                         PersistentTemplate("off", GameTaskType::Persistent, 30, false),
                         PersistentTemplate("chests", GameTaskType::PersistentLooping, 60)});
    EXPECT_TRUE(log_.Contains("InitTasks"));
    // Three templates were given, but "off" is inactive and is left out of the running list.
    ASSERT_EQ(m.tasks->gameTasks->activePersistent.size(), 2u);
    EXPECT_EQ(m.tasks->gameTasks->activePersistent[0].taskId, "chestSea");
    EXPECT_EQ(m.tasks->gameTasks->activePersistent[1].affectingAttributes,
              std::vector<std::string>{"stat_chests"});
    ASSERT_TRUE(prefs_->HasKey("persistentTaskData")) << "saved at once";
    auto saved = DataManager::LoadData<std::vector<PeristentGameTask>>("persistentTaskData");
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value.size(), 2u);

    engine_->RunFor(2.0);  // 40 ticks, saved on each
    // Kept to be compared exactly after the restart. The minute spent away must not be added to
    // it, and saving must not round it.
    const float ran = m.tasks->gameTasks->activePersistent[0].currentTaskTime;
    EXPECT_NEAR(ran, 2.0f, 1e-4f);

    // Restart: the saved list is used and the (changed) templates are ignored.
    Relaunch(kStartDate + std::chrono::seconds(60));
    auto again = StartScene({PersistentTemplate("somethingElse", GameTaskType::Persistent, 5)});
    ASSERT_EQ(again.tasks->gameTasks->activePersistent.size(), 2u);
    EXPECT_EQ(again.tasks->gameTasks->activePersistent[0].taskId, "chestSea");
    EXPECT_EQ(again.tasks->gameTasks->activePersistent[0].currentTaskTime, ran)
        << "the time survives the restart";
    EXPECT_EQ(again.tasks->gameTasks->activePersistent[1].type, GameTaskType::PersistentLooping);
}

TEST_F(PersistentTaskTest, EverySavedTickIsStoredOncePerTick) {
    auto m = StartScene({PersistentTemplate("a", GameTaskType::Persistent, 30),
                         PersistentTemplate("b", GameTaskType::Persistent, 30)});
    // One manual tick on top of the start. Both entries must hold 0.05 s: a save made before "b"
    // was advanced would store 0 for it.
    m.tasks->RunActiveTasks();
    auto saved = DataManager::LoadData<std::vector<PeristentGameTask>>("persistentTaskData");
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved.value.size(), 2u);
    EXPECT_EQ(saved.value[0].currentTaskTime, 0.05f);
    EXPECT_EQ(saved.value[1].currentTaskTime, 0.05f) << "the save covers every task of the tick";
}

TEST_F(PersistentTaskTest, UnreadableStoredListIsKeptAndNeverOverwritten) {
    // Cut off in the middle of a value, so parsing fails although the key exists.
    prefs_->SetString("persistentTaskData", "[{\"isActive\":tru");
    auto m = StartScene({PersistentTemplate("chestSea", GameTaskType::Persistent, 30)});
    EXPECT_TRUE(m.tasks->persistentDataUnreadable());
    EXPECT_TRUE(m.tasks->gameTasks->activePersistent.empty()) << "not mistaken for a first start";
    engine_->RunFor(1.0);
    // Neither the ticks of the second before nor this direct save may write. Otherwise the stored
    // progress would be replaced by an empty list or by the templates.
    m.tasks->SavePersistentTaskData(m.tasks->gameTasks->persistent);
    EXPECT_EQ(Stored(), "[{\"isActive\":tru");
}

TEST_F(PersistentTaskTest, SavedEmptyListTakesTheTemplatesOfALaterScene) {
    {
        StartScene({});  // the first scene ever run has no persistent templates
        // An empty list is valid data, unlike the unreadable text of the test before, so a later
        // scene may still fill it from its templates.
        EXPECT_EQ(Stored(), "[]");
    }
    Relaunch(kStartDate);
    auto m = StartScene({PersistentTemplate("chestSea", GameTaskType::Persistent, 30)});
    ASSERT_EQ(m.tasks->gameTasks->activePersistent.size(), 1u);
    auto saved = DataManager::LoadData<std::vector<PeristentGameTask>>("persistentTaskData");
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value.size(), 1u);
}

TEST_F(PersistentTaskTest, RewardChestIsReactivatedOnlyOnTheOpenSea) {
    auto m =
        StartScene({PersistentTemplate("chestSea", GameTaskType::Persistent, 0.975f)}, true, Area::Area1);
    auto* chest = engine_->activeScene().CreateObject("ChestPoi")->AddComponent<ChestPoiStub>();
    chest->uniquePoiId = "chestSea";
    auto* other = engine_->activeScene().CreateObject("OtherChest")->AddComponent<ChestPoiStub>();
    other->uniquePoiId = "elsewhere";
    // The manager must therefore find stations on inactive objects too; a search over active ones
    // would never bring the chest back.
    chest->gameObject().SetActive(false);  // a used chest station is hidden until re-activated

    Tick(*m.tasks, 30);  // 1.5 s on the island: nothing, and the time keeps growing
    EXPECT_EQ(chest->activations, 0);
    EXPECT_NEAR(m.tasks->gameTasks->activePersistent[0].currentTaskTime, 1.5f, 1e-4f);

    m.area->area = Area::OpenSeaWater;
    // The time is 1.55 s by now, already past the period, so the chest comes back at once. Only an
    // activation resets the time to 0.
    Tick(*m.tasks, 1);  // the first tick at sea
    EXPECT_EQ(chest->activations, 1);
    EXPECT_EQ(other->activations, 0);
    EXPECT_EQ(m.tasks->gameTasks->activePersistent[0].currentTaskTime, 0.0f);

    Tick(*m.tasks, 19);  // 0.95 s: not yet above the period
    EXPECT_EQ(chest->activations, 1);
    Tick(*m.tasks, 1);
    EXPECT_EQ(chest->activations, 2);
}

TEST_F(PersistentTaskTest, LoopingTaskDrivesTheChestCountdown) {
    // The period lies between 10 ticks (0.5 s) and 11 ticks (0.55 s), again clear of rounding.
    auto m = StartScene({PersistentTemplate("chests", GameTaskType::PersistentLooping, 0.525f)});
    Tick(*m.tasks, 5);  // no chest manager: nothing to drive, no failure
    auto* chests = engine_->activeScene().CreateObject("ChestManager")->AddComponent<ChestCountdownStub>();
    Tick(*m.tasks, 5);  // 0.5 s in total: the period is not passed yet
    // Only the five ticks with a chest manager present are counted, while the task's own time
    // includes the five before it.
    EXPECT_EQ(chests->unlockCalls, 5);
    EXPECT_NEAR(chests->unlockSeconds, 0.25f, 1e-5f);
    EXPECT_EQ(chests->dataSaves, 0);
    Tick(*m.tasks, 4);  // past the period the chest data is saved on every tick
    // The task's time is not reset after the period, unlike that of a reward chest, so ticks 11 to
    // 14 are all past it and each one saves.
    EXPECT_EQ(chests->dataSaves, 4);
    EXPECT_EQ(chests->unlockCalls, 9);
}

TEST_F(PersistentTaskTest, InactiveOrNonPeriodicTasks) {
    auto m =
        StartScene({PersistentTemplate("a", GameTaskType::Persistent, 0.1f, true)}, true, Area::OpenSeaWater);
    auto* chest = engine_->activeScene().CreateObject("ChestPoi")->AddComponent<ChestPoiStub>();
    chest->uniquePoiId = "a";
    // A reference into the running list, so the changes below act on the live task. It holds only
    // while the list is not resized.
    auto& task = m.tasks->gameTasks->activePersistent[0];
    task.processPeriod = false;
    Tick(*m.tasks, 10);
    EXPECT_EQ(chest->activations, 0);
    // Ten ticks are well past the 0.1 s period and the area is right, so processPeriod alone holds
    // back the activation while the time keeps growing.
    EXPECT_NEAR(task.currentTaskTime, 0.5f, 1e-5f);
    task.isActive = false;
    Tick(*m.tasks, 10);
    // An inactive task stays in the list but gains no time: still 0.5 s after ten more ticks.
    EXPECT_NEAR(task.currentTaskTime, 0.5f, 1e-5f);
}

// The offline sync reads the affecting attributes (creating them as "0") only after a long absence.
class OfflineSync : public PersistentTaskTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(OfflineSync, ReadsAffectingAttributesAfterTenRatiosAway) {
    const auto [away, reads] = GetParam();
    // The previous launch: saved list and last save timestamp.
    StartScene({PersistentTemplate("chestSea", GameTaskType::Persistent, 30)});
    // The second launch uses the same store, with the start date moved by the time away.
    Relaunch(kStartDate + std::chrono::seconds(away));
    auto m = AddManagers();
    m.tasks->gameTasks->persistent = {PersistentTemplate("chestSea", GameTaskType::Persistent, 30)};
    // The profile's game start runs TimeStart, then InitTasks.
    auto& scene = engine_->activeScene();
    // The profile starts when the build ends, and the clock and the persistent tasks start with
    // it. The templates must therefore be set before this point.
    scene.BeginBuild();
    auto* profile = scene.CreateObject("PlayerProfile")->AddComponent<PlayerProfile>();
    scene.EndBuild();
    EXPECT_EQ(m.time->timeSinceLastAppRun, static_cast<double>(away));
    bool found = false;
    // The list may hold empty entries, so each pointer is checked before its key is read.
    for (const auto& e : profile->player.attributes.values) found = found || (e && e->key == "stat_chestSea");
    EXPECT_EQ(found, reads);
    EXPECT_EQ(m.tasks->gameTasks->activePersistent.size(), 1u);
}

// The pairs cover no absence, both sides of the limit (5999 s reads nothing, 6000 s reads) and a
// full day.
INSTANTIATE_TEST_SUITE_P(Away, OfflineSync,
                         ::testing::Values(std::pair<int, bool>{0, false}, std::pair<int, bool>{5999, false},
                                           std::pair<int, bool>{6000, true},
                                           std::pair<int, bool>{86400, true}));

TEST_F(PersistentTaskTest, ZeroOfflineRatioDoesNotDivideByZero) {
    auto m = AddManagers();
    m.time->offlineTimeRatio = 0;
    m.time->TimeStart();
    // A ratio of 0 must not stop InitTasks halfway; the stored key below shows that it got as far
    // as saving.
    m.tasks->InitTasks();  // no time away: nothing is read
    EXPECT_TRUE(prefs_->HasKey("persistentTaskData"));
}

TEST_F(PersistentTaskTest, SceneDataStartsInOrderAndDrivesAStationTask) {
    // The loader creates components by type name, so each type named in the JSON must be
    // registered before the scene is built, the test's own stub included.
    RegisterTimeManagerComponent();
    RegisterTaskComponents();
    RegisterProgressionComponents();
    engine::ComponentRegistry::Global().Register<OwnerStub>();
    TempDir assets;
    engine::JsonSceneLoader loader(assets.Path());
    const char* text = R"({"name": "Island", "objects": [
      {"name": "Systems", "components": [
        {"type": "TimeManager", "fields": {"tickInterval": 0.05, "offlineTimeRatio": 600}},
        {"type": "TaskManager", "fields": {"gameTasks": {"persistent": [
          {"taskId": "seaChest1", "areaId": "OpenSeaWater", "type": 3, "updatePeriod": 120,
           "affectingAttributes": ["stat_Area1_timeSpent"]},
          {"taskId": "chestUnlock", "type": 4, "updatePeriod": 1}]}}}]},
      {"name": "ShopStation", "components": [{"type": "OwnerStub", "fields": {"taskTemplate": {
        "taskId": "shop", "type": 0, "autoComplete": true, "timeToComplete": 3,
        "callbackObjectOnCompletion": "ShopStation", "callbackMethodOnCompletion": "OnCompleteTask"}}}]},
      {"name": "PlayerProfile", "components": [{"type": "PlayerProfile"}]}]})";
    engine::Scene& scene = engine_->ResetActiveScene("Island");
    ASSERT_TRUE(BuildSceneText(scene, loader, "Island", text));

    // The profile's game start started the clock and the tasks.
    TimeManager* clock = TimeManager::Instance();
    TaskManager* tasks = TaskManager::Instance();
    ASSERT_TRUE(clock && tasks);
    EXPECT_TRUE(clock->started());
    ASSERT_EQ(tasks->gameTasks->activePersistent.size(), 2u);
    EXPECT_EQ(tasks->gameTasks->activePersistent[1].type, GameTaskType::PersistentLooping);
    EXPECT_TRUE(prefs_->HasKey("persistentTaskData"));

    auto* owner = scene.FindObjectOfType<OwnerStub>();
    ASSERT_TRUE(owner);
    // The running task is a copy, so the owner's template stays unused and could start another
    // run.
    Ptr task = tasks->StartNewTask(owner->taskTemplate.CopyTemplate());
    // The station task takes 3 s: 2.9 s must not complete it, and 3.1 s in total must.
    engine_->RunFor(2.9);
    EXPECT_TRUE(owner->calls.empty());
    engine_->RunFor(0.2);
    EXPECT_EQ(owner->calls, std::vector<std::string>{"OnCompleteTask:shop"});
    EXPECT_EQ(owner->arguments[0], task.get());
    // The persistent task has run since the scene started. The tolerance is slightly more than one
    // 0.05 s tick, as the last tick may fall on either side of the end.
    EXPECT_NEAR(tasks->gameTasks->activePersistent[0].currentTaskTime, 3.1f, 0.06f);
}

TEST_F(PersistentTaskTest, ASecondLoopingTaskDoesNotRunTheChestCountdownTwice) {
    auto m = StartScene({PersistentTemplate("chests", GameTaskType::PersistentLooping, 30),
                         PersistentTemplate("chests2", GameTaskType::PersistentLooping, 30)});
    auto* chests = engine_->activeScene().CreateObject("ChestManager")->AddComponent<ChestCountdownStub>();
    Tick(*m.tasks, 4);
    // Four ticks, four calls. If each looping task drove the countdown there would be eight, and
    // chests would unlock in half the time.
    EXPECT_EQ(chests->unlockCalls, 4);
    EXPECT_NEAR(m.tasks->gameTasks->activePersistent[1].currentTaskTime, 0.2f, 1e-5f) << "both still tick";
}

}  // namespace
}  // namespace tavrin::test
