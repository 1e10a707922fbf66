// The outcome of loading a stored record: absent, read, or present but unreadable.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin {

// Absent and Unreadable are kept apart so that a save that fails to parse is never mistaken for a
// first start (which would overwrite it).
enum class LoadStatus : uint8_t { Absent, Ok, Unreadable };

template <class T>
struct LoadResult {
    LoadStatus status = LoadStatus::Absent;
    T value{};          // the record read; a default-constructed one unless status is Ok
    std::string error;  // why the text was unreadable; empty otherwise

    bool ok() const { return status == LoadStatus::Ok; }
    bool absent() const { return status == LoadStatus::Absent; }
    bool unreadable() const { return status == LoadStatus::Unreadable; }
};

}  // namespace tavrin
