// Rich-text colour tags and UTF-8 decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/rich_text.h"

namespace {

using engine::Color;
using engine::ui::ParseRichText;
using engine::ui::StripRichText;

// Runs marked-up strings through ParseRichText, StripRichText and DecodeUtf8 and compares the
// visible text, the colour of each character and the code points. Colours are compared as strings:
// Colours parses with white as the base colour and Hex writes each result as eight digits, which
// keeps the expectation tables short and failures readable. The tests share no state and can run
// in any order.
std::string Hex(Color c) {
    char buf[16];
    // Adding 0.5 rounds to the nearest step where the cast alone would cut down. A channel must
    // lie in 0 to 1 to give two digits: 1.0 becomes 255.5, cut to 255, FF.
    auto b = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}

// The colour of each character as RRGGBBAA, with the text, for compact expectations.
std::vector<std::string> Colours(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& c : ParseRichText(text, Color::White())) out.push_back(Hex(c.color));
    return out;
}

TEST(RichText, ColourTagsTable) {
    struct Case {
        const char* text;
        const char* shown;
        std::vector<std::string> colours;
    };
    const std::string W = "FFFFFFFF", Y = "FFFF00FF", R = "FF0000FF", G = "00FF0080";
    // A closing tag returns to the enclosing colour, so "c" in the nested case is red again. A tag
    // with an unusable colour stays visible as text in the base colour, 17 characters for the
    // nocolour case, yet its closing tag is still dropped.
    const Case cases[] = {
        {"plain", "plain", {W, W, W, W, W}},
        {"<color=yellow>ab</color>c", "abc", {Y, Y, W}},
        {"<color=#FF0000>a</color>", "a", {R}},
        {"<color=#00ff0080>a</color>", "a", {G}},
        {"<COLOR=Yellow>a</COLOR>", "a", {Y}},
        {"<color=\"red\">a</color>", "a", {R}},
        {"<color=red>a<color=yellow>b</color>c</color>d", "abcd", {R, Y, R, W}},
        {"<b>bold</b>", "bold", {W, W, W, W}},
        {"<i>x</i><size=40>y</size>", "xy", {W, W}},
        {"unclosed <color=red>tail", "unclosed tail", {W, W, W, W, W, W, W, W, W, R, R, R, R}},
        {"stray</color>", "stray", {W, W, W, W, W}},
        {"<color=nocolour>a</color>", "<color=nocolour>a", std::vector<std::string>(17, W)},
        {"<color=#12345>a", "<color=#12345>a", std::vector<std::string>(15, W)},
        {"1 < 2 > 0", "1 < 2 > 0", std::vector<std::string>(9, W)},
        {"a<b", "a<b", {W, W, W}},
        {"<unknown>", "<unknown>", std::vector<std::string>(9, W)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripRichText(c.text), c.shown) << c.text;
        EXPECT_EQ(Colours(c.text), c.colours) << c.text;
    }
    // Log lines of the game use the same tags.
    EXPECT_EQ(StripRichText("<color=yellow> Loading scene: </color>HcGame_LVL1"),
              " Loading scene: HcGame_LVL1");
}

TEST(RichText, PlainModeKeepsTagsAndBaseColourApplies) {
    // With false as the last argument tags are not interpreted, so "<b>x" yields four characters.
    const auto chars = ParseRichText("<b>x", Color(0, 0, 1, 0.5f), false);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].codepoint, static_cast<uint32_t>('<'));
    EXPECT_EQ(chars[3].color, Color(0, 0, 1, 0.5f));
}

TEST(RichText, Utf8Decoding) {
    EXPECT_EQ(engine::ui::DecodeUtf8("a\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80"),
              (std::vector<uint32_t>{'a', 0xE9, 0x4F60, 0x1F600}));
    // Broken sequences become replacement characters and decoding goes on.
    EXPECT_EQ(engine::ui::DecodeUtf8("\xE4\xBD"
                                     "b"),
              (std::vector<uint32_t>{0xFFFD, 0xFFFD, 'b'}));
    // The literal is split because a hex escape swallows every hex digit after it, and "a" is one.
    EXPECT_EQ(engine::ui::DecodeUtf8("\xFF"
                                     "a\xE4"),
              (std::vector<uint32_t>{0xFFFD, 'a', 0xFFFD}));
    EXPECT_EQ(StripRichText("<color=red>金币</color> +5"), "金币 +5");
}

}  // namespace
