#pragma once
// Regional settings set by the test.
#include "platform/Locale.h"

namespace klom::fake {

class FakeLocale : public platform::ILocale {
public:
    FakeLocale() : info_(uk()) {}
    explicit FakeLocale(platform::LocaleInfo info) : info_(std::move(info)) {}
    const platform::LocaleInfo& info() const override { return info_; }
    void set(platform::LocaleInfo info) { info_ = std::move(info); }

    // £, point decimals, comma thousands, "/" and ":": the locale of the examples.
    static platform::LocaleInfo uk() { return {2, "\xC2\xA3", 0, ".", ",", "/", ":"}; }
    // Comma decimals, point thousands, "." dates, euro after the number.
    static platform::LocaleInfo germany() { return {2, "\xE2\x82\xAC", 3, ",", ".", ".", ":"}; }
    // The C locale as the C library reports it, with the program's fallbacks.
    static platform::LocaleInfo cLocale() { return {2, "", 0, ".", "", "/", ":"}; }

private:
    platform::LocaleInfo info_;
};

} // namespace klom::fake
