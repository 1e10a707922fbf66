// Damaged stores and records, met by the real first island on a real store: the game starts with a
// message naming the key, what was wrong and what it does instead; it plays (a pickup, a station
// payment); and it never writes over what it could not read: an unreadable value stays byte-identical
// in the store across the session and the next launch, while absurd numbers in a readable record are
// clamped (logged) and never reach the game.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/time_manager.h"
#include "game/persistence/data_manager.h"
#include "game/persistence/unreadable_keys.h"
#include "game/poi/task_manager.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "tests/game/persistence/island_launch.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// The store key of the deposit at the armory, the station that ExpectPayment and ExpectNoPayment
// walk to. Damage under this key therefore shows in those two checks.
constexpr const char* kDeposit = "DEPOSIT_Armory_Area1";

// Builds the profile by hand as JSON, so a test can put in a balance the game itself would not
// write. The cash goes in unchecked, as the text of a JSON string: "200", "-500" or "1e308".
std::string ProfileText(const std::string& cash, const std::string& more = "") {
    return R"({"playerLevel":1,"playerExp":0,"inventory":{"items":[{"key":"cash","value":")" + cash +
           R"(","name":null}]},"attributes":{"values":[]},"allies":{"allies":[]},)" + more +
           R"("gameSettings":{"isHapticOn":true,"isMusicOn":true,"isSFX":true}})";
}

// Returns an empty string when the file cannot be opened, so a missing file and an empty one look
// the same here.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the folders above the file where needed and replaces the whole content. Binary mode
// matters, as the bytes are compared exactly later.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs one statement on the store file directly (values no game write could make).
void ExecSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    // An EXPECT and not an ASSERT: an ASSERT would return here and leave the message unfreed and
    // the database open.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A list of `n` copies of `item`, as JSON.
std::string Repeated(const std::string& item, int n) {
    // The comma goes before each item but the first, so n = 0 gives "[]" and n = 2 gives
    // "[item,item]".
    std::string text = "[";
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + item;
    return text + "]";
}

// The value of a key as stored (kind and text), or "<absent>".
std::string StoredForm(engine::Prefs& store, const std::string& key) {
    // Find comes back empty both for an absent key and for a failed read, and LastError tells the
    // two apart. Without that, a broken store would pass for one in which the key is simply gone.
    const auto entry = store.Find(key);
    if (!entry)
        return store.LastError() == engine::PrefsError::None ? "<absent>"
                                                             : "<error " + store.LastErrorMessage() + ">";
    // The kind is part of the form, so a value rewritten as another type with the same text still
    // counts as changed.
    return std::to_string(static_cast<int>(entry->kind)) + ":" + entry->text;
}

// Gives both parameterized suites a sound starting store and the checks on a running game. The
// helpers use ASSERT, which leaves just the helper, so a test that cannot go on after one has to
// ask HasFatalFailure itself.
class CorruptionTest : public IslandLaunchTest {
  protected:
    // The store a player has after a first session: a profile with 200 cash, then 2 s of play. Built once
    // and copied into each test's folder.
    void PrepareBaseline() {
        // Lives as long as the test process and is shared by the tests in it. The first one pays
        // for a real launch, and later ones just write the bytes into their own folder.
        static std::string baseline;
        if (!baseline.empty()) {
            WriteBytes(StoreFile(), baseline);
            return;
        }
        {
            // The block closes this store before Launch opens the same file.
            std::string error;
            auto store = engine::Prefs::Open(DataDir(), &error);
            ASSERT_TRUE(store) << error;
            store->SetString("playerProfile", ProfileText("200"));
        }
        Launch(2.0);
        Quit();
        // Read after Quit, so the bytes include what the session saved on its way out.
        baseline = ReadBytes(StoreFile());
        ASSERT_FALSE(baseline.empty());
    }

    // The checks every damaged launch must pass while it plays.
    void ExpectSaneGame() {
        // Called both before and after the hero acts, because a bad number may surface only once
        // something computes with it.
        engine::GameObject* hero = Hero();
        ASSERT_NE(hero, nullptr);
        const engine::Vector3 at = hero->transform().position();
        // A NaN or infinity taken from a record would spread through movement into the position,
        // so each axis is checked.
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        PlayerProfile* profile = PlayerProfile::Instance();
        ASSERT_NE(profile, nullptr);
        for (const char* balance : {"cash", "skulls", "gems"})
            EXPECT_GE(profile->InventoryValue(balance), 0) << balance;
        EXPECT_GE(profile->player.playerLevel, 1);
        EXPECT_GE(profile->player.playerExp, 0);
        ASSERT_NE(TimeManager::Instance(), nullptr);
        // Needed beside the check for >= 0, which an infinite play time would pass.
        EXPECT_TRUE(std::isfinite(TimeManager::Instance()->gameWorldTime));
        EXPECT_GE(TimeManager::Instance()->gameWorldTime, 0);
    }

    // A coin picked up on the path is credited.
    void ExpectPickup() {
        PlayerProfile* profile = PlayerProfile::Instance();
        // Taken before the walk. The check is for at least 10 more, not exactly 10, since other
        // coins may lie on the way.
        const int32_t before = profile->InventoryValue("cash");
        ASSERT_TRUE(WalkTo("Loot/Coin01", 0.3f, 6)) << "the hero did not reach the coin";
        engine_->RunFor(1.0);
        EXPECT_GE(profile->InventoryValue("cash"), before + 10) << "the coin was not credited";
    }

    // Standing on the locked armory pays cash into it (a deposit is credited only for cash taken; coins
    // picked up on the way make the balance itself no measure).
    void ExpectPayment() {
        ASSERT_TRUE(WalkTo("Stations/Armory", 0.3f, 10)) << "the hero did not reach the armory";
        engine_->RunFor(2.0);
        // Field returns the value as text. One unit paid within the 2 s is enough, as the amount
        // depends on how fast the station takes cash.
        EXPECT_GE(std::stoi(Field("Stations/Armory/EnterShopPoi.currentDeposit")), 1) << "nothing was paid";
        EXPECT_GE(PlayerProfile::Instance()->InventoryValue("cash"), 0);
    }

    // Standing on the armory takes nothing: its deposit could not be read, so a payment could not be saved.
    void ExpectNoPayment() {
        PlayerProfile* profile = PlayerProfile::Instance();
        // Coins met on the way may raise the balance, so the check below is that it did not fall,
        // not that it stayed the same.
        const int32_t cash = profile->InventoryValue("cash");
        ASSERT_TRUE(WalkTo("Stations/Armory", 0.3f, 10)) << "the hero did not reach the armory";
        engine_->RunFor(2.0);
        EXPECT_EQ(Field("Stations/Armory/EnterShopPoi.currentDeposit"), "0");
        EXPECT_GE(profile->InventoryValue("cash"), cash) << "cash was taken for a deposit that is not saved";
    }
};

// ---- Records: a damaged value of each record the game keeps ----

// Kept: unreadable, left byte-identical and not saved over. Clamped: read, with absurd numbers repaired
// (logged). Read: read as it is.
enum class Outcome { Kept, Clamped, Read };
// What the hero does while the damaged value is in place. Payment and NoPayment both stand on the
// armory and expect opposite results.
enum class Activity { Pickup, Payment, NoPayment };

// One damaged value and what must come of it. The damage function gets the open store for values
// the store's own calls can write, and the file path for those that need SQL.
struct RecordCase {
    const char* name;
    const char* key;
    std::function<void(engine::Prefs&, const fs::path& file)> damage;
    Outcome outcome;
    const char* logged;  // a text the start-up log holds besides the key (nullptr: none)
    Activity activity = Activity::Pickup;
    // Extra checks on the running game (clamped values); may be empty.
    std::function<void()> check = {};
};

// Writes a text and stops when the store refuses it. The failure ends just this function, so the
// test looks for it after the damage step.
void Text(engine::Prefs& store, const std::string& key, const std::string& value) {
    ASSERT_TRUE(store.SetString(key, value));
}

// Built on first use and kept, so the registration below can take the cases by reference to one
// list. Most of them fall into two groups: damage for which the whole value is held back, and
// numbers that can be repaired one by one.
const std::vector<RecordCase>& RecordCases() {
    static const std::vector<RecordCase> cases = {
        // The profile: broken or ill-typed JSON, the wrong kind, numbers it cannot hold, absurd sizes.
        {"ProfileTruncated", "playerProfile",
         [](engine::Prefs& s, const fs::path&) {
             // The first 60 characters end right after "key": inside the first inventory item, so
             // the JSON stops where a value must follow.
             Text(s, "playerProfile", ProfileText("200").substr(0, 60));
         },
         Outcome::Kept, "could not be read"},
        {"ProfileGarbage", "playerProfile",
         [](engine::Prefs& s, const fs::path&) {
             // A control character and the byte 0xFE, which never occurs in valid UTF-8, so this
             // is neither JSON nor proper text.
             Text(s, "playerProfile", std::string("\x01\xfe garbage \x7f", 12));
         },
         Outcome::Kept, "could not be read"},
        {"ProfileIsAList", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", "[1,2,3]"); }, Outcome::Kept,
         "could not be read"},
        {"ProfileLevelIsText", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", R"({"playerLevel":"three"})"); },
         Outcome::Kept, "playerLevel"},
        {"ProfileExpIsNaNText", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", R"({"playerExp":"NaN"})"); },
         Outcome::Kept, "playerExp"},
        {"ProfileExpIs1e308", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", R"({"playerExp":1e308})"); },
         Outcome::Kept, "expected a 32-bit integer, found 1e308"},
        {"ProfileSettingIsText", "playerProfile",
         [](engine::Prefs& s, const fs::path&) {
             // One setting of the wrong type is enough to hold the whole profile; the two sound
             // settings beside it are not taken over separately.
             Text(s, "playerProfile",
                  R"({"gameSettings":{"isHapticOn":true,"isMusicOn":"yes","isSFX":true}})");
         },
         Outcome::Kept, "isMusicOn"},
        {"ProfileStoredAsANumber", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { ASSERT_TRUE(s.SetInt("playerProfile", 7)); }, Outcome::Kept,
         "holds a number"},
        {"ProfileOfUnknownKind", "playerProfile",
         [](engine::Prefs&, const fs::path& file) {
             // Written by SQL straight into the row that the baseline session saved. UPDATE needs
             // that row to exist, which is one reason the baseline comes first.
             ExecSql(file, "UPDATE prefs SET kind = 9 WHERE key = 'playerProfile'");
         },
         Outcome::Kept, "unknown kind 9"},
        {"ProfileCashIsNotANumber", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", ProfileText("1e308")); },
         Outcome::Kept, "not a whole number"},
        {"ProfileStatIsNaNText", "playerProfile",
         [](engine::Prefs& s, const fs::path&) {
             // The number sits in a text field, so the JSON types are all as expected and the
             // fault shows only when the text is read as a number.
             Text(s, "playerProfile",
                  R"({"attributes":{"values":[{"key":"stat_totalEarned","value":"NaN","name":null}]}})");
         },
         Outcome::Kept, "not a number"},
        {"ProfileWithAbsurdInventory", "playerProfile",
         [](engine::Prefs& s, const fs::path&) {
             // Each entry is well formed by itself. It is the count of 20000 that makes the list
             // unacceptable, and the log must state it.
             Text(s, "playerProfile",
                  R"({"inventory":{"items":)" + Repeated(R"({"key":"x","value":"1","name":null})", 20000) +
                      "}}");
         },
         Outcome::Kept, "20000 entries"},
        {"ProfileAboveTheReadLimit", "playerProfile",
         [](engine::Prefs& s, const fs::path&) {
             // A name of 9 * 2^20 = 9437184 characters in otherwise valid JSON, so size alone is
             // the reason for refusing it.
             Text(s, "playerProfile", R"({"playerName":")" + std::string(9u << 20, 'a') + R"("})");
         },
         Outcome::Kept, "could not be read"},
        {"ProfileNegativeCash", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", ProfileText("-500")); },
         Outcome::Clamped, "balance \"cash\" is -500", Activity::Pickup},
        {"ProfileHugeCash", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", ProfileText("99999999999")); },
         Outcome::Clamped, "balance \"cash\" is 99999999999", Activity::Payment,
         [] {
             EXPECT_LE(PlayerProfile::Instance()->InventoryValue("cash"),
                       std::numeric_limits<int32_t>::max());
         }},
        {"ProfileNegativeLevelAndExp", "playerProfile",
         [](engine::Prefs& s, const fs::path&) {
             // Three values in one record: level -3 becomes 1, an experience of -0 is simply 0,
             // and area 77 falls back to Area1.
             Text(s, "playerProfile", R"({"playerLevel":-3,"playerExp":-0,"lastVisitedArea":77})");
         },
         Outcome::Clamped, "playerLevel is -3", Activity::Pickup,
         [] {
             EXPECT_EQ(PlayerProfile::Instance()->player.playerLevel, 1);
             EXPECT_EQ(PlayerProfile::Instance()->player.lastVisitedArea, Area::Area1);
         }},
        {"ProfileLevelBeyondTheTable", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", R"({"playerLevel":2147483647})"); },
         Outcome::Clamped, "above the table's top level", Activity::Pickup,
         [] { EXPECT_TRUE(PlayerProfile::Instance()->currentLevel.has_value()); }},
        {"ProfileAllyHealthNaN", "playerProfile",
         [](engine::Prefs& s, const fs::path&) {
             // Unlike a playerExp of "NaN", which holds the whole profile, a health of "NaN" is
             // repaired and the rest of the profile is used.
             Text(s, "playerProfile",
                  R"({"allies":{"allies":[{"allyNpcId":"a","uniqueAllyId":"a1","hp":"NaN"}]}})");
         },
         Outcome::Clamped, "health of ally \"a1\""},
        {"ProfileMissingFields", "playerProfile",
         [](engine::Prefs& s, const fs::path&) { Text(s, "playerProfile", R"({"playerLevel":2})"); },
         Outcome::Read, nullptr, Activity::Pickup,
         [] {
             // The level present in the record is used, and a field it lacks, such as the skin,
             // takes its default.
             EXPECT_EQ(PlayerProfile::Instance()->player.playerLevel, 2);
             EXPECT_EQ(PlayerProfile::Instance()->player.activeHumanSkin, "default");
         }},

        // Active quests.
        {"QuestsGarbage", "missionData",
         [](engine::Prefs& s, const fs::path&) { Text(s, "missionData", "[{\"Id\":"); }, Outcome::Kept,
         "could not be read"},
        {"QuestsWrongType", "missionData",
         [](engine::Prefs& s, const fs::path&) {
             Text(s, "missionData", R"([{"Id":"kill_1","Progress":"half"}])");
         },
         Outcome::Kept, "Progress"},
        {"QuestOfUnknownKind", "missionData",
         [](engine::Prefs& s, const fs::path&) {
             // A quest type the game does not know cannot be clamped to a sensible neighbour, so
             // the list is held as it is.
             Text(s, "missionData", R"([{"Id":"kill_1","Type":99,"Target":5}])");
         },
         Outcome::Kept, "unknown type 99"},
        {"QuestNegativeAndNaN", "missionData",
         [](engine::Prefs& s, const fs::path&) {
             // All three numbers are repaired to 0 and the quest itself stays in the list.
             Text(s, "missionData",
                  R"([{"Id":"kill_1","Type":3,"Progress":-5,"Target":-1,"rewardValue":"NaN"}])");
         },
         Outcome::Clamped, "Progress -5", Activity::Pickup,
         [] {
             const auto& quests = MissionManager::Instance()->activeQuests;
             // An ASSERT, because the next lines index the first quest.
             ASSERT_FALSE(quests.empty());
             EXPECT_EQ(quests[0].Progress, 0);
             EXPECT_EQ(quests[0].Target, 0);
             EXPECT_EQ(quests[0].rewardValue, 0.0f);
         }},

        // Persistent tasks.
        {"TasksGarbage", "persistentTaskData",
         [](engine::Prefs& s, const fs::path&) { Text(s, "persistentTaskData", "{]"); }, Outcome::Kept,
         "could not be read"},
        {"TasksAbsurdList", "persistentTaskData",
         [](engine::Prefs& s, const fs::path&) {
             Text(s, "persistentTaskData", Repeated(R"({"taskId":"t"})", 2000));
         },
         Outcome::Kept, "2000 tasks"},
        {"TaskTimesNaNAndNegative", "persistentTaskData",
         [](engine::Prefs& s, const fs::path&) {
             Text(s, "persistentTaskData",
                  R"([{"taskId":"t","currentTaskTime":"NaN","updatePeriod":-1,"taskCost":"-Infinity"}])");
         },
         Outcome::Clamped, "currentTaskTime", Activity::Pickup,
         [] {
             // The task must survive with its numbers repaired: a period of -1 becomes 30 s and an
             // infinite cost becomes 0. The check for >= 0 also catches a NaN time, as comparisons
             // with NaN are false.
             const auto& tasks = TaskManager::Instance()->gameTasks->activePersistent;
             ASSERT_EQ(tasks.size(), 1u);
             EXPECT_GE(tasks[0].currentTaskTime, 0);
             EXPECT_EQ(tasks[0].updatePeriod, 30.0f);
             EXPECT_EQ(tasks[0].taskCost, 0.0f);
         }},

        // A station's deposit (an int).
        // (a station whose deposit cannot be saved takes no cash: see ExpectNoPayment)
        {"DepositIsText", kDeposit, [](engine::Prefs& s, const fs::path&) { Text(s, kDeposit, "lots"); },
         Outcome::Kept, "not a whole number", Activity::NoPayment},
        {"DepositIsAFloat", kDeposit,
         [](engine::Prefs& s, const fs::path&) { ASSERT_TRUE(s.SetFloat(kDeposit, 3.5f)); }, Outcome::Kept,
         "a real number", Activity::NoPayment},
        {"DepositNegative", kDeposit,
         [](engine::Prefs& s, const fs::path&) { ASSERT_TRUE(s.SetInt(kDeposit, -100)); }, Outcome::Clamped,
         "is -100", Activity::Payment},
        {"DepositBeyond32Bits", kDeposit,
         [](engine::Prefs&, const fs::path& file) {
             // 99999999999 does not fit the 32-bit value that SetInt takes, so it goes in by SQL.
             // INSERT OR REPLACE works whether or not the baseline left a row for this key.
             ExecSql(file,
                     std::string("INSERT OR REPLACE INTO prefs VALUES('") + kDeposit + "', 1, 99999999999)");
         },
         Outcome::Clamped, "is 99999999999", Activity::Pickup,
         [] {
             // The clamped deposit is large enough to count as paid, so the armory is open. The
             // balance is then the 200 of the baseline plus at least 10 for the coin.
             EXPECT_GE(PlayerProfile::Instance()->InventoryValue("cash"), 210)
                 << "the open armory took nothing";
         }},

        // Play time and timestamps.
        {"PlayTimeIsText", "totalGameWorldTime",
         [](engine::Prefs& s, const fs::path&) { Text(s, "totalGameWorldTime", "abc"); }, Outcome::Kept,
         "a text"},
        {"PlayTimeNaN", "totalGameWorldTime",
         [](engine::Prefs& s, const fs::path&) {
             // SetFloat takes the NaN without complaint, so the check has to happen when the value
             // is read.
             ASSERT_TRUE(s.SetFloat("totalGameWorldTime", std::numeric_limits<float>::quiet_NaN()));
         },
         Outcome::Clamped, "is nan"},
        {"PlayTimeNegative", "totalGameWorldTime",
         [](engine::Prefs& s, const fs::path&) { ASSERT_TRUE(s.SetFloat("totalGameWorldTime", -50)); },
         Outcome::Clamped, "is -50"},
        {"PlayTimeHuge", "totalGameWorldTime",
         [](engine::Prefs&, const fs::path& file) {
             // 1e308 fits the double in the file but is far above the largest float, about 3.4e38,
             // so it becomes infinity when read, and that is what the log shows.
             ExecSql(file, "UPDATE prefs SET value = 1e308 WHERE key = 'totalGameWorldTime'");
         },
         Outcome::Clamped, "is inf"},
        {"FirstStartGarbage", "worldStartCacheTimestamp",
         [](engine::Prefs& s, const fs::path&) { Text(s, "worldStartCacheTimestamp", "yesterday-ish"); },
         Outcome::Kept, "not an ISO-8601 UTC time"},
        {"LastSaveGarbage", "cacheTimestampEpoch",
         [](engine::Prefs& s, const fs::path&) { Text(s, "cacheTimestampEpoch", "\xff\xfe"); }, Outcome::Kept,
         "not an ISO-8601 UTC time"},
        {"LastSaveLongAgo", "cacheTimestampEpoch",
         [](engine::Prefs& s, const fs::path&) { Text(s, "cacheTimestampEpoch", "1970-01-01T00:00:00Z"); },
         Outcome::Read, nullptr, Activity::Pickup,
         [] { EXPECT_GT(TimeManager::Instance()->timeSinceLastAppRun, 1e9); }},
    };
    return cases;
}

// GoogleTest finds this by the argument's type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedRecord : public CorruptionTest, public ::testing::WithParamInterface<RecordCase> {};

// Runs one damaged value through two launches. The first must report it and still be playable; the
// second must find the same bytes, or a value that is readable, while the other records go on
// being saved.
TEST_P(DamagedRecord, IsReportedKeptOrClampedAndTheGamePlays) {
    const RecordCase& c = GetParam();
    PrepareBaseline();
    // An ASSERT inside PrepareBaseline returns from that function alone. Without this check the
    // test would go on with no baseline.
    if (HasFatalFailure()) return;
    {
        std::string error;
        auto store = engine::Prefs::Open(DataDir(), &error);
        ASSERT_TRUE(store) << error;
        // The store is still open here, so a case that uses ExecSql works on the file through a
        // second connection. The block then closes the store before the game opens it.
        c.damage(*store, StoreFile());
        if (HasFatalFailure()) return;
    }
    std::string damaged;
    {
        // Opened afresh, so the form to compare with is what the file really holds and not what
        // the damaging store had in memory.
        auto store = engine::Prefs::Open(DataDir());
        ASSERT_TRUE(store);
        damaged = StoredForm(*store, c.key);
    }

    // Must exist before Launch, because the messages about unreadable values come during start-up.
    engine::text::LogCapture log;
    Launch(2.0);
    // Here just one value is damaged. A store error would mean the session runs on a temporary
    // store, and the comparisons below would prove nothing.
    ASSERT_EQ(storeError_, "") << "the store itself is sound";
    if (c.logged) {
        EXPECT_TRUE(log.Contains(c.logged)) << "no \"" << c.logged << "\" in the log";
    }
    if (c.outcome == Outcome::Kept) {
        // The quoted key has to stand directly before the message, so a general complaint that
        // leaves the player guessing which record is meant does not pass.
        EXPECT_TRUE(log.Contains(std::string("\"") + c.key + "\" could not be read"))
            << "the key is not named";
        EXPECT_TRUE(log.Contains("does not save over it"));
        // A held key is what keeps later saves from replacing the value. A clamped or plainly read
        // value must not be held, or its record would stop being saved.
        EXPECT_TRUE(UnreadableKeys::IsHeld(c.key));
    } else {
        EXPECT_FALSE(UnreadableKeys::IsHeld(c.key));
    }
    ExpectSaneGame();
    switch (c.activity) {
        case Activity::Pickup:
            ExpectPickup();
            break;
        case Activity::Payment:
            ExpectPayment();
            break;
        case Activity::NoPayment:
            ExpectNoPayment();
            break;
    }
    ExpectSaneGame();
    // Runs after the hero has acted, so the expected values allow for the pickup, as the 210 cash
    // of the deposit case does.
    if (c.check) c.check();
    if (c.outcome == Outcome::Kept) {
        // Checked in the running session first, so a failure tells whether play or the later quit
        // and launch wrote over the value.
        EXPECT_EQ(StoredForm(*prefs_, c.key), damaged) << "written over during play";
    }

    // Quit and start again: still there, still reported, and the other records are saved as usual.
    const float playTime = prefs_->GetFloat("totalGameWorldTime");
    Quit();
    // 3.5 s is longer than the 3 s between clock saves, so the stored play time has moved on by
    // the time it is compared.
    Launch(3.5);
    ExpectSaneGame();
    if (c.outcome == Outcome::Kept) {
        EXPECT_EQ(StoredForm(*prefs_, c.key), damaged) << "written over by the next launch";
        // The hold is not itself remembered across launches by this test's reading: the second
        // start meets the same bytes and has to hold the key again.
        EXPECT_TRUE(UnreadableKeys::IsHeld(c.key));
    } else {
        EXPECT_FALSE(UnreadableKeys::IsHeld(c.key));
    }
    // Left out when play time is itself the damaged record, as a held value cannot grow. For the
    // other cases a larger number shows that holding one key does not stop the rest from being
    // saved.
    if (std::string(c.key) != "totalGameWorldTime") {
        EXPECT_GT(prefs_->GetFloat("totalGameWorldTime"), playTime) << "play time is no longer saved";
    }
    const LoadResult<Player> profile = DataManager::LoadData<Player>("playerProfile");
    // A damaged profile may rightly still be unreadable here. With damage elsewhere it must load.
    if (std::string(c.key) != "playerProfile") {
        EXPECT_TRUE(profile.ok()) << "the profile is no longer saved";
    }
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedRecord, ::testing::ValuesIn(RecordCases()),
                         [](const ::testing::TestParamInfo<RecordCase>& p) {
                             // GoogleTest requires these names to be unique and made of letters
                             // and digits, which limits what the name field of a case may hold.
                             return std::string(p.param.name);
                         });

// ---- The store file itself ----

struct StoreCase {
    // A way to spoil the whole file. The function gets the path, which is empty at that moment,
    // and the bytes of the sound store to derive the damage from.
    const char* name;
    std::function<void(const fs::path& file, const std::string& sound)> damage;
    const char* reason;  // part of the store's message
};

const std::vector<StoreCase>& StoreCases() {
    static const std::vector<StoreCase> cases = {
        {"TruncatedToHalf",
         [](const fs::path& f, const std::string& s) { WriteBytes(f, s.substr(0, s.size() / 2)); },
         "is unreadable"},
        {"TruncatedInsideTheHeader",
         [](const fs::path& f, const std::string& s) { WriteBytes(f, s.substr(0, 60)); }, "is unreadable"},
        {"Garbage",
         [](const fs::path& f, const std::string&) {
             // A fixed seed gives the same 16384 bytes on each run, so a failure can be repeated.
             std::mt19937 random(7);
             std::string bytes(16384, '\0');
             for (char& b : bytes) b = static_cast<char>(random() & 0xff);
             WriteBytes(f, bytes);
         },
         "is unreadable"},
        {"GarbageAfterTheHeader",
         [](const fs::path& f, const std::string& s) {
             std::string bytes = s;
             // The first 100 bytes, the header of an SQLite file, stay intact. The file still
             // looks like a database at first glance, and the damage shows only when its pages are
             // read.
             for (size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
             WriteBytes(f, bytes);
         },
         "is unreadable"},
        {"IsAFolder",
         [](const fs::path& f, const std::string&) {
             // The file inside gives the folder some content, so the later comparison would notice
             // if the folder were emptied or replaced.
             fs::create_directories(f);
             WriteBytes(f / "inside", "kept");
         },
         "is unreadable"},
        {"CannotBeOpened",
         [](const fs::path& f, const std::string&) {
             fs::create_directories(f.parent_path());
             // The link holds just the file name, which resolves in the same folder to the link
             // itself.
             fs::create_symlink(f.filename(), f);  // a link to itself: every open fails
         },
         "is unreadable"},
    };
    return cases;
}

// Everything at `path` as text: the bytes of a file, the names and bytes of a folder's files, a link's
// target.
std::string Snapshot(const fs::path& path) {
    std::error_code ec;
    // The link is tested first and without following it. is_directory follows links, so a link to
    // itself would give an error there and end up as an empty read below.
    if (fs::is_symlink(fs::symlink_status(path, ec))) return "link -> " + fs::read_symlink(path, ec).string();
    if (fs::is_directory(path, ec)) {
        std::string all = "folder";
        // The order of a folder's entries is not specified. With the single file these cases
        // create, the text is still the same each time.
        for (const auto& entry : fs::directory_iterator(path, ec))
            all += "|" + entry.path().filename().string() + "=" + ReadBytes(entry.path());
        return all;
    }
    return ReadBytes(path);
}

void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

// Kept apart from DamagedRecord because the expectation differs: there one key is held and the
// rest are saved, here nothing at all reaches the damaged file.
class DamagedStore : public CorruptionTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(DamagedStore, IsLeftAsItIsWhileTheGamePlaysOnATemporaryStore) {
    const StoreCase& c = GetParam();
    PrepareBaseline();
    if (HasFatalFailure()) return;
    const std::string sound = ReadBytes(StoreFile());
    // The path must be free before the damage step, since a folder or a link cannot be created
    // where a file stands.
    fs::remove(StoreFile());
    c.damage(StoreFile(), sound);
    // Taken after the damage and before the first launch, as the state both launches must leave
    // untouched.
    const std::string before = Snapshot(StoreFile());

    Launch(2.0);
    EXPECT_NE(storeError_.find(c.reason), std::string::npos) << storeError_;
    EXPECT_NE(storeError_.find(StoreFile().string()), std::string::npos) << "the message names the file";
    // An empty path marks a store without a file of the player's, so what is saved during this
    // session cannot land in the damaged one.
    EXPECT_TRUE(prefs_->Path().empty()) << "the session plays on a temporary store";
    ExpectSaneGame();
    // The pickup comes before the payment on purpose of order: the temporary store has none of the
    // baseline's 200 cash, and the coin gives the hero at least 10 to pay with.
    ExpectPickup();
    ExpectPayment();
    Quit();
    // Compared after Quit, so the saves made while closing are covered as well.
    EXPECT_EQ(Snapshot(StoreFile()), before) << "the damaged store was changed";

    Launch(0.5);
    // The error must come up again. An empty message would mean that the first session had put a
    // new store in place of the damaged one.
    EXPECT_FALSE(storeError_.empty()) << "the next launch finds it as it was";
    Quit();
    EXPECT_EQ(Snapshot(StoreFile()), before);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStore, ::testing::ValuesIn(StoreCases()),
                         [](const ::testing::TestParamInfo<StoreCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace tavrin::test
