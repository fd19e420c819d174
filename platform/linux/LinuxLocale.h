#pragma once
// The regional settings of the user's locale, read once from the C library without
// changing the process's own locale (so nothing else starts following it).
#include <optional>
#include <string>

#include "platform/Locale.h"

namespace klom::platform {

class LinuxLocale : public ILocale {
public:
    // The locale the environment names (LC_ALL, LC_MONETARY, LC_NUMERIC, LC_TIME, LANG),
    // falling back to C when it is not installed.
    LinuxLocale();
    explicit LinuxLocale(LocaleInfo info) : info_(std::move(info)) {}
    const LocaleInfo& info() const override { return info_; }

    // The settings of a named locale ("" for the environment's); nullopt when the C library
    // does not have it.
    static std::optional<LocaleInfo> read(const std::string& name);

private:
    LocaleInfo info_;
};

// The separator a date or time format puts between its fields ("%d.%m.%Y" gives ".", "%F"
// gives "-"), blanks around it left out; fallback when it has none or when it is not one
// ASCII punctuation character ("%Y年%m月%d日").
std::string SeparatorOfFormat(const std::string& format, const std::string& fallback);

// Windows currency format from the C library's placement of the symbol: 0 before the number,
// 1 after, 2 before with a blank, 3 after with a blank. CHAR_MAX (unknown) counts as before
// and without a blank.
int CurrencyFormatOf(char csPrecedes, char sepBySpace);

} // namespace klom::platform
