/*
 * Checks the conversion between UTF-8 and Windows-1252 in both directions, the cut to a number of
 * characters and the test for well-formed UTF-8, mostly through tables of byte strings.
 */
#include "untCodepage.h"

#include <gtest/gtest.h>

TEST(Codepage, EveryByteRoundTrips)
{
    // The text includes byte 0 and the bytes Windows-1252 leaves unassigned, so the conversions
    // must go by the string's length and lose no byte.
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
        {"\xC3\xA9", "\xE9"},     // é
        {"\xE2\x82\xAC", "\x80"}, // €
        {"\xC2\xA3", "\xA3"},     // £
        {"\xC2\x81", "\x81"},     // unassigned byte kept as U+0081
        {"\xE4\xB8\xAD", "?"},    // outside the code page
        {"\xFF", "?"},            // malformed UTF-8
        {"\xC3", "?"},            // truncated sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
}

TEST(Codepage, CutCountsCharactersAfterConversion)
{
    // The limit counts characters, not bytes: 2 characters keep 3 bytes here, as é takes two. In
    // the next case each three-byte character first becomes one "?", and two remain.
    EXPECT_EQ(CutToCp1252Chars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
    EXPECT_EQ(CutToCp1252Chars("\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 2), "??");
    EXPECT_EQ(Utf8Length("\xC3\xA9t\xC3\xA9"), 3u);
}

TEST(Codepage, WellFormedUtf8IsToldFromWindows1252Bytes)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},      // the euro sign
        {"\xF0\x9F\x98\x80", true},  // past the basic plane
        {"caf\xE9", false},          // Windows-1252
        {"\xC3", false},             // cut short
        {"\xC0\xAF", false},         // overlong "/"
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}
