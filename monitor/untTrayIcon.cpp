#include "untTrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::ensureIcon()
{
    // The desktop's icon is made only when first shown: the mail and update icons of most
    // runs never are.
    if (tray_)
        return;
    tray_ = new QSystemTrayIcon(icon_, this);
    tray_->setToolTip(hint_);
    if (menu_)
        tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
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
