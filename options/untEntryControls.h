#pragma once
// Small pieces that the options window's list pages and entry dialogs share: naming a control,
// the key and focus rules of the numeric edits, the dial-up entry combo and the message boxes.
#include "untFormLayout.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;

inline QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}
inline std::string S(const QString& text)
{
    return text.toStdString();
}

// The rules of a numeric edit box: typed characters outside `allowed` are dropped (backspace
// and the editing shortcuts always pass), onKeyUp runs when a key is released in it and onExit
// when it loses the focus.
class TEditRules : public QObject {
public:
    TEditRules(QLineEdit* edit, QString allowed, std::function<void()> onKeyUp, std::function<void()> onExit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString allowed_;
    std::function<void()> onKeyUp_;
    std::function<void()> onExit_;
};

inline const QString DigitKeys = QStringLiteral("0123456789");
inline const QString MoneyKeys = QStringLiteral("0123456789.,");

// "Default" and then every dial-up entry in the phone book's order; the item whose text equals
// name exactly is selected, else "Default".
void FillConnectoidNames(QComboBox* combo, const std::string& name);

// Sets a drop-down list to a stored item index. A value outside the items (only from a
// hand-edited settings file) is shown as its number in an extra item, so that OK stores it
// back unchanged unless the user picks another item.
void SetItemIndex(QComboBox* combo, int value);
// The stored value of the chosen item (the extra item's number for a value kept as it was).
int ItemValue(const QComboBox* combo);

// The items of the drop-down lists, in the order of their stored index.
using typItemTexts = std::vector<const char*>;
extern const typItemTexts WindowStateItems; // "Normal", "Minimized", "Maximized", "Hidden"
extern const typItemTexts ExecuteItems;     // "Disabled", "When Connected", "When Disconnected"
extern const typItemTexts CloseItems;       // "Disabled", "At Disconnection"
extern const typItemTexts OperationItems;   // "Contains", "Equals", "Begins With", "Ends With"
extern const typItemTexts ActionItems;      // "Close", "Minimize", "Maximize"
extern const typItemTexts ConstraintItems;  // "0% (never)" ... "100% (always)"

// Fills a drop-down list with items.
void AddItems(QComboBox* combo, const typItemTexts& items);
// The text of an item index; the number itself for a value outside the items.
std::string ItemText(const typItemTexts& items, int value);

// Modal message boxes through the dialogs service.
void Warn(const std::string& text);
bool Ask(const std::string& text);
