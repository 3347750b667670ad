/*
 * Parses and writes the dates of HTTP headers. ParseInternetDate hands ReadDate a trimmed string
 * and leaves what it did not read, normally the zone, in the caller's string. InternetDateToLocal
 * passes that rest to ParseZoneOffset and then adds LocalUtcOffset. LocalUtcOffset reads its bias
 * from g_biasSource when one is set, else from the platform. FormatInternetDate clamps its value
 * to the calendar range and writes the local offset as the zone.
 */
#include "http/internet_date.h"

#include <array>
#include <cmath>

#include "core/text.h"
#include "http/exceptions.h"
#include "http/text_helpers.h"

namespace pogoda {

namespace {

// NameIndex returns position + 1, and FormatInternetDate indexes back with DayOfWeek - 1 and month
// - 1, so both tables stay in calendar order, starting at Sunday and January.
constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr double kMinutesPerDay = 1440.0;
// 1 January 0001 and the last second of 31 December 9999: the calendar the helpers know.
constexpr TDateTime kMinDate = -693593.0;
constexpr TDateTime kMaxDate = 2958465.0 + 86399.0 / 86400.0;

// nullptr selects PlatformTimeZoneBias; SetTimeZoneBiasSource swaps it and returns the previous
// source.
TimeZoneBiasSource g_biasSource = nullptr;

template <size_t N>
int NameIndex(std::string_view s, const std::array<const char*, N>& names) {
    // Both sides are upper-cased, so "nov", "Nov" and "NOV" all give 11. Whole strings are
    // compared, so a token such as "November" gives 0.
    const std::string upper = UpperCase(s);
    for (size_t i = 0; i < N; ++i) {
        if (upper == UpperCase(names[i])) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Reads one date part up to the separator and trims what follows it.
std::string TakePart(std::string& s, std::string_view separator) {
    std::string part = TakeToken(s, separator);
    s = TrimLeft(s);
    return part;
}

std::optional<TDateTime> ReadDate(std::string& s) {
    // A leading day name such as "Sun," is dropped with everything up to the first space. Only its
    // first three letters are checked.
    if (DayNameIndex(std::string_view(s).substr(0, 3)) != 0) {
        TakeToken(s, " ");
        s = TrimLeft(s);
    }
    const size_t dash = SubstringPos("-", s);
    const size_t space = SubstringPos(" ", s);
    // A dash before the first space marks the second form, "06-Nov-94 08:49:37 GMT", whose day,
    // month and year are split by dashes. The other forms use spaces.
    const std::string separator = dash >= 2 && space > 0 && dash < space ? "-" : " ";

    int day = 1, month = 0;
    std::string first = s;
    // A copy is probed so s stays unread. The third form, "Nov 6 08:49:37 1994", starts with the
    // month; the others start with the day.
    if (MonthNameIndex(TakeToken(first, separator)) != 0) {
        month = MonthNameIndex(TakePart(s, separator));
        day = StrToIntDef(TakePart(s, separator), 1);
    } else {
        day = StrToIntDef(TakePart(s, separator), 1);
        month = MonthNameIndex(TakePart(s, separator));
    }

    std::string yearToken = TakeToken(s, " ");
    int year = StrToIntDef(yearToken, 1900);
    // 1900 is the default for a token that is not a number. For "Nov 6 08:49:37 1994" the token is
    // "08:49:37", so the year is read from the rest, "1994", and s becomes the time for the step
    // below.
    if (year == 1900) {
        // The third form ends with the year; the token just taken was the time.
        year = StrToIntDef(s, 1900);
        s = yearToken;
    }
    // Two-digit years: "94" gives 1994, "05" gives 2005.
    if (year < 80) {
        year += 2000;
    } else if (year >= 80 && year <= 99) {
        year += 1900;
    }
    TDateTime date;
    // An impossible day or month makes the whole date invalid, and ParseInternetDate then returns
    // 0. This includes month 0, when no name matched.
    if (!TryEncodeDate(year, month, day, date)) return std::nullopt;

    // The time is optional and its missing parts count as 0. Whatever follows it, such as the
    // zone, stays in s.
    if (SubstringPos(":", s) > 0) {
        std::string time = TakeToken(s, " ");
        const int hour = StrToIntDef(TakeToken(time, ":"), 0);
        const int minute = StrToIntDef(TakeToken(time, ":"), 0);
        const int second = StrToIntDef(TakeToken(time, ":"), 0);
        TDateTime timeOfDay;
        if (!TryEncodeTime(hour, minute, second, 0, timeOfDay)) return std::nullopt;
        date += timeOfDay;
    }
    return date;
}

TDateTime ClampToCalendar(TDateTime value) {
    // NaN compares false with both bounds, so it is mapped to 0 before clamping.
    if (std::isnan(value)) return 0;
    return value < kMinDate ? kMinDate : value > kMaxDate ? kMaxDate : value;
}

}  // namespace

int DayNameIndex(std::string_view s) { return NameIndex(s, kDayNames); }

int MonthNameIndex(std::string_view s) { return NameIndex(s, kMonthNames); }

TDateTime ParseInternetDate(std::string& s) {
    s = Trim(s);
    if (s.empty()) return 0;
    const std::optional<TDateTime> date = ReadDate(s);
    // Left-trimmed so that the size check in InternetDateToLocal counts the zone itself, not the
    // space before it.
    s = TrimLeft(s);
    return date.value_or(0);
}

TDateTime ParseZoneOffset(std::string_view s) {
    // Only a sign and four digits are read: "+0130" gives hours 01 and minutes 30, a span of one
    // and a half hours, and "GMT" gives 0.
    const std::string zone = Trim(s).substr(0, 5);
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return 0;
    // A short zone leaves a part empty, which is not a number.
    const auto part = [&zone](size_t pos) { return pos < zone.size() ? zone.substr(pos, 2) : std::string(); };
    int32_t hours = 0, minutes = 0;
    TDateTime span;
    if (!TryStrToInt(part(1), hours) || !TryStrToInt(part(3), minutes) ||
        !TryEncodeTime(hours, minutes, 0, 0, span)) {
        return 0;
    }
    return zone[0] == '-' ? -span : span;
}

TDateTime InternetDateToLocal(const std::string& s) {
    std::string rest = s;
    TDateTime date = ParseInternetDate(rest);
    // Subtracting the zone gives UTC and adding the local offset gives local time. For example,
    // 08:49:37 +0200 read where the local offset is +0100 gives 07:49:37. A rest shorter than five
    // characters, such as "GMT", is taken as UTC.
    if (rest.size() >= 5) date -= ParseZoneOffset(rest);
    return date + LocalUtcOffset();
}

TDateTime LocalUtcOffset() {
    const std::optional<int32_t> bias = g_biasSource ? g_biasSource() : PlatformTimeZoneBias();
    if (!bias) throw ENetFailedToRetreiveTimeZoneInfo(messages::kTimeZoneInfoFailed);
    // The bias is UTC minus local, so its negation is local minus UTC, converted from minutes to
    // days: a bias of -60 gives +1/24.
    return -*bias / kMinutesPerDay;
}

TimeZoneBiasSource SetTimeZoneBiasSource(TimeZoneBiasSource source) {
    const TimeZoneBiasSource old = g_biasSource;
    g_biasSource = source;
    return old;
}

std::string FormatInternetDate(TDateTime value, bool isGMT) {
    value = ClampToCalendar(value);
    int year, month, day, hour, minute, second, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    const std::string time = Format("%.2d:%.2d:%.2d", hour, minute, second);
    // The zone written is the current local offset, whatever date value holds.
    return Format("%s, %d %s %d %s %s", kDayNames[static_cast<size_t>(DayOfWeek(value) - 1)], day,
                  kMonthNames[static_cast<size_t>(month - 1)], year, time,
                  FormatZoneOffset(LocalUtcOffset(), isGMT));
}

std::string FormatZoneOffset(TDateTime span, bool isGMT) {
    if (span == 0 && isGMT) return "GMT";
    // The sign is handled separately and hours wrap at 24. A span of -5.5 hours gives 330 minutes,
    // then " 0530", then "-0530". A zero span without isGMT gives "+0000".
    const int64_t minutes = std::llround(std::fabs(ClampToCalendar(span)) * kMinutesPerDay);
    std::string result = Format(" %.2d%.2d", minutes / 60 % 24, minutes % 60);
    result[0] = span >= 0 ? '+' : '-';
    return result;
}

}  // namespace pogoda
