#include "platform/qt/Pop3Client.h"

#include "foundation/untCodepage.h"
#include "platform/qt/NetParse.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>

namespace klom::qtplatform {

namespace {

bool isPositive(const QByteArray& line)
{
    return line.startsWith("+OK");
}

// The server's own words after its status indicator.
std::string replyText(const QByteArray& line)
{
    qsizetype from = line.startsWith("+OK") ? 3 : line.startsWith("-ERR") ? 4 : 0;
    while (from < line.size() && line[from] == ' ')
        ++from;
    return Cp1252ToUtf8(
        std::string_view(line.constData() + from, static_cast<std::size_t>(line.size() - from)));
}

} // namespace

Pop3Client::Pop3Client(QObject* parent) : QObject(parent) {}

Pop3Client::~Pop3Client()
{
    // Nothing is reported from a client that is going away.
    sessionOpen_ = false;
    // With sessionOpen_ already cleared, dropSocket closes the connection without emitting
    // sessionClosed.
    dropSocket(false);
}

// Keeps the reason for startError_ and returns false, so a caller can refuse in one statement. No
// requestDone follows a refusal.
bool Pop3Client::refuse(std::string why)
{
    startError_ = std::move(why);
    return false;
}

bool Pop3Client::connectToServer()
{
    // While this object lives, Deliver queues events instead of emitting them, so the caller sees
    // stateChanged only after this call has returned.
    net::CallDepth depth(inCall_);
    if (busy())
        return refuse("A request is already under way");
    if (state_ != State::Disconnected || socket_)
        return refuse("Already connected");
    if (host_.empty())
        return refuse("No server given");
    if (net::hasControlCharacter(host_))
        return refuse("The server name contains a control character");
    // This range also makes the cast to quint16 below lossless.
    if (port_ < 1 || port_ > 65535)
        return refuse("The port number is not valid");

    buffer_.clear();
    multiLine_ = inBody_ = false;
    // A new number tells a parsing loop still on the stack, whose slot may have led here, that its
    // session is over.
    ++session_;
    socket_ = new QTcpSocket(this);
    // Only the configured server is talked to, never a proxy from the environment.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QTcpSocket::connected, this, &Pop3Client::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &Pop3Client::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &Pop3Client::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &Pop3Client::onSocketError);
    // The greeting is treated as the answer to a Connect request, so it takes the same path
    // through handleLine as a command's reply.
    pending_ = Request::Connect;
    setState(State::Connecting);
    // The name is resolved without blocking; the answer comes through the event loop.
    socket_->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
    return true;
}

bool Pop3Client::startCommand(Request request, State required, const QByteArray& command, bool multiLine)
{
    if (busy())
        return refuse("A request is already under way");
    if (!socket_ || state_ == State::Disconnected || state_ == State::Connecting)
        return refuse("Not connected");
    if (state_ != required)
        return refuse("The request is not possible in this state");
    pending_ = request;
    multiLine_ = multiLine;
    inBody_ = false;
    bodyBytes_ = 0;
    socket_->write(command + "\r\n");
    return true;
}

bool Pop3Client::user()
{
    net::CallDepth depth(inCall_);
    if (net::hasControlCharacter(userName_))
        return refuse("The user name contains a control character");
    return startCommand(Request::User, State::WaitingUser,
                        "USER " + QByteArray::fromStdString(Utf8ToCp1252(userName_)), false);
}

bool Pop3Client::pass()
{
    net::CallDepth depth(inCall_);
    if (net::hasControlCharacter(password_))
        return refuse("The password contains a control character");
    return startCommand(Request::Pass, State::WaitingPass,
                        "PASS " + QByteArray::fromStdString(Utf8ToCp1252(password_)), false);
}

bool Pop3Client::stat()
{
    net::CallDepth depth(inCall_);
    return startCommand(Request::Stat, State::Transaction, "STAT", false);
}

bool Pop3Client::list()
{
    net::CallDepth depth(inCall_);
    if (msgNum_ < 0)
        return refuse("The message number is not valid");
    // Number 0 asks for the whole listing, which comes as a body; a single message is answered on
    // the status line itself.
    if (msgNum_ == 0)
        return startCommand(Request::List, State::Transaction, "LIST", true);
    return startCommand(Request::List, State::Transaction, "LIST " + QByteArray::number(msgNum_), false);
}

bool Pop3Client::top()
{
    net::CallDepth depth(inCall_);
    if (msgNum_ < 1 || msgLines_ < 0)
        return refuse("The message number is not valid");
    return startCommand(Request::Top, State::Transaction,
                        "TOP " + QByteArray::number(msgNum_) + " " + QByteArray::number(msgLines_), true);
}

bool Pop3Client::quit()
{
    net::CallDepth depth(inCall_);
    if (busy())
        return refuse("A request is already under way");
    if (!socket_ || state_ == State::Connecting)
        return refuse("Not connected");
    pending_ = Request::Quit;
    multiLine_ = inBody_ = false;
    socket_->write("QUIT\r\n");
    return true;
}

void Pop3Client::abort()
{
    net::CallDepth depth(inCall_);
    // The socket goes first, so no late reply can reach the request being ended. The events are
    // queued in the order sessionClosed, stateChanged, requestDone, as far as each applies.
    dropSocket(false);
    setState(State::Disconnected);
    if (busy())
        finish(Aborted, "Request aborted");
}

void Pop3Client::onConnected()
{
    // Set on the TCP connection, before the greeting; it makes dropSocket emit a matching
    // sessionClosed later.
    sessionOpen_ = true;
    emit sessionConnected();
}

void Pop3Client::onReadyRead()
{
    if (!socket_)
        return;
    // A read may end in the middle of a line; the remainder stays in buffer_ until more arrives.
    buffer_ += socket_->readAll();
    const std::uint64_t session = session_;
    QPointer<Pop3Client> self(this);
    for (;;) {
        QByteArray line;
        const auto result = net::takeLine(buffer_, kMaxLineLength, line);
        if (result == net::LineResult::Incomplete)
            return;
        if (result == net::LineResult::TooLong) {
            // The rest of the stream can no longer be read in step with the requests.
            dropSocket(false);
            setState(State::Disconnected);
            if (busy())
                finish(LineTooLong, "The server sent a line that is too long");
            return;
        }
        // self is tested before session_, since after a slot has deleted the client no member may
        // be read.
        if (!handleLine(line) || !self || session != session_)
            return;
    }
}

bool Pop3Client::handleLine(const QByteArray& line)
{
    const std::uint64_t session = session_;
    QPointer<Pop3Client> self(this);

    if (inBody_) {
        if (line == ".") {
            inBody_ = false;
            if (pending_ == Request::Top) {
                emit messageEnd();
                if (!self || session != session_)
                    return false;
            }
            finish(NoError, {});
            return self && session == session_;
        }
        bodyBytes_ += line.size() + 2;
        if (bodyBytes_ > maxReply_) {
            // A server that sends without end: the rest is not read.
            dropSocket(false);
            setState(State::Disconnected);
            finish(ReplyTooLong, "The server's answer passed " + std::to_string(maxReply_) +
                                     " bytes; the rest was not read");
            return false;
        }
        // A line of the message that began with "." was sent with a second one.
        const QByteArray text = line.startsWith('.') ? line.mid(1) : line;
        lastResponse_ = Cp1252ToUtf8(text.toStdString());
        if (pending_ == Request::Top)
            emit messageLine(lastResponse_);
        return self && session == session_;
    }

    lastResponse_ = Cp1252ToUtf8(line.toStdString());
    const bool positive = isPositive(line);
    if (!positive && !line.startsWith("-ERR") && pending_ != Request::None) {
        if (pending_ == Request::Connect) {
            dropSocket(false);
            setState(State::Disconnected);
        }
        finish(BadReply, "Unexpected reply from the server: " + lastResponse_);
        return self && session == session_;
    }

    switch (pending_) {
    case Request::None:
        return true; // nothing was asked: an unsolicited line is passed over
    case Request::Connect:
        if (!positive) {
            dropSocket(true);
            setState(State::Disconnected);
            finish(NegativeReply, replyText(line));
            return false;
        }
        setState(State::WaitingUser);
        break;
    case Request::User:
        if (positive)
            setState(State::WaitingPass);
        break;
    case Request::Pass:
        if (positive)
            setState(State::Transaction);
        break;
    case Request::Stat:
        if (positive) {
            std::int64_t count = 0, size = 0;
            if (!net::ReadTwoNumbers(replyText(line), count, size) || count > INT32_MAX) {
                finish(BadReply, "The server's STAT answer has no message count");
                return self && session == session_;
            }
            msgCount_ = static_cast<int>(count);
            msgSize_ = size;
        }
        break;
    case Request::List:
    case Request::Top:
        break;
    case Request::Quit:
        dropSocket(true);
        setState(State::Disconnected);
        finish(positive ? NoError : NegativeReply, positive ? std::string() : replyText(line));
        return false;
    }
    if (!self || session != session_)
        return false;

    if (!positive) {
        finish(NegativeReply, replyText(line));
        return self && session == session_;
    }
    if (multiLine_) {
        inBody_ = true;
        if (pending_ == Request::Top) {
            emit messageBegin();
            return self && session == session_;
        }
        return true;
    }
    finish(NoError, {});
    return self && session == session_;
}

void Pop3Client::onDisconnected()
{
    if (!socket_)
        return;
    // Lines that came with the close are still answers.
    const std::uint64_t session = session_;
    QPointer<Pop3Client> self(this);
    // If one of those lines completes a QUIT, handleLine drops the socket itself and the check
    // below ends this call.
    onReadyRead();
    if (!self || session != session_ || !socket_)
        return;
    dropSocket(false);
    setState(State::Disconnected);
    if (!busy())
        return;
    // A close without a reply is what QUIT was after, so it counts as success.
    if (pending_ == Request::Quit)
        finish(NoError, {});
    else if (pending_ == Request::Connect)
        finish(ConnectFailed, "The server closed the connection without a greeting");
    else
        finish(ConnectionClosed, "The server closed the connection");
}

void Pop3Client::onSocketError()
{
    if (!socket_)
        return;
    // Goes the same way as a plain disconnect, so that replies still unread are handled before the
    // request is failed.
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    // Copied first, because dropSocket sets socket_ to null.
    const std::string text = socket_->errorString().toStdString();
    dropSocket(false);
    setState(State::Disconnected);
    if (!busy())
        return;
    if (pending_ == Request::Connect)
        finish(ConnectFailed, text);
    else if (pending_ == Request::Quit)
        finish(NoError, {});
    else
        finish(ConnectionClosed, text);
}

void Pop3Client::finish(int error, const std::string& text)
{
    const Request request = pending_;
    // Cleared before requestDone goes out, so that its slot can start the next request straight
    // away. The lambda holds copies because it may run after this function has returned.
    pending_ = Request::None;
    multiLine_ = inBody_ = false;
    net::Deliver(this, inCall_, [this, request, error, text] { emit requestDone(request, error, text); });
}

void Pop3Client::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    // The new state is captured by value: a queued stateChanged reports the step it was made for,
    // even if state_ has moved on by then.
    net::Deliver(this, inCall_, [this, state] { emit stateChanged(state); });
}

void Pop3Client::dropSocket(bool graceful)
{
    if (!socket_)
        return;
    // Ends the parsing loops of this session; they compare their saved number after each line.
    ++session_;
    QTcpSocket* socket = socket_;
    // Detached before closing, since abort() can emit disconnected at once and would otherwise
    // lead back into onDisconnected.
    socket_ = nullptr;
    buffer_.clear();
    socket->disconnect(this);
    if (graceful)
        socket->disconnectFromHost();
    else
        socket->abort();
    // Deferred because this often runs inside one of the socket's own signals, where deleting it
    // directly would pull it away from under its caller.
    socket->deleteLater();
    // Only a session that reported sessionConnected reports sessionClosed, and the flag is cleared
    // first so that it does so once.
    if (sessionOpen_) {
        sessionOpen_ = false;
        net::Deliver(this, inCall_, [this] { emit sessionClosed(); });
    }
}

} // namespace klom::qtplatform
