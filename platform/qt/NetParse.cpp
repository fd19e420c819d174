/*
 * Turns text from outside into numbers, host and port pairs, HTTP request targets and reply header
 * values, without touching a socket. The readers refuse by returning nullopt or false rather than
 * guessing, and the numeric ones rest on readDecimal. ParseHttpUrl builds on ReadHostPort for the
 * server part and on encodePath for the rest. Nothing is kept between calls.
 */
#include "platform/qt/NetParse.h"

#include <charconv>

namespace klom::qtplatform::net {

namespace {

char lower(char c)
{
    // ASCII letters only, so the result does not depend on the locale and 8-bit bytes stay as they
    // are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A whole text of decimal digits, no sign.
template <typename T> std::optional<T> readDecimal(std::string_view text)
{
    // from_chars would take a leading minus; asking for a digit first keeps "-5" out.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    T value{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for T sets ec, and trailing text such as the "x" in "80x" leaves ptr
    // short of the end; both are refused.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool isIpv6Character(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// "/a b" becomes "/a%20b" and byte 0xE9 becomes "%E9". A "%" passes unchanged, so an address that
// is already encoded is not encoded twice. The loop variable is unsigned so that the shift yields
// an index of 0 to 15.
std::string encodePath(std::string_view path)
{
    static constexpr const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c == ' ' || c >= 0x80) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // An empty path gives "/", and a query straight after the host, "?q=1", gives "/?q=1".
    return out.empty() || out.front() != '/' ? "/" + out : out;
}

} // namespace

bool ReadTwoNumbers(std::string_view text, std::int64_t& first, std::int64_t& second)
{
    text = trimBlanks(text);
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos)
        return false;
    // Trimming again lets several blanks stand between the figures. For "2 320 x" rest is "320 x",
    // and the cut at its next blank leaves "320".
    std::string_view rest = trimBlanks(text.substr(blank));
    const auto a = readDecimal<std::int64_t>(text.substr(0, blank));
    const auto b = readDecimal<std::int64_t>(rest.substr(0, rest.find(' ')));
    if (!a || !b)
        return false;
    // The outputs are written only once both figures are read, so a failed call leaves the
    // caller's values alone.
    first = *a;
    second = *b;
    return true;
}

std::optional<HostPort> ReadHostPort(std::string_view text, int defaultPort)
{
    HostPort result;
    result.port = defaultPort;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // For "[::1]:8080" close is 4, the host "[::1]" and rest ":8080". A close below 2 means
        // empty brackets.
        if (close == std::string_view::npos || close < 2)
            return std::nullopt;
        for (char c : text.substr(1, close - 1))
            if (!isIpv6Character(c))
                return std::nullopt;
        result.host = std::string(text.substr(0, close + 1));
        rest = text.substr(close + 1);
    } else {
        // The first colon ends the name, so an IPv6 address without brackets fails: "::1" has an
        // empty host, and "fe80::1" leaves ":1" as its port.
        const auto colon = text.find(':');
        result.host = std::string(text.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
        if (result.host.empty())
            return std::nullopt;
        for (char c : result.host)
            if (!isHostCharacter(c))
                return std::nullopt;
    }
    if (!rest.empty()) {
        if (rest.front() != ':')
            return std::nullopt;
        // A colon with nothing after it, as in "host:", keeps the default port.
        if (rest.size() > 1) {
            const auto port = readDecimal<int>(rest.substr(1));
            if (!port || *port < 1 || *port > 65535)
                return std::nullopt;
            result.port = *port;
        }
    }
    return result;
}

std::optional<HttpTarget> ParseHttpUrl(std::string_view url, std::string& why)
{
    // Checked first because encodePath lets control characters through, and a line break would
    // split the request.
    if (hasControlCharacter(url)) {
        why = "The address contains a control character";
        return std::nullopt;
    }
    constexpr std::string_view scheme = "http://";
    if (url.size() < scheme.size() || !equalsNoCase(url.substr(0, scheme.size()), scheme)) {
        why = "Only http:// addresses can be fetched";
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    rest = rest.substr(0, rest.find('#'));
    const auto authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    // Only the part before the path is searched; an "@" in a path or query is allowed.
    if (authority.find('@') != std::string_view::npos) {
        why = "Addresses with a user name cannot be fetched";
        return std::nullopt;
    }
    auto server = ReadHostPort(authority, 80);
    if (!server) {
        why = "The address has no valid host name";
        return std::nullopt;
    }
    HttpTarget target;
    target.server = std::move(*server);
    target.hostHeader = target.server.port == 80
                            ? target.server.host
                            : target.server.host + ":" + std::to_string(target.server.port);
    target.requestPath = encodePath(authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd));
    return target;
}

std::optional<StatusLine> ParseStatusLine(std::string_view line)
{
    if (line.substr(0, 5) != "HTTP/")
        return std::nullopt;
    const auto space = line.find(' ');
    // Room for the blank and three digits: in "HTTP/1.1 200" space is 8 and the size exactly 12,
    // which passes with an empty reason.
    if (space == std::string_view::npos || line.size() < space + 4)
        return std::nullopt;
    const auto code = readDecimal<int>(line.substr(space + 1, 3));
    if (!code || *code < 100 || (line.size() > space + 4 && line[space + 4] != ' '))
        return std::nullopt;
    // The reason is a view into line, so it must not outlive the caller's text.
    return StatusLine{*code, trimBlanks(line.substr(space + 4))};
}

std::optional<std::int64_t> ParseContentLength(std::string_view line)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !equalsNoCase(trimBlanks(line.substr(0, colon)), "content-length"))
        return std::nullopt;
    return readDecimal<std::int64_t>(trimBlanks(line.substr(colon + 1)));
}

} // namespace klom::qtplatform::net
