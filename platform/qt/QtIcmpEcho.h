#pragma once
// ICMP echo on the GUI thread: the name lookup through Qt's resolver (never blocking), the
// socket of platform/linux/IcmpSocket watched by a QSocketNotifier, the time-out on the
// program's clock.
#include "platform/Clock.h"
#include "platform/Ping.h"
#include "platform/linux/IcmpSocket.h"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>

class QHostInfo;
class QSocketNotifier;

namespace klom::qtplatform {

class QtIcmpEcho : public QObject, public platform::IIcmpEcho {
    Q_OBJECT
public:
    explicit QtIcmpEcho(QObject* parent = nullptr);
    ~QtIcmpEcho() override;

    void dnsLookup(const std::string& host, LookupDone done) override;
    void cancelDnsLookup() override;
    bool lookupBusy() const override { return lookupPending_; }

    void ping(const std::string& address, int size, int ttl, int timeoutMs, EchoDone done) override;
    void cancelPing() override;
    bool pingBusy() const override { return static_cast<bool>(echoDone_); }

    // The kind of socket in use, once one was opened (for the tests and the run's diagnosis).
    bool socketOpen() const { return fd_ >= 0; }
    platform::icmp::SocketKind socketKind() const { return kind_; }

private:
    void lookedUp(const QHostInfo& info);
    void endLookup(int error, const std::string& address);
    void readReplies();
    void timedOut();
    // Ends the request under way with its result, through the event loop.
    void finishPing(platform::EchoResult result);

    bool lookupPending_ = false;
    int lookupId_ = -1; // the resolver's, -1 for a dotted address
    std::uint64_t lookupSerial_ = 0;
    LookupDone lookupDone_;

    int fd_ = -1;
    platform::icmp::SocketKind kind_ = platform::icmp::SocketKind::Datagram;
    QSocketNotifier* notifier_ = nullptr;
    std::unique_ptr<platform::ITimer> timeout_;
    EchoDone echoDone_;
    std::string data_;
    std::uint32_t target_ = 0;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
    std::chrono::steady_clock::time_point sentAt_;
    std::int64_t sentAtUs_ = 0;
};

} // namespace klom::qtplatform
