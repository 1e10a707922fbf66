// The table ./bench prints: names, figures from counters or times, units, targets and alignment, from
// results shaped as Google Benchmark's JSON output.
#include "tools/bench_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Feeds one fixed set of benchmark results, with settings saying which figure and target to show,
// through AddResults, then checks the rows, the machine data and the rendered text. The middle
// test needs no table and checks the parsing and formatting helpers alone. Rows keep the order of
// the results, so the tests find them by index.
json Results() {
    return json::parse(R"({
      "context": { "num_cpus": 15, "mhz_per_cpu": 2445, "load_avg": [3.5, 2.0, 1.0] },
      "benchmarks": [
        { "name": "BM_ChaseWorkload/60/iterations:1/manual_time", "run_type": "iteration", "label": "60 enemies",
          "real_time": 2900.0, "time_unit": "ms", "sim_s_per_wall_s": 20.7 },
        { "name": "BM_ChaseWorkload/15/iterations:1/manual_time", "run_type": "iteration", "label": "15 enemies",
          "real_time": 560.0, "time_unit": "ms", "sim_s_per_wall_s": 107.2 },
        { "name": "BM_TweenStep", "run_type": "iteration", "label": "", "real_time": 235.4, "time_unit": "us" },
        { "name": "BM_TweenStep_mean", "run_type": "aggregate", "real_time": 1.0, "time_unit": "us" },
        { "name": "BM_Broken", "run_type": "iteration", "error_occurred": true, "error_message": "no hero" }
      ]
    })");
}

// Keys are benchmark names without "BM_". The run with 60 has its own entry, while the one with 15
// falls back to the family's. "TweenStep" names no figure, so its time is used, and "per"
// completes the unit.
json Figures() {
    return json::parse(R"({
      "ChaseWorkload": { "figure": "sim_s_per_wall_s", "unit": "sim s / wall s" },
      "ChaseWorkload/60": { "figure": "sim_s_per_wall_s", "unit": "sim s / wall s", "target": ">= 100" },
      "TweenStep": { "per": "frame", "target": "<= 300" }
    })");
}

TEST(BenchTable, RowsTakeFiguresFromCountersOrTimesAndCheckTargets) {
    bench_table::Table table;
    bench_table::AddResults(table, Results(), Figures());
    ASSERT_EQ(table.rows.size(), 4u);  // the aggregate is left out

    const bench_table::Row& sixty = table.rows[0];
    EXPECT_EQ(sixty.name,
              "ChaseWorkload/60");  // options trimmed, the run name's entry wins over the family's
    EXPECT_EQ(sixty.workload, "60 enemies");
    EXPECT_EQ(sixty.figure, "20.7");
    EXPECT_EQ(sixty.unit, "sim s / wall s");
    EXPECT_EQ(sixty.target, ">= 100  MISS");

    const bench_table::Row& fifteen = table.rows[1];  // the family's entry: a figure, no target
    EXPECT_EQ(fifteen.figure, "107");
    EXPECT_EQ(fifteen.target, "");

    const bench_table::Row& tween = table.rows[2];  // the time per iteration, in its unit
    EXPECT_EQ(tween.figure, "235");
    EXPECT_EQ(tween.unit, "µs/frame");
    EXPECT_EQ(tween.target, "<= 300  ok");

    // A failed benchmark keeps its row, with the message in the unit column.
    EXPECT_EQ(table.rows[3].figure, "error");
    EXPECT_EQ(table.rows[3].unit, "no hero");
    // Holds for the whole table: the 20.7 that misses ">= 100" leaves it set although the tween
    // row meets its target.
    EXPECT_TRUE(table.missed);
    EXPECT_EQ(table.machine.cpus, 15);
    EXPECT_DOUBLE_EQ(table.machine.loadMax, 3.5);
}

TEST(BenchTable, TargetsAndFigureText) {
    struct Case {
        const char* target;
        double value;
        int expected;  // 1 met, 0 missed, -1 not a numeric target
    };
    // The limits themselves are covered: 100 meets ">= 100", but 2 does not meet "< 2". A target
    // without a number gives no verdict, which differs from a miss.
    const Case cases[] = {{">= 100", 100.0, 1}, {">= 100", 99.9, 0}, {"<= 2", 1.9, 1},  {"<= 2", 2.1, 0},
                          {"< 2", 2.0, 0},      {"> 0.5", 0.6, 1},   {"fast", 1.0, -1}, {"<= ", 1.0, -1}};
    for (const Case& c : cases) {
        const auto met = bench_table::MeetsTarget(c.target, c.value);
        EXPECT_EQ(met ? (*met ? 1 : 0) : -1, c.expected) << c.target << " with " << c.value;
    }
    // Decimals shrink as the value grows: 1234.4 keeps none, 56.78 one, 5.678 two.
    EXPECT_EQ(bench_table::FormatFigure(1234.4), "1234");
    EXPECT_EQ(bench_table::FormatFigure(56.78), "56.8");
    EXPECT_EQ(bench_table::FormatFigure(5.678), "5.68");
    EXPECT_EQ(bench_table::FormatFigure(0.01605), "0.016");
    // Arguments such as /60/200 stay in the name; the prefix and run options go.
    EXPECT_EQ(bench_table::ShortName("BM_Combat/60/200/iterations:1200"), "Combat/60/200");
    EXPECT_EQ(bench_table::ShortName("BM_Render/real_time"), "Render");
}

TEST(BenchTable, RenderedColumnsLineUpWithWideCharacters) {
    bench_table::Table table;
    bench_table::AddResults(table, Results(), Figures());
    const std::string text = bench_table::Render(table);
    std::istringstream lines(text);
    std::string line;
    // Reading stops at the first blank line, so only the table itself is measured.
    std::vector<size_t> widths;
    while (std::getline(lines, line) && !line.empty()) widths.push_back(bench_table::Width(line));
    ASSERT_EQ(widths.size(), 6u);  // header, rule, four rows
    // "µ" takes two bytes in UTF-8 but one column, so comparing byte lengths would fail on the
    // tween row.
    for (size_t w : widths) EXPECT_EQ(w, widths[0]) << text;
    EXPECT_NE(text.find("|   20.7 |"), std::string::npos) << text;  // figures are right-aligned
    // One set of results gives one load sample, the first load_avg entry, so both ends of the
    // range are 3.5.
    EXPECT_NE(text.find("load average 3.50 to 3.50"), std::string::npos) << text;
}

}  // namespace
