// The built tavrin-prefs binary run as a real process against a real store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/prefs.h"
#include "tests/support/test_support.h"

// Tests a command-line preference tool from the outside, by exit code, stdout and stderr. The
// fixture's Run builds the argument and environment lists, spawns the binary with its output sent
// to files, waits for it and returns a Result. Calls within one test share a data folder, so a
// value set by one process is read back by the next. Some tests also open the store in this
// process, through Prefs or plain SQLite, to check what was written or to hold a lock against the
// tool.
extern char** environ;

namespace {

using engine::PrefKind;
using engine::Prefs;

// exitCode stays -1 when the tool could not be started or was ended by a signal, so it matches
// none of the exit codes the tests expect.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Opening at the end makes tellg give the size, and the bytes are then read from the start. For a
// file that cannot be opened tellg gives -1, which is clamped to 0, so the result is an empty
// string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The store goes in a subfolder that the fixture does not create, so a test can tell whether the
// tool created it. Captured output has its own temporary folder and never mixes with the store's
// files.
class TavrinPrefsTool : public ::testing::Test {
protected:
    std::filesystem::path DataDir() const { return data_.Path() / "data"; }
    std::filesystem::path StoreFile() const { return DataDir() / Prefs::kFileName; }

    // Runs the tool on this test's data folder unless told otherwise; extraEnv entries are NAME=VALUE.
    Result Run(const std::vector<std::string>& args, bool withDataDir = true,
               const std::vector<std::string>& extraEnv = {}) const {
        const std::string binary = (tavrin::test::BinaryDir() / "tools" / "tavrin-prefs").string();
        std::vector<std::string> argv = {binary};
        // The folder option comes before the test's own arguments, so the subcommand follows a
        // global option here. Other tests put --timeout-ms after the subcommand, which covers the
        // other order.
        if (withDataDir) argv.insert(argv.end(), {"--data-dir", DataDir().string()});
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argvPtrs;
        for (auto& a : argv) argvPtrs.push_back(a.data());
        argvPtrs.push_back(nullptr);

        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            // Compares names up to and including the equals sign. With TAVRIN_DATA_DIR=/a in
            // extraEnv, an inherited TAVRIN_DATA_DIR=/b is left out, so the child sees one value
            // for the name.
            const auto overridden = [&](const std::string& extra) {
                return entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
            };
            if (std::none_of(extraEnv.begin(), extraEnv.end(), overridden)) env.emplace_back(entry);
        }
        // Collected after env has its final size, because growing the vector could move the
        // strings these pointers refer to.
        std::vector<char*> envPtrs;
        for (auto& e : env) envPtrs.push_back(e.data());
        envPtrs.push_back(nullptr);

        const auto outPath = output_.Path() / "out";
        const auto errPath = output_.Path() / "err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Result result;
        const int spawned =
            posix_spawn(&pid, binary.c_str(), &actions, nullptr, argvPtrs.data(), envPtrs.data());
        posix_spawn_file_actions_destroy(&actions);
        // EXPECT is used here because a failed ASSERT returns without a value, which a function
        // returning Result does not allow. posix_spawn returns the error number itself, hence
        // strerror(spawned).
        EXPECT_EQ(spawned, 0) << "cannot run " << binary << ": " << std::strerror(spawned);
        if (spawned != 0) return result;
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadFile(outPath);
        result.err = ReadFile(errPath);
        return result;
    }

    tavrin::test::TempDir data_;
    tavrin::test::TempDir output_;
};

TEST_F(TavrinPrefsTool, SetGetListDeleteRoundTrip) {
    EXPECT_EQ(Run({"set", "greeting", "hello world"}).exitCode, 0);
    EXPECT_EQ(Run({"set", "lives", "3", "--int"}).exitCode, 0);
    // A value with a leading dash must arrive as VALUE and not be taken for an option.
    EXPECT_EQ(Run({"set", "debt", "-5", "--int"}).exitCode, 0);
    EXPECT_EQ(Run({"set", "--float", "volume", "0.1"}).exitCode, 0);
    EXPECT_EQ(Run({"set", "name", "42", "--text"}).exitCode, 0);

    EXPECT_EQ(Run({"get", "greeting"}).out, "hello world\n");
    EXPECT_EQ(Run({"get", "lives"}).out, "3\n");
    EXPECT_EQ(Run({"get", "debt"}).out, "-5\n");
    EXPECT_EQ(Run({"get", "volume"}).out, "0.1\n");

    const Result list = Run({"list"});
    EXPECT_EQ(list.exitCode, 0);
    // Rows are expected in key order, not in the order they were set.
    EXPECT_EQ(list.out,
              "debt\tint\t-5\n"
              "greeting\ttext\thello world\n"
              "lives\tint\t3\n"
              "name\ttext\t42\n"
              "volume\tfloat\t0.1\n");

    // The game reads what the tool wrote, with the kinds the tool was told.
    {
        auto prefs = Prefs::Open(DataDir());
        ASSERT_NE(prefs, nullptr);
        EXPECT_EQ(prefs->GetInt("lives"), 3);
        EXPECT_EQ(prefs->GetFloat("volume"), 0.1f);
        EXPECT_EQ(prefs->GetString("name"), "42");
        // The text 42 must not be converted: asking for an integer gives the fallback -1, which
        // shows that --text was stored as the kind.
        EXPECT_EQ(prefs->GetInt("name", -1), -1);
    }

    EXPECT_EQ(Run({"delete", "lives"}).exitCode, 0);
    EXPECT_EQ(Run({"get", "lives"}).exitCode, 1);
    EXPECT_EQ(Run({"delete-all", "--yes"}).exitCode, 0);
    EXPECT_EQ(Run({"list"}).out, "");
}

TEST_F(TavrinPrefsTool, GetIndentsJsonAndKeepsItsNumbersAsStored) {
    // The long integer does not fit in 64 bits and 1E5 has more than one spelling, so parsing and
    // writing the numbers again could change them. The escaped quotes and the empty object and
    // array cover the other special paths of the indenter.
    const std::string profile =
        R"({"coins":1500,"name":"Ava \"A\"","big":123456789012345678901234567890,"ratio":1E5,)"
        R"("items":[1,{},[]],"flags":{"sound":true,"x":null}})";
    ASSERT_EQ(Run({"set", "playerProfile", profile}).exitCode, 0);
    const Result got = Run({"get", "playerProfile"});
    EXPECT_EQ(got.exitCode, 0);
    EXPECT_EQ(got.out,
              "{\n"
              "  \"coins\": 1500,\n"
              "  \"name\": \"Ava \\\"A\\\"\",\n"
              "  \"big\": 123456789012345678901234567890,\n"
              "  \"ratio\": 1E5,\n"
              "  \"items\": [\n"
              "    1,\n"
              "    {},\n"
              "    []\n"
              "  ],\n"
              "  \"flags\": {\n"
              "    \"sound\": true,\n"
              "    \"x\": null\n"
              "  }\n"
              "}\n");

    // JSON that is cut short is not indented; it comes back as stored, with only the line end
    // added.
    ASSERT_EQ(Run({"set", "broken", R"({"coins": 15)"}).exitCode, 0);
    EXPECT_EQ(Run({"get", "broken"}).out, "{\"coins\": 15\n");
}

TEST_F(TavrinPrefsTool, ListShortensLongTextsWithoutSplittingCharacters) {
    std::string longText;
    for (int i = 0; i < 100; ++i) longText += "\u00e9";  // two bytes each
    ASSERT_EQ(Run({"set", "long", longText}).exitCode, 0);
    ASSERT_EQ(Run({"set", "lines", "a\nb\tc"}).exitCode, 0);
    // The newline and tab appear as escapes, so the entry keeps to one row. The long value has 100
    // characters in 200 bytes: 80 characters are shown, and the count in brackets is the byte
    // length of the whole value.
    std::string expected = "lines\ttext\ta\\nb\\tc\nlong\ttext\t";
    for (int i = 0; i < 80; ++i) expected += "\u00e9";
    expected += "\u2026 (200 bytes)\n";
    EXPECT_EQ(Run({"list"}).out, expected);
}

struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* errContains;
};

// The number cases sit just outside what is accepted: 2147483648 is one more than the largest
// 32-bit integer, and 1e50 is beyond the largest float, about 3.4e38. Exit code 1 stands for a
// missing key and 2 for a command line or value that was refused.
const ExitCase kExitCases[] = {
    {"get_missing_key", {"get", "nothing"}, 1, "no stored value for \"nothing\""},
    {"delete_missing_key", {"delete", "nothing"}, 1, "no stored value"},
    {"int_with_trailing_text", {"set", "n", "12x", "--int"}, 2, "not a 32-bit integer"},
    {"int_too_big", {"set", "n", "2147483648", "--int"}, 2, "not a 32-bit integer"},
    {"int_with_plus", {"set", "n", "+1", "--int"}, 2, "not a 32-bit integer"},
    {"int_with_space", {"set", "n", " 1", "--int"}, 2, "not a 32-bit integer"},
    {"float_word", {"set", "f", "abc", "--float"}, 2, "not a finite 32-bit float"},
    {"float_nan", {"set", "f", "nan", "--float"}, 2, "not a finite 32-bit float"},
    {"float_out_of_range", {"set", "f", "1e50", "--float"}, 2, "not a finite 32-bit float"},
    {"float_with_comma", {"set", "f", "0,5", "--float"}, 2, "not a finite 32-bit float"},
    {"two_kinds", {"set", "n", "1", "--int", "--float"}, 2, "excludes"},
    {"delete_all_unconfirmed", {"delete-all"}, 2, "--yes"},
    {"no_command", {}, 2, "subcommand"},
    {"unknown_command", {"frobnicate"}, 2, ""},
    {"set_without_value", {"set", "n"}, 2, "VALUE"},
};

class TavrinPrefsExit : public TavrinPrefsTool, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(TavrinPrefsExit, ReportsOnStderrWithTheExitCode) {
    // Creates the store first, so the missing-key cases search a real store, and the final listing
    // can show that this one entry is untouched.
    ASSERT_EQ(Run({"set", "kept", "1", "--int"}).exitCode, 0);
    const Result result = Run(GetParam().args);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_NE(result.err.find(GetParam().errContains), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    // A refused command changes nothing.
    EXPECT_EQ(Run({"list"}).out, "kept\tint\t1\n");
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so new
// table entries must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, TavrinPrefsExit, ::testing::ValuesIn(kExitCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(TavrinPrefsTool, ReadingCommandsDoNotCreateAStore) {
    EXPECT_EQ(Run({"list"}).exitCode, 0);
    EXPECT_EQ(Run({"get", "k"}).exitCode, 1);
    // Checks the folder and not just the file, since creating an empty folder would be a side
    // effect too.
    EXPECT_FALSE(std::filesystem::exists(DataDir()));
}

TEST_F(TavrinPrefsTool, AnUnreadableStoreIsReportedAndLeftAlone) {
    std::filesystem::create_directories(DataDir());
    {
        std::ofstream out(StoreFile(), std::ios::binary);
        out << "this is not a database, but it is somebody's data";
    }
    const std::string before = ReadFile(StoreFile());
    // The set command is included because a write must also refuse the file rather than replace
    // it; the bytes are compared afterwards.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list"}, {"get", "k"}, {"set", "k", "v"}}) {
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 3) << args[0];
        EXPECT_NE(result.err.find("is unreadable"), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadFile(StoreFile()), before);
}

TEST_F(TavrinPrefsTool, SetWhileAnotherConnectionWritesReportsBusyAndCorruptsNothing) {
    ASSERT_EQ(Run({"set", "coins", "10", "--int"}).exitCode, 0);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(StoreFile().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, and the update stays uncommitted. The
    // tool's write therefore finds the store locked for its whole 50 ms wait.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "UPDATE prefs SET value = 777 WHERE key = 'coins'", nullptr, nullptr, nullptr),
        SQLITE_OK);

    const Result busy = Run({"set", "coins", "11", "--int", "--timeout-ms", "50"});
    EXPECT_EQ(busy.exitCode, 3);
    EXPECT_NE(busy.err.find("store is busy"), std::string::npos) << busy.err;
    // Reading is not blocked by the writer and shows the last committed value.
    EXPECT_EQ(Run({"get", "coins"}).out, "10\n");

    // Drops the uncommitted 777 and frees the lock, so the store must hold 10 again and the same
    // set command must now succeed.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    {
        std::string error;
        auto prefs = Prefs::Open(DataDir(), &error);  // runs the integrity check
        ASSERT_NE(prefs, nullptr) << error;
        EXPECT_EQ(prefs->GetInt("coins"), 10);
    }
    EXPECT_EQ(Run({"set", "coins", "11", "--int"}).exitCode, 0);
    EXPECT_EQ(Run({"get", "coins"}).out, "11\n");
}

TEST_F(TavrinPrefsTool, WithoutDataDirUsesTheGamesFolderRule) {
    const std::string dir = (data_.Path() / "from-env").string();
    // Passing false leaves out --data-dir, so the folder can only come from the environment
    // variable. Opening that folder directly then proves where the value went.
    ASSERT_EQ(Run({"set", "k", "v"}, false, {"TAVRIN_DATA_DIR=" + dir}).exitCode, 0);
    auto prefs = Prefs::Open(dir);
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->GetString("k"), "v");
}

TEST_F(TavrinPrefsTool, HelpExplainsConcurrentUseAndExitCodes) {
    const Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("store is busy"), std::string::npos);
    // Matches the help text word for word, so a change to the exit code line in the tool's footer
    // has to be made here too.
    EXPECT_NE(
        help.out.find("Exit codes: 0 ok, 1 key not found, 2 usage error or bad value, 3 store unreadable"),
        std::string::npos)
        << help.out;
}

}  // namespace
