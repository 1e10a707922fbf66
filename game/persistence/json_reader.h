// Reads save-format JSON into any declared record, list or value, refusing anything it cannot hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/fields.h"
#include "game/persistence/load_result.h"

namespace tavrin {

struct JsonReadOutcome {
    LoadStatus status = LoadStatus::Absent;
    std::string error;  // set when Unreadable
};

// Members set the field of the same name (exact match first, then ignoring ASCII case); unknown
// members are ignored and missing ones keep the target's values; arrays replace lists. Empty text,
// white space or a top-level null is Absent. Anything that does not fit the target is Unreadable:
// a wrong type, an integer field given a fraction (1.5) or a value outside its range (1.0 and 3e2 are
// whole numbers and count), a float beyond the float range (1e39; 1e-50 reads as 0), a number beyond
// the double range anywhere (even in an ignored member), broken JSON or UTF-8 (also a lone surrogate
// escape such as \udc00), text above kMaxBytes, nesting deeper than kMaxDepth. Float fields take any
// JSON number and the strings "NaN", "Infinity", "-Infinity" (how the writer stores non-finite
// values); enumerations take any 32-bit integer, named or not.
//
// Nulls: an optional text or record becomes empty; a list becomes empty (and is written back as [],
// not null); a plain text or record keeps its value; a list element that cannot be null (text,
// record, list) is left out; a number, boolean or vector given null is Unreadable.
class JsonReader {
  public:
    static constexpr std::size_t kMaxBytes = 8u << 20;
    // Saved records nest a handful of levels. The parser recurses once per level and the reader stops
    // it here, so hostile nesting cannot exhaust the stack. The writer refuses to produce deeper text.
    static constexpr std::size_t kMaxDepth = 64;

    // Unreadable may leave the target partly written: read into a fresh object.
    static JsonReadOutcome Read(std::string_view text, engine::FieldRef target);
};

}  // namespace tavrin
