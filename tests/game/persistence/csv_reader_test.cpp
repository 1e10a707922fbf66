// Table reading: line breaks, the quote-aware cell split, cell typing and cell text, from text and resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/text/log.h"
#include "engine/text/resources.h"
#include "game/persistence/csv_reader.h"
#include "tests/support/test_support.h"

namespace tavrin {
namespace {

// Rows as "col=I12 col=F1.5 col=Ttext" lines joined by " | ", over the columns asked for.
std::string Render(const std::vector<CsvRow>& rows, const std::vector<std::string>& columns) {
    // A row contributes its found cells joined by spaces, so one string checks row order, column
    // order, cell type and cell text together.
    std::string out;
    for (const CsvRow& row : rows) {
        if (!out.empty()) out += " | ";
        std::string line;
        for (const std::string& column : columns) {
            const CsvValue* cell = row.Find(column);
            if (!cell) continue;
            if (!line.empty()) line += ' ';
            // The type letter is needed because ToText alone can't separate types: the cell 100.0
            // prints as 100, just as an integer cell would, but renders as F100.
            line += column + "=" + (cell->IsInt() ? "I" : cell->IsFloat() ? "F" : "T") + cell->ToText();
        }
        out += line;
    }
    return out;
}

TEST(CsvReaderTest, LinesAndCells) {
    // A comma splits only when an even number of quotes follows it on the line. In "x,y",2 the
    // first comma has one quote after it and stays in the cell, while the second has none and
    // splits. Quotes are then stripped from both ends of a cell as whole runs, and doubled quotes
    // inside it stay doubled.
    const struct {
        std::string text;
        std::vector<std::string> columns;
        std::string rows;
    } cases[] = {
        {"", {"a"}, ""},
        {"a,b", {"a", "b"}, ""},
        {"a,b\n", {"a", "b"}, ""},
        {"a,b\n1,2\n", {"a", "b"}, "a=I1 b=I2"},  // the final break adds no row
        {"a,b\r\n1,2\n\r3,4\r5,6\n7,8", {"a", "b"}, "a=I1 b=I2 | a=I3 b=I4 | a=I5 b=I6 | a=I7 b=I8"},
        {"a\n\r\n1\r\r2", {"a"}, "a=I1 | a=I2"},           // LF CR, then LF: an empty line between
        {"a,b\n,5\n\n1,2\n,\n", {"a", "b"}, "a=I1 b=I2"},  // an empty first cell skips the line
        {"\xEF\xBB\xBF"
         "a\n1",
         {"a"},
         "a=I1"},
        {"a, b\n1,2", {"a", "b", " b"}, "a=I1  b=I2"},  // names are not trimmed
        {"a,b,c\n1,2\n1,2,3,4", {"a", "b", "c"}, "a=I1 b=I2 | a=I1 b=I2 c=I3"},
        {"a,b,a\n1,2,3\n4,5", {"a", "b"}, "a=I3 b=I2 | a=I4 b=I5"},  // the later duplicate the row reaches
        {"a,b\n\"x,y\",2", {"a", "b"}, "a=Tx,y b=I2"},
        {"a,b\n\"\"x\"\",\"1,5\"", {"a", "b"}, "a=Tx b=T1,5"},
        {"a,b\n\"he said \"\"hi\"\"\",2", {"a", "b"}, "a=The said \"\"hi b=I2"},
        {"a,b\n\"x,y,2", {"a", "b"}, "a=Tx b=Ty"},  // an odd quote count after a comma keeps it
        {"a,b\nx\",y", {"a", "b"}, "a=Tx b=Ty"},
        {"a,b,c\n\"p,q\",\"r\",s,t", {"a", "b", "c"}, "a=Tp,q b=Tr c=Ts"},
        {"a,b\nc:\\\\dir\\f,1\\2", {"a", "b"}, "a=Tc:dirf b=I12"},  // backslashes go before typing
        {"a,b\n\"\\\"q\\\"\",2", {"a", "b"}, "a=T\"q b=I2"},  // quotes are stripped before backslashes go
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Render(CSVReader::Parse(c.text), c.columns), c.rows) << c.text;
    }
}

TEST(CsvReaderTest, CellTypesAndTheirText) {
    // A cell is an integer if it fits 32 bits, otherwise a finite float, otherwise text. So
    // 2147483648, one past the largest integer, becomes a float, and 1e39, beyond the float range,
    // stays text. Blanks around a number are ignored, but text keeps its own.
    const struct {
        const char* cell;
        const char* rendered;
    } cases[] = {
        {"12", "I12"},
        {" 12 ", "I12"},
        {"+7", "I7"},
        {"-3", "I-3"},
        {"\t-0 ", "I0"},
        {"2147483647", "I2147483647"},
        {"-2147483648", "I-2147483648"},
        {"1.5", "F1.5"},
        {" 1.5 ", "F1.5"},
        {"100.0", "F100"},  // no ".0": integer columns read back
        {"0.1", "F0.1"},
        {"1e3", "F1000"},
        {"-2.5E-3", "F-0.0025"},
        {".5", "F0.5"},
        {"5.", "F5"},
        {"1234567.0", "F1234567"},
        {"12345678", "I12345678"},
        {"12345678.5", "F12345678"},  // the nearest float
        {"0.0001", "F0.0001"},
        {"0.00001", "F1E-05"},
        {"10000000.0", "F1E+07"},
        {"2147483648", "F2.1474836E+09"},
        {"3000000000", "F3E+09"},
        {"-0.0", "F-0"},
        {"1e39", "T1e39"},
        {"NaN", "TNaN"},
        {"Infinity", "TInfinity"},
        {"0x10", "T0x10"},
        {"1.5.2", "T1.5.2"},
        {"1 2", "T1 2"},
        {"12abc", "T12abc"},
        {"", "T"},
        {"\"\"", "T"},
        {"text with spaces ", "Ttext with spaces "},
    };
    for (const auto& c : cases) {
        // The tested cell goes in the second column behind a fixed x, because a row whose first
        // cell is empty is skipped and the empty cases would then produce no row.
        const auto rows = CSVReader::Parse(std::string("id,v\nx,") + c.cell);
        ASSERT_EQ(rows.size(), 1u) << c.cell;
        EXPECT_EQ(Render(rows, {"v"}), std::string("v=") + c.rendered) << c.cell;
    }
}

TEST(CsvReaderTest, CellsReadAsTheTypeTheConsumerWants) {
    const auto rows = CSVReader::Parse("level,exp,name,ratio,big\n3,100.0,Bob,0.25,3000000000\n");
    ASSERT_EQ(rows.size(), 1u);
    const CsvRow& row = rows[0];
    EXPECT_EQ(row.size(), 5u);
    EXPECT_EQ(row.Int("level"), 3);
    EXPECT_EQ(row.Float("level"), 3.0f);
    EXPECT_EQ(row.Text("level"), "3");
    EXPECT_EQ(row.Int("exp"), 100);  // a float cell with a whole value
    EXPECT_EQ(row.Int("ratio"), std::nullopt);
    EXPECT_EQ(row.Float("ratio"), 0.25f);
    EXPECT_EQ(row.Int("name"), std::nullopt);
    EXPECT_EQ(row.Text("name"), "Bob");
    // The value is whole but exceeds 2147483647, so it is held as a float and can't be given as an
    // integer.
    EXPECT_EQ(row.Int("big"), std::nullopt);
    EXPECT_EQ(row.Float("big"), 3e9f);
    EXPECT_FALSE(row.Contains("missing"));
    EXPECT_EQ(row.Text("missing"), std::nullopt);
}

TEST(CsvReaderTest, ReadsTablesFromResourcesByName) {
    // The resource root is shared by the whole process, so the old one is kept here and put back
    // at the end for later tests.
    const std::filesystem::path oldRoot = engine::text::Resources::Root();
    test::TempDir assets;
    std::filesystem::create_directories(assets / "tables");
    // Binary mode keeps the CR LF pairs and the byte order mark exactly as written. The temporary
    // stream closes at the end of the statement, so the file is complete before it is read.
    std::ofstream(assets / "tables" / "LevelData.csv", std::ios::binary)
        << "\xEF\xBB\xBFlevel,exp\r\n1,0\r\n2,150\r\n";
    engine::text::Resources::SetRoot(assets.Path());

    // The folder and the extension are both optional in a table name, and all three spellings
    // reach the same file.
    for (const char* name : {"LevelData", "tables/LevelData", "LevelData.csv"}) {
        EXPECT_EQ(Render(CSVReader::Read(name), {"level", "exp"}), "level=I1 exp=I0 | level=I2 exp=I150")
            << name;
    }
    engine::text::LogCapture log;
    EXPECT_TRUE(CSVReader::Read("QuestData").empty());
    EXPECT_TRUE(log.Contains("\"QuestData\" is missing"));
    // Read turns a missing table into an empty list plus a log line, while TryRead lets the caller
    // tell that it is missing.
    EXPECT_FALSE(CSVReader::TryRead("QuestData"));
    EXPECT_FALSE(CSVReader::TryRead("../LevelData"));

    // The checks above are all EXPECT, which carry on after a failure, so a failed check doesn't
    // skip this restore.
    engine::text::Resources::SetRoot(oldRoot);
}

}  // namespace
}  // namespace tavrin
