// The scene's clock: total play time over all launches, time away since the last save, the fixed
// task tick and the periodic save of the clock and the per-area time-spent statistic.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace tavrin {

// One per area scene, started by the profile's game start (TimeStart) before the game manager
// initialises the area. Both repeating timers are owned by this component and run on scaled time:
// a paused game (time scale 0 or 1e-7) freezes the tick, so every task and countdown driven by it
// freezes too.
//
// Stored preferences: "totalGameWorldTime" (float seconds of play), "worldStartCacheTimestamp" and
// "cacheTimestampEpoch" (ISO-8601 UTC text "yyyy-MM-ddTHH:mm:ssZ"). A stored timestamp that does not
// parse counts as absent.
class TimeManager : public engine::Component, public engine::SceneSingleton<TimeManager> {
    ENGINE_COMPONENT(TimeManager)

  public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr float kSaveInterval = 3.0f;
    static constexpr const char* kTickTimerName = "TimeManager.Tick";
    static constexpr const char* kSaveTimerName = "TimeManager.Save";

    // ---- Scene data ----
    int32_t tickFactor = 480;    // game-time speed: one game day = 86400 / tickFactor real seconds
    float tickInterval = 0.05f;  // seconds between two ticks (the task tick length)
    float offlineTimeRatio = 600;
    std::string totalWorldTime = "totalGameWorldTime";
    std::string worldStartCacheTimestampKey = "worldStartCacheTimestamp";
    std::string lastCacheTimestampKey = "cacheTimestampEpoch";

    // ---- Clock state ----
    double gameWorldTime = 0;        // total play seconds over all launches (stored as a float)
    double worldTimeEpoch = 0;       // Unix seconds at start, advanced by each tick
    double timeSinceLastAppRun = 0;  // whole seconds since the last stored timestamp, never negative
    double worldStartTimeEpoch = 0;  // Unix seconds of the installation's first start
    TimePoint worldStartTime{};
    double runtimeUptime = 0;  // seconds of ticks since this scene's clock started
    TimePoint currentTime{};   // now + runtimeUptime at the last tick (log lines only)

    void VisitFields(engine::FieldVisitor& v) override;

    // Starts the clock: loads the stored play time and timestamps and starts the tick and save timers.
    // A second call restarts the timers without reloading.
    void TimeStart();
    bool started() const { return started_; }

    // One tick / one save, as the repeating timers run them (public for tests and tools).
    void Tick();
    void Save();
    // Stores the play time and the timestamp only (no statistic): teardown and application pause.
    void SaveClock();

    // Conversions (whole numbers; a tickFactor of 0, negative or above 86400 gives 0 for the divisions).
    int64_t GameDaysToRealSeconds(int64_t days) const;
    int64_t GameWeeksToRealSeconds(int64_t weeks) const;
    int64_t RealSecondsToGameDays(int64_t seconds) const;
    int64_t RealSecondsToGameWeeks(int64_t seconds) const;
    // Whole seconds as minutes and two-digit seconds: 125 gives "2:05".
    static std::string GetTaskTimeToReadable(float timer);

    // Application pause (the platform layer calls it when the app goes to the background).
    void OnApplicationPause(bool paused) override;

    void OnDestroy() override;

    // The stored text form of a timestamp: "yyyy-MM-ddTHH:mm:ssZ" (whole seconds, UTC).
    static std::string FormatTimestamp(TimePoint t);
    // The inverse (any ISO-8601 UTC text is accepted); nothing when the text does not parse.
    static std::optional<TimePoint> ParseTimestamp(std::string_view text);

  private:
    TimePoint Now() const;
    void AddTimeSpentStatistic();

    bool started_ = false;
    bool loaded_ = false;
};

// Registers TimeManager with the component registry.
void RegisterTimeManagerComponent();

}  // namespace tavrin
