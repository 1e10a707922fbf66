// Timed tasks: every timed thing of the game world counts the game clock's ticks here and calls its
// owner back by the name of an operation when its duration is reached. Persistent tasks are saved
// and survive restarts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "game/persistence/saved_time.h"

namespace tavrin {

enum class GameTaskType : int32_t {
    OnEnterTrigger = 0,  // a station task started when the hero enters the station
    Looping = 1,
    Exchange = 2,           // marks an exchange station
    Persistent = 3,         // re-activates a reward chest station on the open sea
    PersistentLooping = 4,  // drives the chest unlock countdown
};

struct GameTask;

// A component that answers task call-backs. Owners register their operations by name (usually in
// their constructor or Awake); a completing task looks the receivers up on its callback object at
// that moment, so a destroyed owner is never called. A station, for example, derives from
// engine::Component and TaskCallbackReceiver and registers "OnCompleteTask" and "OnCooldownFinished";
// its task templates (scene data) name it as callbackObjectOnCompletion.
class TaskCallbackReceiver {
  public:
    using Operation = std::function<void(GameTask&)>;
    virtual ~TaskCallbackReceiver() = default;

    void RegisterTaskOperation(std::string name, Operation operation);
    bool HasTaskOperation(std::string_view name) const;
    // Calls the named operation with the task; false when this receiver has none of that name.
    bool InvokeTaskOperation(std::string_view name, GameTask& task);

  private:
    std::vector<std::pair<std::string, Operation>> operations_;
};

// Calls `operation` on every TaskCallbackReceiver component of `target` that has it, passing the task.
// Returns how many received it; logs when the object is gone or no component has the operation.
int SendTaskMessage(engine::GameObject* target, std::string_view operation, GameTask& task);

// A timed task (plain record; templates live in the scene and are copied before use).
struct GameTask {
    std::string taskId;
    GameTaskType type = GameTaskType::OnEnterTrigger;
    bool autoComplete = false;
    bool isCompleted = false;
    bool completedByUser = false;  // nothing sets it: only auto-completing tasks call back
    float timeToComplete = 30;     // 0 or less: the task never runs
    float currentTaskTime = 0;
    SavedTime utcStartTime;
    SavedTime utcEndTime;
    engine::Ref<engine::GameObject> callbackObjectOnCompletion;
    std::string callbackMethodOnCompletion;
    float valueOnComplete = 10;
    float taskCost = 250;
    std::string customData;

    void Fields(engine::FieldVisitor& v);

    // A fresh copy of this template: id, type, autoComplete, duration, call-back, value and cost;
    // not completed, at 0 s.
    GameTask CopyTemplate() const;

    // One tick of `tickLength` seconds (the time manager's tickInterval).
    void Do(float tickLength);
    void Complete();
};

// A task saved across restarts.
struct PeristentGameTask {
    bool isActive = true;
    bool processPeriod = true;
    std::string taskId;
    std::string areaId;
    std::vector<std::string> affectingAttributes;
    GameTaskType type = GameTaskType::Persistent;
    float updatePeriod = 30;
    float currentTaskTime = 0;
    SavedTime utcStartTime;
    SavedTime utcEndTime;
    float valueOnComplete = 10;
    float taskCost = 250;

    void Fields(engine::FieldVisitor& v);

    // A running copy of this template: active, processing its period, at 0 s.
    PeristentGameTask CopyTemplate() const;

    void Do(float tickLength);
    void UpdateTask();
};

struct GameTasks {
    std::vector<std::shared_ptr<GameTask>> active;
    std::vector<PeristentGameTask> activePersistent;
    std::vector<PeristentGameTask> persistent;  // templates from the scene

    void Fields(engine::FieldVisitor& v);
};

// The chest unlock countdown (the chest manager), driven by the PersistentLooping task. Found in the
// scene with FindObjectOfType; absent, the countdown steps do nothing.
class ChestCountdown {
  public:
    virtual ~ChestCountdown() = default;
    // ChestManager.UpdateChestUnlock: advance the active chest's countdown by `tickLength` seconds.
    virtual void UpdateChestUnlock(float tickLength) = 0;
    // ChestManager.UpdateChestUnlockData: save the active chest.
    virtual void UpdateChestUnlockData() = 0;
};

// A reward-chest station on the open sea that a Persistent task re-activates (the game manager's
// chestPois). Found in the scene, inactive ones included.
class RewardChestStation {
  public:
    virtual ~RewardChestStation() = default;
    virtual const std::string& UniquePoiId() const = 0;
    virtual void ActivateChestPoi() = 0;
};

// The scene's task registry. Running tasks are shared: the owner keeps the pointer it started (a
// station reads currentTaskTime for its progress ring) and kills or finishes that very task.
// Persistent tasks are stored under "persistentTaskData" (the profile's persistentTasksKey).
class TaskManager : public engine::Component,
                    public engine::SceneSingleton<TaskManager>,
                    public TaskCallbackReceiver {
    ENGINE_COMPONENT(TaskManager)

  public:
    using TaskPtr = std::shared_ptr<GameTask>;
    static constexpr std::string_view kDefaultPersistentTasksKey = "persistentTaskData";
    static constexpr float kDefaultTickLength = 0.05f;

    TaskManager();

    // `gameTasks->persistent` (templates) is scene data; the rest is run-time state. May be null.
    std::shared_ptr<GameTasks> gameTasks = std::make_shared<GameTasks>();

    void VisitFields(engine::FieldVisitor& v) override;

    // Logs "InitTasks" and syncs the persistent tasks. Called once by the profile's game start.
    void InitTasks();
    // Starts a copy of `task` and returns it (the caller keeps it to kill, finish or watch it).
    TaskPtr StartNewTask(const GameTask& task);
    // Starts that very task (it is not copied); null is ignored.
    void StartNewTask(const TaskPtr& task);
    // Removes the task from `active` (completed or not) with a log line; a task not listed does nothing.
    void KillTask(const TaskPtr& task);
    // Removes the task from `active` without a log line.
    void FinishTask(const TaskPtr& task);
    // The same for the listed task whose object is `task` (as passed to a call-back).
    void KillTask(const GameTask& task);
    void FinishTask(const GameTask& task);
    // One tick of TickLength() seconds; the time manager calls it at every tick.
    void RunActiveTasks();
    // The first task in `active` with that id; null when none.
    TaskPtr GetGameTaskById(std::string_view taskId) const;

    void SyncPersistentTasks();
    void LoadPersistentTaskData();
    // Stores the list under the persistent-task key; refused while the stored list is unreadable.
    bool SavePersistentTaskData(const std::vector<PeristentGameTask>& tasksToSave);

    // Self-test: task "test", auto-completing after 5 s, calling back OnCompleteTestTask here.
    void StartTestTask();
    void OnCompleteTestTask(GameTask& gt);

    // The time manager's tickInterval, or 0.05 s when there is none.
    float TickLength() const;
    // The storage key: the profile's persistentTasksKey when there is a profile, else the default.
    std::string PersistentTasksKey() const;
    // True when the stored persistent list could not be read at the last load: it is kept untouched
    // (not saved over) and the session runs without persistent tasks.
    bool persistentDataUnreadable() const { return persistentDataUnreadable_; }
    // Called by every persistent task's Do: during a tick the list is saved once at its end, outside a
    // tick at once.
    void PersistentTaskTicked();
    // Called by PersistentLooping tasks before they advance the chest countdown: true for the first
    // in a tick (and outside ticks), so duplicated looping tasks do not run the countdown faster.
    bool ClaimChestCountdownStep();

    void OnDestroy() override;

  private:
    bool persistentDataUnreadable_ = false;
    bool persistentDirty_ = false;
    bool inTick_ = false;
    uint64_t removals_ = 0;  // tasks removed from `active` so far
    bool chestStepTaken_ = false;
    bool warnedDoubleLooping_ = false;
};

// Registers the task components (TaskManager, TestTaskSlider when present).
void RegisterTaskComponents();

}  // namespace tavrin
