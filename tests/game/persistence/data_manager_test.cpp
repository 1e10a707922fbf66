// DataManager over a real SQLite preference store and a real file store in a temp folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/text/log.h"
#include "engine/text/resources.h"
#include "game/persistence/data_manager.h"
#include "game/persistence/saved_time.h"
#include "game/persistence/utf8_text.h"
#include "tests/game/persistence/profile_record.h"
#include "tests/support/test_support.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::Player;

// Extends the example with values that are easy to lose on a round trip: quotes that need
// escaping, non-ASCII text, an empty string beside an absent one, and floats such as 0.1 and 1e20
// that must come back bit for bit equal.
Player RichProfile() {
    Player p = test::ExampleProfile();
    p.playerName = "Ävä \"the\" 中文";
    p.attributes->values.push_back({"empty", "", std::nullopt});
    p.allies->allies.push_back({"ally_wolf", std::nullopt, 0.1f});
    p.allies->allies.push_back({"ally_bear", "u2", 100.0f});
    p.allies->allies.push_back({std::nullopt, "u3", 1e20f});
    p.activeShipSkin = std::nullopt;
    return p;
}

std::string ReadAll(const fs::path& path) {
    // The marker keeps an absent file from comparing equal to an empty one.
    return engine::text::Resources::ReadFile(path).value_or("<missing>");
}

void WriteAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the text is flushed and the file closed before the function
    // returns.
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own temp folder and preference store, and makes that store the current one
// that DataManager works on. Both the current store and the data path are global state, so
// TearDown resets them.
class DataManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        prefs_ = engine::Prefs::Open(dir_.Path(), &error);
        // A fatal failure in SetUp makes the framework skip the test body, so tests may use prefs_
        // without checking it.
        ASSERT_TRUE(prefs_) << error;
        engine::Prefs::SetCurrent(prefs_.get());
    }
    void TearDown() override {
        // The current store is a plain pointer to an object owned by prefs_. It is cleared here
        // because the fixture's members are destroyed after TearDown and the pointer would
        // otherwise dangle.
        engine::Prefs::SetCurrent(nullptr);
        // An empty path brings back the default, where the file store follows the folder of the
        // open preference store.
        DataManager::SetPersistentDataPath({});
    }

    // Declared before prefs_ so that it is destroyed after it: the store closes while its folder
    // object still exists.
    test::TempDir dir_;
    std::unique_ptr<engine::Prefs> prefs_;
};

TEST_F(DataManagerTest, RecordsSurviveAStoreRestartFieldByField) {
    EXPECT_TRUE(DataManager::LoadData<Player>("playerProfile").absent());
    EXPECT_FALSE(prefs_->HasKey("playerProfile"));  // an absent load writes nothing

    const Player profile = RichProfile();
    const std::vector<test::AttributeData> list = {test::Entry("q1", "3"), {std::nullopt, "", "n"}};
    ASSERT_TRUE(DataManager::SaveData(profile, "playerProfile"));
    ASSERT_TRUE(DataManager::SaveDataToPrefs(list, "missionData"));
    // The store holds exactly the text ToJson gives, with no wrapper or extra marks around it.
    EXPECT_EQ(prefs_->GetString("playerProfile"), DataManager::ToJson(profile));

    // The old store is destroyed before the same folder is opened again, so what loads below comes
    // from disk and not from memory. Until SetCurrent runs, the current pointer still refers to
    // the destroyed store, so no DataManager call may come in between.
    prefs_.reset();
    prefs_ = engine::Prefs::Open(dir_.Path());
    ASSERT_TRUE(prefs_);
    engine::Prefs::SetCurrent(prefs_.get());

    const auto loaded = DataManager::LoadData<Player>("playerProfile");
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_TRUE(loaded.value == profile);
    // An absent optional must come back absent, not as an empty string.
    EXPECT_FALSE(loaded.value.playerId.has_value());
    EXPECT_EQ(loaded.value.attributes->values.back().value, "");
    EXPECT_EQ(loaded.value.allies->allies[1].hp, 100.0f);

    const auto missions = DataManager::LoadDataFromPrefs<std::vector<test::AttributeData>>("missionData");
    ASSERT_TRUE(missions.ok()) << missions.error;
    EXPECT_EQ(missions.value, list);
    // The list reader works on bare JSON text and must agree with the load that goes through the
    // store.
    EXPECT_EQ(DataManager::JsonToList<test::AttributeData>(prefs_->GetString("missionData")).value, list);
}

TEST_F(DataManagerTest, UnreadableStoredTextIsReportedAndNeverTouched) {
    // Each text fails differently: cut off, a string where a number belongs, a fraction for a
    // whole-number field, an array where an object is expected, and a byte that can't occur in
    // UTF-8.
    const std::string cases[] = {
        "{",
        R"({"playerLevel":"3"})",
        R"({"playerLevel":1.5})",
        R"([{"key":"a"}])",
        "{\"playerName\":\"\xFF\"}",
    };
    for (const std::string& text : cases) {
        // A new capture for each pass means every case has to log its own message and can't pass
        // on an earlier one.
        engine::text::LogCapture log;
        ASSERT_TRUE(prefs_->SetString("playerProfile", text));
        const auto loaded = DataManager::LoadData<Player>("playerProfile");
        EXPECT_TRUE(loaded.unreadable()) << text;
        EXPECT_FALSE(loaded.error.empty());
        EXPECT_TRUE(log.Contains("\"playerProfile\" is unreadable")) << text;
        // The stored text must survive the failed load, since a reset or a default written here
        // would destroy data that might still be recovered.
        EXPECT_EQ(prefs_->GetString("playerProfile"), text);
    }

    // The key exists but holds an integer instead of text. That counts as unreadable, not absent,
    // and the integer keeps its type and value.
    ASSERT_TRUE(prefs_->SetInt("persistentChestData", 5));
    const auto number = DataManager::LoadData<Player>("persistentChestData");
    EXPECT_TRUE(number.unreadable());
    EXPECT_EQ(prefs_->GetInt("persistentChestData"), 5);
}

TEST_F(DataManagerTest, WithoutAStoreNothingLooksLikeAFirstStart) {
    engine::Prefs::SetCurrent(nullptr);
    engine::text::LogCapture log;
    EXPECT_FALSE(DataManager::SaveData(test::ExampleProfile(), "playerProfile"));
    EXPECT_TRUE(log.Contains("no preference store is open"));
    // An absent result is what a new player gets, and a caller may answer it with a fresh profile.
    // With no store open the load therefore reports unreadable.
    EXPECT_TRUE(DataManager::LoadData<Player>("playerProfile").unreadable());
}

// A record that nests itself, so each link adds one object level to the JSON and the depth can be
// set exactly.
struct Chain {
    int32_t id = 0;
    std::shared_ptr<Chain> next;
    // The same visitor function serves saving and loading, which is why it hands out the fields by
    // non-const reference. The strings are the JSON keys.
    void Fields(engine::FieldVisitor& v) {
        v("id", id);
        v("next", next);
    }
};

// Builds a chain of length links with ids counting up from 0: MakeChain(3) gives 0, 1, 2 and three
// nested objects. A length of 1 or less still returns the head alone.
Chain MakeChain(int length) {
    Chain head;
    Chain* tail = &head;
    for (int i = 1; i < length; ++i) {
        tail->next = std::make_shared<Chain>();
        tail->next->id = i;
        tail = tail->next.get();
    }
    return head;
}

TEST_F(DataManagerTest, RecordsTooDeepToLoadAreNotSavedOverTheOldOne) {
    // The limit is inclusive. A chain of exactly kMaxDepth links must save and load, and one more
    // link must be refused.
    const Chain deepest = MakeChain(static_cast<int>(JsonReader::kMaxDepth));
    const auto loaded = DataManager::FromJson<Chain>(DataManager::ToJson(deepest));
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    // Chain has no equality operator, so the two are compared through their JSON.
    EXPECT_EQ(DataManager::ToJson(loaded.value), DataManager::ToJson(deepest));

    ASSERT_TRUE(DataManager::SaveData(deepest, "chain"));
    const std::string saved = prefs_->GetString("chain");
    engine::text::LogCapture log;
    const Chain tooDeep = MakeChain(static_cast<int>(JsonReader::kMaxDepth) + 1);
    // The writer applies the reader's depth limit and gives an empty string when it is passed.
    // Both save functions must treat that as a failure, or they would store a record that can't be
    // loaded.
    EXPECT_EQ(DataManager::ToJson(tooDeep), "");
    EXPECT_FALSE(DataManager::SaveData(tooDeep, "chain"));
    EXPECT_FALSE(DataManager::SaveDataToDisk(tooDeep, "deep", "chain.json"));
    EXPECT_TRUE(log.Contains("deeper than the 64 levels"));
    // The refused save left the earlier record in place under the same key.
    EXPECT_EQ(prefs_->GetString("chain"), saved);
}

struct Task {
    std::optional<std::string> taskId;
    // A SavedTime that was never set is written as null, as utcEndTime is below, so an unset time
    // can't be mistaken for a real date.
    SavedTime utcStartTime;
    SavedTime utcEndTime;
    void Fields(engine::FieldVisitor& v) {
        v("taskId", taskId);
        v("utcStartTime", utcStartTime);
        v("utcEndTime", utcEndTime);
    }
};

TEST_F(DataManagerTest, DateTimesAreSavedAsIsoUtcText) {
    using namespace std::chrono;
    // Uses whole milliseconds because the saved text carries three decimals, which lets the loaded
    // time equal this one exactly.
    const system_clock::time_point start = sys_days{2026y / December / 23} + 10h + 15min + 30s + 123ms;
    Task task;
    task.taskId = "t";
    task.utcStartTime = ToSavedTime(start);
    const std::string json = DataManager::ToJson(task);
    EXPECT_EQ(json, R"({"taskId":"t","utcStartTime":"2026-12-23T10:15:30.123Z","utcEndTime":null})");
    const auto loaded = DataManager::FromJson<Task>(json);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(FromSavedTime(loaded.value.utcStartTime), start);
    EXPECT_FALSE(FromSavedTime(loaded.value.utcEndTime));
    // The text has the right shape, but February 2026 has 28 days. It must be refused rather than
    // rolled over to 2 March.
    EXPECT_FALSE(FromSavedTime(std::string("2026-02-30T00:00:00Z")));
}

// ---- File store ----

TEST_F(DataManagerTest, FullPathIsInsideTheDataCacheFolder) {
    // By default the file store sits next to the preference store.
    EXPECT_EQ(DataManager::PersistentDataPath(), dir_.Path());
    const fs::path root = dir_.Path() / "cache";
    DataManager::SetPersistentDataPath(root);
    EXPECT_EQ(DataManager::GetFullPath("saves"), root / "DataCache" / "saves");
    EXPECT_EQ(DataManager::GetFullPath("a/b"), root / "DataCache" / "a" / "b");
    EXPECT_EQ(DataManager::GetFullPath(""), root / "DataCache");
    // Two leading dots don't make a parent step. Only a path component that is exactly ".." does,
    // so this stays an ordinary folder name.
    EXPECT_EQ(DataManager::GetFullPath("..x"), root / "DataCache" / "..x");

    engine::text::LogCapture log;
    // A backslash counts as a separator on every platform here. The last entry would resolve to
    // DataCache itself and is still refused, so the rule looks at the components and not at where
    // the path ends up.
    for (const char* bad : {"..", "../x", "a/../../b", "a\\..\\b", "/etc", "\\etc", "a/.."}) {
        EXPECT_FALSE(DataManager::GetFullPath(bad)) << bad;
        EXPECT_FALSE(DataManager::SaveTextToDisk("{}", bad, "f.json")) << bad;
    }
    // File names follow the same rule in writing, reading and deleting. An empty name is refused
    // too, although an empty folder is accepted and means DataCache itself.
    for (const char* bad : {"../f.json", "/tmp/f.json", "", "x/../../f.json"}) {
        EXPECT_FALSE(DataManager::SaveTextToDisk("{}", "saves", bad)) << bad;
        EXPECT_FALSE(DataManager::ReadJsonToString("saves", bad)) << bad;
        EXPECT_FALSE(DataManager::DeleteFile("saves", bad)) << bad;
    }
    EXPECT_TRUE(log.Contains("refusing"));
    // These are places where refused paths would have landed: "../f.json" within saves leads to
    // DataCache/f.json, and the folder ".." leads to f.json in the root.
    EXPECT_FALSE(fs::exists(root / "DataCache" / "f.json"));
    EXPECT_FALSE(fs::exists(root / "f.json"));
}

// A load from disk has three outcomes, met here in turn: absent before the first save, ok after a
// save, and unreadable once the file holds broken JSON.
TEST_F(DataManagerTest, FilesHoldTheSameJsonAndLoadThreeWays) {
    DataManager::SetPersistentDataPath(dir_.Path());
    const fs::path file = dir_.Path() / "DataCache" / "saves" / "profile.json";

    EXPECT_FALSE(DataManager::DataExists("saves", "profile.json"));
    EXPECT_TRUE((DataManager::LoadDataFromDisk<Player>("saves", "profile.json").absent()));
    EXPECT_FALSE(DataManager::ReadJsonToString("saves", "profile.json"));
    EXPECT_FALSE(DataManager::DeleteFile("saves", "profile.json"));

    ASSERT_TRUE(DataManager::SaveDataToDisk(test::ExampleProfile(), "saves", "profile.json"));
    EXPECT_TRUE(DataManager::DataExists("saves", "profile.json"));
    // The file holds the bare JSON bytes, with no byte order mark or final line break.
    EXPECT_EQ(ReadAll(file), test::kExampleProfileJson);
    EXPECT_EQ(DataManager::ReadJsonToString("saves", "profile.json"), test::kExampleProfileJson);
    const Player rich = RichProfile();
    ASSERT_TRUE(DataManager::SaveDataToDisk(rich, "saves", "profile.json"));  // replaces
    const auto loaded = DataManager::LoadDataFromDisk<Player>("saves", "profile.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_TRUE(loaded.value == rich);
    // No temporary file with this suffix may remain beside the target after a successful save.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    // Cuts the JSON off after a key, as an interrupted write might. The load must report it and
    // leave the bytes alone.
    WriteAll(file, R"({"playerLevel":)");
    EXPECT_TRUE((DataManager::LoadDataFromDisk<Player>("saves", "profile.json").unreadable()));
    EXPECT_EQ(ReadAll(file), R"({"playerLevel":)");

    EXPECT_TRUE(DataManager::DeleteFile("saves", "profile.json"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(DataManager::DeleteFile("saves", "profile.json"));
}

TEST_F(DataManagerTest, FolderListingIsOldestFirstAndDeletesOnlyFiles) {
    const fs::path root = dir_.Path() / "fresh";
    DataManager::SetPersistentDataPath(root);
    // Listing a folder that doesn't exist gives an empty list, not an error.
    EXPECT_TRUE(DataManager::GetAllFilesContent("none").empty());
    EXPECT_TRUE(fs::is_directory(root / "DataCache"));  // created on demand

    const fs::path folder = root / "DataCache" / "queue";
    // The base lies an hour back and the largest offset is 20 minutes, so every file time is fixed
    // and in the past.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        const char* name;
        // The order of this table differs from the expected one, so creation order can't pass the
        // test. Two files share minute 10 and must fall back to name order, a.txt before b.json.
        int minutes;
    } files[] = {{"b.json", 10}, {"a.txt", 10}, {"c.json", 5}, {"d.jsonl", 20}, {"e", 1}};
    for (const auto& f : files) {
        WriteAll(folder / f.name, std::string("text of ") + f.name);
        // The time is set after the text is written, because writing would move it to the present.
        fs::last_write_time(folder / f.name, base + std::chrono::minutes(f.minutes));
    }
    // A folder with a matching extension must be neither listed, read nor deleted.
    fs::create_directories(folder / "sub.json");

    std::vector<std::string> names;
    for (const fs::path& p : DataManager::GetAllFilesContent("queue")) names.push_back(p.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"e", "c.json", "a.txt", "b.json", "d.jsonl"}));
    // Keeps the oldest-first order but takes only .json and .jsonl files, so e and a.txt drop out.
    EXPECT_EQ(DataManager::GetJsonStringsFromAllFiles("queue"),
              (std::vector<std::string>{"text of c.json", "text of b.json", "text of d.jsonl"}));

    // The count covers the five files of every extension and leaves out the subfolder.
    EXPECT_EQ(DataManager::DeleteAllFilesInDir("queue"), 5u);
    EXPECT_TRUE(DataManager::GetAllFilesContent("queue").empty());
    EXPECT_TRUE(fs::is_directory(folder / "sub.json"));
    EXPECT_EQ(DataManager::DeleteAllFilesInDir("missing"), 0u);
}

// ---- Text conversions ----

TEST(DataManagerCodecTest, CompressedIsGzipInBase64AndRoundTrips) {
    std::string big;
    // The lines repeat after 97, a pattern of 766 bytes, well within deflate's 32 KB window. About
    // 158,000 bytes therefore shrink far below the quarter checked below.
    for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i % 97) + "\n";
    for (const std::string& text :
         {std::string(), std::string("a"), std::string("Ävä 中文 😀 {\"k\":1}"), big}) {
        const std::string packed = DataManager::Compressed(text);
        EXPECT_EQ(packed.size() % 4, 0u);
        // Three bytes are 24 bits, exactly four Base64 characters, so this prefix can't depend on
        // the bytes that follow.
        EXPECT_TRUE(packed.starts_with("H4sI"));  // 1F 8B 08: gzip, deflate
        EXPECT_EQ(DataManager::Decompressed(packed), text);
    }
    EXPECT_LT(DataManager::Compressed(big).size(), big.size() / 4);

    // Produced by another gzip implementation, including a stream of two members.
    EXPECT_EQ(DataManager::Decompressed("H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA=="), "hello");
    // Decoding has to continue after the first member ends. Stopping there would return only
    // "hello".
    EXPECT_EQ(
        DataManager::Decompressed("H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAB+LCAAAAAAAAgNTKM8vykkBAMtCO0oGAAAA"),
        "hello world");
    // Empty input is a success with empty text, unlike the broken inputs of the next test, which
    // return no value.
    EXPECT_EQ(DataManager::Decompressed(""), "");
}

TEST(DataManagerCodecTest, BrokenOrOversizedInputGivesNothing) {
    const std::string hello = "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA==";
    // Decoding is strict at both layers. In the fourth case the character before == carries two
    // data bits and four spare ones, and B sets the lowest spare bit, so it is refused although a
    // lenient decoder would give the same bytes.
    const std::string cases[] = {
        "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA=",     // length not a multiple of four
        "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA==\n",  // white space
        "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAA=AAA",    // padding inside
        "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAB==",    // non-zero bits after the last byte
        "H4sI*AAAAAACA8tIzcnJBwCGphA2BQAAAA==",
        "aGVsbG8=",                              // Base64, but not gzip
        "H4sIAAAAAAACA8tIzcnJBwCGphA2",          // truncated stream
        "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAAAA",  // trailing bytes after the member
        "H4sIAAAAAAACA8tIzcnJBwCGphA3BQAAAA==",  // a changed byte in the trailer
    };
    engine::text::LogCapture log;
    for (const std::string& text : cases) {
        EXPECT_FALSE(DataManager::Decompressed(text)) << text;
    }
    EXPECT_TRUE(log.Contains("Decompressed"));

    // One byte over the limit, yet the packed text stays under 100,000 characters. The limit
    // therefore has to be applied to the output while unpacking, as the input size gives no
    // warning.
    const std::string bomb =
        DataManager::Compressed(std::string(DataManager::kMaxDecompressedBytes + 1, '\0'));
    EXPECT_LT(bomb.size(), 100'000u);
    log.Mark();
    EXPECT_FALSE(DataManager::Decompressed(bomb));
    EXPECT_TRUE(log.Contains("exceed"));
    // Exactly kMaxDecompressedBytes is still accepted.
    EXPECT_TRUE(DataManager::Decompressed(
        DataManager::Compressed(std::string(DataManager::kMaxDecompressedBytes, 'x'))));

    // Bytes that are not UTF-8 come back as U+FFFD rather than as broken text.
    EXPECT_EQ(DataManager::Decompressed(DataManager::Compressed("a\xFF"
                                                                "b")),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(DataManagerCodecTest, HexConversions) {
    const std::vector<uint8_t> pair = {0x0A, 0xFF};
    EXPECT_EQ(DataManager::ByteArrayToHex(pair), "0AFF");
    EXPECT_EQ(DataManager::StringToByteArray("0AFF"), pair);
    // Both letter cases are read, but output is upper case, so lower-case hex doesn't come back in
    // the same form.
    EXPECT_EQ(DataManager::StringToByteArray("0aff"), pair);
    EXPECT_EQ(DataManager::ByteArrayToHex({}), "");
    // Valid empty input and bad input both give an empty vector. Only the log line tells them
    // apart.
    EXPECT_TRUE(DataManager::StringToByteArray("").empty());

    // Covers every byte value, so each digit is tried in the high and the low position, including
    // values below 16 that need a leading zero.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    const std::string hex = DataManager::ByteArrayToHex(all);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(hex.size() - 4), "FEFF");
    EXPECT_EQ(DataManager::StringToByteArray(hex), all);

    engine::text::LogCapture log;
    // Length alone doesn't catch all of these: "+1" and "0x0A" are even, and the last entry is
    // four bytes in UTF-8, so each character must be checked as a hex digit.
    for (const char* bad : {"0", "0AF", "0G", "G0", "+1", " 0A", "0A ", "0x0A", "ÿÿ"}) {
        EXPECT_TRUE(DataManager::StringToByteArray(bad).empty()) << bad;
    }
    // Nine inputs, nine lines: each failure is logged once.
    EXPECT_EQ(log.Count("StringToByteArray"), 9u);
}

TEST(DataManagerCodecTest, Utf8IsCheckedAtEveryPosition) {
    // F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80 80 is one past it. The other
    // refused ones are cut short, overlong (C0 AF, E0 80 AF), a surrogate (ED A0 80), a lead byte
    // that UTF-8 doesn't use (F8) and a continuation byte with no lead.
    const struct {
        std::string sequence;
        bool wellFormed;
    } cases[] = {
        {"\xC3\xA9", true},          {"\xE4\xB8\xAD", true},  {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},  {"\xC3", false},         {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},     {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
        {"\xF8\x88\x80\x80", false}, {"\xBF", false},         {"\xE4\xB8", false},
    };
    for (const auto& c : cases) {
        // The 21 positions put the sequence at the start, across 8- and 16-byte boundaries, and at
        // the very end. There a cut-off sequence such as C3 meets the end of the text instead of
        // an a, which is a separate path for a checker.
        for (std::size_t at = 0; at <= 20; ++at) {
            std::string text(20, 'a');
            text.insert(at, c.sequence);
            EXPECT_EQ(utf8::IsWellFormed(text), c.wellFormed) << at << " " << c.sequence;
        }
    }
}

TEST(DataManagerCodecTest, RemoveWhitespaceRemovesUnicodeWhiteSpace) {
    // White space beyond ASCII takes two or three bytes, such as C2 A0, and has to go as a whole,
    // since a leftover byte would break the text. A stray FF is kept here, whereas Decompressed
    // replaces it with U+FFFD.
    const struct {
        std::string input;
        std::string output;
    } cases[] = {
        {" a\tb\nc\rd\ve\ff ", "abcdef"},
        {"1\xC2\xA0"
         "000",
         "1000"},  // no-break space
        {"a\xE2\x80\x83"
         "b\xE3\x80\x80"
         "c\xC2\x85"
         "d",
         "abcd"},  // em space, ideographic space, NEL
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xAF"
         "c\xE1\x9A\x80"
         "d",
         "abcd"},  // line separator, narrow nbsp, ogham
        {"a\xE2\x80\x8B"
         "b\xEF\xBB\xBF"
         "c",
         "a\xE2\x80\x8B"
         "b\xEF\xBB\xBF"
         "c"},  // zero width: not white space
        {"中 文 😀", "中文😀"},
        {"a \xFF b",
         "a\xFF"
         "b"},  // bytes that are not UTF-8 are kept
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DataManager::RemoveWhitespace(c.input), c.output) << c.input;
}

}  // namespace
}  // namespace tavrin
