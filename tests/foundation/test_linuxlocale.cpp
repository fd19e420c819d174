/*
 * Checks the conventions that LinuxLocale::read takes from a named locale, and two conversions
 * beside it that run on plain arguments and so need no installed locale. BuildTreeLocales is
 * initialised before main starts the tests, so LOCPATH is settled before the first read. Two of
 * the cases go on to hand what was read to a KlomTestEnv and call the text functions, which ties
 * the fields to the texts they produce.
 */
#include "platform/linux/LinuxLocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "KlomTestEnv.h"
#include "untText.h"

namespace {

using klom::platform::CurrencyFormatOf;
using klom::platform::LinuxLocale;
using klom::platform::SeparatorOfFormat;

// The locales scripts/test.sh generates into the build tree are used where LOCPATH names no
// others, so that a plain ctest finds them too. Where none were generated, the cases that
// need them fail and say so.
const bool BuildTreeLocales = [] {
    // An empty LOCPATH counts as unset. That is why setenv is told to overwrite: with 0 as its
    // last argument the empty value would stay in place.
    const char* given = std::getenv("LOCPATH");
    const std::string generated = std::string(KLOM_BINARY_DIR) + "/locales";
    if ((!given || !*given) && std::filesystem::is_directory(generated))
        ::setenv("LOCPATH", generated.c_str(), 1);
    return true;
}();

TEST(LinuxLocale, CLocaleHasTwoCurrencyDecimalsAndPointDecimals)
{
    const auto info = LinuxLocale::read("C");
    ASSERT_TRUE(info);
    // The C locale itself leaves its currency digits unspecified (CHAR_MAX), so this 2 is a
    // default supplied on reading.
    EXPECT_EQ(info->currencyDecimals, 2);
    EXPECT_EQ(info->currencySymbol, "");
    EXPECT_EQ(info->currencyFormat, 0);
    EXPECT_EQ(info->decimalSeparator, ".");
    EXPECT_EQ(info->thousandsSeparator, "");
    EXPECT_EQ(info->dateSeparator, "/");
    EXPECT_EQ(info->timeSeparator, ":");
}

TEST(LinuxLocale, MissingLocaleIsReported)
{
    EXPECT_FALSE(LinuxLocale::read("xx_NOWHERE.UTF-8"));
}

TEST(LinuxLocale, GermanLocale)
{
    const auto info = LinuxLocale::read("de_DE.UTF-8");
    // A missing locale skips this test, while SeparatorsOfTheLocales records a failure for the
    // same name.
    if (!info)
        GTEST_SKIP()
            << "de_DE.UTF-8 is not installed (scripts/test.sh generates it into the build tree's locales)";
    EXPECT_EQ(info->currencyDecimals, 2);
    EXPECT_EQ(info->currencySymbol, "\xE2\x82\xAC");
    EXPECT_EQ(info->currencyFormat, 3);
    EXPECT_EQ(info->decimalSeparator, ",");
    EXPECT_EQ(info->thousandsSeparator, ".");
    EXPECT_EQ(info->dateSeparator, ".");
    EXPECT_EQ(info->timeSeparator, ":");

    // The program's texts under it, with the process's own locale untouched.
    klom::test::KlomTestEnv env;
    env.locale.set(*info);
    // Currency format 3 puts the symbol after the amount with a space between them; the two
    // decimals turn 1234.5 into 1.234,50.
    EXPECT_EQ(FormatCurrencyValue(0, 1234.5), "1.234,50 \xE2\x82\xAC");
    EXPECT_EQ(DateTimeToStr(EncodeDate(1999, 3, 10) + 0.5), "10.03.99 12:00:00");
    EXPECT_EQ(FloatToStr(0.5), "0,5");
}

TEST(LinuxLocale, SeparatorsOfFormats)
{
    // The second argument is the answer for a format that yields no separator, such as the empty
    // one or the single field %Ey. Multi-byte text between fields and an escaped percent sign give
    // it too, while the point in "%-d. %-m. %Y" counts despite the space after it.
    const struct {
        const char* format;
        const char* sep;
    } cases[] = {{"%d.%m.%Y", "."},
                 {"%m/%d/%y", "/"},
                 {"%Y-%m-%d", "-"},
                 {"%F", "-"},
                 {"%D", "/"},
                 {"%-d. %-m. %Y", "."},
                 {"%H.%M.%S", "."},
                 {"%T", ":"},
                 {"%R", ":"},
                 {"", ":"},
                 {"%Ey", ":"},
                 {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", ":"},   // zh_CN
                 {"%Y\xEB\x85\x84 %m\xEC\x9B\x94 %d\xEC\x9D\xBC", ":"}, // ko_KR
                 {"%d%%%m", ":"},
                 {"%d::%m", ":"}};
    for (const auto& c : cases)
        EXPECT_EQ(SeparatorOfFormat(c.format, ":"), c.sep) << c.format;
}

// The separators of the real locales (generated under LOCPATH by scripts/test.sh): every one
// a single character that the fixed formats can carry.
TEST(LinuxLocale, SeparatorsOfTheLocales)
{
    const struct {
        const char* name;
        const char* date;
        const char* time;
        const char* decimal;
    } cases[] = {
        {"de_DE.UTF-8", ".", ":", ","}, {"en_GB.UTF-8", "/", ":", "."}, {"fr_FR.UTF-8", "/", ":", ","},
        {"fi_FI.UTF-8", ".", ".", ","}, {"en_US.UTF-8", "/", ":", "."}, {"zh_CN.UTF-8", "/", ":", "."},
        {"ko_KR.UTF-8", "/", ":", "."},
    };
    int read = 0;
    for (const auto& c : cases) {
        const auto info = LinuxLocale::read(c.name);
        if (!info) {
            ADD_FAILURE() << c.name << " is not installed (scripts/test.sh generates it into "
                          << KLOM_BINARY_DIR << "/locales; or point LOCPATH at generated locales)";
            continue;
        }
        ++read;
        EXPECT_EQ(info->dateSeparator, c.date) << c.name;
        EXPECT_EQ(info->timeSeparator, c.time) << c.name;
        EXPECT_EQ(info->decimalSeparator, c.decimal) << c.name;
        // A date-time written under it reads back.
        klom::test::KlomTestEnv env;
        env.locale.set(*info);
        // Under fi_FI the date and the time share the point, so the reader must tell them apart by
        // position. The two-digit year must also come back as 1999.
        const double t = EncodeDate(1999, 3, 10) + EncodeTime(22, 5, 9, 0);
        EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(t)), t) << c.name << ": " << DateTimeToStr(t);
    }
    EXPECT_GT(read, 0);
}

TEST(LinuxLocale, CurrencyFormats)
{
    // The arguments follow lconv: whether the symbol precedes the amount, and how a space
    // separates them. A symbol behind adds 1 and a nonzero spacing adds 2, so (0, 2) gives 3;
    // CHAR_MAX, meaning unspecified, gives 0 for the pair.
    EXPECT_EQ(CurrencyFormatOf(1, 0), 0);
    EXPECT_EQ(CurrencyFormatOf(0, 0), 1);
    EXPECT_EQ(CurrencyFormatOf(1, 1), 2);
    EXPECT_EQ(CurrencyFormatOf(0, 1), 3);
    EXPECT_EQ(CurrencyFormatOf(0, 2), 3);
    EXPECT_EQ(CurrencyFormatOf(CHAR_MAX, CHAR_MAX), 0);
}

} // namespace
