#include "untNetToolsPages.h"

#include "untInsertPOP3.h"
#include "untInsertToolDefault.h"
#include "untListKeys.h"

#include "untCodepage.h"
#include "untColumns.h"
#include "untFormLayout.h"
#include "untMainLink.h"
#include "untRegistry.h"
#include "untServices.h"
#include "untSettings.h"

#include "platform/Services.h"
#include "platform/qt/QtIcmpEcho.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

using klom::platform::MessageKind;
using klom::platform::services;
using klom::qtplatform::FingerClient;
using klom::qtplatform::Pop3Client;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

void Warn(const std::string& text)
{
    services().dialogs->message(MessageKind::Warning, text);
}

// The widths go to the columns in order, as starting values; ApplyColumnShares replaces them as
// soon as a page is laid out.
QTreeWidget* ReportList(QWidget* parent, const char* name, std::initializer_list<const char*> columns,
                        std::initializer_list<int> widths)
{
    auto* list = NewReportList(parent, name, columns);
    int column = 0;
    for (int w : widths)
        list->setColumnWidth(column++, w);
    return list;
}

QPlainTextEdit* OutputMemo(QWidget* parent, const std::string& name)
{
    auto* memo = Named(new QPlainTextEdit(parent), name);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    memo->setFont(font);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Read-only to the keyboard; the text can still be selected and copied.
    memo->setReadOnly(true);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without this every appended piece of output would also be kept for undo.
    memo->setUndoRedoEnabled(false);
    return memo;
}

// Without auto-default, a button that merely has the focus does not become the one that Enter
// presses in a dialog.
QPushButton* Button(QWidget* parent, const std::string& name, const char* caption)
{
    auto* button = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    button->setAutoDefault(false);
    return button;
}

void AddLine(QPlainTextEdit* memo, const std::string& line)
{
    memo->appendPlainText(Q(line));
}

// A text document has at least one block, so a memo that was just cleared also counts as having an
// empty last line.
bool LastLineEmpty(QPlainTextEdit* memo)
{
    return memo->document()->lastBlock().text().isEmpty();
}

// (Time_Out + 1) x 10 seconds; a stored value far out of range must not overflow the interval.
int StepTimeoutMs(std::int32_t timeOut)
{
    // Time_Out 2 gives (2 + 1) x 10000 = 30000 ms. The sum is made in 64 bits because adding 1 to
    // the largest 32-bit value would overflow; -1 and anything below end at 0.
    const std::int64_t ms = (static_cast<std::int64_t>(timeOut) + 1) * 10000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

// A setting of 3 asks for 30 lines. The product is made in 64 bits and clamped, so a negative
// setting gives 0 and a huge one the largest int.
int MessageLines(std::int32_t additionalLines)
{
    const std::int64_t lines = static_cast<std::int64_t>(additionalLines) * 10;
    return static_cast<int>(std::clamp<std::int64_t>(lines, 0, std::numeric_limits<int>::max()));
}

// A text of the program's own (a host as the user typed it) with its control characters
// written out, so that an entry edited into the settings file shows as it is.
std::string Shown(const std::string& text)
{
    std::string shown;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        // The escape byte 0x1B becomes the four characters \x1B: the high half 1 and the low half
        // 11 index the digits. Bytes from 0x80 up pass unchanged, since they are parts of UTF-8
        // characters.
        if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 0x0F];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// Counts code points and not bytes, so a password of four accented letters shows four stars
// although it takes eight bytes in UTF-8.
std::string Stars(const std::string& password)
{
    return std::string(static_cast<std::size_t>(Q(password).toUcs4().size()), '*');
}

std::string Capacity(const char* lower)
{
    return std::string("The ") + lower + " section has a maximum capacity of " +
           std::to_string(typToolTable::Capacity) + " entries." + ParagraphBreak + "To add another " + lower +
           " entry you will need to remove an existing entry first.";
}

} // namespace

// Carries the controls of one page from the build lambda to the named members, so that the three
// pages can share one piece of building code.
struct TNetToolsPages::ToolPage {
    QGroupBox* general = nullptr;
    QTreeWidget* list = nullptr;
    QPushButton* refresh = nullptr;
    QPushButton* insert = nullptr;
    QPushButton* properties = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* run = nullptr;
    QPushButton* cancel = nullptr;
    QGroupBox* output = nullptr;
    QPlainTextEdit* memo = nullptr;
};

TNetToolsPages::TNetToolsPages(QWidget* form, QWidget* tabFinger, QWidget* tabPing, QWidget* tabPOP3)
    : QObject(form), form_(form), tabFinger_(tabFinger), tabPing_(tabPing), tabPOP3_(tabPOP3)
{
    auto build = [](QWidget* page, const std::string& tool, const char* runName, const char* runCaption,
                    QTreeWidget* list, ToolPage& p) {
        p.general = Named(new QGroupBox(QStringLiteral("General"), page), "group" + tool + "General");
        list->setParent(p.general);
        p.list = list;
        p.refresh = Button(p.general, "cmd" + tool + "Refresh", "&Refresh");
        p.insert = Button(p.general, "cmd" + tool + "Insert", "&Insert");
        p.properties = Button(p.general, "cmd" + tool + "Properties", "&Properties");
        p.remove = Button(p.general, "cmd" + tool + "Remove", "&Remove");
        p.run = Button(p.general, runName, runCaption);
        p.cancel = Button(p.general, "cmd" + tool + "Cancel", "&Cancel");
        p.cancel->setEnabled(false);
        p.output = Named(new QGroupBox(QStringLiteral("Output"), page), "group" + tool + "Output");
        p.memo = OutputMemo(p.output, "memo" + tool + "Output");
    };

    ToolPage finger, ping, pop3;
    build(tabFinger, "Finger", "cmdFinger", "&Finger",
          ReportList(nullptr, "lstvFingerGeneral", {"Address", "Description", "Default"}, {225, 274, 60}),
          finger);
    build(tabPing, "Ping", "cmdPing", "&Ping",
          ReportList(nullptr, "lstvPingGeneral", {"Host / IP Address", "Description", "Default"},
                     {225, 274, 60}),
          ping);
    build(tabPOP3, "POP3", "cmdPOP3", "&POP3",
          ReportList(nullptr, "lstvPOP3General",
                     {"Server", "User Name", "Password", "Include In Startup Check"}, {190, 110, 115, 134}),
          pop3);

    groupFingerGeneral = finger.general;
    lstvFingerGeneral = finger.list;
    cmdFingerRefresh = finger.refresh;
    cmdFingerInsert = finger.insert;
    cmdFingerProperties = finger.properties;
    cmdFingerRemove = finger.remove;
    cmdFinger = finger.run;
    cmdFingerCancel = finger.cancel;
    groupFingerOutput = finger.output;
    memoFingerOutput = finger.memo;

    groupPingGeneral = ping.general;
    lstvPingGeneral = ping.list;
    cmdPingRefresh = ping.refresh;
    cmdPingInsert = ping.insert;
    cmdPingProperties = ping.properties;
    cmdPingRemove = ping.remove;
    cmdPing = ping.run;
    cmdPingCancel = ping.cancel;
    groupPingOutput = ping.output;
    memoPingOutput = ping.memo;

    groupPOP3General = pop3.general;
    lstvPOP3General = pop3.list;
    cmdPOP3Refresh = pop3.refresh;
    cmdPOP3Insert = pop3.insert;
    cmdPOP3Properties = pop3.properties;
    cmdPOP3Remove = pop3.remove;
    cmdPOP3 = pop3.run;
    cmdPOP3Cancel = pop3.cancel;
    groupPOP3Output = pop3.output;
    memoPOP3Output = pop3.memo;

    connect(cmdFingerRefresh, &QPushButton::clicked, this, [this] { cmdFingerRefreshClick(); });
    connect(cmdFingerInsert, &QPushButton::clicked, this, [this] { cmdFingerInsertClick(); });
    connect(cmdFingerProperties, &QPushButton::clicked, this, [this] { cmdFingerPropertiesClick(); });
    connect(cmdFingerRemove, &QPushButton::clicked, this, [this] { cmdFingerRemoveClick(); });
    connect(cmdFinger, &QPushButton::clicked, this, [this] { cmdFingerClick(); });
    connect(cmdFingerCancel, &QPushButton::clicked, this, [this] { cmdFingerCancelClick(); });
    connect(lstvFingerGeneral, &QTreeWidget::itemDoubleClicked, this,
            [this] { lstvFingerGeneralDblClick(); });

    connect(cmdPingRefresh, &QPushButton::clicked, this, [this] { cmdPingRefreshClick(); });
    connect(cmdPingInsert, &QPushButton::clicked, this, [this] { cmdPingInsertClick(); });
    connect(cmdPingProperties, &QPushButton::clicked, this, [this] { cmdPingPropertiesClick(); });
    connect(cmdPingRemove, &QPushButton::clicked, this, [this] { cmdPingRemoveClick(); });
    connect(cmdPing, &QPushButton::clicked, this, [this] { cmdPingClick(); });
    connect(cmdPingCancel, &QPushButton::clicked, this, [this] { cmdPingCancelClick(); });
    connect(lstvPingGeneral, &QTreeWidget::itemDoubleClicked, this, [this] { lstvPingGeneralDblClick(); });

    connect(cmdPOP3Refresh, &QPushButton::clicked, this, [this] { cmdPOP3RefreshClick(); });
    connect(cmdPOP3Insert, &QPushButton::clicked, this, [this] { cmdPOP3InsertClick(); });
    connect(cmdPOP3Properties, &QPushButton::clicked, this, [this] { cmdPOP3PropertiesClick(); });
    connect(cmdPOP3Remove, &QPushButton::clicked, this, [this] { cmdPOP3RemoveClick(); });
    connect(cmdPOP3, &QPushButton::clicked, this, [this] { cmdPOP3Click(); });
    connect(cmdPOP3Cancel, &QPushButton::clicked, this, [this] { cmdPOP3CancelClick(); });
    connect(lstvPOP3General, &QTreeWidget::itemDoubleClicked, this, [this] { lstvPOP3GeneralDblClick(); });

    for (QWidget* watched : {tabFinger_, tabPing_, tabPOP3_})
        watched->installEventFilter(this);
    new TListKeys(lstvFingerGeneral, [this](int key) { lstvFingerGeneralKeyUp(key); });
    new TListKeys(lstvPingGeneral, [this](int key) { lstvPingGeneralKeyUp(key); });
    new TListKeys(lstvPOP3General, [this](int key) { lstvPOP3GeneralKeyUp(key); });

    connect(&fingerGeneral_, &FingerClient::sessionConnected, this,
            [this](int error) { fingerGeneralSessionConnected(error); });
    connect(&fingerGeneral_, &FingerClient::dataAvailable, this, [this] { fingerGeneralDataAvailable(); });
    connect(&fingerGeneral_, &FingerClient::queryDone, this,
            [this](int error) { fingerGeneralQueryDone(error); });

    timerTimeout_ = services().clock->createTimer();
    timerTimeout_->setOnTimer([this] { timerTimeoutTimer(); });
    connect(&pop3General_, &Pop3Client::requestDone, this,
            [this](Pop3Client::Request request, int error, const std::string& text) {
                pop3GeneralRequestDone(request, error, text);
            });
    connect(&pop3General_, &Pop3Client::stateChanged, this, [this] { Recheck(); });
    connect(&pop3General_, &Pop3Client::messageBegin, this, [this] { pop3GeneralMessageBegin(); });
    connect(&pop3General_, &Pop3Client::messageLine, this,
            [this](const std::string& line) { pop3GeneralMessageLine(line); });
    connect(&pop3General_, &Pop3Client::messageEnd, this, [this] { pop3GeneralMessageEnd(); });
    connect(&pop3General_, &Pop3Client::sessionConnected, this, [this] { pop3GeneralSessionConnected(); });
    connect(&pop3General_, &Pop3Client::sessionClosed, this, [this] { pop3GeneralSessionClosed(); });

    // F1 on a group opens its page's topic.
    for (QGroupBox* group : {groupFingerGeneral, groupFingerOutput})
        group->setProperty("helpContext", 17);
    for (QGroupBox* group : {groupPingGeneral, groupPingOutput})
        group->setProperty("helpContext", 18);
    for (QGroupBox* group : {groupPOP3General, groupPOP3Output})
        group->setProperty("helpContext", 19);

    for (QWidget* page : {tabFinger_, tabPing_, tabPOP3_})
        LayoutPage(page);
}

TNetToolsPages::~TNetToolsPages()
{
    // The pages' controls may already be gone: nothing of the clients reaches them any more.
    *alive_ = false;
    fingerGeneral_.disconnect(this);
    pop3General_.disconnect(this);
    if (timerTimeout_)
        timerTimeout_->setEnabled(false);
    // Only asks the nested loops to end. The functions that wait in them resume after this
    // destructor has finished, find *alive false through their own copy of the pointer, and must
    // return without touching a member.
    for (auto& wait : waits_)
        wait.first->quit();
    // ping_ is null if no ping was ever needed. Callbacks that the cancelling sets off do nothing,
    // as the flag is already false.
    if (ping_) {
        ping_->cancelDnsLookup();
        ping_->cancelPing();
    }
    // Override cursors form a stack in the application, so one left behind would keep the wait
    // cursor after the window has closed.
    if (fingerCursor_)
        QApplication::restoreOverrideCursor();
    if (pop3Cursor_)
        QApplication::restoreOverrideCursor();
}

// Makes the echo object on first use and keeps it in ownPing_. A ping_ that is already set is used
// as it stands, and then nothing is created here.
klom::platform::IIcmpEcho& TNetToolsPages::pingGeneral()
{
    if (!ping_) {
        ownPing_ = std::make_unique<klom::qtplatform::QtIcmpEcho>();
        ping_ = ownPing_.get();
    }
    return *ping_;
}

bool TNetToolsPages::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize &&
        (watched == tabFinger_ || watched == tabPing_ || watched == tabPOP3_)) {
        LayoutPage(static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}

// Picks the controls that belong to the page and places them by hand from its size. Any page other
// than the finger or ping page is treated as the POP3 page.
void TNetToolsPages::LayoutPage(QWidget* page)
{
    QGroupBox* general = page == tabFinger_ ? groupFingerGeneral
                         : page == tabPing_ ? groupPingGeneral
                                            : groupPOP3General;
    QGroupBox* output = page == tabFinger_ ? groupFingerOutput
                        : page == tabPing_ ? groupPingOutput
                                           : groupPOP3Output;
    QTreeWidget* list = page == tabFinger_ ? lstvFingerGeneral
                        : page == tabPing_ ? lstvPingGeneral
                                           : lstvPOP3General;
    QPlainTextEdit* memo = page == tabFinger_ ? memoFingerOutput
                           : page == tabPing_ ? memoPingOutput
                                              : memoPOP3Output;
    const std::vector<QPushButton*> buttons =
        page == tabFinger_ ? std::vector<QPushButton*>{cmdFingerRefresh, cmdFingerInsert, cmdFingerProperties,
                                                       cmdFingerRemove,  cmdFinger,       cmdFingerCancel}
        : page == tabPing_ ? std::vector<QPushButton*>{cmdPingRefresh, cmdPingInsert, cmdPingProperties,
                                                       cmdPingRemove,  cmdPing,       cmdPingCancel}
                           : std::vector<QPushButton*>{cmdPOP3Refresh, cmdPOP3Insert, cmdPOP3Properties,
                                                       cmdPOP3Remove,  cmdPOP3,       cmdPOP3Cancel};

    // The page is the page control less its frame: its groups are the control's width - 15.
    const int W = page->width();
    const int H = page->height();
    // A page of 600 x 400 gives groups 593 wide: the upper one from 2 to 198, the lower one from
    // 202 to 397. The lower limit of 0 keeps a very small page from producing negative sizes.
    const int groupWidth = std::max(W - 7, 0);
    const int generalHeight = std::max(H / 2 - 4, 0);
    const int outputHeight = std::max(H / 2 - 5, 0);
    general->setGeometry(4, 2, groupWidth, generalHeight);
    output->setGeometry(4, H / 2 + 2, groupWidth, outputHeight);

    const int innerWidth = std::max(groupWidth - 17, 0);
    // With a general height of 196 the buttons start at 163 and the list is 141 high, so it ends
    // at 159, four pixels above them. The minimum of 16 keeps the buttons below the group's title
    // when the page is very low.
    const int buttonTop = std::max(generalHeight - 33, 16);
    list->setGeometry(8, 18, innerWidth, std::max(buttonTop - 22, 0));
    // In the order of the buttons vector: Refresh at the left edge, Insert, Properties and Remove
    // around the middle, the run button and Cancel at the right. For a width of 593 the places are
    // 8, 140, 220, 300, 430 and 509; both lists must keep the same length and order.
    const int lefts[] = {
        8, groupWidth / 2 - 156, groupWidth / 2 - 76, groupWidth / 2 + 4, groupWidth - 163, groupWidth - 84};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(lefts[i], buttonTop, 75, 25);
    memo->setGeometry(8, 18, innerWidth, std::max(outputHeight - 26, 0));
    // Must follow setGeometry, because the shares are worked out from the list's new width.
    ApplyColumnShares();
}

// Divides each list's width among its columns by shares that add up to 100. All three lists are
// done whichever page was resized.
void TNetToolsPages::ApplyColumnShares()
{
    auto apply = [](QTreeWidget* list, const std::vector<int>& shares) {
        const std::vector<int> widths = ColumnShareWidths(shares, list->width(), 20);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const int column = static_cast<int>(i);
            // Hidden only when the share itself is 0; a column that merely got no width in a
            // narrow list stays visible and grows again with it.
            list->setColumnHidden(column, widths[i] == 0 && shares[i] == 0);
            list->setColumnWidth(column, widths[i]);
        }
    };
    apply(lstvFingerGeneral, {43, 43, 14});
    apply(lstvPingGeneral, {43, 43, 14});
    apply(lstvPOP3General, {35, 20, 20, 25});
}

// Rows count from 0 and slots from 1, so the first row gives slot 1 and 0 is left to mean that
// nothing is selected. This holds only while the rows stand in table order without gaps, which is
// how the refresh methods fill them.
int TNetToolsPages::SelectedSlot(QTreeWidget* list) const
{
    const auto selected = list->selectedItems();
    if (selected.isEmpty())
        return 0;
    return list->indexOfTopLevelItem(selected.first()) + 1;
}

// ---- The lists --------------------------------------------------------------------------

void TNetToolsPages::RefreshToolList(QTreeWidget* list, const typToolTable& table)
{
    // Clearing the list also drops the selection, so after any refresh the user has to select an
    // entry again.
    list->clear();
    QList<QTreeWidgetItem*> items;
    // Stops at the first slot without a host, so the entries must lie together from slot 1; one
    // behind a gap would not be listed.
    for (int i = 1; i <= typToolTable::Capacity && !table[i].Host.empty(); ++i)
        items << new QTreeWidgetItem(
            QStringList{Q(table[i].Host), Q(table[i].Description),
                        table[i].DefaultItem ? QStringLiteral("True") : QStringLiteral("False")});
    // The list takes the items over and deletes them at its next clear.
    list->addTopLevelItems(items);
}

void TNetToolsPages::cmdFingerRefreshClick()
{
    RefreshToolList(lstvFingerGeneral, FingerEntries);
}

void TNetToolsPages::cmdPingRefreshClick()
{
    RefreshToolList(lstvPingGeneral, PingEntries);
}

// Works like RefreshToolList, with the server as the field that marks a used slot. The password
// column gets stars only, so the list never holds the password itself.
void TNetToolsPages::cmdPOP3RefreshClick()
{
    lstvPOP3General->clear();
    QList<QTreeWidgetItem*> items;
    for (int i = 1; i <= typPOP3Table::Capacity && !POP3Entries[i].Server.empty(); ++i) {
        const typPOP3Information& a = POP3Entries[i];
        items << new QTreeWidgetItem(
            QStringList{Q(a.Server), Q(a.User_Name), Q(Stars(a.Password)),
                        a.Include_In_Startup_Check ? QStringLiteral("True") : QStringLiteral("False")});
    }
    lstvPOP3General->addTopLevelItems(items);
}

// Checks for room before the dialog opens, so nobody fills in an entry that could not be stored.
// The dialog stores the entry itself on OK; nothing is left to do here but the caller's refresh.
void TNetToolsPages::InsertToolEntry(typToolTable& table, const char* toolName, const char* lower)
{
    if (FindFreeSlot(table) == 0) {
        Warn(Capacity(lower));
        return;
    }
    // The hand-over globals must all be set before the dialog is constructed, because its
    // constructor already reads them.
    DialogCaption = std::string("Insert ") + toolName;
    ToolName = toolName;
    // Clears what an earlier dialog left in the shared record.
    InitToolRecord(ToolEntry);
    InsertMode = true;
    {
        TfrmInsertToolDefault dialog(form_);
        dialog.exec();
    }
}

// Works on a copy of the slot in ToolEntry and writes it back however the dialog was closed. That
// is harmless after Cancel, because the dialog changes ToolEntry only on OK.
void TNetToolsPages::ToolEntryProperties(QTreeWidget* list, typToolTable& table, const char* toolName)
{
    const int slot = SelectedSlot(list);
    if (slot == 0) {
        Warn(std::string("You must select a ") + toolName +
             " Entry from the list above before the properties can be displayed.");
        return;
    }
    DialogCaption = "Properties";
    ToolName = toolName;
    ToolEntry = table[slot];
    InsertMode = false;
    {
        TfrmInsertToolDefault dialog(form_);
        dialog.exec();
    }
    // Takes the mark from all entries before the edited one is stored with its own. If slot 1 was
    // the default and slot 2 is now marked, both are cleared and slot 2 then gets its mark back
    // from ToolEntry. In the other order the new mark would be lost.
    if (ToolEntry.DefaultItem)
        for (auto& entry : table)
            entry.DefaultItem = false;
    table[slot] = ToolEntry;
}

void TNetToolsPages::cmdFingerInsertClick()
{
    InsertToolEntry(FingerEntries, "Finger", "finger");
    cmdFingerRefreshClick();
}

void TNetToolsPages::cmdFingerPropertiesClick()
{
    ToolEntryProperties(lstvFingerGeneral, FingerEntries, "Finger");
    cmdFingerRefreshClick();
}

// The refresh after the deletion is needed because rows stand for slots: an outdated list would
// lead the next command to the wrong entry.
void TNetToolsPages::cmdFingerRemoveClick()
{
    const int slot = SelectedSlot(lstvFingerGeneral);
    if (slot == 0) {
        Warn("You must select a Finger Entry from the list above before it can be removed.");
        return;
    }
    DeleteFingerEntry(slot);
    cmdFingerRefreshClick();
}

void TNetToolsPages::lstvFingerGeneralKeyUp(int key)
{
    if (IsListRemoveKey(key))
        cmdFingerRemoveClick();
    else if (IsListInsertKey(key))
        cmdFingerInsertClick();
}

// A double click can arrive while the button is disabled, so the guard against a second run sits
// in cmdFingerClick.
void TNetToolsPages::lstvFingerGeneralDblClick()
{
    cmdFingerClick();
}

void TNetToolsPages::cmdPingInsertClick()
{
    InsertToolEntry(PingEntries, "Ping", "ping");
    cmdPingRefreshClick();
}

// The list is refreshed after Cancel too, which also drops the selection.
void TNetToolsPages::cmdPingPropertiesClick()
{
    ToolEntryProperties(lstvPingGeneral, PingEntries, "Ping");
    cmdPingRefreshClick();
}

void TNetToolsPages::cmdPingRemoveClick()
{
    const int slot = SelectedSlot(lstvPingGeneral);
    if (slot == 0) {
        Warn("You must select a Ping Entry from the list above before it can be removed.");
        return;
    }
    DeletePingEntry(slot);
    cmdPingRefreshClick();
}

void TNetToolsPages::lstvPingGeneralKeyUp(int key)
{
    if (IsListRemoveKey(key))
        cmdPingRemoveClick();
    else if (IsListInsertKey(key))
        cmdPingInsertClick();
}

void TNetToolsPages::lstvPingGeneralDblClick()
{
    cmdPingClick();
}

// Follows InsertToolEntry, but with the POP3 table, its own record and its own dialog, as the POP3
// entry has other fields and no default mark.
void TNetToolsPages::cmdPOP3InsertClick()
{
    if (FindFreePOP3Slot() == 0) {
        Warn("The POP3 section has a maximum capacity of " + std::to_string(typPOP3Table::Capacity) +
             " entries." + ParagraphBreak +
             "To add another POP3 entry you will need to remove an existing entry first.");
        return;
    }
    DialogCaption = "Insert POP3";
    ToolName = "POP3";
    InitPOP3Record(POP3Entry);
    InsertMode = true;
    {
        TfrmInsertPOP3 dialog(form_);
        dialog.exec();
    }
    cmdPOP3RefreshClick();
}

void TNetToolsPages::cmdPOP3PropertiesClick()
{
    const int slot = SelectedSlot(lstvPOP3General);
    if (slot == 0) {
        Warn("You must select a POP3 Entry from the list above before the properties can be displayed.");
        return;
    }
    DialogCaption = "Properties";
    ToolName = "POP3";
    POP3Entry = POP3Entries[slot];
    InsertMode = false;
    {
        TfrmInsertPOP3 dialog(form_);
        dialog.exec();
    }
    // Written back whatever button closed the dialog, so the dialog must leave POP3Entry alone
    // unless the user accepts.
    POP3Entries[slot] = POP3Entry;
    cmdPOP3RefreshClick();
}

void TNetToolsPages::cmdPOP3RemoveClick()
{
    const int slot = SelectedSlot(lstvPOP3General);
    if (slot == 0) {
        Warn("You must select a POP3 Entry from the list above before it can be removed.");
        return;
    }
    DeletePOP3Entry(slot);
    cmdPOP3RefreshClick();
}

void TNetToolsPages::lstvPOP3GeneralKeyUp(int key)
{
    if (IsListRemoveKey(key))
        cmdPOP3RemoveClick();
    else if (IsListInsertKey(key))
        cmdPOP3InsertClick();
}

void TNetToolsPages::lstvPOP3GeneralDblClick()
{
    cmdPOP3Click();
}

// ---- The writers ------------------------------------------------------------------------

void TNetToolsPages::SaveToolEntries(const typToolTable& table, const char* section, const char* countName)
{
    TRegIniFile registry(KLOMRegistryKey);
    // Goes through all slots and not only the used ones: the section of an empty slot is erased,
    // or a removed entry would stay in the settings. Slot 3 of the finger table is kept in the
    // section Finger3.
    for (int i = 1; i <= typToolTable::Capacity; ++i) {
        const std::string name = section + std::to_string(i);
        if (!table[i].Host.empty()) {
            registry.WriteString(name, "Host", table[i].Host);
            registry.WriteString(name, "Description", table[i].Description);
            registry.WriteBool(name, "DefaultItem", table[i].DefaultItem);
        } else {
            registry.EraseSection(name);
        }
    }
    // With the entries lying together, the first free slot is one past the last used one: free
    // slot 4 means 3 entries, and free slot 1 means none. The result 0 stands for a full table and
    // must be turned into the capacity, as 0 - 1 would store -1.
    const int free = FindFreeSlot(table);
    registry.WriteInteger("", countName, free == 0 ? typToolTable::Capacity : free - 1);
    registry.UpdateFile();
}

void TNetToolsPages::SaveFingerEntries()
{
    SaveToolEntries(FingerEntries, "Finger", "Number_Of_Fingers");
}

void TNetToolsPages::SavePingEntries()
{
    SaveToolEntries(PingEntries, "Ping", "Number_Of_Pings");
}

void TNetToolsPages::SavePOP3Entries()
{
    TRegIniFile registry(KLOMRegistryKey);
    for (int i = 1; i <= typPOP3Table::Capacity; ++i) {
        const std::string name = "POP3" + std::to_string(i);
        const typPOP3Information& a = POP3Entries[i];
        if (!a.Server.empty()) {
            registry.WriteString(name, "Server", a.Server);
            registry.WriteString(name, "User_Name", a.User_Name);
            // The password is the one field that goes through ScrambleText before it is written;
            // the reading side has to undo it.
            registry.WriteString(name, "Password", ScrambleText(a.Password));
            registry.WriteBool(name, "Include_In_Startup_Check", a.Include_In_Startup_Check);
        } else {
            registry.EraseSection(name);
        }
    }
    const int free = FindFreePOP3Slot();
    // Counts as SaveToolEntries does, including the case of a full table.
    registry.WriteInteger("", "Number_Of_POP3", free == 0 ? typPOP3Table::Capacity : free - 1);
    registry.UpdateFile();
}

// ---- Finger -----------------------------------------------------------------------------

std::string TNetToolsPages::PrintableText(const char* bytes, std::size_t size)
{
    // Turns bytes from a host into text for a memo. Control bytes are written out, so 0x1B shows
    // as \x1B and cannot act on the display; CR, LF and tab stay, because AppendToMemo builds its
    // lines from the first two.
    std::string text;
    text.reserve(size);
    static const char* hex = "0123456789ABCDEF";
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The C0 controls, DEL, and the five bytes that Windows-1252 leaves unassigned (which
        // would become C1 controls).
        const bool control = (c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F || c == 0x81 ||
                             c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        if (control) {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 0x0F];
        } else {
            text += static_cast<char>(c);
        }
    }
    // Converted last, while the test above still sees one byte for each character. The inserted
    // escapes are plain ASCII and pass through unchanged.
    return Cp1252ToUtf8(text);
}

// Adds text at the end, with any run of CR and LF counting as one line end, so blank lines inside
// a text are dropped: "a", CR LF CR LF, "b" gives two lines. The text may stop in mid-line; the
// next call then continues that line.
void TNetToolsPages::AppendToMemo(QPlainTextEdit* Memo, const std::string& Text)
{
    QTextCursor cursor(Memo->document());
    // A cursor of its own is used, so the user's selection in the memo is not taken as the place
    // to write.
    cursor.movePosition(QTextCursor::End);
    std::size_t at = 0;
    // Right after a line end the memo's last line is empty: line ends that begin this text
    // belong to the run that ended the previous one (a CR LF pair split between two receives).
    if (Memo->document()->blockCount() > 1 && LastLineEmpty(Memo))
        while (at < Text.size() && (Text[at] == '\r' || Text[at] == '\n'))
            ++at;
    // Groups the insertions into one change of the document, so a long text does not cause an
    // update for every line.
    cursor.beginEditBlock();
    while (at < Text.size()) {
        const std::size_t end = Text.find_first_of("\r\n", at);
        // Without a further line end the piece runs to the end of the text. Pieces are cut only at
        // CR or LF, so no UTF-8 character is split.
        const std::size_t pieceEnd = end == std::string::npos ? Text.size() : end;
        if (pieceEnd > at)
            cursor.insertText(QString::fromUtf8(Text.data() + at, static_cast<qsizetype>(pieceEnd - at)));
        if (end == std::string::npos)
            break;
        // A text that ends with a line end leaves an empty last line, which is what LastLineEmpty
        // and the skipping at the start of the next call rely on.
        cursor.insertBlock();
        at = end;
        while (at < Text.size() && (Text[at] == '\r' || Text[at] == '\n'))
            ++at;
    }
    cursor.endEditBlock();
    // The newest text stays in view.
    if (QScrollBar* bar = Memo->verticalScrollBar())
        bar->setValue(bar->maximum());
}

void TNetToolsPages::cmdFingerClick()
{
    // The list's double click may come while a query runs.
    if (fingerRunning_)
        return;
    const int slot = SelectedSlot(lstvFingerGeneral);
    if (slot == 0) {
        Warn(
            "You must select a Finger Entry from the list above before the finger results can be displayed.");
        return;
    }
    // A copy, so the run does not depend on the table entry once it has begun.
    const std::string host = FingerEntries[slot].Host;

    // The cursor, the buttons and the flag are set before the query starts, because a start that
    // fails goes straight to EndFingerRun, which takes all of them back.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fingerCursor_ = true;
    memoFingerOutput->clear();
    cmdFinger->setEnabled(false);
    cmdFingerCancel->setEnabled(true);
    fingerRunning_ = true;

    fingerGeneral_.setQuery(host);
    if (fingerGeneral_.startQuery()) {
        AppendToMemo(memoFingerOutput, "Contacting " + Shown(host) + "\r");
    } else {
        AppendToMemo(memoFingerOutput, "Error - Host Invalid\r");
        EndFingerRun();
    }
}

void TNetToolsPages::fingerGeneralSessionConnected(int error)
{
    // Only the user part goes to the host.
    const std::string query = fingerGeneral_.query();
    // For an entry user@host this leaves "user". Without an at sign find returns npos and the
    // whole text stays.
    fingerGeneral_.setQuery(query.substr(0, query.find('@')));
    if (error == 0)
        AppendToMemo(memoFingerOutput, "Connected.\r");
}

// Reads until nothing more is waiting, in portions of up to 2047 bytes. A portion may end anywhere
// in the reply: the text is taken as one byte for each character, so no character can be cut in
// two, and AppendToMemo joins a divided line or line end.
void TNetToolsPages::fingerGeneralDataAvailable()
{
    char buffer[2048];
    for (;;) {
        const qint64 got = fingerGeneral_.receive(buffer, 2047);
        if (got < 1)
            break;
        AppendToMemo(memoFingerOutput, PrintableText(buffer, static_cast<std::size_t>(got)));
    }
}

void TNetToolsPages::fingerGeneralQueryDone(int error)
{
    // A reply that did not end its last line leaves that line to itself.
    const std::string lead = LastLineEmpty(memoFingerOutput) ? "" : "\r";
    if (error != 0)
        AppendToMemo(memoFingerOutput, lead + "Error #" + std::to_string(error) + "\r");
    // The lead is used once: after an error line, which ends with its own CR, "Done." needs none.
    // A reply ending in "bye" without a line end gives "bye", then "Error #5" for an error 5, then
    // "Done.", each on its own line.
    AppendToMemo(memoFingerOutput, (error != 0 ? "" : lead) + std::string("Done.\r"));
    EndFingerRun();
}

// Takes back what cmdFingerClick set, after a failed start as well as after a finished query. The
// cursor flag makes sure that the cursor is restored once for each time it was set.
void TNetToolsPages::EndFingerRun()
{
    fingerRunning_ = false;
    cmdFinger->setEnabled(true);
    cmdFingerCancel->setEnabled(false);
    if (fingerCursor_) {
        fingerCursor_ = false;
        QApplication::restoreOverrideCursor();
    }
}

// Resets nothing itself; the buttons and the cursor change back in EndFingerRun, when the client
// reports the query as done.
void TNetToolsPages::cmdFingerCancelClick()
{
    fingerGeneral_.abort();
}

// ---- Ping -------------------------------------------------------------------------------

void TNetToolsPages::cmdPingClick()
{
    // Keeps out a double click on the list while a ping runs.
    if (pingRunning_)
        return;
    const int slot = SelectedSlot(lstvPingGeneral);
    if (slot == 0) {
        Warn("You must select a Ping Entry from the list above before the ping results can be displayed.");
        return;
    }
    // Kept in a member, since the lines for each later echo name the host again, long after this
    // method has returned.
    pingHost_ = PingEntries[slot].Host;
    memoPingOutput->clear();
    AddLine(memoPingOutput, "Resolving host - \"" + Shown(pingHost_) + "\"");
    cmdPing->setEnabled(false);
    cmdPingCancel->setEnabled(true);
    pingRunning_ = true;
    // The answer may come when this object is gone, so the callback asks the flag before it uses
    // this. Both tests are needed: a wait still unwinding can hold the flag alive after the
    // destructor has set it to false.
    std::weak_ptr<bool> alive = alive_;
    pingGeneral().dnsLookup(pingHost_, [this, alive](int error, const std::string& address) {
        if (auto a = alive.lock(); a && *a)
            pingGeneralDnsLookupDone(error, address);
    });
}

void TNetToolsPages::pingGeneralDnsLookupDone(int error, const std::string& address)
{
    if (error != 0) {
        AddLine(memoPingOutput, "Host not found");
        EndPingRun();
        return;
    }
    AddLine(memoPingOutput, "Host resolved to \"" + address + "\"");
    pingAddress_ = address;
    // The setting counts the repeats after the first request: 3 gives four requests. A setting of
    // -1 or less gives none, and SendNextEcho then ends the run at once.
    echoesLeft_ =
        static_cast<int>(std::max<std::int64_t>(static_cast<std::int64_t>(Settings.Repeat_Ping) + 1, 0));
    // The requests go one after another, each once the previous one has its answer, so the
    // program never waits for a reply.
    SendNextEcho();
}

// Sends one request and is called again by its answer, until none is left. With echoesLeft_ at 2
// it sends, sends again after the first answer, and on the third call finds 0 and ends the run.
void TNetToolsPages::SendNextEcho()
{
    if (echoesLeft_ <= 0) {
        EndPingRun();
        return;
    }
    // Counted before the request goes out, so the number is right even if the answer comes while
    // ping is still being called.
    --echoesLeft_;
    pingGeneralEchoRequest();
    std::weak_ptr<bool> alive = alive_;
    pingGeneral().ping(pingAddress_, PingSize, PingTTL, PingTimeoutMs,
                       [this, alive](const klom::platform::EchoResult& result) {
                           if (auto a = alive.lock(); a && *a) {
                               pingGeneralEchoReply(result);
                               // Also reached after an error, so one lost reply does not stop the
                               // remaining requests.
                               SendNextEcho();
                           }
                       });
}

void TNetToolsPages::pingGeneralEchoRequest()
{
    AddLine(memoPingOutput, "Sending " + std::to_string(PingSize) + " bytes to " + Shown(pingHost_) + " (" +
                                pingAddress_ + ")");
}

void TNetToolsPages::pingGeneralEchoReply(const klom::platform::EchoResult& result)
{
    if (result.replied)
        AddLine(memoPingOutput, "Received " + std::to_string(result.dataSize) + " bytes from " +
                                    pingAddress_ + " in " + std::to_string(result.timeMs) + " msecs");
    else
        AddLine(memoPingOutput, "Error - " + result.error);
}

void TNetToolsPages::pingGeneralDisplay(const std::string& text)
{
    AddLine(memoPingOutput, text);
}

// The common end of a run, reached after a failed lookup or when SendNextEcho has nothing left to
// send.
void TNetToolsPages::EndPingRun()
{
    pingRunning_ = false;
    echoesLeft_ = 0;
    cmdPing->setEnabled(true);
    cmdPingCancel->setEnabled(false);
}

void TNetToolsPages::cmdPingCancelClick()
{
    if (!ping_ || !pingRunning_)
        return;
    // A run is either still looking up the host or waiting for an echo, and each needs its own
    // cancel call. The buttons are not reset here: the answer to the cancelled request leads to
    // EndPingRun.
    if (ping_->lookupBusy()) {
        ping_->cancelDnsLookup();
    } else {
        // The request under way ends as cancelled, and no further one is sent.
        echoesLeft_ = 0;
        ping_->cancelPing();
    }
}

// ---- The POP3 check ---------------------------------------------------------------------

void TNetToolsPages::AddPOP3Line(const std::string& line)
{
    AddLine(memoPOP3Output, line);
}

void TNetToolsPages::ExecutePOP3Request(const std::string& Name, const std::function<bool()>& Operation)
{
    if (!Operation()) {
        AddPOP3Line(Name + " failed (" + pop3General_.startError() + ")");
        POP3StepFailed = true;
        return;
    }
    if (Name == "Connect")
        AddPOP3Line(Name + " request sent");
    else if (Name == "User")
        AddPOP3Line(Name + " request sent (if timed out check user)");
    else if (Name == "Pass")
        AddPOP3Line(Name + " request sent (if timed out check password)");
    else if (Name != "Top" && Name != "List")
        AddPOP3Line(Name + " OK"); // "List OK" waits for the whole answer
}

// Blocks the caller but keeps events running, until Recheck finds done() true or the object is
// destroyed. Since anything can happen meanwhile, a caller must test *alive before it uses a
// member again.
void TNetToolsPages::WaitUntil(const std::function<bool()>& done)
{
    // The condition may already hold, and then no later event might come to end the loop.
    if (done())
        return;
    const std::shared_ptr<bool> alive = alive_;
    QEventLoop loop;
    // Stores addresses of things in this call and its caller; they stay valid, as the entry is
    // removed below before this call returns.
    waits_.push_back({&loop, &done});
    loop.exec();
    // After destruction waits_ is gone too, so the entry must not be erased.
    if (!*alive)
        return;
    // Found by its loop and not by its position, so that waits which lie inside one another each
    // remove their own entry.
    waits_.erase(std::find_if(waits_.begin(), waits_.end(), [&](const auto& w) { return w.first == &loop; }));
}

// Only asks loops to end. Each entry is erased by its own WaitUntil after the loop has returned,
// so waits_ does not change during this walk. Whatever alters a flag or state that a condition
// reads must call this afterwards.
void TNetToolsPages::Recheck()
{
    for (const auto& wait : waits_)
        if ((*wait.second)())
            wait.first->quit();
}

// Waits without freezing the window. The timer's callback refers to local variables, which is
// sound because the timer is local as well and ends with them.
void TNetToolsPages::WaitSecondsTools(int Seconds)
{
    const std::shared_ptr<bool> alive = alive_;
    bool over = false;
    auto timer = services().clock->createTimer();
    timer->setInterval(Seconds * 1000);
    timer->setOnTimer([&] {
        over = true;
        // The callback can still run after the object is destroyed, so the flag is asked before a
        // member is called.
        if (*alive)
            Recheck();
    });
    timer->setEnabled(true);
    WaitUntil([&] { return over; });
}

// Runs one request of the check and waits for its result; true means that it neither failed to
// start, nor was refused, nor timed out. A false result can also mean that the object is gone, so
// the caller must test its own copy of alive first.
bool TNetToolsPages::RunPOP3Step(const std::string& name, bool (Pop3Client::*request)(),
                                 const std::function<bool()>& reached)
{
    const std::shared_ptr<bool> alive = alive_;
    // A fresh full interval for every step.
    timerTimeout_->setEnabled(false);
    timerTimeout_->setEnabled(true);
    // Cleared before the request starts, because the start itself may already set it.
    POP3StepFailed = false;
    // Lets pop3GeneralRequestDone see whether an answer belongs to the step that is waiting now;
    // an answer that comes after a timeout is then not reported as a failure.
    pop3Step_ = name;
    ExecutePOP3Request(name, [&] { return (pop3General_.*request)(); });
    WaitUntil([&] { return POP3StepFailed || reached(); });
    if (!*alive)
        return false;
    pop3Step_.clear();
    timerTimeout_->setEnabled(false);
    return !POP3StepFailed;
}

void TNetToolsPages::cmdPOP3Click()
{
    // The list's double click and the button may come while a check waits.
    if (pop3Running_)
        return;
    if (SelectedSlot(lstvPOP3General) == 0) {
        Warn("You must select a POP3 Entry from the list above before the POP3 results can be displayed.");
        return;
    }
    const bool connected = MainWindowLink && MainWindowLink->Connected();
    if (!connected && !services().dialogs->message(
                          MessageKind::Confirmation,
                          "Are you sure you wish to continue as no dial up connection can be detected?"))
        return;
    const int slot = SelectedSlot(lstvPOP3General);
    if (slot == 0 || POP3Entries[slot].Server.empty())
        return;

    const std::shared_ptr<bool> alive = alive_;
    pop3Running_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pop3Cursor_ = true;
    groupPOP3Output->setTitle(QStringLiteral("Output"));
    const typPOP3Information account = POP3Entries[slot];
    memoPOP3Output->clear();
    pop3MessageBytes_ = 0;
    AddPOP3Line("*** Start ***");

    pop3General_.setHost(account.Server);
    pop3General_.setUserName(account.User_Name);
    pop3General_.setPassword(account.Password);
    pop3General_.setPort(Settings.Port_Number);
    pop3General_.setMsgNum(0);
    pop3General_.setMsgLines(MessageLines(Settings.Additional_Lines));
    timerTimeout_->setInterval(StepTimeoutMs(Settings.Time_Out));

    using State = Pop3Client::State;
    const auto state = [this] { return pop3General_.protocolState(); };
    bool ok =
        RunPOP3Step("Connect", &Pop3Client::connectToServer, [&] { return state() == State::WaitingUser; });
    if (!*alive)
        return;
    if (ok)
        ok = RunPOP3Step("User", &Pop3Client::user,
                         [&] { return state() == State::WaitingPass || state() == State::Disconnected; });
    if (!*alive)
        return;
    if (ok)
        ok = RunPOP3Step("Pass", &Pop3Client::pass,
                         [&] { return state() == State::Transaction || state() == State::Disconnected; });
    if (!*alive)
        return;
    if (ok) {
        POP3StatDone = false;
        statCount_ = 0;
        ok = RunPOP3Step("Stat", &Pop3Client::stat,
                         [&] { return POP3StatDone || state() == State::Disconnected; });
        if (!*alive)
            return;
    }
    // LIST and TOP end with their answer: the client reports every one it started, also one
    // that the connection's end or Cancel cut off, and the report says how it ended.
    if (ok) {
        POP3ListDone = false;
        ok = RunPOP3Step("List", &Pop3Client::list, [&] { return POP3ListDone; });
        if (!*alive)
            return;
    }
    const int count = statCount_;
    for (int n = 1; ok && n <= count; ++n) {
        pop3General_.setMsgNum(n);
        POP3TopDone = false;
        ok = RunPOP3Step("Top", &Pop3Client::top, [&] { return POP3TopDone; });
        if (!*alive)
            return;
    }

    ExecutePOP3Request("Quit", [this] { return pop3General_.quit(); });
    WaitSecondsTools(1);
    if (!*alive)
        return;
    AddPOP3Line("*** Finish ***");
    if (pop3General_.protocolState() != State::Disconnected)
        ExecutePOP3Request("Abort", [this] {
            pop3General_.abort();
            return true;
        });
    timerTimeout_->setEnabled(false);
    pop3Running_ = false;
    if (pop3Cursor_) {
        pop3Cursor_ = false;
        QApplication::restoreOverrideCursor();
    }
}

void TNetToolsPages::pop3GeneralRequestDone(Pop3Client::Request request, int error,
                                            const std::string& errorText)
{
    switch (request) {
    case Pop3Client::Request::Connect:
        // A connection that failed or a greeting that was not positive ends the step at once.
        if (error != Pop3Client::NoError && pop3Step_ == "Connect") {
            AddPOP3Line("Connect failed (" + Shown(errorText) + ")");
            POP3StepFailed = true;
        }
        break;
    case Pop3Client::Request::Stat:
        if (error != Pop3Client::NoError) {
            // No count came: the step failed, and no count is shown.
            if (pop3Step_ == "Stat") {
                AddPOP3Line("Stat failed (" + Shown(errorText) + ")");
                POP3StepFailed = true;
            }
        } else {
            const int c = pop3General_.msgCount();
            statCount_ = c;
            if (c == 0) {
                groupPOP3Output->setTitle(QStringLiteral("Output (No messages)"));
                AddPOP3Line("You have no messages");
            } else if (c == 1) {
                groupPOP3Output->setTitle(QStringLiteral("Output (1 message)"));
                AddPOP3Line("You have 1 message");
            } else {
                groupPOP3Output->setTitle(Q("Output (" + std::to_string(c) + " messages)"));
                AddPOP3Line("You have " + std::to_string(c) + " messages");
            }
        }
        POP3StatDone = true;
        break;
    case Pop3Client::Request::List:
    case Pop3Client::Request::Top: {
        // Only an answer that came to its "." line is a success. Any other end (a line or an
        // answer past its cap, the connection closed, a negative answer, Cancel) fails the
        // step with its reason; a step that has already failed (its time-out, the memo's cap)
        // has said so.
        const bool list = request == Pop3Client::Request::List;
        if (pop3Step_ == (list ? "List" : "Top") && !POP3StepFailed) {
            if (error != Pop3Client::NoError) {
                AddPOP3Line(pop3Step_ + " failed (" + Shown(errorText) + ")");
                POP3StepFailed = true;
            } else if (list) {
                AddPOP3Line("List OK");
            }
        }
        (list ? POP3ListDone : POP3TopDone) = true;
        break;
    }
    default:
        break;
    }
    Recheck();
}

void TNetToolsPages::pop3GeneralMessageBegin()
{
    AddPOP3Line("");
    AddPOP3Line("*** Message " + std::to_string(pop3General_.msgNum()) + " begin ***");
}

void TNetToolsPages::pop3GeneralMessageLine(const std::string& line)
{
    const std::string bytes = Utf8ToCp1252(line);
    // Many messages, each within the client's cap, still may not fill the memo without end.
    pop3MessageBytes_ += static_cast<qint64>(bytes.size()) + 2;
    if (pop3MessageBytes_ > Pop3Client::kDefaultMaxReply) {
        pop3General_.abort();
        AddPOP3Line("Top failed (The messages passed " + std::to_string(Pop3Client::kDefaultMaxReply) +
                    " bytes; the rest was not read)");
        POP3StepFailed = true;
        Recheck();
        return;
    }
    AddPOP3Line(PrintableText(bytes.data(), bytes.size()));
}

void TNetToolsPages::pop3GeneralMessageEnd()
{
    AddPOP3Line("*** Message " + std::to_string(pop3General_.msgNum()) + " end ***");
    AddPOP3Line("");
}

// The POP3 buttons follow the session and not the click, so until the connection stands it is
// pop3Running_ that keeps a second check out.
void TNetToolsPages::pop3GeneralSessionConnected()
{
    cmdPOP3->setEnabled(false);
    cmdPOP3Cancel->setEnabled(true);
}

void TNetToolsPages::pop3GeneralSessionClosed()
{
    cmdPOP3->setEnabled(true);
    cmdPOP3Cancel->setEnabled(false);
}

void TNetToolsPages::timerTimeoutTimer()
{
    // The request itself goes on; the check's Quit or Abort closes the connection.
    timerTimeout_->setEnabled(false);
    // LIST and TOP have no line of their own before their answer: their time-out names them.
    if (pop3Step_ == "List" || pop3Step_ == "Top")
        AddPOP3Line(pop3Step_ + " failed (Request timed out)");
    else
        AddPOP3Line("Request timed out");
    POP3StepFailed = true;
    Recheck();
}

// Does nothing if neither a check runs nor a connection is open. A connection left without a
// running check can still be aborted.
void TNetToolsPages::cmdPOP3CancelClick()
{
    if (!pop3Running_ && pop3General_.protocolState() == Pop3Client::State::Disconnected)
        return;
    ExecutePOP3Request("Abort", [this] {
        pop3General_.abort();
        return true;
    });
    // Tests the waits right after the abort, so that a step which accepts Disconnected ends
    // without waiting for its timeout.
    Recheck();
}
