#pragma once
// Money, data sizes, durations, weekday masks and date-times as the windows show them, and
// the reading of numbers and date-times that the user typed or the settings store holds.
// The locale's separators come from the locale service (platform/Locale.h) at each call.
// Dates are "dd/MM/yy" and times "hh:mm:ss" (24-hour clock), with the locale's date and
// time separators in place of "/" and ":". Nothing here follows the C library's locale.
//
// The *places* argument carries a Decimal_Places_* setting: 0 means the locale's currency
// decimals, k >= 1 means k - 1 decimals.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A text that does not convert to a number or a date-time.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Money amount with thousands separators: "1,234.50". The value becomes a four-decimal
// amount first (ties to even), then is rounded to the shown decimals (ties away from zero).
std::string FormatNumber(int places, double value);
// FormatNumber with the locale's currency symbol placed by its currency format.
std::string FormatCurrencyValue(int places, double value);
// FormatNumber without thousands separators, as edit boxes take it back.
std::string FormatPlainNumber(int places, double value);
// Bytes in KB, MB or GB (1024-based), with FormatNumber's decimals: "1.50KB".
std::string FormatDataSize(int places, std::int64_t bytes);
// Weekday mask (Sunday 1 ... Saturday 64) as "M, Tu, W, Th, F, Sa, Su"; Sunday last.
std::string FormatDays(int mask);
// A span of days as "dd:hh:mm:ss", rounded to whole seconds; the first colon is always ":".
std::string FormatDuration(double span);
// DateTimeToStr, with " 00:00:00" added for a moment at exactly midnight.
std::string DateTimeToStrFull(double value);
// The fraction of the day: value minus its whole days.
double TimeOfDay(double value);
// Whether a text is a number, with a comma or a point as the decimal mark.
bool IsValidNumber(std::string_view s);
// A number with a comma or a point as the decimal mark; EConvertError on bad text.
double StrToFloatLocal(std::string_view s);
std::string CommasToPoints(std::string_view s);
// Every "," and "." becomes the locale's decimal separator.
std::string NormalizeDecimalSeparator(std::string_view s);
// s padded with blanks to width characters (on the right or the left), or cut to width.
std::string PadText(std::string_view s, int width, bool padRight);
// Kept for the places that fix the formats at start-up and before reading the call
// checkpoint; the formats are fixed here, so it has nothing left to change.
void SetDateTimeFormats();

// Date-time conversions on the day count since 30 December 1899.

// "dd/MM/yy hh:mm:ss"; the date alone at exactly midnight (milliseconds do not count).
std::string DateTimeToStr(double value);
std::string DateToStr(double value); // "dd/MM/yy"
std::string TimeToStr(double value); // "hh:mm:ss"
// Reads "d/M/y" and an optional " h:m[:s]" with the locale's separators. A year of one or
// two digits is taken in the century that puts it within 50 years of today (the clock
// service's today). EConvertError on bad text.
double StrToDateTime(std::string_view s);
double StrToDate(std::string_view s);
double StrToTime(std::string_view s); // "h:m[:s]"

// EConvertError on a date or time that does not exist.
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);
void DecodeDate(double value, int& year, int& month, int& day);
void DecodeTime(double value, int& hour, int& minute, int& second, int& millisecond);
int DayOfWeek(double value); // Sunday 1 ... Saturday 7

// Number conversions with the locale's decimal separator.

// Up to 15 significant digits, shortest form: "0.0395", "12", "1.5E20", "1E-6".
std::string FloatToStr(double value);
// Optional sign, digits, optional decimal separator and digits, optional exponent; blanks
// around it are allowed. EConvertError on anything else.
double StrToFloat(std::string_view s);
std::string IntToStr(std::int64_t value);
// Optional blanks, optional sign, decimal digits. EConvertError on bad text or overflow.
std::int32_t StrToInt(std::string_view s);
std::int64_t StrToInt64(std::string_view s);
// The value, or def when the text is not a decimal integer.
std::int32_t StrToIntDef(std::string_view s, std::int32_t def);
bool TryStrToInt(std::string_view s, std::int32_t& value);
bool TryStrToFloat(std::string_view s, double& value);
