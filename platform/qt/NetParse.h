#pragma once
// The readers of what the POP3 and HTTP servers send, and of the addresses the HTTP client is
// given: outside input all of it, kept apart from the sockets so that it can be fuzzed.
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace klom::qtplatform::net {

enum class LineResult { Line, Incomplete, TooLong };

// Takes the first whole line off the front of buffer. A line ends with LF; a CR before it is
// dropped, so a bare LF is accepted. A line longer than maxLength, ended or not, is TooLong.
inline LineResult takeLine(QByteArray& buffer, qsizetype maxLength, QByteArray& line)
{
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0)
        return buffer.size() > maxLength ? LineResult::TooLong : LineResult::Incomplete;
    qsizetype length = end;
    if (length > 0 && buffer[length - 1] == '\r')
        --length;
    if (length > maxLength)
        return LineResult::TooLong;
    line = buffer.left(length);
    buffer.remove(0, end + 1);
    return LineResult::Line;
}

// True when the text holds a byte below 32 or DEL: such a text could end a command line early
// and smuggle another one in.
inline bool hasControlCharacter(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Counts the public calls under way, so that a client's events never fire inside one.
class CallDepth {
public:
    explicit CallDepth(int& depth) : depth_(depth) { ++depth_; }
    ~CallDepth() { --depth_; }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;

private:
    int& depth_;
};

// "2 320": the two figures of a POP3 STAT or LIST answer, after the status word. Leading
// blanks are allowed; anything after the second figure is ignored.
bool ReadTwoNumbers(std::string_view text, std::int64_t& first, std::int64_t& second);

struct HostPort {
    std::string host; // as written; an IPv6 literal keeps its brackets
    int port = 80;
};
// "host", "host:port" or "[v6]:port" with a port of 1 to 65535; nullopt otherwise.
std::optional<HostPort> ReadHostPort(std::string_view text, int defaultPort);

// What a GET of an "http://" address needs.
struct HttpTarget {
    HostPort server;
    std::string hostHeader;  // host, with ":port" unless the port is 80
    std::string requestPath; // from "/", without the fragment; blanks and 8-bit bytes %-encoded
};
// Reads an http:// address; nullopt with the reason in why for anything else, an address with
// a control character or a user name included.
std::optional<HttpTarget> ParseHttpUrl(std::string_view url, std::string& why);

struct StatusLine {
    int code = 0;
    std::string_view reason; // the bytes after the code, blanks trimmed
};
// "HTTP/1.1 200 OK"; nullopt when the line is not an HTTP status line.
std::optional<StatusLine> ParseStatusLine(std::string_view line);

// The length of a "Content-Length: n" header line; nullopt for any other line or an unreadable
// length.
std::optional<std::int64_t> ParseContentLength(std::string_view line);

// Runs f (which emits a client's event) now when called from the event loop, and queues it on
// the client when a public call of the client is under way, so that no event fires inside one.
template <typename F> void Deliver(QObject* client, int callDepth, F&& f)
{
    if (callDepth > 0)
        QMetaObject::invokeMethod(client, std::forward<F>(f), Qt::QueuedConnection);
    else
        f();
}

} // namespace klom::qtplatform::net
