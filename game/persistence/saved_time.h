// Date-time members of saved records: ISO-8601 UTC text in an optional text field.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "engine/text/time_text.h"

namespace tavrin {

// Declared as a text field, so it is saved as "2026-12-23T10:15:30.123Z", or null when never set.
using SavedTime = std::optional<std::string>;

inline SavedTime ToSavedTime(std::chrono::system_clock::time_point t) {
    return engine::text::FormatIso8601Utc(t);
}

// Nullopt when never set or when the text is not an ISO-8601 UTC time; milliseconds survive the trip.
inline std::optional<std::chrono::system_clock::time_point> FromSavedTime(const SavedTime& text) {
    if (!text) return std::nullopt;
    return engine::text::ParseIso8601Utc(*text);
}

}  // namespace tavrin
