#pragma once
// TTrayIcon: one icon in the desktop's notification area, with its hint, pop-up menu and
// double click. The program has three: trayGeneral, trayMail and trayUpdate.
#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    // Hints are cut to this many characters, as the notification area always did.
    static constexpr int kMaxHintLength = 63;

    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    void setIcon(const QIcon& icon, const QString& name);
    // The name given with the icon in force (the tests tell icons apart by it).
    QString iconName() const { return iconName_; }
    void setHint(const QString& hint);
    QString hint() const { return hint_; }
    void setVisible(bool visible);
    bool visible() const { return visible_; }
    void setPopupMenu(QMenu* menu);
    QMenu* popupMenu() const { return menu_; }

    // Whether the desktop has a notification area at all.
    static bool Available();
    // Whether the icons are StatusNotifierItems (a watcher and its host on the session bus),
    // which report a click as the primary activation and no double click.
    static bool StatusNotifierHost();

signals:
    void dblClick();

private:
    void ensureIcon();

    QSystemTrayIcon* tray_ = nullptr; // made when first shown
    QIcon icon_;
    QString iconName_;
    QString hint_;
    QMenu* menu_ = nullptr;
    bool visible_ = false;
};
