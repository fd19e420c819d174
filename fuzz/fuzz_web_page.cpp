// What a web page and its server send: the Last-Modified value and the frame tags of a page
// never end the check, and what the run writes from them stays in its place: one log line
// without control characters and without a URL's user part, a report line whose title and
// address cannot open a tag or leave their quotes.
#include "tools/untWebNotifyTexts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool hasControl(const std::string& s)
{
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)ParseLastModifiedDate(text);
    (void)TextContainsHtmlEnd(text);
    (void)TextContainsFrameset(text);
    const std::size_t cut = text.find('\n');
    const std::string url = cut == std::string::npos ? text : text.substr(0, cut);
    const std::string page = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    for (const std::string& address : FramePageAddresses(page, url))
        if (hasControl(LogURL(address)))
            std::abort();
    const std::string logged = LogURL(url);
    if (hasControl(logged) || hasControl(LogSafe(text)))
        std::abort();

    TResultRow row;
    row.SetState(6);
    row.Title = page;
    row.ParentURL = url;
    const std::string toc = NotifyTocText({row});
    std::string scheme = url.substr(0, 8);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const bool link = scheme.rfind("http://", 0) == 0 || scheme == "https://";
    // Three tags before the row, three after, and <LI><A ...></A></LI> or <LI></LI>; an empty
    // title equals the empty one before the first row and gives no line.
    const auto opened = std::count(toc.begin(), toc.end(), '<');
    const auto quotes = std::count(toc.begin(), toc.end(), '"');
    const int line = page.empty() ? 0 : (link ? 4 : 2);
    if (opened != 6 + line || quotes != (line == 4 ? 4 : 0))
        std::abort();
    return 0;
}
