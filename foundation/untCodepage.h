#pragma once
// The 8-bit world of the record files and the password scramble is Windows-1252; text in
// memory is UTF-8. The five bytes that Windows-1252 leaves unassigned map to the C1 controls
// U+0081, U+008D, U+008F, U+0090 and U+009D, so all 256 bytes round-trip.
#include <string>
#include <string_view>

// UTF-8 text to Windows-1252 bytes; a character outside the code page becomes '?'.
// Malformed UTF-8 bytes also become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// Windows-1252 bytes to UTF-8 text.
std::string Cp1252ToUtf8(std::string_view bytes);
// The first n characters of a UTF-8 text as it will stand in an 8-bit field: the text is
// converted first and then cut, so that what memory holds equals what the file holds.
std::string CutToCp1252Chars(std::string_view utf8, std::size_t n);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view s);
// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);
