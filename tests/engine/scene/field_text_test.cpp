// Fields addressed as "Object/Type.field" text: reading, writing, and the refusals, as a script would.
#include <string>

#include "engine/scene/field_text.h"
#include "tests/engine/scene/scene_fixture.h"

namespace {

using scene_test::Probe;

// GoogleTest builds a new fixture for each TEST_F, so what one test writes into this scene never
// reaches another. The name "Body.001" has a dot in it, so an address cannot simply be cut at its
// first dot.
class FieldTextTest : public scene_test::SceneTest {
  protected:
    // GoogleTest's fatal ASSERT macros do not work in a constructor, so a failed load is recorded
    // with EXPECT and the test body still runs. Other carries its Marker before its Probe, which
    // gives the lookups by component order something to choose between.
    FieldTextTest() {
        EXPECT_TRUE(LoadText(R"({
          "objects": [
            { "name": "Hero", "children": [ { "name": "Body.001", "components": [ { "type": "Probe", "fields": {
                "i32": 3, "numbers": [10, 20], "entries": [ {"weight": 2} ], "target": "Hero",
                "peer": "Other" } } ] } ] },
            { "name": "Other", "components": [ { "type": "Marker" }, { "type": "Probe" } ] },
            { "name": "Keeper", "persistent": true, "components": [ { "type": "Probe", "fields": { "s": "kept" } } ] }
          ]
        })"));
    }
    std::string Text(const std::string& address) {
        std::string error;
        // The first engine is the namespace and the second the fixture's member. Before "::" the
        // compiler looks only for namespaces and types, so the shared name is not ambiguous.
        const auto text = engine::GetFieldText(engine, address, &error);
        EXPECT_TRUE(text.has_value()) << address << ": " << error;
        return text.value_or("<none>");
    }
};

// The rows mix values set by the scene text, such as i32 and numbers, with values the text leaves
// out, such as s and v3, which read as Probe's own defaults.
TEST_F(FieldTextTest, ReadsFieldsAsText) {
    struct Row {
        const char* address;
        const char* text;
    };
    // A list or record reads as a summary, and its parts need a longer address: numbers holds [10,
    // 20], so ".count" gives 2 and the zero-based "[1]" gives 20. The scene gives peer as plain
    // "Other", but a component reference reads back with its type, as "Other:Probe".
    const Row rows[] = {
        {"Hero/Body.001/Probe.i32", "3"},
        {"Hero/Body.001/Probe.flag", "false"},
        {"Hero/Body.001/Probe.f", "0"},
        {"Hero/Body.001/Probe.s", "default"},
        {"Hero/Body.001/Probe.os", "set"},
        {"Hero/Body.001/Probe.v3", "(1, 1, 1)"},
        {"Hero/Body.001/Probe.q", "(0, 0, 0, 1)"},
        {"Hero/Body.001/Probe.c", "#FFFFFFFF"},
        {"Hero/Body.001/Probe.target", "Hero"},
        {"Hero/Body.001/Probe.peer", "Other:Probe"},
        {"Hero/Body.001/Probe.anyComponent", "null"},
        {"Hero/Body.001/Probe.stats", "{...}"},
        {"Hero/Body.001/Probe.stats.weight", "1"},
        {"Hero/Body.001/Probe.extra", "null"},
        {"Hero/Body.001/Probe.numbers", "[2 items]"},
        {"Hero/Body.001/Probe.numbers.count", "2"},
        {"Hero/Body.001/Probe.numbers[1]", "20"},
        {"Hero/Body.001/Probe.entries[0].weight", "2"},
        {"Hero/Body.001/Probe.entries.count", "1"},
        {"Keeper/Probe.s", "kept"},  // persistent objects are found too
    };
    for (const Row& row : rows) EXPECT_EQ(Text(row.address), row.text) << row.address;
}

// Each row writes one field and reads it back as text, so parsing and formatting are checked
// together.
TEST_F(FieldTextTest, WritesFieldsFromText) {
    struct Row {
        const char* address;
        const char* input;
        const char* readBack;
    };
    // The rows run in order on one scene, so a later row starts from what an earlier one wrote:
    // target becomes Other before null clears it. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, so it survives only if i64 is never passed through one. A colour given as three
    // numbers gets full alpha: "0, 1, 0" reads back as #00FF00FF.
    const Row rows[] = {
        {"Hero/Body.001/Probe.flag", "true", "true"},
        {"Hero/Body.001/Probe.i32", " -42 ", "-42"},
        {"Hero/Body.001/Probe.i64", "9007199254740993", "9007199254740993"},
        {"Hero/Body.001/Probe.f", "2.5", "2.5"},
        {"Hero/Body.001/Probe.d", "0.1", "0.1"},
        {"Hero/Body.001/Probe.s", "two words", "two words"},
        {"Hero/Body.001/Probe.os", "null", "null"},
        {"Hero/Body.001/Probe.mood", "2", "2"},
        {"Hero/Body.001/Probe.v2", "(1.5, -2)", "(1.5, -2)"},
        {"Hero/Body.001/Probe.v3", "1,2,3", "(1, 2, 3)"},
        {"Hero/Body.001/Probe.q", "0,0,0,1", "(0, 0, 0, 1)"},
        {"Hero/Body.001/Probe.c", "#FF000080", "#FF000080"},
        {"Hero/Body.001/Probe.c", "0, 1, 0", "#00FF00FF"},
        {"Hero/Body.001/Probe.numbers[0]", "7", "7"},
        {"Hero/Body.001/Probe.entries[0].count", "5", "5"},
        {"Hero/Body.001/Probe.target", "Other", "Other"},
        {"Hero/Body.001/Probe.target", "null", "null"},
        {"Hero/Body.001/Probe.anyComponent", "Other:Marker", "Other:Marker"},
        {"Hero/Body.001/Probe.anyComponent", "Other", "Other:Marker"},  // the first that fits
        {"Hero/Body.001/Probe.peer", "Keeper", "Keeper:Probe"},
        {"Hero/Body.001/Probe.peer", "null", "null"},
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_TRUE(engine::SetFieldText(engine, row.address, row.input, &error))
            << row.address << ": " << error;
        EXPECT_EQ(Text(row.address), row.readBack) << row.address;
    }
    // Euler degrees in, the same rotation out.
    ASSERT_TRUE(engine::SetFieldText(engine, "Hero/Body.001/Probe.q", "0, 90, 0"));
    // Three numbers are taken as Euler degrees, while the four in the table above are the
    // quaternion's own members. Degrees to quaternion and back rounds in float, hence the
    // tolerance.
    const engine::Quaternion q = Get<Probe>("Hero/Body.001")->q;
    EXPECT_NEAR(q.EulerAngles().y, 90.0f, 1e-3f);
}

// The rows go from addresses that do not parse, through objects, components and fields that are
// not found, to values that do not suit the field.
TEST_F(FieldTextTest, RefusalsSayWhyAndChangeNothing) {
    struct Row {
        const char* address;
        const char* input;
        const char* error;
    };
    // Each error is only a fragment of the full message. numbers has two items, so [2] is the
    // first index past the end, and extra is null, so it has no count to reach. 99999999999 is a
    // whole number but lies above the 32-bit limit of 2147483647.
    const Row rows[] = {
        {"Probe.i32", "1", "not an address of the form Object/Type.field"},
        {"Hero/Body.001/Probe", "1", "not an address of the form Object/Type.field"},
        {"Hero/Body.001/Probe.", "1", "not an address of the form Object/Type.field"},
        {"Nobody/Probe.i32", "1", "no object \"Nobody\""},
        {"Hero/Spinner.degreesPerSecond", "1,2,3", "has no Spinner component"},
        {"Hero/Body.001/Probe.missing", "1", "has no field \"missing\""},
        {"Hero/Body.001/Probe.numbers[2]", "1", "has no field"},
        {"Hero/Body.001/Probe.extra.count", "1", "has no field"},
        {"Hero/Body.001/Probe.numbers[x]", "1", "has no field"},
        {"Hero/Body.001/Probe.i32", "1.5", "expected a 32-bit integer"},
        {"Hero/Body.001/Probe.i32", "99999999999", "expected a 32-bit integer"},
        {"Hero/Body.001/Probe.flag", "yes", "expected true or false"},
        {"Hero/Body.001/Probe.f", "fast", "expected a number"},
        {"Hero/Body.001/Probe.v3", "1,2", "expected three numbers"},
        {"Hero/Body.001/Probe.q", "1,2", "expected Euler degrees"},
        {"Hero/Body.001/Probe.c", "#GG0000", "expected \"#RRGGBB\""},
        {"Hero/Body.001/Probe.numbers", "1", "a list cannot be set from text"},
        {"Hero/Body.001/Probe.numbers.count", "1", "the count of a list is read only"},
        {"Hero/Body.001/Probe.stats", "1", "a record cannot be set from text"},
        {"Hero/Body.001/Probe.target", "Nobody", "no object \"Nobody\""},
        {"Hero/Body.001/Probe.peer", "Hero", "has no component of the field's type"},
        {"Hero/Body.001/Probe.peer", "Other:Marker", "does not fit this field"},
        {"Hero/Body.001/Probe.peer", "Other:Spinner", "has no Spinner component"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.address) + " <- " + row.input);
        // This stays empty when the address cannot be read. If a refused write made such an
        // address readable, for instance by creating extra, the comparison below would see new
        // text against an empty string and fail.
        std::string before;
        if (const auto text = engine::GetFieldText(engine, row.address)) before = *text;
        std::string error;
        EXPECT_FALSE(engine::SetFieldText(engine, row.address, row.input, &error));
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        if (const auto text = engine::GetFieldText(engine, row.address)) {
            EXPECT_EQ(*text, before);
        }
    }
}

}  // namespace
