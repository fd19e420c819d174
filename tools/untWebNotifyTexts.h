#pragma once
// The web page check's texts and small judgements: the Last-Modified date, the completeness
// and frameset tests of a fetched page, the size margin, the frame addresses, the results
// list's order and caption counts, the run log's lines and the HTML report.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row of the results list. The state is held twice, as the list shows it: the image index
// (which the logic reads) and the caption (which the "-" sort reads).
struct TResultRow {
    int Image = 0;
    std::string Caption = "0";
    std::string Title;
    std::string Size = "-";
    std::string Retries = "0";
    std::string LastUpdated = "-";
    std::string Frames = "-";
    std::string Activity = "0"; // the millisecond counter (unsigned 32 bits) at the last activity
    std::string URL;
    std::string Filename;
    std::string Parent = "-"; // the parent row's number for a frame page
    std::string ParentURL;

    void SetState(int state)
    {
        Image = state;
        Caption = std::to_string(state);
    }
    int RetryCount() const;
};

// "01" to "11" for "JAN" to "NOV" (any case), "12" for anything else.
std::string MonthAbbrevToNumber(std::string_view month);
// An RFC 1123 date ("Wed, 15 Dec 1999 10:20:30 GMT") read by position; nullopt when the
// value is not in that form or gives no valid date.
std::optional<double> ParseLastModifiedDate(std::string_view value);

// The page's text is its bytes up to the first NUL; the tests ignore case.
bool TextContainsHtmlEnd(std::string_view bytes);
bool TextContainsFrameset(std::string_view bytes);
// At most maxBytes of a file, empty when it cannot be read.
std::string ReadPageFile(const std::string& path, std::size_t maxBytes);

// True when n lies outside stored size s by more than the margin in characters.
bool IsSizeOutsideMargin(long long s, long long n, int margin);

// The URL up to and including its last "/", the URL itself when it ends with one, empty when
// it has none.
std::string ExtractURLBase(const std::string& url);
// True for an http:// or https:// address (the scheme in any case): what the browser is given.
bool IsWebAddress(const std::string& url);
// The addresses of the "<FRAME " tags of a page with a quoted SRC value, each resolved against
// the page's URL: absolute addresses ("http:", "https:") as they are, "//host/x" with the page's
// scheme, "/x" on the page's server, any other name after the page's base.
std::vector<std::string> FramePageAddresses(std::string_view bytes, const std::string& pageUrl);

// Orders two rows of the results list by a sort column caption and order: -1 when a goes
// first, +1 when b does, 0 when equal.
int ResultsCompare(const TResultRow& a, const TResultRow& b, const std::string& column,
                   const std::string& order);
// "Results (Unknown:0, Connecting:0, Connected:0, Not Updated:0, Problem:0, Updated:0, Total:0)".
std::string ResultsCaption(const std::vector<TResultRow>& rows);

// Text from a page or a server made safe for one log line: control characters become "?".
std::string LogSafe(std::string_view text);
// A URL as the log shows it: without a user name or password.
std::string LogURL(const std::string& url);

// The two report files.
std::string NotifyMainText();
// The table of contents of the Updated rows, in list order; titles and addresses escaped, and
// only http and https addresses made links.
std::string NotifyTocText(const std::vector<TResultRow>& rows);
