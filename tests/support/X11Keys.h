#pragma once
// Keys as X11 delivers them to a Qt program: the key code with the text the key types (Delete
// "\x7f", Return "\r", "." and "-"), Enter from the keypad with the keypad modifier, and a held
// key as auto-repeated presses and releases before the real release. Also the table of which
// button Enter presses with each button of a window focused.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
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

// A key held down: repeats auto-repeated press and release pairs, then the real press and
// release (X11 sends the first press as a real one and every later pair as repeats).
inline void X11HeldKey(QWidget* widget, Qt::Key key, const QString& text, int repeats)
{
    QKeyEvent first(QEvent::KeyPress, key, ModifiersOf(key), text, false);
    QApplication::sendEvent(widget, &first);
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent release(QEvent::KeyRelease, key, ModifiersOf(key), text, true);
        QApplication::sendEvent(widget, &release);
        QKeyEvent press(QEvent::KeyPress, key, ModifiersOf(key), text, true);
        QApplication::sendEvent(widget, &press);
    }
    QKeyEvent last(QEvent::KeyRelease, key, ModifiersOf(key), text, false);
    QApplication::sendEvent(widget, &last);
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

} // namespace klom::test
