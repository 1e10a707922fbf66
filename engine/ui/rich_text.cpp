// Rich-text parsing.
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace engine::ui {

namespace {

// Turns tagged text into code points that each carry a colour. ParseRichText looks for brackets,
// lets ReadTag classify what is between them and decodes the remaining text with DecodeUtf8, while
// a stack of colours handles nesting. StripRichText runs the same parse and encodes the result
// again, so both agree on what a tag is. Bad input does not fail: malformed bytes become the
// replacement character and unknown tags stay visible as text.
constexpr uint32_t kReplacement = 0xFFFD;

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for negative values, which bytes above 0x7F
    // can be as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The lead byte holds the high bits and each following byte six more: U+00E9 becomes 0xC3
        // 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct NamedColor {
    const char* name;
    uint32_t rgb;
};
constexpr std::array<NamedColor, 23> kNamedColors{{
    {"aqua", 0x00FFFF},    {"black", 0x000000},    {"blue", 0x0000FF},      {"brown", 0xA52A2A},
    {"cyan", 0x00FFFF},    {"darkblue", 0x0000A0}, {"fuchsia", 0xFF00FF},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xFFA500},  {"purple", 0x800080},   {"red", 0xFF0000},       {"silver", 0xC0C0C0},
    {"teal", 0x008080},    {"white", 0xFFFFFF},    {"yellow", 0xFFFF00},
}};

// None means the text is no tag and gets shown as written; Ignored is a known tag that is dropped
// without effect.
enum class TagKind { None, OpenColor, CloseColor, Ignored };

// Reads the tag whose text (between the brackets) is `body`.
TagKind ReadTag(std::string_view body, Color& color) {
    const std::string tag = Lower(body);
    if (tag == "/color") return TagKind::CloseColor;
    if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size") return TagKind::Ignored;
    if (tag.rfind("size=", 0) == 0) {
        int size = 0;
        const char* first = tag.data() + 5;
        const char* last = tag.data() + tag.size();
        auto [ptr, ec] = std::from_chars(first, last, size);
        // The whole remainder must be a number: "size=24" is swallowed, while "size=" and
        // "size=2x" stay visible.
        return ec == std::errc() && ptr == last && first != last ? TagKind::Ignored : TagKind::None;
    }
    if (tag.rfind("color=", 0) == 0) {
        // Taken from the original body; lower-casing keeps the length, so the offset fits both.
        // One pair of matching quotes is removed, and the length check keeps a lone quote from
        // counting as a pair.
        std::string_view value = std::string_view(body).substr(6);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return ParseRichTextColor(value, color) ? TagKind::OpenColor : TagKind::None;
    }
    return TagKind::None;
}

}  // namespace

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    // Each code point uses at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1Fu;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0Fu;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            cp = b0 & 0x07u;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The last byte needed would be at i + extra, so a sequence that reaches past the end is
        // rejected before any read.
        if (i + static_cast<size_t>(extra) >= text.size()) {  // cut off at the end
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // For 0xC3 0xA9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9.
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if (!ok) {
            out.push_back(kReplacement);
            // Skips only the lead byte, so what follows is read afresh: 0xC3 0x41 yields a
            // replacement and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

bool ParseRichTextColor(std::string_view value, Color& out) {
    if (!value.empty() && value.front() == '#') {
        // The copy supplies the terminating zero that a string_view does not guarantee.
        const std::string hex(value);
        return Color::FromHex(hex.c_str(), out);
    }
    const std::string name = Lower(value);
    for (const NamedColor& c : kNamedColors)
        if (name == c.name) {
            // Splits 0xRRGGBB into channels: orange, 0xFFA500, becomes about (1, 0.647, 0) with
            // full alpha.
            out = Color(static_cast<float>((c.rgb >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((c.rgb >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(c.rgb & 0xFF) / 255.0f, 1.0f);
            return true;
        }
    return false;
}

std::vector<StyledChar> ParseRichText(std::string_view text, Color baseColor, bool rich) {
    std::vector<StyledChar> out;
    out.reserve(text.size());
    std::vector<Color> stack;
    size_t i = 0;
    // The innermost open colour applies, and the base colour once the stack is empty.
    auto current = [&] { return stack.empty() ? baseColor : stack.back(); };
    auto literal = [&](std::string_view piece) {
        for (uint32_t cp : DecodeUtf8(piece)) out.push_back({cp, current()});
    };
    while (i < text.size()) {
        // With rich off no bracket is searched for, so the whole text goes out as one literal
        // piece.
        const size_t open = rich ? text.find('<', i) : std::string_view::npos;
        if (open == std::string_view::npos) {
            literal(text.substr(i));
            break;
        }
        literal(text.substr(i, open - i));
        const size_t close = text.find('>', open + 1);
        const size_t nextOpen = text.find('<', open + 1);
        // A bracket that is never closed, or meets another "<" first, is plain text. Only that one
        // character is emitted, so in "a < <b>x" the later tag is still recognised.
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            literal(text.substr(open, 1));
            i = open + 1;
            continue;
        }
        Color color;
        switch (ReadTag(text.substr(open + 1, close - open - 1), color)) {
            case TagKind::OpenColor:
                stack.push_back(color);
                break;
            case TagKind::CloseColor:
                // A closing tag without an opening one changes no colour but is still removed from
                // the text.
                if (!stack.empty()) stack.pop_back();
                break;
            case TagKind::Ignored:
                break;
            case TagKind::None:
                literal(text.substr(open, close - open + 1));
                break;
        }
        i = close + 1;
    }
    return out;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The colour passed in does not matter, as only code points are kept.
    for (const StyledChar& c : ParseRichText(text, Color::White())) AppendUtf8(out, c.codepoint);
    return out;
}

}  // namespace engine::ui
