// Line breaking and alignment of labels.
#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/font_atlas.h"

namespace engine::ui {

namespace {
// Lays out a label in two passes: the first splits the characters into index ranges, one per line,
// and the second gives each character a pen position from the alignment. Advances are measured
// once up front and shared by both passes. The greedy splitter remembers the latest place a line
// may end and goes back to it when a character overflows.
bool IsSpace(uint32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000;
}

struct Line {
    size_t begin = 0, end = 0;  // characters [begin, end) of the text
    float width = 0;            // without trailing spaces
};
}  // namespace

bool IsBreakAnywhere(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FA1F);
}

TextLayout LayoutText(const FontAtlas& font, const std::vector<StyledChar>& chars,
                      const TextSettings& settings, const Rect& rect) {
    const float size = settings.fontSize;
    std::vector<float> advances(chars.size(), 0.0f);
    for (size_t i = 0; i < chars.size(); ++i)
        if (chars[i].codepoint != '\n') advances[i] = font.Advance(chars[i].codepoint, size);

    // Trailing spaces are left out so that they do not shift centred or right-aligned lines.
    auto widthOf = [&](size_t begin, size_t end) {
        while (end > begin && IsSpace(chars[end - 1].codepoint)) --end;
        float w = 0;
        for (size_t i = begin; i < end; ++i) w += advances[i];
        return w;
    };

    std::vector<Line> lines;
    const float maxWidth = rect.width;
    size_t lineStart = 0;
    float width = 0;
    // The last place the current line may end at, and where the next line then starts.
    size_t breakEnd = 0, breakNext = 0;
    bool haveBreak = false;
    size_t i = 0;
    while (i < chars.size()) {
        const uint32_t cp = chars[i].codepoint;
        if (cp == '\n') {
            lines.push_back({lineStart, i, widthOf(lineStart, i)});
            lineStart = i + 1;
            width = 0;
            haveBreak = false;
            ++i;
            continue;
        }
        // This runs before the overflow test, so an overflowing CJK character can itself start the
        // next line. U+3000 is also in the IsBreakAnywhere range; the space tests leave it to the
        // space rule below.
        if (i > lineStart && !IsSpace(cp) &&
            (IsBreakAnywhere(cp) || IsBreakAnywhere(chars[i - 1].codepoint)) &&
            !IsSpace(chars[i - 1].codepoint)) {
            breakEnd = breakNext = i;
            haveBreak = true;
        }
        // Spaces may hang past the edge, and a line's first character is accepted however wide it
        // is, which guarantees progress in a very narrow rect.
        if (settings.wrap && !IsSpace(cp) && i > lineStart && width + advances[i] > maxWidth + 1e-3f) {
            if (haveBreak && breakEnd > lineStart) {
                lines.push_back({lineStart, breakEnd, widthOf(lineStart, breakEnd)});
                lineStart = breakNext;
            } else {
                // No break was found, so the word is split before this character.
                lines.push_back({lineStart, i, widthOf(lineStart, i)});
                lineStart = i;
            }
            haveBreak = false;
            width = 0;
            // Characters already passed since the break move to the new line. With advances of 10
            // and a width of 55, "ab cdef" overflows at e: the first line is "ab", and the new one
            // starts with c and d, width 20.
            for (size_t k = lineStart; k < i; ++k) width += advances[k];
            continue;  // the same character again, on the new line
        }
        width += advances[i];
        if (IsSpace(cp) && i > lineStart) {
            // A line ending here drops this run of spaces; the next one starts after them.
            size_t next = i + 1;
            while (next < chars.size() && IsSpace(chars[next].codepoint)) ++next;
            breakEnd = i;
            breakNext = next;
            haveBreak = true;
        }
        ++i;
    }
    // Pushed even when empty, so there is at least one line and the size minus one below cannot
    // wrap around. Text ending in a line break gets an empty last line.
    lines.push_back({lineStart, chars.size(), widthOf(lineStart, chars.size())});

    TextLayout out;
    out.lineCount = static_cast<int32_t>(lines.size());
    const float lineHeight = font.LineHeight(size) * settings.lineSpacing;
    const float ascent = font.Ascent(size), descent = font.Descent(size);
    // Descent is negative below the baseline. Three lines with line height 40, ascent 30 and
    // descent -10 give 2 * 40 + 40 = 120.
    out.height = static_cast<float>(lines.size() - 1) * lineHeight + (ascent - descent);
    for (const Line& line : lines) out.width = std::max(out.width, line.width);

    // Relies on the numbering of TextAnchor, three columns to a row: MiddleRight is 5, so column 2
    // and row 1.
    const int column = static_cast<int>(settings.alignment) % 3;
    const int row = static_cast<int>(settings.alignment) / 3;
    float top = rect.yMax();
    if (row == 1) top = rect.center().y + out.height * 0.5f;
    if (row == 2) top = rect.yMin() + out.height;
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        float x = rect.xMin();
        if (column == 1) x = rect.center().x - line.width * 0.5f;
        if (column == 2) x = rect.xMax() - line.width;
        // With y up, later lines have smaller baselines.
        const float baseline = top - ascent - static_cast<float>(l) * lineHeight;
        for (size_t k = line.begin; k < line.end; ++k) {
            out.glyphs.push_back(
                {chars[k].codepoint, chars[k].color, {x, baseline}, static_cast<int32_t>(l)});
            x += advances[k];
        }
    }
    return out;
}

}  // namespace engine::ui
