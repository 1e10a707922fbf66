// Display formats: rounding half away from zero on the text the value reads as, separators, padding.
#include "engine/text/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/text/log.h"

namespace engine::text {
namespace {

// Pins the exact text the number formatters return, mainly through tables of input and expected
// string. The direct formatters come first, then Format, which picks a style from the placeholder
// in its pattern. The functions are called without setup; only the bad-pattern test also watches
// the log.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A result that rounds to zero loses its sign, so -0.4 gives 0 while -2.5 gives -3. Rounding may
// carry into a new group, as with 999999.5, and 1e20 lies beyond the range of int64_t.
TEST(FormatN0Test, Table) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1250, "1,250"},
        {1250.4, "1,250"},
        {1249.5, "1,250"},
        {-1250, "-1,250"},
        {999, "999"},
        {1000, "1,000"},
        {2.5, "3"},
        {-2.5, "-3"},
        {0.4, "0"},
        {-0.4, "0"},
        {1234567.5, "1,234,568"},
        {999999.5, "1,000,000"},
        {1e20, "100,000,000,000,000,000,000"},
        {kNaN, "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatN0(c.value), c.text) << c.text;
}

TEST(FormatN0Test, IntegersKeepEveryDigit) {
    EXPECT_EQ(FormatN0(1500), "1,500");
    EXPECT_EQ(FormatN0(int64_t{-12}), "-12");
    // A double cannot hold this value exactly and would end in 808, so integers must not pass
    // through one.
    EXPECT_EQ(FormatN0(std::numeric_limits<int64_t>::max()), "9,223,372,036,854,775,807");
    EXPECT_EQ(FormatN0(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");
    EXPECT_EQ(FormatNumber(1234.5, 2), "1,234.50");
}

// 2.675 and 1.005 are stored slightly below what they read as, so rounding the binary value would
// give 2.67 and 1.00.
TEST(FormatFixedTest, Table) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {2.5, 0, "3"},      {-2.5, 0, "-3"},
        {0.5, 0, "1"},      {0.25, 1, "0.3"},
        {-0.25, 1, "-0.3"}, {2.675, 2, "2.68"},
        {1.005, 2, "1.01"}, {123.456, 1, "123.5"},
        {9.96, 1, "10.0"},  {0.04, 1, "0.0"},
        {-0.04, 1, "0.0"},  {1e-7, 2, "0.00"},
        {7, 3, "7.000"},    {1e20, 1, "100000000000000000000.0"},
        {kNaN, 1, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.text;
}

TEST(FormatFixedTest, FloatsRoundAsTheyRead) {
    // 0.35f is 0.3499999940... as a double, but reads (and is shown) as 0.35.
    EXPECT_EQ(FormatFixed(0.35f, 1), "0.4");
    EXPECT_EQ(FormatFixed(43.5f, 0), "44");
    EXPECT_EQ(FormatFixed(1, 2), "1.00");
}

// The width is a minimum and counts digits without the sign: -5 becomes -05, and 123 is not cut to
// two.
TEST(FormatPaddedTest, Table) {
    EXPECT_EQ(FormatPadded(5, 2), "05");
    EXPECT_EQ(FormatPadded(-5, 2), "-05");
    EXPECT_EQ(FormatPadded(0, 2), "00");
    EXPECT_EQ(FormatPadded(123, 2), "123");
    EXPECT_EQ(FormatPadded(7, 0), "7");
    EXPECT_EQ(FormatPadded(std::numeric_limits<int64_t>::min(), 2), "-9223372036854775808");
}

// Seconds are cut, not rounded, so 59.999 stays 00:59. There is no hours field: 4500 / 60 gives 75
// minutes. Negative and NaN input shows as zero.
TEST(FormatMinutesSecondsTest, Table) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {43.5, "00:43"}, {59.999, "00:59"},   {60, "01:00"}, {125, "02:05"},
        {4500, "75:00"}, {360000, "6000:00"}, {-3, "00:00"}, {kNaN, "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMinutesSeconds(c.seconds), c.text) << c.text;
}

// Decimals are kept after dividing, so 999999 gives 999.999K and not 1M. Past B there is no larger
// suffix, hence 2500B.
TEST(FormatCompactTest, Table) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},        {999, "999"},    {12.5, "12.5"},    {-5, "-5"},           {1000, "1K"},
        {2500, "2.5K"},  {3000, "3K"},    {1234, "1.234K"},  {999999, "999.999K"}, {1e6, "1M"},
        {3.4e6, "3.4M"}, {5.6e9, "5.6B"}, {2.5e12, "2500B"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatCompact(c.value), c.text) << c.text;
}

TEST(FormatPatternTest, Placeholders) {
    EXPECT_EQ(Format("{0:0}:{1:00}", 2, 5), "2:05");
    EXPECT_EQ(Format("{0:00}:{1:00}", 75, 0), "75:00");
    EXPECT_EQ(Format("{0:0}", 2.5), "3");
    EXPECT_EQ(Format("{0:00}", -5), "-05");
    EXPECT_EQ(Format("{0:00.0}", 3.14159), "03.1");
    EXPECT_EQ(Format("{0:F1}", 1.25f), "1.3");
    EXPECT_EQ(Format("{0:F}", 1.0), "1.00");
    EXPECT_EQ(Format("+{0:N0}", 1500), "+1,500");
    EXPECT_EQ(Format("{0:N0}", 1500.5), "1,501");
    EXPECT_EQ(Format("{0:D2}:{1:D2}:{2:D2}", 1, 2, 30), "01:02:30");
    EXPECT_EQ(Format("{0}/ {1}", 5, 12), "5/ 12");
    EXPECT_EQ(Format("{1}{0}{1}", "a", std::string("b")), "bab");
    EXPECT_EQ(Format("{0} {1}", 0.1f, 1e20), "0.1 1E+20");
    EXPECT_EQ(Format("{0}", std::numeric_limits<int64_t>::max()), "9223372036854775807");
    // Doubled braces are literal: the outer pairs give { and }, and the inner {0} gives 7.
    EXPECT_EQ(Format("{{{0}}}", 7), "{7}");
    EXPECT_EQ(Format("no placeholders"), "no placeholders");
}

TEST(FormatPatternTest, BadPlaceholdersAreLoggedAndKept) {
    // The one argument is 1.5, so {1} has nothing to show and D2 is refused for a number that is
    // not an integer.
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"{1}", "{1}"},   {"{0:X4}", "{0:X4}"}, {"{0:D2}", "{0:D2}"}, {"{}", "{}"},
        {"{-1}", "{-1}"}, {"{0,5}", "{0,5}"},   {"a{0", "a{0"},       {"x}y", "x}y"},
    };
    for (const auto& c : cases) {
        // A new capture for each pattern, opened before Format runs, keeps the count of 1 from
        // including earlier rows.
        const LogCapture log;
        EXPECT_EQ(Format(c.pattern, 1.5), c.text) << c.pattern;
        EXPECT_EQ(log.Count("Format:"), 1u) << c.pattern;
    }
}

}  // namespace
}  // namespace engine::text
