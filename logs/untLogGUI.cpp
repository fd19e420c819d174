/*
 * Runs the modal log window, which shows the call log and the auto-window log with their
 * statistics and lets call records be inserted, changed, marked deleted, printed and exported.
 * Choosing a section on the left sets the visible tabs and sort keys, then reads that section's
 * file from the Logs folder. Edits go to the file first, and a refresh then rebuilds the lists
 * from it, so the lists never hold changes of their own. Insert and properties dialogs exchange
 * their record with this code through the shared CallLogEntry, whose Mode is -1 after a cancel.
 * Work on the files runs mostly inside WithWaitCursor, which turns exceptions into a message.
 * FormClose runs once per shown window, from done or from the destructor.
 */
#include "untLogGUI.h"

#include "untAutoWindowLogFurtherDetails.h"
#include "untCallLogFurtherDetails.h"
#include "untCallLogModel.h"
#include "untCallLogOutput.h"
#include "untCallLogStats.h"
#include "untInsertAdjuster.h"
#include "untInsertLog.h"
#include "untListKeys.h"

#include "untCodepage.h"
#include "untFormLayout.h"
#include "untLogEdit.h"
#include "untLogFiles.h"
#include "untMainLink.h"
#include "untOuterSize.h"
#include "untRegistry.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"
#include "untText.h"

#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <vector>

// Points to the window while Execute runs it and is null otherwise. The constructor does not set
// it.
TfrmLogGUI* frmLogGUI = nullptr;

namespace {

// These serve three ends: the dialog's minimum size, the defaults for the stored size and the
// least size handed to TOuterSize. FormResize subtracts fixed amounts from them: at height 450 the
// tab area is 359 high and the call detail group gets 359 - 300 = 59, so a smaller minimum soon
// leaves that list no room.
constexpr int MinWidth = 600;
constexpr int MinHeight = 450;

// Appends one item per row, one column per cell, and the list widget then owns the items. Nothing
// is cleared here, so a caller that wants only the new rows has to empty the list first, as
// LoadCallLog does.
void FillList(QTreeWidget* list, const std::vector<TCallLogStatistics::Row>& rows)
{
    QList<QTreeWidgetItem*> items;
    for (const auto& row : rows) {
        QStringList texts;
        for (const auto& cell : row)
            texts << QString::fromStdString(cell);
        items << new QTreeWidgetItem(texts);
    }
    list->addTopLevelItems(items);
}

// Column i gets Trunc(P[i] / 100 x (list width - M)); 0 per cent hides the column.
template <typename List> void SetColumnWidths(List* list, int margin, std::initializer_list<int> percentages)
{
    // The width is read at the time of the call, so the list must already have its new geometry.
    // With a width of 504, a margin of 4 and 25 per cent, a column gets 0.25 x 500 = 125 pixels.
    const int room = list->width() - margin;
    int column = 0;
    for (int p : percentages) {
        // Set for visible columns as well, so a column hidden earlier comes back when its share is
        // no longer 0.
        list->setColumnHidden(column, p == 0);
        if (p != 0)
            list->setColumnWidth(column, static_cast<int>(std::trunc(p / 100.0 * room)));
        ++column;
    }
}

// The dial-up entries in the list's order, with "Unknown/Other" when asked; none when the
// phone book cannot be read.
std::vector<std::string> DialUpEntries(bool includeOther)
{
    typConnectoidList list;
    GetConnectoidList(includeOther, list);
    std::vector<std::string> names;
    for (const auto& name : list.Names)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// The sort key after a click on a header: a new column sorts ascending, the same column
// turns "Ascending" into "Descending" and anything else into "Ascending".
void ChangeSort(const std::string& caption, std::string& column, std::string& order)
{
    // The caption itself is the key, so the header texts must be names the sorting code knows.
    // With "Title" already sorted "Ascending", a click on "Title" gives "Descending", and a click
    // on "Entry" then gives "Entry", "Ascending".
    if (caption != column) {
        column = caption;
        order = "Ascending";
    } else {
        order = order == "Ascending" ? "Descending" : "Ascending";
    }
}

// Runs the work under a wait cursor and reports a std::exception instead of passing it on. The
// caller carries on after a failure just as after a success, so one that depends on the result
// needs its own flag, as in mnuPropertiesClick.
void WithWaitCursor(const std::function<void()>& work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        work();
    } catch (const std::exception& e) {
        // Qt keeps override cursors on a stack, so each set needs exactly one restore on either
        // path. Here it comes before the report, so that the message does not appear under the
        // wait cursor.
        QApplication::restoreOverrideCursor();
        klom::platform::ReportFatal(e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace

TfrmLogGUI::TfrmLogGUI(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

TfrmLogGUI::~TfrmLogGUI()
{
    // Freed while still open (its owner went first): the main window gets its items back.
    if (shownOnce && !closed) {
        closed = true;
        FormClose();
    }
    // Execute has already cleared the pointer by the time its window is destroyed. The comparison
    // keeps a window made in some other way from clearing a pointer to a different one.
    if (frmLogGUI == this)
        frmLogGUI = nullptr;
}

// The window lives on the stack, and exec() returns only once it has been closed. The pointer is
// therefore cleared while the object still exists and never dangles.
int TfrmLogGUI::Execute(QWidget* parent)
{
    TfrmLogGUI window(parent);
    frmLogGUI = &window;
    const int result = window.exec();
    frmLogGUI = nullptr;
    return result;
}

// Builds all controls and their connections, without loading any data; that waits for the first
// show. The order matters in places: the font before row heights are measured, the model before
// its view uses it, and windowSize after every control that FormResize places.
void TfrmLogGUI::FormCreate()
{
    SetDialogFrame(this, "frmLogGUI", 9);
    setWindowTitle(QStringLiteral("Logs"));
    setSizeGripEnabled(true);
    setMinimumSize(MinWidth, MinHeight);
    // The column widths are shares of the window's width made for a small dialog font: the
    // desktop's sans at 8 points keeps the dates, costs and captions inside their columns.
    SetSmallFont(this);

    listvSections = NewSectionList(this, QSize(74, 66));
    listvSections->setStyleSheet(QStringLiteral("QListWidget#listvSections { background: #FFFFE1; }"));
    AddSections(listvSections,
                {{"Call", QStyle::SP_FileDialogDetailedView}, {"Auto Window", QStyle::SP_DesktopIcon}});
    OnSectionSelected(listvSections, this,
                      [this](QListWidgetItem* item) { listvSectionsSelectItem(item, true); });

    pageLog = Named(new QTabWidget(this), "pageLog");
    tabCall = Named(new QWidget, "tabCall");
    tabCall->setProperty("helpContext", 20);
    tabAutoWindow = Named(new QWidget, "tabAutoWindow");
    tabAutoWindow->setProperty("helpContext", 21);
    tabStatistics = Named(new QWidget, "tabStatistics");
    tabStatistics->setProperty("helpContext", 50);
    pageLog->addTab(tabCall, QStringLiteral("Call - All"));
    pageLog->addTab(tabAutoWindow, QStringLiteral("Auto Window"));
    pageLog->addTab(tabStatistics, QStringLiteral("Other Statistics - All"));

    groupConnectoid = Named(new QGroupBox(QStringLiteral("Connectoid"), tabCall), "groupConnectoid");
    cboConnectoid = Named(new QComboBox(groupConnectoid), "cboConnectoid");
    cboConnectoid->setEditable(false);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the combo in code does not start a load.
    connect(cboConnectoid, &QComboBox::activated, this, [this] { cboConnectoidClick(); });

    groupStatistics = Named(new QGroupBox(QStringLiteral("Statistics"), tabCall), "groupStatistics");
    lstvStatistics = NewReportList(groupStatistics, "lstvStatistics",
                                   {"Usage", "Time (dd:hh:mm:ss)", "Cost", "Data"}, false);
    lstvProjections =
        NewReportList(groupStatistics, "lstvProjections",
                      {"Projection", "Time (dd:hh:mm:ss)", "Cost (exc.)", "Cost (inc.)", "Data"}, false);

    groupLog = Named(new QGroupBox(tabCall), "groupLog");
    logModel = new TCallLogModel(this);
    lstvLog = Named(new QTableView(groupLog), "lstvLog");
    // LoadCallLog casts this view's model to TCallLogModel without a check, so no other kind of
    // model, nor a proxy, may be put in between.
    lstvLog->setModel(logModel);
    // A table without grid and row headers reads as a report list; unlike a tree it keeps
    // nothing per row, which a log of a million calls would feel.
    lstvLog->setShowGrid(false);
    lstvLog->setWordWrap(false);
    lstvLog->setTabKeyNavigation(false);
    lstvLog->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstvLog->verticalHeader()->hide();
    lstvLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows, taken from the small font set above, spares the view from
    // measuring rows, which counts in a very long log.
    lstvLog->verticalHeader()->setDefaultSectionSize(lstvLog->fontMetrics().height() + 4);
    lstvLog->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lstvLog->horizontalHeader()->setHighlightSections(false);
    lstvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstvLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstvLog->horizontalHeader()->setStretchLastSection(false);
    lstvLog->horizontalHeader()->setSectionsMovable(false);
    lstvLog->horizontalHeader()->setSectionsClickable(true);
    lstvLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstvLog->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { lstvLogColumnClick(column); });
    // The position is relative to the viewport, not to the table with its header, hence the
    // mapping through viewport(). popupDetail is created further down; the lambda reads the member
    // only when a menu is asked for.
    connect(lstvLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupDetail->popup(lstvLog->viewport()->mapToGlobal(at)); });
    // Mouse events of a scrolling view arrive at its viewport, so a filter on the table itself
    // would miss the double clicks that eventFilter looks for.
    lstvLog->viewport()->installEventFilter(this);
    new TListKeys(lstvLog, [this](int key) { lstvLogKeyUp(key); });

    btnLogRefresh = Named(new QPushButton(QStringLiteral("&Refresh"), tabCall), "btnLogRefresh");
    btnLogReset = Named(new QPushButton(QStringLiteral("Re&set"), tabCall), "btnLogReset");
    // In a dialog, a push button with autoDefault on becomes the default one when it gets the
    // focus. It is switched off for the refresh and reset buttons so that Enter stays with cmdOK.
    btnLogRefresh->setAutoDefault(false);
    btnLogReset->setAutoDefault(false);
    connect(btnLogRefresh, &QPushButton::clicked, this, [this] { btnLogRefreshClick(); });
    connect(btnLogReset, &QPushButton::clicked, this, [this] { btnLogResetClick(); });

    groupOtherStatistics =
        Named(new QGroupBox(QStringLiteral("General"), tabStatistics), "groupOtherStatistics");
    lstvOtherStatistics =
        NewReportList(groupOtherStatistics, "lstvOtherStatistics", {"Entry", "Value"}, false);
    btnOtherStatisticsRefresh =
        Named(new QPushButton(QStringLiteral("&Refresh"), tabStatistics), "btnOtherStatisticsRefresh");
    btnOtherStatisticsRefresh->setAutoDefault(false);
    connect(btnOtherStatisticsRefresh, &QPushButton::clicked, this,
            [this] { btnOtherStatisticsRefreshClick(); });

    // The auto-window page: statistics per entry above the records.
    groupAWStatistics =
        Named(new QGroupBox(QStringLiteral("Statistics (0 processed)"), tabAutoWindow), "groupAWStatistics");
    listvAWStatistics = NewReportList(groupAWStatistics, "listvAWStatistics", {"Entry", "Total"}, true);
    listvAWStatistics->setColumnWidth(0, 245);
    listvAWStatistics->setColumnWidth(1, 238);
    connect(listvAWStatistics->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { listvAWStatisticsColumnClick(column); });
    groupDetail = Named(new QGroupBox(QStringLiteral("Detail"), tabAutoWindow), "groupDetail");
    // The order here has to match the texts in FillAutoWindowLog and the percentages in
    // FormResize. The last five columns have a share of 0 and are hidden, yet they are still used:
    // column 5, Record_Number, is how a selected record is found again after sorting.
    lstvAutoWindowLog = NewReportList(
        groupDetail, "lstvAutoWindowLog",
        {"Date / Time", "Entry", "Title", "Action", "HWND", "Record_Number", "ExStyle", "Style", "Instance"},
        true);
    lstvAutoWindowLog->setAllColumnsShowFocus(true);
    lstvAutoWindowLog->setSelectionMode(QAbstractItemView::SingleSelection);
    lstvAutoWindowLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstvAutoWindowLog->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lstvAutoWindowLogColumnClick(column); });
    connect(lstvAutoWindowLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupAW->popup(lstvAutoWindowLog->viewport()->mapToGlobal(at)); });
    lstvAutoWindowLog->viewport()->installEventFilter(this);
    cmdRefresh = Named(new QPushButton(QStringLiteral("&Refresh"), tabAutoWindow), "cmdRefresh");
    cmdReset = Named(new QPushButton(QStringLiteral("Re&set"), tabAutoWindow), "cmdReset");
    cmdRefresh->setAutoDefault(false);
    cmdReset->setAutoDefault(false);
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefreshClick(); });
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdResetClick(); });
    popupAW = Named(new QMenu(this), "popupAW");
    mnuAWDetail = popupAW->addAction(QStringLiteral("&Detail"));
    mnuAWDetail->setObjectName(QStringLiteral("mnuAWDetail"));
    // Marks the entry that a double click on the list also runs, through
    // lstvAutoWindowLogDblClick. The same holds for mnuDetail in the other menu.
    popupAW->setDefaultAction(mnuAWDetail);
    connect(mnuAWDetail, &QAction::triggered, this, [this] { mnuAWDetailClick(); });

    cmdOK = Named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });

    statusBar = Named(new QStatusBar(this), "statusBar");
    // The dialog has a size grip of its own, switched on at the start of this method, so the
    // status bar must not add a second one.
    statusBar->setSizeGripEnabled(false);

    // The pop-up menu of the detail list.
    popupDetail = Named(new QMenu(this), "popupDetail");
    auto item = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    auto submenu = [this](const char* name, const char* caption) {
        QMenu* menu = Named(popupDetail->addMenu(QString::fromUtf8(caption)), name);
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    mnuDetail = item(popupDetail, "mnuDetail", "&Detail");
    popupDetail->setDefaultAction(mnuDetail);
    connect(mnuDetail, &QAction::triggered, this, [this] { mnuDetailClick(); });
    separator(popupDetail, "mnuSepC");
    mnuInsert = item(popupDetail, "mnuInsert", "&Insert");
    mnuProperties = item(popupDetail, "mnuProperties", "Proper&ties");
    mnuRemove = item(popupDetail, "mnuRemove", "&Remove");
    separator(popupDetail, "mnuSepA");
    mnuAdjuster = item(popupDetail, "mnuAdjuster", "&Adjuster");
    separator(popupDetail, "mnuSepB");
    mnuPrint = submenu("mnuPrint", "&Print");
    mnuPrintUsage = item(mnuPrint, "mnuPrintUsage", "&Usage");
    mnuPrintStatistics = item(mnuPrint, "mnuPrintStatistics", "&Statistics");
    mnuPrintDetail = item(mnuPrint, "mnuPrintDetail", "&Detail");
    separator(popupDetail, "mnuSepD");
    mnuExport = submenu("mnuExport", "&Export");
    mnuExportUsage = item(mnuExport, "mnuExportUsage", "&Usage");
    mnuExportProjections = item(mnuExport, "mnuExportProjections", "&Projections");
    mnuExportDetail = item(mnuExport, "mnuExportDetail", "&Detail");
    connect(mnuPrintUsage, &QAction::triggered, this, [this] { mnuPrintUsageClick(); });
    connect(mnuPrintStatistics, &QAction::triggered, this, [this] { mnuPrintStatisticsClick(); });
    connect(mnuPrintDetail, &QAction::triggered, this, [this] { mnuPrintDetailClick(); });
    connect(mnuExportUsage, &QAction::triggered, this, [this] { mnuExportUsageClick(); });
    // The projections entry leads to mnuExportStatisticsClick, which exports the lstvProjections
    // list; the usage entry exports lstvStatistics.
    connect(mnuExportProjections, &QAction::triggered, this, [this] { mnuExportStatisticsClick(); });
    connect(mnuExportDetail, &QAction::triggered, this, [this] { mnuExportDetailClick(); });
    connect(mnuInsert, &QAction::triggered, this, [this] { mnuInsertClick(); });
    connect(mnuProperties, &QAction::triggered, this, [this] { mnuPropertiesClick(); });
    connect(mnuRemove, &QAction::triggered, this, [this] { mnuRemoveClick(); });
    connect(mnuAdjuster, &QAction::triggered, this, [this] { mnuAdjusterClick(); });

    // The stored outer size; one larger than the screen gives the least size. The layout's
    // offsets are outer ones too, so it is laid out again once the frame is known.
    TRegIniFile registry(KLOMRegistryKey);
    // Created last because its callback is FormResize, which touches nearly every control made
    // above. Until it exists, OuterSize falls back on the widget's plain size.
    windowSize = new TOuterSize(this, registry.ReadInteger("", "Log_Window_Width", MinWidth),
                                registry.ReadInteger("", "Log_Window_Height", MinHeight),
                                QSize(MinWidth, MinHeight), QSize(), [this] { FormResize(); });
}

QSize TfrmLogGUI::OuterSize() const
{
    return windowSize ? windowSize->Outer() : size();
}

// Loads the data on the first show only. A window that is hidden and shown again keeps its lists,
// its position and the chosen filter.
void TfrmLogGUI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce)
        return;
    // Set before FormShow, so that a further show event during the loading cannot start it a
    // second time. The destructor also reads it: a window never shown has nothing to give back.
    shownOnce = true;
    CentreOnScreen(this);
    FormShow();
}

void TfrmLogGUI::FormShow()
{
    // Selecting "Call" loads the log while the filter combo is still empty: the first load
    // shows every connectoid.
    listvSections->setCurrentRow(0);

    ShowDigitalDisplayDuringCall();

    // The first load has already shown all connectoids, and index 0 is that same choice, so the
    // combo is filled with its signals blocked and the list needs no second load.
    const QSignalBlocker blocker(cboConnectoid);
    cboConnectoid->clear();
    cboConnectoid->addItem(QString::fromUtf8(AllConnectoids.data(), AllConnectoids.size()));
    for (const auto& name : DialUpEntries(true))
        cboConnectoid->addItem(QString::fromStdString(name));
    cboConnectoid->setCurrentIndex(0);

    raise();
    activateWindow();
}

// Switches between the two sections. "Call" shows the call and general statistics tabs, "Auto
// Window" its single tab. A null item, a deselection or an unknown caption changes nothing.
void TfrmLogGUI::listvSectionsSelectItem(QListWidgetItem* Item, bool Selected)
{
    if (!Selected || !Item)
        return;
    const QString caption = Item->text();
    const bool call = caption == QLatin1String("Call");
    if (!call && caption != QLatin1String("Auto Window"))
        return;
    pageLog->setTabVisible(pageLog->indexOf(tabCall), call);
    pageLog->setTabVisible(pageLog->indexOf(tabStatistics), call);
    pageLog->setTabVisible(pageLog->indexOf(tabAutoWindow), !call);
    pageLog->setCurrentWidget(call ? tabCall : tabAutoWindow);
    // Both detail lists share DetailSortColumn and DetailSortOrder, so each switch must set a
    // column that the list about to be filled really has, and must do so before the refresh at the
    // end. A sort chosen by a header click is therefore lost on changing the section.
    if (call) {
        DetailSortColumn = "Start";
        DetailSortOrder = "Descending";
        groupLog->setTitle(
            IsComCtl32470OrLater()
                ? QStringLiteral("Detail (right click for further details and log administration funtions)")
                : QStringLiteral("Detail (right click for further details and administration funtions - "
                                 "some disabled due to outdated comctl32.dll)"));
    } else {
        DetailSortColumn = "Date / Time";
        DetailSortOrder = "Descending";
        AWStatisticsSortColumn = "Total";
        AWStatisticsSortOrder = "Descending";
    }
    // Runs at every change of section, while FormClose gives the items back once, so the pair must
    // not rely on equal numbers of calls.
    MainWindowItemsOff();
    if (call)
        btnLogRefreshClick();
    else
        cmdRefreshClick();
}

void TfrmLogGUI::btnLogRefreshClick()
{
    const std::string filter = cboConnectoid->currentText().toStdString();
    // The combo is empty only during the first load, before FormShow fills it. That case counts as
    // all connectoids.
    ShowCallLog(filter.empty() ? std::string(AllConnectoids) : filter);
}

void TfrmLogGUI::btnOtherStatisticsRefreshClick()
{
    // The general figures come out of the same pass over the log as the call page, so both buttons
    // run the same load, with the filter chosen on the call page.
    btnLogRefreshClick();
}

void TfrmLogGUI::cboConnectoidClick()
{
    ShowCallLog(cboConnectoid->currentText().toStdString());
}

void TfrmLogGUI::ShowCallLog(const std::string& filter)
{
    WithWaitCursor([this, &filter] {
        // The tab shows the full name while the load gets the cut one. LoadCallLog compares the
        // cut text with AllConnectoids, so that constant has to fit into NameRoom as well.
        pageLog->setTabText(pageLog->indexOf(tabCall), QString::fromStdString("Call - " + filter));
        // Cut to the room of a stored connectoid name.
        LoadCallLog(CutToCp1252Chars(filter, typCallLogInformation::NameRoom), lstvLog, lstvStatistics,
                    lstvProjections);
    });
}

void TfrmLogGUI::btnLogResetClick()
{
    if (!klom::platform::services().dialogs->message(klom::platform::MessageKind::Confirmation,
                                                     "Are you sure you want to reset the call log?"))
        return;
    // With an error code, remove does not throw, and a file that is already gone is no error.
    // Other errors are not reported; the refresh reads the path again and so shows what is really
    // there.
    std::error_code ignored;
    std::filesystem::remove(CallLogFile(), ignored);
    btnLogRefreshClick();
}

void TfrmLogGUI::cmdOKClick()
{
    accept();
}

std::string TfrmLogGUI::CallLogFile() const
{
    // The folder is joined without a separator, so programFolder() has to end in one. The same
    // holds for the auto-window log.
    return klom::platform::services().folders->programFolder() + "Logs/log.bin";
}

std::string TfrmLogGUI::AutoWindowLogFile() const
{
    return klom::platform::services().folders->programFolder() + "Logs/awlog.bin";
}

// ---- Editing the call log ----

std::string TfrmLogGUI::FilterConnectoid() const
{
    std::string name =
        CutToCp1252Chars(cboConnectoid->currentText().toStdString(), typCallLogInformation::NameRoom);
    // "All" is a filter and not a connectoid, so a record made under it goes to the unknown/other
    // name instead.
    if (name.empty() || name == AllConnectoids)
        name = std::string(UnknownOtherConnectoid);
    return name;
}

std::vector<int> TfrmLogGUI::SelectedCallRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : lstvLog->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt does not promise the selected rows in list order. Sorted, the first element is the
    // topmost selected row, which mnuPropertiesClick relies on.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Writes the finished CallLogEntry to the end of the log and reloads the list. Its callers must
// have set Mode and Connectoid_Name before. The reload also follows a failed write, and then shows
// the log as it stands in the file.
void TfrmLogGUI::AppendCallLogEntry()
{
    WithWaitCursor([this] {
        // Inserting creates the log, and its folder when that has gone too.
        MakeLogsFolder(klom::platform::services().folders->programFolder());
        AppendCallRecord(CallLogFile(), CallLogEntry);
    });
    btnLogRefreshClick();
}

void TfrmLogGUI::mnuInsertClick()
{
    const std::string name = FilterConnectoid();
    DialogCaption = "Insert Log Entry";
    // A new record starts from zero: its reserved bytes and Deleted flag are zero.
    CallLogEntry = typCallLogInformation{};
    CallLogEntry.Connectoid_Name = name;
    // Start and finish begin at the same moment, so the new call has a length of zero until the
    // dialog changes it.
    CallLogEntry.Start = CallLogEntry.Finish = klom::platform::services().clock->now();
    {
        TfrmInsertLog dialog(this);
        dialog.exec();
    }
    // The record starts with Mode 0, so -1 can only come from the dialog and means cancelled.
    // Otherwise this code sets the kind: 1 for an inserted call, 2 for a changed one, 3 for an
    // adjuster.
    if (CallLogEntry.Mode == -1)
        return;
    CallLogEntry.Mode = 1;
    AppendCallLogEntry();
}

void TfrmLogGUI::mnuAdjusterClick()
{
    const std::string name = FilterConnectoid();
    DialogCaption = "Insert Adjuster";
    CallLogEntry = typCallLogInformation{};
    CallLogEntry.Start = klom::platform::services().clock->now();
    {
        TfrmInsertAdjuster dialog(this);
        dialog.exec();
    }
    if (CallLogEntry.Mode == -1)
        return;
    CallLogEntry.Mode = 3;
    // Set after the dialog, so the adjuster belongs to the connectoid of the current filter
    // whatever the dialog left in this field.
    CallLogEntry.Connectoid_Name = name;
    AppendCallLogEntry();
}

void TfrmLogGUI::mnuPropertiesClick()
{
    const std::vector<int> rows = SelectedCallRows();
    if (rows.empty()) {
        klom::platform::services().dialogs->message(
            klom::platform::MessageKind::Warning,
            "You must select a Log Entry from the list before the properties can be displayed.");
        return;
    }
    // Record numbers count from 1 and file positions from 0, so record 5 is at index 4. The row in
    // the list is no substitute, since sorting and filtering move it. With several rows selected,
    // only the topmost one is opened.
    const std::size_t index = logModel->Row(rows.front()).Record_Number - 1;
    DialogCaption = "Properties";
    // WithWaitCursor swallows the exception of a failed read. Without this flag the dialog would
    // open on whatever CallLogEntry held before and could write that over the record.
    bool read = false;
    WithWaitCursor([&] {
        CallLogEntry = ReadCallRecordAtIndex(CallLogFile(), index);
        read = true;
    });
    if (!read)
        return;
    // Kept aside because the dialog uses Mode for its answer. The old value selects the matching
    // dialog and lets an adjuster remain an adjuster (3), while any other record becomes a changed
    // one (2).
    const std::int32_t oldMode = CallLogEntry.Mode;
    if (oldMode == 3) {
        TfrmInsertAdjuster dialog(this);
        dialog.exec();
    } else {
        TfrmInsertLog dialog(this);
        dialog.exec();
    }
    if (CallLogEntry.Mode == -1)
        return;
    CallLogEntry.Mode = oldMode == 3 ? 3 : 2;
    // In place: the calls the main window appended meanwhile stay where they are.
    WithWaitCursor([&] { RewriteCallRecordAt(CallLogFile(), index, CallLogEntry); });
    btnLogRefreshClick();
}

void TfrmLogGUI::mnuRemoveClick()
{
    const std::vector<int> rows = SelectedCallRows();
    if (rows.empty()) {
        klom::platform::services().dialogs->message(
            klom::platform::MessageKind::Warning,
            "You must select a Log Entry from the list before it can be removed.");
        return;
    }
    if (!klom::platform::services().dialogs->message(
            klom::platform::MessageKind::Confirmation,
            "Are you sure you want to delete the selected log entries?"))
        return;
    // All positions are collected before the file is touched, while the model still matches the
    // selection. In a list sorted with the latest call first, row 0 may be record 120, which gives
    // position 119.
    std::vector<std::size_t> indexes;
    indexes.reserve(rows.size());
    for (int row : rows)
        indexes.push_back(logModel->Row(row).Record_Number - 1);
    WithWaitCursor([&] { MarkCallRecordsDeleted(CallLogFile(), indexes); });
    btnLogRefreshClick();
}

// ---- The auto-window page ----

void TfrmLogGUI::cmdRefreshClick()
{
    // Emptied before the read, so that a read that fails leaves empty lists and not old rows under
    // a new state. The repaint makes the empty lists visible while the file is being read.
    awRows.clear();
    lstvAutoWindowLog->clear();
    listvAWStatistics->clear();
    if (isVisible())
        repaint();
    WithWaitCursor([this] {
        // Read afresh on every refresh: the auto-window processor appends while the window is open.
        const std::vector<typAutoWindowLogInformation> records = ReadAutoWindowLog(AutoWindowLogFile());
        awRows = AutoWindowLogRows(records);
        // Sorted before the list is filled, because row i of the list has to stand for awRows[i];
        // mnuAWDetailClick uses the row as an index.
        SortAutoWindowLogRows(awRows, DetailSortColumn, DetailSortOrder);
        FillAutoWindowLog();
        FillAWStatistics(static_cast<std::int64_t>(records.size()), records);
    });
}

void TfrmLogGUI::FillAutoWindowLog()
{
    // Updates are held back during the refill, so the list is painted once with all its rows. The
    // list is cleared here too, since a header click calls this method without cmdRefreshClick.
    lstvAutoWindowLog->setUpdatesEnabled(false);
    lstvAutoWindowLog->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(awRows.size()));
    for (const auto& row : awRows) {
        // Plain texts: a window's title is shown as it was read, never interpreted.
        items << new QTreeWidgetItem(
            QStringList{QString::fromStdString(row.DateTime), QString::fromStdString(row.Entry),
                        QString::fromStdString(row.Title), QString::fromStdString(row.Action),
                        QString::fromStdString(row.HWND), QString::fromStdString(row.Record_Number),
                        QString::fromStdString(row.ExStyle), QString::fromStdString(row.Style),
                        QString::fromStdString(row.Instance)});
    }
    lstvAutoWindowLog->addTopLevelItems(items);
    lstvAutoWindowLog->setUpdatesEnabled(true);
}

// The count n goes into the title only; the totals are worked out from the records and sorted by
// the statistics list's own pair of sort keys.
void TfrmLogGUI::FillAWStatistics(std::int64_t n, const std::vector<typAutoWindowLogInformation>& records)
{
    listvAWStatistics->clear();
    groupAWStatistics->setTitle(QStringLiteral("Statistics (") + QString::number(n) +
                                QStringLiteral(" processed)"));
    TAutoWindowLogStatistics statistics;
    statistics.Load(records);
    statistics.Sort(AWStatisticsSortColumn, AWStatisticsSortOrder);
    QList<QTreeWidgetItem*> items;
    for (const auto& entry : statistics.Entries())
        items << new QTreeWidgetItem(
            QStringList{QString::fromStdString(entry.Text), QString::number(entry.Total)});
    listvAWStatistics->addTopLevelItems(items);
}

// Reads the log file again, as only the display rows are kept in memory and the totals need the
// full records.
void TfrmLogGUI::LoadAutoWindowStatistics(std::int64_t n)
{
    WithWaitCursor([this, n] { FillAWStatistics(n, ReadAutoWindowLog(AutoWindowLogFile())); });
}

void TfrmLogGUI::cmdResetClick()
{
    if (!klom::platform::services().dialogs->message(klom::platform::MessageKind::Confirmation,
                                                     "Are you sure you want to reset the auto window log?"))
        return;
    std::error_code ignored;
    const std::string file = AutoWindowLogFile();
    // The log file only: a folder of that name is not the log.
    if (!std::filesystem::is_directory(file, ignored))
        std::filesystem::remove(file, ignored);
    cmdRefreshClick();
}

void TfrmLogGUI::lstvAutoWindowLogColumnClick(int column)
{
    ChangeSort(lstvAutoWindowLog->headerItem()->text(column).toStdString(), DetailSortColumn,
               DetailSortOrder);
    // The selected record stays selected where the sorting moves it.
    std::string selected;
    // The number is copied as text because the refill deletes the items, after which a pointer to
    // one would be invalid. The current item may be unselected, so isSelected() is asked as well.
    if (QTreeWidgetItem* item = lstvAutoWindowLog->currentItem(); item && item->isSelected())
        selected = item->text(5).toStdString();
    SortAutoWindowLogRows(awRows, DetailSortColumn, DetailSortOrder);
    FillAutoWindowLog();
    if (!selected.empty())
        for (int i = 0; i < lstvAutoWindowLog->topLevelItemCount(); ++i)
            if (lstvAutoWindowLog->topLevelItem(i)->text(5).toStdString() == selected) {
                lstvAutoWindowLog->setCurrentItem(lstvAutoWindowLog->topLevelItem(i));
                break;
            }
}

void TfrmLogGUI::listvAWStatisticsColumnClick(int column)
{
    // Works with the statistics keys and leaves the order of the detail list alone. The title
    // keeps its number by counting the rows of that list.
    ChangeSort(listvAWStatistics->headerItem()->text(column).toStdString(), AWStatisticsSortColumn,
               AWStatisticsSortOrder);
    LoadAutoWindowStatistics(lstvAutoWindowLog->topLevelItemCount());
}

void TfrmLogGUI::mnuAWDetailClick()
{
    const QList<QTreeWidgetItem*> selected = lstvAutoWindowLog->selectedItems();
    if (selected.isEmpty()) {
        klom::platform::services().dialogs->message(klom::platform::MessageKind::Warning,
                                                    "You must select an Auto Window Log Entry from the list "
                                                    "before further details can be displayed.");
        return;
    }
    const int row = lstvAutoWindowLog->indexOfTopLevelItem(selected.first());
    // The row must lie inside awRows before it is used as an index; indexOfTopLevelItem gives -1
    // for an item that is not at the top level.
    if (row < 0 || static_cast<std::size_t>(row) >= awRows.size())
        return;
    TfrmAutoWindowLogFurtherDetails details(awRows[static_cast<std::size_t>(row)], this);
    details.exec();
}

void TfrmLogGUI::lstvAutoWindowLogDblClick()
{
    mnuAWDetailClick();
}

// Reads the call log once and fills the detail table, both statistics lists and, for all
// connectoids, the general list. Exceptions pass through to WithWaitCursor in ShowCallLog, leaving
// the lists empty as they were cleared at the start.
void TfrmLogGUI::LoadCallLog(const std::string& Filter, QTableView* detail, QTreeWidget* statistics,
                             QTreeWidget* projections)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on an exception too. This cursor lies on top of the one
    // set by WithWaitCursor, and each is taken off by its own owner.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    auto* model = static_cast<TCallLogModel*>(detail->model());
    model->Clear();
    statistics->clear();
    projections->clear();
    // The general figures describe the whole log. A load for a single connectoid neither clears
    // nor refills them, so those of the last full load stay.
    const bool all = Filter == AllConnectoids;
    if (all)
        lstvOtherStatistics->clear();
    if (isVisible())
        repaint();

    TCallLogStatistics stats(Filter, DialUpEntries(false), Settings.Decimal_Places_Log_Statistics);
    // Record by record: a log of a million calls is never held whole, only its shown rows.
    const std::size_t total =
        ForEachCallRecord(CallLogFile(), [&stats](std::size_t index, const typCallLogInformation& record) {
            // Gives each record its number: the one at index 0 becomes 1. The properties and
            // remove commands subtract the 1 again to find the record in the file.
            stats.Add(static_cast<std::uint32_t>(index + 1), record);
        });
    // Has to follow the last Add and come before the results are taken out below.
    stats.Finish(klom::platform::services().clock->now(), static_cast<std::uint32_t>(total));

    // Rows and Names are moved into the model to avoid a second copy of a long log, so they must
    // not be read from stats afterwards. The statistics lists are separate members and remain
    // usable.
    model->SetRows(std::move(stats.Rows), std::move(stats.Names), Settings.Decimal_Places_Log_Detail,
                   Settings.Decimal_Places_Log_Statistics, DetailSortColumn, DetailSortOrder == "Ascending");
    FillList(statistics, stats.Statistics);
    FillList(projections, stats.Projections);
    if (all)
        FillList(lstvOtherStatistics, stats.OtherStatistics);
}

void TfrmLogGUI::lstvLogColumnClick(int column)
{
    const std::string caption = TCallLogModel::ColumnCaption(column);
    if (caption != DetailSortColumn) {
        DetailSortColumn = caption;
        DetailSortOrder = "Ascending";
    } else {
        DetailSortOrder = DetailSortOrder == "Ascending" ? "Descending" : "Ascending";
    }
    // Reorders the rows already in the model, without reading the file. Calls added to the log
    // since the last load appear only after a refresh.
    WithWaitCursor([this] { logModel->Sort(DetailSortColumn, DetailSortOrder == "Ascending"); });
}

void TfrmLogGUI::lstvLogDblClick()
{
    mnuDetailClick();
}

void TfrmLogGUI::mnuDetailClick()
{
    const QModelIndexList rows = lstvLog->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        klom::platform::services().dialogs->message(
            klom::platform::MessageKind::Warning,
            "You must select a Log Entry from the list before further details can be displayed.");
        return;
    }
    // The order of the selected rows is not fixed, so the smallest row number is looked for; with
    // rows 7, 3 and 5 selected the dialog gets 3.
    int first = rows.first().row();
    for (const QModelIndex& index : rows)
        first = std::min(first, index.row());
    TfrmCallLogFurtherDetails details(*logModel, first, this);
    details.exec();
}

void TfrmLogGUI::mnuPrintUsageClick()
{
    TCallLogOutput::PrintUsage(*lstvStatistics);
}

void TfrmLogGUI::mnuPrintStatisticsClick()
{
    // The menu's "Statistics" stands for the projections list; the usage list has an entry of its
    // own.
    TCallLogOutput::PrintStatistics(*lstvProjections);
}

void TfrmLogGUI::mnuPrintDetailClick()
{
    TCallLogOutput::PrintDetail(*logModel);
}

void TfrmLogGUI::mnuExportUsageClick()
{
    TCallLogOutput::ExportUsage(*lstvStatistics);
}

void TfrmLogGUI::mnuExportStatisticsClick()
{
    TCallLogOutput::ExportProjections(*lstvProjections);
}

void TfrmLogGUI::mnuExportDetailClick()
{
    const std::string filter = cboConnectoid->currentText().toStdString();
    // Unlike the print command, which hands over the model, this passes only the filter, with the
    // same default and the same cut as a load of the list.
    TCallLogOutput::ExportDetail(CutToCp1252Chars(filter.empty() ? std::string(AllConnectoids) : filter,
                                                  typCallLogInformation::NameRoom));
}

// Triggers the menu actions instead of calling their handlers, so a key and its menu entry share
// one enabled state and one path. Inserting and removing then behave as from the menu, with the
// question before a removal.
void TfrmLogGUI::lstvLogKeyUp(int key)
{
    // The editing commands run from the keys once they are offered.
    if (IsListRemoveKey(key) && mnuRemove->isEnabled())
        mnuRemove->trigger();
    else if (IsListInsertKey(key) && mnuInsert->isEnabled())
        mnuInsert->trigger();
}

// Turns a double click in either list into its detail command. Returning true ends the event
// there, so the view does not handle the double click itself.
bool TfrmLogGUI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstvLog->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Also on the empty part of the list, which then warns that no row is selected.
        QDialog::eventFilter(watched, event);
        lstvLogDblClick();
        // The second list is tested for null because the filter is already installed on the first
        // list's viewport before FormCreate makes the second.
        return true;
    } else if (lstvAutoWindowLog && watched == lstvAutoWindowLog->viewport() &&
               event->type() == QEvent::MouseButtonDblClick) {
        lstvAutoWindowLogDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// OK, Escape and the close button all end here, since QDialog sends accept and reject through
// done. FormClose runs before the base call hides the window, so the size is taken while it is
// still open, and the closed flag keeps the destructor from running it again.
void TfrmLogGUI::done(int result)
{
    if (!closed) {
        closed = true;
        FormClose();
    }
    QDialog::done(result);
}

void TfrmLogGUI::FormClose()
{
    {
        // The inner block ends the registry object before the main window gets its items back. The
        // size written is the outer one, matching what FormCreate hands to TOuterSize.
        TRegIniFile registry(KLOMRegistryKey);
        const QSize outer = OuterSize();
        registry.WriteInteger("", "Log_Window_Height", outer.height());
        registry.WriteInteger("", "Log_Window_Width", outer.width());
    }
    MainWindowItemsBack();
}

void TfrmLogGUI::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// Places every control by fixed offsets from the outer size, so it must run after each change of
// size or frame. At 600 x 450 the tab area is 504 x 359, the groups are 489 wide and the lists
// 472.
void TfrmLogGUI::FormResize()
{
    const QSize outer = OuterSize();
    const int W = outer.width();
    const int H = outer.height();
    statusBar->setGeometry(0, H - 48, W - 7, 19);
    pageLog->setGeometry(88, 4, W - 96, H - 91);
    listvSections->setGeometry(4, 4, 80, H - 91);
    cmdOK->setGeometry(W - 86, H - 78, 75, 25);

    const int pageWidth = pageLog->width();
    const int pageHeight = pageLog->height();
    const int groupWidth = pageWidth - 15;
    const int listWidth = groupWidth - 17;

    groupConnectoid->setGeometry(4, 2, groupWidth, 46);
    cboConnectoid->setGeometry(8, 17, listWidth, 22);
    groupStatistics->setGeometry(4, 50, groupWidth, 186);
    lstvStatistics->setGeometry(8, 17, listWidth, 80);
    lstvProjections->setGeometry(8, 100, listWidth, 80);
    // Starts below the two fixed groups and ends just above the buttons: with a page height of 359
    // it reaches 238 + 59 = 297, and the buttons start at 302. Changing one of these offsets means
    // changing the others.
    groupLog->setGeometry(4, 238, groupWidth, pageHeight - 300);
    lstvLog->setGeometry(8, 17, listWidth, groupLog->height() - 23);
    btnLogRefresh->setGeometry(4, pageHeight - 57, 75, 25);
    btnLogReset->setGeometry(84, pageHeight - 57, 75, 25);

    groupOtherStatistics->setGeometry(4, 2, groupWidth, pageHeight - 66);
    lstvOtherStatistics->setGeometry(8, 17, listWidth, groupOtherStatistics->height() - 23);
    btnOtherStatisticsRefresh->setGeometry(4, pageHeight - 57, 75, 25);

    // Widths follow the geometry set above, so these calls must come after it. For a list 472 wide
    // the shares apply to 468 pixels, which gives four columns of 117.
    SetColumnWidths(lstvStatistics, 4, {25, 25, 25, 25});
    SetColumnWidths(lstvProjections, 4, {20, 20, 20, 20, 20});
    // The seven visible shares add up to 100; the other seven columns are hidden but remain in the
    // model. At the least size the first one gets 21 per cent of 452, cut to 94 pixels.
    SetColumnWidths(lstvLog, 20, {21, 17, 13, 13, 13, 13, 10, 0, 0, 0, 0, 0, 0, 0});
    SetColumnWidths(lstvOtherStatistics, 20, {50, 50});

    groupAWStatistics->setGeometry(4, 2, groupWidth, 134);
    listvAWStatistics->setGeometry(8, 17, listWidth, 110);
    groupDetail->setGeometry(4, 138, groupWidth, pageHeight - 200);
    lstvAutoWindowLog->setGeometry(8, 17, listWidth, groupDetail->height() - 23);
    cmdRefresh->setGeometry(4, pageHeight - 57, 75, 25);
    cmdReset->setGeometry(84, pageHeight - 57, 75, 25);
    SetColumnWidths(listvAWStatistics, 20, {50, 50});
    SetColumnWidths(lstvAutoWindowLog, 20, {22, 15, 48, 15, 0, 0, 0, 0, 0});
}
