// The scene's clock: start, tick, periodic save and the game-time conversions.
#include "game/core/time_manager.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <limits>

#include "engine/core/component_registry.h"
#include "engine/prefs/prefs.h"
#include "engine/text/format.h"
#include "engine/text/time_text.h"
#include "game/core/active_area.h"
#include "game/core/area.h"
#include "game/persistence/stored_values.h"
#include "game/persistence/unreadable_keys.h"
#include "game/poi/task_manager.h"
#include "game/progression/ledger_text.h"
#include "game/progression/player_profile.h"

namespace tavrin {

namespace {

using Seconds = std::chrono::seconds;

// Rounds down, not toward zero, so a time half a second before 1970 gives -1 and not 0.
int64_t WholeUnixSeconds(TimeManager::TimePoint t) {
    return std::chrono::floor<Seconds>(t.time_since_epoch()).count();
}

// Seconds of game day (86400 / tickFactor, whole); 0 when the factor gives no whole day length.
int64_t SecondsPerGameDay(int32_t tickFactor) {
    // Rejecting zero here avoids a division by zero. Callers still have to handle a result of 0.
    if (tickFactor <= 0) return 0;
    // The remainder is dropped: a factor of 7 gives 12342, and one above 86400 gives 0.
    return 86400 / tickFactor;
}

}  // namespace

// totalWorldTime, despite its name, is the preference key under which gameWorldTime is stored,
// like the two timestamp keys. worldStartTime, currentTime, loaded_ and started_ are not visited,
// since they are set while running.
void TimeManager::VisitFields(engine::FieldVisitor& v) {
    v("tickFactor", tickFactor);
    v("tickInterval", tickInterval);
    v("gameWorldTime", gameWorldTime);
    v("worldTimeEpoch", worldTimeEpoch);
    v("timeSinceLastAppRun", timeSinceLastAppRun);
    v("worldStartTimeEpoch", worldStartTimeEpoch);
    v("offlineTimeRatio", offlineTimeRatio);
    v("totalWorldTime", totalWorldTime);
    v("worldStartCacheTimestampKey", worldStartCacheTimestampKey);
    v("lastCacheTimestampKey", lastCacheTimestampKey);
    v("runtimeUptime", runtimeUptime);
}

TimeManager::TimePoint TimeManager::Now() const {
    return engine().clock().UtcNow();
}

std::string TimeManager::FormatTimestamp(TimePoint t) {
    const auto whole = std::chrono::floor<Seconds>(t);
    std::string text = engine::text::FormatIso8601Utc(whole);  // "...:ss.000Z"
    const auto dot = text.find('.');
    // Cuts the fraction and puts the Z back, so "12:00:07.000Z" ends up as "12:00:07Z".
    if (dot != std::string::npos) text = text.substr(0, dot) + "Z";
    return text;
}

std::optional<TimeManager::TimePoint> TimeManager::ParseTimestamp(std::string_view text) {
    return engine::text::ParseIso8601Utc(text);
}

// Stored values are read on the first call only, guarded by loaded_, so a later call keeps the
// counters that have been running and just sets up the timers again.
void TimeManager::TimeStart() {
    engine::Prefs* prefs = engine::Prefs::Current();
    const TimePoint now = Now();
    if (!loaded_) {
        loaded_ = true;
        if (!prefs)
            spdlog::warn("TimeManager: no preference store; the clock starts from zero and is not saved");

        // 1. Total play time (a negative or NaN value reads as 0, a value of another kind is kept unsaved).
        if (const auto stored = LoadStoredFloat(totalWorldTime, 0.0f, std::numeric_limits<float>::max());
            stored.ok())
            gameWorldTime = static_cast<double>(stored.value);
        // Also covers the case where nothing was loaded and the field itself holds a negative or
        // non-finite number.
        if (!std::isfinite(gameWorldTime) || gameWorldTime < 0) gameWorldTime = 0;

        // 2. The installation's first start. An unreadable value is kept as it is (never saved over):
        // this session counts from now.
        worldStartTime = now;
        std::optional<TimePoint> storedStart;
        const LoadResult<std::string> startText = LoadStoredText(worldStartCacheTimestampKey);
        if (startText.ok()) {
            storedStart = ParseTimestamp(startText.value);
            if (!storedStart) {
                spdlog::warn("TimeManager: unreadable {} \"{}\", counting from now", worldStartCacheTimestampKey,
                             startText.value);
                UnreadableKeys::Hold(worldStartCacheTimestampKey, "not an ISO-8601 UTC time");
            }
        }
        if (storedStart) {
            worldStartTime = *storedStart;
        } else if (startText.absent()) {
            // Written only when the key is absent. A failed read or unparsable text skips this, so
            // the stored start is not replaced by today's date.
            SaveStoredText(worldStartCacheTimestampKey, FormatTimestamp(now));
        }

        // 3. Time away since the last save (a clock set back gives 0).
        timeSinceLastAppRun = 0;
        if (const LoadResult<std::string> lastText = LoadStoredText(lastCacheTimestampKey); lastText.ok()) {
            if (auto last = ParseTimestamp(lastText.value)) {
                // Saved times have no fraction, so the gap can come out slightly long: a save at
                // 10:00:00.9 is stored as 10:00:00, and a start at 10:00:01.2 counts 1 second.
                const int64_t away = std::chrono::duration_cast<Seconds>(now - *last).count();
                timeSinceLastAppRun = away > 0 ? static_cast<double>(away) : 0.0;
            } else {
                spdlog::warn("TimeManager: unreadable {} \"{}\", no offline time", lastCacheTimestampKey,
                             lastText.value);
                UnreadableKeys::Hold(lastCacheTimestampKey, "not an ISO-8601 UTC time");
            }
        }

        // 4. Epochs.
        worldStartTimeEpoch = static_cast<double>(WholeUnixSeconds(worldStartTime));
        // This is the wall clock only at load. From then on Tick advances it by tickInterval, so
        // it follows scaled time.
        worldTimeEpoch = static_cast<double>(WholeUnixSeconds(now));
        currentTime = now;
    }

    // 5. The two repeating timers, on scaled time; they end with this component.
    CancelInvoke(kTickTimerName);
    CancelInvoke(kSaveTimerName);
    // NaN fails the comparison and infinity fails isfinite. The save timer below starts in either
    // case.
    if (tickInterval > 0 && std::isfinite(tickInterval)) {
        InvokeRepeating(kTickTimerName, tickInterval, tickInterval, [this] { Tick(); });
    } else {
        spdlog::error("TimeManager: tickInterval {} is not positive; tasks will not tick", tickInterval);
    }
    InvokeRepeating(kSaveTimerName, kSaveInterval, kSaveInterval, [this] { Save(); });
    // Allows the saves on pause and destroy. Before this point gameWorldTime may not have been
    // loaded, and saving it would overwrite the stored total.
    started_ = true;
}

// Adds the nominal interval, not a measured one. The counters move before the tasks run, so tasks
// see this tick's time, and they still move when there is no TaskManager.
void TimeManager::Tick() {
    runtimeUptime += tickInterval;
    gameWorldTime += tickInterval;
    worldTimeEpoch += tickInterval;
    currentTime = Now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                              std::chrono::duration<double>(runtimeUptime));
    if (TaskManager* tasks = TaskManager::Instance()) tasks->RunActiveTasks();
}

// The total and the timestamp are written together, so the next start measures its time away from
// the moment the total was saved.
void TimeManager::SaveClock() {
    if (!engine::Prefs::Current()) return;
    SaveStoredFloat(totalWorldTime, static_cast<float>(gameWorldTime));
    SaveStoredText(lastCacheTimestampKey, FormatTimestamp(Now()));
}

// Only the periodic timer comes through here. Pause and destroy call SaveClock directly, because
// the statistic grows by a full kSaveInterval each time and would count too much on an early save.
void TimeManager::Save() {
    SaveClock();
    AddTimeSpentStatistic();
}

void TimeManager::AddTimeSpentStatistic() {
    const ActiveAreaSource* areaSource = FindActiveAreaSource();
    if (!areaSource) return;
    const Area area = areaSource->ActiveArea();
    if (area == Area::OpenSeaWater || area == Area::Port) return;
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) return;

    // Only areas whose statistic exists are counted: look it up without creating it.
    const std::string key = "stat_" + std::string(AreaName(area)) + "_timeSpent";
    AttributeEntry entry;
    for (const auto& candidate : profile->player.attributes.values) {
        if (candidate && candidate->key == key) {
            entry = candidate;
            break;
        }
    }
    // Still null when no attribute has the key; with duplicates, the first one found is used.
    if (!entry) return;
    const std::optional<double> spent = ParseStatistic(entry->value);
    if (!spent) {
        spdlog::error("TimeManager: statistic {} holds \"{}\", which is not a number; left unchanged", key,
                      entry->value);
        return;
    }
    entry->value = StatisticText(*spent + static_cast<double>(kSaveInterval));
    profile->UpdatePlayerAttributes(entry, false);
}

// Returning from the background does nothing; timeSinceLastAppRun is worked out only in TimeStart.
void TimeManager::OnApplicationPause(bool paused) {
    if (paused && started_) SaveClock();
}

void TimeManager::OnDestroy() {
    // A scene change would otherwise lose the play time since the last periodic save.
    if (started_) SaveClock();
    // A pause arriving after this no longer saves, until TimeStart runs again.
    started_ = false;
}

int64_t TimeManager::GameDaysToRealSeconds(int64_t days) const {
    if (tickFactor == 0) return 0;
    // Multiplies before dividing, so rounding happens once: with a factor of 7, 7 days give 86400
    // seconds.
    return days * 86400 / tickFactor;
}

int64_t TimeManager::GameWeeksToRealSeconds(int64_t weeks) const {
    // Starts from the already rounded day, so with a factor of 7 one week is 12342 * 7 = 86394
    // seconds.
    return weeks * SecondsPerGameDay(tickFactor) * 7;
}

int64_t TimeManager::RealSecondsToGameDays(int64_t seconds) const {
    const int64_t perDay = SecondsPerGameDay(tickFactor);
    // Covers factors that are zero, negative or above 86400, which would otherwise divide by zero.
    if (perDay == 0) return 0;
    return seconds / perDay;
}

int64_t TimeManager::RealSecondsToGameWeeks(int64_t seconds) const {
    // Counts completed weeks only: with a factor of 24 a day lasts 3600 seconds, so 50000 seconds
    // are 13 days, which is 1 week.
    return RealSecondsToGameDays(seconds) / 7;
}

// Minutes are not split into hours: 3600 gives "60:00", 5 gives "0:05" and -75.9 gives "-1:15".
std::string TimeManager::GetTaskTimeToReadable(float timer) {
    // Whole seconds (toward zero), then minutes and two-digit seconds.
    double whole = std::trunc(static_cast<double>(timer));
    // Converting NaN or infinity to an integer is undefined, so both show as "0:00".
    if (!std::isfinite(whole)) whole = 0;
    // Tested after truncation, so -0.4 shows as "0:00" without a minus sign.
    const bool negative = whole < 0;
    const auto total = static_cast<int64_t>(std::fabs(whole));
    const int64_t minutes = total / 60;
    const int64_t seconds = total % 60;
    return (negative ? "-" : "") + std::to_string(minutes) + ":" + engine::text::FormatPadded(seconds, 2);
}

// Searches by interface on every call and keeps no pointer, so a scene change cannot leave a stale
// one. Null means no engine or no source, and callers must check.
ActiveAreaSource* FindActiveAreaSource() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->FindObjectOfType<ActiveAreaSource>() : nullptr;
}

void RegisterTimeManagerComponent() {
    engine::ComponentRegistry::Global().Register<TimeManager>();
}

}  // namespace tavrin
