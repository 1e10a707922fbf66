// UTF-8 helpers for the save formats: well-formedness, repair and Unicode white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::utf8 {

// U+FFFD, which stands in for bytes that are not well-formed UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence starting at text[at] (1..4), or 0 when it is not one.
// codePoint receives the decoded value when the sequence is well formed.
std::size_t SequenceLength(std::string_view text, std::size_t at, char32_t& codePoint);

bool IsWellFormed(std::string_view text);

// Appends text with every byte that does not start a well-formed sequence replaced by U+FFFD.
void AppendRepaired(std::string& out, std::string_view text);

// Whether the code point has the Unicode White_Space property.
bool IsWhiteSpace(char32_t codePoint);

}  // namespace tavrin::utf8
