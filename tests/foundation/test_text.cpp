/*
 * Checks the number, date and text conversions against literal expected texts, many of them under
 * three fake locales: pounds with a decimal point, euros with a decimal comma, and C without
 * grouping or symbol. The functions under test take no locale argument, so a test first puts one
 * into the shared env and the calls after it follow that locale. Tests that read two-digit or
 * missing years set the fake clock as well, since those years are worked out from today.
 */
#include "untText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "KlomTestEnv.h"

namespace {

using klom::fake::FakeLocale;
using klom::platform::LocaleInfo;

class TextTest : public klom::test::KlomTest {
protected:
    void useLocale(const LocaleInfo& info) { env.locale.set(info); }
    // A date-time is a day number plus a fraction of a day, so the two encoded parts simply add:
    // at(1999, 3, 10, 22) is that day's number plus 22/24. A part out of range throws
    // EConvertError instead of carrying over.
    static double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
    }
};

// The results of one call under the example locale (£ . ,), a comma-decimal locale and C.
struct LocaleCase {
    const char* call;
    // A plain function pointer, so the lambdas in the table may not capture. Calling it later,
    // inside the locale loop, matters: a text built together with the table would show the locale
    // of program start in all three columns.
    std::string (*run)();
    const char* uk;
    const char* germany;
    const char* cLocale;
};

// FormatNumber with places 0 shows two decimals and with n above 0 shows n - 1, so 4 gives 0.040.
// FormatDataSize changes unit only above the boundary: 2^20 bytes is still 1,024.00KB while 3 x
// 2^20 is 3.00MB, and 3LL keeps the 3GB shift from overflowing int. In FormatDays 62 is
// 2+4+8+16+32, Monday to Friday, and 65 is 1+64, the weekend. FormatDuration drops part seconds,
// 59.6 s giving 59, yet 59.9996 s reaches the full minute; seven times 30.5 s is 213.5 s, shown as
// 3:33.
const LocaleCase kLocaleCases[] = {
    {"FormatNumber 0 1234.5", [] { return FormatNumber(0, 1234.5); }, "1,234.50", "1.234,50", "1234.50"},
    {"FormatNumber 1 1234.4", [] { return FormatNumber(1, 1234.4); }, "1,234", "1.234", "1234"},
    {"FormatNumber 4 0.0396", [] { return FormatNumber(4, 0.0396); }, "0.040", "0,040", "0.040"},
    {"FormatNumber 0 -3", [] { return FormatNumber(0, -3); }, "-3.00", "-3,00", "-3.00"},
    {"FormatNumber 0 -1234567.891", [] { return FormatNumber(0, -1234567.891); }, "-1,234,567.89",
     "-1.234.567,89", "-1234567.89"},
    {"FormatCurrencyValue 0 2.5", [] { return FormatCurrencyValue(0, 2.5); },
     "\xC2\xA3"
     "2.50",
     "2,50 \xE2\x82\xAC", "2.50"},
    {"FormatCurrencyValue 0 -2.5", [] { return FormatCurrencyValue(0, -2.5); }, "\xC2\xA3-2.50",
     "-2,50 \xE2\x82\xAC", "-2.50"},
    {"FormatPlainNumber 0 1234.5", [] { return FormatPlainNumber(0, 1234.5); }, "1234.50", "1234,50",
     "1234.50"},
    {"FormatPlainNumber 1 1234.4", [] { return FormatPlainNumber(1, 1234.4); }, "1234", "1234", "1234"},
    {"FormatDataSize 0 1536", [] { return FormatDataSize(0, 1536); }, "1.50KB", "1,50KB", "1.50KB"},
    {"FormatDataSize 0 500", [] { return FormatDataSize(0, 500); }, "0.49KB", "0,49KB", "0.49KB"},
    {"FormatDataSize 0 3MB", [] { return FormatDataSize(0, 3 << 20); }, "3.00MB", "3,00MB", "3.00MB"},
    {"FormatDataSize 0 2^30", [] { return FormatDataSize(0, 1 << 30); }, "1,024.00MB", "1.024,00MB",
     "1024.00MB"},
    {"FormatDataSize 0 2^20", [] { return FormatDataSize(0, 1 << 20); }, "1,024.00KB", "1.024,00KB",
     "1024.00KB"},
    {"FormatDataSize 0 3GB", [] { return FormatDataSize(0, 3LL << 30); }, "3.00GB", "3,00GB", "3.00GB"},
    {"FormatDays 62", [] { return FormatDays(62); }, "M, Tu, W, Th, F", "M, Tu, W, Th, F", "M, Tu, W, Th, F"},
    {"FormatDays 65", [] { return FormatDays(65); }, "Sa, Su", "Sa, Su", "Sa, Su"},
    {"FormatDays 0", [] { return FormatDays(0); }, "", "", ""},
    {"FormatDuration 1d 2h 3m 4s", [] { return FormatDuration(1 + EncodeTime(2, 3, 4, 0)); }, "01:02:03:04",
     "01:02:03:04", "01:02:03:04"},
    {"FormatDuration 90 min", [] { return FormatDuration(90.0 / 1440); }, "00:01:30:00", "00:01:30:00",
     "00:01:30:00"},
    {"FormatDuration 59.6 s", [] { return FormatDuration(59.6 / 86400); }, "00:00:00:59", "00:00:00:59",
     "00:00:00:59"},
    {"FormatDuration a hair below a minute", [] { return FormatDuration(59.9996 / 86400); }, "00:00:01:00",
     "00:00:01:00", "00:00:01:00"},
    {"FormatDuration a week of 30.5 s a day", [] { return FormatDuration(7 * (30.5 / 86400)); },
     "00:00:03:33", "00:00:03:33", "00:00:03:33"},
    {"FormatDuration 123 days", [] { return FormatDuration(123.5); }, "123:12:00:00", "123:12:00:00",
     "123:12:00:00"},
    {"DateTimeToStrFull midnight", [] { return DateTimeToStrFull(EncodeDate(1999, 3, 10)); },
     "10/03/99 00:00:00", "10.03.99 00:00:00", "10/03/99 00:00:00"},
    {"DateTimeToStr midnight", [] { return DateTimeToStr(EncodeDate(1999, 3, 10)); }, "10/03/99", "10.03.99",
     "10/03/99"},
    {"DateTimeToStr evening", [] { return DateTimeToStr(EncodeDate(1999, 3, 10) + EncodeTime(22, 5, 9, 0)); },
     "10/03/99 22:05:09", "10.03.99 22:05:09", "10/03/99 22:05:09"},
    {"FloatToStr 0.0395", [] { return FloatToStr(0.0395); }, "0.0395", "0,0395", "0.0395"},
    {"PadText right", [] { return PadText("abc", 5, true); }, "abc  ", "abc  ", "abc  "},
    {"PadText left", [] { return PadText("abc", 5, false); }, "  abc", "  abc", "  abc"},
    {"PadText cut", [] { return PadText("abcdef", 4, true); }, "abcd", "abcd", "abcd"},
    {"PadText cut keeps whole characters", [] { return PadText("\xC2\xA3\xC2\xA3\xC2\xA3", 2, true); },
     "\xC2\xA3\xC2\xA3", "\xC2\xA3\xC2\xA3", "\xC2\xA3\xC2\xA3"},
    {"PadText counts characters", [] { return PadText("\xC2\xA3", 3, false); }, "  \xC2\xA3", "  \xC2\xA3",
     "  \xC2\xA3"},
};

TEST_F(TextTest, ResultsUnderThreeLocales)
{
    const struct {
        const char* name;
        LocaleInfo info;
        // A pointer to member names the column to compare with, so one loop serves all three
        // locales.
        const char* LocaleCase::*expected;
    } locales[] = {{"uk", FakeLocale::uk(), &LocaleCase::uk},
                   {"germany", FakeLocale::germany(), &LocaleCase::germany},
                   {"C", FakeLocale::cLocale(), &LocaleCase::cLocale}};
    for (const auto& loc : locales) {
        useLocale(loc.info);
        for (const auto& c : kLocaleCases)
            EXPECT_EQ(c.run(), c.*loc.expected) << loc.name << ": " << c.call;
    }
}

TEST_F(TextTest, CurrencyFormatsPlaceTheSymbol)
{
    // The index is the locale's currencyFormat: 0 symbol before, 1 after, 2 before with a space, 3
    // after with a space. The first literal is split because a hex escape runs on over hex digits
    // and would swallow the 2 after A3.
    const char* expected[] = {"\xC2\xA3"
                              "2.50",
                              "2.50\xC2\xA3", "\xC2\xA3 2.50", "2.50 \xC2\xA3"};
    for (int format = 0; format < 4; ++format) {
        LocaleInfo info = FakeLocale::uk();
        info.currencyFormat = format;
        useLocale(info);
        EXPECT_EQ(FormatCurrencyValue(0, 2.5), expected[format]) << format;
    }
}

TEST_F(TextTest, RoundingOfMoneyAmounts)
{
    // Two roundings follow each other: first to an amount of four decimals with ties to even, then
    // to the shown decimals with ties away from zero. As a double 2.675 lies slightly below the
    // tie, but the first step makes it 2.6750 and the second 2.68; rounding the double directly
    // would give 2.67.
    const struct {
        int places;
        double value;
        const char* text;
    } cases[] = {
        {0, 0.125, "0.13"},       // ties away from zero at the shown decimals
        {0, 2.675, "2.68"},       // the four-decimal amount is exact, so the tie rounds up
        {0, -0.125, "-0.13"},     //
        {5, 0.00005, "0.0000"},   // 0.5 ten-thousandths: ties to even in the amount
        {5, 0.00025, "0.0002"},   // 2.5 ten-thousandths: ties to even, down
        {5, 0.00035, "0.0004"},   // 3.5 ten-thousandths: ties to even, up
        {5, 0.00015, "0.0001"},   // just under 1.5 ten-thousandths as a double
        {0, -0.004, "0.00"},      // no minus sign on a value shown as zero
        {0, -0.005, "-0.01"},     //
        {7, 1.5, "1.500000"},     // more decimals than the amount holds
        {3, 999.995, "1,000.00"}, // the carry reaches the thousands
        {-4, 12.5, "13"},         // a negative setting shows no decimals
    };
    useLocale(FakeLocale::uk());
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.places, c.value), c.text) << c.places << " " << c.value;
}

TEST_F(TextTest, NonFiniteAndHugeValuesAreClamped)
{
    useLocale(FakeLocale::uk());
    EXPECT_EQ(FormatNumber(0, std::nan("")), "0.00");
    // The limit is the largest 64-bit integer counted in ten-thousandths, 922337203685477.5807,
    // shown with two decimals.
    EXPECT_EQ(FormatNumber(0, std::numeric_limits<double>::infinity()), "922,337,203,685,477.58");
    EXPECT_EQ(FormatNumber(0, -1e300), "-922,337,203,685,477.58");
    EXPECT_EQ(FormatDuration(std::nan("")), "00:00:00:00");
    EXPECT_EQ(FormatDuration(-1.0 / 24), "-00:01:00:00");
    EXPECT_FALSE(DateTimeToStr(std::numeric_limits<double>::infinity()).empty());
}

TEST_F(TextTest, ReadingTypedNumbers)
{
    // On input both the comma and the point count as the decimal mark in either locale, which is
    // why the same checks hold for both. It follows that no grouping mark can be typed: 1,234.5
    // has two marks and is refused.
    for (const auto& info : {FakeLocale::uk(), FakeLocale::germany()}) {
        useLocale(info);
        SCOPED_TRACE(info.decimalSeparator);
        EXPECT_TRUE(IsValidNumber("1,5"));
        EXPECT_TRUE(IsValidNumber("1.5"));
        EXPECT_TRUE(IsValidNumber("-2.5e3"));
        EXPECT_TRUE(IsValidNumber(".5"));
        EXPECT_FALSE(IsValidNumber(""));
        EXPECT_FALSE(IsValidNumber("1,234.5"));
        EXPECT_FALSE(IsValidNumber("12a"));
        EXPECT_FALSE(IsValidNumber("-"));
        EXPECT_FALSE(IsValidNumber("1e"));
        EXPECT_DOUBLE_EQ(StrToFloatLocal("0,0395"), 0.0395);
        EXPECT_DOUBLE_EQ(StrToFloatLocal("0.0395"), 0.0395);
        EXPECT_THROW(StrToFloatLocal("1,234.5"), EConvertError);
        EXPECT_THROW(StrToFloatLocal("abc"), EConvertError);
        EXPECT_THROW(StrToFloatLocal(""), EConvertError);
    }
    EXPECT_EQ(CommasToPoints("1,2,3"), "1.2.3");
    useLocale(FakeLocale::germany());
    // Each mark becomes the locale's own, here a comma, without a check that the result is a
    // number.
    EXPECT_EQ(NormalizeDecimalSeparator("1.2,3"), "1,2,3");
}

TEST_F(TextTest, StoredNumbersRoundTripWithTheLocaleMark)
{
    // Covers both notations of FloatToStr and its limit of fifteen significant digits: 0.00001 is
    // written out while 1E-6 takes an exponent, and 1/3 stops after fifteen threes.
    const double values[] = {0.0395, 0.01, 1234.5, -3.0, 1e20, 1e-6, 0.00001, 123456789012345.0, 1.0 / 3};
    const char* ukTexts[] = {
        "0.0395", "0.01", "1234.5", "-3", "1E20", "1E-6", "0.00001", "123456789012345", "0.333333333333333"};
    for (const auto& info : {FakeLocale::uk(), FakeLocale::germany()}) {
        useLocale(info);
        for (std::size_t i = 0; i < std::size(values); ++i) {
            const std::string text = FloatToStr(values[i]);
            if (info.decimalSeparator == ".") {
                EXPECT_EQ(text, ukTexts[i]);
            }
            const double back = StrToFloat(text);
            // Fifteen digits do not hold every double exactly: 1/3 comes back about 3.3e-16 too
            // small, within the allowed 3.3e-15.
            EXPECT_NEAR(back, values[i], std::fabs(values[i]) * 1e-14) << text;
        }
    }
    EXPECT_EQ(FloatToStr(1e15), "1E15");
    EXPECT_EQ(FloatToStr(999999999999999.0), "999999999999999");
}

TEST_F(TextTest, IntegerTexts)
{
    EXPECT_EQ(IntToStr(-42), "-42");
    // A leading blank is accepted, while the trailing one below is an error.
    EXPECT_EQ(StrToInt(" 17"), 17);
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(StrToInt("2147483648"), EConvertError);
    EXPECT_THROW(StrToInt("12 "), EConvertError);
    EXPECT_THROW(StrToInt(""), EConvertError);
    EXPECT_THROW(StrToInt("1.5"), EConvertError);
    EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
    EXPECT_EQ(StrToIntDef("x", 9), 9);
    EXPECT_EQ(StrToIntDef("-7", 9), -7);
}

TEST_F(TextTest, DateArithmetic)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2001, 6, 1), 37043.0);
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2, and 31 + 28 days later comes 61: 1900
    // has no 29 February.
    EXPECT_EQ(EncodeDate(1900, 3, 1), 61.0);
    // The count runs from 1 for Sunday to 7 for Saturday. Day 37043 leaves 6 when divided by 7,
    // and a remainder of 0 stands for 7, as day 0 shows.
    EXPECT_EQ(DayOfWeek(EncodeDate(2001, 6, 1)), 6); // Friday
    EXPECT_EQ(DayOfWeek(EncodeDate(2000, 1, 2)), 1); // Sunday
    EXPECT_EQ(DayOfWeek(0.0), 7);                    // Saturday
    EXPECT_THROW(EncodeDate(1999, 2, 29), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    int y, m, d, h, mi, s, ms;
    // One millisecond short of midnight rounds into the next day.
    DecodeDate(EncodeDate(1999, 12, 31) + 0.99999999999, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20000101);
    DecodeTime(EncodeTime(23, 59, 59, 999), h, mi, s, ms);
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ((std::array{h, mi, s, ms}), (std::array{23, 59, 59, 999}));
    EXPECT_DOUBLE_EQ(TimeOfDay(37043.75), 0.75);
}

TEST_F(TextTest, DateTimeTextsRoundTripAcrossCenturies)
{
    const double moments[] = {at(1999, 12, 31, 23, 59, 59), at(2000, 1, 1),
                              at(2000, 2, 29, 12, 0, 1),    at(2049, 12, 31, 23, 59, 59),
                              at(2050, 1, 1, 0, 0, 1),      at(1977, 1, 1, 8, 0, 0)};
    // DateTimeToStr writes two-digit years, so the century is regained from the clock. With 2026
    // as today the years 1976 to 2075 can be told apart, and the moments above all fall inside.
    env.clock.setNow(EncodeDate(2026, 12, 21) + 0.5);
    for (const auto& info : {FakeLocale::uk(), FakeLocale::germany()}) {
        useLocale(info);
        for (const double t : moments) {
            const std::string text = DateTimeToStr(t);
            EXPECT_NEAR(StrToDateTime(text), t, 1e-9) << text;
        }
    }
}

TEST_F(TextTest, TwoDigitYearsFallWithinFiftyYearsOfToday)
{
    useLocale(FakeLocale::uk());
    // The hundred years start fifty before the current one: 1950 to 2049 here, so 49 is 2049 and
    // 50 is 1950. With the clock at 2026 below, they are 1976 to 2075 and the same text 01/01/50
    // moves to 2050.
    env.clock.setNow(EncodeDate(2000, 6, 1));
    EXPECT_EQ(StrToDate("31/12/49"), EncodeDate(2049, 12, 31));
    EXPECT_EQ(StrToDate("01/01/50"), EncodeDate(1950, 1, 1));
    EXPECT_EQ(StrToDate("10/03/99"), EncodeDate(1999, 3, 10));
    env.clock.setNow(EncodeDate(2026, 12, 21));
    EXPECT_EQ(StrToDate("01/01/50"), EncodeDate(2050, 1, 1));
    EXPECT_EQ(StrToDate("31/12/75"), EncodeDate(2075, 12, 31));
    EXPECT_EQ(StrToDate("01/01/76"), EncodeDate(1976, 1, 1));
    EXPECT_EQ(StrToDate("01/01/1850"), EncodeDate(1850, 1, 1)); // four digits are taken as written
    EXPECT_EQ(StrToDate("5/6"), EncodeDate(2026, 6, 5));        // no year: this year
}

TEST_F(TextTest, ReadingDateTimes)
{
    useLocale(FakeLocale::uk());
    env.clock.setNow(EncodeDate(2001, 6, 1));
    EXPECT_EQ(StrToDateTime("10/03/99"), EncodeDate(1999, 3, 10));
    EXPECT_DOUBLE_EQ(StrToDateTime("10/03/99 22:00:00"), at(1999, 3, 10, 22));
    EXPECT_DOUBLE_EQ(StrToDateTime(" 11/03/99 1:30 "), at(1999, 3, 11, 1, 30));
    EXPECT_DOUBLE_EQ(StrToTime("23:59:59"), EncodeTime(23, 59, 59, 0));
    for (const char* bad : {"", "32/01/99", "29/02/99", "10/03/99 24:00:00", "10/03/99 12:60", "10.03.99",
                            "10/03/99 12:00:00x", "12", "10/03/99 12"}) {
        EXPECT_THROW(StrToDateTime(bad), EConvertError) << bad;
    }
    EXPECT_THROW(StrToTime("12:00 pm"), EConvertError);
    useLocale(FakeLocale::germany());
    EXPECT_DOUBLE_EQ(StrToDateTime("10.03.99 22:00:00"), at(1999, 3, 10, 22));
    EXPECT_THROW(StrToDateTime("10/03/99"), EConvertError);
}

TEST_F(TextTest, MidnightHasNoTimePart)
{
    LocaleInfo finnish = FakeLocale::uk();
    // A time mark other than the colon shows which colons come from the locale: in FormatDuration
    // the one after the days stays, giving 01:12.00.00.
    finnish.timeSeparator = ".";
    useLocale(finnish);
    const double midnight = EncodeDate(2000, 1, 1);
    EXPECT_EQ(DateTimeToStr(midnight), "01/01/00");
    // 400 ms shows as second 0, so the time counts as midnight and is left out. DateTimeToStrFull
    // keeps the zeros.
    EXPECT_EQ(DateTimeToStr(midnight + EncodeTime(0, 0, 0, 400)), "01/01/00");
    EXPECT_EQ(DateTimeToStr(midnight + EncodeTime(0, 0, 1, 0)), "01/01/00 00.00.01");
    EXPECT_EQ(DateTimeToStrFull(midnight), "01/01/00 00.00.00");
    EXPECT_EQ(FormatDuration(1.5), "01:12.00.00");
    EXPECT_EQ(TimeToStr(midnight + 0.75), "18.00.00");
    EXPECT_EQ(DateToStr(midnight + 0.75), "01/01/00");
}

} // namespace
