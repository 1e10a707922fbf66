// Plain stored numbers and texts (deposits, play time, timestamps), read and written under the same rule
// as the JSON records (see unreadable_keys.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "game/persistence/load_result.h"

namespace tavrin {

// Absent when there is no store or no such key. Unreadable (the key is held: UnreadableKeys) when the key
// holds another kind of value. A value outside [low, high] is clamped into it, with a log line naming the
// key, the stored value and the one used; NaN counts as below low. A stored value read Ok or Absent
// releases the key.
LoadResult<int32_t> LoadStoredInt(std::string_view key, int32_t low, int32_t high);
LoadResult<float> LoadStoredFloat(std::string_view key, float low, float high);
LoadResult<std::string> LoadStoredText(std::string_view key);

// One committed write each; false when there is no store, the store refused it, or the key is held.
bool SaveStoredInt(std::string_view key, int32_t value);
bool SaveStoredFloat(std::string_view key, float value);
bool SaveStoredText(std::string_view key, std::string_view value);

}  // namespace tavrin
