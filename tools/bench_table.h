// The table of benchmark results that ./bench prints: one row per Google Benchmark run (from the JSON
// that --benchmark_out writes), with name, workload, figure, unit and target, aligned as markdown.
//
// The workload is the run's label. The figure is the time per iteration in the run's time unit, unless the
// figures file (benchmarks/table.json) names a counter for it. That file maps a run name, or its family
// (the part before the first '/'), to
//   { "figure": "<counter name>", "unit": "<unit>", "per": "<what one iteration is>", "target": ">= 100" }
// (every key optional; the run name wins over the family). A numeric target ("<= 2", ">= 100") is checked:
// a row that meets it says "ok", one that misses it "MISS".
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace bench_table {

struct Row {
    std::string name, workload, figure, unit, target;
};

// What the rows were measured on (from the results' context).
struct Machine {
    int cpus = 0;
    double mhz = 0;
    double loadMin = -1, loadMax = -1;  // load average when each program started; -1 when not reported
};

struct Table {
    std::vector<Row> rows;
    Machine machine;
    bool missed = false;  // a row missed its target
};

// The run name without "BM_" and the options Google Benchmark appends ("/iterations:1", "/manual_time" ...).
inline std::string ShortName(std::string name) {
    for (const char* suffix : {"/manual_time", "/real_time", "/process_time"}) {
        const size_t at = name.find(suffix);
        if (at != std::string::npos) name.erase(at, std::string_view(suffix).size());
    }
    for (const char* option : {"/iterations:", "/min_time:", "/repeats:", "/threads:"}) {
        const size_t at = name.find(option);
        if (at == std::string::npos) continue;
        const size_t end = name.find('/', at + 1);
        name.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    if (name.rfind("BM_", 0) == 0) name.erase(0, 3);
    return name;
}

inline std::string Family(const std::string& name) {
    return name.substr(0, name.find('/'));
}

// At most three significant digits before the point, more after it for small values; never an exponent.
inline std::string FormatFigure(double value) {
    const double magnitude = std::fabs(value);
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Checks `value` against "<= X", "< X", ">= X" or "> X"; nullopt when the target is not of that form.
inline std::optional<bool> MeetsTarget(std::string_view target, double value) {
    while (!target.empty() && target.front() == ' ') target.remove_prefix(1);
    std::string op;
    while (!target.empty() && (target.front() == '<' || target.front() == '>' || target.front() == '=')) {
        op += target.front();
        target.remove_prefix(1);
    }
    while (!target.empty() && target.front() == ' ') target.remove_prefix(1);
    double limit = 0;
    const auto [end, ec] = std::from_chars(target.data(), target.data() + target.size(), limit);
    if (ec != std::errc() || end == target.data()) return std::nullopt;
    if (op == "<=") return value <= limit;
    if (op == "<") return value < limit;
    if (op == ">=") return value >= limit;
    if (op == ">") return value > limit;
    return std::nullopt;
}

// Adds the runs of one result file (aggregates are left out: ./bench runs no repetitions).
inline void AddResults(Table& table, const nlohmann::json& results, const nlohmann::json& figures) {
    using nlohmann::json;
    const json context = results.value("context", json::object());
    Machine& m = table.machine;
    m.cpus = context.value("num_cpus", m.cpus);
    m.mhz = context.value("mhz_per_cpu", m.mhz);
    if (context.contains("load_avg") && context["load_avg"].is_array() && !context["load_avg"].empty() &&
        context["load_avg"][0].is_number()) {
        const double load = context["load_avg"][0].get<double>();
        m.loadMin = m.loadMin < 0 ? load : std::min(m.loadMin, load);
        m.loadMax = std::max(m.loadMax, load);
    }
    const json runs = results.value("benchmarks", json::array());
    for (const json& run : runs) {
        if (!run.is_object() || run.value("run_type", "iteration") == "aggregate") continue;
        Row row;
        row.name = ShortName(run.value("name", "?"));
        row.workload = run.value("label", "");
        json meta = json::object();
        if (figures.contains(row.name) && figures[row.name].is_object()) {
            meta = figures[row.name];
        } else if (figures.contains(Family(row.name)) && figures[Family(row.name)].is_object()) {
            meta = figures[Family(row.name)];
        }
        if (run.value("error_occurred", false)) {
            row.figure = "error";
            row.unit = run.value("error_message", "");
            table.rows.push_back(row);
            continue;
        }
        double value = run.value("real_time", 0.0);
        const std::string counter = meta.value("figure", "");
        if (!counter.empty() && run.contains(counter) && run[counter].is_number()) {
            value = run[counter].get<double>();
            row.unit = meta.value("unit", counter);
        } else {
            const std::string unit = run.value("time_unit", "ns");
            row.unit = (unit == "us" ? "µs" : unit) + "/" + meta.value("per", std::string("op"));
        }
        row.figure = FormatFigure(value);
        row.target = meta.value("target", "");
        if (!row.target.empty()) {
            if (const auto ok = MeetsTarget(row.target, value)) {
                row.target += *ok ? "  ok" : "  MISS";
                if (!*ok) table.missed = true;
            }
        }
        table.rows.push_back(row);
    }
}

// Display width in characters (UTF-8 continuation bytes do not count).
inline size_t Width(const std::string& s) {
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The aligned markdown table (figures right-aligned), then a line about the machine.
inline std::string Render(const Table& table) {
    const Row header{"benchmark", "workload", "figure", "unit", "target"};
    const auto fields = [](const Row& r) {
        return std::vector<const std::string*>{&r.name, &r.workload, &r.figure, &r.unit, &r.target};
    };
    std::vector<size_t> w;
    for (const std::string* f : fields(header)) w.push_back(Width(*f));
    for (const Row& r : table.rows) {
        const auto f = fields(r);
        for (size_t i = 0; i < w.size(); ++i) w[i] = std::max(w[i], Width(*f[i]));
    }
    std::string out;
    const auto line = [&](const Row& r) {
        const auto f = fields(r);
        for (size_t i = 0; i < w.size(); ++i) {
            const std::string fill(w[i] - Width(*f[i]), ' ');
            out += "| ";
            out += i == 2 ? fill + *f[i] : *f[i] + fill;
            out += " ";
        }
        out += "|\n";
    };
    line(header);
    for (size_t i = 0; i < w.size(); ++i) out += "|" + std::string(w[i] + 1, '-') + (i == 2 ? ":" : "-");
    out += "|\n";
    for (const Row& r : table.rows) line(r);

    const Machine& m = table.machine;
    out += "\n" + std::to_string(table.rows.size()) + " runs";
    if (m.cpus > 0) out += "; " + std::to_string(m.cpus) + " CPUs at " + FormatFigure(m.mhz) + " MHz";
    if (m.loadMax >= 0)
        out += "; load average " + FormatFigure(m.loadMin) + " to " + FormatFigure(m.loadMax) +
               " when the benchmarks started (other work on the machine slows the figures)";
    out += "\n";
    return out;
}

}  // namespace bench_table
