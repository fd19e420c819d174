#include "untWebNotifyTexts.h"

#include "platform/Services.h"
#include "untText.h"

#include <algorithm>
#include <charconv>

namespace {

// Changes ASCII letters only and keeps the length, so an offset found in the result is valid in
// the source too; FramePageAddresses depends on that.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view untilNul(std::string_view bytes)
{
    const std::size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

// The whole view must be consumed, so "1x" and " 1" fail. A partial match has already written
// value by then, so use it only after true.
bool digits(std::string_view s, int& value)
{
    if (s.empty())
        return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// Anything that is not wholly a number, such as the "-" placeholder, counts as 0 and therefore
// sorts together with a real 0.
long long number(const std::string& s)
{
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && ptr == s.data() + s.size() ? value : 0;
}

// Text that does not convert gets the same 0 as "-", so a sort never throws.
double dateOf(const std::string& text)
{
    if (text == "-")
        return 0.0;
    try {
        return StrToDateTime(text);
    } catch (const EConvertError&) {
        return 0.0;
    }
}

int order(int c, bool ascending)
{
    return ascending ? c : -c;
}

// string::compare promises only the sign of its result, so it is reduced to -1, 0 or 1 as
// ResultsCompare must return.
int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Single quotes pass unchanged, so an escaped attribute value has to stand in double quotes, as
// the HREF in NotifyTocText does.
std::string htmlEscape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && upper(s.substr(0, prefix.size())) == upper(prefix);
}

// The scheme and authority of an absolute URL ("http://host:8080"), empty when there is none.
std::string origin(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    // The search starts behind the two slashes of "://"; otherwise they would be taken for the
    // start of the path.
    const std::size_t path = url.find('/', scheme + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

} // namespace

int TResultRow::RetryCount() const
{
    return static_cast<int>(number(Retries));
}

std::string MonthAbbrevToNumber(std::string_view month)
{
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV"};
    const std::string m = upper(month);
    // Indexes 0 to 8 need the leading zero: SEP at 8 gives "09", OCT at 9 gives "10".
    for (int i = 0; i < 11; ++i)
        if (m == months[i])
            return (i < 9 ? "0" : "") + std::to_string(i + 1);
    return "12";
}

std::optional<double> ParseLastModifiedDate(std::string_view value)
{
    // "Wed, 15 Dec 1999 10:20:30 GMT": after the comma and its blank, "15 Dec 1999 10:20:30"
    // once the zone is dropped; the time stands from the 13th character, the date in the first
    // eleven.
    const std::size_t comma = value.find(',');
    // substr throws when its start lies past the end, so a value that stops right at the comma is
    // turned away here.
    if (comma == std::string_view::npos || comma + 2 > value.size())
        return std::nullopt;
    std::string_view rest = value.substr(comma + 2);
    if (rest.size() < 4)
        return std::nullopt;
    rest.remove_suffix(4);
    // The time ends at 12 + 8 = 20, so this one check covers every fixed position read below.
    if (rest.size() < 20)
        return std::nullopt;
    const std::string_view time = rest.substr(12, 8);
    const std::string_view date = rest.substr(0, 11);
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!digits(date.substr(0, 2), day) || !digits(MonthAbbrevToNumber(date.substr(3, 3)), month) ||
        !digits(date.substr(7, 4), year) || time[2] != ':' || time[5] != ':' ||
        !digits(time.substr(0, 2), hour) || !digits(time.substr(3, 2), minute) ||
        !digits(time.substr(6, 2), second))
        return std::nullopt;
    // The fields are numbers by now but may still name no real day or time; that exception becomes
    // nullopt.
    try {
        return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

bool TextContainsHtmlEnd(std::string_view bytes)
{
    return upper(untilNul(bytes)).find("</HTML>") != std::string::npos;
}

bool TextContainsFrameset(std::string_view bytes)
{
    return upper(untilNul(bytes)).find("<FRAMESET") != std::string::npos;
}

// Every outcome but Read gives an empty string and drops the error text, so the caller cannot tell
// a failed read from an empty file.
std::string ReadPageFile(const std::string& path, std::size_t maxBytes)
{
    std::string text;
    std::string error;
    if (klom::platform::services().folders->readRegularFile(path, maxBytes, text, error) !=
        klom::platform::ReadResult::Read)
        return {};
    return text;
}

bool IsSizeOutsideMargin(long long s, long long n, int margin)
{
    // A stored size near the ends of the range (the file is the user's) must not overflow.
    const __int128 difference = static_cast<__int128>(n) - s;
    return difference < -static_cast<__int128>(margin) || difference > margin;
}

std::string ExtractURLBase(const std::string& url)
{
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string() : url.substr(0, slash + 1);
}

bool IsWebAddress(const std::string& url)
{
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

std::vector<std::string> FramePageAddresses(std::string_view bytes, const std::string& pageUrl)
{
    std::vector<std::string> addresses;
    const std::string text(untilNul(bytes));
    const std::string up = upper(text);
    if (up.find("<FRAME") == std::string::npos)
        return addresses;
    const std::string base = ExtractURLBase(pageUrl);
    // The blank after the name keeps "<FRAMESET" from matching.
    std::size_t at = up.find("<FRAME ");
    while (at != std::string::npos) {
        const std::size_t close = up.find('>', at);
        if (close == std::string::npos)
            break;
        const std::string tag = up.substr(at, close - at);
        const std::size_t src = tag.find("SRC=\"");
        if (src != std::string::npos) {
            // src counts from the start of the tag, so at is added, and 5 steps over SRC=" to the
            // first character of the address.
            const std::size_t begin = at + src + 5;
            const std::size_t end = text.find('"', begin);
            // A closing quote beyond the tag's ">" belongs to later markup, so such a tag yields
            // no address.
            if (end != std::string::npos && end <= close) {
                std::string address = text.substr(begin, end - begin);
                if (startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://")) {
                    // absolute as it stands
                } else if (address.rfind("//", 0) == 0) {
                    const std::size_t scheme = pageUrl.find("//");
                    address =
                        (scheme == std::string::npos ? std::string("http:") : pageUrl.substr(0, scheme)) +
                        address;
                } else if (address.rfind('/', 0) == 0 && !origin(pageUrl).empty()) {
                    address = origin(pageUrl) + address;
                } else {
                    address = base + address;
                }
                addresses.push_back(address);
            }
        }
        at = up.find("<FRAME ", close + 1);
    }
    return addresses;
}

int ResultsCompare(const TResultRow& a, const TResultRow& b, const std::string& column,
                   const std::string& orderText)
{
    const bool ascending = orderText == "Ascending";
    // Equal states fall back to the title, which runs upwards whichever order is chosen, because
    // this result does not pass through order().
    if (column == "-") {
        const long long sa = number(a.Caption), sb = number(b.Caption);
        if (sa != sb)
            return order(sa < sb ? -1 : 1, ascending);
        return sign(a.Title.compare(b.Title));
    }
    if (column == "Title")
        return order(sign(a.Title.compare(b.Title)), ascending);
    if (column == "Frames")
        return order(sign(a.Frames.compare(b.Frames)), ascending);
    if (column == "Size") {
        const long long sa = number(a.Size), sb = number(b.Size);
        return sa == sb ? 0 : order(sa < sb ? -1 : 1, ascending);
    }
    if (column == "Retries") {
        const long long ra = number(a.Retries), rb = number(b.Retries);
        return ra == rb ? 0 : order(ra < rb ? -1 : 1, ascending);
    }
    if (column == "Last Updated") {
        const double da = dateOf(a.LastUpdated), db = dateOf(b.LastUpdated);
        return da == db ? 0 : order(da < db ? -1 : 1, ascending);
    }
    // An unknown column makes all rows equal.
    return 0;
}

std::string ResultsCaption(const std::vector<TResultRow>& rows)
{
    int counts[7] = {};
    // A row with an image outside 0 to 6 is left out of the counts but still adds to Total, which
    // is the plain row count. States 2 and 3 are shown together as Connected.
    for (const auto& row : rows)
        if (row.Image >= 0 && row.Image <= 6)
            ++counts[row.Image];
    return "Results (Unknown:" + std::to_string(counts[0]) + ", Connecting:" + std::to_string(counts[1]) +
           ", Connected:" + std::to_string(counts[2] + counts[3]) +
           ", Not Updated:" + std::to_string(counts[4]) + ", Problem:" + std::to_string(counts[5]) +
           ", Updated:" + std::to_string(counts[6]) + ", Total:" + std::to_string(rows.size()) + ")";
}

std::string LogSafe(std::string_view text)
{
    std::string out(text);
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, fall
    // below 0x20 and turn every non-ASCII letter into "?".
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

std::string LogURL(const std::string& url)
{
    std::string shown = url;
    const std::size_t scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t pathStart = shown.find_first_of("/?#", hostStart);
        const std::size_t at =
            shown.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
        if (at != std::string::npos && at >= hostStart && (pathStart == std::string::npos || at < pathStart))
            shown.erase(hostStart, at + 1 - hostStart);
    }
    return LogSafe(shown);
}

// The left frame loads notify_toc.htm, so the text of NotifyTocText has to be stored under that
// name beside this page. The right frame starts empty; its name must match the TARGET of the links
// there.
std::string NotifyMainText()
{
    return "<HTML>\r\n"
           "<HEAD>\r\n"
           "<TITLE>Web Notification - KLOM</TITLE>\r\n"
           "</HEAD>\r\n"
           "<FRAMESET COLS=\"220,*\">\r\n"
           "<FRAME MARGINHEIGHT=\"1\" MARGINWIDTH=\"1\" SCROLLING=\"auto\" NAME=\"toc_klom\" "
           "SRC=\"notify_toc.htm\">\r\n"
           "<FRAME MARGINHEIGHT=\"1\" MARGINWIDTH=\"1\" SCROLLING=\"auto\" NAME=\"main_klom\">\r\n"
           "</FRAMESET>\r\n";
}

std::string NotifyTocText(const std::vector<TResultRow>& rows)
{
    std::string out = "<HTML>\r\n<BODY>\r\n<OL>\r\n";
    std::string previous;
    for (const auto& row : rows) {
        if (row.Image != 6)
            continue;
        // Only neighbouring Updated rows with the same title merge into one entry, which links to
        // the first one's ParentURL. Rows in other states between them do not matter, since they
        // are skipped before previous is set; titles in the order A, B, A give three entries.
        if (row.Title != previous) {
            const bool link =
                startsWithNoCase(row.ParentURL, "http://") || startsWithNoCase(row.ParentURL, "https://");
            if (link)
                out += "<LI><A HREF=\"" + htmlEscape(row.ParentURL) + "\" TARGET=\"main_klom\">" +
                       htmlEscape(row.Title) + "</A></LI>\r\n";
            else
                out += "<LI>" + htmlEscape(row.Title) + "</LI>\r\n";
        }
        previous = row.Title;
    }
    out += "</OL>\r\n</BODY>\r\n</HTML>\r\n";
    return out;
}
