// Cost of one committed preference write and of one read, against a real store file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/prefs/prefs.h"

namespace {

// A fresh store in its own temp folder, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        char pid[24];
        // to_chars writes no terminating zero, so the returned end pointer is what bounds the
        // string.
        const auto end = std::to_chars(pid, pid + sizeof pid, static_cast<int64_t>(::getpid())).ptr;
        // The process id keeps benchmark processes that run at the same time out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() / ("tavrin-bench-prefs-" + std::string(pid, end));
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        // The result can be null, so each benchmark tests Prefs() before its first use.
        prefs_ = engine::Prefs::Open(dir_);
    }
    ~BenchStore() {
        // Releases the store before its folder is deleted; left to the member destructors, that
        // would happen only after this body.
        prefs_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    BenchStore(const BenchStore&) = delete;
    BenchStore& operator=(const BenchStore&) = delete;
    // Borrowed and null if opening failed. The pointer is not const, so even a const BenchStore
    // can be written through.
    engine::Prefs* Prefs() const { return prefs_.get(); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Prefs> prefs_;
};

// About 1 KB of JSON, shaped like a saved record.
std::string ProfileJson() {
    std::string json = R"({"name":"Ava","level":12,"coins":15000,"gems":40,"areas":[)";
    // Adds whole elements until the text has at least 1,000 characters, which happens after 23 of
    // them, ids 0 to 22.
    for (int i = 0; json.size() < 1000; ++i) {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
        json += R"({"id":)" + std::string(digits, end) + R"(,"unlocked":true,"progress":0.75},)";
    }
    // Every element above ends in a comma, so a last one without it is needed to keep the array
    // valid JSON.
    json += R"({"id":-1}]})";
    return json;
}

void BM_PrefsSetInt(benchmark::State& state) {
    const BenchStore store;
    if (!store.Prefs()) return state.SkipWithError("cannot open the store");
    int32_t value = 0;
    for (auto _ : state) {
        // The value changes on each pass, so no write repeats the stored one.
        if (!store.Prefs()->SetInt("counter", value++)) return state.SkipWithError("write failed");
    }
    state.SetLabel("one int, committed to a real store");
}
BENCHMARK(BM_PrefsSetInt)->Unit(benchmark::kMicrosecond);

void BM_PrefsSetString(benchmark::State& state) {
    const BenchStore store;
    if (!store.Prefs()) return state.SkipWithError("cannot open the store");
    std::string json = ProfileJson();
    // SQLite skips rewriting a page whose bytes do not change, so every write stores a new value.
    const size_t digitsAt = json.find("15000");
    int32_t coins = 10000;
    for (auto _ : state) {
        // Overwrites exactly five characters in place. The count therefore stays within 10000 to
        // 99999 and wraps before it would need a sixth digit.
        std::to_chars(json.data() + digitsAt, json.data() + digitsAt + 5, coins);
        coins = coins == 99999 ? 10000 : coins + 1;
        if (!store.Prefs()->SetString("playerProfile", json)) return state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
    state.SetLabel("1 KB text, committed to a real store");
}
BENCHMARK(BM_PrefsSetString)->Unit(benchmark::kMicrosecond);

void BM_PrefsGetString(benchmark::State& state) {
    const BenchStore store;
    if (!store.Prefs()) return state.SkipWithError("cannot open the store");
    const std::string json = ProfileJson();
    // Stored before the loop, so only reads are timed.
    if (!store.Prefs()->SetString("playerProfile", json)) return state.SkipWithError("write failed");
    for (auto _ : state) benchmark::DoNotOptimize(store.Prefs()->GetString("playerProfile"));
    state.SetLabel("1 KB text from a real store");
}
BENCHMARK(BM_PrefsGetString)->Unit(benchmark::kMicrosecond);

}  // namespace
