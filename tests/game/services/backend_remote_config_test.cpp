// The remote-configuration record read from title-data text: the shipped level table survives the trip
// whole, and text that is not such a record is refused with a reason instead of half-filling it.
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text/log.h"
#include "game/persistence/csv_reader.h"
#include "game/persistence/data_manager.h"
#include "game/services/backend_remote_config.h"
#include "tests/support/fixture_support.h"

namespace tavrin {
namespace {

using namespace std::string_view_literals;

// Both checks are EXPECTs inside a helper, so a failed conversion marks the calling test as failed
// but still hands back whatever rows there are. The lower bound of 30 rows keeps the comparisons
// below from passing on an empty or cut table.
std::vector<PlayerLevel> ShippedLevelTable() {
    const LevelTableResult table = ConvertLevelRows(CSVReader::Read("PlayerLevelData"));
    EXPECT_TRUE(table.ok()) << table.error;
    EXPECT_GE(table.rows.size(), 30u);
    return table.rows;
}

TEST(BackendRemoteConfig, ANewRecordHasNoSettingsAndNoLevels) {
    const BackendRemoteConfig fresh;
    EXPECT_FALSE(fresh.generalSettings);
    EXPECT_TRUE(fresh.levelData.empty());
    EXPECT_EQ(DataManager::ToBackendJson(fresh), R"({"generalSettings":null,"levelData":[]})");
}

TEST(BackendRemoteConfig, TheShippedLevelTableReadsBackWhole) {
    BackendRemoteConfig written;
    written.generalSettings.emplace().useInterstitials = true;
    written.levelData = ShippedLevelTable();
    const std::string text = DataManager::ToBackendJson(written);
    // The prefix pins the member order and the first row's level. The rest of the text is left to
    // the read-back, so it needs no fixed spelling here.
    ASSERT_TRUE(text.starts_with(R"({"generalSettings":{"useInterstitials":true},"levelData":[{"level":1,)"))
        << text;

    const LoadResult<BackendRemoteConfig> read = BackendRemoteConfig::Parse(text);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.value, written);

    // The fuzz corpus's valid record is the same table, written by hand from the CSV file.
    const LoadResult<BackendRemoteConfig> seed = BackendRemoteConfig::Parse(
        test::ReadSourceText("fuzzing/corpus/remote_config/valid_full_table.json"));
    ASSERT_TRUE(seed.ok()) << seed.error;
    // The seed is compared with the same record, so a change to the level CSV has to be carried
    // into the corpus file by hand or this line fails.
    EXPECT_EQ(seed.value, written);
}

// Every case goes through one loop that checks the status and a fragment of the reason. Accepted
// and absent cases give "" as the fragment, which is found in any text, so for them only the
// status is really tested.
TEST(BackendRemoteConfig, TextIsReadAbsentOrRefusedWithAReason) {
    struct Case {
        std::string_view text;
        LoadStatus status;
        const char* error;  // part of the reason when refused
    };
    // Some neighbours differ in one detail. 2147483648 is one past the largest 32-bit integer.
    // 1e39 fits a double but not a float, whose limit is about 3.4e38, while 1e400 fits neither,
    // hence two different reasons. The last text needs the sv suffix: built from a plain pointer
    // it would end at the NUL and read as a valid empty table.
    const Case cases[] = {
        {"", LoadStatus::Absent, ""},
        {" \n\t", LoadStatus::Absent, ""},
        {"null", LoadStatus::Absent, ""},
        {"{}", LoadStatus::Ok, ""},
        {R"({"generalSettings":null,"levelData":null,"unknown":[1,{"a":2}]})", LoadStatus::Ok, ""},
        {R"({"generalSettings":{"useInterstitials":1}})", LoadStatus::Unreadable, "useInterstitials"},
        {R"({"levelData":{"level":1}})", LoadStatus::Unreadable, "expected an array"},
        {R"({"levelData":[{"level":1.5}]})", LoadStatus::Unreadable, "levelData[0].level"},
        {R"({"levelData":[{"minExp":2147483648}]})", LoadStatus::Unreadable, "32-bit integer"},
        {R"({"levelData":[{"swordSpeed":1e39}]})", LoadStatus::Unreadable, "out of range"},
        {R"({"levelData":[{"swordSpeed":1e400}]})", LoadStatus::Unreadable, "too big"},
        {R"({"levelData":[{"level":1}])", LoadStatus::Unreadable, "malformed"},
        {"[]", LoadStatus::Unreadable, "expected an object"},
        {"{\"levelData\":[]}\0{}"sv, LoadStatus::Unreadable, "NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        engine::text::LogCapture log;
        const LoadResult<BackendRemoteConfig> read = BackendRemoteConfig::Parse(c.text);
        EXPECT_EQ(read.status, c.status) << read.error;
        EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
        // The text without its closing brace already holds a complete level-1 row, and none of it
        // may show in the value.
        if (!read.ok()) {
            EXPECT_EQ(read.value, BackendRemoteConfig{});
        }
        if (read.unreadable()) {
            EXPECT_TRUE(log.Contains("unreadable"));
        }
    }
}

TEST(BackendRemoteConfig, HostileNestingIsRefusedWithoutExhaustingTheStack) {
    // A member the record knows stops at the first value of the wrong kind; one it ignores is skipped
    // level by level until the depth limit.
    struct Case {
        const char* member;
        char open;
        const char* error;
    };
    // For '[' the first bracket is a valid levelData array and the second is its element 0, so the
    // error names levelData[0]. For '{' the very first value is already of the wrong kind.
    const Case cases[] = {
        {"levelData", '[', "levelData[0]: expected an object, found an array"},
        {"levelData", '{', "levelData: expected an array, found an object"},
        {"unknown", '[', "nesting is deeper than 64 levels"},
        {"unknown", '{', "nesting is deeper than 64 levels"},
    };
    constexpr size_t kLevels = 200000;
    for (const Case& c : cases) {
        std::string text = std::string(R"({")") + c.member + R"(":)";
        for (size_t i = 0; i < kLevels; ++i) text += c.open == '[' ? "[" : R"({"a":)";
        text.append(kLevels, c.open == '[' ? ']' : '}');
        text += "}";
        // The trace takes only the start, because the '{' texts run to about 1.2 million
        // characters.
        SCOPED_TRACE(text.substr(0, 30));
        const LoadResult<BackendRemoteConfig> read = BackendRemoteConfig::Parse(text);
        EXPECT_TRUE(read.unreadable());
        EXPECT_EQ(read.error, c.error);
    }
}

TEST(BackendRemoteConfig, NumbersTakeTheirEdgeValuesExactly) {
    // NaN and infinity come as strings because JSON has no number for them. 1e2 is a whole value
    // and fits an integer field, unlike the 1.5 refused above. 1e-50 lies below the smallest float
    // and becomes 0 instead of an error.
    const LoadResult<BackendRemoteConfig> read = BackendRemoteConfig::Parse(
        R"({"levelData":[{"level":-2147483648,"maxExp":2147483647,"minExp":1e2,"swordSpeed":"NaN",)"
        R"("gunSpeed":"-Infinity","hpRegenRate":1e-50}]})");
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.value.levelData.size(), 1u);
    const PlayerLevel& row = read.value.levelData[0];
    EXPECT_EQ(row.level, -2147483648);
    EXPECT_EQ(row.maxExp, 2147483647);
    EXPECT_EQ(row.minExp, 100);
    // NaN never equals itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(row.swordSpeed));
    EXPECT_EQ(row.gunSpeed, -INFINITY);
    EXPECT_EQ(row.hpRegenRate, 0.0f);
}

}  // namespace
}  // namespace tavrin
