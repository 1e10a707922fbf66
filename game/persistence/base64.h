// Standard Base64 (RFC 4648 alphabet, '=' padding) with a strict decoder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

class Base64 {
  public:
    static std::string Encode(std::string_view bytes);
    // Nullopt unless the text is canonical Base64: a multiple of four characters from the alphabet,
    // at most two '=' at the very end, and zero bits left over in the last group. No white space.
    static std::optional<std::string> Decode(std::string_view text);
};

}  // namespace tavrin
