/*
 * Fetches one URL at a time with HTTP/1.0 over a plain socket, directly or through a configured
 * proxy. get() validates, builds the request and connects; onReadyRead() then moves phase_ from
 * Status through Header to Body, cutting lines out of buffer_ and passing body bytes to the stream
 * and the signals. An ending drops the socket and goes through finish(), which sends requestDone.
 * Slots may delete the client, abort or start another request, so handlers compare a QPointer,
 * serial_ and busy_ after an emit before they touch any state.
 */
#include "platform/qt/HttpClient.h"

#include "foundation/untCodepage.h"
#include "platform/qt/NetParse.h"

#include <QIODevice>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <optional>

namespace klom::qtplatform {

namespace {

// The name to connect to: an IPv6 literal without its brackets.
QString connectName(const std::string& host)
{
    // "[::1]" has five characters, so substr(1, 3) leaves "::1", the form the socket expects.
    if (host.size() > 2 && host.front() == '[')
        return QString::fromStdString(host.substr(1, host.size() - 2));
    return QString::fromStdString(host);
}

std::string toText(const QByteArray& bytes)
{
    return Cp1252ToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

HttpClient::~HttpClient()
{
    dropSocket();
}

// Refusals happen before any request state is changed and send no signal: the caller learns of
// them from the return value and the stored text alone.
bool HttpClient::refuse(std::string why)
{
    startError_ = std::move(why);
    return false;
}

bool HttpClient::get()
{
    net::CallDepth depth(inCall_);
    if (busy_)
        return refuse("A request is already under way");
    std::string why;
    const auto target = net::ParseHttpUrl(url_, why);
    if (!target)
        return refuse(why);
    const std::string& path = target->requestPath;
    const std::string& hostHeader = target->hostHeader;

    std::optional<net::HostPort> via;
    if (!proxy_.empty()) {
        // A host name alone; its port is set apart.
        const bool bracketed = proxy_.front() == '[' && proxy_.back() == ']';
        // A colon is accepted only inside brackets: "[::1]" passes, while "proxy:8080" is refused
        // because the port has its own setting.
        if (!bracketed && proxy_.find(':') != std::string::npos)
            return refuse("The proxy's host name is not valid");
        via = net::ReadHostPort(proxy_, proxyPort_);
        if (!via || proxyPort_ < 1 || proxyPort_ > 65535)
            return refuse("The proxy's host name or port is not valid");
    }

    QByteArray request = "GET ";
    // A proxy needs the absolute URL to know where to forward the request; the server itself gets
    // only the path.
    request +=
        via ? QByteArray::fromStdString("http://" + hostHeader + path) : QByteArray::fromStdString(path);
    // A reply to HTTP/1.0 is not sent in chunks, so the body ends at Content-Length or when the
    // connection closes, and no chunk decoding is needed.
    request += " HTTP/1.0\r\nHost: " + QByteArray::fromStdString(hostHeader) + "\r\n";
    if (via && !proxyUsername_.empty()) {
        const QByteArray credentials = QByteArray::fromStdString(proxyUsername_ + ":" + proxyPassword_);
        request += "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
    }
    request += "Accept: */*\r\nUser-Agent: KLOM/0.62\r\n\r\n";

    request_ = request;
    buffer_.clear();
    headerBytes_ = 0;
    statusCode_ = 0;
    reasonPhrase_.clear();
    lastResponse_.clear();
    // -1 means that the server has given no length; 0 is a real length and ends the document at
    // once.
    contentLength_ = -1;
    bodyBytes_ = 0;
    busy_ = true;
    // A new number for each request lets a handler further up the stack notice that a slot has
    // replaced the request it was working on.
    ++serial_;
    phase_ = Phase::Connecting;
    socket_ = new QTcpSocket(this);
    // The configured proxy alone counts: never one from the environment or the system.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QTcpSocket::connected, this, &HttpClient::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpClient::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpClient::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &HttpClient::onSocketError);
    const net::HostPort& peer = via ? *via : target->server;
    socket_->connectToHost(connectName(peer.host), static_cast<quint16>(peer.port));
    return true;
}

void HttpClient::abort()
{
    net::CallDepth depth(inCall_);
    if (!busy_)
        return;
    // The socket goes first, so none of its signals can reach the handlers while the abort is
    // being reported.
    dropSocket();
    statusCode_ = 404;
    reasonPhrase_ = "Request aborted";
    finish(Aborted, "Request aborted");
}

void HttpClient::onConnected()
{
    if (socket_)
        socket_->write(request_);
    phase_ = Phase::Status;
}

void HttpClient::onReadyRead()
{
    if (!socket_)
        return;
    const QByteArray data = socket_->readAll();
    if (data.isEmpty())
        return;
    // Taken before the first signal. A changed serial_ means that this data belongs to a request
    // that is over, even if busy_ is true again for a new one.
    const std::uint64_t serial = serial_;
    QPointer<HttpClient> self(this);
    auto ended = [&] { return !self || serial != serial_ || !busy_; };

    if (phase_ == Phase::Body) {
        handleBody(data);
        return;
    }
    // True only before the first bytes of a reply are stored, so headerBegin is sent once even
    // when the status line comes in pieces.
    if (phase_ == Phase::Status && buffer_.isEmpty() && headerBytes_ == 0) {
        emit headerBegin();
        if (ended())
            return;
    }
    buffer_ += data;
    while (phase_ == Phase::Status || phase_ == Phase::Header) {
        QByteArray line;
        const auto result = net::takeLine(buffer_, kMaxHeaderLineLength, line);
        // The unfinished line stays in buffer_ and is completed by the next packet.
        if (result == net::LineResult::Incomplete)
            return;
        if (result == net::LineResult::TooLong) {
            dropSocket();
            finish(BadReply, "The server sent a header line that is too long");
            return;
        }
        // The 2 accounts for the line end that takeLine() removed: a line of 20 characters counts
        // as 22, and an empty one as 2.
        headerBytes_ += line.size() + 2;
        if (headerBytes_ > kMaxHeaderSize) {
            dropSocket();
            finish(BadReply, "The server's header is too long");
            return;
        }
        if (!handleHeaderLine(line) || ended())
            return;
    }
    // The packet that ended the header may already hold the start of the body. It is copied out
    // because handleBody() can lead to dropSocket(), which clears buffer_.
    if (phase_ == Phase::Body && !buffer_.isEmpty()) {
        const QByteArray body = buffer_;
        buffer_.clear();
        handleBody(body);
    }
}

// Returns false when the reading loop must stop: the reply was bad, the document is complete, or a
// slot ended the request.
bool HttpClient::handleHeaderLine(const QByteArray& line)
{
    if (phase_ == Phase::Status) {
        const auto status = net::ParseStatusLine(std::string_view(line.constData(), line.size()));
        if (!status) {
            dropSocket();
            finish(BadReply, "The server's answer is not an HTTP reply");
            return false;
        }
        statusCode_ = status->code;
        reasonPhrase_ = Cp1252ToUtf8(status->reason);
        phase_ = Phase::Header;
    } else if (line.isEmpty()) {
        return endOfHeader();
    } else {
        if (const auto length = net::ParseContentLength(std::string_view(line.constData(), line.size())))
            contentLength_ = *length;
    }
    // The status line is passed on here like the header lines; the empty line that ends the header
    // is not.
    lastResponse_ = toText(line);
    const std::uint64_t serial = serial_;
    QPointer<HttpClient> self(this);
    emit headerLine(lastResponse_);
    return self && serial == serial_ && busy_;
}

bool HttpClient::endOfHeader()
{
    const std::uint64_t serial = serial_;
    QPointer<HttpClient> self(this);
    auto going = [&] { return self && serial == serial_ && busy_; };
    // Set before the signals, so that the phase is already right if a slot lets more data in.
    phase_ = Phase::Body;
    emit headerEnd();
    if (!going())
        return false;
    emit documentBegin();
    if (!going())
        return false;
    // With a length of 0 no body data will come to trigger the end, so the document is finished
    // here. Without a length the end is the closing of the connection.
    return contentLength_ == 0 ? endOfDocument() : true;
}

bool HttpClient::endOfDocument()
{
    const std::uint64_t serial = serial_;
    QPointer<HttpClient> self(this);
    emit documentEnd();
    if (self && serial == serial_ && busy_) {
        dropSocket();
        finish(NoError, {});
    }
    // False on every path, so the callers that return this value stop reading.
    return false;
}

bool HttpClient::handleBody(const QByteArray& data)
{
    QByteArray chunk = data;
    // Bytes beyond the announced length are dropped: with a length of 10, 8 already received and 5
    // arriving, the chunk is cut to 2.
    if (contentLength_ >= 0 && bodyBytes_ + chunk.size() > contentLength_)
        chunk.truncate(static_cast<qsizetype>(contentLength_ - bodyBytes_));
    // A partial write counts as a failure, since the rest of the chunk would be missing from the
    // stored document. Without a stream the data goes out through the signal alone.
    if (stream_ && stream_->write(chunk) != chunk.size()) {
        dropSocket();
        finish(WriteFailed, "The document could not be stored: " + stream_->errorString().toStdString());
        return false;
    }
    bodyBytes_ += chunk.size();
    const std::uint64_t serial = serial_;
    QPointer<HttpClient> self(this);
    auto going = [&] { return self && serial == serial_ && busy_; };
    emit documentData(chunk.constData(), chunk.size());
    if (!going())
        return false;
    return contentLength_ >= 0 && bodyBytes_ >= contentLength_ ? endOfDocument() : true;
}

void HttpClient::onDisconnected()
{
    if (!socket_)
        return;
    const std::uint64_t serial = serial_;
    QPointer<HttpClient> self(this);
    // Bytes that arrived together with the close are handled first; they may complete the document
    // and end the request, in which case nothing more is reported here.
    if (socket_->bytesAvailable() > 0) {
        onReadyRead();
        if (!self || serial != serial_ || !busy_)
            return;
    }
    const Phase phase = phase_;
    // Must be worked out before dropSocket(), which clears buffer_. It tells a reply cut off in
    // its header from no reply at all.
    const bool anyReply = headerBytes_ > 0 || !buffer_.isEmpty();
    dropSocket();
    if (phase == Phase::Body) {
        emit documentEnd();
        if (!self || serial != serial_ || !busy_)
            return;
        // Only an announced length can show that the document is cut short; without one, the close
        // is its normal end.
        if (contentLength_ >= 0 && bodyBytes_ < contentLength_)
            finish(ConnectionLost, "The connection closed before the end of the document");
        else
            finish(NoError, {});
    } else {
        finish(ConnectionLost, anyReply ? "The connection closed before the reply's header was complete"
                                        : "The server closed the connection without a reply");
    }
}

void HttpClient::onSocketError()
{
    if (!socket_)
        return;
    // A close by the server is no error in itself; onDisconnected() decides from the phase and the
    // length whether the reply was complete.
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    const bool connecting = phase_ == Phase::Connecting;
    // The text is copied while socket_ is still set, because dropSocket() clears the pointer.
    const std::string text = socket_->errorString().toStdString();
    dropSocket();
    finish(connecting ? ConnectFailed : ConnectionLost, text);
}

void HttpClient::finish(int error, const std::string& text)
{
    if (!busy_)
        return;
    // The state is reset before the report, so a slot of requestDone can call get() again. The
    // raised serial_ makes handlers still on the stack stop. The busy_ test above keeps a request
    // from being reported twice.
    busy_ = false;
    phase_ = Phase::Idle;
    ++serial_;
    // The lambda holds its own copies of the error and text, so it does not depend on the caller's
    // string.
    net::Deliver(this, inCall_, [this, error, text] { emit requestDone(error, text); });
}

void HttpClient::dropSocket()
{
    if (!socket_)
        return;
    QTcpSocket* socket = socket_;
    // Clearing the member first makes a second call harmless and turns away handlers that test
    // socket_. Deletion waits for the event loop, as the socket may be in the middle of emitting
    // the signal that led here.
    socket_ = nullptr;
    buffer_.clear();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace klom::qtplatform
