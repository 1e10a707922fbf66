// The scene clock on a real headless engine and a real store: start values, tick count, the 3 s saves
// and the time-spent statistic, offline time across launches, a clock set back, pausing, conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/text/time_text.h"
#include "game/progression/player_profile.h"
#include "tests/game/core/clock_fixture.h"

namespace tavrin::test {
namespace {

using std::chrono::seconds;

// Adds to the clock fixture a player profile with one chosen attribute and a lookup for it. The
// tests drive the same TimeManager in two ways: by calling TimeStart themselves, or by adding a
// profile, whose own start does it.
class TimeManagerTest : public ClockTest {
  protected:
    // A profile whose game start runs TimeStart and InitTasks, with the area's time-spent statistic.
    PlayerProfile* AddProfile(const std::string& statKey, const std::string& statValue) {
        auto& scene = engine_->activeScene();
        // The attribute is pushed between BeginBuild and EndBuild, so the profile already has it
        // when the build ends and the clock starts. Adding it afterwards would test a profile that
        // gained the statistic late.
        scene.BeginBuild();
        auto* profile = scene.CreateObject("PlayerProfile")->AddComponent<PlayerProfile>();
        // An empty key leaves the attribute list as it is, for the case of a profile without the
        // statistic.
        if (!statKey.empty()) {
            auto entry = std::make_shared<AttributeData>();
            entry->key = statKey;
            entry->value = statValue;
            profile->player.attributes.values.push_back(entry);
        }
        scene.EndBuild();
        return profile;
    }
    // Walks the list in order and returns the first entry with the key, skipping null pointers. A
    // null result means there is no such entry, so callers assert on it before reading the value.
    static AttributeEntry FindAttribute(PlayerProfile& profile, const std::string& key) {
        for (const auto& e : profile.player.attributes.values)
            if (e && e->key == key) return e;
        return nullptr;
    }
};

// TimeStart on an empty store writes one thing at once, the first-start text. Play time and the
// last-save text stay absent until a save runs, which is how a launch that never reached a save
// can be told from one that did.
TEST_F(TimeManagerTest, FirstLaunchRecordsTheInstallationStartAndHasNoOfflineTime) {
    auto m = AddManagers();
    m.time->TimeStart();

    EXPECT_EQ(m.time->timeSinceLastAppRun, 0.0);
    EXPECT_EQ(prefs_->GetString("worldStartCacheTimestamp"), "2026-03-01T12:00:00Z");
    EXPECT_EQ(m.time->worldStartTime, kStartDate);
    EXPECT_EQ(m.time->worldStartTimeEpoch, static_cast<double>(kStartEpoch));
    EXPECT_EQ(m.time->worldTimeEpoch, static_cast<double>(kStartEpoch));
    EXPECT_EQ(m.time->gameWorldTime, 0.0);
    EXPECT_FALSE(prefs_->HasKey("totalGameWorldTime")) << "nothing is saved before the first 3 s save";
    EXPECT_FALSE(prefs_->HasKey("cacheTimestampEpoch"));
}

TEST_F(TimeManagerTest, TenSecondsTickTwoHundredTimesAndSaveThreeTimes) {
    // The game manager reports Area2, and the profile below has the statistic of that same area,
    // so each periodic save has an entry to add to.
    auto m = AddManagers(true, Area::Area2);
    AddProfile("stat_Area2_timeSpent", "0");  // its game start starts the clock
    ASSERT_TRUE(m.time->started());

    engine_->RunFor(10.0);

    // 200 ticks of 0.05 s: uptime, play time and the epoch all moved by 10 s.
    EXPECT_NEAR(m.time->runtimeUptime, 10.0, 1e-4);
    EXPECT_NEAR(m.time->gameWorldTime, 10.0, 1e-4);
    EXPECT_NEAR(m.time->worldTimeEpoch - static_cast<double>(kStartEpoch), 10.0, 1e-4);
    // currentTime (log lines only) is the time of the last tick plus the uptime.
    EXPECT_NEAR(std::chrono::duration<double>(m.time->currentTime - Now()).count(), 10.0, 0.1);
    // Saves at 3, 6 and 9 s: the stored play time is that of the 9 s save, the statistic grew by 9.
    EXPECT_NEAR(prefs_->GetFloat("totalGameWorldTime"), 9.0f, 1e-3f);
    // The stamp is that of the save at 9 s. The tenth second is in the running clock but not yet
    // in the store.
    EXPECT_EQ(prefs_->GetString("cacheTimestampEpoch"), "2026-03-01T12:00:09Z");
    PlayerProfile* profile = PlayerProfile::Instance();
    ASSERT_TRUE(profile);
    auto stat = FindAttribute(*profile, "stat_Area2_timeSpent");
    ASSERT_TRUE(stat);
    // Three saves of 3 s each add to the initial "0", and the sum is written back as whole-number
    // text, without decimals.
    EXPECT_EQ(stat->value, "9");
    // ... and the profile was saved with it.
    EXPECT_NE(prefs_->GetString("playerProfile").find("\"stat_Area2_timeSpent\""), std::string::npos);
    // The quotes belong to the search text: the value is stored as a string, and a bare 9 could
    // match inside some other number.
    EXPECT_NE(prefs_->GetString("playerProfile").find("\"9\""), std::string::npos);
}

// One combination of current area and stored statistic. The statistic starts at "12.5" in each
// case, so an expected "12.5" means it was left alone.
struct StatCase {
    const char* name;
    bool gameManager;
    Area area;
    const char* statKey;     // the statistic present in the profile ("" for none)
    const char* expected;    // its text after 10 s (nullptr: it must not exist)
    const char* missingKey;  // a statistic that must not be created
};

class TimeSpentStatistic : public TimeManagerTest, public ::testing::WithParamInterface<StatCase> {};

// Ten seconds hold the saves at 3, 6 and 9 s. A statistic that counts goes from 12.5 to 12.5 + 3 *
// 3 = 21.5, and one that does not count keeps its text exactly.
TEST_P(TimeSpentStatistic, GrowsOnlyForCountedAreasThatHaveTheAttribute) {
    const StatCase& c = GetParam();
    auto m = AddManagers(c.gameManager, c.area);
    PlayerProfile* profile = AddProfile(c.statKey, "12.5");
    // Holds for the case without a game manager too: the clock must start even when the current
    // area is not known.
    ASSERT_TRUE(m.time->started());
    engine_->RunFor(10.0);

    // The clock itself is saved everywhere.
    EXPECT_NEAR(prefs_->GetFloat("totalGameWorldTime"), 9.0f, 1e-3f);
    // With an empty key there is no entry to look up and expected is null, so the comparison must
    // be skipped.
    if (*c.statKey) {
        auto stat = FindAttribute(*profile, c.statKey);
        ASSERT_TRUE(stat);
        EXPECT_EQ(stat->value, c.expected);
    }
    if (*c.missingKey) {
        EXPECT_FALSE(FindAttribute(*profile, c.missingKey)) << "no entry is created";
    }
}

// Port and OpenSeaWater have their entry in the profile and still do not grow, so having the entry
// is not enough. OtherAreasStatistic stays in Area1 with just the Area2 entry: neither may the
// wrong area's entry grow nor the missing one appear.
INSTANTIATE_TEST_SUITE_P(
    Areas, TimeSpentStatistic,
    ::testing::Values(StatCase{"Island", true, Area::Area3, "stat_Area3_timeSpent", "21.5", ""},
                      StatCase{"Port", true, Area::Port, "stat_Port_timeSpent", "12.5", ""},
                      StatCase{"OpenSea", true, Area::OpenSeaWater, "stat_OpenSeaWater_timeSpent", "12.5",
                               ""},
                      StatCase{"NoGameManager", false, Area::Area1, "stat_Area1_timeSpent", "12.5", ""},
                      StatCase{"OtherAreasStatistic", true, Area::Area1, "stat_Area2_timeSpent", "12.5",
                               "stat_Area1_timeSpent"},
                      StatCase{"NoStatistic", true, Area::Area4, "", nullptr, "stat_Area4_timeSpent"}),
    [](const ::testing::TestParamInfo<StatCase>& p) { return std::string(p.param.name); });

TEST_F(TimeManagerTest, UnparsableStatisticIsLeftUnchanged) {
    auto m = AddManagers(true, Area::Area1);
    PlayerProfile* profile = AddProfile("stat_Area1_timeSpent", "lots");
    // Long enough for exactly one save, at 3 s, which is where the text is parsed.
    engine_->RunFor(3.5);
    EXPECT_EQ(FindAttribute(*profile, "stat_Area1_timeSpent")->value, "lots");
    EXPECT_TRUE(log_.Contains("not a number"));
    // The clock must go on after the failed parse. The tolerance is a little over one 0.05 s tick,
    // as the last tick may fall on either side of 3.5 s.
    EXPECT_NEAR(m.time->gameWorldTime, 3.5, 0.06);
}

// Separates the times a restart treats differently: play time carries on from the store, uptime
// starts again at 0, and the time away is reported by itself without being added to play time.
TEST_F(TimeManagerTest, OfflineTimeSinceTheLastRunAcrossARestart) {
    {
        // The block ends the life of these manager pointers before Relaunch tears their scene
        // down.
        auto m = AddManagers();
        m.time->TimeStart();
        engine_->RunFor(4.0);  // one periodic save at 3 s, then the teardown saves at 4 s
    }
    EXPECT_EQ(prefs_->GetString("cacheTimestampEpoch"), "2026-03-01T12:00:03Z");
    // The new clock stands at 4 + 3600 s after the start. The teardown save is stamped at 4 s, so
    // exactly 3600 s lie between the last save and the new launch. Had the 3 s save stayed the
    // last one, the result would be 3601.
    Relaunch(kStartDate + seconds(4) + seconds(3600));
    EXPECT_EQ(prefs_->GetString("cacheTimestampEpoch"), "2026-03-01T12:00:04Z") << "saved when torn down";

    auto m = AddManagers();
    m.time->TimeStart();
    EXPECT_EQ(m.time->timeSinceLastAppRun, 3600.0);
    // 3600 / 6 gives a ratio of 600 real seconds away for one unit of offline time.
    EXPECT_EQ(m.time->timeSinceLastAppRun / m.time->offlineTimeRatio, 6.0);
    EXPECT_NEAR(m.time->gameWorldTime, 4.0, 1e-4) << "the play time carries over";
    EXPECT_EQ(m.time->worldStartTime, kStartDate) << "the installation's first start is kept";
    EXPECT_EQ(m.time->worldStartTimeEpoch, static_cast<double>(kStartEpoch));
    // The epoch follows the real clock and so includes the hour away, 4 + 3600 = 3604, while
    // gameWorldTime above stays at 4.
    EXPECT_EQ(m.time->worldTimeEpoch, static_cast<double>(kStartEpoch + 3604));
    EXPECT_EQ(m.time->runtimeUptime, 0.0);
}

TEST_F(TimeManagerTest, ScenesChangeWithoutLosingPlayTime) {
    {
        auto m = AddManagers();
        m.time->TimeStart();
        // Two seconds are less than the 3 s save interval, so a stored play time of 2 can come
        // just from the save at teardown.
        engine_->RunFor(2.0);               // no periodic save yet
        engine_->ResetActiveScene("Next");  // tears the old scene down
    }
    EXPECT_NEAR(prefs_->GetFloat("totalGameWorldTime"), 2.0f, 1e-4f);
    auto m = AddManagers();
    m.time->TimeStart();
    EXPECT_NEAR(m.time->gameWorldTime, 2.0, 1e-4);
    // No time passed between the teardown save and the next TimeStart, so a scene change does not
    // count as time away.
    EXPECT_EQ(m.time->timeSinceLastAppRun, 0.0);
}

// What the store holds before TimeStart and what must come of it. The launch is at
// 2026-03-01T12:00:00Z, and expectedAway is counted from there.
struct StoredCase {
    const char* name;
    const char* worldStart;  // stored first-start text (nullptr: none)
    const char* lastSave;    // stored last-save text (nullptr: none)
    double expectedAway;
    const char* expectedWorldStart;  // stored text afterwards
};

class StoredTimestamps : public TimeManagerTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredTimestamps, AreReadTolerantly) {
    const StoredCase& c = GetParam();
    // A null text leaves the key absent, which is a different case from a text that cannot be
    // read.
    if (c.worldStart) prefs_->SetString("worldStartCacheTimestamp", c.worldStart);
    if (c.lastSave) prefs_->SetString("cacheTimestampEpoch", c.lastSave);
    auto m = AddManagers();
    m.time->TimeStart();  // must not throw or stop
    EXPECT_EQ(m.time->timeSinceLastAppRun, c.expectedAway);
    EXPECT_EQ(prefs_->GetString("worldStartCacheTimestamp"), c.expectedWorldStart);
    EXPECT_GE(m.time->timeSinceLastAppRun, 0.0);
    // Both timers must be armed whatever the store held, otherwise one bad text would leave the
    // clock standing or unsaved for the whole session.
    EXPECT_TRUE(m.time->IsInvoking(TimeManager::kTickTimerName));
    EXPECT_TRUE(m.time->IsInvoking(TimeManager::kSaveTimerName));
}

// In MillisecondsReadToo the gap is 30.1 s and counts as 30; dropping the .900 before subtracting
// would give 31. In ClockSetBack the last save lies a day ahead of the clock, and the result is 0
// instead of -86400.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredTimestamps,
    ::testing::Values(
        StoredCase{"OneHourAway", "2025-01-01T00:00:00Z", "2026-03-01T11:00:00Z", 3600,
                   "2025-01-01T00:00:00Z"},
        StoredCase{"MillisecondsReadToo", "2025-01-01T00:00:00.250Z", "2026-03-01T11:59:29.900Z", 30,
                   "2025-01-01T00:00:00.250Z"},
        StoredCase{"ClockSetBack", "2025-01-01T00:00:00Z", "2026-03-02T12:00:00Z", 0, "2025-01-01T00:00:00Z"},
        StoredCase{"UnparsableLastSave", "2025-01-01T00:00:00Z", "03/01/2026 11:00:00", 0,
                   "2025-01-01T00:00:00Z"},
        // What cannot be read is kept as it is: the session counts from now and does not save over it.
        StoredCase{"UnparsableWorldStartIsKept", "1.3.2026 12:00", "2026-03-01T11:59:00Z", 60, "1.3.2026 12:00"},
        StoredCase{"ImpossibleDate", "2026-02-30T00:00:00Z", nullptr, 0, "2026-02-30T00:00:00Z"}),
    [](const ::testing::TestParamInfo<StoredCase>& p) { return std::string(p.param.name); });

// With no usable first start, the launch time stands in for it in memory, and the log names the
// key.
TEST_F(TimeManagerTest, UnparsableWorldStartUsesNowForTheEpoch) {
    prefs_->SetString("worldStartCacheTimestamp", "garbage");
    auto m = AddManagers();
    m.time->TimeStart();
    EXPECT_EQ(m.time->worldStartTimeEpoch, static_cast<double>(kStartEpoch));
    EXPECT_TRUE(log_.Contains("unreadable worldStartCacheTimestamp"));
}

TEST_F(TimeManagerTest, PausedGameFreezesTheClockAndItsSaves) {
    auto m = AddManagers();
    m.time->TimeStart();
    engine_->RunFor(1.0);
    const double uptime = m.time->runtimeUptime;

    // The token from Push identifies this pause and is needed again by Pop to lift it.
    const int token = engine_->pauses().Push(engine_->time(), 0.0f);
    // Five running seconds would pass the 3 s save, so the missing key shows that the save timer
    // stands still as well.
    engine_->RunFor(5.0);
    EXPECT_EQ(m.time->runtimeUptime, uptime);
    EXPECT_FALSE(prefs_->HasKey("totalGameWorldTime")) << "no save ran during the pause";

    engine_->pauses().Pop(engine_->time(), token);
    engine_->RunFor(2.0);
    EXPECT_NEAR(m.time->runtimeUptime, 3.0, 1e-4);
    // The second played before the pause still counts toward the save interval: 1 + 2 = 3 s of
    // game time, so the first save falls due just as this run ends.
    EXPECT_NEAR(prefs_->GetFloat("totalGameWorldTime"), 3.0f, 1e-4f);
}

TEST_F(TimeManagerTest, ApplicationPauseSavesTheClockOnly) {
    auto m = AddManagers();
    m.time->TimeStart();
    engine_->RunFor(1.0);
    // After 1 s no periodic save has run, so both stored values below come from this call.
    m.time->OnApplicationPause(true);
    EXPECT_NEAR(prefs_->GetFloat("totalGameWorldTime"), 1.0f, 1e-4f);
    EXPECT_EQ(prefs_->GetString("cacheTimestampEpoch"), "2026-03-01T12:00:01Z");
}

// At 2^21 neighbouring floats are 0.25 apart, so adding 0.05, less than half that step, would
// round back to the same number. The sum has to be kept in double, although the stored value is a
// float.
TEST_F(TimeManagerTest, PlayTimeKeepsGrowingAfterLongPlay) {
    // 2^21 s of stored play time: a float sum would no longer grow by 0.05 per tick.
    prefs_->SetFloat("totalGameWorldTime", 2097152.0f);
    auto m = AddManagers();
    m.time->TimeStart();
    engine_->RunFor(10.0);
    EXPECT_NEAR(m.time->gameWorldTime, 2097162.0, 1e-3);
}

TEST_F(TimeManagerTest, NonPositiveTickIntervalDoesNotLoop) {
    auto m = AddManagers();
    // Must be set before TimeStart, which arms the timers. With an interval of 0 the tick timer is
    // not armed at all, so uptime stays 0, while the save timer runs independently of it.
    m.time->tickInterval = 0;
    m.time->TimeStart();
    engine_->RunFor(3.5);
    EXPECT_EQ(m.time->runtimeUptime, 0.0);
    EXPECT_FALSE(m.time->IsInvoking(TimeManager::kTickTimerName));
    EXPECT_TRUE(prefs_->HasKey("totalGameWorldTime")) << "the save still runs";
}

TEST_F(TimeManagerTest, GameTimeConversions) {
    auto m = AddManagers();
    TimeManager& t = *m.time;
    // A game day lasts 86400 / tickFactor real seconds; 180 s matches a factor of 480. A week is
    // seven such days, 1260 s. The way back drops the remainder: 539 / 180 gives 2.
    EXPECT_EQ(t.GameDaysToRealSeconds(1), 180);
    EXPECT_EQ(t.GameDaysToRealSeconds(3), 540);
    EXPECT_EQ(t.GameWeeksToRealSeconds(2), 2520);
    EXPECT_EQ(t.RealSecondsToGameDays(539), 2);
    EXPECT_EQ(t.RealSecondsToGameWeeks(1260 * 3 + 1), 3);

    struct Factor {
        int32_t factor;
        int64_t days, weeks, toDays, toWeeks;
    };
    // A factor of 0 and one above 86400 both give a day of 0 s, and the way back must then return
    // 0 instead of dividing by it. For 1000 the day is 86.4 cut to 86, and the week is 7 * 86 =
    // 602, not 604. A negative factor gives a negative day but 0 for the other three.
    for (const Factor f : {Factor{0, 0, 0, 0, 0}, Factor{86401, 0, 0, 0, 0}, Factor{-480, -180, 0, 0, 0},
                           Factor{86400, 1, 7, 14, 2}, Factor{1000, 86, 602, 0, 0}}) {
        // Adds the factor to a failure message, since the same four checks run for each of them.
        SCOPED_TRACE(f.factor);
        t.tickFactor = f.factor;
        EXPECT_EQ(t.GameDaysToRealSeconds(1), f.days);
        EXPECT_EQ(t.GameWeeksToRealSeconds(1), f.weeks);
        EXPECT_EQ(t.RealSecondsToGameDays(14), f.toDays);
        EXPECT_EQ(t.RealSecondsToGameWeeks(14), f.toWeeks);
    }

    // Minutes are not split into hours, so 3600 reads "60:00". Fractions are cut, not rounded, and
    // a negative time gets its sign in front of the minutes.
    for (const auto& [secondsIn, text] : std::vector<std::pair<float, std::string>>{
             {125, "2:05"}, {0, "0:00"}, {59.9f, "0:59"}, {60, "1:00"}, {3600, "60:00"}, {-5, "-0:05"}})
        EXPECT_EQ(TimeManager::GetTaskTimeToReadable(secondsIn), text) << secondsIn;
}

// 1999 ms is cut to 1 s, not rounded to 2, so a stored stamp is never later than the moment it was
// taken. Another date format and an empty text both give an empty result instead of an exception.
TEST_F(TimeManagerTest, TimestampTextIsWholeSecondsUtc) {
    const auto t = kStartDate + std::chrono::milliseconds(1999);
    EXPECT_EQ(TimeManager::FormatTimestamp(t), "2026-03-01T12:00:01Z");
    EXPECT_EQ(TimeManager::ParseTimestamp("2026-03-01T12:00:01Z"), kStartDate + seconds(1));
    EXPECT_FALSE(TimeManager::ParseTimestamp("01/03/2026 12:00:01"));
    EXPECT_FALSE(TimeManager::ParseTimestamp(""));
}

}  // namespace
}  // namespace tavrin::test
