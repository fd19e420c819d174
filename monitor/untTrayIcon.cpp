#include "untTrayIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QSystemTrayIcon>

#include <optional>

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TTrayIcon::StatusNotifierHost()
{
    // The same test that Qt makes, once per process, when it creates its first icon: a
    // watcher owns its name on the session bus and says that a host (a panel) has registered.
    static std::optional<bool> known;
    if (!known) {
        known = false;
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(watcher)) {
            QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
            known = host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool();
        }
    }
    return *known;
}

void TTrayIcon::ensureIcon()
{
    // The desktop's icon is made only when first shown: the mail and update icons of most
    // runs never are.
    if (tray_)
        return;
    // A StatusNotifierItem host (most current panels) reports a click as the primary
    // activation and never a double click; there that activation runs the double click's
    // command. An XEmbed tray reports both, and only the double click runs it.
    const bool primaryActivationRuns = StatusNotifierHost();
    tray_ = new QSystemTrayIcon(icon_, this);
    tray_->setToolTip(hint_);
    if (menu_)
        tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this, primaryActivationRuns](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick ||
                    (primaryActivationRuns && reason == QSystemTrayIcon::Trigger))
                    emit dblClick();
            });
}

void TTrayIcon::setIcon(const QIcon& icon, const QString& name)
{
    if (name == iconName_ && !name.isEmpty())
        return;
    icon_ = icon;
    iconName_ = name;
    if (tray_)
        tray_->setIcon(icon_);
}

void TTrayIcon::setHint(const QString& hint)
{
    const QString cut = hint.left(kMaxHintLength);
    if (cut == hint_)
        return;
    hint_ = cut;
    if (tray_)
        tray_->setToolTip(hint_);
}

void TTrayIcon::setVisible(bool visible)
{
    visible_ = visible;
    if (visible)
        ensureIcon();
    if (tray_)
        tray_->setVisible(visible);
}

void TTrayIcon::setPopupMenu(QMenu* menu)
{
    menu_ = menu;
    if (tray_)
        tray_->setContextMenu(menu);
}
