#include "untEntryControls.h"

#include "untServices.h"

#include "platform/Services.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

const typItemTexts WindowStateItems = {"Normal", "Minimized", "Maximized", "Hidden"};
const typItemTexts ExecuteItems = {"Disabled", "When Connected", "When Disconnected"};
const typItemTexts CloseItems = {"Disabled", "At Disconnection"};
const typItemTexts OperationItems = {"Contains", "Equals", "Begins With", "Ends With"};
const typItemTexts ActionItems = {"Close", "Minimize", "Maximize"};
const typItemTexts ConstraintItems = {"0% (never)", "25%", "50%", "75%", "90%", "100% (always)"};

namespace {
// The extra item of a stored value outside the items carries the value here.
constexpr int KeptValueRole = Qt::UserRole + 1;
} // namespace

// The edit is the parent, so the filter is deleted together with it and the creator need not keep
// the pointer. Either callback may be empty.
TEditRules::TEditRules(QLineEdit* edit, QString allowed, std::function<void()> onKeyUp,
                       std::function<void()> onExit)
    : QObject(edit), allowed_(std::move(allowed)), onKeyUp_(std::move(onKeyUp)), onExit_(std::move(onExit))
{
    edit->installEventFilter(this);
}

bool TEditRules::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only typed characters are filtered: control characters (backspace, Delete's "\x7f",
        // Enter, the shortcuts for copy and paste) and keys without a character (arrows) pass.
        for (const QChar c : text)
            if (c.isPrint() && !allowed_.contains(c))
                return true;
        break;
    }
    case QEvent::KeyRelease:
        if (onKeyUp_ && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            onKeyUp_();
        break;
    case QEvent::FocusOut:
        if (onExit_)
            onExit_();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FillConnectoidNames(QComboBox* combo, const std::string& name)
{
    combo->clear();
    combo->addItem(QStringLiteral("Default"));
    typConnectoidList list;
    GetConnectoidList(false, list);
    for (const std::string& entry : list.Names)
        if (!entry.empty())
            combo->addItem(Q(entry));
    combo->setCurrentIndex(0);
    // A name that is not in the list leaves "Default" selected.
    const int found = combo->findText(Q(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void AddItems(QComboBox* combo, const typItemTexts& items)
{
    for (const char* item : items)
        combo->addItem(QString::fromUtf8(item));
}

void SetItemIndex(QComboBox* combo, int value)
{
    // An extra item from an earlier call must go before the range check, or it would count as a
    // regular item. Going backwards keeps the indexes still to be visited valid.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i, KeptValueRole).isValid())
            combo->removeItem(i);
    if (value >= 0 && value < combo->count()) {
        combo->setCurrentIndex(value);
        return;
    }
    // With 3 items and a stored 7, the text "7" is added at index 3, and ItemValue later returns
    // 7, not 3.
    combo->addItem(QString::number(value), value);
    combo->setItemData(combo->count() - 1, value, KeptValueRole);
    combo->setCurrentIndex(combo->count() - 1);
}

int ItemValue(const QComboBox* combo)
{
    // With nothing selected the index is -1, no kept value is found and -1 is returned.
    const int index = combo->currentIndex();
    const QVariant kept = combo->itemData(index, KeptValueRole);
    return kept.isValid() ? kept.toInt() : index;
}

std::string ItemText(const typItemTexts& items, int value)
{
    if (value >= 0 && static_cast<std::size_t>(value) < items.size())
        return items[static_cast<std::size_t>(value)];
    return std::to_string(value);
}

void Warn(const std::string& text)
{
    klom::platform::services().dialogs->message(klom::platform::MessageKind::Warning, text);
}

bool Ask(const std::string& text)
{
    return klom::platform::services().dialogs->message(klom::platform::MessageKind::Confirmation, text);
}
