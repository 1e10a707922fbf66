// Shared by the fuzz targets: quiet logging, and checks that stop the run with a message when a
// property of the code under test does not hold (the fuzzer then keeps the input as a crash).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <spdlog/spdlog.h>

namespace tavrin::fuzz {

// Readers log every problem they find; at thousands of inputs a second that is only noise. Set
// TAVRIN_FUZZ_LOG=1 to see the messages while reproducing a single input.
inline void QuietLogs() {
    const char* wanted = std::getenv("TAVRIN_FUZZ_LOG");
    spdlog::set_level(wanted && *wanted == '1' ? spdlog::level::debug : spdlog::level::off);
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace tavrin::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::tavrin::fuzz::Fail(#condition, __FILE__, __LINE__))
