#pragma once
// Keys as X11 delivers them to a Qt program: the key code with the text the key types (Delete
// "\x7f", Return "\r", "." and "-") and Enter from the keypad with the keypad modifier. Also
// the table of which button Enter presses with each button of a window focused, and the table
// of key sequences (held keys with their repeats, keypad keys read with and without Shift)
// that every list with keys is run through.
#include "platform/fake/FakeDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace klom::test {

inline const QString DeleteText = QStringLiteral("\x7f");
inline const QString ReturnText = QStringLiteral("\r");

inline Qt::KeyboardModifiers ModifiersOf(Qt::Key key)
{
    return key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
}

// One press and its release, sent to the widget (events a control leaves go on to its parents).
inline void X11Key(QWidget* widget, Qt::Key key, const QString& text, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, ModifiersOf(key), text, autoRepeat);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, ModifiersOf(key), text, autoRepeat);
    QApplication::sendEvent(widget, &release);
}

// Enter on whatever has the focus now.
inline void X11Enter(Qt::Key key = Qt::Key_Return)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus)
        X11Key(focus, key, ReturnText);
}

// Every push and tool button of the window (its own pages and group boxes included) that the
// keyboard can reach.
inline std::vector<QAbstractButton*> KeyboardButtons(QWidget* window)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))
            continue;
        if (qobject_cast<QTabBar*>(b->parentWidget())) // a tab bar's own scroll arrows
            continue;
        if ((b->focusPolicy() & Qt::TabFocus) && b->window() == window)
            buttons.push_back(b);
    }
    return buttons;
}

struct EnterOutcome {
    std::string focused; // the button that had the focus
    Qt::Key key;
    std::vector<std::string> pressed; // the buttons Enter pressed
};

// For each of the window's keyboard buttons and for Return and keypad Enter: the focus put on
// the button (show brings its page forward first), Enter sent as X11 sends it, and the buttons
// that it pressed. The window's own handlers are taken off the buttons first, so that nothing
// runs but the count.
inline std::vector<EnterOutcome> EnterOnEachButton(QWidget* window,
                                                   const std::function<void(QWidget*)>& show = nullptr)
{
    const std::vector<QAbstractButton*> buttons = KeyboardButtons(window);
    std::vector<std::string> pressed;
    for (QAbstractButton* b : buttons) {
        QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(b, &QAbstractButton::clicked, b,
                         [&pressed, b] { pressed.push_back(b->objectName().toStdString()); });
    }
    std::vector<EnterOutcome> outcomes;
    for (QAbstractButton* b : buttons) {
        if (show)
            show(b);
        if (!b->isVisible()) // hidden by its owner (a tab bar's scroll arrows): out of reach
            continue;
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            b->setEnabled(true);
            b->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            pressed.clear();
            if (QApplication::focusWidget() != b) {
                outcomes.push_back({b->objectName().toStdString() + " (takes no focus)", key, {}});
                continue;
            }
            X11Enter(key);
            outcomes.push_back({b->objectName().toStdString(), key, pressed});
        }
    }
    for (QAbstractButton* b : buttons)
        QObject::disconnect(b, &QAbstractButton::clicked, b, nullptr);
    return outcomes;
}

// Each outcome pressed exactly its focused button.
inline void ExpectEachButtonPressesItself(const std::vector<EnterOutcome>& outcomes,
                                          const std::string& window)
{
    for (const auto& o : outcomes)
        EXPECT_EQ(o.pressed, std::vector<std::string>{o.focused})
            << window << ": Enter (" << (o.key == Qt::Key_Enter ? "keypad" : "Return") << ") on "
            << o.focused;
}

// A dialog shown and made active, then the table of its buttons: at least OK and Cancel, each
// with both keys, and each pressing itself.
inline void ExpectEnterPressesEachButtonOf(QDialog* dialog, const std::string& name)
{
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << name;
    QApplication::setActiveWindow(dialog);
    const auto outcomes = EnterOnEachButton(dialog);
    EXPECT_GE(outcomes.size(), 4u) << name << ": OK and Cancel, each with both keys";
    ExpectEachButtonPressesItself(outcomes, name);
}

// ---- Key sequences on the lists ----------------------------------------------------------

// One key event as Qt hands it over from X11: the Qt key code, the X key code (Qt's native scan
// code) and keysym (native virtual key), the text, the modifiers, the X server's time in ms,
// and whether Qt marked it as an auto-repeat.
struct X11KeyEvent {
    QEvent::Type type;
    int key;
    quint32 keycode;
    quint32 keysym;
    QString text;
    Qt::KeyboardModifiers modifiers;
    quint64 time;
    bool autoRepeat = false;
};

inline void SendX11Keys(QWidget* widget, const std::vector<X11KeyEvent>& events)
{
    for (const X11KeyEvent& e : events) {
        const quint32 state = (e.modifiers & Qt::ShiftModifier) ? 0x1 : 0x0; // NumLock off
        QKeyEvent event(e.type, e.key, e.modifiers, e.keycode, e.keysym, state, e.text, e.autoRepeat);
        event.setTimestamp(e.time);
        QApplication::sendEvent(widget, &event);
    }
}

// A physical key as one keyboard state reads it (X key code, keysym, Qt key, text, modifiers).
struct X11KeyCap {
    quint32 keycode;
    quint32 keysym;
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;

    X11KeyEvent press(quint64 time, bool autoRepeat = false) const
    {
        return make(QEvent::KeyPress, time, autoRepeat);
    }
    X11KeyEvent release(quint64 time, bool autoRepeat = false) const
    {
        return make(QEvent::KeyRelease, time, autoRepeat);
    }

private:
    X11KeyEvent make(QEvent::Type type, quint64 time, bool autoRepeat) const
    {
        return {type, key, keycode, keysym, text, modifiers, time, autoRepeat};
    }
};

enum class ListKeyEffect { Nothing, Removes, Inserts };

struct ListKeySequence {
    std::string name;
    std::vector<X11KeyEvent> events;
    ListKeyEffect effect;
};

// What the list keys meet on a PC keyboard under X11, NumLock off.
inline std::vector<ListKeySequence> ListKeySequences()
{
    using enum ListKeyEffect;
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, kp = Qt::KeypadModifier;
    const X11KeyCap del{119, 0xffff, Qt::Key_Delete, DeleteText, none};
    const X11KeyCap ins{118, 0xff63, Qt::Key_Insert, {}, none};
    const X11KeyCap back{22, 0xff08, Qt::Key_Backspace, QStringLiteral("\b"), none};
    const X11KeyCap shiftDown{50, 0xffe1, Qt::Key_Shift, {}, shift};
    const X11KeyCap shiftUp{50, 0xffe1, Qt::Key_Shift, {}, none};
    const X11KeyCap period{60, 0x2e, Qt::Key_Period, QStringLiteral("."), none};
    const X11KeyCap minus{20, 0x2d, Qt::Key_Minus, QStringLiteral("-"), none};
    const X11KeyCap comma{59, 0x2c, Qt::Key_Comma, QStringLiteral(","), none};
    const X11KeyCap plus{21, 0x2b, Qt::Key_Plus, QStringLiteral("+"), shift};
    const X11KeyCap kpMinus{82, 0xffad, Qt::Key_Minus, QStringLiteral("-"), kp};
    // Keypad "." and "0": Delete and Insert with NumLock off, "." and "0" with Shift down.
    const X11KeyCap kpDelete{91, 0xff9f, Qt::Key_Delete, DeleteText, kp};
    const X11KeyCap kpDecimal{91, 0xffae, Qt::Key_Period, QStringLiteral("."), shift | kp};
    const X11KeyCap kpInsert{90, 0xff9e, Qt::Key_Insert, {}, kp};
    const X11KeyCap kp0{90, 0xffb0, Qt::Key_0, QStringLiteral("0"), shift | kp};

    auto tap = [](const X11KeyCap& k, quint64 t) { return std::vector{k.press(t), k.release(t + 90)}; };
    // A held key: the first press, then X11's repeat pairs (release and press at one server
    // time, every 40 ms after 500 ms), then the real release. markedFrom: the first pair that
    // Qt marks as auto-repeat (on a busy machine it need not mark any).
    auto held = [](const X11KeyCap& k, int pairs, int markedFrom) {
        std::vector<X11KeyEvent> e{k.press(5000)};
        for (int i = 0; i < pairs; ++i) {
            const quint64 t = 5500 + 40 * static_cast<quint64>(i);
            e.push_back(k.release(t, i >= markedFrom));
            e.push_back(k.press(t, i >= markedFrom));
        }
        e.push_back(k.release(5500 + 40 * static_cast<quint64>(pairs) + 20));
        return e;
    };
    auto join = [](std::initializer_list<std::vector<X11KeyEvent>> parts) {
        std::vector<X11KeyEvent> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };

    std::vector<X11KeyEvent> pressesOnly{del.press(5000)};
    for (int i = 0; i < 5; ++i)
        pressesOnly.push_back(del.press(5500 + 40 * static_cast<quint64>(i)));
    pressesOnly.push_back(del.release(5800));

    return {
        {"Delete", tap(del, 1000), Removes},
        {"Backspace", tap(back, 1000), Removes},
        {"Insert", tap(ins, 1000), Inserts},
        {"\".\", \"-\", \",\", \"+\" and keypad \"-\"",
         join({tap(period, 1000), tap(minus, 1200), tap(comma, 1400), tap(plus, 1600), tap(kpMinus, 1800)}),
         Nothing},
        {"Shift+keypad \".\" let go after Shift (the release reads keypad Delete)",
         {shiftDown.press(1000), kpDecimal.press(1100), shiftUp.release(1200), kpDelete.release(1300)},
         Nothing},
        {"Shift+keypad \"0\" let go after Shift (the release reads keypad Insert)",
         {shiftDown.press(1000), kp0.press(1100), shiftUp.release(1200), kpInsert.release(1300)},
         Nothing},
        {"keypad Delete let go with Shift down (the release reads \".\")",
         {kpDelete.press(1000), shiftDown.press(1100), kpDecimal.release(1200), shiftUp.release(1300)},
         Removes},
        {"Delete held, every repeat marked", held(del, 25, 0), Removes},
        {"Delete held on a busy machine, no repeat marked", held(del, 25, 25), Removes},
        {"Delete held on a busy machine, the first repeat not marked", held(del, 25, 1), Removes},
        {"Delete held, repeats as presses only", pressesOnly, Removes},
        {"Insert held on a busy machine, no repeat marked", held(ins, 25, 25), Inserts},
        {"Delete let go without its press", {del.release(1000)}, Nothing},
        {"Insert let go without its press", {ins.release(1000)}, Nothing},
    };
}

// A list with keys, for the table: fill puts two entries in and selects the first; count says
// how many entries the list's table holds.
struct KeyedList {
    std::string name;
    QWidget* list;
    std::function<void()> fill;
    std::function<int()> count;
    // Script what a removal asks before it removes (the call log asks); may be empty.
    std::function<void()> expectRemove = {};
    // Script what an insert asks through the dialogs service and answer it with Cancel; may be
    // empty.
    std::function<void()> expectInsert = {};
    int insertDialogs = 1; // entry dialogs an insert shows (each is cancelled)
    bool hasKeys = true;   // false: no key acts on the list
};

// Runs every sequence over every list: each one removes one entry, inserts once or does nothing,
// and shows nothing it was not asked to (no warning about a missing selection).
inline void ExpectListKeySequences(klom::fake::FakeDialogs& dialogs, const std::vector<KeyedList>& lists)
{
    for (const KeyedList& l : lists) {
        for (const ListKeySequence& seq : ListKeySequences()) {
            const std::string what = l.name + ": " + seq.name;
            l.fill();
            const int before = l.count();
            ASSERT_EQ(before, 2) << what;
            const ListKeyEffect effect = l.hasKeys ? seq.effect : ListKeyEffect::Nothing;
            if (effect == ListKeyEffect::Removes && l.expectRemove)
                l.expectRemove();
            if (effect == ListKeyEffect::Inserts && l.expectInsert)
                l.expectInsert();
            dialogs.shown.clear();
            // Entry dialogs are counted and cancelled as they come up.
            int shownDialogs = 0;
            QTimer guard;
            guard.setInterval(0);
            QObject::connect(&guard, &QTimer::timeout, [&shownDialogs] {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    ++shownDialogs;
                    modal->reject();
                }
            });
            guard.start();
            SendX11Keys(l.list, seq.events);
            QApplication::processEvents();
            guard.stop();

            EXPECT_EQ(before - l.count(), effect == ListKeyEffect::Removes ? 1 : 0) << what;
            EXPECT_EQ(shownDialogs, effect == ListKeyEffect::Inserts ? l.insertDialogs : 0) << what;
            EXPECT_EQ(dialogs.pending(), 0u) << what << ": a scripted question was not asked";
            for (const auto& d : dialogs.unexpected)
                ADD_FAILURE() << what << ": unexpected dialog: " << d.text;
            dialogs.unexpected.clear();
        }
    }
}

} // namespace klom::test
