#include "platform/qt/LogindPower.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace klom::qtplatform {

namespace {

bool callManager(const char* method)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(method));
    // Not interactive: the user chose the operation in the options beforehand; a policy that
    // wants a password refuses instead of asking.
    call << false;
    QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool LogindPower::powerOff()
{
    return callManager("PowerOff");
}
bool LogindPower::reboot()
{
    return callManager("Reboot");
}

} // namespace klom::qtplatform
