// Base64 encoding by four-character groups, decoded through a reverse table.
#include "game/persistence/base64.h"

#include <array>
#include <cstdint>

namespace tavrin {
namespace {

// Three bytes become four characters of six bits each, and the reverse table is built at compile
// time from this same alphabet, so both directions agree. Decode accepts only text that Encode
// could have produced, so encoding its result gives the same text back.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> MakeReverse() {
    std::array<uint8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    // Stopping at 64 leaves out the string's closing null. '=' also stays invalid, which is how
    // misplaced padding gets rejected.
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<uint8_t, 256> kReverse = MakeReverse();

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // char may be signed, so without the inner cast a byte of 0x80 or more would spread set bits
    // over the whole group.
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" packs to 0x4D616E, whose six-bit parts 19, 22, 5 and 46 give "TWFu".
        const uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out.push_back(kAlphabet[group >> 18]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(kAlphabet[(group >> 6) & 63]);
        out.push_back(kAlphabet[group & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero: "M" gives 0x4D0000 and so "TQ==".
        const uint32_t group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        out.push_back(kAlphabet[group >> 18]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> Base64::Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // Text that is not empty has at least four characters here, so size() - 2 stays in range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t digits = last ? 4 - padding : 4;
        uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            uint8_t value = 0;
            if (k < digits) {
                value = kReverse[static_cast<uint8_t>(text[i + k])];
                if (value == kInvalid) return std::nullopt;
            }
            // Padding positions shift in zeros, so the group always ends up 24 bits wide.
            group = group << 6 | value;
        }
        out.push_back(static_cast<char>(group >> 16));
        if (digits >= 3) out.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (digits == 4) out.push_back(static_cast<char>(group & 0xFF));
        // Bits below the last whole byte must be zero, or two texts would decode alike.
        if (digits == 2 && (group & 0xFFFF) != 0) return std::nullopt;
        // "TWE=" decodes to "Ma", while "TWF=" leaves 0x40 in the low byte and is refused.
        if (digits == 3 && (group & 0xFF) != 0) return std::nullopt;
    }
    return out;
}

}  // namespace tavrin
