// Byte-level UTF-8 decoding after the Unicode well-formedness table (no overlongs, no surrogates).
#include "game/persistence/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace tavrin::utf8 {
namespace {

// Decodes, checks and repairs UTF-8 text one sequence at a time. SequenceLength does the decoding;
// IsWellFormed and AppendRepaired walk the text by the length it returns and take 0 as a bad byte,
// where the first stops and the second writes a replacement. Both step over ASCII without calling
// it. IsWhiteSpace works on a code point that is already decoded.
bool InRange(uint8_t byte, uint8_t low, uint8_t high) {
    return byte >= low && byte <= high;
}

}  // namespace

// The position must lie inside the text, since the lead byte is read before any length check. On
// 0, codePoint is left unchanged.
std::size_t SequenceLength(std::string_view text, std::size_t at, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const std::size_t available = text.size() - at;
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    // Four lead bytes narrow the second byte's range: E0 and F0 to shut out overlong forms, ED to
    // shut out surrogates, F4 to stay within U+10FFFF.
    uint8_t secondLow = 0x80;
    uint8_t secondHigh = 0xBF;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first so that a sequence cut off at the end is not read past it.
    if (available < length || !InRange(byte(1), secondLow, secondHigh)) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!InRange(byte(i), 0x80, 0xBF)) return 0;
    }
    // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, so the value goes 0x2,
    // 0x82, 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
    codePoint = value;
    return length;
}

bool IsWellFormed(std::string_view text) {
    char32_t codePoint = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Saved text is mostly ASCII: skip it eight bytes at a time.
        uint64_t word = 0;
        if (i + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word;
                continue;
            }
        }
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(text, i, codePoint);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void AppendRepaired(std::string& out, std::string_view text) {
    char32_t codePoint = 0;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(text, i, codePoint);
        if (length != 0) {
            i += length;
            continue;
        }
        // Only one byte is replaced and the scan resumes at the next, so E2 82 41 gives two
        // replacements and then "A".
        out.append(text.substr(runStart, i - runStart));
        out.append(kReplacementCharacter);
        runStart = ++i;
    }
    out.append(text.substr(runStart));
}

bool IsWhiteSpace(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace tavrin::utf8
