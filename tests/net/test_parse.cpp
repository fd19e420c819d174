// The readers of server replies and addresses, case by case.
#include "platform/qt/NetParse.h"

#include <gtest/gtest.h>

using namespace klom::qtplatform::net;

// Feeds fixed text to the parsers of URLs, status lines, header lines, number pairs and buffered
// lines, and compares what comes back. The first two tests walk tables that put accepted and
// refused input beside the expected parts. The last test is a sequence: its calls to takeLine
// share one buffer, and each call works on what the calls before it left there.
TEST(NetParse, HttpAddresses)
{
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* hostHeader;
        const char* path;
    };
    const Case cases[] = {
        {"http://www.klom.example.org/klom.txt", "www.klom.example.org", 80, "www.klom.example.org",
         "/klom.txt"},
        {"HTTP://Host:8080/a b/\xC3\xA9?q=1#part", "Host", 8080, "Host:8080", "/a%20b/%C3%A9?q=1"},
        {"http://host", "host", 80, "host", "/"},
        {"http://host:?x", "host", 80, "host", "/?x"},
        {"http://[::1]:81/", "[::1]", 81, "[::1]:81", "/"},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto t = ParseHttpUrl(c.url, why);
        ASSERT_TRUE(t) << c.url << ": " << why;
        EXPECT_EQ(t->server.host, c.host);
        EXPECT_EQ(t->server.port, c.port);
        EXPECT_EQ(t->hostHeader, c.hostHeader);
        EXPECT_EQ(t->requestPath, c.path);
    }
}

TEST(NetParse, StatusLines)
{
    struct Case {
        const char* line;
        int code; // 0: not a status line
        const char* reason;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK", 200, "OK"}, {"HTTP/1.1 404 Not Found", 404, "Not Found"},
        {"HTTP/1.0 304", 304, ""},      {"HTTP/1.0 -12 x", 0, ""},
        {"HTTP/1.0 2000 x", 0, ""},     {"HTTP/1.0 099 x", 0, ""},
        {"ICY 200 OK", 0, ""},          {"HTTP/1.0", 0, ""},
    };
    for (const Case& c : cases) {
        const auto s = ParseStatusLine(c.line);
        // A refused line gives an empty result, mapped to 0 so that one comparison serves both
        // outcomes. The reason is compared just for lines that were read.
        EXPECT_EQ(s ? s->code : 0, c.code) << c.line;
        if (s) {
            EXPECT_EQ(s->reason, c.reason);
        }
    }
}

TEST(NetParse, ContentLengthsAndFigures)
{
    EXPECT_EQ(ParseContentLength("Content-Length: 12"), 12);
    EXPECT_EQ(ParseContentLength("content-length:7 "), 7);
    EXPECT_EQ(ParseContentLength("Content-Length: -1"), std::nullopt);
    // Twenty nines exceed a 64-bit integer, so the length must be refused rather than wrapped or
    // cut.
    EXPECT_EQ(ParseContentLength("Content-Length: 99999999999999999999"), std::nullopt);
    EXPECT_EQ(ParseContentLength("Content-Type: 12"), std::nullopt);

    std::int64_t a = -1, b = -1;
    EXPECT_TRUE(ReadTwoNumbers("2 320", a, b));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 320);
    // Leading blanks, a wide gap and trailing text are accepted.
    EXPECT_TRUE(ReadTwoNumbers("  3   40 extra", a, b));
    EXPECT_EQ(b, 40);
    for (const char* bad : {"", "2", "2 x", "-2 3", "2 -3", "x 3"})
        EXPECT_FALSE(ReadTwoNumbers(bad, a, b)) << bad;
}

TEST(NetParse, LinesFromTheBuffer)
{
    QByteArray buffer = "one\r\ntwo\nthree";
    QByteArray line;
    ASSERT_EQ(takeLine(buffer, 10, line), LineResult::Line);
    EXPECT_EQ(line, "one");
    ASSERT_EQ(takeLine(buffer, 10, line), LineResult::Line);
    EXPECT_EQ(line, "two");
    // "three" has no line end yet and is within the limit of 10, so more data may still complete
    // it.
    EXPECT_EQ(takeLine(buffer, 10, line), LineResult::Incomplete);
    buffer += QByteArray(20, 'x');
    // With 20 more bytes and still no line end, waiting would be pointless.
    EXPECT_EQ(takeLine(buffer, 10, line), LineResult::TooLong);
    // The limit holds for ended lines too: 11 bytes against 10.
    QByteArray ended = QByteArray(11, 'y') + "\r\n";
    EXPECT_EQ(takeLine(ended, 10, line), LineResult::TooLong);
}
