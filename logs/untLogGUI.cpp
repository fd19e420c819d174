#include "untLogGUI.h"

#include "untCallLogFurtherDetails.h"
#include "untCallLogModel.h"
#include "untCallLogStats.h"

#include "untCodepage.h"
#include "untLogFiles.h"
#include "untMainLink.h"
#include "untRegistry.h"
#include "untServices.h"
#include "untSettings.h"

#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <vector>

TfrmLogGUI* frmLogGUI = nullptr;

namespace {

constexpr int MinWidth = 600;
constexpr int MinHeight = 450;

template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QTreeWidget* ReportList(QWidget* parent, const char* name, std::initializer_list<const char*> columns,
                        bool columnClicks)
{
    auto* list = Named(new QTreeWidget(parent), name);
    QStringList captions;
    for (const char* c : columns)
        captions << QString::fromUtf8(c);
    list->setHeaderLabels(captions);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsClickable(columnClicks);
    list->header()->setSectionsMovable(false);
    return list;
}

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
    const int room = list->width() - margin;
    int column = 0;
    for (int p : percentages) {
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

void WithWaitCursor(const std::function<void()>& work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        work();
    } catch (const std::exception& e) {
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
    if (frmLogGUI == this)
        frmLogGUI = nullptr;
}

int TfrmLogGUI::Execute(QWidget* parent)
{
    TfrmLogGUI window(parent);
    frmLogGUI = &window;
    const int result = window.exec();
    frmLogGUI = nullptr;
    return result;
}

void TfrmLogGUI::FormCreate()
{
    setObjectName(QStringLiteral("frmLogGUI"));
    setWindowTitle(QStringLiteral("Logs"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(MinWidth, MinHeight);
    setProperty("helpContext", 9);
    // The column widths are shares of the window's width made for a small dialog font: the
    // desktop's sans at 8 points keeps the dates, costs and captions inside their columns.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    listvSections = Named(new QListWidget(this), "listvSections");
    listvSections->setViewMode(QListView::IconMode);
    listvSections->setIconSize(QSize(32, 32));
    listvSections->setMovement(QListView::Static);
    listvSections->setFlow(QListView::TopToBottom);
    listvSections->setWrapping(false);
    listvSections->setWordWrap(true);
    listvSections->setGridSize(QSize(74, 66));
    listvSections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listvSections->setSelectionMode(QAbstractItemView::SingleSelection);
    listvSections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listvSections->setStyleSheet(QStringLiteral("QListWidget#listvSections { background: #FFFFE1; }"));
    new QListWidgetItem(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Call"),
                        listvSections);
    new QListWidgetItem(style()->standardIcon(QStyle::SP_DesktopIcon), QStringLiteral("Auto Window"),
                        listvSections);
    connect(listvSections, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = listvSections->selectedItems();
        if (!selected.isEmpty())
            listvSectionsSelectItem(selected.first(), true);
    });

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
    connect(cboConnectoid, &QComboBox::activated, this, [this] { cboConnectoidClick(); });

    groupStatistics = Named(new QGroupBox(QStringLiteral("Statistics"), tabCall), "groupStatistics");
    lstvStatistics =
        ReportList(groupStatistics, "lstvStatistics", {"Usage", "Time (dd:hh:mm:ss)", "Cost", "Data"}, false);
    lstvProjections =
        ReportList(groupStatistics, "lstvProjections",
                   {"Projection", "Time (dd:hh:mm:ss)", "Cost (exc.)", "Cost (inc.)", "Data"}, false);

    groupLog = Named(new QGroupBox(tabCall), "groupLog");
    logModel = new TCallLogModel(this);
    lstvLog = Named(new QTableView(groupLog), "lstvLog");
    lstvLog->setModel(logModel);
    // A table without grid and row headers reads as a report list; unlike a tree it keeps
    // nothing per row, which a log of a million calls would feel.
    lstvLog->setShowGrid(false);
    lstvLog->setWordWrap(false);
    lstvLog->setTabKeyNavigation(false);
    lstvLog->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstvLog->verticalHeader()->hide();
    lstvLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    connect(lstvLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupDetail->popup(lstvLog->viewport()->mapToGlobal(at)); });
    lstvLog->installEventFilter(this);
    lstvLog->viewport()->installEventFilter(this);

    btnLogRefresh = Named(new QPushButton(QStringLiteral("&Refresh"), tabCall), "btnLogRefresh");
    btnLogReset = Named(new QPushButton(QStringLiteral("Re&set"), tabCall), "btnLogReset");
    btnLogRefresh->setAutoDefault(false);
    btnLogReset->setAutoDefault(false);
    connect(btnLogRefresh, &QPushButton::clicked, this, [this] { btnLogRefreshClick(); });
    connect(btnLogReset, &QPushButton::clicked, this, [this] { btnLogResetClick(); });

    groupOtherStatistics =
        Named(new QGroupBox(QStringLiteral("General"), tabStatistics), "groupOtherStatistics");
    lstvOtherStatistics = ReportList(groupOtherStatistics, "lstvOtherStatistics", {"Entry", "Value"}, false);
    btnOtherStatisticsRefresh =
        Named(new QPushButton(QStringLiteral("&Refresh"), tabStatistics), "btnOtherStatisticsRefresh");
    btnOtherStatisticsRefresh->setAutoDefault(false);
    connect(btnOtherStatisticsRefresh, &QPushButton::clicked, this,
            [this] { btnOtherStatisticsRefreshClick(); });

    cmdOK = Named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });

    statusBar = Named(new QStatusBar(this), "statusBar");
    statusBar->setSizeGripEnabled(false);

    // The pop-up menu of the detail list. The editing, printing and exporting commands are
    // not offered yet and stay disabled.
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
    for (QAction* later :
         {mnuInsert, mnuProperties, mnuRemove, mnuAdjuster, mnuPrintUsage, mnuPrintStatistics, mnuPrintDetail,
          mnuExportUsage, mnuExportProjections, mnuExportDetail})
        later->setEnabled(false);

    // The stored outer size; one larger than the screen gives the least size.
    TRegIniFile registry(KLOMRegistryKey);
    int w = registry.ReadInteger("", "Log_Window_Width", MinWidth);
    int h = registry.ReadInteger("", "Log_Window_Height", MinHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(w, h);
    if (w > screenSize.width())
        w = MinWidth;
    if (h > screenSize.height())
        h = MinHeight;
    outerSize = QSize(w, h);
    resize(w, h);
}

QSize TfrmLogGUI::OuterSize() const
{
    if (!frameApplied)
        return size();
    const QMargins m = windowHandle()->frameMargins();
    return size() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TfrmLogGUI::ApplyOuterSize()
{
    // The window's size and the layout's offsets are outer ones, as the window manager draws
    // the window; where it gives no frame the outer size is the inner one. The frame is known
    // only some events after the window is shown; a frame that cannot be one (seen while the
    // window manager takes the window on) is waited out.
    const QWindow* handle = windowHandle();
    if (frameApplied || !shownOnce || !handle)
        return;
    const QMargins m = handle->frameMargins();
    const auto plausible = [](int side) { return side >= 0 && side <= 100; };
    if (m.isNull() || !plausible(m.left()) || !plausible(m.top()) || !plausible(m.right()) ||
        !plausible(m.bottom()))
        return;
    frameApplied = true;
    const QSize frame(m.left() + m.right(), m.top() + m.bottom());
    setMinimumSize(QSize(MinWidth, MinHeight) - frame);
    resize(outerSize - frame);
    FormResize();
}

bool TfrmLogGUI::event(QEvent* event)
{
    ApplyOuterSize();
    return QDialog::event(event);
}

void TfrmLogGUI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce)
        return;
    shownOnce = true;
    ApplyOuterSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmLogGUI::FormShow()
{
    // Selecting "Call" loads the log while the filter combo is still empty: the first load
    // shows every connectoid.
    listvSections->setCurrentRow(0);

    if (Settings.Show_Digital_Display != 2 && MainWindowLink && MainWindowLink->Connected())
        MainWindowLink->ShowDigitalDisplay();

    const QSignalBlocker blocker(cboConnectoid);
    cboConnectoid->clear();
    cboConnectoid->addItem(QString::fromUtf8(AllConnectoids.data(), AllConnectoids.size()));
    for (const auto& name : DialUpEntries(true))
        cboConnectoid->addItem(QString::fromStdString(name));
    cboConnectoid->setCurrentIndex(0);

    raise();
    activateWindow();
}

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
    if (MainWindowLink) {
        MainWindowLink->SetAutoHideEnabled(false);
        MainWindowLink->SetWindowMenuItemsEnabled(false);
    }
    if (call)
        btnLogRefreshClick();
}

void TfrmLogGUI::btnLogRefreshClick()
{
    const std::string filter = cboConnectoid->currentText().toStdString();
    ShowCallLog(filter.empty() ? std::string(AllConnectoids) : filter);
}

void TfrmLogGUI::btnOtherStatisticsRefreshClick()
{
    btnLogRefreshClick();
}

void TfrmLogGUI::cboConnectoidClick()
{
    ShowCallLog(cboConnectoid->currentText().toStdString());
}

void TfrmLogGUI::ShowCallLog(const std::string& filter)
{
    WithWaitCursor([this, &filter] {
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
    return klom::platform::services().folders->programFolder() + "Logs/log.bin";
}

void TfrmLogGUI::LoadCallLog(const std::string& Filter, QTableView* detail, QTreeWidget* statistics,
                             QTreeWidget* projections)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    auto* model = static_cast<TCallLogModel*>(detail->model());
    model->Clear();
    statistics->clear();
    projections->clear();
    const bool all = Filter == AllConnectoids;
    if (all)
        lstvOtherStatistics->clear();
    if (isVisible())
        repaint();

    TCallLogStatistics stats(Filter, DialUpEntries(false), Settings.Decimal_Places_Log_Statistics);
    // Record by record: a log of a million calls is never held whole, only its shown rows.
    const std::size_t total =
        ForEachCallRecord(CallLogFile(), [&stats](std::size_t index, const typCallLogInformation& record) {
            stats.Add(static_cast<std::uint32_t>(index + 1), record);
        });
    stats.Finish(klom::platform::services().clock->now(), static_cast<std::uint32_t>(total));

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
    int first = rows.first().row();
    for (const QModelIndex& index : rows)
        first = std::min(first, index.row());
    TfrmCallLogFurtherDetails details(*logModel, first, this);
    details.exec();
}

void TfrmLogGUI::lstvLogKeyUp(int key)
{
    // The editing commands run from the keys once they are offered.
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && mnuRemove->isEnabled())
        mnuRemove->trigger();
    else if (key == Qt::Key_Insert && mnuInsert->isEnabled())
        mnuInsert->trigger();
}

bool TfrmLogGUI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstvLog && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            lstvLogKeyUp(key->key());
    } else if (watched == lstvLog->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Also on the empty part of the list, which then warns that no row is selected.
        QDialog::eventFilter(watched, event);
        lstvLogDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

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
        TRegIniFile registry(KLOMRegistryKey);
        const QSize outer = OuterSize();
        registry.WriteInteger("", "Log_Window_Height", outer.height());
        registry.WriteInteger("", "Log_Window_Width", outer.width());
    }
    if (MainWindowLink) {
        if (Settings.Intelligent_Display != 0 && Settings.Show_Digital_Display != 2)
            MainWindowLink->SetAutoHideEnabled(true);
        MainWindowLink->SetWindowMenuItemsEnabled(true);
    }
}

void TfrmLogGUI::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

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
    groupLog->setGeometry(4, 238, groupWidth, pageHeight - 300);
    lstvLog->setGeometry(8, 17, listWidth, groupLog->height() - 23);
    btnLogRefresh->setGeometry(4, pageHeight - 57, 75, 25);
    btnLogReset->setGeometry(84, pageHeight - 57, 75, 25);

    groupOtherStatistics->setGeometry(4, 2, groupWidth, pageHeight - 66);
    lstvOtherStatistics->setGeometry(8, 17, listWidth, groupOtherStatistics->height() - 23);
    btnOtherStatisticsRefresh->setGeometry(4, pageHeight - 57, 75, 25);

    SetColumnWidths(lstvStatistics, 4, {25, 25, 25, 25});
    SetColumnWidths(lstvProjections, 4, {20, 20, 20, 20, 20});
    SetColumnWidths(lstvLog, 20, {21, 17, 13, 13, 13, 13, 10, 0, 0, 0, 0, 0, 0, 0});
    SetColumnWidths(lstvOtherStatistics, 20, {50, 50});
}
