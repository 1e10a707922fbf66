// The scenario language as text: words, literals, comparisons, JSON paths and the grammar of each command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/scenario_paths.h"
#include "engine/script/scenario_script.h"
#include "engine/script/scenario_value.h"
#include "tests/support/test_support.h"

namespace engine::script {
namespace {

// Follows the scenario language from a raw line to a verdict without running a scene. Tokenizing
// gives words that remember whether they were quoted, literal parsing turns a word into a typed
// value, and Compare sets an actual value against a literal with an operator and a tolerance.
// ParseScenario yields commands with kind, arguments and source line, while ReadJsonPath picks
// values out of JSON text. Failure shows as an empty or false result plus a message in an error
// string, so the tests check both the refusal and its wording.
TEST(ScenarioTokenize, QuotesParenthesesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Parentheses hold a vector together, spaces included, so (1, 2, 3) is one word. A # starts a
    // comment only at the beginning of a word: in A/B.c#not-a-comment it is an ordinary character.
    // Lines with nothing to run still succeed, with no words.
    const Case cases[] = {
        {"wait 1.5", {"wait", "1.5"}},
        {"  expect  A/B.c   ==  3  ", {"expect", "A/B.c", "==", "3"}},
        {"set A/B.v (1, 2, 3) # trailing comment", {"set", "A/B.v", "(1, 2, 3)"}},
        {"# a whole-line comment", {}},
        {"", {}},
        {R"(expect-log "said \"hi\"\t\\ done")", {"expect-log", "said \"hi\"\t\\ done"}},
        {"prefs set name \"two words\"", {"prefs", "set", "name", "two words"}},
        {"get A/B.c#not-a-comment", {"get", "A/B.c#not-a-comment"}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto tokens = ScenarioTokenize(c.line, &error);
        ASSERT_TRUE(tokens) << c.line << ": " << error;
        std::vector<std::string> words;
        for (const auto& t : *tokens) words.push_back(t.text);
        EXPECT_EQ(words, c.words) << c.line;
    }
    const auto quoted = ScenarioTokenize("set X/T.s \"true\"");
    ASSERT_TRUE(quoted);
    // The quotes are gone from the token's text, so this flag is what still tells the text "true"
    // from the boolean when the word reaches ParseLiteral.
    EXPECT_TRUE((*quoted)[2].quoted);
    EXPECT_FALSE((*quoted)[0].quoted);
}

TEST(ScenarioTokenize, RejectsUnclosedAndUnknownEscapes) {
    // Four ways to break a word: a quote left open, a parenthesis left open, the unknown escape
    // \q, and text stuck to a closing quote. The last is refused rather than split or joined.
    for (const char* line : {"expect-log \"open", "set A/B.v (1, 2", "expect-log \"bad \\q escape\"",
                             "expect-log \"glued\"word"}) {
        std::string error;
        EXPECT_FALSE(ScenarioTokenize(line, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(ScenarioLiteral, ReadsNumbersBooleansVectorsAndText) {
    using Kind = ScenarioValue::Kind;
    struct Case {
        const char* token;
        bool quoted;
        Kind kind;
        std::string text;  // ToText of the value
    };
    // The same characters change kind with the quoted flag: a bare true is a boolean, a quoted one
    // is text. ToText gives a normalised form, so 1e3 comes back as 1000 and (4,5) gains a space
    // after its comma.
    const Case cases[] = {
        {"3", false, Kind::Number, "3"},
        {"-0.25", false, Kind::Number, "-0.25"},
        {"1e3", false, Kind::Number, "1000"},
        {"true", false, Kind::Bool, "true"},
        {"true", true, Kind::Text, "true"},
        {"12", true, Kind::Text, "12"},
        {"(1, 2.5, -3)", false, Kind::Vector, "(1, 2.5, -3)"},
        {"(4,5)", false, Kind::Vector, "(4, 5)"},
        {"Crate", false, Kind::Text, "Crate"},
        {"two words", true, Kind::Text, "two words"},
    };
    for (const Case& c : cases) {
        const auto literal = ParseLiteral(c.token, c.quoted);
        ASSERT_TRUE(literal) << c.token;
        EXPECT_EQ(literal->value.kind, c.kind) << c.token;
        EXPECT_EQ(literal->value.ToText(), c.text) << c.token;
        EXPECT_EQ(literal->raw, c.token);
    }
    // An opening parenthesis commits the token to being a vector, so a bad one is an error and not
    // a fallback to text. A single number is too few, and an empty slot between commas is not read
    // as zero.
    for (const char* bad : {"(1, x, 3)", "(1)", "()", "(1,,2)"})
        EXPECT_FALSE(ParseLiteral(bad, false)) << bad;
}

TEST(ScenarioCompare, OperatorsToleranceAndKinds) {
    auto lit = [](const char* token, bool quoted = false) { return *ParseLiteral(token, quoted); };
    const auto n = ScenarioValue::Number;
    struct Case {
        ScenarioValue actual;
        const char* op;
        ScenarioLiteral expected;
        // -1 selects the default tolerance, which covers 3.0000001 against 3 but not 3.01. With
        // 0.05 the same 3.01 equals 3, because the gap of 0.01 fits inside.
        double tol;
        bool held;
    };
    // Widening equality also narrows != and the strict operators. Vectors follow the same
    // tolerance: 90.2 against 90 is off by 0.2, which fails by default and passes with 0.5. The
    // texts 10 and 9 order correctly only as numbers, since by characters 1 sorts before 9.
    const Case cases[] = {
        {n(3), "==", lit("3"), -1, true},
        {n(3.0000001), "==", lit("3"), -1, true},  // inside the default tolerance
        {n(3.01), "==", lit("3"), -1, false},
        {n(3.01), "==", lit("3"), 0.05, true},
        {n(3.01), "!=", lit("3"), 0.05, false},
        {n(2), "<", lit("3"), -1, true},
        {n(3), "<", lit("3"), -1, false},
        {n(3), "<=", lit("3"), -1, true},
        {n(2.96), "<", lit("3"), 0.05, false},  // within the tolerance counts as equal
        {n(4), ">", lit("3"), -1, true},
        {n(3), ">=", lit("3"), -1, true},
        {ScenarioValue::Bool(true), "==", lit("true"), -1, true},
        {ScenarioValue::Bool(false), "!=", lit("true"), -1, true},
        {ScenarioValue::Text("Crate"), "==", lit("Crate"), -1, true},
        {ScenarioValue::Text("Crate"), "==", lit("Crate", true), -1, true},
        {ScenarioValue::Text("7"), "==", lit("7"), -1, true},  // a text compares with the raw word
        {ScenarioValue::Text("10"), ">", lit("9"), -1, true},  // ... and orders as numbers when both are
        {ScenarioValue::Text("apple"), "<", lit("banana"), -1, true},
        {ScenarioValue::Text("hello world"), "contains", lit("lo wo", true), -1, true},
        {ScenarioValue::Text("hello"), "contains", lit("bye"), -1, false},
        {ScenarioValue::Vector({0, 90, 0}), "==", lit("(0, 90, 0)"), -1, true},
        {ScenarioValue::Vector({0, 90.2, 0}), "==", lit("(0, 90, 0)"), -1, false},
        {ScenarioValue::Vector({0, 90.2, 0}), "==", lit("(0, 90, 0)"), 0.5, true},
        {ScenarioValue::Vector({0, 90.2, 0}), "!=", lit("(0, 90, 0)"), -1, true},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto held = Compare(c.actual, *ParseCompareOp(c.op), c.expected, c.tol, &error);
        // Checks that the values could be compared at all, not that the comparison held. A plain
        // false is still a filled result, so it passes here and is judged on the next line.
        ASSERT_TRUE(held) << c.actual.ToText() << " " << c.op << " " << c.expected.raw << ": " << error;
        EXPECT_EQ(*held, c.held) << c.actual.ToText() << " " << c.op << " " << c.expected.raw;
    }
}

TEST(ScenarioCompare, MismatchedKindsAreErrors) {
    auto lit = [](const char* token) { return *ParseLiteral(token, false); };
    struct Case {
        ScenarioValue actual;
        const char* op;
        const char* expected;
        const char* message;
    };
    // Direction matters: a text actual accepts a bare 7 by comparing its raw spelling, while a
    // number actual refuses the word Crate. Vectors of different length are an error, not merely
    // unequal.
    const Case cases[] = {
        {ScenarioValue::Number(1), "==", "true", "cannot compare a number with a boolean"},
        {ScenarioValue::Bool(true), "<", "false", "booleans compare with == and != only"},
        {ScenarioValue::Vector({1, 2, 3}), "<", "(1, 2, 3)", "vectors compare with == and != only"},
        {ScenarioValue::Vector({1, 2, 3}), "==", "(1, 2)", "a vector of 3 numbers with one of 2"},
        {ScenarioValue::Number(1), "contains", "1", "`contains` compares texts"},
        {ScenarioValue::Number(1), "==", "Crate", "cannot compare a number with a text"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Compare(c.actual, *ParseCompareOp(c.op), lit(c.expected), -1, &error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Each row is a whole script of one line. Only the kind and the kept source are checked, so a row
// shows that an optional part such as fresh, tol, within or name is accepted, not where its value
// is stored.
TEST(ScenarioParse, EveryCommandFormReads) {
    struct Case {
        const char* line;
        CommandKind kind;
    };
    const Case cases[] = {
        {"scene EngineDemo", CommandKind::Scene},
        {"scene EngineDemo fresh", CommandKind::Scene},
        {"prefs set name \"Ann Lee\"", CommandKind::PrefsSet},
        {"prefs set-int coins -5", CommandKind::PrefsSetInt},
        {"prefs set-float volume 0.5", CommandKind::PrefsSetFloat},
        {"prefs delete coins", CommandKind::PrefsDelete},
        {"prefs delete-all", CommandKind::PrefsDeleteAll},
        {"restart", CommandKind::Restart},
        {"wait 0.5", CommandKind::Wait},
        {"wait-real 2", CommandKind::WaitReal},
        {"wait-frames 3", CommandKind::WaitFrames},
        {"wait-until Walker/Health.value <= 0 timeout 5", CommandKind::WaitUntil},
        {"wait-until Walker/Health.value == 1 tol 0.1 timeout 5", CommandKind::WaitUntil},
        {"finger-down 270 240", CommandKind::FingerDown},
        {"finger-move 300 240", CommandKind::FingerMove},
        {"finger-up", CommandKind::FingerUp},
        {"finger-up 300 250", CommandKind::FingerUp},
        {"joystick 0 1 for 1.5", CommandKind::Joystick},
        {"walk-to Stations/Shop", CommandKind::WalkTo},
        {"walk-to Shop within 1 timeout 20", CommandKind::WalkTo},
        {"press Canvas/Menu/Play", CommandKind::Press},
        {"key Space", CommandKind::Key},
        {"key W down", CommandKind::Key},
        {"get Manager.activeArea", CommandKind::Get},
        {"set Walker/Health.value 10", CommandKind::Set},
        {"spawn DemoCrate at 1 0 2", CommandKind::Spawn},
        {"spawn DemoCrate at (1, 0, 2) name Extra", CommandKind::Spawn},
        {"expect Walker/Health.value == 10", CommandKind::Expect},
        {"expect Walker/Transform.position == (1, 0, 2) tol 0.01", CommandKind::Expect},
        {"expect-prefs coins >= 5", CommandKind::ExpectPrefs},
        {"expect-prefs coins absent", CommandKind::ExpectPrefs},
        {"expect-prefs-json save $.inventory.items[0].value == 3", CommandKind::ExpectPrefsJson},
        {"expect-log spawned a crate", CommandKind::ExpectLog},
        {"expect-no-log \"error\"", CommandKind::ExpectNoLog},
        {"mark-log", CommandKind::MarkLog},
        {"expect-count Spinner == 3", CommandKind::ExpectCount},
        {"expect-distance Walker Stations/Shop < 1.5", CommandKind::ExpectDistance},
        {"expect-distance Walker Shop == 2 tol 0.1", CommandKind::ExpectDistance},
        {"timescale 0.5", CommandKind::Timescale},
        {"screenshot shots/start.png", CommandKind::Screenshot},
        {"player Walker", CommandKind::Player},
    };
    for (const Case& c : cases) {
        ScenarioScript script;
        std::string error;
        ASSERT_TRUE(ParseScenario(c.line, "t.scenario", script, &error)) << error;
        ASSERT_EQ(script.commands.size(), 1u) << c.line;
        EXPECT_EQ(script.commands[0].kind, c.kind) << c.line;
        EXPECT_EQ(script.commands[0].source, c.line);
    }
}

TEST(ScenarioParse, ArgumentsLandWhereTheRunnerReadsThem) {
    ScenarioScript script;
    std::string error;
    ASSERT_TRUE(
        ParseScenario("# header\n\n"
                      "wait-until A/B.c >= 2.5 tol 0.1 timeout 4\n"
                      "  joystick -1 0.5 for 2   # steer left\n"
                      "spawn Crate at 1 2 3 name Extra\n"
                      "expect-prefs-json save inventory.items[1].id == \"coin\"\n"
                      "walk-to Shop within 1.5\n"
                      "scene Demo fresh\n",
                      "dir/t.scenario", script, &error))
        << error;
    ASSERT_EQ(script.commands.size(), 6u);
    const auto& wait = script.commands[0];
    EXPECT_EQ(wait.Where(), "dir/t.scenario:3");
    EXPECT_EQ(wait.target, "A/B.c");
    EXPECT_EQ(wait.op, CompareOp::GreaterEqual);
    EXPECT_EQ(wait.value.value.number, 2.5);
    EXPECT_EQ(wait.tolerance, 0.1);
    EXPECT_EQ(wait.timeout, 4);
    const auto& stick = script.commands[1];
    EXPECT_EQ(stick.line, 4);
    // The source drops the indentation and the trailing comment, while the line number stays the
    // position in the file, so the two together can quote a command and locate it.
    EXPECT_EQ(stick.source, "joystick -1 0.5 for 2");
    // Arguments keep the order in which they were written: the two stick values, then the seconds
    // that follow "for".
    EXPECT_EQ(stick.numbers, (std::vector<double>{-1, 0.5, 2}));
    EXPECT_EQ(script.commands[2].numbers, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(script.commands[2].text, "Extra");
    EXPECT_EQ(script.commands[3].text, "inventory.items[1].id");
    EXPECT_TRUE(script.commands[3].value.quoted);
    EXPECT_EQ(script.commands[4].within, 1.5);
    EXPECT_EQ(script.commands[5].mode, CommandMode::Fresh);
}

TEST(ScenarioParse, BadLinesNameTheirLineAndReason) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // The reported word need not be the mistaken one. In "expect-distance Walker < 2" the < is
    // taken as the second object, which leaves 2 where the operator belongs. A timeout is refused
    // after expect, though wait-until and walk-to take one.
    const Case cases[] = {
        {"wiat 1", "unknown command \"wiat\""},
        {"wait", "expected seconds"},
        {"wait soon", "expected a number for seconds, got \"soon\""},
        {"wait -1", "cannot be negative"},
        {"wait 1 2", "unexpected \"2\" at the end"},
        {"expect A/B.c", "expected an operator"},
        {"expect A/B.c =~ 3", "unknown operator \"=~\""},
        {"expect A/B.c == ", "expected a value"},
        {"expect A/B.v == (1, x, 3)", "malformed vector"},
        {"expect A/B.c == 3 tol", "expected a tolerance"},
        {"expect A/B.c == 3 timeout 2", "unexpected \"timeout\""},
        {"prefs", "expected set, set-int"},
        {"prefs put k v", "unknown prefs command \"put\""},
        {"prefs set-int coins 1.5", "expected a 32-bit integer, got \"1.5\""},
        {"prefs set k", "expected the text to store"},
        {"joystick 0 1 2", "expected \"for\", got \"2\""},
        {"spawn Crate 1 2 3", "expected \"at\""},
        {"spawn Crate at 1 2", "expected z"},
        {"spawn Crate at (1, 2)", "expected a position"},
        {"expect-count Spinner == many", "expected a count"},
        {"expect-distance Walker Shop < near", "expected a distance in metres, got \"near\""},
        {"expect-distance Walker < 2", "unknown operator \"2\""},
        {"wait-frames 1.5", "expected a number of frames"},
        {"expect-log", "expected the text to look for"},
        {"\"wait\" 1", "starts with a command"},
        {"finger-down 10", "expected y"},
    };
    for (const Case& c : cases) {
        ScenarioScript script;
        std::string error;
        const std::string text = std::string("wait 1\n# comment\n") + c.line + "\nwait 2\n";
        EXPECT_FALSE(ParseScenario(text, "s.scenario", script, &error)) << c.line;
        // With position 0, rfind can match only at the start, so this is a prefix test for file
        // and line.
        EXPECT_EQ(error.rfind("s.scenario:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(ScenarioParse, MissingFileSaysSo) {
    ScenarioScript script;
    std::string error;
    EXPECT_FALSE(LoadScenarioFile("/nonexistent/x.scenario", script, &error));
    EXPECT_NE(error.find("/nonexistent/x.scenario: cannot read"), std::string::npos) << error;
}

TEST(ScenarioParse, EveryScriptInTheRepositoryParses) {
    // The iterator does not descend into subfolders, so the second folder has to be listed by
    // name; its scripts must parse like the others. A missing folder makes the iterator throw,
    // which fails the test.
    for (const char* folder : {"tests/scenarios", "tests/scenarios/failing"}) {
        for (const auto& entry : std::filesystem::directory_iterator(tavrin::test::SourceDir() / folder)) {
            // This also skips the entry for the "failing" folder itself, met while walking its
            // parent.
            if (entry.path().extension() != ".scenario") continue;
            ScenarioScript script;
            std::string error;
            EXPECT_TRUE(LoadScenarioFile(entry.path(), script, &error)) << error;
            // A successful parse alone does not show that a command was read.
            EXPECT_FALSE(script.commands.empty()) << entry.path();
        }
    }
}

TEST(ScenarioJsonPath, ReadsNestedValues) {
    const char* json = R"({"inventory": {"items": [{"id": "coin", "value": 3}, {"id": "gem", "value": 2.5}],
                           "open": true, "owner": null}, "level": 4})";
    struct Case {
        const char* path;
        std::string text;
    };
    // The leading "$." is optional and indexes start at 0, so items[1] is the gem. An object reads
    // as compact JSON without the spaces of the source, and null gives the word null instead of a
    // failure.
    const Case cases[] = {
        {"level", "4"},
        {"$.level", "4"},
        {"inventory.items[0].value", "3"},
        {"$.inventory.items[1].value", "2.5"},
        {"inventory.items[1].id", "gem"},
        {"inventory.open", "true"},
        {"inventory.owner", "null"},
        {"inventory.items[0]", R"({"id":"coin","value":3})"},
        {"$", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto v = ReadJsonPath(json, c.path, &error);
        ASSERT_TRUE(v) << c.path << ": " << error;
        // The bare $ stands for the whole document. It only has to resolve; its text is not
        // compared.
        if (std::string_view(c.path) != "$") {
            EXPECT_EQ(v->ToText(), c.text) << c.path;
        }
    }
    // Kind is checked apart from the text, since the number 3 and the text 3 print alike but
    // compare by different rules.
    EXPECT_EQ(ReadJsonPath(json, "inventory.items[0].value")->kind, ScenarioValue::Kind::Number);
    EXPECT_EQ(ReadJsonPath(json, "inventory.open")->kind, ScenarioValue::Kind::Bool);

    struct Bad {
        const char* path;
        const char* message;
    };
    // A lookup error names the deepest part that did resolve, spelled from $ even if the path left
    // it out. For inventory.items[2] the array is found and holds 2 items, so only indexes 0 and 1
    // exist.
    const Bad bad[] = {
        {"inventory.items[2]", "$.inventory.items has 2 items, no [2]"},
        {"inventory.missing", "$.inventory has no \"missing\""},
        {"level.x", "$.level is not an object"},
        {"inventory[0]", "$.inventory is not an array"},
        {"inventory.items[x]", "malformed JSON path"},
    };
    for (const Bad& b : bad) {
        std::string error;
        EXPECT_FALSE(ReadJsonPath(json, b.path, &error)) << b.path;
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(ReadJsonPath("{not json", "a", &error));
    EXPECT_EQ(error, "not JSON");
}

}  // namespace
}  // namespace engine::script
