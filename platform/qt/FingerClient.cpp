/*
 * Runs one finger query at a time as a chain of socket and timer callbacks. startQuery() checks
 * the input and begins connecting; onConnected() sends the query, onReadyRead() gathers the reply
 * in pending_, and receive() hands it out. Each ending first calls dropSocket(), so that no
 * further socket signal arrives, and then finish(), which reports the result. A slot may delete
 * the client or end the query, so the handlers check a QPointer or socket_ after emitting before
 * they go on.
 */
#include "platform/qt/FingerClient.h"

#include "foundation/untCodepage.h"
#include "platform/Services.h"
#include "platform/qt/NetParse.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <algorithm>
#include <cstring>

namespace klom::qtplatform {

namespace {

int CodeOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return FingerClient::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return FingerClient::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return FingerClient::TimedOut;
    case QAbstractSocket::NetworkError:
        return FingerClient::HostUnreachable;
    case QAbstractSocket::RemoteHostClosedError:
        return FingerClient::ConnectionReset;
    default:
        return FingerClient::OtherError;
    }
}

} // namespace

FingerClient::FingerClient(QObject* parent) : QObject(parent)
{
    timer_ = platform::services().clock->createTimer();
    timer_->setOnTimer([this] { onTimeout(); });
}

FingerClient::~FingerClient()
{
    // With running_ false, finish() would return at once, so destruction reports nothing to the
    // slots.
    running_ = false;
    dropSocket();
}

bool FingerClient::startQuery()
{
    if (running_) {
        startError_ = "A query is already under way";
        return false;
    }
    const auto at = query_.find('@');
    // The first at sign must have something after it: "user@" has it at 4 with a size of 5, so 4 +
    // 1 >= 5 refuses the query.
    if (at == std::string::npos || at + 1 >= query_.size()) {
        startError_ = "The query names no host";
        return false;
    }
    if (net::hasControlCharacter(query_)) {
        startError_ = "The query contains a control character";
        return false;
    }
    if (port_ < 1 || port_ > 65535) {
        startError_ = "The port number is not valid";
        return false;
    }
    const std::string host = query_.substr(at + 1);

    running_ = true;
    connected_ = false;
    received_ = 0;
    // Reply bytes of an earlier query that were never taken are discarded here.
    pending_.clear();
    socket_ = new QTcpSocket(this);
    // Only the named host is asked, never a proxy from the environment.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QTcpSocket::connected, this, &FingerClient::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &FingerClient::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &FingerClient::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &FingerClient::onError);
    restartTimeout();
    // The name is resolved without blocking; the connection's outcome comes through the loop.
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port_));
    return true;
}

qint64 FingerClient::receive(char* buffer, qint64 size)
{
    const qint64 n = std::min<qint64>(size, pending_.size());
    if (n <= 0)
        return 0;
    std::memcpy(buffer, pending_.constData(), static_cast<std::size_t>(n));
    pending_.remove(0, n);
    return n;
}

void FingerClient::abort()
{
    if (!running_)
        return;
    dropSocket();
    // The end is queued so that queryDone never arrives inside the caller's abort(). Until it
    // runs, running_ stays true and startQuery() refuses a new query.
    QMetaObject::invokeMethod(
        this, [this] { finish(Aborted); }, Qt::QueuedConnection);
}

void FingerClient::onConnected()
{
    connected_ = true;
    restartTimeout();
    QPointer<FingerClient> self(this);
    emit sessionConnected(NoError);
    // A slot may have deleted the client or called abort(), which sets socket_ to null.
    if (!self || !socket_)
        return;
    socket_->write(QByteArray::fromStdString(Utf8ToCp1252(query_)) + "\r\n");
}

void FingerClient::onReadyRead()
{
    if (!socket_)
        return;
    restartTimeout();
    const qint64 room = maxReply_ - received_;
    QByteArray data = socket_->read(std::max<qint64>(room, 0));
    received_ += data.size();
    pending_ += data;
    // The limit is passed only if bytes still wait once it is reached. With a limit of 1000, 900
    // received and 300 waiting, 100 are read and 200 remain: too long. A reply of exactly 1000 is
    // accepted.
    const bool tooLong = received_ >= maxReply_ && socket_->bytesAvailable() > 0;
    QPointer<FingerClient> self(this);
    if (!pending_.isEmpty())
        emit dataAvailable();
    if (!self)
        return;
    if (tooLong) {
        dropSocket();
        finish(ReplyTooLong);
    }
}

void FingerClient::onDisconnected()
{
    if (!socket_)
        return;
    // What came with the close is still part of the reply.
    QPointer<FingerClient> self(this);
    onReadyRead();
    // onReadyRead() may itself have ended the query as too long, or a slot may have; socket_ is
    // then null and there is nothing left to report.
    if (!self || !socket_)
        return;
    dropSocket();
    finish(NoError);
}

void FingerClient::onError()
{
    if (!socket_)
        return;
    // The server closing the connection is the normal end of a finger reply, so it takes the path
    // that reads the remaining bytes and reports NoError.
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    const int code = CodeOf(socket_->error());
    dropSocket();
    finish(code);
}

void FingerClient::onTimeout()
{
    if (!running_)
        return;
    dropSocket();
    finish(TimedOut);
}

void FingerClient::finish(int error)
{
    if (!running_)
        return;
    timer_->setEnabled(false);
    QPointer<FingerClient> self(this);
    if (!connected_) {
        // Set before the signal, so that sessionConnected is sent once per query even if a slot
        // leads back here.
        connected_ = true;
        emit sessionConnected(error == NoError ? OtherError : error);
        if (!self)
            return;
    }
    // Cleared before queryDone, so a slot can start the next query from within the signal.
    running_ = false;
    emit queryDone(error);
}

void FingerClient::dropSocket()
{
    timer_->setEnabled(false);
    if (!socket_)
        return;
    QTcpSocket* socket = socket_;
    // The member is cleared and the signals cut before abort(), which could otherwise call back
    // into the handlers. Deletion is deferred because this often runs inside one of the socket's
    // own signals.
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void FingerClient::restartTimeout()
{
    // Called at the start, on connecting and whenever data arrives, so the limit applies to each
    // silent stretch and not to the whole query.
    timer_->setEnabled(false);
    timer_->setInterval(timeoutMs_);
    timer_->setEnabled(true);
}

} // namespace klom::qtplatform
