// Shortest number text, its round trip and the strict parsers, including under a ',' decimal locale.
#include "engine/text/number.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace engine::text {
namespace {

// Checks conversion between numbers and text in both directions: FormatShortest and
// FormatFloatJson against fixed tables, the Parse functions against accept and reject tables, and
// the two joined in bit-exact round trips over random values. The parsers return an empty optional
// for input they refuse, so the reject cases compare with nullopt. The last test repeats a few
// conversions under a ',' decimal locale, which is process-wide state and is put back by a scope
// object.
struct FloatCase {
    float value;
    const char* text;
};

TEST(FormatShortestTest, FloatTable) {
    // The rows pin where the notation switches: 1e14 is written out and 1e15 gets an exponent,
    // while 0.00001 is written out and 1e-6 becomes 1E-06. Exponents carry a sign and at least two
    // digits. The literal 16777217 has no exact float, so it is already 16777216 before
    // formatting.
    const FloatCase cases[] = {
        {0.1f, "0.1"},
        {100.0f, "100"},
        {1e20f, "1E+20"},
        {1.5e-7f, "1.5E-07"},
        {123456.7f, "123456.7"},
        {3e9f, "3000000000"},
        {1e-5f, "0.00001"},
        {1e-6f, "1E-06"},
        {1e14f, "100000000000000"},
        {1e15f, "1E+15"},
        {std::numeric_limits<float>::max(), "3.4028235E+38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {std::numeric_limits<float>::min(), "1.1754944E-38"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {-1.25f, "-1.25"},
        {0.000123f, "0.000123"},
        {16777217.0f, "16777216"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatShortest(c.value), c.text) << c.text;
}

TEST(FormatShortestTest, DoubleTable) {
    // Doubles switch notation at the same points as floats but may need 17 digits: 0.1 + 0.2 must
    // print as 0.30000000000000004, since 0.3 would parse to a different double.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {123456789012345678.0, "1.2345678901234568E+17"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345.6, "123456789012345.6"},
        {1e15, "1E+15"},
        {1e-5, "0.00001"},
        {-2.5e-6, "-2.5E-06"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatShortest(c.value), c.text) << c.text;
}

TEST(FormatFloatJsonTest, PointZeroOnlyForIntegerLookingText) {
    // The suffix depends on the text, not on the value being whole: 3e9f prints as digits and
    // gains ".0", while 1e20f is whole too but already has an exponent and stays as it is.
    const FloatCase cases[] = {
        {100.0f, "100.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-3.0f, "-3.0"},
        {3e9f, "3000000000.0"},
        {1e20f, "1E+20"},
        {1.5e-7f, "1.5E-07"},
        {0.1f, "0.1"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloatJson(c.value), c.text) << c.text;
}

TEST(FormatShortestTest, RoundTripsBitExactlyForRandomFloats) {
    // The fixed seed makes a failure repeatable, since mt19937 output is defined by the standard.
    std::mt19937 bits(20240607);
    int checked = 0;
    while (checked < 200000) {
        // Reinterpreting random bits spreads the samples over all exponents, including subnormals
        // and both signs, which a uniform range would hardly reach.
        const float value = std::bit_cast<float>(static_cast<uint32_t>(bits()));
        // NaN and the infinities are skipped without being counted, because ParseFloat rejects
        // their text.
        if (!std::isfinite(value)) continue;
        ++checked;
        for (const std::string& text : {FormatShortest(value), FormatFloatJson(value)}) {
            const auto parsed = ParseFloat(text);
            ASSERT_TRUE(parsed.has_value()) << text;
            // Bits are compared because == would let -0 pass as 0.
            ASSERT_EQ(std::bit_cast<uint32_t>(*parsed), std::bit_cast<uint32_t>(value)) << text;
        }
    }
}

TEST(FormatShortestTest, RoundTripsBitExactlyForRandomDoubles) {
    std::mt19937_64 bits(77);
    int checked = 0;
    while (checked < 100000) {
        const double value = std::bit_cast<double>(static_cast<uint64_t>(bits()));
        if (!std::isfinite(value)) continue;
        ++checked;
        const std::string text = FormatShortest(value);
        const auto parsed = ParseDouble(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        ASSERT_EQ(std::bit_cast<uint64_t>(*parsed), std::bit_cast<uint64_t>(value)) << text;
    }
}

TEST(ParseIntTest, AcceptAndRejectTable) {
    // With allowSpaces, spaces and tabs around the number are dropped, but a newline is still
    // refused. One sign may precede the digits. A value one past either 32-bit limit gives nullopt
    // rather than wrapping or clamping.
    const struct {
        const char* text;
        bool allowSpaces;
        std::optional<int32_t> expected;
    } cases[] = {
        {"42", true, 42},
        {"+42", true, 42},
        {"-42", true, -42},
        {"007", true, 7},
        {" \t7\t ", true, 7},
        {" 7", false, std::nullopt},
        {"7 ", false, std::nullopt},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"2147483648", true, std::nullopt},
        {"-2147483649", true, std::nullopt},
        {"", true, std::nullopt},
        {"  ", true, std::nullopt},
        {"+", true, std::nullopt},
        {"-", true, std::nullopt},
        {"+-1", true, std::nullopt},
        {"--1", true, std::nullopt},
        {"1.0", true, std::nullopt},
        {"1e3", true, std::nullopt},
        {"0x10", true, std::nullopt},
        {"12a", true, std::nullopt},
        {"1 2", true, std::nullopt},
        {"\n1", true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInt32(c.text, c.allowSpaces), c.expected) << '"' << c.text << '"';
}

TEST(ParseIntTest, Int64Limits) {
    EXPECT_EQ(ParseInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ParseInt64("9223372036854775808"), std::nullopt);
    // 5000000000 is above the 32-bit maximum, so this fails if the parser narrows on the way.
    EXPECT_EQ(ParseInt64("+5000000000"), 5000000000);
}

TEST(ParseFloatTest, AcceptTable) {
    // Digits may be missing on one side of the point, as in ".5" and "5.". A value too small for a
    // float is accepted as zero, so "1e-60" gives 0, whereas one that is too large is refused in
    // the reject table.
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"1.5", 1.5f},
        {"+1.5", 1.5f},
        {"-1.5", -1.5f},
        {".5", 0.5f},
        {"+.5", 0.5f},
        {"5.", 5.0f},
        {"-5.", -5.0f},
        {"1e3", 1000.0f},
        {"1E+3", 1000.0f},
        {"25e-1", 2.5f},
        {"\t 2.5  ", 2.5f},
        {"0.1", 0.1f},
        {"3.4028235E+38", std::numeric_limits<float>::max()},
        {"1E-45", std::numeric_limits<float>::denorm_min()},
        {"1e-60", 0.0f},
        {"0.000000000000000000000000000000000000000000000000001", 0.0f},
        {"00012", 12.0f},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseFloat(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
    // Zero compares equal to negative zero, so the table's EXPECT_EQ could not see a lost sign;
    // signbit can.
    const auto negativeZero = ParseFloat("-0");
    ASSERT_TRUE(negativeZero.has_value());
    EXPECT_TRUE(std::signbit(*negativeZero));
    // Underflow has to keep the sign as well: -1e-60 becomes -0, not 0.
    const auto tinyNegative = ParseFloat("-1e-60");
    ASSERT_TRUE(tinyNegative.has_value());
    EXPECT_TRUE(std::signbit(*tinyNegative));
}

TEST(ParseFloatTest, RejectTable) {
    // A number needs a digit in the mantissa and, after an 'e', a digit in the exponent. The text
    // FormatShortest writes for NaN and the infinities is refused, so those values do not
    // round-trip. "3.5e38" is well formed but lies above the float maximum of about 3.4028235e38.
    const char* const cases[] = {
        "",    " ",    ".",     "+",        "-",         "e5",     ".e5",  "1e",    "1e+",           "1e-",
        "NaN", "nan",  "inf",   "Infinity", "-Infinity", "0x1p3",  "0x10", "1,5",   "1.5f",          "--1",
        "+-1", "1..2", "1.2.3", "1 .5",     "1e5.5",     "3.5e38", "1e39", "-1e39", "1e99999999999",
    };
    for (const char* text : cases) EXPECT_EQ(ParseFloat(text), std::nullopt) << '"' << text << '"';
    EXPECT_EQ(ParseFloat(" 1.5", false), std::nullopt);
}

TEST(ParseDoubleTest, RangeAndPrecision) {
    EXPECT_EQ(ParseDouble("1e308"), 1e308);
    EXPECT_EQ(ParseDouble("1e309"), std::nullopt);
    // The same text is refused by ParseFloat; the range check follows the target type.
    EXPECT_EQ(ParseDouble("3.5e38"), 3.5e38);
    EXPECT_EQ(ParseDouble("1.2345678901234568E+17"), 123456789012345678.0);
    EXPECT_EQ(ParseDouble("Infinity"), std::nullopt);
}

// Restores the C locale however the test ends.
class LocaleScope {
  public:
    // A null name only queries the current locale. The result is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    LocaleScope() : previous_(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleScope() { std::setlocale(LC_ALL, previous_.c_str()); }
    // A copy would restore the locale a second time, at the end of its own lifetime.
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

  private:
    std::string previous_;
};

TEST(NumberLocaleTest, CommaDecimalLocaleChangesNothing) {
    // Must be built before the loop, which changes the locale even when a candidate is then turned
    // down.
    const LocaleScope restore;
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        // Locale names differ between systems, so several are tried, and the decimal point is
        // checked because an accepted name alone does not prove that a ',' is in use.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            switched = true;
            break;
        }
    }
    // The skip returns from the test, and the scope object still restores the locale on that path.
    if (!switched) GTEST_SKIP() << "no locale with a ',' decimal point is installed";

    EXPECT_EQ(FormatShortest(1.5f), "1.5");
    EXPECT_EQ(FormatShortest(1.5e-7f), "1.5E-07");
    EXPECT_EQ(FormatFloatJson(100.0f), "100.0");
    EXPECT_EQ(ParseFloat("1.5"), 1.5f);
    EXPECT_EQ(ParseDouble("-2.25e2"), -225.0);
    // The active locale would read this as one and a half; the parser must still refuse it.
    EXPECT_EQ(ParseFloat("1,5"), std::nullopt);
    EXPECT_EQ(ParseInt32("1234"), 1234);
}

}  // namespace
}  // namespace engine::text
