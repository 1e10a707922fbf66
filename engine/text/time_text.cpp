// ISO-8601 UTC text through Howard Hinnant's civil-date algorithms.
#include "engine/text/time_text.h"

#include <charconv>
#include <cstdint>

namespace engine::text {
namespace {

using Clock = std::chrono::system_clock;

// Converts between clock time points and UTC text by way of a day count from 1970-01-01.
// Formatting splits the time into a day number and a time of day, then turns the day into a
// calendar date. Parsing checks the fixed layout first, then the field ranges, then the fraction
// and zone, and finally the clock's range before building the result. DaysFromCivil and
// CivilFromDays are inverses and must change together.
constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kMillisPerDay = kSecondsPerDay * 1000;

struct CivilDate {
    int64_t year;
    int month;
    int day;
};

// Years are counted from March, which puts the leap day last, and grouped into 400-year eras of
// 146,097 days. 1970-01-01 becomes year 1969, era 4, year of era 369 and day of year 306; that is
// day 719,468 before the final subtraction, giving 0.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

CivilDate CivilFromDays(int64_t z) {
    z += 719'468;
    const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const int64_t doe = z - era * 146'097;
    // The corrections remove the leap days before dividing by 365. For day 0, doe is 135,080, so
    // (135,080 - 92 + 3) / 365 gives year of era 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(int64_t y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// Needs m in 1..12, since it indexes the table directly; the parser tests the month before calling
// it.
int DaysInMonth(int64_t y, int m) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Rounds toward negative infinity, so times before 1970 keep a non-negative time of day: -1 ms
// becomes day -1 with 86,399,999 ms, printed as 1969-12-31T23:59:59.999Z.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The width is a minimum: longer values are written in full. The buffer holds any int64_t with its
// sign.
void AppendPadded(std::string& out, int64_t value, int width) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    for (auto length = result.ptr - buffer; length < width; ++length) out.push_back('0');
    out.append(buffer, result.ptr);
}

// Exactly `count` ASCII digits at `pos`.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::string FormatIso8601Utc(Clock::time_point t) {
    const int64_t millis = std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const int64_t days = FloorDiv(millis, kMillisPerDay);
    const int64_t ofDay = millis - days * kMillisPerDay;
    const CivilDate date = CivilFromDays(days);

    std::string out;
    out.reserve(24);
    AppendPadded(out, date.year, 4);
    out.push_back('-');
    AppendPadded(out, date.month, 2);
    out.push_back('-');
    AppendPadded(out, date.day, 2);
    out.push_back('T');
    AppendPadded(out, ofDay / 3'600'000, 2);
    out.push_back(':');
    AppendPadded(out, ofDay / 60'000 % 60, 2);
    out.push_back(':');
    AppendPadded(out, ofDay / 1000 % 60, 2);
    out.push_back('.');
    AppendPadded(out, ofDay % 1000, 3);
    out.push_back('Z');
    return out;
}

std::optional<Clock::time_point> ParseIso8601Utc(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test must come before the direct character accesses, which rely on at least 19
    // characters.
    if (!ReadDigits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
        !ReadDigits(text, 5, 2, month) || text[7] != '-' || !ReadDigits(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != ' ') || !ReadDigits(text, 11, 2, hour) || text[13] != ':' ||
        !ReadDigits(text, 14, 2, minute) || text[16] != ':' || !ReadDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }

    std::size_t pos = 19;
    int64_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int64_t scale = 100'000'000;
        std::size_t digits = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
            // Each digit is worth a tenth of the one before it, so ".5" gives 500,000,000 ns and
            // the seventh digit counts in 100 ns. On longer runs scale drops to 0, so nanos can't
            // overflow before the count is rejected.
            nanos += (text[pos] - '0') * scale;
            scale /= 10;
        }
        if (digits < 1 || digits > 7) return std::nullopt;
    }
    // Compares the whole remainder, so text after the zone is refused.
    const std::string_view zone = text.substr(pos);
    if (zone != "Z" && zone != "+00:00") return std::nullopt;

    const int64_t seconds =
        DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    // The clock's tick range (about 1678..2262 for nanoseconds) bounds what can be represented.
    using Ticks = Clock::duration;
    // One second is held back at each end so that converting the seconds and adding the fraction
    // can't overflow the ticks.
    const auto maxSeconds = std::chrono::duration_cast<std::chrono::seconds>(Ticks::max()).count() - 1;
    const auto minSeconds = std::chrono::duration_cast<std::chrono::seconds>(Ticks::min()).count() + 1;
    if (seconds > maxSeconds || seconds < minSeconds) return std::nullopt;
    const auto sinceEpoch = std::chrono::duration_cast<Ticks>(std::chrono::seconds(seconds)) +
                            std::chrono::duration_cast<Ticks>(std::chrono::nanoseconds(nanos));
    return Clock::time_point(sinceEpoch);
}

}  // namespace engine::text
