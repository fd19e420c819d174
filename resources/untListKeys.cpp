#include "untListKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

bool IsListRemoveKey(int key)
{
    return key == Qt::Key_Delete || key == Qt::Key_Backspace;
}

bool IsListInsertKey(int key)
{
    return key == Qt::Key_Insert;
}

TListKeys::TListKeys(QWidget* list, std::function<void(int key)> onKeyUp)
    : QObject(list), list_(list), onKeyUp_(std::move(onKeyUp))
{
    list->installEventFilter(this);
}

bool TListKeys::SameKey(const typPress& press, const QKeyEvent& event)
{
    if (press.scanCode != 0 && event.nativeScanCode() != 0)
        return press.scanCode == event.nativeScanCode();
    return press.key == event.key();
}

void TListKeys::Pressed(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return;
    // X11 sends the release and the press of a repeat with one server time; Qt marks the pair
    // only when the press is already queued behind the release, which on a busy machine it
    // need not be.
    if (event.timestamp() != 0 && event.timestamp() == lastReleaseTime_ && SameKey(lastRelease_, event))
        return;
    // A second press without a release between is a repeat too (detectable auto-repeat sends
    // only presses while the key is held).
    if (std::any_of(held_.begin(), held_.end(), [&](const typPress& p) { return SameKey(p, event); }))
        return;
    held_.push_back({event.nativeScanCode(), event.key()});
}

void TListKeys::Released(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return;
    lastRelease_ = {event.nativeScanCode(), event.key()};
    lastReleaseTime_ = event.timestamp();
    auto it = std::find_if(held_.begin(), held_.end(), [&](const typPress& p) { return SameKey(p, event); });
    if (it == held_.end())
        return; // its press went elsewhere, or was a repeat
    const int key = it->key;
    held_.erase(it);
    if (onKeyUp_)
        onKeyUp_(key);
}

bool TListKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != list_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        Pressed(*static_cast<QKeyEvent*>(event));
        break;
    case QEvent::KeyRelease:
        Released(*static_cast<QKeyEvent*>(event));
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        // The releases of what is held now go to another control.
        held_.clear();
        break;
    default:
        break;
    }
    return false;
}
