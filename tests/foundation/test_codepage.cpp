#include "untCodepage.h"

#include <gtest/gtest.h>

TEST(Codepage, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Codepage, KnownCharacters)
{
    struct Case {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"\xC3\xA9", "\xE9"},          // é
        {"\xE2\x82\xAC", "\x80"},      // €
        {"\xC2\xA3", "\xA3"},          // £
        {"\xC2\x81", "\x81"},          // unassigned byte kept as U+0081
        {"\xE4\xB8\xAD", "?"},         // outside the code page
        {"\xFF", "?"},                 // malformed UTF-8
        {"\xC3", "?"},                 // truncated sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
}

TEST(Codepage, CutCountsCharactersAfterConversion)
{
    EXPECT_EQ(CutToCp1252Chars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
    EXPECT_EQ(CutToCp1252Chars("\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 2), "??");
    EXPECT_EQ(Utf8Length("\xC3\xA9t\xC3\xA9"), 3u);
}
