// Scene files: objects and their members, field values of every kind, references, and what happens to
// values, members and files that are wrong.
#include <cmath>
#include <string>

#include "engine/scene/field_text.h"
#include "engine/text/log.h"
#include "tests/engine/scene/scene_fixture.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using engine::text::LogCapture;
using scene_test::Marker;
using scene_test::Mood;
using scene_test::Probe;

// The tolerance applies to each axis separately and is absolute, which suits the small coordinates
// used here and absorbs the rounding of rotated and scaled positions.
void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Same rotation (q and -q are one rotation).
void ExpectSameRotation(Quaternion a, Quaternion b) {
    // For unit quaternions this is the cosine of half the angle between the rotations, so 1 or -1
    // means no difference. A tolerance of 1e-5 lets through about half a degree. A quaternion that
    // is not of unit length scales the result and normally fails as well.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

// Adds nothing to SceneTest except a suite name; each test supplies its own scene text or files.
class JsonSceneLoaderTest : public scene_test::SceneTest {};

// Covers the different spellings a transform member may have (one number, an array, an object with
// named members) and what an object gets when its members are left out.
TEST_F(JsonSceneLoaderTest, ObjectMembersBuildTheHierarchy) {
    ASSERT_TRUE(LoadText(R"({
      "objects": [
        { "name": "Root", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
          "scale": 2,
          "children": [
            { "name": "Child", "position": {"z": 5}, "scale": [1, 2, 3],
              "rotation": {"x": 0, "y": 0, "z": 0.70710678, "w": 0.70710678},
              "children": [ { "name": "Leaf", "active": false } ] }
          ] },
        { "name": "Second" },
        {}
      ]
    })"));
    // Roots come back in file order. The empty entry {} still makes an object, with the default
    // name "GameObject", so there are three.
    const auto roots = engine.activeScene().RootObjects();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0]->name(), "Root");
    EXPECT_EQ(roots[1]->name(), "Second");
    EXPECT_EQ(roots[2]->name(), "GameObject");

    GameObject* root = Find("Root");
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), 8);
    ExpectNear(root->transform().localPosition(), {1, 2, 3});
    // A single number scales all three axes alike, so 2 becomes (2, 2, 2).
    ExpectNear(root->transform().localScale(), {2, 2, 2});
    ExpectSameRotation(root->transform().localRotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(Find("Second")->tag(), "Untagged");

    // Position {"z": 5} leaves x and y at 0. The rotation with four members is read as a
    // quaternion: 0.7071 is both the sine and cosine of 45 degrees, half the angle, so it turns 90
    // degrees about Z. The root's scale of 2 makes the child's z of 5 into the 10 in the world
    // position below.
    GameObject* child = Find("Root/Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), root);
    ExpectNear(child->transform().localPosition(), {0, 0, 5});
    ExpectNear(child->transform().localScale(), {1, 2, 3});
    ExpectSameRotation(child->transform().localRotation(), Quaternion::Euler(0, 0, 90));
    // Local values compose with the parent: +Z of the child lands on +X of the turned, scaled root.
    ExpectNear(child->transform().position(), {1 + 10, 2, 3});

    // A path lookup also reaches inactive objects. The flag belongs to the leaf alone, so its
    // parent stays active.
    GameObject* leaf = Find("Root/Child/Leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(leaf->activeSelf());
    EXPECT_TRUE(child->activeSelf());
}

// P comes first in the file yet refers to Other and Root/Child, which are defined after it, so
// references can be resolved only once all the objects exist.
TEST_F(JsonSceneLoaderTest, FieldsOfEveryKindAreRead) {
    ASSERT_TRUE(LoadText(R"({
      "objects": [
        { "name": "P", "components": [ { "type": "Probe", "fields": {
            "flag": true, "i32": -7, "i64": 9007199254740993, "f": 1.5, "d": 0.1, "s": "hi", "os": null,
            "mood": 2, "v2": [1, 2], "v3": {"y": 3}, "q": [0, 90, 0], "c": "#FF000080",
            "target": "Root/Child", "peer": "Other", "anyComponent": "Root/Child:Marker",
            "stats": {"weight": 2.5, "owner": "Root"}, "extra": {"count": 3}, "numbers": [1, 2, 3],
            "entries": [ {"weight": 4}, {"owner": "Root/Child"} ], "targets": ["Root", "Other", null] } } ] },
        { "name": "Other", "components": [ { "type": "Marker" }, { "type": "Probe", "fields": {"i32": 5} } ] },
        { "name": "Root", "children": [ { "name": "Child", "components": [ { "type": "Marker" } ] } ] }
      ]
    })"));
    const Probe& p = *Get<Probe>("P");
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.i32, -7);
    // 2^53 + 1 has no exact double, so this equality fails if the loader reads the integer as a
    // floating-point number.
    EXPECT_EQ(p.i64, 9007199254740993);
    EXPECT_EQ(p.f, 1.5f);
    // Exact equality holds because the JSON text and the C++ literal both round to the double
    // nearest to 0.1.
    EXPECT_EQ(p.d, 0.1);
    EXPECT_EQ(p.s, "hi");
    EXPECT_FALSE(p.os.has_value());
    EXPECT_EQ(p.mood, Mood::Furious);
    EXPECT_EQ(p.v2.x, 1.0f);
    EXPECT_EQ(p.v2.y, 2.0f);
    ExpectNear(p.v3, {1, 3, 1});  // members left out keep their value
    ExpectSameRotation(p.q, Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(p.c.r, 1.0f);
    EXPECT_EQ(p.c.g, 0.0f);
    // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(p.c.a, 128.0f / 255.0f, 1e-6f);

    GameObject* root = Find("Root");
    GameObject* child = Find("Root/Child");
    EXPECT_EQ(p.target.Get(), child);
    EXPECT_EQ(p.peer.Get(), Get<Probe>("Other"));  // the first component that fits, past the Marker
    EXPECT_EQ(p.anyComponent.Get(), child->GetComponent<Marker>());
    EXPECT_EQ(p.stats.weight, 2.5f);
    EXPECT_EQ(p.stats.owner.Get(), root);
    // An object value fills the optional. The text gives only count, so weight keeps the record's
    // default of 1. The ASSERT stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(p.extra.has_value());
    EXPECT_EQ(p.extra->count, 3);
    EXPECT_EQ(p.extra->weight, 1.0f);
    EXPECT_EQ(p.numbers, (std::vector<int32_t>{1, 2, 3}));
    // List entries start from defaults too: the second names only an owner, so its weight is 1 and
    // not the first entry's 4.
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.entries[0].weight, 4.0f);
    EXPECT_EQ(p.entries[1].weight, 1.0f);
    EXPECT_EQ(p.entries[1].owner.Get(), child);
    // A null in a list of references keeps its place as an empty reference, so the size is three
    // and later indices would not shift.
    ASSERT_EQ(p.targets.size(), 3u);
    EXPECT_EQ(p.targets[0].Get(), root);
    EXPECT_EQ(p.targets[1].Get(), Find("Other"));
    EXPECT_EQ(p.targets[2].Get(), nullptr);
}

// Each case loads a scene with exactly one bad value. The load must succeed, log the reason and
// its position, and leave the field as a fresh Probe has it.
TEST_F(JsonSceneLoaderTest, WrongValuesAreLoggedAndLeaveTheFieldUnchanged) {
    struct Case {
        const char* field;
        const char* json;
        const char* message;
    };
    // The json column is pasted in as raw JSON, so strings carry their own quotes. A value is
    // taken whole or not at all: {"y": 2, "w": 1} is refused for w, and the valid y is not applied
    // either. 3000000000 is a proper integer but exceeds 2147483647.
    const Case cases[] = {
        {"flag", "1", "expected true or false"},
        {"i32", "1.5", "expected an integer"},
        {"i32", "3000000000", "does not fit in 32 bits"},
        {"mood", "2.0", "enumerations are written as their number"},
        {"f", "\"1\"", "expected a number"},
        {"s", "3", "expected a string"},
        {"os", "false", "expected a string or null"},
        {"v2", "[1, 2, 3]", "expected an array of 2 numbers"},
        {"v3", "[1, 2]", "expected an array of 3 numbers"},
        {"v3", "{\"y\": 2, \"w\": 1}", "unknown member \"w\""},
        {"v3", "[1, \"2\", 3]", "element 1 is a string"},
        {"q", "{\"x\": 0, \"y\": 0, \"z\": 0}", "expected all of the members"},
        {"c", "\"red\"", "expected \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"c", "[1, 0]", "expected an array of 3 to 4 numbers"},
        {"numbers", "5", "expected an array"},
        {"stats", "[]", "expected an object"},
        {"extra", "3", "expected an object or null"},
        {"peer", "5", "expected a path"},
        {"peer", "{\"type\": \"Probe\"}", "needs a \"path\""},
        {"peer", "\"Other:\"", "names no component type"},
        {"target", "{\"path\": \"Other\"}", "expected a path or null"},
    };
    Probe defaults;  // never attached: only its field values are read
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.json);
        // Declared inside the loop so that each case sees only its own messages; one capture for
        // the whole loop would let an earlier case's message satisfy a later one.
        LogCapture log;
        // Other comes first, which puts P at index 1 and explains the /objects/1 in the expected
        // position. It also gives the path cases a real object, so they fail on their form and not
        // on a missing target.
        ASSERT_TRUE(LoadText(std::string(R"({"objects": [ {"name": "Other"}, {"name": "P", "components": [
            {"type": "Probe", "fields": {")") +
                             c.field + "\": " + c.json + "}}]}]}"));
        EXPECT_TRUE(log.Contains(c.message)) << (log.Lines().empty() ? "nothing logged" : log.Lines().back());
        EXPECT_TRUE(log.Contains("scenes/Test.json at /objects/1/components/0/fields/"))
            << "the message names where";
        Probe* p = Get<Probe>("P");
        ASSERT_NE(p, nullptr);
        const std::string name = c.field;
        // Looking the field up by name on both probes and comparing text lets one check serve
        // every kind of field, with no code for each type.
        const auto before = engine::FindField(defaults, name);
        const auto after = engine::FindField(*p, name);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(engine::FieldToText(*after), engine::FieldToText(*before));
    }
}

// These references are well formed but lead nowhere usable, so unlike the wrong values above they
// can be judged only when the objects are looked up.
TEST_F(JsonSceneLoaderTest, ReferencesThatMissAreLoggedAndLeftEmpty) {
    struct Case {
        const char* json;
        const char* message;
    };
    // peer accepts only a Probe. Root/Child has just a Marker, and "Other:Marker" names a
    // component that exists but is of the wrong type. The last two rows are the short and long
    // spelling of one reference and must give the same message.
    const Case cases[] = {
        {"\"Nowhere\"", "no object at path \"Nowhere\""},
        {"\"Root/Missing\"", "no object at path \"Root/Missing\""},
        {"\"Root/Child\"", "has no component of the field's type"},
        {"\"Other:Marker\"", "a Marker component does not fit this field"},
        {"\"Root:Probe\"", "\"Root\" has no Probe component"},
        {"{\"path\": \"Root\", \"type\": \"Probe\"}", "\"Root\" has no Probe component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        ASSERT_TRUE(LoadText(std::string(R"({"objects": [
            {"name": "Root", "children": [{"name": "Child", "components": [{"type": "Marker"}]}]},
            {"name": "Other", "components": [{"type": "Marker"}, {"type": "Probe"}]},
            {"name": "P", "components": [{"type": "Probe", "fields": {"peer": )") +
                             c.json + "}}]}]}"));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_TRUE(log.Contains("field \"peer\""));
        EXPECT_EQ(Get<Probe>("P")->peer.Get(), nullptr);
    }
}

// One scene holds all the mistakes at once, which also shows that skipping one entry does not stop
// the reading of those after it.
TEST_F(JsonSceneLoaderTest, UnknownTypesMembersAndFieldsAreSkippedNotFatal) {
    LogCapture log;
    ASSERT_TRUE(LoadText(R"({
      "objects": [
        { "name": "A", "colour": "red",
          "components": [ { "type": "NoSuchComponent", "fields": {"x": 1} },
                          { "type": "Probe", "fields": {"i32": 4, "nope": 1, "stats": {"weight": 2, "height": 3}} },
                          { "fields": {"i32": 1} },
                          { "type": "Marker", "colour": 1 } ],
          "children": [ { "name": "Kid", "persistent": true }, 7 ] },
        { "name": "B", "layer": 40 },
        { "name": "C/D" }
      ],
      "lighting": {}
    })"));
    // Positions count from zero, so the stray 7 after Kid is /objects/0/children/1. A field inside
    // a record is named by its full path, as in "stats.height".
    EXPECT_TRUE(log.Contains("unknown component type \"NoSuchComponent\"; skipped"));
    EXPECT_TRUE(log.Contains("unknown object member \"colour\""));
    EXPECT_TRUE(log.Contains("unknown component member \"colour\""));
    EXPECT_TRUE(log.Contains("a component needs a \"type\""));
    EXPECT_TRUE(log.Contains("Probe field \"nope\": no such field"));
    EXPECT_TRUE(log.Contains("Probe field \"stats.height\": no such field"));
    EXPECT_TRUE(log.Contains("only a root object can be persistent"));
    EXPECT_TRUE(log.Contains("at /objects/0/children/1: an object entry must be a JSON object"));
    EXPECT_TRUE(log.Contains("expected a layer number 0..31"));
    EXPECT_TRUE(log.Contains("unknown scene member \"lighting\""));
    EXPECT_TRUE(log.Contains("/objects/2/name: an object name with '/' cannot be reached by a path"));

    GameObject* a = Find("A");
    ASSERT_NE(a, nullptr);
    // Of the four component entries, the unknown type and the one without a type are dropped.
    // Unknown members or fields do not cost the other two their place, and the good values beside
    // them are still set.
    ASSERT_EQ(a->components().size(), 2u);
    EXPECT_EQ(a->GetComponent<Probe>()->i32, 4);
    EXPECT_EQ(a->GetComponent<Probe>()->stats.weight, 2.0f);
    EXPECT_NE(a->GetComponent<Marker>(), nullptr);
    EXPECT_NE(Find("A/Kid"), nullptr);
    // 40 lies outside 0..31, so the layer keeps its default of 0.
    EXPECT_EQ(Find("B")->layer(), 0);
    // Kid was built under A as usual; only its persistent flag was ignored, so nothing moved to
    // the persistent scene.
    EXPECT_EQ(engine.persistentScene().ObjectCount(), 0u);
}

TEST_F(JsonSceneLoaderTest, BrokenFilesFailTheLoadAndKeepTheSceneThatWasThere) {
    // Missing is listed but has no file, while NotListed below is absent from the list, so the two
    // fail at different stages with different messages.
    BuildList({"Good", "Broken", "NotAnObject", "Missing", "UsesBrokenTemplate"});
    Write("scenes/Good.json", R"({
      // Comments are allowed in scene files.
      "objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]  /* one object */
    })");
    // The text breaks off after one complete object, so a loader that built objects while parsing
    // would leave Half behind.
    Write("scenes/Broken.json", "{\"objects\": [ {\"name\": \"Half\"}, ");
    Write("scenes/NotAnObject.json", "[1, 2]");
    // The scene file itself is valid JSON and its first object is sound. The broken template must
    // still fail the whole load, leaving neither Before nor After.
    Write("scenes/UsesBrokenTemplate.json",
          R"({"objects": [{"name": "Before"}, {"template": "Cracked"}, {"name": "After"}]})");
    Write("templates/Cracked.json", "{\"name\": \"Cracked\" \"components\": []}");
    ASSERT_TRUE(engine.LoadSceneNow("Good"));
    // Kept as a plain pointer so that the loop can tell the same Probe from an equal one made by
    // loading Good again.
    Probe* keeper = Get<Probe>("Keeper");

    struct Case {
        const char* scene;
        const char* message;
    };
    const Case cases[] = {
        {"Broken", "scenes/Broken.json: malformed JSON"},
        {"NotAnObject", "a scene file holds one JSON object"},
        {"Missing", "scenes/Missing.json: cannot read the scene file"},
        {"UsesBrokenTemplate", "templates/Cracked.json: malformed JSON"},
        {"NotListed", "is not in the build list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        std::string error;
        EXPECT_FALSE(engine.LoadSceneNow(c.scene, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(engine.activeScene().name(), "Good");
        EXPECT_EQ(Get<Probe>("Keeper"), keeper);
        // Good holds a single object, so any other count means that parts of the failed scene got
        // in.
        EXPECT_EQ(engine.activeScene().ObjectCount(), 1u);
        EXPECT_FALSE(keeper->destroyed);
    }
    // The same through the end-of-frame load.
    EXPECT_TRUE(engine.LoadScene("Broken"));
    // LoadScene accepted the request because Broken is in the build list. The bad file comes to
    // light only when the change is carried out at the end of this frame, and the old scene must
    // survive that as well.
    engine.RunFrames(1);
    EXPECT_EQ(engine.activeScene().name(), "Good");
    EXPECT_EQ(Get<Probe>("Keeper"), keeper);
}

TEST_F(JsonSceneLoaderTest, BuildListKeepsOrderAndSkipsBadNames) {
    LogCapture log;
    // Names with a folder, such as "Levels/One", are allowed. The three refused entries are a path
    // that climbs out of the folder, a number and an absolute path, which matches the count of
    // three below.
    Write("scenes/build.json", R"({"scenes": ["Menu", "Levels/One", "../Outside", 3, "/abs", "Game"]})");
    EXPECT_EQ(loader->BuildList(), (std::vector<std::string>{"Menu", "Levels/One", "Game"}));
    EXPECT_EQ(log.Count("expected a scene name; skipped"), 3u);
    // This test writes no file for Levels/One, yet Exists accepts it: the answer comes from the
    // build list.
    EXPECT_TRUE(loader->Exists("Levels/One"));
    EXPECT_FALSE(loader->Exists("../Outside"));

    // The file is replaced while the same loader stays in use. A remembered list would still
    // return the three names, so the empty result shows that the file is read again.
    Write("scenes/build.json", "{\"scenes\": ");
    EXPECT_TRUE(loader->BuildList().empty());
    EXPECT_TRUE(log.Contains("scenes/build.json: malformed JSON"));
}

}  // namespace
