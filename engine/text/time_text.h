// ISO-8601 UTC timestamps as stored text, computed from the civil calendar without any time zone.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace engine::text {

// "2026-12-23T10:15:30.123Z": always milliseconds (truncated toward the past), so stored text reads
// back to the same millisecond.
std::string FormatIso8601Utc(std::chrono::system_clock::time_point t);

// "YYYY-MM-DDThh:mm:ss[.f]Z" with 1 to 7 fraction digits, 'Z' or "+00:00", and ' ' allowed for 'T'.
// Anything else, including impossible dates such as 2026-02-30, gives nullopt.
std::optional<std::chrono::system_clock::time_point> ParseIso8601Utc(std::string_view text);

}  // namespace engine::text
