// Compact JSON text of any declared record, list or value, in the game's save format.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/fields.h"

namespace tavrin {

// One compact line: members in declaration order named as declared, nulls written (never left out),
// booleans as true/false, enumerations as their integer value, object and component references not
// saved. A record that is already being written further up the current path (only possible through a
// shared_ptr cycle) is left out: the member, or the list element, is skipped.
//
// Float text (float fields and vector components): the shortest digits that read back to the same
// float (std::to_chars), in fixed notation for decimal exponents -5..14 and otherwise as d[.ddd]E+XX /
// d[.ddd]E-XX (sign always, at least two exponent digits); ".0" is appended only when the text is
// -?[0-9]+. So 0.1 -> 0.1, 100 -> 100.0, 3e9 -> 3000000000.0, 1e15 -> 1E+15, 1.5e-7 -> 1.5E-07.
// Non-finite values are the strings "NaN", "Infinity" and "-Infinity", which the reader takes back.
// Doubles follow the same rules with double digits.
class JsonWriter {
  public:
    // Empty text (logged) when the value nests deeper than JsonReader::kMaxDepth, so that nothing is
    // saved that could not be loaded again.
    static std::string Write(engine::FieldRef value);

    // A JSON string literal: quotes, backslash, \b \f \n \r \t, \u00XX for other control characters,
    // everything else as is; bytes that are not well-formed UTF-8 become U+FFFD so the text stays valid.
    static void AppendString(std::string& out, std::string_view text);
};

}  // namespace tavrin
