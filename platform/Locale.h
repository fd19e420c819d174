#pragma once
// Regional settings, read once from the C library, or injected by tests.
#include <string>

namespace klom::platform {

struct LocaleInfo {
    int currencyDecimals = 2;
    std::string currencySymbol = "$";
    // 0 symbol before the number, 1 after, 2 symbol blank number, 3 number blank symbol.
    int currencyFormat = 0;
    std::string decimalSeparator = ".";
    std::string thousandsSeparator = ",";
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
};

class ILocale {
public:
    virtual ~ILocale() = default;
    virtual const LocaleInfo& info() const = 0;
};

} // namespace klom::platform
