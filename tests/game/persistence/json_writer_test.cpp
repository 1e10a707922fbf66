// The save-format writer: the profile byte for byte, float and string text, skipped references and loops.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "game/persistence/data_manager.h"
#include "game/persistence/json_writer.h"
#include "tests/game/persistence/profile_record.h"

namespace tavrin {
namespace {

using test::ExampleProfile;
using test::kExampleProfileJson;

// Runs records through the save writer and compares the text exactly, so member order, spacing and
// number format are all pinned. Each record lists its members in a Fields method that hands the
// visitor a key and a reference, and the output follows the order of those calls. Most tests go
// through DataManager's entry points; the position test calls JsonWriter::AppendString directly.
// The tests share no state and can run in any order. The profile's expected text sits beside the
// record in profile_record.h, so a format change has to be made there too.
TEST(JsonWriterTest, ExampleProfileIsWrittenByteForByte) {
    EXPECT_EQ(DataManager::ToJson(ExampleProfile()), kExampleProfileJson);
}

// Every character that needs care, at every place of texts long and short enough to fall on each byte of
// the writer's eight-byte scan and in its tail: the rest of the text is copied as is around it.
TEST(JsonWriterTest, EscapesAreFoundAtEveryPosition) {
    // Space (0x20) is the first code after the control range and '!' (0x21) sits just below the
    // quote (0x22), so both are boundary values that must pass unescaped. A lone 0xff cannot occur
    // in UTF-8 and becomes U+FFFD, the bytes EF BF BD, while the valid two-byte letter is kept.
    const struct {
        const char* raw;
        const char* written;
    } specials[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\n", "\\n"},
        {"\x01", "\\u0001"},
        {"\x1f", "\\u001f"},
        {"\xc3\xa9", "\xc3\xa9"},
        {"\xff", "\xef\xbf\xbd"},
        {"\x7f", "\x7f"},
        {" ", " "},
        {"!", "!"},
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Length 19 plus a one-byte special makes 20 bytes: two full blocks of eight and a tail of
    // four.
    for (std::size_t length = 0; length <= 19; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const auto& c : specials) {
                // The special goes in between two slices of the letters: length 5 and position 2
                // give "ab", the special, then "cde". At position 0 or at the full length one
                // slice is empty, which puts the special first or last.
                const std::string before = letters.substr(0, at);
                const std::string after = letters.substr(at, length - at);
                // The leading x shows that AppendString adds to the text already there and writes
                // both quotes itself.
                std::string out = "x";
                JsonWriter::AppendString(out, before + c.raw + after);
                EXPECT_EQ(out, "x\"" + before + c.written + after + "\"")
                    << length << " " << at << " " << c.raw;
            }
        }
    }
}

// An empty optional and an empty shared_ptr keep their key and write null, unlike a loop or an
// engine reference, whose key is dropped. The two skins have default texts in Player, so they are
// not null here.
TEST(JsonWriterTest, NewRecordWritesNullsForEmptyTextsAndRecords) {
    EXPECT_EQ(
        DataManager::ToJson(test::Player{}),
        R"({"playerId":null,"playerName":null,"playerLevel":0,"playerExp":0,"hasUsedPowerModeRvFree":false,)"
        R"("inventory":null,"attributes":null,"lastVisitedArea":0,"allies":null,)"
        R"("activeHumanSkin":"default","activeShipSkin":"defaultShip","gameSettings":null})");
}

TEST(JsonWriterTest, ListAndBackendFormsUseTheSameWriter) {
    const std::vector<test::AttributeData> list = {test::Entry("a", "1"), {std::nullopt, "x", "n"}};
    EXPECT_EQ(DataManager::ListToJson(list),
              R"([{"key":"a","value":"1","name":null},{"key":null,"value":"x","name":"n"}])");
    EXPECT_EQ(DataManager::ToBackendJson(ExampleProfile()), kExampleProfileJson);
    // An empty list is written as an empty array, not as null.
    EXPECT_EQ(DataManager::ListToJson(std::vector<test::AttributeData>{}), "[]");
}

struct FloatRecord {
    float value = 0;
    void Fields(engine::FieldVisitor& v) { v("value", value); }
};

// Plain notation holds from 1e-5 up to below 1e15, and whole numbers get ".0"; outside that range
// the exponent has a sign and at least two digits. The digits are just enough to read the same
// float back, so the smallest denormal is 1E-45. The literal 16777217 is 2^24 + 1, which a float
// cannot hold, so it is already 16777216 before writing. NaN and the infinities are quoted because
// JSON has no number for them.
TEST(JsonWriterTest, FloatText) {
    const struct {
        float value;
        const char* json;
    } cases[] = {
        {0.1f, "0.1"},
        {100.0f, "100.0"},
        {1e20f, "1E+20"},
        {-0.0f, "-0.0"},
        {0.0f, "0.0"},
        {1.5e-7f, "1.5E-07"},
        {3e9f, "3000000000.0"},
        {1e15f, "1E+15"},
        {1e14f, "100000000000000.0"},
        {1e-5f, "0.00001"},
        {1e-6f, "1E-06"},
        {-1e20f, "-1E+20"},
        {1.2345679e17f, "1.2345679E+17"},
        {16777217.0f, "16777216.0"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {std::numeric_limits<float>::min(), "1.1754944E-38"},
        {-2.5f, "-2.5"},
        {std::numeric_limits<float>::max(), "3.4028235E+38"},
        {std::numeric_limits<float>::quiet_NaN(), R"("NaN")"},
        {std::numeric_limits<float>::infinity(), R"("Infinity")"},
        {-std::numeric_limits<float>::infinity(), R"("-Infinity")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataManager::ToJson(FloatRecord{c.value}), std::string(R"({"value":)") + c.json + "}")
            << c.json;
    }
}

struct WideRecord {
    int64_t big = 0;
    double precise = 0;
    engine::Vector2 v2;
    engine::Vector3 v3;
    engine::Quaternion rotation;
    engine::Color tint;
    void Fields(engine::FieldVisitor& v) {
        v("big", big);
        v("precise", precise);
        v("v2", v2);
        v("v3", v3);
        v("rotation", rotation);
        v("tint", tint);
    }
};

TEST(JsonWriterTest, WideNumbersAndVectors) {
    WideRecord r;
    // The lowest int64_t has no positive counterpart, so code that negated it before writing the
    // digits would overflow.
    r.big = std::numeric_limits<int64_t>::min();
    r.precise = 0.1;
    r.v2 = {1, 0.5f};
    // Vector parts must be written as floats: widened to double first, 3e-6f would show extra
    // digits instead of 3E-06. The rotation is left unset, so the expected w of 1 comes from the
    // quaternion's default.
    r.v3 = {1, 2, 3e-6f};
    r.tint = {1, 0, 0.25f, 1};
    EXPECT_EQ(DataManager::ToJson(r),
              R"({"big":-9223372036854775808,"precise":0.1,"v2":{"x":1.0,"y":0.5},)"
              R"("v3":{"x":1.0,"y":2.0,"z":3E-06},"rotation":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},)"
              R"("tint":{"r":1.0,"g":0.0,"b":0.25,"a":1.0}})");
    // Doubles follow the same style, and a three-digit exponent needs no padding. Searching for
    // one key keeps these checks apart from the rest of the record.
    r.precise = 1e300;
    EXPECT_NE(DataManager::ToJson(r).find(R"("precise":1E+300,)"), std::string::npos);
    r.precise = 100;
    EXPECT_NE(DataManager::ToJson(r).find(R"("precise":100.0,)"), std::string::npos);
}

struct TextRecord {
    std::string text;
    void Fields(engine::FieldVisitor& v) { v("text", text); }
};

TEST(JsonWriterTest, StringEscaping) {
    // The input is a std::string because one case holds a NUL in the middle: the length 5 covers
    // n, u, l, NUL and x, where a plain C string would stop after three. Broken UTF-8 gets one
    // replacement per bad byte here, so the three bytes of the surrogate give three, and a lead
    // byte cut off at the end gives one.
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"quote\" backslash\\ slash/", R"("quote\" backslash\\ slash/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
        {"é中😀", "\"é中😀\""},
        {"bad\xFFutf8\xC3", "\"bad\xEF\xBF\xBDutf8\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // an encoded surrogate is not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataManager::ToJson(TextRecord{c.text}), std::string(R"({"text":)") + c.json + "}")
            << c.json;
    }
}

// Shared pointers let a node point back to itself or to a parent, which a plain recursive writer
// would follow without end.
struct Node {
    std::string name;
    std::shared_ptr<Node> next;
    std::vector<std::shared_ptr<Node>> children;
    void Fields(engine::FieldVisitor& v) {
        v("name", name);
        v("next", next);
        v("children", children);
    }
};

TEST(JsonWriterTest, RecordsOnTheCurrentPathAreLeftOut) {
    auto a = std::make_shared<Node>();
    a->name = "a";
    a->next = a;
    // The root itself counts as on the path, so its link to itself loses the key as well as the
    // value.
    EXPECT_EQ(DataManager::ToJson(*a), R"({"name":"a","children":[]})");

    auto b = std::make_shared<Node>();
    b->name = "b";
    a->next = b;
    b->next = a;
    // While b's list is written both a and b are still open, so those two elements are skipped
    // without a null in their place, and just the new node remains.
    b->children = {a, b, std::make_shared<Node>()};
    EXPECT_EQ(
        DataManager::ToJson(*a),
        R"({"name":"a","next":{"name":"b","children":[{"name":"","next":null,"children":[]}]},"children":[]})");

    // The same record twice side by side is not a loop: both copies are written.
    auto shared = std::make_shared<Node>();
    shared->name = "s";
    Node parent;
    parent.children = {shared, shared};
    EXPECT_EQ(DataManager::ToJson(parent),
              R"({"name":"","next":null,"children":[{"name":"s","next":null,"children":[]},)"
              R"({"name":"s","next":null,"children":[]}]})");
    // Nodes that own each other in a ring never reach a use count of zero, so the links are cut by
    // hand to let them be freed.
    a->next.reset();
    b->next.reset();
    b->children.clear();
}

struct Inner {
    int32_t value = 7;
    void Fields(engine::FieldVisitor& v) { v("value", value); }
};

struct Outer {
    Inner inner;  // shares the outer record's address
    engine::Ref<engine::GameObject> target;
    void Fields(engine::FieldVisitor& v) {
        v("inner", inner);
        v("target", target);
    }
};

// The inner record starts where the outer one does, so a loop check that went by address alone
// would take it for the outer record and drop it.
TEST(JsonWriterTest, FirstMemberRecordIsWrittenAndReferencesAreNotSaved) {
    EXPECT_EQ(DataManager::ToJson(Outer{}), R"({"inner":{"value":7}})");
}

}  // namespace
}  // namespace tavrin
