// Plain stored values with the held-key rule and per-value clamps.
#include "game/persistence/stored_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/prefs/prefs.h"
#include "game/persistence/unreadable_keys.h"

namespace tavrin {
namespace {

// Loads and saves single numbers and texts in the current store. A load goes through FindEntry,
// which checks the store and the entry's kind; the number loaders then turn the entry's text into
// a value with ParseNumber and bring it into the caller's range. A load that ends Unreadable holds
// its key in UnreadableKeys, and the save functions ask that set before writing. A bad value is
// therefore protected only once a load has met it, so load a key before saving it.
const char* KindName(engine::PrefKind kind) {
    switch (kind) {
        case engine::PrefKind::String:
            return "a text";
        case engine::PrefKind::Int:
            return "a whole number";
        case engine::PrefKind::Float:
            return "a real number";
    }
    return "an unknown kind of value";
}

// The entry when it has the expected kind; Absent or Unreadable (held, with the reason) otherwise.
template <class T>
LoadResult<T> FindEntry(std::string_view key, engine::PrefKind kind,
                        std::optional<engine::PrefEntry>& entry) {
    LoadResult<T> result;
    engine::Prefs* prefs = engine::Prefs::Current();
    // Without a store the result stays Absent, and no key is held or released.
    if (!prefs) return result;
    entry = prefs->Find(key);
    if (!entry) {
        // No entry means Absent only when the store reports no error. A failed lookup must not
        // pass for a first start, because the next save could then write over a value that is
        // still there.
        if (prefs->LastError() == engine::PrefsError::None) {
            UnreadableKeys::Release(key);
            return result;
        }
        result.status = LoadStatus::Unreadable;
        result.error = "the store failed: " + prefs->LastErrorMessage();
    } else if (entry->kind != kind) {
        result.status = LoadStatus::Unreadable;
        result.error = std::string("it holds ") + KindName(entry->kind) + " \"" + entry->text + "\", not " +
                       KindName(kind);
    } else {
        result.status = LoadStatus::Ok;
        // A matching kind is enough to release the key here; a number loader whose parse then
        // fails holds it again.
        UnreadableKeys::Release(key);
        return result;
    }
    UnreadableKeys::Hold(key, result.error);
    return result;
}

// The whole text must be one number that fits T: "12" gives 12, while "12x", " 12" and an empty
// text give nullopt. std::from_chars ignores the locale, so the decimal separator is a point on
// every machine.
template <class T>
std::optional<T> ParseNumber(const std::string& text) {
    T value{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

LoadResult<int32_t> LoadStoredInt(std::string_view key, int32_t low, int32_t high) {
    std::optional<engine::PrefEntry> entry;
    LoadResult<int32_t> result = FindEntry<int32_t>(key, engine::PrefKind::Int, entry);
    if (!result.ok()) return result;
    // Ints are kept as 64-bit SQLite integers: a value put there by other means may exceed 32 bits.
    const std::optional<int64_t> stored = ParseNumber<int64_t>(entry->text);
    if (!stored) {
        result.status = LoadStatus::Unreadable;
        result.error = "it holds \"" + entry->text + "\", not a whole number";
        UnreadableKeys::Hold(key, result.error);
        return result;
    }
    // The comparison runs in 64 bits, before narrowing: with a range of 0..100 a stored 5000000000
    // gives 100 rather than its low 32 bits. The result stays Ok and the stored value is not
    // rewritten.
    if (*stored < low || *stored > high) {
        result.value = *stored < low ? low : high;
        spdlog::warn("Stored value \"{}\" is {}, outside {}..{}; {} is used instead", key, *stored, low, high,
                     result.value);
    } else {
        result.value = static_cast<int32_t>(*stored);
    }
    return result;
}

LoadResult<float> LoadStoredFloat(std::string_view key, float low, float high) {
    std::optional<engine::PrefEntry> entry;
    LoadResult<float> result = FindEntry<float>(key, engine::PrefKind::Float, entry);
    if (!result.ok()) return result;
    std::optional<float> stored = ParseNumber<float>(entry->text);
    if (!stored) {
        // NaN and infinities are stored as "nan", "inf" and "-inf".
        if (entry->text == "nan" || entry->text == "-nan") stored = std::numeric_limits<float>::quiet_NaN();
        if (entry->text == "inf") stored = std::numeric_limits<float>::infinity();
        if (entry->text == "-inf") stored = -std::numeric_limits<float>::infinity();
    }
    if (!stored) {
        result.status = LoadStatus::Unreadable;
        result.error = "it holds \"" + entry->text + "\", not a number";
        UnreadableKeys::Hold(key, result.error);
        return result;
    }
    // NaN compares false with both bounds, so without its own test it would reach the caller. With
    // a range of 0..1, "inf" gives 1, while "-inf" and "nan" give 0.
    if (std::isnan(*stored) || *stored < low || *stored > high) {
        result.value = (std::isnan(*stored) || *stored < low) ? low : high;
        spdlog::warn("Stored value \"{}\" is {}, outside {}..{}; {} is used instead", key, entry->text, low,
                     high, result.value);
    } else {
        result.value = *stored;
    }
    return result;
}

LoadResult<std::string> LoadStoredText(std::string_view key) {
    std::optional<engine::PrefEntry> entry;
    LoadResult<std::string> result = FindEntry<std::string>(key, engine::PrefKind::String, entry);
    // An Ok status means the entry is set, so it can be dereferenced; it is local, so its text can
    // be moved out.
    if (result.ok()) result.value = std::move(entry->text);
    return result;
}

bool SaveStoredInt(std::string_view key, int32_t value) {
    engine::Prefs* prefs = engine::Prefs::Current();
    // The store is tested first, so a missing store neither counts as a refusal nor logs one. The
    // key must be checked before the write, or an unreadable value would be lost.
    if (!prefs || UnreadableKeys::RefuseSave(key)) return false;
    return prefs->SetInt(key, value);
}

// No range is applied on saving; a value outside the loader's limits is clamped when it is next
// loaded.
bool SaveStoredFloat(std::string_view key, float value) {
    engine::Prefs* prefs = engine::Prefs::Current();
    if (!prefs || UnreadableKeys::RefuseSave(key)) return false;
    return prefs->SetFloat(key, value);
}

bool SaveStoredText(std::string_view key, std::string_view value) {
    engine::Prefs* prefs = engine::Prefs::Current();
    if (!prefs || UnreadableKeys::RefuseSave(key)) return false;
    return prefs->SetString(key, value);
}

}  // namespace tavrin
