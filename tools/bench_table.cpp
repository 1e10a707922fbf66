// Prints the results of Google Benchmark runs as the one table of ./bench (see bench_table.h).
//
//   tavrin-bench-table [--figures FILE] RESULT.json...
//
// Exit status: 0; 2 when a row misses its target; 1 when a file could not be read.
#include "tools/bench_table.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<nlohmann::json> ReadJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

}  // namespace

int main(int argc, char** argv) {
    nlohmann::json figures = nlohmann::json::object();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--figures" && i + 1 < argc) {
            const auto read = ReadJson(argv[++i]);
            if (!read || !read->is_object()) {
                std::cerr << "bench table: cannot read the figures file " << argv[i] << "\n";
                return 1;
            }
            figures = *read;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << "usage: tavrin-bench-table [--figures FILE] RESULT.json...\n";
            return 0;
        } else {
            files.push_back(arg);
        }
    }

    bench_table::Table table;
    bool unreadable = false;
    for (const std::string& file : files) {
        const auto results = ReadJson(file);
        if (!results || !results->is_object() || !results->contains("benchmarks")) {
            std::cerr << "bench table: cannot read " << file << "\n";
            unreadable = true;
            continue;
        }
        bench_table::AddResults(table, *results, figures);
    }
    std::cout << bench_table::Render(table);
    if (unreadable) return 1;
    return table.missed ? 2 : 0;
}
