// The level table (the shipped CSV, malformed tables, the remote table) and experience with level-ups.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text/resources.h"
#include "game/persistence/csv_reader.h"
#include "game/persistence/data_manager.h"
#include "tests/game/progression/profile_fixture.h"

namespace tavrin {
namespace {

using test::ProfileTest;

// Follows the level table from CSV text to the rows a profile uses, then the experience that moves
// a profile through them. The first tests check the shipped table and the lookup; the file fixture
// points the resource root at a temporary folder, so its profiles import tables written by the
// tests. A table offered by the remote hook is preferred when it has rows, and a malformed CSV
// must leave the loaded rows alone. The last tests call AddExp and run the engine, because a
// level-up happens shortly after the call and not inside it.
const char* const kHeader =
    "level,minExp,maxExp,playerHpAtThisLevel,playerHpAtThisLevelShip,hpRegenRate,coinsRewardUponLevelUp,"
    "coinsRewardUponLevelUpRV,gemsRewardUponLevelUp,gemsRewardUponLevelUpRv,swordBaseDamage,swordSpeed,"
    "gunBaseDamage,gunSpeed,shipCannonBaseDamage,shipCannonSpeed";

TEST(LevelTable, ShippedTableHasASensibleCurve) {
    const LevelTableResult table = ConvertLevelRows(CSVReader::Read("PlayerLevelData"));
    ASSERT_TRUE(table.ok()) << table.error;
    ASSERT_GE(table.rows.size(), 30u);
    const PlayerLevel& first = table.rows.front();
    EXPECT_EQ(first.level, 1);
    EXPECT_EQ(first.minExp, 0);
    for (size_t i = 0; i < table.rows.size(); ++i) {
        const PlayerLevel& row = table.rows[i];
        SCOPED_TRACE("level " + std::to_string(row.level));
        // Levels run from 1 without gaps, so the number of rows is also the last level. The
        // profile tests below rely on this when they use levelData.size() as a level.
        EXPECT_EQ(row.level, static_cast<int32_t>(i) + 1);
        EXPECT_LT(row.minExp, row.maxExp);
        EXPECT_GT(row.playerHpAtThisLevel, 0.0f);
        EXPECT_GT(row.playerHpAtThisLevelShip, row.playerHpAtThisLevel);
        EXPECT_GE(row.hpRegenRate, 1.0f);
        EXPECT_GT(row.coinsRewardUponLevelUp, 0);
        EXPECT_GT(row.swordSpeed, 0.0f);
        EXPECT_GT(row.gunSpeed, 0.0f);
        EXPECT_GT(row.shipCannonSpeed, 0.0f);
        // The first row has no predecessor to compare with.
        if (i == 0) continue;
        const PlayerLevel& prev = table.rows[i - 1];
        EXPECT_EQ(row.minExp, prev.maxExp);  // thresholds are cumulative
        // With whole numbers, greater than the previous span minus 1 means at least as wide: after
        // a span of 100, another 100 passes and 99 fails.
        EXPECT_GT(row.maxExp - row.minExp, prev.maxExp - prev.minExp - 1);
        EXPECT_GT(row.playerHpAtThisLevel, prev.playerHpAtThisLevel);
        EXPECT_GT(row.swordBaseDamage, prev.swordBaseDamage);
        EXPECT_GT(row.gunBaseDamage, prev.gunBaseDamage);
        EXPECT_GT(row.shipCannonBaseDamage, prev.shipCannonBaseDamage);
        EXPECT_GE(row.hpRegenRate, prev.hpRegenRate);
        EXPECT_GE(row.coinsRewardUponLevelUp, prev.coinsRewardUponLevelUp);
        EXPECT_LE(row.swordSpeed, prev.swordSpeed);  // attack intervals shorten or hold
        EXPECT_LE(row.gunSpeed, prev.gunSpeed);
        EXPECT_LE(row.shipCannonSpeed, prev.shipCannonSpeed);
    }
}

// Level 2 appears twice and the earlier row wins, giving 200 and not 999. A level without a row,
// or an empty table, gives null.
TEST(LevelTable, LookupTakesTheFirstMatchingRow) {
    std::vector<PlayerLevel> table(3);
    table[0].level = 1;
    table[1].level = 2;
    table[1].maxExp = 200;
    table[2].level = 2;
    table[2].maxExp = 999;
    ASSERT_NE(FindLevelRow(table, 2), nullptr);
    EXPECT_EQ(FindLevelRow(table, 2)->maxExp, 200);
    EXPECT_EQ(FindLevelRow(table, 3), nullptr);
    EXPECT_EQ(FindLevelRow({}, 1), nullptr);
}

// MaxLevel is true while the table has a row for the level, so 1 and the last level pass, and 0
// and last + 1 do not.
TEST_F(ProfileTest, MaxLevelAnswersWhetherTheLevelExists) {
    PlayerProfile* profile = AddProfile();
    const int32_t last = static_cast<int32_t>(profile->levelData.size());
    EXPECT_TRUE(profile->MaxLevel(1));
    EXPECT_TRUE(profile->MaxLevel(last));
    EXPECT_FALSE(profile->MaxLevel(last + 1));
    EXPECT_FALSE(profile->MaxLevel(0));
    profile->player.playerLevel = 7;
    // The level was assigned directly, so currentLevel has to be refreshed before it is compared.
    profile->UpdateCurrentLevel();
    ASSERT_TRUE(profile->currentLevel);
    EXPECT_EQ(*profile->currentLevel, *profile->FindLevel(7));
    profile->player.playerLevel = last + 5;
    profile->UpdateCurrentLevel();
    // With no row for the player's level, currentLevel becomes empty and does not keep the row of
    // level 7.
    EXPECT_FALSE(profile->currentLevel);
}

// Tables written to a temporary assets folder.
class LevelTableFileTest : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        // The root is shared by everything that loads resources, so it is remembered before it is
        // replaced.
        previousRoot_ = engine::text::Resources::Root();
        engine::text::Resources::SetRoot(assets_.Path());
        Write("Good", std::string(kHeader) + "\n" + Row(1, "0", "100", "2") + Row(2, "100", "250", "3"));
    }
    void TearDown() override {
        // Without this, later tests would look for the shipped tables in the temporary folder.
        engine::text::Resources::SetRoot(previousRoot_);
        ProfileTest::TearDown();
    }

    // Builds one line of sixteen cells in the order of kHeader. The varying cells are passed as
    // text so that a test can also put an invalid one there, such as "zero" or "1.5".
    static std::string Row(int level, const std::string& minExp, const std::string& maxExp,
                           const std::string& regen) {
        return std::to_string(level) + "," + minExp + "," + maxExp + ",100,150," + regen +
               ",50,150,2,6,10,0.8,7,1.0,25,2.0\n";
    }
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(assets_.Path() / "tables");
        // The file is named after the table and lies under "tables" in the root, where the import
        // looks for it. Binary mode keeps the line ends as given, and the temporary stream closes
        // at the end of the statement, so the text is on disk before a profile reads it.
        std::ofstream(assets_.Path() / "tables" / (name + ".csv"), std::ios::binary) << text;
    }

    test::TempDir assets_;
    std::filesystem::path previousRoot_;
};

TEST_F(LevelTableFileTest, RowsAreConvertedColumnByColumn) {
    // The table name is set in the callback because the import has already run when AddProfile
    // returns.
    PlayerProfile* profile = AddProfile([](PlayerProfile& p) { p.csvFileName = "Good"; });
    ASSERT_EQ(profile->levelData.size(), 2u);
    // Neighbouring cells of this row differ, so a conversion shifted by one column would fail.
    const PlayerLevel& row = profile->levelData[1];
    EXPECT_EQ(row.level, 2);
    EXPECT_EQ(row.minExp, 100);
    EXPECT_EQ(row.maxExp, 250);
    EXPECT_EQ(row.playerHpAtThisLevel, 100.0f);
    EXPECT_EQ(row.playerHpAtThisLevelShip, 150.0f);
    EXPECT_EQ(row.hpRegenRate, 3.0f);
    EXPECT_EQ(row.coinsRewardUponLevelUp, 50);
    EXPECT_EQ(row.coinsRewardUponLevelUpRV, 150);
    EXPECT_EQ(row.gemsRewardUponLevelUp, 2);
    EXPECT_EQ(row.gemsRewardUponLevelUpRv, 6);
    EXPECT_EQ(row.swordBaseDamage, 10.0f);
    EXPECT_EQ(row.swordSpeed, 0.8f);
    EXPECT_EQ(row.gunBaseDamage, 7.0f);
    EXPECT_EQ(row.gunSpeed, 1.0f);
    EXPECT_EQ(row.shipCannonBaseDamage, 25.0f);
    EXPECT_EQ(row.shipCannonSpeed, 2.0f);
}

TEST_F(LevelTableFileTest, AMalformedTableAbortsTheImportLoudly) {
    struct Case {
        const char* name;
        std::string text;
        const char* where;  // what the error names
    };
    const std::string header = kHeader;
    // Only the header is cut; the row below it still has its sixteenth cell, and the error must
    // name the column that is missing.
    std::string missingColumnHeader = header.substr(0, header.rfind(','));  // no shipCannonSpeed
    std::string shortRow = Row(2, "100", "250", "3");
    // Cutting at the last comma removes the last cell together with the line end, so the line end
    // is added again.
    shortRow = shortRow.substr(0, shortRow.rfind(',')) + "\n";
    // hpRegenRate is held as a float but must be a whole number in the file, so 1.5 is refused
    // just as 100.5 is for maxExp.
    const std::vector<Case> cases = {
        {"NoColumn", missingColumnHeader + "\n" + Row(1, "0", "100", "2"),
         "row 1 (level 1), column \"shipCannonSpeed\""},
        {"ShortRow", header + "\n" + Row(1, "0", "100", "2") + shortRow,
         "row 2 (level 2), column \"shipCannonSpeed\""},
        {"FractionalRegen", header + "\n" + Row(1, "0", "100", "1.5"),
         "row 1 (level 1), column \"hpRegenRate\""},
        {"TextInIntColumn", header + "\n" + Row(1, "zero", "100", "2"), "row 1 (level 1), column \"minExp\""},
        {"FractionalInt", header + "\n" + Row(1, "0", "100.5", "2"), "column \"maxExp\""},
        {"HeaderOnly", header + "\n", "no rows"},
        {"Missing", "", "was not found"},
    };
    // Loads a valid table first, so that each failed import has two known rows it could damage.
    PlayerProfile* profile = AddProfile([](PlayerProfile& p) { p.csvFileName = "Good"; });
    ASSERT_EQ(profile->levelData.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "Missing" is never written, so the import meets a table that does not exist.
        if (std::string(c.name) != "Missing") Write(c.name, c.text);
        profile->csvFileName = c.name;
        log_.Mark();
        EXPECT_FALSE(profile->ImportCsv());
        // The failure message shows the last log line; back() on an empty list is undefined, hence
        // the check.
        EXPECT_TRUE(log_.Contains(c.where)) << (log_.Lines().empty() ? "" : log_.Lines().back());
        EXPECT_EQ(profile->levelData.size(), 2u);  // never a half table or zeros
        EXPECT_EQ(profile->levelData[1].maxExp, 250);
    }
}

TEST_F(LevelTableFileTest, RemoteTableIsUsedOnlyWhenItHasRows) {
    std::vector<PlayerLevel> remote(1);
    remote[0].level = 1;
    remote[0].maxExp = 77;
    const std::vector<PlayerLevel>* offered = &remote;
    // The hook captures the pointer by reference, so the test changes the offer by assigning to
    // it: first a table with one row, then an empty one, then null. The hook stays installed
    // across the relaunches.
    PlayerProfile::Hooks().remoteLevelData = [&] { return offered; };

    PlayerProfile* profile = AddProfile([](PlayerProfile& p) { p.csvFileName = "Good"; });
    ASSERT_EQ(profile->levelData.size(), 1u);
    ASSERT_TRUE(profile->currentLevel);
    // 77 occurs only in the remote row; level 1 of the CSV table ends at 100.
    EXPECT_EQ(profile->currentLevel->maxExp, 77);

    // An empty remote table falls back to the CSV table, and says so.
    Relaunch();
    // The hook hands out a pointer to this vector, so it must live as long as a profile may ask
    // for it.
    std::vector<PlayerLevel> empty;
    offered = &empty;
    log_.Mark();
    profile = AddProfile([](PlayerProfile& p) { p.csvFileName = "Good"; });
    EXPECT_EQ(profile->levelData.size(), 2u);
    EXPECT_TRUE(log_.Contains("holds no level table"));
    ASSERT_TRUE(profile->currentLevel);
    EXPECT_EQ(profile->currentLevel->maxExp, 100);

    // Remote configuration not in use.
    Relaunch();
    offered = nullptr;
    profile = AddProfile([](PlayerProfile& p) { p.csvFileName = "Good"; });
    EXPECT_EQ(profile->levelData.size(), 2u);
}

TEST_F(LevelTableFileTest, DeveloperConversionWritesTheRemoteConfigurationRecord) {
    PlayerProfile* profile = AddProfile([](PlayerProfile& p) {
        p.csvFileName = "Good";
        p.csvToJsonFile = "Good";
    });
    // Emptied so that the check below notices if the conversion puts its rows into the profile
    // instead of just returning them.
    profile->levelData.clear();
    const std::vector<PlayerLevel> rows = profile->GetPlayerDataFromCsv();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(profile->levelData.empty());  // untouched
    log_.Mark();
    const std::string json = profile->CsvToBackendJson();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Whole-number fields are written as 100 and float fields as 100.0.
    EXPECT_EQ(json.rfind(
                  "{\"generalSettings\":{\"useInterstitials\":true},\"levelData\":[{\"level\":1,\"minExp\":0,"
                  "\"maxExp\":100,\"playerHpAtThisLevel\":100.0,",
                  0),
              0u)
        << json;
    EXPECT_TRUE(log_.Contains(json));
}

// ---- Experience and level-ups ----

TEST_F(ProfileTest, ExperienceLevelsUpAfterAShortDelayAndIsGuardedForThreeSeconds) {
    // The hooks append to this one list, so the test can compare the order of the calls as well as
    // their number.
    std::vector<std::string> calls;
    auto& hooks = PlayerProfile::Hooks();
    hooks.levelUpHappened = [&] { calls.push_back("levelUpHappened"); };
    hooks.recordLevelUpReward = [&](int32_t level) { calls.push_back("reward " + std::to_string(level)); };
    hooks.refreshPlayerHealth = [&] { calls.push_back("health"); };
    hooks.sendAttributionEvent = [&](const std::string& name, const std::string& value) {
        calls.push_back(name + "=" + value);
    };
    PlayerProfile* profile = AddProfile();
    const int32_t threshold = profile->currentLevel->maxExp;
    // Starts 10 short of the threshold, so adding 30 crosses it by 20: with a threshold of 100,
    // from 90 to 120. The total is cumulative and is not reset by the level-up.
    profile->player.playerExp = threshold - 10;

    log_.Mark();
    profile->AddExp(30);
    EXPECT_TRUE(log_.Contains("Add Exp <color=lime>+30</color>"));
    EXPECT_EQ(profile->player.playerExp, threshold + 20);
    EXPECT_NE(Stored().find("\"playerExp\":" + std::to_string(threshold + 20)), std::string::npos);
    EXPECT_EQ(profile->player.playerLevel, 1);  // not yet: 0.01 s later

    // Lets the short delay pass so that the pending level-up runs.
    engine_->RunFrames(2);
    EXPECT_EQ(profile->player.playerLevel, 2);
    EXPECT_TRUE(log_.Contains("PlayerProfile:LevelUp()"));
    EXPECT_TRUE(profile->levelUpGuard);
    ASSERT_TRUE(profile->currentLevel);
    EXPECT_EQ(profile->currentLevel->level, 2);
    EXPECT_EQ(profile->GetAttributesAttributeDataByKey("stat_levelUps")->value, "1");
    EXPECT_NE(Stored().find("\"playerLevel\":2"), std::string::npos);
    // The health refresh comes first and levelUpHappened last. No "_reached" event is sent for
    // level 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"health", "reward 2", "levelUpHappened"}));

    // A second crossing within 3 s does not level up; after the guard clears it does.
    profile->AddExp(profile->currentLevel->maxExp - profile->player.playerExp);
    engine_->RunFrames(2);
    // The experience now equals the threshold of level 2, but the guard set by the first level-up
    // is still up.
    EXPECT_EQ(profile->player.playerLevel, 2);
    engine_->RunFor(3.1);
    EXPECT_FALSE(profile->levelUpGuard);
    // Experience gained under the guard is kept. The total already equals the threshold, which is
    // enough, so adding 0 has it checked again and leads to level 3.
    profile->AddExp(0);
    engine_->RunFrames(2);
    EXPECT_EQ(profile->player.playerLevel, 3);
    EXPECT_EQ(calls.back(), "levelUpHappened");
    // Searches the whole list because the event is not the last call. The count below shows that
    // it was sent once over both level-ups.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Level_3_reached=3"), calls.end());
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.find("_reached") != std::string::npos; }),
              1);
}

TEST_F(ProfileTest, AtTheLastLevelExperienceIsNotAdded) {
    int maxShown = 0;
    PlayerProfile::Hooks().showMaxLevel = [&] { ++maxShown; };
    PlayerProfile* profile = AddProfile();
    // Levels start at 1 without gaps, so the row count is the last level.
    profile->player.playerLevel = static_cast<int32_t>(profile->levelData.size());
    profile->UpdateCurrentLevel();
    profile->player.playerExp = 5;
    log_.Mark();
    profile->AddExp(100);
    // The amount is dropped, not stored for later: the total stays at 5, while the log line and
    // the hook report that the last level is reached.
    EXPECT_EQ(profile->player.playerExp, 5);
    EXPECT_TRUE(log_.Contains(std::string(PlayerProfile::kMaxLevelLog)));
    EXPECT_EQ(maxShown, 1);
    profile->AddRandomXpTest();
    // The amount is logged even at the last level, where AddExp adds nothing, so this line is no
    // proof that the total changed.
    EXPECT_TRUE(log_.Contains("Add Exp <color=lime>+20</color>"));
}

}  // namespace
}  // namespace tavrin
