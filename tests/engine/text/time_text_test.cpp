// ISO-8601 UTC text checked against the standard library's own civil calendar.
#include "engine/text/time_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <ratio>

namespace engine::text {
namespace {

using namespace std::chrono;
using Clock = system_clock;

// Checks FormatIso8601Utc and ParseIso8601Utc against time points built from std::chrono calendar
// dates, so the expected values do not come from the code under test. At adds up a date and a time
// of day and converts the sum to the system clock's own resolution, which differs between standard
// libraries. Tables cover the edges of the format, a random round trip covers the dates between,
// and the last test covers years outside the clock's range.
Clock::time_point At(year_month_day date, hours h, minutes m, seconds s, nanoseconds fraction = {}) {
    return Clock::time_point(
        duration_cast<Clock::duration>(sys_days(date).time_since_epoch() + h + m + s + fraction));
}

TEST(Iso8601Test, FormatTable) {
    // Fractions are cut to milliseconds, not rounded: 999999us prints as .999. Before the epoch
    // the cut goes towards the past, so 500us before 1970 prints as 23:59:59.999 of the previous
    // day; cutting towards zero would print 1970-01-01T00:00:00.000Z.
    const struct {
        Clock::time_point time;
        const char* text;
    } cases[] = {
        {Clock::time_point{}, "1970-01-01T00:00:00.000Z"},
        {At(2026y / 12 / 23, 10h, 15min, 30s, 123ms), "2026-12-23T10:15:30.123Z"},
        {At(2024y / 2 / 29, 23h, 59min, 59s, 999999us), "2024-02-29T23:59:59.999Z"},
        {At(2000y / 3 / 1, 0h, 0min, 0s), "2000-03-01T00:00:00.000Z"},
        {Clock::time_point{} - 1ms, "1969-12-31T23:59:59.999Z"},
        {Clock::time_point{} - duration_cast<Clock::duration>(500us), "1969-12-31T23:59:59.999Z"},
        {At(1901y / 1 / 1, 0h, 0min, 1s), "1901-01-01T00:00:01.000Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatIso8601Utc(c.time), c.text) << c.text;
}

TEST(Iso8601Test, RoundTripsAtMillisecondResolution) {
    std::mt19937_64 bits(4242);
    // Negative, because 1900 lies before the epoch, so half the work here is on times that need
    // rounding down correctly. The whole span up to 2200 fits a 64-bit nanosecond clock.
    const int64_t from = duration_cast<milliseconds>(sys_days(1900y / 1 / 1).time_since_epoch()).count();
    const int64_t to = duration_cast<milliseconds>(sys_days(2200y / 1 / 1).time_since_epoch()).count();
    for (int i = 0; i < 20000; ++i) {
        const int64_t millis = from + static_cast<int64_t>(bits() % static_cast<uint64_t>(to - from));
        // Whole milliseconds are used because the text keeps three decimals; anything finer would
        // be lost and the comparison would fail.
        const Clock::time_point t{duration_cast<Clock::duration>(milliseconds(millis))};
        const auto text = FormatIso8601Utc(t);
        const auto parsed = ParseIso8601Utc(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        ASSERT_EQ(*parsed, t) << text;
    }
}

TEST(Iso8601Test, ParseAcceptTable) {
    // The fraction may have one to seven digits and is read as a decimal, so ".1" means 100ms and
    // ".1234567" means 123456700ns. A space may replace the 'T', and "+00:00" may replace the 'Z'.
    const struct {
        const char* text;
        Clock::time_point time;
    } cases[] = {
        {"2026-12-23T10:15:30.123Z", At(2026y / 12 / 23, 10h, 15min, 30s, 123ms)},
        {"2026-12-23T10:15:30Z", At(2026y / 12 / 23, 10h, 15min, 30s)},
        {"2026-12-23 10:15:30.1Z", At(2026y / 12 / 23, 10h, 15min, 30s, 100ms)},
        {"2026-12-23T10:15:30.1234567Z", At(2026y / 12 / 23, 10h, 15min, 30s, 123456700ns)},
        {"2026-12-23T10:15:30.5+00:00", At(2026y / 12 / 23, 10h, 15min, 30s, 500ms)},
        {"2024-02-29T00:00:00Z", At(2024y / 2 / 29, 0h, 0min, 0s)},
        {"2000-02-29T23:59:59Z", At(2000y / 2 / 29, 23h, 59min, 59s)},
        {"1969-07-20T20:17:40Z", At(1969y / 7 / 20, 20h, 17min, 40s)},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseIso8601Utc(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.time) << c.text;
    }
}

TEST(Iso8601Test, ParseRejectTable) {
    // Dates must exist in the calendar: 1900 is divisible by 100 but not by 400, so it has no 29
    // February, unlike 2000 in the accept table. Hour 24, second 60, an eighth fraction digit,
    // lower-case letters, surrounding spaces and offsets other than "+00:00" are refused too.
    const char* const cases[] = {
        "",
        "2026-02-30T00:00:00Z",
        "2025-02-29T00:00:00Z",
        "1900-02-29T00:00:00Z",
        "2026-04-31T00:00:00Z",
        "2026-13-01T00:00:00Z",
        "2026-00-10T00:00:00Z",
        "2026-01-00T00:00:00Z",
        "2026-01-01T24:00:00Z",
        "2026-01-01T23:60:00Z",
        "2026-01-01T23:59:60Z",
        "2026-01-01T00:00:00",
        "2026-01-01T00:00:00z",
        "2026-01-01t00:00:00Z",
        "2026-01-01T00:00:00+01:00",
        "2026-01-01T00:00:00-00:00",
        "2026-01-01T00:00:00+0000",
        "2026-01-01T00:00:00.Z",
        "2026-01-01T00:00:00.12345678Z",
        "2026-01-01T00:00:00Z ",
        " 2026-01-01T00:00:00Z",
        "2026-01-01T00:00:00ZZ",
        "2026-1-01T00:00:00Z",
        "2026-01-01T0:00:00Z",
        "2026/01/01T00:00:00Z",
        "+026-01-01T00:00:00Z",
        "2026-01-01T00:00Z",
        "2026-01-01",
    };
    for (const char* text : cases) EXPECT_EQ(ParseIso8601Utc(text), std::nullopt) << '"' << text << '"';
}

TEST(Iso8601Test, RejectsInstantsTheClockCannotHold) {
    // The limit applies to a nanosecond clock: 64 bits of nanoseconds reach about 292 years either
    // side of 1970, roughly 1677 to 2262. Coarser clocks can hold both dates below, so the test is
    // skipped there.
    if constexpr (!std::ratio_equal_v<Clock::period, std::nano>) {
        GTEST_SKIP() << "the clock's range covers these years";
    } else {
        // Must be refused, since the multiplication to nanoseconds would overflow and yield a
        // wrong date.
        EXPECT_EQ(ParseIso8601Utc("2300-01-01T00:00:00Z"), std::nullopt);
        EXPECT_EQ(ParseIso8601Utc("1600-01-01T00:00:00Z"), std::nullopt);
    }
}

}  // namespace
}  // namespace engine::text
