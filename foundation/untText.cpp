/*
 * Turns amounts, sizes, durations, date-times and numbers into text and back, with separators and
 * currency settings taken from locale(). A date-time is a double counting days from 30 December
 * 1899, its fraction being the time of day. Money is formatted through whole ten-thousandths and
 * date-times through split, so rounding is settled in integers before any text is built. Parsing
 * runs small scan functions over a Scanner; the Try functions report failure by returning false,
 * while the plain StrTo functions throw EConvertError.
 */
#include "untText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/Services.h"
#include "untCodepage.h"

namespace {

using klom::platform::LocaleInfo;

// The service is asked on each call, so no settings are cached here. The fallback is static
// because a reference to it is returned.
const LocaleInfo& locale()
{
    static const LocaleInfo fallback;
    const auto* service = klom::platform::services().locale;
    return service ? service->info() : fallback;
}

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
// 1 January 0001 and 31 December 9999 as day counts.
constexpr double kMinDate = -693593.0;
constexpr double kMaxDate = 2958465.0;
// Days from 1 January 1970 back to 30 December 1899.
constexpr std::int64_t kUnixDayOffset = 25569;

// Pads with zeros but never cuts: digits(7, 2) is "07" and digits(123, 2) is "123". The buffer has
// room for the 20 digits of the largest 64-bit value, and to_chars writes no terminator, hence the
// use of res.ptr.
std::string digits(std::uint64_t value, int minWidth = 1)
{
    std::array<char, 24> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    std::string text(buf.data(), res.ptr);
    if (static_cast<int>(text.size()) < minWidth)
        text.insert(0, static_cast<std::size_t>(minWidth) - text.size(), '0');
    return text;
}

// ---- Money ----

// The value as a whole number of ten-thousandths, ties to even; clamped to the range the
// amount can hold, NaN counting as 0.
std::int64_t toAmount(double value)
{
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    // nearbyint follows the current rounding mode, which is ties to even by default: 0.03125
    // scales to 312.5 and gives 312.
    const double scaled = std::nearbyint(value * 10000.0);
    // The limits are tested before the cast, because converting a double outside the integer's
    // range is undefined.
    if (scaled >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    // The negated maximum, not the minimum, so that formatAmount can negate the amount without
    // overflow.
    if (scaled <= -kLimit)
        return -std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(scaled);
}

// 0 asks for the locale's own number of decimals; any other value is one more than the decimals
// wanted, so 1 gives none and 3 gives two. Negative values end up as none through the clamp.
int decimalsFor(int places)
{
    const int decimals = places == 0 ? locale().currencyDecimals : places - 1;
    // A stored setting far out of range must not build an endless text.
    return std::clamp(decimals, 0, 20);
}

// Expects bare digits without a sign. For "1234567" the lead is 1 digit, giving "1", "234", "567";
// for "123456" the remainder is 0, so the lead is a full group of 3 and no separator comes first.
std::string groupThousands(const std::string& whole, const std::string& separator)
{
    if (separator.empty() || whole.size() <= 3)
        return whole;
    std::string out;
    const std::size_t lead = whole.size() % 3 == 0 ? 3 : whole.size() % 3;
    out.append(whole, 0, lead);
    for (std::size_t i = lead; i < whole.size(); i += 3) {
        out += separator;
        out.append(whole, i, 3);
    }
    return out;
}

// Rounds twice: toAmount to four decimals, then the magnitude to the decimals shown. With places
// 3, 2.345 becomes 23450, unit is 100, the quotient 234 leaves 50, and the tie goes up to 235,
// shown as 2.35.
std::string formatAmount(int places, double value, bool grouped)
{
    const LocaleInfo& loc = locale();
    const int decimals = decimalsFor(places);
    const std::int64_t amount = toAmount(value);
    const auto magnitude = static_cast<std::uint64_t>(amount < 0 ? -amount : amount);

    // Rounded to the shown decimals, ties away from zero, in units of 10^-shown.
    const int shown = std::min(decimals, 4);
    std::uint64_t unit = 1;
    for (int k = shown; k < 4; ++k)
        unit *= 10;
    std::uint64_t rounded = magnitude / unit;
    if ((magnitude % unit) * 2 >= unit && unit > 1)
        ++rounded;
    std::uint64_t scale = 1;
    for (int k = 0; k < shown; ++k)
        scale *= 10;

    // Split only after rounding, so that a carry reaches the whole part: 9.999 at two decimals is
    // 99990, rounds to 1000 and gives 10 and 00.
    std::string whole = digits(rounded / scale);
    std::string text;
    // Decided on the rounded value, so -0.001 at two decimals shows as zero without a minus sign.
    if (amount < 0 && rounded != 0)
        text += '-';
    text += grouped ? groupThousands(whole, loc.thousandsSeparator) : whole;
    if (decimals > 0) {
        text += loc.decimalSeparator;
        if (shown > 0)
            text += digits(rounded % scale, shown);
        // The amount carries only four decimals; places beyond them are filled with zeros.
        text.append(static_cast<std::size_t>(decimals - shown), '0');
    }
    return text;
}

// ---- Dates ----

// Howard Hinnant's civil-date algorithms, on days since 1 January 1970.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day at its end, so January and February
    // belong to the year before. For 1 January 1970: y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0. The arguments are not checked here; EncodeDate
    // does that.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    // Reverses daysFromCivil. Day 0 becomes 719468, so era is 4 and doe 135080; yoe is 369, doy
    // 306 and mp 10, which is day 1 of month 1. January and February add one to the year, giving
    // 1970.
    z += 719468;
    // Division truncates towards zero, so negative values are shifted first to make the era round
    // down.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table. Both callers test it earlier in the same
// condition.
int daysInMonth(int y, int m)
{
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// A date-time as its day (whole days towards zero) and the milliseconds of its time of day,
// rounded to the nearest millisecond with the carry into the day.
struct Split {
    std::int64_t day = 0;
    // From 0 to 86,399,999, and counted forward from midnight even when day is negative.
    std::int64_t ms = 0;
};

// The fraction's size is the time whatever the sign: -1.25 is day -1 at 06:00, which is 29
// December 1899.
Split split(double value)
{
    // NaN and infinities count as day 0, since they cannot be converted to an integer.
    if (!std::isfinite(value))
        value = 0.0;
    // The upper bound is the last millisecond of the last day, so the carry below cannot push the
    // date past 31 December 9999.
    value = std::clamp(value, kMinDate, kMaxDate + 1.0 - 1.0 / kMsPerDay);
    const double whole = std::trunc(value);
    Split s;
    s.day = static_cast<std::int64_t>(whole);
    s.ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
    if (s.ms >= kMsPerDay) {
        s.ms -= kMsPerDay;
        // The carry moves away from zero, in step with the sign rule: a value a hair above -2 is
        // day -1 with a full day of milliseconds, and becomes day -2 at midnight.
        s.day += value < 0 ? -1 : 1;
    }
    return s;
}

std::string twoDigits(int v)
{
    return digits(static_cast<std::uint64_t>(v), 2);
}

// Expects less than a day. Milliseconds are dropped, not rounded: 3,599,999 shows as 59 minutes
// and 59 seconds.
std::string timeText(std::int64_t ms)
{
    const std::string& sep = locale().timeSeparator;
    const std::int64_t seconds = ms / 1000;
    return twoDigits(static_cast<int>(seconds / 3600)) + sep +
           twoDigits(static_cast<int>(seconds / 60 % 60)) + sep + twoDigits(static_cast<int>(seconds % 60));
}

std::string dateText(std::int64_t day)
{
    int y = 0, m = 0, d = 0;
    civilFromDays(day - kUnixDayOffset, y, m, d);
    const std::string& sep = locale().dateSeparator;
    // Only the last two digits of the year are written, so reading the text back relies on the
    // century rule in scanDate.
    return twoDigits(d) + sep + twoDigits(m) + sep + twoDigits(y % 100);
}

int currentYear()
{
    double today = 0.0;
    // The clock service is expected to give a day count on the same scale as the other dates here.
    // Without it the system clock's seconds since 1970 are converted to that scale, in UTC.
    if (auto* clock = klom::platform::services().clock) {
        today = clock->now();
    } else {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        today = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(now).count()) /
                    kSecondsPerDay +
                kUnixDayOffset;
    }
    int y = 0, m = 0, d = 0;
    DecodeDate(today, y, m, d);
    return y;
}

// A small reader over a text, for dates, times and numbers.
class Scanner {
public:
    // Only a view is kept, so the text must outlive the scanner and the pieces digitRun returns.
    explicit Scanner(std::string_view s) : s_(s) {}
    bool atEnd() const { return pos_ >= s_.size(); }
    void skipBlanks()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool take(std::string_view what)
    {
        // An empty separator never matches, so a locale without one makes scanDate and scanTime
        // fail. On a mismatch the position stays where it was.
        if (what.empty() || s_.substr(pos_, what.size()) != what)
            return false;
        pos_ += what.size();
        return true;
    }
    bool takeChar(char c)
    {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Up to maxDigits decimal digits; the number of digits read, 0 when none.
    int number(int maxDigits, int& value)
    {
        int count = 0;
        value = 0;
        while (pos_ < s_.size() && count < maxDigits && s_[pos_] >= '0' && s_[pos_] <= '9') {
            // Cannot overflow, because the callers ask for at most four digits.
            value = value * 10 + (s_[pos_] - '0');
            ++pos_;
            ++count;
        }
        return count;
    }
    std::string_view digitRun()
    {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

[[noreturn]] void badDate(std::string_view s)
{
    throw EConvertError("'" + std::string(s) + "' is not a valid date and time");
}

bool scanDate(Scanner& in, double& result)
{
    const std::string& sep = locale().dateSeparator;
    int d = 0, m = 0, y = 0;
    if (in.number(2, d) == 0 || !in.take(sep) || in.number(2, m) == 0)
        return false;
    int yearDigits = 0;
    // The year may be left out together with its separator, but a separator with no digits after
    // it is refused.
    if (in.take(sep)) {
        yearDigits = in.number(4, y);
        if (yearDigits == 0)
            return false;
    }
    if (yearDigits == 0) {
        y = currentYear();
    } else if (yearDigits <= 2) {
        // Two-digit years fall in the hundred years that start 50 years ago. If the current year
        // is 2024, pivot is 1974: 74 becomes 1974, while 73 first becomes 1973, lies below the
        // pivot and moves to 2073.
        const int pivot = currentYear() - 50;
        y += pivot / 100 * 100;
        if (y < pivot)
            y += 100;
    }
    // Tested here so that EncodeDate does not throw and the reader can report the whole text. The
    // month comes before daysInMonth, which needs it in range.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    result = EncodeDate(y, m, d);
    return true;
}

bool scanTime(Scanner& in, double& result)
{
    const std::string& sep = locale().timeSeparator;
    int h = 0, m = 0, s = 0;
    if (in.number(2, h) == 0 || !in.take(sep) || in.number(2, m) == 0)
        return false;
    // Seconds are optional, but a separator after the minutes requires them.
    if (in.take(sep) && in.number(2, s) == 0)
        return false;
    if (h > 23 || m > 59 || s > 59)
        return false;
    result = EncodeTime(h, m, s, 0);
    return true;
}

bool scanDateTime(Scanner& in, double& result)
{
    double date = 0.0;
    double time = 0.0;
    if (!scanDate(in, date))
        return false;
    in.skipBlanks();
    // A date on its own is accepted and means midnight; whatever else follows the date must be a
    // time.
    if (!in.atEnd() && !scanTime(in, time))
        return false;
    // Before 30 December 1899 the time of day counts away from zero as well.
    result = date < 0 ? date - time : date + time;
    return true;
}

// The whole text, blanks around it allowed, read by scan; EConvertError otherwise.
double readWhole(std::string_view s, bool (*scan)(Scanner&, double&))
{
    Scanner in(s);
    in.skipBlanks();
    double value = 0.0;
    if (!scan(in, value))
        badDate(s);
    in.skipBlanks();
    // A scan function may stop after a complete value, so anything but blanks behind it makes the
    // whole text invalid.
    if (!in.atEnd())
        badDate(s);
    return value;
}

// ---- Numbers ----

// Sign, digits, optional mark and digits, optional exponent; at least one mantissa digit.
// On success the text as the C++ reader takes it (a point as the mark, no plus sign).
bool scanNumber(Scanner& in, std::string_view mark, std::string& ascii)
{
    // On failure this may hold a partial text, so callers use it only after a true result.
    ascii.clear();
    if (in.takeChar('-'))
        ascii += '-';
    else
        in.takeChar('+');
    const std::string_view whole = in.digitRun();
    ascii += whole;
    std::string_view fraction;
    // With a comma as the mark, "-12,5E+3" is turned into "-12.5e3".
    if (in.take(mark)) {
        fraction = in.digitRun();
        ascii += '.';
        ascii += fraction;
    }
    // Digits may be missing on one side of the mark but not on both: "5." and ".5" pass, "." does
    // not.
    if (whole.empty() && fraction.empty())
        return false;
    if (in.takeChar('E') || in.takeChar('e')) {
        ascii += 'e';
        if (in.takeChar('-'))
            ascii += '-';
        else
            in.takeChar('+');
        const std::string_view exponent = in.digitRun();
        if (exponent.empty())
            return false;
        ascii += exponent;
    }
    return true;
}

bool parseFloat(std::string_view s, std::string_view mark, double& value)
{
    Scanner in(s);
    in.skipBlanks();
    std::string ascii;
    if (!scanNumber(in, mark, ascii))
        return false;
    in.skipBlanks();
    if (!in.atEnd())
        return false;
    // The sign is taken off so that the zero can go directly before a point: "-.5" is read as
    // "0.5" and negated at the end.
    const char* first = ascii.data();
    if (*first == '-')
        ++first;
    // A leading point is not read by from_chars; "0" in front changes nothing.
    std::string body = *first == '.' ? "0" + std::string(first) : std::string(first);
    double v = 0.0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v);
    // A number too large for a double, such as "1E999", fails here and leaves value untouched.
    if (res.ec != std::errc{} || res.ptr != body.data() + body.size())
        return false;
    value = ascii[0] == '-' ? -v : v;
    return true;
}

bool parseInt64(std::string_view s, std::int64_t& value)
{
    Scanner in(s);
    in.skipBlanks();
    const bool negative = in.takeChar('-');
    if (!negative)
        in.takeChar('+');
    const std::string_view run = in.digitRun();
    // Blanks are allowed in front but not behind, unlike in parseFloat.
    if (run.empty() || !in.atEnd())
        return false;
    std::uint64_t magnitude = 0;
    const auto res = std::from_chars(run.data(), run.data() + run.size(), magnitude);
    if (res.ec != std::errc{})
        return false;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The lowest 64-bit value has a magnitude one above the highest, so a negative number may go
    // one further.
    if (magnitude > kMax + (negative ? 1 : 0))
        return false;
    // Negated while still unsigned, because the magnitude 2^63 has no positive signed form.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

} // namespace

// ---- Money and sizes ----

std::string FormatNumber(int places, double value)
{
    return formatAmount(places, value, true);
}

// Without thousands separators the text can be read back by TryStrToFloat, which does not accept
// them.
std::string FormatPlainNumber(int places, double value)
{
    return formatAmount(places, value, false);
}

std::string FormatCurrencyValue(int places, double value)
{
    const LocaleInfo& loc = locale();
    const std::string text = FormatNumber(places, value);
    // The text already has its sign, so with a symbol in front the minus stands between symbol and
    // digits, as in "$-5.00".
    switch (loc.currencyFormat) {
    case 1:
        return text + loc.currencySymbol;
    case 2:
        return loc.currencySymbol + " " + text;
    case 3:
        return text + " " + loc.currencySymbol;
    default:
        return loc.currencySymbol + text;
    }
}

std::string FormatDataSize(int places, std::int64_t bytes)
{
    constexpr std::int64_t kMB = 1 << 20;
    constexpr std::int64_t kGB = 1 << 30;
    // The limits are strict: exactly 1,048,576 bytes is still shown as 1,024 KB, and one byte more
    // switches to MB.
    if (bytes > kGB)
        return FormatNumber(places, static_cast<double>(bytes) / kGB) + "GB";
    if (bytes > kMB)
        return FormatNumber(places, static_cast<double>(bytes) / kMB) + "MB";
    return FormatNumber(places, static_cast<double>(bytes) / 1024) + "KB";
}

// The bit for a day is 1 shifted left by its DayOfWeek number less one, so Sunday is 1, yet the
// list starts on Monday. Mask 10 gives "M, W", and 0 gives an empty text.
std::string FormatDays(int mask)
{
    static constexpr std::array<std::pair<int, const char*>, 7> kDays = {
        {{2, "M, "}, {4, "Tu, "}, {8, "W, "}, {16, "Th, "}, {32, "F, "}, {64, "Sa, "}, {1, "Su, "}}};
    std::string text;
    for (const auto& [bit, name] : kDays)
        if (mask & bit)
            text += name;
    // Removes the ", " left after the last name.
    if (!text.empty())
        text.resize(text.size() - 2);
    return text;
}

std::string FormatDuration(double span)
{
    double seconds = std::isfinite(span) ? span * kSecondsPerDay : 0.0;
    // Beyond any real call; keeps the conversion defined.
    seconds = std::clamp(seconds, -1e15, 1e15);
    // As the long time format shows a time: to the nearest millisecond, then the whole
    // seconds of that (an average of 213.5 s is 3:33, a span a hair below 60 s is 1:00).
    std::int64_t total = std::llround(std::fabs(seconds) * 1000.0) / 1000;
    std::string text;
    if (seconds < 0 && total > 0)
        text += '-';
    // Days come first, in at least two digits, then the time: a span of 1.5 gives 01:12:00:00 with
    // a colon as time separator.
    text += digits(static_cast<std::uint64_t>(total / kSecondsPerDay), 2);
    text += ':';
    text += timeText(total % kSecondsPerDay * 1000);
    return text;
}

// ---- Date-times ----

std::string DateTimeToStr(double value)
{
    const Split s = split(value);
    std::string text = dateText(s.day);
    // In the first second of a day the time would read as all zeros, so only the date is shown.
    // DateTimeToStrFull keeps it.
    if (s.ms >= 1000)
        text += " " + timeText(s.ms);
    return text;
}

std::string DateToStr(double value)
{
    return dateText(split(value).day);
}

std::string TimeToStr(double value)
{
    return timeText(split(value).ms);
}

std::string DateTimeToStrFull(double value)
{
    const Split s = split(value);
    return dateText(s.day) + " " + timeText(s.ms);
}

// Keeps the sign: -1.25 gives -0.25, where split would count a positive quarter of a day.
double TimeOfDay(double value)
{
    return value - std::trunc(value);
}

void SetDateTimeFormats() {}

// The text may hold only a date; one followed by a time is refused and needs StrToDateTime.
double StrToDate(std::string_view s)
{
    return readWhole(s, scanDate);
}

double StrToTime(std::string_view s)
{
    return readWhole(s, scanTime);
}

double StrToDateTime(std::string_view s)
{
    return readWhole(s, scanDateTime);
}

// 30 December 1899 gives 0 and 1 January 1970 gives 25569. The month is tested before daysInMonth
// uses it as an index.
double EncodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               kUnixDayOffset);
}

// The result is at least 0 and below 1: six o'clock is 21,600,000 of 86,400,000 milliseconds, or
// 0.25.
double EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw EConvertError("Invalid argument to time encode");
    return static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / kMsPerDay;
}

// Does not reject values out of range: split moves them to the nearest supported date first.
void DecodeDate(double value, int& year, int& month, int& day)
{
    civilFromDays(split(value).day - kUnixDayOffset, year, month, day);
}

void DecodeTime(double value, int& hour, int& minute, int& second, int& millisecond)
{
    const std::int64_t ms = split(value).ms;
    hour = static_cast<int>(ms / 3'600'000);
    minute = static_cast<int>(ms / 60'000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

int DayOfWeek(double value)
{
    // 30 December 1899, day 0, was a Saturday.
    const std::int64_t day = split(value).day;
    // Sunday is 1 and Saturday 7. The second modulo keeps days before 1899's end in range: day -10
    // gives -4, then 3, then 4, a Wednesday.
    return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

// ---- Numbers ----

std::string FloatToStr(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Handled apart so that negative zero loses its sign too.
    if (value == 0.0)
        return "0";
    std::array<char, 64> buf{};
    // One digit before the point and 14 after give 15 significant digits, which hides binary
    // noise: 0.1 + 0.2 comes out as 0.3.
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 14);
    const std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    // sci is "[-]d.ddddddddddddddde[+-]xx".
    const bool negative = sci[0] == '-';
    const std::size_t e = sci.find('e');
    std::string mantissa;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.')
            mantissa += sci[i];
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    int exponent = 0;
    const std::string_view expText = sci.substr(e + 1);
    // from_chars reads a minus sign but not a plus, so the plus is skipped.
    std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(), exponent);

    const std::string& mark = locale().decimalSeparator;
    std::string text = negative ? "-" : "";
    const auto n = static_cast<int>(mantissa.size());
    // Exponents from -5 to 14 are written out in full: 0.00001 stays as it is, while 0.000001
    // becomes 1E-6 and 10 to the 15th becomes 1E15.
    if (exponent >= 15 || exponent < -5) {
        text += mantissa[0];
        if (n > 1)
            text += mark + mantissa.substr(1);
        text += 'E';
        text += exponent < 0 ? "-" + digits(static_cast<std::uint64_t>(-exponent))
                             : digits(static_cast<std::uint64_t>(exponent));
    } else if (exponent >= 0) {
        const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
        // For 1234.5 the digits are 12345 and the exponent is 3, so four digits go before the
        // mark. For 1200 only 12 is left after stripping, and two zeros are added back.
        if (mantissa.size() > wholeDigits) {
            text += mantissa.substr(0, wholeDigits);
            text += mark + mantissa.substr(wholeDigits);
        } else {
            text += mantissa + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
        }
    } else {
        // For 0.05 the exponent is -2, so one zero stands between the mark and the digit.
        text += "0" + mark + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    }
    return text;
}

// Only the locale's own mark is accepted; typed text with either mark goes through
// NormalizeDecimalSeparator first. On failure value is unchanged.
bool TryStrToFloat(std::string_view s, double& value)
{
    return parseFloat(s, locale().decimalSeparator, value);
}

double StrToFloat(std::string_view s)
{
    double value = 0.0;
    if (!TryStrToFloat(s, value))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return value;
}

std::string IntToStr(std::int64_t value)
{
    std::array<char, 24> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), res.ptr);
}

std::int64_t StrToInt64(std::string_view s)
{
    std::int64_t value = 0;
    if (!parseInt64(s, value))
        throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return value;
}

bool TryStrToInt(std::string_view s, std::int32_t& value)
{
    std::int64_t wide = 0;
    if (!parseInt64(s, wide) || wide < std::numeric_limits<std::int32_t>::min() ||
        wide > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

std::int32_t StrToInt(std::string_view s)
{
    std::int32_t value = 0;
    if (!TryStrToInt(s, value))
        throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return value;
}

// The default also covers numbers beyond 32 bits and texts with trailing blanks.
std::int32_t StrToIntDef(std::string_view s, std::int32_t def)
{
    std::int32_t value = 0;
    return TryStrToInt(s, value) ? value : def;
}

// ---- Typed numbers ----

std::string CommasToPoints(std::string_view s)
{
    std::string out(s);
    std::replace(out.begin(), out.end(), ',', '.');
    return out;
}

std::string NormalizeDecimalSeparator(std::string_view s)
{
    const std::string& mark = locale().decimalSeparator;
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        // Each comma and point is replaced, so "1,234.5" ends up with two marks and is refused as
        // a number instead of being read as thousands.
        if (c == ',' || c == '.')
            out += mark;
        else
            out += c;
    }
    return out;
}

double StrToFloatLocal(std::string_view s)
{
    return StrToFloat(NormalizeDecimalSeparator(s));
}

bool IsValidNumber(std::string_view s)
{
    const std::string s1 = CommasToPoints(s);
    Scanner in(s1);
    in.skipBlanks();
    std::string ascii;
    // The shape is checked without skipping blanks at the end, so "12 " is invalid here although
    // TryStrToFloat would take it. The conversion below then refuses values out of range.
    const bool whole = scanNumber(in, ".", ascii) && in.atEnd();
    const std::string s2 = NormalizeDecimalSeparator(s1);
    double value = 0.0;
    return !s2.empty() && whole && TryStrToFloat(s2, value);
}

std::string PadText(std::string_view s, int width, bool padRight)
{
    // Width counts characters, not bytes, and a negative one counts as 0. With padRight the blanks
    // follow the text, otherwise they go before it; longer text is cut at its end in both cases.
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t length = Utf8Length(s);
    if (length <= w) {
        const std::string blanks(w - length, ' ');
        return padRight ? std::string(s) + blanks : blanks + std::string(s);
    }
    // The first w characters, never splitting a character's bytes.
    std::size_t bytes = 0;
    for (std::size_t count = 0; bytes < s.size() && count < w; ++count) {
        ++bytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with its
        // first byte.
        while (bytes < s.size() && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    return std::string(s.substr(0, bytes));
}
