#pragma once
// A finger client (the "finger" service, TCP port 79) on one QTcpSocket, event-driven on the
// GUI thread. The query names a user and a host joined by an at sign; the connection goes to
// the host after the first at sign, and once it is made the caller may change the query (to
// the user part) before it is sent with CR LF.
//
// startQuery() returns at once: true when the query is under way, and then sessionConnected
// (once the connection is made, or has failed) and queryDone always follow, from the event
// loop; false when the query cannot start (no at sign, nothing after it, a control character),
// with the reason in startError().
//
// Error codes are those a Windows user knows from Winsock. The connection is bounded by a
// time-out of silence (the program's clock), and the reply by a size.
#include "platform/Clock.h"

#include <QByteArray>
#include <QObject>
#include <memory>
#include <string>

class QTcpSocket;

namespace klom::qtplatform {

class FingerClient : public QObject {
    Q_OBJECT
public:
    enum Error : int {
        NoError = 0,
        Aborted = 10053, // abort() ended the query
        ConnectionReset = 10054,
        ReplyTooLong = 10055, // the reply passed maxReply(); the rest was not read
        TimedOut = 10060,     // nothing happened for timeoutMs()
        ConnectionRefused = 10061,
        HostUnreachable = 10065,
        HostNotFound = 11001,
        OtherError = 10004,
    };
    static constexpr int kDefaultPort = 79;
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr qint64 kDefaultMaxReply = qint64{1024} * 1024;

    explicit FingerClient(QObject* parent = nullptr);
    ~FingerClient() override;

    void setQuery(const std::string& query) { query_ = query; }
    const std::string& query() const { return query_; }
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    int timeoutMs() const { return timeoutMs_; }
    void setMaxReply(qint64 bytes) { maxReply_ = bytes; }
    qint64 maxReply() const { return maxReply_; }

    bool startQuery();
    const std::string& startError() const { return startError_; }
    // Takes up to size bytes of the received reply; 0 when nothing more waits.
    qint64 receive(char* buffer, qint64 size);
    // Closes the connection; queryDone (Aborted) follows through the event loop. Nothing when
    // no query runs.
    void abort();
    bool busy() const { return running_; }

signals:
    void sessionConnected(int error);
    void dataAvailable();
    void queryDone(int error);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void onTimeout();
    // Ends the query: the connection dropped, sessionConnected first when it never came.
    void finish(int error);
    void dropSocket();
    void restartTimeout();

    std::string query_;
    int port_ = kDefaultPort;
    int timeoutMs_ = kDefaultTimeoutMs;
    qint64 maxReply_ = kDefaultMaxReply;
    std::string startError_;

    QTcpSocket* socket_ = nullptr;
    QByteArray pending_; // received, not yet taken by receive()
    qint64 received_ = 0;
    bool running_ = false;
    bool connected_ = false;
    std::unique_ptr<platform::ITimer> timer_;
};

} // namespace klom::qtplatform
