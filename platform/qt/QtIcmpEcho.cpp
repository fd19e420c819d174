/*
 * Resolves host names and sends ICMP echo requests without blocking the GUI thread, with at most
 * one lookup and one ping under way. The two are independent, each with its own callback and
 * state. A ping ends by a matching reply, the time-out, a cancel or a failed start, and all of
 * these go through finishPing(), which queues the callback. The socket is opened by the first ping
 * that needs it and then kept until destruction.
 */
#include "platform/qt/QtIcmpEcho.h"

#include "platform/Services.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <random>
#include <unistd.h>

namespace klom::qtplatform {

namespace {

// Lookup errors that the caller sees as a non-zero code.
constexpr int kLookupFailed = 11001;
constexpr int kLookupCancelled = 10004;

std::uint64_t Cookie()
{
    // Seeded once, then drawn from for each request, so that the data of two requests differ and a
    // reply can be told by its data.
    static std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

// Each instance asks with an identifier of its own, so that two ping runs on raw sockets never
// take each other's replies.
std::uint16_t NextIdentifier()
{
    static std::atomic<unsigned> counter{0};
    // The low 16 bits are kept: process 3000 starts at 93000 & 0xFFFF = 27464, and its next
    // instance gets 27465.
    return static_cast<std::uint16_t>((static_cast<unsigned>(::getpid()) * 31u + counter++) & 0xFFFF);
}

// Calls f from the event loop, unless the object is gone by then.
template <typename F> void Later(QObject* object, F&& f)
{
    QMetaObject::invokeMethod(object, std::forward<F>(f), Qt::QueuedConnection);
}

} // namespace

QtIcmpEcho::QtIcmpEcho(QObject* parent) : QObject(parent), identifier_(NextIdentifier())
{
    // The clock service must already be set up when an instance is constructed.
    timeout_ = platform::services().clock->createTimer();
    timeout_->setOnTimer([this] { timedOut(); });
}

QtIcmpEcho::~QtIcmpEcho()
{
    if (lookupPending_ && lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    // The notifier watches the descriptor, so it goes before the descriptor is closed.
    delete notifier_;
    platform::icmp::CloseEchoSocket(fd_);
}

void QtIcmpEcho::dnsLookup(const std::string& host, LookupDone done)
{
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    lookupPending_ = true;
    // This replaces the callback of a lookup still pending, which is then not called.
    lookupDone_ = std::move(done);
    const std::uint64_t serial = ++lookupSerial_;
    // A dotted address needs no resolver, but still answers through the event loop.
    if (const auto address = platform::icmp::ParseIpv4(host)) {
        // The parsed address is in network byte order, while QHostAddress takes a host-order
        // number, hence the conversion.
        const std::string dotted = QHostAddress(qFromBigEndian<quint32>(*address)).toString().toStdString();
        // A queued call has no resolver id to abort, so the serial is compared instead: a newer
        // lookup or a cancel has raised it, and the stale answer is dropped.
        Later(this, [this, dotted, serial] {
            if (serial == lookupSerial_ && lookupPending_)
                endLookup(0, dotted);
        });
        return;
    }
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(host), this, &QtIcmpEcho::lookedUp);
}

void QtIcmpEcho::lookedUp(const QHostInfo& info)
{
    // Ignores an answer that belongs to a cancelled or replaced lookup.
    if (!lookupPending_ || info.lookupId() != lookupId_)
        return;
    // The first IPv4 address wins; a name that has only IPv6 addresses ends as kLookupFailed.
    if (info.error() == QHostInfo::NoError)
        for (const QHostAddress& address : info.addresses())
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                endLookup(0, address.toString().toStdString());
                return;
            }
    endLookup(kLookupFailed, std::string());
}

void QtIcmpEcho::endLookup(int error, const std::string& address)
{
    lookupPending_ = false;
    lookupId_ = -1;
    // The state is cleared and the callback moved out before the call, so done may start the next
    // lookup at once.
    auto done = std::move(lookupDone_);
    lookupDone_ = nullptr;
    if (done)
        done(error, address);
}

void QtIcmpEcho::cancelDnsLookup()
{
    if (!lookupPending_)
        return;
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    lookupPending_ = false;
    lookupId_ = -1;
    ++lookupSerial_;
    auto done = std::move(lookupDone_);
    lookupDone_ = nullptr;
    // lookupBusy() is false as soon as this method returns, while the callback follows from the
    // event loop.
    if (done)
        Later(this, [done] { done(kLookupCancelled, std::string()); });
}

void QtIcmpEcho::ping(const std::string& address, int size, int ttl, int timeoutMs, EchoDone done)
{
    // An earlier request still under way gets its "Request cancelled" result before this one takes
    // over the shared fields.
    cancelPing();
    echoDone_ = std::move(done);

    platform::EchoResult failed;
    const auto target = platform::icmp::ParseIpv4(address);
    if (!target) {
        failed.error = "The address " + address + " is not an IPv4 address";
        finishPing(failed);
        return;
    }
    // The upper size is the largest IPv4 packet less its header and the ICMP header: 65535 - 20 -
    // 8 = 65507.
    if (size < 0 || size > 65507 || ttl < 1 || ttl > 255) {
        failed.error = "The request's size or time to live is not valid";
        finishPing(failed);
        return;
    }
    if (fd_ < 0) {
        auto opened = platform::icmp::OpenEchoSocket();
        if (opened.fd < 0) {
            failed.error = opened.error;
            finishPing(failed);
            return;
        }
        fd_ = opened.fd;
        kind_ = opened.kind;
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readReplies(); });
    }

    target_ = *target;
    ++sequence_;
    data_ = platform::icmp::EchoData(size, Cookie());
    const std::string packet = platform::icmp::BuildEchoRequest(identifier_, sequence_, data_);
    // Replies that arrived late for an earlier request are of no use now.
    while (platform::icmp::ReceivePacket(fd_)) {
    }
    // Two start times are taken because a kernel arrival stamp is compared with real time, and the
    // fallback with the steady clock.
    sentAt_ = std::chrono::steady_clock::now();
    sentAtUs_ = platform::icmp::RealTimeUs();
    if (auto error = platform::icmp::SendEcho(fd_, target_, ttl, packet)) {
        failed.error = *error;
        finishPing(failed);
        return;
    }
    // finishPing() left the timer disabled, so enabling it starts a full countdown even when the
    // interval is the same as before.
    timeout_->setInterval(timeoutMs);
    timeout_->setEnabled(true);
}

void QtIcmpEcho::readReplies()
{
    while (auto received = platform::icmp::ReceivePacket(fd_)) {
        // Packets are still read when nobody waits, since unread ones would keep waking the
        // notifier. This also discards what follows a match in the same loop.
        if (!echoDone_)
            continue;
        platform::icmp::Expected expected;
        expected.source = target_;
        expected.identifier = identifier_;
        // On a datagram ICMP socket Linux puts in an identifier of its own, so identifier_ can be
        // compared only on a raw one.
        expected.checkIdentifier = kind_ == platform::icmp::SocketKind::Raw;
        expected.sequence = sequence_;
        expected.data = data_;
        const auto size = platform::icmp::MatchEchoReply(
            received->packet, kind_ == platform::icmp::SocketKind::Raw, received->from, expected);
        if (!size)
            continue;
        platform::EchoResult result;
        result.replied = true;
        result.dataSize = *size;
        // The kernel's arrival time when it gives one, else the time of reading.
        const std::int64_t sinceUs = received->arrivedUs > 0
                                         ? received->arrivedUs - sentAtUs_
                                         : std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::steady_clock::now() - sentAt_)
                                               .count();
        // Whole milliseconds, rounded down: 12700 us gives 12. A negative span, as when the
        // real-time clock was set back, becomes 0.
        result.timeMs = static_cast<int>(std::clamp<std::int64_t>(sinceUs / 1000, 0, 3600000));
        finishPing(result);
    }
}

void QtIcmpEcho::timedOut()
{
    if (!echoDone_)
        return;
    platform::EchoResult result;
    result.error = "Request timed out";
    finishPing(result);
}

void QtIcmpEcho::cancelPing()
{
    if (!echoDone_)
        return;
    platform::EchoResult result;
    result.error = "Request cancelled";
    finishPing(result);
}

void QtIcmpEcho::finishPing(platform::EchoResult result)
{
    timeout_->setEnabled(false);
    auto done = std::move(echoDone_);
    // Clearing the callback makes pingBusy() false at once, and a late reply or time-out finds
    // nothing to finish. The queued call holds its own copies, so a ping started before it runs
    // cannot alter its result.
    echoDone_ = nullptr;
    if (done)
        Later(this, [done, result] { done(result); });
}

} // namespace klom::qtplatform
