#pragma once
// A small HTTP/1.0 client on its own QTcpSocket, event-driven on the GUI thread: one GET at a
// time, directly or through a proxy (absolute URI, Basic authentication to the proxy). Every
// instance has its own connection, so any number can run at once against the same host.
//
// get() starts the request and returns at once: true when it is under way, and then exactly
// one requestDone follows, always from the event loop (never inside a call, abort() included);
// false when it cannot start (a request under way, an address or proxy that cannot be used),
// with the reason in startError() and no requestDone.
//
// Events of one request, in order: headerBegin (the first bytes of the reply), headerLine for
// each header line (the status line first), headerEnd, documentBegin, documentData for each
// chunk after it was written to the receiving stream, documentEnd, requestDone. A request that
// fails or is aborted stops the sequence where it is and ends with requestDone.
//
// Time-outs are the caller's: it aborts. The environment's http_proxy is not used; name
// resolution never blocks the thread. Header text is Windows-1252 and reaches the caller as
// UTF-8; the body bytes are passed on unchanged.
#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>

class QTcpSocket;

namespace klom::qtplatform {

class HttpClient : public QObject {
    Q_OBJECT
public:
    // Error codes of requestDone. A request that got a whole reply has NoError whatever its
    // status code; the caller reads statusCode().
    enum Error : int {
        NoError = 0,
        ConnectFailed = 1,  // name resolution or the connection failed
        BadReply = 2,       // not an HTTP reply, or a header line or header too long
        Aborted = 3,        // abort() ended the request; statusCode() then reads 404
        ConnectionLost = 4, // the connection closed before the reply (or its announced length) was complete
        WriteFailed = 5,    // the receiving stream refused the body
    };
    static constexpr qsizetype kMaxHeaderLineLength = 8192;
    static constexpr qsizetype kMaxHeaderSize = 65536;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // An "http://host[:port][/path]" address.
    void setUrl(const std::string& url) { url_ = url; }
    const std::string& url() const { return url_; }
    // An empty proxy host sends the request directly.
    void setProxy(const std::string& host) { proxy_ = host; }
    const std::string& proxy() const { return proxy_; }
    void setProxyPort(int port) { proxyPort_ = port; }
    int proxyPort() const { return proxyPort_; }
    // An empty user name sends no Proxy-Authorization.
    void setProxyUsername(const std::string& name) { proxyUsername_ = name; }
    void setProxyPassword(const std::string& password) { proxyPassword_ = password; }
    // The stream that receives the body (not owned; may be null to drop the body). Its size
    // is the number of body bytes received.
    void setReceiveStream(QIODevice* stream) { stream_ = stream; }
    QIODevice* receiveStream() const { return stream_; }
    // A number of the caller's, e.g. the row a request belongs to.
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }

    bool get();
    // Ends the request under way (nothing when idle); its requestDone (Aborted) follows
    // through the event loop.
    void abort();

    bool busy() const { return busy_; }
    // The reply's status code and reason phrase; 0 and empty until the status line came.
    int statusCode() const { return statusCode_; }
    const std::string& reasonPhrase() const { return reasonPhrase_; }
    // The header line just received (inside headerLine), as UTF-8.
    const std::string& lastResponse() const { return lastResponse_; }
    // The Content-Length of the reply, -1 when none was given.
    std::int64_t contentLength() const { return contentLength_; }
    std::int64_t bodyBytes() const { return bodyBytes_; }
    const std::string& startError() const { return startError_; }

signals:
    void headerBegin();
    void headerLine(const std::string& line);
    void headerEnd();
    void documentBegin();
    void documentData(const char* data, qint64 length);
    void documentEnd();
    void requestDone(int error, const std::string& errorText);

private:
    enum class Phase { Idle, Connecting, Status, Header, Body };
    bool refuse(std::string why);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    // Each returns false when the request ended or the client went away meanwhile.
    bool handleHeaderLine(const QByteArray& line);
    bool handleBody(const QByteArray& data);
    bool endOfHeader();
    bool endOfDocument();
    void finish(int error, const std::string& text);
    void dropSocket();

    std::string url_;
    std::string proxy_;
    int proxyPort_ = 80;
    std::string proxyUsername_;
    std::string proxyPassword_;
    QPointer<QIODevice> stream_;
    int tag_ = 0;

    QTcpSocket* socket_ = nullptr;
    QByteArray request_;
    QByteArray buffer_;
    Phase phase_ = Phase::Idle;
    bool busy_ = false;
    int inCall_ = 0;
    std::uint64_t serial_ = 0; // counts requests, so that an ended one stops its parsing
    qsizetype headerBytes_ = 0;
    int statusCode_ = 0;
    std::string reasonPhrase_;
    std::string lastResponse_;
    std::int64_t contentLength_ = -1;
    std::int64_t bodyBytes_ = 0;
    std::string startError_;
};

} // namespace klom::qtplatform
