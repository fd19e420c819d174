#include "platform/linux/LinuxLocale.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace klom::platform {

namespace {

// Text of the locale's own character set as UTF-8; bytes that do not convert are dropped.
std::string toUtf8(const char* text, const std::string& codeset)
{
    if (!text)
        return {};
    std::string in(text);
    if (codeset == "UTF-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968")
        return in;
    iconv_t cd = iconv_open("UTF-8", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's failure value
        return in;
    std::string out(in.size() * 4 + 4, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            if (errno == EILSEQ || errno == EINVAL) {
                ++src;
                --srcLeft;
                continue;
            }
            break;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

} // namespace

std::string SeparatorOfFormat(const std::string& rawFormat, const std::string& fallback)
{
    // The shorthand conversions stand for their fields ("%F" is "%Y-%m-%d").
    std::string format;
    for (std::size_t i = 0; i < rawFormat.size(); ++i) {
        if (rawFormat[i] == '%' && i + 1 < rawFormat.size()) {
            const char c = rawFormat[i + 1];
            const char* expanded = c == 'F'   ? "%Y-%m-%d"
                                   : c == 'D' ? "%m/%d/%y"
                                   : c == 'T' ? "%H:%M:%S"
                                   : c == 'R' ? "%H:%M"
                                              : nullptr;
            if (expanded) {
                format += expanded;
                ++i;
                continue;
            }
        }
        format += rawFormat[i];
    }
    // Skip the first conversion ("%d", "%-d", "%Ey", ...), then take what stands before the next.
    std::size_t i = format.find('%');
    if (i == std::string::npos)
        return fallback;
    ++i;
    while (i < format.size() && std::strchr("-_0^#EO", format[i]))
        ++i;
    if (i >= format.size())
        return fallback;
    ++i;
    const std::size_t next = format.find('%', i);
    std::string sep = format.substr(i, next == std::string::npos ? std::string::npos : next - i);
    // "%-d. %-m. %Y" separates by ". ": the dot is the separator.
    while (!sep.empty() && sep.back() == ' ')
        sep.pop_back();
    while (!sep.empty() && sep.front() == ' ')
        sep.erase(0, 1);
    // The program's fixed formats put one separator character between two-digit fields. A
    // word ("年", "년 ") or anything longer would make texts that no longer read back as
    // dates and times, so only one ASCII punctuation character is taken.
    const bool usable = sep.size() == 1 && std::ispunct(static_cast<unsigned char>(sep[0])) && sep[0] != '%';
    return usable ? sep : fallback;
}

int CurrencyFormatOf(char csPrecedes, char sepBySpace)
{
    const bool after = csPrecedes == 0;
    const bool blank = sepBySpace == 1 || sepBySpace == 2;
    if (after)
        return blank ? 3 : 1;
    return blank ? 2 : 0;
}

std::optional<LocaleInfo> LinuxLocale::read(const std::string& name)
{
    locale_t loc = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!loc)
        return std::nullopt;
    const std::string codeset = nl_langinfo_l(CODESET, loc);

    // localeconv() has no variant taking a locale: switch this thread only, briefly.
    const locale_t previous = uselocale(loc);
    const lconv* lc = localeconv();
    LocaleInfo info;
    info.currencyDecimals = lc->frac_digits == CHAR_MAX ? 2 : lc->frac_digits;
    info.currencySymbol = toUtf8(lc->currency_symbol, codeset);
    info.currencyFormat = CurrencyFormatOf(lc->p_cs_precedes, lc->p_sep_by_space);
    const std::string point = toUtf8(lc->decimal_point, codeset);
    info.decimalSeparator = point.empty() ? std::string(1, '.') : point;
    info.thousandsSeparator = toUtf8(lc->thousands_sep, codeset);
    uselocale(previous);
    info.dateSeparator = SeparatorOfFormat(toUtf8(nl_langinfo_l(D_FMT, loc), codeset), "/");
    info.timeSeparator = SeparatorOfFormat(toUtf8(nl_langinfo_l(T_FMT, loc), codeset), ":");
    freelocale(loc);
    return info;
}

LinuxLocale::LinuxLocale() : info_(read("").value_or(read("C").value_or(LocaleInfo{}))) {}

} // namespace klom::platform
