// Resource lookup order, refused names and byte-exact file reading, on real files in a temp folder.
#include "engine/text/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/text/log.h"
#include "tests/support/test_support.h"

namespace engine::text {
namespace {

namespace fs = std::filesystem;

// Runs Resources against real files in a temporary folder: which file a short name resolves to,
// which names are refused, and how bytes come back. Write creates the files, the fixture points
// the global root at the folder, and LogCapture tells a refused name from a missing one, since
// LoadText returns nullopt for both. The root is shared by the process, so each fixture test has
// to restore it.
void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class ResourcesTest : public ::testing::Test {
  protected:
    // Members are initialised before the body runs, so the old root is saved before SetRoot
    // replaces it.
    ResourcesTest() : previousRoot_(Resources::Root()) { Resources::SetRoot(dir_.Path()); }
    // Runs before dir_ is destroyed, so the root does not stay on the temporary folder.
    ~ResourcesTest() override { Resources::SetRoot(previousRoot_); }

    tavrin::test::TempDir dir_;
    fs::path previousRoot_;
};

TEST_F(ResourcesTest, LookupOrder) {
    Write(dir_ / "exact", "root exact");
    Write(dir_ / "exact.csv", "root exact csv");
    Write(dir_ / "Both.csv", "root csv");
    Write(dir_ / "Both.json", "root json");
    Write(dir_ / "tables/Both.csv", "tables csv");
    Write(dir_ / "Config.json", "root json only");
    Write(dir_ / "tables/LevelData.csv", "levels");
    Write(dir_ / "tables/Quest.txt", "tables txt");
    Write(dir_ / "text/Quest.csv", "text csv");
    Write(dir_ / "text/Hello.txt", "hello");
    Write(dir_ / "text/sub/Deep.json", "deep");

    // The exact name is tried first, then .csv before .json, with the root ahead of tables and
    // tables ahead of text. Folder outranks extension: "Quest" finds tables/Quest.txt although
    // text/Quest.csv exists.
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"exact", "root exact"},        {"exact.csv", "root exact csv"},
        {"Both", "root csv"},           {"Both.json", "root json"},
        {"Config", "root json only"},   {"LevelData", "levels"},
        {"tables/LevelData", "levels"}, {"tables/LevelData.csv", "levels"},
        {"Quest", "tables txt"},        {"Hello", "hello"},
        {"sub/Deep", "deep"},
    };
    for (const auto& c : cases) EXPECT_EQ(Resources::LoadText(c.name), c.content) << c.name;
}

TEST_F(ResourcesTest, MissingNamesAndFoldersAreNotFound) {
    Write(dir_ / "tables/LevelData.csv", "levels");
    const LogCapture log;
    EXPECT_EQ(Resources::LoadText("Nothing"), std::nullopt);
    EXPECT_EQ(Resources::LoadText("tables"), std::nullopt);  // a folder, not a text
    EXPECT_EQ(log.Count("not found"), 2u);
}

TEST_F(ResourcesTest, RefusesNamesLeavingTheRoot) {
    Write(dir_ / "inside/secret.txt", "secret");
    // The root becomes a folder next to secret.txt, so "../secret.txt" names a file that does
    // exist, and nullopt cannot come from a missing file.
    Resources::SetRoot(dir_ / "inside" / "assets");
    const LogCapture log;
    // Backslashes count as separators on every platform, and the empty name is refused along with
    // absolute paths.
    for (const char* name : {"../secret.txt", "../secret", "tables/../../secret", "a\\..\\..\\secret", "..",
                             "/etc/hostname", "\\etc\\hostname", "C:/Windows/win.ini", ""}) {
        EXPECT_EQ(Resources::LoadText(name), std::nullopt) << name;
    }
    // One refusal for each of the nine names, which shows they were turned down rather than looked
    // up and not found.
    EXPECT_EQ(log.Count("Refusing resource name"), 9u);
}

TEST_F(ResourcesTest, ReadFileIsByteExactAndLoadTextDropsTheByteOrderMark) {
    constexpr char kRaw[] = "\xEF\xBB\xBFid,name\r\n1,\"a\0b\"\n";
    // The length is passed explicitly because the text holds a zero byte, where building from the
    // bare pointer would stop; the - 1 drops the literal's own terminator.
    const std::string bytes(kRaw, sizeof(kRaw) - 1);
    Write(dir_ / "tables/Bom.csv", bytes);
    EXPECT_EQ(Resources::ReadFile(dir_ / "tables/Bom.csv"), bytes);
    // The byte order mark takes three bytes; the \r\n and the zero byte after it must survive.
    EXPECT_EQ(Resources::LoadText("Bom"), bytes.substr(3));
    EXPECT_EQ(Resources::ReadFile(dir_ / "missing.bin"), std::nullopt);
}

TEST(ResourcesRootTest, DefaultsToEnvironmentOrRepositoryAssets) {
    const char* fromEnvironment = std::getenv("TAVRIN_ASSETS");
    // A variable that is set but empty counts as unset. The check also relies on the fixture above
    // having restored the root.
    const fs::path expected = fromEnvironment && *fromEnvironment ? fs::path(fromEnvironment)
                                                                  : tavrin::test::SourceDir() / "assets";
    EXPECT_EQ(Resources::Root(), expected);
}

}  // namespace
}  // namespace engine::text
