/*
 * Converts text between UTF-8 and Windows-1252, and counts, cuts and validates UTF-8. Conversion
 * from UTF-8 and counting share one decoder that moves its index on by at least one byte per call,
 * so their loops end on malformed input too. One table serves both directions: indexed by byte
 * towards UTF-8, searched by value towards Windows-1252. Validation decodes for itself, because it
 * must reject what the others replace.
 */
#include "untCodepage.h"

#include <array>
#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at i, moving i on; malformed input yields U+FFFD and one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text gives up only its lead byte, so E2 82 at the end
    // yields two U+FFFD, one per byte.
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<std::uint8_t>(s[i + k]);
        // The offending byte is not consumed, since it may start a character of its own: E2 41 42
        // decodes to U+FFFD, A, B.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // For E2 82 AC, c goes 0x2, 0x82, 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return c;
}

// Gives the byte 0 to 255, or -1 when the code page lacks the character. U+0080 to U+009F must go
// through the table, which holds only five of them.
int toCp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == c)
            return static_cast<int>(0x80 + k);
    return -1;
}

} // namespace

std::string Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    // Enough for the whole result, as each code point takes at least one byte and gives exactly
    // one.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const int b = toCp1252(nextCodePoint(utf8, i));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string CutToCp1252Chars(std::string_view utf8, std::size_t n)
{
    std::string bytes = Utf8ToCp1252(utf8);
    // Here one byte is one character, so the cut cannot split one; the UTF-8 returned may still
    // exceed n bytes.
    if (bytes.size() > n)
        bytes.resize(n);
    return Cp1252ToUtf8(bytes);
}

std::size_t Utf8Length(std::string_view utf8)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        nextCodePoint(utf8, i);
        ++n;
    }
    return n;
}

bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int follow = 0;
        unsigned least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + follow >= s.size())
            return false;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes.
        unsigned code = c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // A value below least had a shorter encoding: C0 80 gives 0, under 0x80, and is refused.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}
