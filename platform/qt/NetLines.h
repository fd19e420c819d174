#pragma once
// What the POP3 and HTTP clients share: reply lines cut from a receive buffer, and the test
// for texts that would break a command line.
#include <QByteArray>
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

} // namespace klom::qtplatform::net
