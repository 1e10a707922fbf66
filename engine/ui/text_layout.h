// Placing the characters of a label in its rect: line breaks, wrapping and alignment.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "engine/ui/rect.h"
#include "engine/ui/rich_text.h"

namespace engine::ui {

class FontAtlas;

enum class TextAnchor : int32_t {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

struct TextSettings {
    float fontSize = 32.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Break lines that would overflow the rect's width: after spaces, around CJK characters, or
    // inside a word that fits no line by itself.
    bool wrap = true;
    float lineSpacing = 1.0f;  // multiplies the font's line height
};

struct PlacedGlyph {
    uint32_t codepoint = 0;
    Color color;
    Vector2 pen;  // the glyph's origin on its baseline, in the rect's space
    int32_t line = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;  // every character but line breaks, spaces included
    int32_t lineCount = 0;
    float width = 0;   // the widest line
    float height = 0;  // from the first line's ascender to the last line's descender
};

TextLayout LayoutText(const FontAtlas& font, const std::vector<StyledChar>& chars,
                      const TextSettings& settings, const Rect& rect);

// Whether a line may break before or after this character without a space (CJK scripts).
bool IsBreakAnywhere(uint32_t codepoint);

}  // namespace engine::ui
