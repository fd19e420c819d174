#include "platform/qt/HttpClient.h"

#include "foundation/untCodepage.h"
#include "platform/qt/NetLines.h"

#include <QIODevice>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <charconv>
#include <optional>

namespace klom::qtplatform {

namespace {

struct HostPort {
    std::string host; // as written, an IPv6 literal with its brackets
    int port = 80;
};

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::optional<int> readPort(std::string_view text)
{
    int port = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), port);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool isHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// "host", "host:port" or "[v6]:port"; nullopt when it is none of these.
std::optional<HostPort> readHostPort(std::string_view text, int defaultPort)
{
    HostPort result;
    result.port = defaultPort;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos || close < 2)
            return std::nullopt;
        for (char c : text.substr(1, close - 1))
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                  c == '.'))
                return std::nullopt;
        result.host = std::string(text.substr(0, close + 1));
        rest = text.substr(close + 1);
    } else {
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
        if (rest.size() > 1) {
            const auto port = readPort(rest.substr(1));
            if (!port)
                return std::nullopt;
            result.port = *port;
        }
    }
    return result;
}

// The name to connect to: an IPv6 literal without its brackets.
QString connectName(const std::string& host)
{
    if (host.size() > 2 && host.front() == '[')
        return QString::fromStdString(host.substr(1, host.size() - 2));
    return QString::fromStdString(host);
}

// The path as it may stand in a request line: blanks and 8-bit bytes percent-encoded.
std::string requestPath(std::string_view path)
{
    static const char* hex = "0123456789ABCDEF";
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
    return out.empty() || out.front() != '/' ? "/" + out : out;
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

template <typename F> void HttpClient::deliver(F&& f)
{
    if (inCall_ > 0)
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
    else
        f();
}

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
    if (net::hasControlCharacter(url_))
        return refuse("The address contains a control character");
    constexpr std::string_view scheme = "http://";
    if (url_.size() < scheme.size() || !equalsNoCase(std::string_view(url_).substr(0, scheme.size()), scheme))
        return refuse("Only http:// addresses can be fetched");
    std::string_view rest = std::string_view(url_).substr(scheme.size());
    rest = rest.substr(0, rest.find('#'));
    const auto authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (authority.find('@') != std::string_view::npos)
        return refuse("Addresses with a user name cannot be fetched");
    const auto target = readHostPort(authority, 80);
    if (!target)
        return refuse("The address has no valid host name");
    const std::string path =
        requestPath(authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd));
    const std::string hostHeader =
        target->port == 80 ? target->host : target->host + ":" + std::to_string(target->port);

    std::optional<HostPort> via;
    if (!proxy_.empty()) {
        // A host name alone; its port is set apart.
        const bool bracketed = proxy_.front() == '[' && proxy_.back() == ']';
        if (!bracketed && proxy_.find(':') != std::string::npos)
            return refuse("The proxy's host name is not valid");
        via = readHostPort(proxy_, proxyPort_);
        if (!via || proxyPort_ < 1 || proxyPort_ > 65535)
            return refuse("The proxy's host name or port is not valid");
    }

    QByteArray request = "GET ";
    request +=
        via ? QByteArray::fromStdString("http://" + hostHeader + path) : QByteArray::fromStdString(path);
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
    contentLength_ = -1;
    bodyBytes_ = 0;
    busy_ = true;
    ++serial_;
    phase_ = Phase::Connecting;
    socket_ = new QTcpSocket(this);
    // The configured proxy alone counts: never one from the environment or the system.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QTcpSocket::connected, this, &HttpClient::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpClient::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpClient::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &HttpClient::onSocketError);
    const HostPort& peer = via ? *via : *target;
    socket_->connectToHost(connectName(peer.host), static_cast<quint16>(peer.port));
    return true;
}

void HttpClient::abort()
{
    net::CallDepth depth(inCall_);
    if (!busy_)
        return;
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
    const std::uint64_t serial = serial_;
    QPointer<HttpClient> self(this);
    auto ended = [&] { return !self || serial != serial_ || !busy_; };

    if (phase_ == Phase::Body) {
        handleBody(data);
        return;
    }
    if (phase_ == Phase::Status && buffer_.isEmpty() && headerBytes_ == 0) {
        emit headerBegin();
        if (ended())
            return;
    }
    buffer_ += data;
    while (phase_ == Phase::Status || phase_ == Phase::Header) {
        QByteArray line;
        const auto result = net::takeLine(buffer_, kMaxHeaderLineLength, line);
        if (result == net::LineResult::Incomplete)
            return;
        if (result == net::LineResult::TooLong) {
            dropSocket();
            finish(BadReply, "The server sent a header line that is too long");
            return;
        }
        headerBytes_ += line.size() + 2;
        if (headerBytes_ > kMaxHeaderSize) {
            dropSocket();
            finish(BadReply, "The server's header is too long");
            return;
        }
        if (!handleHeaderLine(line) || ended())
            return;
    }
    if (phase_ == Phase::Body && !buffer_.isEmpty()) {
        const QByteArray body = buffer_;
        buffer_.clear();
        handleBody(body);
    }
}

bool HttpClient::handleHeaderLine(const QByteArray& line)
{
    if (phase_ == Phase::Status) {
        // "HTTP/1.1 200 OK"
        const qsizetype space = line.indexOf(' ');
        int code = 0;
        const char* digits = line.constData() + space + 1;
        const char* end = line.constData() + line.size();
        const auto r = space > 0 ? std::from_chars(digits, end, code)
                                 : std::from_chars_result{digits, std::errc::invalid_argument};
        if (!line.startsWith("HTTP/") || r.ec != std::errc() || r.ptr != digits + 3) {
            dropSocket();
            finish(BadReply, "The server's answer is not an HTTP reply");
            return false;
        }
        statusCode_ = code;
        reasonPhrase_ = r.ptr < end ? toText(line.mid(r.ptr - line.constData()).trimmed()) : std::string();
        phase_ = Phase::Header;
    } else if (line.isEmpty()) {
        return endOfHeader();
    } else {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            const QByteArray value = line.mid(colon + 1).trimmed();
            std::int64_t length = -1;
            const auto r = std::from_chars(value.constData(), value.constData() + value.size(), length);
            if (r.ec == std::errc() && r.ptr == value.constData() + value.size() && length >= 0)
                contentLength_ = length;
        }
    }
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
    phase_ = Phase::Body;
    emit headerEnd();
    if (!going())
        return false;
    emit documentBegin();
    if (!going())
        return false;
    if (contentLength_ == 0) {
        emit documentEnd();
        if (!going())
            return false;
        dropSocket();
        finish(NoError, {});
        return false;
    }
    return true;
}

bool HttpClient::handleBody(const QByteArray& data)
{
    QByteArray chunk = data;
    if (contentLength_ >= 0 && bodyBytes_ + chunk.size() > contentLength_)
        chunk.truncate(static_cast<qsizetype>(contentLength_ - bodyBytes_));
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
    if (contentLength_ >= 0 && bodyBytes_ >= contentLength_) {
        emit documentEnd();
        if (!going())
            return false;
        dropSocket();
        finish(NoError, {});
        return false;
    }
    return true;
}

void HttpClient::onDisconnected()
{
    if (!socket_)
        return;
    const std::uint64_t serial = serial_;
    QPointer<HttpClient> self(this);
    if (socket_->bytesAvailable() > 0) {
        onReadyRead();
        if (!self || serial != serial_ || !busy_)
            return;
    }
    const Phase phase = phase_;
    const bool anyReply = headerBytes_ > 0 || !buffer_.isEmpty();
    dropSocket();
    if (phase == Phase::Body) {
        emit documentEnd();
        if (!self || serial != serial_ || !busy_)
            return;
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
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    const bool connecting = phase_ == Phase::Connecting;
    const std::string text = socket_->errorString().toStdString();
    dropSocket();
    finish(connecting ? ConnectFailed : ConnectionLost, text);
}

void HttpClient::finish(int error, const std::string& text)
{
    if (!busy_)
        return;
    busy_ = false;
    phase_ = Phase::Idle;
    ++serial_;
    deliver([this, error, text] { emit requestDone(error, text); });
}

void HttpClient::dropSocket()
{
    if (!socket_)
        return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    buffer_.clear();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace klom::qtplatform
