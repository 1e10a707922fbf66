// The task registry: running tasks, their tick and call-backs, and the persistent tasks' storage.
#include "game/poi/task_manager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/component_registry.h"
#include "engine/text/random.h"
#include "engine/text/time_text.h"
#include "game/core/active_area.h"
#include "game/core/time_manager.h"
#include "game/persistence/data_manager.h"
#include "game/persistence/unreadable_keys.h"
#include "game/poi/test_task_slider.h"
#include "game/progression/ledger_text.h"
#include "game/progression/player_profile.h"

namespace tavrin {

namespace {

// Advances the game's timed work: each RunActiveTasks call adds one tick length to the running
// tasks, then to the active persistent ones. A task that reaches its duration marks itself
// completed and, if it completes automatically, has SendTaskMessage call the named operation on
// its call-back object. Completion does not take it off the list; FinishTask or KillTask does
// that. Persistent tasks call no operation: they drive the chest countdown or re-activate a reward
// chest station. Their list is loaded from storage by SyncPersistentTasks and written back at the
// end of a tick in which one of them ran.
constexpr std::array<std::string_view, 5> kKillWords = {"Poof!", "Scuttled!", "Overboard!", "Sunk!", "Gone!"};

ChestCountdown* FindChestCountdown() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->FindObjectOfType<ChestCountdown>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- call-backs

void TaskCallbackReceiver::RegisterTaskOperation(std::string name, Operation operation) {
    // A name has one entry at most, so registering it again replaces the operation and a
    // completing task does not call the owner twice.
    for (auto& [existing, op] : operations_) {
        if (existing == name) {
            op = std::move(operation);
            return;
        }
    }
    operations_.emplace_back(std::move(name), std::move(operation));
}

bool TaskCallbackReceiver::HasTaskOperation(std::string_view name) const {
    return std::any_of(operations_.begin(), operations_.end(),
                       [&](const auto& entry) { return entry.first == name; });
}

bool TaskCallbackReceiver::InvokeTaskOperation(std::string_view name, GameTask& task) {
    for (const auto& [existing, op] : operations_) {
        if (existing == name) {
            // A name registered with an empty function counts as not received, so SendTaskMessage
            // leaves it out of its total.
            if (!op) return false;
            Operation call = op;  // the operation may re-register itself
            call(task);
            // Returning right after the call matters: the operation may have registered others and
            // moved the storage this loop walks over.
            return true;
        }
    }
    return false;
}

int SendTaskMessage(engine::GameObject* target, std::string_view operation, GameTask& task) {
    if (!target) {
        spdlog::error(
            "SendMessage {} has no receiver: the call-back object of task {} is gone or was never set",
            operation, task.taskId);
        return 0;
    }
    int received = 0;
    // The loop does not stop at the first match, so several components on one object can answer
    // the same message. All of them get the same task object and see each other's changes to it.
    for (TaskCallbackReceiver* receiver : target->GetComponents<TaskCallbackReceiver>()) {
        if (receiver->HasTaskOperation(operation) && receiver->InvokeTaskOperation(operation, task))
            ++received;
    }
    if (received == 0) spdlog::error("SendMessage {} has no receiver on {}", operation, target->name());
    return received;
}

// ---------------------------------------------------------------- records

void GameTask::Fields(engine::FieldVisitor& v) {
    v("taskId", taskId);
    v("type", type);
    v("autoComplete", autoComplete);
    v("isCompleted", isCompleted);
    v("completedByUser", completedByUser);
    v("timeToComplete", timeToComplete);
    v("currentTaskTime", currentTaskTime);
    v("utcStartTime", utcStartTime);
    v("utcEndTime", utcEndTime);
    v("callbackObjectOnCompletion", callbackObjectOnCompletion);
    v("callbackMethodOnCompletion", callbackMethodOnCompletion);
    v("valueOnComplete", valueOnComplete);
    v("taskCost", taskCost);
    v("customData", customData);
}

// The copy starts from the defaults and takes over only the fields listed, so progress, completion
// flags, UTC times and customData of the template stay behind. A new template field has to be
// added here or it is lost when a task is made from it.
GameTask GameTask::CopyTemplate() const {
    GameTask copy;
    copy.taskId = taskId;
    copy.type = type;
    copy.autoComplete = autoComplete;
    copy.timeToComplete = timeToComplete;
    copy.callbackObjectOnCompletion = callbackObjectOnCompletion;
    copy.callbackMethodOnCompletion = callbackMethodOnCompletion;
    copy.valueOnComplete = valueOnComplete;
    copy.taskCost = taskCost;
    return copy;
}

void GameTask::Do(float tickLength) {
    currentTaskTime += tickLength;
    // The duration counts as reached on equality. With timeToComplete 5 and ticks of 0.05 s this
    // takes about 100 calls, give or take float rounding. A duration of 0 would complete at once
    // here, but RunActiveTasks does not pass such a task on.
    if (timeToComplete >= 0 && timeToComplete <= currentTaskTime) Complete();
}

void GameTask::Complete() {
    // Set before the call-back runs, so the operation already sees a completed task.
    // RunActiveTasks skips completed tasks, which keeps this from firing again while the task is
    // still listed.
    isCompleted = true;
    if (!autoComplete && !completedByUser) {
        spdlog::info("TASK {} <color=green> COMPLETED </color>, waiting for user to finish task...", taskId);
        return;
    }
    spdlog::info("TASK {} <color=green> COMPLETED </color>, invoking callback...", taskId);
    SendTaskMessage(callbackObjectOnCompletion.Get(), callbackMethodOnCompletion, *this);
}

void PeristentGameTask::Fields(engine::FieldVisitor& v) {
    v("isActive", isActive);
    v("processPeriod", processPeriod);
    v("taskId", taskId);
    v("areaId", areaId);
    v("affectingAttributes", affectingAttributes);
    v("type", type);
    v("updatePeriod", updatePeriod);
    v("currentTaskTime", currentTaskTime);
    v("utcStartTime", utcStartTime);
    v("utcEndTime", utcEndTime);
    v("valueOnComplete", valueOnComplete);
    v("taskCost", taskCost);
}

PeristentGameTask PeristentGameTask::CopyTemplate() const {
    PeristentGameTask copy;
    copy.taskId = taskId;
    copy.areaId = areaId;
    copy.affectingAttributes = affectingAttributes;
    copy.type = type;
    copy.updatePeriod = updatePeriod;
    copy.valueOnComplete = valueOnComplete;
    copy.taskCost = taskCost;
    // These three are set whatever the template holds, so a copy of a template with processPeriod
    // off still processes its period.
    copy.isActive = true;
    copy.processPeriod = true;
    copy.currentTaskTime = 0;
    return copy;
}

void PeristentGameTask::Do(float tickLength) {
    currentTaskTime += tickLength;
    // Asked for after the time has been added. During a tick this only marks the list, so the save
    // at the end also includes a reset made by UpdateTask below. Outside a tick the list is
    // written right here, before UpdateTask runs.
    if (TaskManager* manager = TaskManager::Instance()) manager->PersistentTaskTicked();
    if (type == GameTaskType::PersistentLooping) {
        TaskManager* manager = TaskManager::Instance();
        // One countdown step per tick, however many looping tasks the data holds.
        if (!manager || manager->ClaimChestCountdownStep())
            if (ChestCountdown* chests = FindChestCountdown()) chests->UpdateChestUnlock(tickLength);
    }
    // The comparison is strict, unlike the one in GameTask::Do: with an updatePeriod of 30, a time
    // of exactly 30 waits for the next tick.
    if (processPeriod && currentTaskTime > updatePeriod) UpdateTask();
}

void PeristentGameTask::UpdateTask() {
    if (type == GameTaskType::PersistentLooping) {
        // The time is not reset: from now on the chest data is saved on every tick.
        if (ChestCountdown* chests = FindChestCountdown()) chests->UpdateChestUnlockData();
        return;
    }
    const ActiveAreaSource* areaSource = FindActiveAreaSource();
    // Because the time is kept, a period that runs out elsewhere takes effect on the first tick
    // after the hero is in the open sea, not a full period later.
    if (!areaSource || areaSource->ActiveArea() != Area::OpenSeaWater) return;  // the time keeps growing
    engine::Engine* e = engine::Engine::Current();
    bool activated = false;
    if (e) {
        for (RewardChestStation* station : e->FindObjectsOfType<RewardChestStation>(true)) {
            // The task's id doubles as the station's id, so the two have to match exactly in the
            // scene data.
            if (station->UniquePoiId() == taskId) {
                station->ActivateChestPoi();
                activated = true;
                break;
            }
        }
    }
    if (!activated) spdlog::warn("Persistent task {}: no reward chest station with that id", taskId);
    // Reset even when no station matched, so the warning comes once per period rather than on
    // every tick. Time beyond the period is dropped: 30.04 becomes 0, not 0.04.
    currentTaskTime = 0;
}

void GameTasks::Fields(engine::FieldVisitor& v) {
    v("active", active);
    v("activePersistent", activePersistent);
    v("persistent", persistent);
}

// ---------------------------------------------------------------- manager

TaskManager::TaskManager() {
    // The name must equal the one StartTestTask puts into its task, since the call-back is found
    // by text alone.
    RegisterTaskOperation("OnCompleteTestTask", [this](GameTask& gt) { OnCompleteTestTask(gt); });
}

void TaskManager::VisitFields(engine::FieldVisitor& v) {
    v("gameTasks", gameTasks);
}

float TaskManager::TickLength() const {
    if (TimeManager* clock = TimeManager::Instance()) return clock->tickInterval;
    return kDefaultTickLength;
}

std::string TaskManager::PersistentTasksKey() const {
    // A profile with an empty key falls through to the default, so records are not stored under an
    // empty name.
    if (PlayerProfile* profile = PlayerProfile::Instance())
        if (!profile->persistentTasksKey.empty()) return profile->persistentTasksKey;
    return std::string(kDefaultPersistentTasksKey);
}

void TaskManager::InitTasks() {
    spdlog::info("InitTasks");
    SyncPersistentTasks();
}

TaskManager::TaskPtr TaskManager::StartNewTask(const GameTask& task) {
    auto started = std::make_shared<GameTask>(task);
    StartNewTask(started);
    return started;
}

void TaskManager::StartNewTask(const TaskPtr& task) {
    if (!task) return;
    TimeManager* clock = TimeManager::Instance();
    // This time serves the log line only; the task's own UTC fields are not filled in here. A
    // clock that has not started is passed over in favour of the engine's clock, then the
    // system's.
    const auto when = clock && clock->started()
                          ? clock->currentTime
                          : (engine::Engine::Current() ? engine::Engine::Current()->clock().UtcNow()
                                                       : std::chrono::system_clock::now());
    spdlog::info("{} = <color=yellow> TASK STARTED </color> at {}", task->callbackMethodOnCompletion,
                 engine::text::FormatIso8601Utc(when));
    if (!gameTasks) gameTasks = std::make_shared<GameTasks>();
    // There is no check for duplicates. A pointer that is already listed must not be started
    // again, or it would advance twice per tick.
    gameTasks->active.push_back(task);
}

void TaskManager::KillTask(const TaskPtr& task) {
    // The word is drawn and logged before the task is looked up, so the line also appears for a
    // null or unlisted task.
    const auto word = kKillWords[static_cast<size_t>(
        engine::Random::Global().Range(0, static_cast<int>(kKillWords.size())))];
    spdlog::info("<color=red>{}</color> Task killed!", word);
    FinishTask(task);
}

void TaskManager::FinishTask(const TaskPtr& task) {
    if (!task || !gameTasks) return;
    auto& active = gameTasks->active;
    auto it = std::find(active.begin(), active.end(), task);
    if (it != active.end()) {
        active.erase(it);
        // RunActiveTasks compares this counter to learn whether a task left the list during its
        // tick. Any other code that erases from the list has to raise it too, or a removed task
        // could still run once more.
        ++removals_;
    }
}

void TaskManager::KillTask(const GameTask& task) {
    const auto word = kKillWords[static_cast<size_t>(
        engine::Random::Global().Range(0, static_cast<int>(kKillWords.size())))];
    spdlog::info("<color=red>{}</color> Task killed!", word);
    FinishTask(task);
}

void TaskManager::FinishTask(const GameTask& task) {
    if (!gameTasks) return;
    auto& active = gameTasks->active;
    // Matched by address, not by id: a copy of a listed task removes nothing, and of two tasks
    // with the same id only the one passed in goes.
    auto it = std::find_if(active.begin(), active.end(), [&](const TaskPtr& t) { return t.get() == &task; });
    if (it != active.end()) {
        active.erase(it);
        ++removals_;
    }
}

TaskManager::TaskPtr TaskManager::GetGameTaskById(std::string_view taskId) const {
    if (!gameTasks) return nullptr;
    for (const auto& t : gameTasks->active)
        if (t && t->taskId == taskId) return t;
    return nullptr;
}

void TaskManager::RunActiveTasks() {
    if (!gameTasks) return;
    // Keep the container alive even if a call-back replaces it.
    const std::shared_ptr<GameTasks> tasks = gameTasks;
    // Read once, so all tasks in this tick advance by the same amount even if a call-back changes
    // the interval.
    const float tick = TickLength();
    inTick_ = true;
    persistentDirty_ = false;
    // Opens the chest countdown for one step in this tick; without the reset it would advance in
    // the first tick only.
    chestStepTaken_ = false;

    // Tasks started during the tick wait for the next one; tasks removed during it are skipped.
    const std::vector<TaskPtr> snapshot = tasks->active;
    const uint64_t removalsBefore = removals_;
    // The snapshot shares ownership, so a task that its own call-back removes from the list stays
    // alive until the loop is done, and the reference passed to that call-back stays valid.
    // Iterating the real list instead would break as soon as a call-back started or finished a
    // task.
    for (const TaskPtr& task : snapshot) {
        // Written as a negated comparison so that a NaN duration is skipped along with 0 and
        // negative ones.
        if (!task || task->isCompleted || !(task->timeToComplete > 0)) continue;
        // Only after a removal during this tick can a snapshot entry have left the list.
        if (removals_ != removalsBefore &&
            std::find(tasks->active.begin(), tasks->active.end(), task) == tasks->active.end())
            continue;
        task->Do(tick);
    }

    const size_t persistentCount = tasks->activePersistent.size();
    // The first bound leaves entries appended during the tick for the next one; the second stops
    // the loop if the list has shrunk meanwhile.
    for (size_t i = 0; i < persistentCount && i < tasks->activePersistent.size(); ++i) {
        if (tasks->activePersistent[i].isActive) tasks->activePersistent[i].Do(tick);
    }

    // Must be cleared before the method ends, because PersistentTaskTicked and
    // ClaimChestCountdownStep choose their behaviour by it.
    inTick_ = false;
    // Every persistent task asks for a save of the whole list; one save per tick covers them all.
    if (persistentDirty_) {
        persistentDirty_ = false;
        SavePersistentTaskData(tasks->activePersistent);
    }
}

void TaskManager::PersistentTaskTicked() {
    if (inTick_) {
        persistentDirty_ = true;
    } else if (gameTasks) {
        SavePersistentTaskData(gameTasks->activePersistent);
    }
}

bool TaskManager::ClaimChestCountdownStep() {
    if (!inTick_) return true;
    if (chestStepTaken_) {
        // The flag is not reset with the tick, so each manager warns once instead of on every
        // tick.
        if (!warnedDoubleLooping_) {
            warnedDoubleLooping_ = true;
            spdlog::warn("More than one PersistentLooping task: the chest countdown advances once per tick");
        }
        return false;
    }
    chestStepTaken_ = true;
    return true;
}

namespace {

// A stored list longer than this cannot be one the game wrote: the record is not used.
constexpr size_t kMaxStoredTasks = 1000;

// Makes persistent tasks read from storage safe to use: a non-finite or negative time, value or cost
// becomes 0 and a period that is not positive and finite the default 30 s (each logged). Returns why
// the list cannot be used, else empty.
std::string CheckLoadedTasks(std::vector<PeristentGameTask>& tasks, std::string_view key) {
    if (tasks.size() > kMaxStoredTasks)
        return fmt::format("{} tasks are stored, more than {}", tasks.size(), kMaxStoredTasks);
    // Here low is the smallest value accepted and used is the replacement, which need not be the
    // same. An updatePeriod of 0.0005 is finite and positive but below 0.001, so it becomes 30; a
    // currentTaskTime of -2 becomes 0.
    const auto clamp = [key](PeristentGameTask& task, const char* field, float& value, float low, float used) {
        if (std::isfinite(value) && value >= low) return;
        spdlog::warn("Stored record \"{}\": task \"{}\" has {} {}, which is not kept; {} is used instead", key,
                     task.taskId, field, value, used);
        value = used;
    };
    for (PeristentGameTask& task : tasks) {
        clamp(task, "updatePeriod", task.updatePeriod, 1e-3f, 30.0f);
        clamp(task, "currentTaskTime", task.currentTaskTime, 0, 0);
        clamp(task, "valueOnComplete", task.valueOnComplete, 0, 0);
        clamp(task, "taskCost", task.taskCost, 0, 0);
    }
    return {};
}

}  // namespace

void TaskManager::LoadPersistentTaskData() {
    if (!gameTasks) gameTasks = std::make_shared<GameTasks>();
    // Cleared before reading, so a failed load leaves no tasks from an earlier one running.
    gameTasks->activePersistent.clear();
    const std::string key = PersistentTasksKey();
    LoadResult<std::vector<PeristentGameTask>> loaded =
        DataManager::LoadData<std::vector<PeristentGameTask>>(key);
    if (loaded.ok()) {
        if (std::string problem = CheckLoadedTasks(loaded.value, key); !problem.empty()) {
            UnreadableKeys::Hold(key, problem);
            // Turns a rejected list into the same state as a failed read, so the branch below
            // handles both. The problem text is moved here, which is why Hold has to come first.
            loaded = {LoadStatus::Unreadable, {}, std::move(problem)};
        }
    }
    if (loaded.unreadable()) {
        // Never mistaken for a first start: the stored text stays as it is and nothing is saved over it.
        persistentDataUnreadable_ = true;
        spdlog::error("Persistent tasks under {} could not be read ({}); running without them and not saving",
                      key, loaded.error);
        return;
    }
    persistentDataUnreadable_ = false;
    // A stored list with entries is taken as a whole. Templates added to the scene later do not
    // join it, and changed template values do not reach it.
    if (loaded.ok() && !loaded.value.empty()) {
        gameTasks->activePersistent = std::move(loaded.value);
        return;
    }
    // First start, or a list saved while no scene had templates: copy the active templates.
    if (loaded.ok() && gameTasks->persistent.empty()) return;
    for (const PeristentGameTask& persistentTemplate : gameTasks->persistent)
        if (persistentTemplate.isActive)
            gameTasks->activePersistent.push_back(persistentTemplate.CopyTemplate());
    SavePersistentTaskData(gameTasks->activePersistent);
}

bool TaskManager::SavePersistentTaskData(const std::vector<PeristentGameTask>& tasksToSave) {
    // The refusal lasts until a later load succeeds. The saves made by ticks, by
    // SyncPersistentTasks and by OnDestroy all pass through here, so this one check protects the
    // stored text.
    if (persistentDataUnreadable_) {
        spdlog::warn("Persistent tasks not saved: the stored list is unreadable and is kept as it is");
        return false;
    }
    return DataManager::SaveData(tasksToSave, PersistentTasksKey());
}

void TaskManager::SyncPersistentTasks() {
    LoadPersistentTaskData();
    const TimeManager* clock = TimeManager::Instance();
    const double away = clock ? clock->timeSinceLastAppRun : 0.0;
    const double ratio = clock ? static_cast<double>(clock->offlineTimeRatio) : 600.0;
    // With a ratio of 600, an absence of 6000 gives 10 steps and goes on below, while 5999
    // returns. A ratio of 0 or less cannot be divided by, so any positive absence then counts as
    // endless. Without a clock the absence is 0 and the method returns.
    const double offlineSteps =
        ratio > 0 ? away / ratio : (away > 0 ? std::numeric_limits<double>::infinity() : 0.0);
    if (offlineSteps < 10) return;
    if (PlayerProfile* profile = PlayerProfile::Instance()) {
        // gameTasks may start out null, but the load above creates it, so it can be used here
        // unchecked.
        for (const PeristentGameTask& task : gameTasks->activePersistent) {
            for (const std::string& attribute : task.affectingAttributes) {
                // The values change nothing yet; unparsable text is simply ignored.
                const AttributeEntry entry = profile->GetAttributesAttributeDataByKey(attribute);
                [[maybe_unused]] const double value =
                    entry ? ParseStatistic(entry->value).value_or(0.0) : 0.0;
            }
        }
    }
    SavePersistentTaskData(gameTasks->activePersistent);
}

void TaskManager::StartTestTask() {
    GameTask task;
    task.taskId = "test";
    task.type = GameTaskType::OnEnterTrigger;
    task.autoComplete = true;
    task.timeToComplete = 5;
    // Pointing at this manager's own object lets SendTaskMessage find the manager itself as the
    // receiver.
    task.callbackObjectOnCompletion = &gameObject();
    task.callbackMethodOnCompletion = "OnCompleteTestTask";
    task.valueOnComplete = 1;
    task.taskCost = 10;
    StartNewTask(task);
}

void TaskManager::OnCompleteTestTask(GameTask& gt) {
    spdlog::info("Task ID {} completed!", gt.taskId);
    // Without this the completed task would stay in the list and GetGameTaskById would go on
    // finding it.
    FinishTask(gt);
}

void TaskManager::OnDestroy() {
    // The mark is set only between a persistent task's step and the end of that tick, so this
    // covers a manager destroyed in the middle of a tick, whose progress would otherwise go
    // unsaved.
    if (persistentDirty_ && gameTasks) SavePersistentTaskData(gameTasks->activePersistent);
    persistentDirty_ = false;
}

void RegisterTaskComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<TaskManager>();
    registry.Register<TestTaskSlider>();
}

}  // namespace tavrin
