#pragma once
// The keys of a list (Delete or Backspace removes, Insert inserts), judged by the key that was
// pressed. X11 gives a list no trustworthy release: the release reads the key as the keyboard
// stands when it is let go (keypad "." typed with Shift reads as keypad Delete once Shift is
// up), a key held on a busy machine sends repeat pairs that Qt does not mark as auto-repeats,
// and a release can come without its press (the press went to the window that was active
// then). So a list acts once per press it saw, at the release of that press, on the key of the
// press.
#include <QObject>

#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

// By the Qt key codes only: Qt's 46 and 45 are "." and "-", not Delete and Insert.
bool IsListRemoveKey(int key);
bool IsListInsertKey(int key);

class TListKeys : public QObject {
public:
    // onKeyUp runs with the pressed key's code, once per press, at its release.
    TListKeys(QWidget* list, std::function<void(int key)> onKeyUp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct typPress {
        quint32 scanCode; // the physical key, 0 for an event made by a program
        int key;          // the key as it read when pressed
    };
    void Pressed(const QKeyEvent& event);
    void Released(const QKeyEvent& event);
    static bool SameKey(const typPress& press, const QKeyEvent& event);

    QWidget* list_;
    std::function<void(int)> onKeyUp_;
    std::vector<typPress> held_;
    // The last release: an unmarked press of the same key at the same server time is the
    // second half of an auto-repeat pair, not a new press.
    typPress lastRelease_{0, 0};
    quint64 lastReleaseTime_ = 0;
};
