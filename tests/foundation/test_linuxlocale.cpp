#include "platform/linux/LinuxLocale.h"

#include <gtest/gtest.h>

#include <climits>

#include "KlomTestEnv.h"
#include "untText.h"

namespace {

using klom::platform::CurrencyFormatOf;
using klom::platform::LinuxLocale;
using klom::platform::SeparatorOfFormat;

TEST(LinuxLocale, CLocaleHasTwoCurrencyDecimalsAndPointDecimals)
{
    const auto info = LinuxLocale::read("C");
    ASSERT_TRUE(info);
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
    if (!info)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/test.sh generates it under LOCPATH)";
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
    EXPECT_EQ(FormatCurrencyValue(0, 1234.5), "1.234,50 \xE2\x82\xAC");
    EXPECT_EQ(DateTimeToStr(EncodeDate(1999, 3, 10) + 0.5), "10.03.99 12:00:00");
    EXPECT_EQ(FloatToStr(0.5), "0,5");
}

TEST(LinuxLocale, SeparatorsOfFormats)
{
    const struct {
        const char* format;
        const char* sep;
    } cases[] = {{"%d.%m.%Y", "."}, {"%m/%d/%y", "/"}, {"%Y-%m-%d", "-"}, {"%-d. %-m. %Y", ". "},
                 {"%H.%M.%S", "."}, {"%T", ":"},       {"", ":"},         {"%Ey", ":"}};
    for (const auto& c : cases)
        EXPECT_EQ(SeparatorOfFormat(c.format, ":"), c.sep) << c.format;
}

TEST(LinuxLocale, CurrencyFormats)
{
    EXPECT_EQ(CurrencyFormatOf(1, 0), 0);
    EXPECT_EQ(CurrencyFormatOf(0, 0), 1);
    EXPECT_EQ(CurrencyFormatOf(1, 1), 2);
    EXPECT_EQ(CurrencyFormatOf(0, 1), 3);
    EXPECT_EQ(CurrencyFormatOf(0, 2), 3);
    EXPECT_EQ(CurrencyFormatOf(CHAR_MAX, CHAR_MAX), 0);
}

} // namespace
