/*
 * Builds the dialog for one window rule and moves AutoWindowEntry into its controls and back.
 * FormCreate, run at the end of the constructor, lists the titles from BrowserWindowTitles and
 * then shows the stored text, so AutoWindowEntry, DialogCaption and InsertMode must be set before
 * construction. OK depends on the title text: typing reaches it through eventFilter and
 * cboWindowTitleKeyUp, a pick from the list through cboWindowTitleClick. cmdOKClick writes the
 * rule back and, in insert mode, also puts it into the table.
 */
#include "untInsertAutoWindow.h"

#include "untEntryControls.h"

#include "untTables.h"

#include "platform/Services.h"

#include <QCollator>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper case of the ASCII letters only, as every title comparison of the program does it.
std::string UpperAscii(std::string text)
{
    // The bytes of non-ASCII characters in UTF-8 lie outside a to z, so they pass unchanged and
    // the text stays valid.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The first 78 characters of a title, as the window title buffer of 79 bytes holds it.
QString Cut78(const std::string& title)
{
    // A surrogate pair counts as one character: its high half is skipped and its low half counted,
    // so the cut never falls inside a pair. For 80 plain letters the count reaches 78 at i = 78
    // and the first 78 are returned; a title of exactly 78 comes back whole.
    const QString text = Q(title);
    int chars = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (chars == 78)
            return text.left(i);
        if (!(text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()))
            ++chars;
    }
    return text;
}

} // namespace

TfrmInsertAutoWindow::TfrmInsertAutoWindow(QWidget* parent) : QDialog(parent)
{
    SetDialogFrame(this, "frmInsertAutoWindow", 12);

    auto* general = Named(new QGroupBox(QStringLiteral("General Details"), this), "groupGeneralDetails");
    auto* grid = new QGridLayout(general);
    cboOperation = Named(new QComboBox(general), "cboOperation");
    cboWindowTitle = Named(new QComboBox(general), "cboWindowTitle");
    cboWindowTitle->setEditable(true);
    // Without this, pressing Enter in the box would add the typed text to the list.
    cboWindowTitle->setInsertPolicy(QComboBox::NoInsert);
    cboWindowTitle->setMinimumWidth(300);
    cboAction = Named(new QComboBox(general), "cboAction");
    cboConstraint = Named(new QComboBox(general), "cboConstraint");
    AddItems(cboOperation, OperationItems);
    AddItems(cboAction, ActionItems);
    AddItems(cboConstraint, ConstraintItems);
    grid->addWidget(new QLabel(QStringLiteral("Operation"), general), 0, 0);
    grid->addWidget(cboOperation, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Window Title"), general), 1, 0);
    grid->addWidget(cboWindowTitle, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Action"), general), 2, 0);
    grid->addWidget(cboAction, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Constraint"), general), 3, 0);
    grid->addWidget(cboConstraint, 3, 1);
    setTabOrder(cboOperation, cboWindowTitle);
    setTabOrder(cboWindowTitle, cboAction);
    setTabOrder(cboAction, cboConstraint);
    // activated is sent for a choice by the user only, so the index changes in FormCreate do not
    // reach the handler.
    connect(cboWindowTitle, &QComboBox::activated, this, [this] { cboWindowTitleClick(); });
    // Keys typed into the title box reach the combo box, which hands them to its edit without
    // passing the edit's filters, so both are watched.
    cboWindowTitle->installEventFilter(this);
    // The inner edit exists only because setEditable(true) was called above.
    cboWindowTitle->lineEdit()->installEventFilter(this);

    QHBoxLayout* buttons = NewOKCancelRow(this, cmdOK, cmdCancel);
    cmdOK->setEnabled(false);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    StackEntryDialog(this, {general}, buttons);

    FormCreate();
}

void TfrmInsertAutoWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

std::vector<std::string> TfrmInsertAutoWindow::BrowserWindowTitles()
{
    QStringList kept;
    auto* windows = klom::platform::services().windows;
    // Without a window service the list stays empty, and a title can still be typed.
    if (windows)
        for (std::uint32_t window : windows->topLevelWindows()) {
            // The cut comes before the search, so a name has to lie wholly within the first 78
            // characters. "NETSCAPE" starting at the 75th would be cut to "NETS" and the window
            // skipped.
            const QString title = Cut78(windows->title(window));
            const std::string upper = UpperAscii(S(title));
            if (title.isEmpty() ||
                (upper.find("MICROSOFT") == std::string::npos && upper.find("NETSCAPE") == std::string::npos))
                continue;
            // The first spelling found is kept. As the titles are already cut, two that differ
            // only after the 78th character count as the same.
            const bool known = std::any_of(kept.begin(), kept.end(), [&](const QString& k) {
                return k.compare(title, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                kept << title;
        }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator sorts by the rules of the locale, not by character codes; titles it holds equal
    // stay in the order in which the windows were listed.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    std::vector<std::string> titles;
    for (const QString& t : kept)
        titles.push_back(S(t));
    return titles;
}

void TfrmInsertAutoWindow::FormCreate()
{
    setWindowTitle(Q(DialogCaption));
    for (const std::string& title : BrowserWindowTitles())
        cboWindowTitle->addItem(Q(title));
    SetItemIndex(cboOperation, AutoWindowEntry.Operation);
    SetItemIndex(cboAction, AutoWindowEntry.Action);
    SetItemIndex(cboConstraint, AutoWindowEntry.Constraints);
    // Adding the first title to an empty combo box selects it, so the selection is cleared here.
    // This also empties the edit, which is why the stored text must be set afterwards.
    cboWindowTitle->setCurrentIndex(-1);
    cboWindowTitle->setEditText(Q(AutoWindowEntry.Window_String));
    // A new rule needs a key release or a pick in the title box first; an existing one can be
    // confirmed at once.
    cmdOK->setEnabled(!InsertMode);
}

bool TfrmInsertAutoWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The release is only observed and then passed on. If one key arrives through both watched
    // objects, the second call just works out the same state again.
    if ((watched == cboWindowTitle || watched == cboWindowTitle->lineEdit()) &&
        event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        cboWindowTitleKeyUp();
    return QDialog::eventFilter(watched, event);
}

void TfrmInsertAutoWindow::cboWindowTitleClick()
{
    // Unlike the key handler, a pick can only enable OK, never disable it.
    if (!cboWindowTitle->currentText().isEmpty())
        cmdOK->setEnabled(true);
}

void TfrmInsertAutoWindow::cboWindowTitleKeyUp()
{
    // Works in both directions: deleting the last character disables OK again.
    cmdOK->setEnabled(!cboWindowTitle->currentText().isEmpty());
}

void TfrmInsertAutoWindow::cmdOKClick()
{
    AutoWindowEntry.Operation = ItemValue(cboOperation);
    AutoWindowEntry.Action = ItemValue(cboAction);
    AutoWindowEntry.Constraints = ItemValue(cboConstraint);
    // In an editable combo box the current text is what the edit holds, whether typed or picked.
    AutoWindowEntry.Window_String = S(cboWindowTitle->currentText());
    // For an existing rule only AutoWindowEntry changes here; the table is not touched.
    if (InsertMode) {
        const int slot = FindFreeAutoWindowSlot();
        if (slot > 0)
            AutoWindowEntries[slot] = AutoWindowEntry;
    }
    accept();
}

void TfrmInsertAutoWindow::cmdCancelClick()
{
    reject();
}
