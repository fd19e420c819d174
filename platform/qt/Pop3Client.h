#pragma once
// A small POP3 client on one QTcpSocket, event-driven on the GUI thread, for the mail check
// and the tools window's mailbox check.
//
// One request at a time. Each operation starts its request and returns at once: true when the
// request is under way, and then exactly one requestDone follows, always from the event loop
// (never inside the call); false when it cannot start (wrong state, a request already under
// way, unusable input), with the reason in startError() and no requestDone.
//
// Time-outs are the caller's: it aborts. Received text is Windows-1252 and reaches the caller
// as UTF-8; the user name and password are sent as Windows-1252. The password never appears
// in an error text.
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class QTcpSocket;

namespace klom::qtplatform {

class Pop3Client : public QObject {
    Q_OBJECT
public:
    // Connecting: the connection is being made or the greeting is awaited. The others follow
    // the server's answers: a positive greeting gives WaitingUser, a positive answer to USER
    // WaitingPass, to PASS Transaction; a negative answer leaves the state as it was; the
    // state is Disconnected once the connection has closed.
    enum class State { Disconnected, Connecting, WaitingUser, WaitingPass, Transaction };
    enum class Request { None, Connect, User, Pass, Stat, List, Top, Quit };
    // Error codes of requestDone.
    enum Error : int {
        NoError = 0,
        NegativeReply = 1,    // the server answered -ERR (the state is unchanged)
        ConnectFailed = 2,    // name resolution or the connection failed
        ConnectionClosed = 3, // the connection closed before the answer was complete
        LineTooLong = 4,      // a reply line passed kMaxLineLength; the connection is dropped
        Aborted = 5,          // abort() ended the request
        BadReply = 6,         // an answer that is neither +OK nor -ERR, or a STAT without figures
        ReplyTooLong = 7, // the lines of a LIST or TOP answer passed maxReply(); the connection is dropped
    };
    // The longest reply line accepted (message lines included), without its line end.
    static constexpr qsizetype kMaxLineLength = 65536;
    // The most a multi-line answer may bring, line ends included.
    static constexpr qint64 kDefaultMaxReply = qint64{1024} * 1024;

    explicit Pop3Client(QObject* parent = nullptr);
    ~Pop3Client() override;

    void setHost(const std::string& host) { host_ = host; }
    const std::string& host() const { return host_; }
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }
    void setUserName(const std::string& name) { userName_ = name; }
    const std::string& userName() const { return userName_; }
    void setPassword(const std::string& password) { password_ = password; }
    // The message that LIST (0: all messages) and TOP ask about.
    void setMsgNum(int n) { msgNum_ = n; }
    int msgNum() const { return msgNum_; }
    // Body lines that TOP asks for besides the header.
    void setMsgLines(int n) { msgLines_ = n; }
    int msgLines() const { return msgLines_; }
    void setMaxReply(qint64 bytes) { maxReply_ = bytes; }
    qint64 maxReply() const { return maxReply_; }

    State protocolState() const { return state_; }
    // The request under way, None when idle.
    Request pendingRequest() const { return pending_; }
    bool busy() const { return pending_ != Request::None; }
    // Figures of the last positive STAT answer.
    int msgCount() const { return msgCount_; }
    std::int64_t msgSize() const { return msgSize_; }
    // The last line received from the server, as UTF-8 (dot-unstuffed inside a message).
    const std::string& lastResponse() const { return lastResponse_; }
    const std::string& startError() const { return startError_; }

    bool connectToServer();
    bool user();
    bool pass();
    bool stat();
    // LIST of message msgNum(), or of every message when it is 0. The answer's lines are read
    // and passed over: nothing here needs them.
    bool list();
    // TOP msgNum() msgLines(): messageBegin, one messageLine per line, messageEnd, requestDone.
    bool top();
    // QUIT when connected and idle; refused ("Not connected") when there is no connection.
    bool quit();
    // Drops the connection at once; the state is Disconnected when it returns. A request under
    // way completes with Aborted through the event loop. Never fails.
    void abort();

signals:
    void requestDone(klom::qtplatform::Pop3Client::Request request, int error, const std::string& errorText);
    void stateChanged(klom::qtplatform::Pop3Client::State state);
    // The TCP connection was made (before the greeting) / has closed, for any reason.
    void sessionConnected();
    void sessionClosed();
    void messageBegin();
    void messageLine(const std::string& line);
    void messageEnd();

private:
    bool startCommand(Request request, State required, const QByteArray& command, bool multiLine);
    bool refuse(std::string why);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    // Handles one reply line; false when the connection went away meanwhile.
    bool handleLine(const QByteArray& line);
    void finish(int error, const std::string& text);
    void setState(State state);
    // Closes and forgets the socket without any of its signals reaching us again.
    void dropSocket(bool graceful);

    std::string host_;
    int port_ = 110;
    std::string userName_;
    std::string password_;
    int msgNum_ = 0;
    int msgLines_ = 0;
    qint64 maxReply_ = kDefaultMaxReply;

    QTcpSocket* socket_ = nullptr;
    QByteArray buffer_;
    State state_ = State::Disconnected;
    Request pending_ = Request::None;
    bool multiLine_ = false;    // the request's positive answer is followed by lines up to "."
    bool inBody_ = false;       // those lines are being received
    qint64 bodyBytes_ = 0;      // what they brought so far, line ends included
    bool sessionOpen_ = false;  // sessionConnected was emitted, sessionClosed not yet
    int inCall_ = 0;            // depth of public calls under way
    std::uint64_t session_ = 0; // counts connections, so that a dropped one stops its parsing
    int msgCount_ = 0;
    std::int64_t msgSize_ = 0;
    std::string lastResponse_;
    std::string startError_;
};

} // namespace klom::qtplatform
