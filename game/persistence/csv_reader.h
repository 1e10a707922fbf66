// Reads the game's comma-separated tables (text resources) into rows of typed cells.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "game/persistence/csv_row.h"

namespace tavrin {

class CSVReader {
  public:
    // The rows of the text resource named file, looked up as engine::text::Resources::LoadText does:
    // "LevelData" finds assets/tables/LevelData.csv (also "tables/LevelData" or "LevelData.csv").
    // A missing resource is an error of the caller's set-up: logged, and an empty list.
    static std::vector<CsvRow> Read(std::string_view file);
    // The same, with nullopt for a missing resource so that initialisation can tell it from an empty table.
    static std::optional<std::vector<CsvRow>> TryRead(std::string_view file);

    // Lines end at CR LF, LF CR, LF or CR; the first line names the columns (used untrimmed). A comma
    // separates cells unless an odd number of double quotes follows it on its line. Lines whose first
    // cell is empty are skipped. Each cell loses its leading and trailing double quotes and every
    // backslash, then becomes an int32 (sign and surrounding spaces allowed), else a decimal float
    // ([sign]digits[.digits][e[sign]digits], also ".5" and "5.", surrounding spaces allowed; no NaN,
    // Infinity, hex or values beyond the float range), else text. A leading UTF-8 byte-order mark is
    // dropped. Rows hold cells only for columns they reach; cells beyond the header are ignored.
    static std::vector<CsvRow> Parse(std::string_view text);
};

}  // namespace tavrin
