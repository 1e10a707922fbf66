// Prefs against a real SQLite file: kinds and defaults, persistence, exact floats, big and unicode
// texts, unreadable files left untouched, a busy store, and readers seeing other connections' writes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/prefs/prefs.h"
#include "tests/support/test_support.h"

namespace {

using engine::PrefEntry;
using engine::PrefKind;
using engine::Prefs;
using engine::PrefsError;

// to_chars writes no terminator, so the string is built from the buffer start and the returned end
// pointer. The longest int64_t, -9223372036854775808, takes 20 characters and fits in 24.
std::string Decimal(int64_t value) {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string Key(std::string_view prefix, int64_t index) {
    std::string key(prefix);
    key += Decimal(index);
    return key;
}

// EXPECT lets this return null after recording the failure, since ASSERT can't be used in a
// function that returns a value. Callers need their own ASSERT_NE before using the pointer.
std::unique_ptr<Prefs> OpenOrFail(const std::filesystem::path& dir) {
    std::string error;
    auto prefs = Prefs::Open(dir, &error);
    EXPECT_NE(prefs, nullptr) << error;
    return prefs;
}

// Opening at the end makes tellg give the size. For a file that can't be opened tellg gives -1,
// which is clamped to 0, so a missing file reads as an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Truncation replaces the old content completely, and the stream is flushed and closed on return,
// so a following Open sees exactly these bytes.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A raw second connection, standing in for another process using the same file.
class RawConnection {
public:
    // sqlite3_open creates the file on first use when it is missing, which the other_table_layout
    // case relies on.
    explicit RawConnection(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    }
    ~RawConnection() { sqlite3_close(db_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    // Returns the SQLite result code, so the caller decides whether a failing statement matters.
    int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// What a key holds before the reads; nothing stored when all are empty.
struct StoredValue {
    std::optional<std::string> text;
    std::optional<int32_t> integer;
    std::optional<float> real;
};

// Each kind is read twice, without and with a default, to tell a stored zero from a missing one:
// int zero expects 0 and 0, while absent expects 0 and 7.
struct KindCase {
    const char* name;
    std::vector<StoredValue> writes;  // applied in order to the same key
    bool hasKey;
    std::string text;        // GetString(key)
    std::string textOrDflt;  // GetString(key, "dflt")
    int32_t integer;         // GetInt(key)
    int32_t integerOr7;      // GetInt(key, 7)
    float real;              // GetFloat(key)
    float realOr2_5;         // GetFloat(key, 2.5f)
};

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Kinds are never converted on reading. The text "42" gives GetInt its default of 7, and the int
// 42 gives GetString "dflt". The last write decides the kind, so 5 followed by "five" no longer
// reads as an int.
const KindCase kKindCases[] = {
    {"absent", {}, false, "", "dflt", 0, 7, 0.0f, 2.5f},
    {"text", {{"hello", {}, {}}}, true, "hello", "hello", 0, 7, 0.0f, 2.5f},
    {"empty text is stored, not absent", {{"", {}, {}}}, true, "", "", 0, 7, 0.0f, 2.5f},
    {"numeric text is not an int", {{"42", {}, {}}}, true, "42", "42", 0, 7, 0.0f, 2.5f},
    {"int", {{{}, 42, {}}}, true, "", "dflt", 42, 42, 0.0f, 2.5f},
    {"int zero beats the default", {{{}, 0, {}}}, true, "", "dflt", 0, 0, 0.0f, 2.5f},
    {"int min", {{{}, kIntMin, {}}}, true, "", "dflt", kIntMin, kIntMin, 0.0f, 2.5f},
    {"int max", {{{}, kIntMax, {}}}, true, "", "dflt", kIntMax, kIntMax, 0.0f, 2.5f},
    {"float", {{{}, {}, 1.5f}}, true, "", "dflt", 0, 7, 1.5f, 1.5f},
    {"float zero beats the default", {{{}, {}, 0.0f}}, true, "", "dflt", 0, 7, 0.0f, 0.0f},
    {"int replaced by text", {{{}, 5, {}}, {"five", {}, {}}}, true, "five", "five", 0, 7, 0.0f, 2.5f},
    {"text replaced by float", {{"x", {}, {}}, {{}, {}, -3.25f}}, true, "", "dflt", 0, 7, -3.25f, -3.25f},
    {"float replaced by int", {{{}, {}, 9.0f}, {{}, 9, {}}}, true, "", "dflt", 9, 9, 0.0f, 2.5f},
};

class PrefsKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(PrefsKinds, ReadsGiveTheStoredValueOrTheDefault) {
    const KindCase& c = GetParam();
    tavrin::test::TempDir dir;
    auto prefs = OpenOrFail(dir.Path());
    ASSERT_NE(prefs, nullptr);
    for (const StoredValue& write : c.writes) {
        // Each write in the table fills one of the three fields, so one setter runs per step and
        // the order of the kinds is the order of the rows.
        if (write.text) {
            ASSERT_TRUE(prefs->SetString("key", *write.text));
        }
        if (write.integer) {
            ASSERT_TRUE(prefs->SetInt("key", *write.integer));
        }
        if (write.real) {
            ASSERT_TRUE(prefs->SetFloat("key", *write.real));
        }
    }
    // Reopening proves the values come from the file, not from the connection.
    prefs.reset();
    prefs = OpenOrFail(dir.Path());
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->HasKey("key"), c.hasKey);
    EXPECT_EQ(prefs->GetString("key"), c.text);
    EXPECT_EQ(prefs->GetString("key", "dflt"), c.textOrDflt);
    EXPECT_EQ(prefs->GetInt("key"), c.integer);
    EXPECT_EQ(prefs->GetInt("key", 7), c.integerOr7);
    EXPECT_EQ(prefs->GetFloat("key"), c.real);
    EXPECT_EQ(prefs->GetFloat("key", 2.5f), c.realOr2_5);
    EXPECT_FALSE(prefs->HasKey("other"));
    // A missing key is a normal answer and must not leave an error behind.
    EXPECT_EQ(prefs->LastError(), PrefsError::None);
}

INSTANTIATE_TEST_SUITE_P(Table, PrefsKinds, ::testing::ValuesIn(kKindCases), [](const auto& test) {
    std::string name;
    // gtest accepts only letters, digits and underscores in these names, so "int min" becomes
    // int_min. The cast matters because isalnum is undefined for negative char values. Two rows
    // must not map to the same name.
    for (const char* p = test.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(Prefs, DeleteKeyRemovesOnlyThatKeyAndDeleteAllEmptiesTheStore) {
    tavrin::test::TempDir dir;
    auto prefs = OpenOrFail(dir.Path());
    ASSERT_NE(prefs, nullptr);
    ASSERT_TRUE(prefs->SetString("a", "1"));
    ASSERT_TRUE(prefs->SetInt("b", 2));
    ASSERT_TRUE(prefs->SetFloat("c", 3.0f));

    EXPECT_TRUE(prefs->DeleteKey("b"));
    EXPECT_FALSE(prefs->HasKey("b"));
    // The default -1 differs from both the deleted value 2 and the built-in default 0, so it shows
    // that the passed default was used.
    EXPECT_EQ(prefs->GetInt("b", -1), -1);
    EXPECT_TRUE(prefs->HasKey("a"));
    EXPECT_TRUE(prefs->HasKey("c"));
    // Deleting a key that isn't there counts as success.
    EXPECT_TRUE(prefs->DeleteKey("never-stored"));

    EXPECT_TRUE(prefs->DeleteAll());
    EXPECT_TRUE(prefs->List().empty());
    // Reopening shows that the deletion reached the file, and the write after it that an emptied
    // store still accepts entries.
    prefs.reset();
    prefs = OpenOrFail(dir.Path());
    ASSERT_NE(prefs, nullptr);
    EXPECT_TRUE(prefs->List().empty());
    EXPECT_TRUE(prefs->SetInt("b", 4));
    EXPECT_EQ(prefs->GetInt("b"), 4);
}

TEST(Prefs, ListGivesEveryEntryInKeyOrderWithItsKindAndText) {
    tavrin::test::TempDir dir;
    auto prefs = OpenOrFail(dir.Path());
    ASSERT_NE(prefs, nullptr);
    // Keys are stored out of alphabetical order, so the order checked below must come from List
    // and not from insertion.
    ASSERT_TRUE(prefs->SetFloat("volume", 0.1f));
    ASSERT_TRUE(prefs->SetString("playerProfile", R"({"coins":10})"));
    ASSERT_TRUE(prefs->SetInt("level", -12));
    ASSERT_TRUE(prefs->SetString("empty", ""));

    const std::vector<PrefEntry> entries = prefs->List();
    // This must stop the test on a mismatch, because the loop below indexes entries by the size of
    // expected.
    ASSERT_EQ(entries.size(), 4u);
    // The text of a float is its short form: 0.1f is listed as "0.1", not as the widened double
    // 0.10000000149011612.
    const std::vector<std::tuple<std::string, PrefKind, std::string>> expected = {
        {"empty", PrefKind::String, ""},
        {"level", PrefKind::Int, "-12"},
        {"playerProfile", PrefKind::String, R"({"coins":10})"},
        {"volume", PrefKind::Float, "0.1"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].key, std::get<0>(expected[i]));
        EXPECT_EQ(entries[i].kind, std::get<1>(expected[i]));
        EXPECT_EQ(entries[i].text, std::get<2>(expected[i]));
    }
    const auto found = prefs->Find("level");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->kind, PrefKind::Int);
    EXPECT_EQ(found->text, "-12");
    EXPECT_FALSE(prefs->Find("missing").has_value());
}

TEST(Prefs, FloatsRoundTripBitForBitThroughTheFile) {
    // These are values that a decimal or rounding step could lose: the sign of -0.0f, the smallest
    // denormal, the extremes and the infinities. The literal 16777217.0f is 2^24 + 1, which a
    // float can't hold, so it is already 16777216 here.
    const float values[] = {0.1f,
                            1e-30f,
                            1.0f / 3.0f,
                            -0.0f,
                            16777217.0f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::epsilon(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    tavrin::test::TempDir dir;
    {
        // The inner scope closes this connection, so the reads below go through a freshly opened
        // one.
        auto prefs = OpenOrFail(dir.Path());
        ASSERT_NE(prefs, nullptr);
        for (size_t i = 0; i < std::size(values); ++i) {
            ASSERT_TRUE(prefs->SetFloat(Key("f", i), values[i]));
        }
        ASSERT_TRUE(prefs->SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
    }
    auto prefs = OpenOrFail(dir.Path());
    ASSERT_NE(prefs, nullptr);
    for (size_t i = 0; i < std::size(values); ++i) {
        // The default 12345.0f is not among the values, so a lost entry can't pass as a match.
        const float read = prefs->GetFloat(Key("f", i), 12345.0f);
        // Bits are compared because == treats -0.0f and 0.0f as equal and would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(values[i])) << "value #" << i;
    }
    // NaN is unequal to itself, so it is tested by class. A lost entry would read as 0.0f and
    // fail.
    EXPECT_TRUE(std::isnan(prefs->GetFloat("nan")));
}

TEST(Prefs, LargeAndUnicodeTextsRoundTrip) {
    // The fixed seed gives the same text on every run.
    std::mt19937 rng(7);
    std::string large = R"({"records":[)";
    while (large.size() < 2 * 1024 * 1024) {
        large += R"({"id":)" + Decimal(rng()) + R"(,"name":"r)" + Decimal(rng() % 1000) + R"("},)";
    }
    // Every record ends with a comma, so an empty object takes the last place and keeps the JSON
    // valid.
    large += "{}]}";
    // Mixes precomposed letters with an e followed by the combining accent U+0301, plus characters
    // beyond the 16-bit range, quotes, a backslash and control characters. The text must come back
    // byte for byte, without normalization or escaping.
    const std::string unicode =
        "Größe \u00e9t\u00e9 \u65e5\u672c\u8a9e \u0627\u0644\u0639\u0631\u0628\u064a\u0629 "
        "\U0001F680\U0001F3C6 e\u0301 \"quoted\" \\ back\nline\ttab";
    tavrin::test::TempDir dir;
    {
        auto prefs = OpenOrFail(dir.Path());
        ASSERT_NE(prefs, nullptr);
        ASSERT_TRUE(prefs->SetString("large", large));
        ASSERT_TRUE(prefs->SetString("unicode", unicode));
        // Keys need the same treatment as values, so this one holds non-ASCII characters and a
        // space.
        ASSERT_TRUE(prefs->SetString("\u30ad\u30fc \U0001F511", "unicode key"));
    }
    auto prefs = OpenOrFail(dir.Path());
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->GetString("large"), large);
    EXPECT_EQ(prefs->GetString("unicode"), unicode);
    EXPECT_EQ(prefs->GetString("\u30ad\u30fc \U0001F511"), "unicode key");
}

TEST(Prefs, FlushMovesTheJournalIntoTheDatabaseFile) {
    tavrin::test::TempDir dir;
    auto prefs = OpenOrFail(dir.Path());
    ASSERT_NE(prefs, nullptr);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(prefs->SetInt(Key("k", i), i));
    }
    // SQLite keeps its write-ahead log beside the database under the same name with "-wal" added.
    // Committed writes collect there until a checkpoint copies them into the main file.
    const auto wal = dir.Path() / (std::string(Prefs::kFileName) + "-wal");
    ASSERT_TRUE(std::filesystem::exists(wal));
    // Without this check the zero size expected after Flush could pass with nothing having been
    // moved.
    EXPECT_GT(std::filesystem::file_size(wal), 0u);
    prefs->Flush();
    EXPECT_EQ(prefs->LastError(), PrefsError::None);
    // Length zero means the checkpoint also truncated the log; copying the pages alone would leave
    // the file at its old size.
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
    EXPECT_EQ(prefs->GetInt("k49"), 49);
}

TEST(Prefs, OpenCreatesMissingFolders) {
    tavrin::test::TempDir dir;
    // Two levels are missing, so creating only the last folder would not be enough.
    const auto nested = dir.Path() / "a" / "b";
    auto prefs = OpenOrFail(nested);
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->Path(), nested / Prefs::kFileName);
    EXPECT_TRUE(std::filesystem::exists(nested / Prefs::kFileName));
}

// Builds a store of several pages, so that cutting it leaves a damaged database rather than nothing.
std::string MultiPageStore(const std::filesystem::path& dir) {
    {
        // The store must be closed before its bytes are read: closing the last connection
        // checkpoints the log, and until then the main file alone may lack the rows.
        auto prefs = Prefs::Open(dir);
        EXPECT_NE(prefs, nullptr);
        if (!prefs) return {};
        // 200 values of 500 bytes make about 100,000 bytes, some 25 pages of 4096, which leaves
        // room for the cases that edit pages 2 and 10.
        for (int i = 0; i < 200; ++i) prefs->SetString(Key("key", i), std::string(500, 'a' + i % 26));
    }
    return ReadBytes(dir / Prefs::kFileName);
}

struct UnreadableCase {
    const char* name;
    // Writes the damaged file into dir, under the name that Open will look for.
    std::function<void(const std::filesystem::path& dir)> make;
    const char* reason;  // part of the error text
};

const UnreadableCase kUnreadableCases[] = {
    {"garbage",
     [](const std::filesystem::path& dir) {
         // The seed is fixed, so the same bytes are rejected on every run.
         std::mt19937 rng(99);
         std::string bytes(8192, '\0');
         for (char& b : bytes) b = static_cast<char>(rng());
         WriteBytes(dir / Prefs::kFileName, bytes);
     },
     "file is not a database"},
    {"plain_text",
     [](const std::filesystem::path& dir) { WriteBytes(dir / Prefs::kFileName, "volume=0.5\n"); },
     "file is not a database"},
    {"truncated_to_half",
     [](const std::filesystem::path& dir) {
         const std::string bytes = MultiPageStore(dir);
         WriteBytes(dir / Prefs::kFileName, bytes.substr(0, bytes.size() / 2));
     },
     "malformed"},
    {"truncated_inside_header",
     [](const std::filesystem::path& dir) {
         const std::string bytes = MultiPageStore(dir);
         // Sixty bytes keep SQLite's 16-byte signature but cut its 100-byte header short, so the
         // file is still recognised as a database and the reason differs from that for garbage.
         WriteBytes(dir / Prefs::kFileName, bytes.substr(0, 60));
     },
     "malformed"},
    {"damaged_table_page",
     [](const std::filesystem::path& dir) {
         std::string bytes = MultiPageStore(dir);
         // Page 2 is the table's root; scrambling its cell pointers breaks the b-tree.
         for (size_t i = 4096 + 8; i < 4096 + 64 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xff);
         WriteBytes(dir / Prefs::kFileName, bytes);
     },
     "malformed"},
    {"miscounted_leaf_page",
     [](const std::filesystem::path& dir) {
         std::string bytes = MultiPageStore(dir);
         // Every query still works; only the integrity check notices the lost cells.
         const size_t page10 = 9 * 4096;
         // On a store that is too small the file stays intact; Open then succeeds and the test
         // fails visibly instead of passing for nothing.
         if (bytes.size() < page10 + 5) return;
         // Bytes 3 and 4 of a b-tree page header hold the cell count, high byte first, so 0 and 5
         // claim five cells.
         bytes[page10 + 3] = 0;
         bytes[page10 + 4] = 5;
         WriteBytes(dir / Prefs::kFileName, bytes);
     },
     "integrity check failed: "},
    {"other_table_layout",
     [](const std::filesystem::path& dir) {
         // A valid database whose prefs table has other column names, so Open must check the
         // layout as well as the file format. The connection closes when the lambda returns,
         // before the test takes its snapshot.
         RawConnection other(dir / Prefs::kFileName);
         other.Exec("CREATE TABLE prefs(name TEXT, data BLOB)");
         other.Exec("INSERT INTO prefs VALUES('a', x'00')");
     },
     "unexpected table layout"},
};

class PrefsUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(PrefsUnreadable, OpenReportsTheFileAndLeavesItAsItWas) {
    tavrin::test::TempDir dir;
    GetParam().make(dir.Path());
    const auto file = dir.Path() / Prefs::kFileName;
    const std::string before = ReadBytes(file);
    // A zero-length file is a valid new database to SQLite, and ReadBytes also gives "" for a
    // missing file. Either would make the refusal below meaningless.
    ASSERT_FALSE(before.empty());

    std::string error;
    EXPECT_EQ(Prefs::Open(dir.Path(), &error), nullptr);
    // The message must name the full path, so a user can find the file that was refused.
    EXPECT_NE(error.find("prefs store " + file.string() + " is unreadable: "), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    // The comparison covers every byte, so Open may neither repair nor recreate the file, and the
    // next check allows no log left beside it.
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / (std::string(Prefs::kFileName) + "-wal")));
    // The caller's fallback still works.
    auto memory = Prefs::OpenInMemory();
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(memory->SetInt("k", 1));
    EXPECT_EQ(memory->GetInt("k"), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsUnreadable, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Prefs, OpenReportsAFolderThatCannotBeCreated) {
    tavrin::test::TempDir dir;
    // A regular file where a parent folder is needed makes folder creation fail whatever the
    // user's permissions are.
    WriteBytes(dir / "blocker", "not a folder");
    std::string error;
    EXPECT_EQ(Prefs::Open(dir / "blocker" / "data", &error), nullptr);
    EXPECT_NE(error.find("is unreadable"), std::string::npos) << error;
}

TEST(Prefs, ReadsSeeOtherConnectionsWritesAtOnce) {
    tavrin::test::TempDir dir;
    // Both connections stay open throughout, so each read must go to the file; a value cached at
    // opening would still give 10 after the other side stored 99.
    auto game = OpenOrFail(dir.Path());
    auto inspector = OpenOrFail(dir.Path());
    ASSERT_NE(game, nullptr);
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(game->SetInt("coins", 10));
    EXPECT_EQ(inspector->GetInt("coins"), 10);
    ASSERT_TRUE(inspector->SetInt("coins", 99));
    EXPECT_EQ(game->GetInt("coins"), 99);
    ASSERT_TRUE(inspector->DeleteKey("coins"));
    EXPECT_FALSE(game->HasKey("coins"));
}

TEST(Prefs, AWriteWhileAnotherConnectionWritesFailsAsBusyAndChangesNothing) {
    tavrin::test::TempDir dir;
    auto prefs = Prefs::Open(dir.Path(), engine::PrefsOptions{20});
    ASSERT_NE(prefs, nullptr);
    ASSERT_TRUE(prefs->SetInt("coins", 10));

    RawConnection other(dir.Path() / Prefs::kFileName);
    // BEGIN IMMEDIATE takes SQLite's single write lock at once, and it is held until the ROLLBACK
    // below.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ASSERT_EQ(other.Exec("UPDATE prefs SET value = 500 WHERE key = 'coins'"), SQLITE_OK);

    // The refused write must not be applied later either, which is why the next read expects 10
    // and not 11 or the uncommitted 500.
    EXPECT_FALSE(prefs->SetInt("coins", 11));
    EXPECT_EQ(prefs->LastError(), PrefsError::Busy);
    EXPECT_FALSE(prefs->LastErrorMessage().empty());
    // Readers are not blocked and see only committed data.
    EXPECT_EQ(prefs->GetInt("coins"), 10);
    // A successful read clears the earlier Busy, so a caller must look at LastError before making
    // another call.
    EXPECT_EQ(prefs->LastError(), PrefsError::None);

    // Rolling back drops the 500 and frees the lock; the same Prefs object must then write again
    // without being reopened.
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    EXPECT_TRUE(prefs->SetInt("coins", 12));
    EXPECT_EQ(prefs->GetInt("coins"), 12);
}

TEST(Prefs, CurrentIsInstalledAndUninstallsItselfWhenDestroyed) {
    auto prefs = Prefs::OpenInMemory();
    ASSERT_NE(prefs, nullptr);
    // A store in memory has no file, which shows as an empty path.
    EXPECT_TRUE(prefs->Path().empty());
    // The raw pointer passes no ownership: prefs still owns the store, and the reset below
    // destroys it.
    Prefs::SetCurrent(prefs.get());
    EXPECT_EQ(Prefs::Current(), prefs.get());
    prefs.reset();
    // Without the uninstall, Current would keep pointing at a destroyed object.
    EXPECT_EQ(Prefs::Current(), nullptr);
}

}  // namespace
