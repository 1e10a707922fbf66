// The save-format reader: round trips, member matching, nulls, and refusal of anything that does not fit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/text/log.h"
#include "game/persistence/data_manager.h"
#include "tests/game/persistence/profile_record.h"

namespace tavrin {
namespace {

using test::Player;

// Each test hands JSON text to DataManager::FromJson or JsonToList and checks the result: its
// state (ok, absent or unreadable), the value read and, for refused text, the error. Player is the
// main record; the small records declared between the tests isolate one matching or null rule, and
// name their members for the reader through Fields. Round trips get their text from
// DataManager::ToJson, so they check the writer and the reader together, while the literal texts
// pin the reader alone. RichProfile feeds both the field-by-field round trip and the random
// mutations at the end.
Player RichProfile() {
    Player p = test::ExampleProfile();
    // The quote and the newline cannot stand raw in JSON text, so this id makes the writer escape
    // and the reader undo it.
    p.playerId = "id-\"7\"\n";
    // Holds characters of two, three and four UTF-8 bytes.
    p.playerName = "Ävä 中文 😀";
    p.hasUsedPowerModeRvFree = true;
    p.lastVisitedArea = test::Area::Port;
    p.attributes->values.push_back({"stat_Area2_timeSpent", "0.1", "note"});
    // Empty text and no value are different states, and both must survive the round trip in one
    // entry.
    p.attributes->values.push_back({"empty", "", std::nullopt});
    // 0.1f has no exact binary form, so it comes back equal only if enough digits are written.
    p.allies->allies.push_back({"ally_wolf", std::nullopt, 0.1f});
    p.allies->allies.push_back({"ally_bear", "u2", 100.0f});
    p.allies->allies.push_back({std::nullopt, "u3", 1e20f});
    // Must come back as no value, not as empty text or some default.
    p.activeShipSkin = std::nullopt;
    p.gameSettings->isMusicOn = false;
    return p;
}

// Covers a default record, the example and the rich one. Equality of the records shows that
// nothing was lost in reading; writing the loaded record again must give the same text, so
// repeated saving and loading does not drift.
TEST(JsonReaderTest, ProfilesRoundTripFieldByField) {
    for (const Player& original : {Player{}, test::ExampleProfile(), RichProfile()}) {
        const std::string json = DataManager::ToJson(original);
        const auto loaded = DataManager::FromJson<Player>(json);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        EXPECT_TRUE(loaded.value == original) << json;
        EXPECT_EQ(DataManager::ToJson(loaded.value), json);
    }
}

TEST(JsonReaderTest, ExampleTextReadsIntoTheRecord) {
    const auto loaded = DataManager::FromJson<Player>(test::kExampleProfileJson);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_TRUE(loaded.value == test::ExampleProfile());
    // This and the next check spell out their values, so they do not depend on the record's
    // equality operator or on ExampleProfile.
    EXPECT_FALSE(loaded.value.playerId.has_value());
    EXPECT_EQ(loaded.value.lastVisitedArea, test::Area::Area2);
}

// Puts a float, a double and a list of floats side by side, since the two widths have different
// ranges and rounding.
struct FloatRecord {
    float value = 0;
    double precise = 0;
    std::vector<float> list;
    void Fields(engine::FieldVisitor& v) {
        v("value", value);
        v("precise", precise);
        v("list", list);
    }
};

// Fixed edge values come first, then random ones up to 20000 in total, and the whole list travels
// in one record. NaN is tested apart because it never equals itself.
TEST(JsonReaderTest, FloatsRoundTripBitForBit) {
    // Includes negative zero, the smallest denormal, the smallest normal, the largest finite value
    // and both infinities, for which JSON has no number syntax.
    std::vector<float> values = {0.1f,
                                 100.0f,
                                 1e20f,
                                 -0.0f,
                                 1.5e-7f,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    // The fixed seed repeats the same values on a given standard library; how the distribution
    // maps the engine's output may differ between libraries.
    std::mt19937 random(20240501);
    std::uniform_int_distribution<uint32_t> bits;
    while (values.size() < 20000) {
        // Random bit patterns spread over all exponents, where a uniform range of reals would
        // yield almost no tiny values.
        const float f = std::bit_cast<float>(bits(random));
        // About 1 pattern in 256 has all exponent bits set, which means infinity or NaN; those are
        // skipped and the loop draws again.
        if (std::isfinite(f)) values.push_back(f);
    }
    FloatRecord record;
    record.list = values;
    // The double nearest to this needs 17 significant digits; written with 16 it would come back
    // as 0.3.
    record.precise = 0.30000000000000004;
    const auto loaded = DataManager::FromJson<FloatRecord>(DataManager::ToJson(record));
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    // Must stop the test on a mismatch, because the loop below indexes both lists up to
    // values.size().
    ASSERT_EQ(loaded.value.list.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Compares bits because == treats -0.0f and 0.0f as equal and would hide a lost sign.
        ASSERT_EQ(std::bit_cast<uint32_t>(loaded.value.list[i]), std::bit_cast<uint32_t>(values[i]))
            << values[i];
    }
    EXPECT_EQ(loaded.value.precise, 0.30000000000000004);

    record.value = std::numeric_limits<float>::quiet_NaN();
    const auto nan = DataManager::FromJson<FloatRecord>(DataManager::ToJson(record));
    ASSERT_TRUE(nan.ok()) << nan.error;
    EXPECT_TRUE(std::isnan(nan.value.value));
}

// Overflow and underflow differ: 1e400 is refused, while -1e-400 reads as zero. 1e300 is far above
// the largest float, so it fails if the value passes through a float. 9007199254740993 is 2^53 +
// 1, halfway between two doubles, and rounds to the even one, 2^53. A quoted "-Infinity" is
// accepted, but a quoted ordinary number is not.
TEST(JsonReaderTest, DoublesTakeTheirFullRange) {
    const struct {
        const char* json;
        bool ok;
        double value;
    } cases[] = {
        {R"({"precise":1e300})", true, 1e300},
        {R"({"precise":-1e-400})", true, -0.0},
        {R"({"precise":9007199254740993})", true, 9007199254740992.0},
        {R"({"precise":"-Infinity"})", true, -std::numeric_limits<double>::infinity()},
        {R"({"precise":1e400})", false, 0},
        {R"({"precise":"1"})", false, 0},
    };
    for (const auto& c : cases) {
        const auto loaded = DataManager::FromJson<FloatRecord>(c.json);
        ASSERT_EQ(loaded.ok(), c.ok) << c.json << ": " << loaded.error;
        // Refused rows carry 0 only as a filler, so their value is not compared.
        if (c.ok) {
            EXPECT_EQ(loaded.value.precise, c.value) << c.json;
        }
    }
}

// An integer field goes by the number's value, not its spelling: 1.0 gives 1 and 3e2 gives 300,
// and both ends of the int32 range fit. A float field takes integers, rounds 2^64 - 1 up to 2^64
// (1.8446744e19), turns 1e-50 into 0 and reads the quoted word "Infinity".
TEST(JsonReaderTest, NumbersAcceptedForNumberFields) {
    const struct {
        const char* json;
        int32_t level;
        float hp;
    } cases[] = {
        {R"({"playerLevel":1.0,"allies":{"allies":[{"hp":5}]}})", 1, 5.0f},
        {R"({"playerLevel":3e2,"allies":{"allies":[{"hp":-0.5e1}]}})", 300, -5.0f},
        {R"({"playerLevel":-2147483648,"allies":{"allies":[{"hp":"Infinity"}]}})", INT32_MIN,
         std::numeric_limits<float>::infinity()},
        {R"({"playerLevel":2147483647,"allies":{"allies":[{"hp":1e-50}]}})", INT32_MAX, 0.0f},
        {R"({"playerLevel":-0.0,"allies":{"allies":[{"hp":18446744073709551615}]}})", 0, 1.8446744e19f},
    };
    for (const auto& c : cases) {
        const auto loaded = DataManager::FromJson<Player>(c.json);
        ASSERT_TRUE(loaded.ok()) << c.json << ": " << loaded.error;
        EXPECT_EQ(loaded.value.playerLevel, c.level) << c.json;
        ASSERT_EQ(loaded.value.allies->allies.size(), 1u);
        EXPECT_EQ(loaded.value.allies->allies[0].hp, c.hp) << c.json;
    }
    // An enum field reads as a plain integer, so a negative number comes through unchanged. A
    // quoted name, or a number beyond 32 bits, is refused in TypeMismatchesAreUnreadable.
    const auto anyEnum = DataManager::FromJson<Player>(R"({"lastVisitedArea":-7})");
    ASSERT_TRUE(anyEnum.ok());
    EXPECT_EQ(static_cast<int32_t>(anyEnum.value.lastVisitedArea), -7);
}

// The unknown members hold nested arrays, objects and nulls, and one stands before playerExp, so
// skipping must end exactly at the next member. Comparing with a whole default record also catches
// a stray write to another field.
TEST(JsonReaderTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    const auto loaded = DataManager::FromJson<Player>(
        R"({"unknown":{"deep":[1,{"x":null},[true,"s"]]},"playerExp":9,"also":[{}],"more":null})");
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    Player expected;
    expected.playerExp = 9;
    EXPECT_TRUE(loaded.value == expected);
}

// The two names differ only in case, and value is declared first, which decides who gets a member
// that matches neither exactly.
struct Casing {
    int32_t value = 0;
    int32_t Value = 0;
    void Fields(engine::FieldVisitor& v) {
        v("value", value);
        v("Value", Value);
    }
};

// In the last row of cases, "Value" must go to Value at once. If matching ignored case first, its
// 2 would land in value, be overwritten by the 3, and leave Value at 0.
TEST(JsonReaderTest, MembersMatchExactlyFirstThenIgnoringCase) {
    const auto profile = DataManager::FromJson<Player>(
        R"({"PLAYERLEVEL":5,"activeshipskin":"red","GameSettings":{"ISSFX":false}})");
    ASSERT_TRUE(profile.ok()) << profile.error;
    EXPECT_EQ(profile.value.playerLevel, 5);
    EXPECT_EQ(profile.value.activeShipSkin, "red");
    ASSERT_TRUE(profile.value.gameSettings);
    EXPECT_FALSE(profile.value.gameSettings->isSFX);

    const struct {
        const char* json;
        int32_t lower;
        int32_t upper;
    } cases[] = {
        {R"({"Value":2})", 0, 2},
        {R"({"value":3})", 3, 0},
        {R"({"VALUE":4})", 4, 0},  // no exact match: the first field that matches ignoring case
        {R"({"Value":2,"value":3})", 3, 2},
    };
    for (const auto& c : cases) {
        const auto loaded = DataManager::FromJson<Casing>(c.json);
        ASSERT_TRUE(loaded.ok()) << c.json;
        EXPECT_EQ(loaded.value.value, c.lower) << c.json;
        EXPECT_EQ(loaded.value.Value, c.upper) << c.json;
    }
}

// Two fields declared under one name: the first always takes the member, whatever order members come in.
struct Twice {
    int32_t first = 0;
    int32_t after = 0;
    // Stays 0 in every row of the test below, since the earlier field named "a" takes the member.
    int32_t second = 0;
    void Fields(engine::FieldVisitor& v) {
        v("a", first);
        v("b", after);
        // Stands after "b" on purpose: a search that simply went on from the last matched field
        // would reach this one. With {"b":2,"a":1} the test expects first = 1 and second = 0.
        v("a", second);
    }
};

// Pairs texts in declaration order with reversed, repeated, differently cased and gapped ones, so
// a shortcut for members that arrive in order cannot change the result. A repeated member
// overwrites: playerExp 2 and then 5 leaves 5. A skin that is left out stays "default".
TEST(JsonReaderTest, MembersInAnyOrderReachTheirFields) {
    const struct {
        const char* json;
        int32_t level, exp;
        const char* skin;
    } orders[] = {
        {R"({"playerLevel":1,"playerExp":2,"activeHumanSkin":"x"})", 1, 2, "x"},  // declaration order
        {R"({"activeHumanSkin":"x","playerExp":2,"playerLevel":1})", 1, 2, "x"},  // reversed
        {R"({"playerExp":2,"playerExp":5,"playerLevel":1})", 1, 5, "default"},    // repeated: last wins
        {R"({"playerLevel":1,"PLAYEREXP":2,"playerLevel":3})", 3, 2, "default"},  // case, then back
        {R"({"playerLevel":1,"unknown":7,"playerExp":2})", 1, 2, "default"},      // a gap
    };
    for (const auto& c : orders) {
        const auto loaded = DataManager::FromJson<Player>(c.json);
        ASSERT_TRUE(loaded.ok()) << c.json << ": " << loaded.error;
        EXPECT_EQ(loaded.value.playerLevel, c.level) << c.json;
        EXPECT_EQ(loaded.value.playerExp, c.exp) << c.json;
        EXPECT_EQ(loaded.value.activeHumanSkin, c.skin) << c.json;
    }
    // In the last row "A" matches no name exactly, yet both times it goes to the first field, so 4
    // replaces 1 there and second stays 0.
    const struct {
        const char* json;
        int32_t first, after, second;
    } twice[] = {
        {R"({"a":1,"b":2,"a":3})", 3, 2, 0},
        {R"({"b":2,"a":1})", 1, 2, 0},
        {R"({"A":1,"B":2,"A":4})", 4, 2, 0},
    };
    for (const auto& c : twice) {
        const auto loaded = DataManager::FromJson<Twice>(c.json);
        ASSERT_TRUE(loaded.ok()) << c.json;
        EXPECT_EQ(loaded.value.first, c.first) << c.json;
        EXPECT_EQ(loaded.value.after, c.after) << c.json;
        EXPECT_EQ(loaded.value.second, c.second) << c.json;
    }
}

// entries is a flat list; rows holds records that each contain a list, so an inner list grows
// while the outer one is still being filled.
struct Shelf {
    std::vector<test::AttributeData> entries;
    std::vector<test::PlayerInventory> rows;
    void Fields(engine::FieldVisitor& v) {
        v("entries", entries);
        v("rows", rows);
    }
};

// Lists of every length around the reader's growth steps, with left-out nulls at the start, in the middle
// and at the end, and lists nested in lists: each ends with exactly its elements, in order.
TEST(JsonReaderTest, ListsOfAnyLengthKeepExactlyTheirElements) {
    // The text and the expected lists are built in the same loop. With n = 7, entries gets a null
    // before k0, another before k5 and one at the end, and must still read as exactly k0 to k6.
    for (const int n : {0, 1, 7, 8, 9, 16, 17, 40}) {
        std::string json = R"({"entries":[)";
        std::vector<test::AttributeData> expected;
        std::vector<test::PlayerInventory> rows;
        std::string rowsJson = "[";
        for (int i = 0; i < n; ++i) {
            const std::string key = "k" + std::to_string(i);
            if (i > 0) json += ",";
            if (i % 5 == 0) json += "null,";  // left out: a record element cannot be null
            json += R"({"key":")" + key + R"(","value":null})";
            expected.push_back({key, std::nullopt, std::nullopt});
            if (i > 0) rowsJson += ",";
            rowsJson += R"({"items":[)";
            test::PlayerInventory row;
            // Inner lengths cycle from 0 to 10, so the longer runs have empty rows as well as rows
            // of more than eight items.
            for (int j = 0; j < i % 11; ++j) {
                // The inner index stays below 11, so i * 100 + j is unique: row 12 holds the
                // single name "1200". An element that strays into another row therefore shows up.
                const std::string name = std::to_string(i * 100 + j);
                rowsJson += std::string(j ? "," : "") + R"({"name":")" + name + R"("})";
                row.items.push_back({std::nullopt, std::nullopt, name});
            }
            rowsJson += "]}";
            rows.push_back(row);
        }
        // Skipped for n = 0, where a leading comma would make the array malformed; that length
        // tests a truly empty list.
        if (n > 0) json += ",null";
        json += "],\"rows\":" + rowsJson + "]}";
        const auto loaded = DataManager::FromJson<Shelf>(json);
        ASSERT_TRUE(loaded.ok()) << json << ": " << loaded.error;
        EXPECT_TRUE(loaded.value.entries == expected) << json;
        EXPECT_TRUE(loaded.value.rows == rows) << json;
    }
}

// The defaults are filled with telling values, so that a field left alone can be told from one
// that was cleared.
struct Defaults {
    std::string text = "keep";
    std::vector<int32_t> numbers = {1, 2, 3};
    std::vector<std::string> words;
    std::vector<std::shared_ptr<test::GameSettings>> settings;
    std::vector<std::optional<std::string>> names;
    // Held by value and all false, unlike a fresh GameSettings, whose isHapticOn is true. That
    // shows whether a null left this object alone or reset it.
    test::GameSettings inline_ = {false, false, false};
    void Fields(engine::FieldVisitor& v) {
        v("text", text);
        v("numbers", numbers);
        v("words", words);
        v("settings", settings);
        v("names", names);
        v("inline", inline_);
    }
};

TEST(JsonReaderTest, ArraysReplaceListsAndNullsFollowTheFieldType) {
    const auto replaced = DataManager::FromJson<Defaults>(R"({"numbers":[4]})");
    ASSERT_TRUE(replaced.ok());
    // The array replaces the default list; appending would give 1, 2, 3, 4.
    EXPECT_EQ(replaced.value.numbers, std::vector<int32_t>{4});

    // Null depends on the field type. Plain text and a record held by value keep what they had,
    // and a list becomes empty. Inside lists, a null is dropped where the element is plain text,
    // but keeps its place as a null pointer or an empty optional.
    const auto nulls = DataManager::FromJson<Defaults>(
        R"({"text":null,"numbers":null,"words":[null,"a",null],"settings":[null,{"isSFX":false}],)"
        R"("names":[null,"n"],"inline":null})");
    ASSERT_TRUE(nulls.ok()) << nulls.error;
    EXPECT_EQ(nulls.value.text, "keep");
    EXPECT_TRUE(nulls.value.numbers.empty());
    EXPECT_EQ(nulls.value.words, std::vector<std::string>{"a"});
    ASSERT_EQ(nulls.value.settings.size(), 2u);
    EXPECT_FALSE(nulls.value.settings[0]);
    ASSERT_TRUE(nulls.value.settings[1]);
    EXPECT_FALSE(nulls.value.settings[1]->isSFX);
    // Not in the text, so it shows the default of a newly made GameSettings.
    EXPECT_TRUE(nulls.value.settings[1]->isHapticOn);
    EXPECT_EQ(nulls.value.names, (std::vector<std::optional<std::string>>{std::nullopt, "n"}));
    EXPECT_FALSE(nulls.value.inline_.isHapticOn);

    // The same rules in the real profile: an optional loses its value, a pointer becomes null, a
    // null item is left out of the inventory and a null list reads as empty.
    const auto profile = DataManager::FromJson<Player>(
        R"({"activeShipSkin":null,"gameSettings":null,"inventory":{"items":[null,{"key":"cash"}]},"allies":{"allies":null}})");
    ASSERT_TRUE(profile.ok()) << profile.error;
    EXPECT_FALSE(profile.value.activeShipSkin.has_value());
    EXPECT_FALSE(profile.value.gameSettings);
    ASSERT_EQ(profile.value.inventory->items.size(), 1u);
    EXPECT_EQ(profile.value.inventory->items[0].key, "cash");
    EXPECT_FALSE(profile.value.inventory->items[0].value.has_value());
    EXPECT_TRUE(profile.value.allies->allies.empty());
}

// Absent is a state of its own, neither ok nor unreadable, so a caller can tell that nothing was
// saved from a save that is damaged. The value is then a default record.
TEST(JsonReaderTest, EmptyTextAndTopLevelNullAreAbsent) {
    for (const char* json : {"", "  \n\t", "null", " null "}) {
        const auto loaded = DataManager::FromJson<Player>(json);
        EXPECT_TRUE(loaded.absent()) << json;
        EXPECT_TRUE(loaded.value == Player{});
    }
    EXPECT_TRUE(DataManager::JsonToList<test::AttributeData>("").absent());
}

// Every text here is well-formed JSON, so the refusal comes from the field types. Numbers are not
// converted from text, booleans or null; 1.5 has a fraction, 2147483648 is one past the int32
// maximum, and 1e39 is beyond the largest float. Records and lists do not stand in for each other,
// and the top level must be an object.
TEST(JsonReaderTest, TypeMismatchesAreUnreadable) {
    const char* cases[] = {
        R"({"playerLevel":"3"})",
        R"({"playerLevel":1.5})",
        R"({"playerLevel":3e9})",
        R"({"playerLevel":2147483648})",
        R"({"playerLevel":-2147483649})",
        R"({"playerLevel":99999999999999999999})",
        R"({"playerLevel":1e400})",
        R"({"playerLevel":true})",
        R"({"playerLevel":null})",
        R"({"playerLevel":[3]})",
        R"({"hasUsedPowerModeRvFree":0})",
        R"({"hasUsedPowerModeRvFree":"true"})",
        R"({"playerName":5})",
        R"({"playerName":false})",
        R"({"playerName":{}})",
        R"({"playerName":["a"]})",
        R"({"lastVisitedArea":"Area2"})",
        R"({"lastVisitedArea":4294967296})",
        R"({"inventory":{"items":{}}})",
        R"({"inventory":{"items":"cash"}})",
        R"({"inventory":[]})",
        R"({"inventory":5})",
        R"({"inventory":{"items":[5]}})",
        R"({"inventory":{"items":[[]]}})",
        R"({"gameSettings":[]})",
        R"({"gameSettings":{"isSFX":null}})",
        R"({"allies":{"allies":[{"hp":true}]}})",
        R"({"allies":{"allies":[{"hp":"fast"}]}})",
        R"({"allies":{"allies":[{"hp":"nan"}]}})",
        R"({"allies":{"allies":[{"hp":1e39}]}})",
        R"({"allies":{"allies":[{"hp":null}]}})",
        R"({"allies":{"allies":[{"hp":{}}]}})",
        R"([])",
        R"(5)",
        R"("text")",
        R"(true)",
    };
    for (const char* json : cases) {
        const auto loaded = DataManager::FromJson<Player>(json);
        EXPECT_TRUE(loaded.unreadable()) << json;
        EXPECT_FALSE(loaded.error.empty()) << json;
        EXPECT_TRUE(loaded.value == Player{}) << json;  // nothing half-read leaks out
    }
    // The reverse mismatch: a single object where a list is expected.
    EXPECT_TRUE(DataManager::JsonToList<test::AttributeData>(R"({"key":"a"})").unreadable());
}

// The path in the error counts list elements from 0, so the second item, whose value is the number
// 5, is items[1].
TEST(JsonReaderTest, ErrorsNameThePlaceAndAreLogged) {
    // Must exist before the load, since it is to catch what the load logs.
    engine::text::LogCapture log;
    const auto loaded = DataManager::FromJson<Player>(R"({"inventory":{"items":[{"key":"a"},{"value":5}]}})");
    ASSERT_TRUE(loaded.unreadable());
    EXPECT_EQ(loaded.error, "inventory.items[1].value: expected text, found a number");
    EXPECT_TRUE(log.Contains("inventory.items[1].value"));
}

// Nested(2) gives "[[]]": balanced, valid JSON whose only difficulty is its depth.
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonReaderTest, HostileInputsAreUnreadableWithoutCrashing) {
    // 20 MiB of the letter a in otherwise valid JSON, so only its size can be the reason for
    // refusal.
    const std::string big = R"({"playerName":")" + std::string(20u << 20, 'a') + R"("})";
    // Groups cut-off text, loose syntax such as comments, single quotes and trailing commas,
    // malformed numbers, extreme nesting, bad UTF-8 and bad escapes. The UTF-8 rows include an
    // overlong form (C0 AF), an encoded surrogate (ED A0 80) and a code point above U+10FFFF (F4
    // 90 80 80). The std::string elements allow built texts and embedded NULs.
    const std::string cases[] = {
        R"({"playerLevel":3,"inventory":{"items":[)",
        R"({"playerLevel":)",
        R"({"playerLevel" 3})",
        R"({playerLevel:3})",
        R"({"playerLevel":3,})",
        R"({'playerLevel':3})",
        R"({"playerLevel":03})",
        R"({"playerLevel":0x10})",
        R"({"allies":{"allies":[{"hp":NaN}]}})",
        R"({"allies":{"allies":[{"hp":Infinity}]}})",
        R"({"playerLevel":3} x)",
        R"({"playerLevel":3}{})",
        R"({/*note*/"playerLevel":3})",
        R"({"unknown":)" + Nested(100000) + "}",
        Nested(100000),
        std::string(100000, '{'),
        R"({"unknown":)" + Nested(200) + "}",
        big,
        "{\"playerName\":\"\xC3\x28\"}",
        "{\"playerName\":\"\xC0\xAF\"}",
        "{\"playerName\":\"\xED\xA0\x80\"}",
        "{\"playerName\":\"\xF4\x90\x80\x80\"}",
        "{\"playerName\":\"\xFF\"}",
        R"({"playerName":"\ud800"})",
        R"({"playerName":"\udc00"})",
        R"({"playerName":"\ud800\u0041"})",
        R"({"playerName":"\x41"})",
        "{\"playerName\":\"line\nbreak\"}",
        std::string("{\"playerName\":\"a\0b\"}", 18),
        std::string("{\"playerLevel\":3}\0{}", 20),  // nothing may follow the value, not even after a NUL
        std::string("{}\0", 3),
        R"({"playerLevel":-})",
        R"({"allies":{"allies":[{"hp":1.}]}})",
        R"({"allies":{"allies":[{"hp":.5}]}})",
        R"({"allies":{"allies":[{"hp":1e}]}})",
        R"({"playerName":"\u12"})",
        "{\"playerName\":\"\xE2\x82\"}",
    };
    for (const std::string& json : cases) {
        const auto loaded = DataManager::FromJson<Player>(json);
        // Cut to 60 bytes so that a failure on one of the huge inputs does not flood the output.
        EXPECT_TRUE(loaded.unreadable()) << json.substr(0, 60);
        EXPECT_FALSE(loaded.error.empty());
    }
}

TEST(JsonReaderTest, DeepButBoundedNestingAndEscapesAreRead) {
    // The record object is one level, so the unknown member may hold kMaxDepth - 1 more.
    const std::size_t inner = JsonReader::kMaxDepth - 1;
    // playerExp follows the nested value, so reading 4 shows that the skip ended at the right
    // bracket.
    const auto deep = DataManager::FromJson<Player>(R"({"unknown":)" + Nested(inner) + R"(,"playerExp":4})");
    ASSERT_TRUE(deep.ok()) << deep.error;
    EXPECT_EQ(deep.value.playerExp, 4);
    // One level more, 65 with the record itself, crosses the limit, although the nesting sits in a
    // member that is ignored.
    const auto tooDeep = DataManager::FromJson<Player>(R"({"unknown":)" + Nested(inner + 1) + "}");
    EXPECT_TRUE(tooDeep.unreadable());
    EXPECT_EQ(tooDeep.error, "nesting is deeper than 64 levels");

    const auto escaped = DataManager::FromJson<Player>(
        R"({"playerName":"\ud83d\ude00 \u00e9\u4e2d \" \\ \/ \b\f\n\r\t \u0000"})");
    ASSERT_TRUE(escaped.ok()) << escaped.error;
    // The length is given because the text ends in a NUL, which a plain C string would lose. The
    // 24 bytes include four for the emoji, which comes from a surrogate pair, two for é and three
    // for 中.
    EXPECT_EQ(escaped.value.playerName, std::string("😀 é中 \" \\ / \b\f\n\r\t \0", 24));
}

TEST(JsonReaderTest, EveryControlCharacterRoundTrips) {
    std::string text;
    // Runs from NUL to DEL, so it also takes in the quote and the backslash; push_back keeps the
    // NUL as an ordinary character.
    for (int c = 0; c < 0x80; ++c) text.push_back(static_cast<char>(c));
    text += "é中😀";
    Player p;
    p.playerName = text;
    const auto loaded = DataManager::FromJson<Player>(DataManager::ToJson(p));
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.value.playerName, text);
}

// Seeded mutations of a valid profile: every outcome is a clean Ok, Absent or Unreadable, and a
// text that reads is written back to a text that reads to the same record.
TEST(JsonReaderTest, MutatedProfilesNeverCrash) {
    const std::string valid = DataManager::ToJson(RichProfile());
    // Mostly JSON punctuation, digits and letters of its literals, so that many edits stay close
    // to valid syntax, plus a NUL and bytes that can break UTF-8.
    static constexpr char kAlphabet[] = "{}[]\",:\\/0123456789.eE+-ntrufalsNI \0\xC3\xA9\xFF\xED";
    // The explicit length keeps the NUL inside the alphabet and drops only the terminator.
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    const auto level = spdlog::get_level();
    spdlog::set_level(spdlog::level::off);  // thousands of expected errors
    std::mt19937 random(8101);
    // Gives an index from 0 to n - 1. n must be at least 1, since n - 1 would wrap round for 0.
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::size_t ok = 0;
    std::size_t unreadable = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = valid;
        const std::size_t edits = 1 + pick(4);
        // Erasing can empty the text, and pick must not be called with a size of 0.
        for (std::size_t e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = pick(text.size());
            switch (pick(5)) {
                case 0:
                    text[at] = alphabet[pick(alphabet.size())];
                    break;
                case 1:
                    text.insert(at, 1, alphabet[pick(alphabet.size())]);
                    break;
                case 2:
                    // Removes up to 8 bytes; erase stops at the end of the text when fewer remain.
                    text.erase(at, 1 + pick(8));
                    break;
                case 3:
                    // Copies a piece of 1 to 24 bytes to another place, which can yield repeated
                    // members or doubled brackets.
                    text.insert(at, text.substr(pick(text.size()), 1 + pick(24)));
                    break;
                default:
                    text[at] = static_cast<char>(pick(256));
                    break;
            }
        }
        const auto loaded = DataManager::FromJson<Player>(text);
        // The mutated text may hold unknown members or other spellings, so it is not compared
        // itself. Its rewritten form must read back and be written again without change.
        if (loaded.ok()) {
            ++ok;
            const std::string again = DataManager::ToJson(loaded.value);
            const auto reloaded = DataManager::FromJson<Player>(again);
            ASSERT_TRUE(reloaded.ok()) << text << " -> " << again << ": " << reloaded.error;
            ASSERT_EQ(DataManager::ToJson(reloaded.value), again) << text;
        } else if (loaded.unreadable()) {
            ++unreadable;
            ASSERT_FALSE(loaded.error.empty()) << text;
        }
    }
    spdlog::set_level(level);
    // Guards against an empty success: if the edits nearly always broke the text, or hardly ever
    // did, one of the two branches above would go almost untested.
    EXPECT_GT(ok, 100u);
    EXPECT_GT(unreadable, 1000u);
}

}  // namespace
}  // namespace tavrin
