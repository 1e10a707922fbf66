// UTF-8 decoding and the rich-text colour tags of labels: <color=yellow>, <color=#RRGGBB[AA]>, </color>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace engine::ui {

// Code points of UTF-8 text; a malformed byte becomes U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

// A colour by rich-text name ("yellow" is #FFFF00, as in rich text; see the table) or "#RRGGBB" /
// "#RRGGBBAA", without regard to case. False (out untouched) for anything else.
bool ParseRichTextColor(std::string_view value, Color& out);

struct StyledChar {
    uint32_t codepoint = 0;
    Color color;
};

// The characters of `text` with their colours. Colour tags nest; </color> returns to the colour
// outside. <b>, <i>, <size=N> and their closing tags are accepted and ignored, as is a </color> with
// nothing open. Anything else in angle brackets (an unknown tag or colour) stays as literal text.
// With `rich` false every character is literal.
std::vector<StyledChar> ParseRichText(std::string_view text, Color baseColor, bool rich = true);

// The text without its tags (what a label shows).
std::string StripRichText(std::string_view text);

}  // namespace engine::ui
