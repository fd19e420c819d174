#include "untWebNotifyPages.h"

#include "platform/Services.h"
#include "untCodepage.h"
#include "untColumns.h"
#include "untNotifyState.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"
#include "untWebNotifyTexts.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using klom::platform::MessageKind;
using klom::platform::services;

namespace {

// Column order of the favourites list.
enum FavouriteColumn { ColMark, ColCategory, ColTitle, ColURL, ColFilename };

// The program's strings hold UTF-8, which is what fromStdString decodes; text in another code page
// must be converted before it comes here.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    // In a dialog an auto-default button can take the Enter key. With this off, Enter in another
    // control does not start a scan or a run.
    b->setAutoDefault(false);
    return b;
}

// The hourglass while the disk or the list is busy.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each instance must live in a scope that ends with
    // the slow work. Nested instances are fine, as each removes just its own entry.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice for one set, taking away an hourglass that belongs to
    // an outer scope.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A group filling its page (or host), with its layout.
QVBoxLayout* pageGroup(QWidget* page, QGroupBox*& group, const char* name, const char* caption)
{
    // The page must not have a layout yet, because Qt refuses a second one. The group is handed
    // back through the reference, while the returned layout is the one inside the group, where the
    // caller adds the list and then the buttons.
    auto* pageLayout = new QVBoxLayout(page);
    group = new QGroupBox(QString::fromUtf8(caption), page);
    group->setObjectName(name);
    pageLayout->addWidget(group);
    return new QVBoxLayout(group);
}

// A report list: whole rows, no editing, clickable headers.
QTreeWidget* reportList(QGroupBox* group, QVBoxLayout* layout, const char* name, const QStringList& headers,
                        QAbstractItemView::SelectionMode selection)
{
    auto* list = new QTreeWidget(group);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(selection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(headers);
    // Only the click signal is wanted. Qt's own sorting is never switched on, as it would move
    // items without moving the vector behind them and break the match between positions and rows.
    list->header()->setSectionsClickable(true);
    // A stretched last section would override the width worked out for it from the column shares.
    list->header()->setStretchLastSection(false);
    // The state column keeps its 20 pixels whatever the style's least section.
    list->header()->setMinimumSectionSize(0);
    layout->addWidget(list);
    return list;
}

// A row of buttons under a list: the first on the left, the others on the right.
void buttonRow(QVBoxLayout* layout, QPushButton* left, std::initializer_list<QPushButton*> right)
{
    auto* row = new QHBoxLayout;
    row->addWidget(left);
    row->addStretch(1);
    for (QPushButton* b : right)
        row->addWidget(b);
    layout->addLayout(row);
}

} // namespace

TWebNotifyPages::TWebNotifyPages(QWidget* form, QWidget* tabAutoNotify, QWidget* tabResultsWebNotify,
                                 QWidget* autoExcludeHost)
    : QObject(form), form_(form), tabResults_(tabResultsWebNotify), run_(new TWebNotifyRun(this))
{
    // The favourites.
    auto* groupLayout = pageGroup(tabAutoNotify, groupFavourites, "groupFavourites", "Favourites");
    lstvWebNotify =
        reportList(groupFavourites, groupLayout, "lstvWebNotify",
                   {"-", "Category", "Title", "URL", "Filename"}, QAbstractItemView::ExtendedSelection);
    btnWebNotifyRefresh = button(groupFavourites, "btnWebNotifyRefresh", "&Refresh");
    btnInclude = button(groupFavourites, "btnInclude", "&Include");
    btnExclude = button(groupFavourites, "btnExclude", "&Exclude");
    btnWebNotifyGo = button(groupFavourites, "btnWebNotifyGo", "&Go");
    buttonRow(groupLayout, btnWebNotifyRefresh, {btnInclude, btnExclude, btnWebNotifyGo});

    connect(btnWebNotifyRefresh, &QPushButton::clicked, this, [this] { btnWebNotifyRefreshClick(); });
    connect(btnInclude, &QPushButton::clicked, this, [this] { btnIncludeClick(); });
    connect(btnExclude, &QPushButton::clicked, this, [this] { btnExcludeClick(); });
    connect(lstvWebNotify, &QTreeWidget::itemDoubleClicked, this, [this] { lstvWebNotifyDblClick(); });
    connect(lstvWebNotify->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lstvWebNotifyColumnClick(column); });

    connect(btnWebNotifyGo, &QPushButton::clicked, this, [this] { btnWebNotifyGoClick(); });

    // The results.
    auto* resultsGroupLayout =
        pageGroup(tabResultsWebNotify, groupWebNotifyResults, "groupWebNotifyResults", "Results");
    lstvWebNotifyResults = reportList(
        groupWebNotifyResults, resultsGroupLayout, "lstvWebNotifyResults",
        {"-", "Title", "Size", "Retries", "Last Updated", "Frames", "", "URL", "Filename", "*", "Parent URL"},
        QAbstractItemView::SingleSelection);
    btnShowInBrowser = button(groupWebNotifyResults, "btnShowInBrowser", "&Show Results In Browser");
    btnWebNotifyResultsContinue = button(groupWebNotifyResults, "btnWebNotifyResultsContinue", "&Continue");
    btnWebNotifyStop = button(groupWebNotifyResults, "btnWebNotifyStop", "&Stop");
    buttonRow(resultsGroupLayout, btnShowInBrowser, {btnWebNotifyResultsContinue, btnWebNotifyStop});
    btnShowInBrowser->setEnabled(false);
    btnWebNotifyResultsContinue->setEnabled(false);
    btnWebNotifyStop->setEnabled(false);
    connect(btnShowInBrowser, &QPushButton::clicked, this, [this] { btnShowInBrowserClick(); });
    connect(btnWebNotifyResultsContinue, &QPushButton::clicked, this,
            [this] { btnWebNotifyResultsContinueClick(); });
    connect(btnWebNotifyStop, &QPushButton::clicked, this, [this] { btnWebNotifyStopClick(); });
    connect(lstvWebNotifyResults->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lstvWebNotifyResultsColumnClick(column); });

    // The pop-up menu of both lists.
    popupWebNotify = new QMenu(form);
    popupWebNotify->setObjectName("popupWebNotify");
    mnuWebNotifyOpenPageInBrowser = popupWebNotify->addAction(QStringLiteral("&Open Page In Browser"));
    mnuWebNotifyOpenPageInBrowser->setObjectName("mnuWebNotifyOpenPageInBrowser");
    popupWebNotify->addSeparator();
    mnuViewLastResults = popupWebNotify->addAction(QStringLiteral("&View Last Results"));
    mnuViewLastResults->setObjectName("mnuViewLastResults");
    popupWebNotify->addSeparator();
    mnuReset = popupWebNotify->addAction(QStringLiteral("&Reset"));
    mnuReset->setObjectName("mnuReset");
    connect(mnuWebNotifyOpenPageInBrowser, &QAction::triggered, this,
            [this] { mnuWebNotifyOpenPageInBrowserClick(); });
    connect(mnuViewLastResults, &QAction::triggered, this, [this] { mnuViewLastResultsClick(); });
    connect(mnuReset, &QAction::triggered, this, [this] { mnuResetClick(); });
    for (QTreeWidget* list : {lstvWebNotify, lstvWebNotifyResults}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { popupWebNotify->popup(list->viewport()->mapToGlobal(at)); });
    }

    lstvWebNotify->installEventFilter(this);
    lstvWebNotifyResults->installEventFilter(this);
    static const QStyle::StandardPixmap images[] = {QStyle::SP_FileIcon,       QStyle::SP_BrowserReload,
                                                    QStyle::SP_ArrowDown,      QStyle::SP_ArrowUp,
                                                    QStyle::SP_DialogNoButton, QStyle::SP_MessageBoxWarning,
                                                    QStyle::SP_DialogYesButton};
    for (std::size_t i = 0; i < resultImages_.size(); ++i)
        resultImages_[i] = QApplication::style()->standardIcon(images[i]);
    run_->onRowChanged = [this](int row) { ShowResults(row); };
    run_->onTurn = [this] { UpdateResultsCaption(); };

    // The auto-excludes.
    auto* excludeLayout = pageGroup(autoExcludeHost, groupAutoExclude, "groupAutoExclude", "Auto Exclude");
    autoExcludeHost->layout()->setContentsMargins(0, 0, 0, 0);
    lstAutoExclude = new QListWidget(groupAutoExclude);
    lstAutoExclude->setObjectName("lstAutoExclude");
    excludeLayout->addWidget(lstAutoExclude);
    btnAutoExcludeDefaults = button(groupAutoExclude, "btnAutoExcludeDefaults", "&Defaults");
    btnAutoExcludeInsert = button(groupAutoExclude, "btnAutoExcludeInsert", "&Insert");
    btnAutoExcludeRemove = button(groupAutoExclude, "btnAutoExcludeRemove", "&Remove");
    buttonRow(excludeLayout, btnAutoExcludeDefaults, {btnAutoExcludeInsert, btnAutoExcludeRemove});
    connect(btnAutoExcludeDefaults, &QPushButton::clicked, this, [this] { btnAutoExcludeDefaultsClick(); });
    connect(btnAutoExcludeInsert, &QPushButton::clicked, this, [this] { btnAutoExcludeInsertClick(); });
    connect(btnAutoExcludeRemove, &QPushButton::clicked, this, [this] { btnAutoExcludeRemoveClick(); });
}

TWebNotifyPages::~TWebNotifyPages()
{
    // A check of thousands of favourites leaves its rows and the lists' items as many small
    // blocks spread over the heap, which the allocator keeps when they are freed. Once the whole
    // window has gone (at the next turn of the event loop) the free pages go back to the
    // system, so that closing the window gives back what the check took.
#ifdef __GLIBC__
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] { malloc_trim(0); });
#endif
}

// Sets the sort orders back to their defaults each time the section is chosen. The fields must be
// set before the refresh, which sorts by them. Column names are compared with header captions, so
// they must match the header labels exactly.
void TWebNotifyPages::SectionSelected()
{
    WebNotifySortColumn = "Category";
    WebNotifySortOrder = "Ascending";
    run_->ResultsSortColumn = "-";
    run_->ResultsSortOrder = "Descending";
    btnWebNotifyRefreshClick();
}

void TWebNotifyPages::btnWebNotifyRefreshClick()
{
    BusyCursor busy;
    lstvWebNotify->clear();
    // The scan blocks the event loop, so a normal update would not be painted until it ended.
    // repaint() draws the emptied list at once.
    lstvWebNotify->repaint();
    rows_ = ScanFavourites(Settings.URL_Folder_Location);
    SortRows();
    ShowRows();
}

void TWebNotifyPages::SortRows()
{
    SortFavourites(rows_, WebNotifySortColumn, WebNotifySortOrder);
}

void TWebNotifyPages::ShowRowsSorted()
{
    // The list keeps its sort order through every change of a mark, and the selection follows
    // its rows to their new places.
    std::vector<bool> chosen(rows_.size(), false);
    for (int index : SelectedRows())
        chosen[static_cast<std::size_t>(index)] = true;
    const std::vector<std::size_t> from = SortFavourites(rows_, WebNotifySortColumn, WebNotifySortOrder);
    std::vector<int> again;
    for (std::size_t i = 0; i < from.size(); ++i)
        if (chosen[from[i]])
            again.push_back(static_cast<int>(i));
    ShowRows(again);
}

void TWebNotifyPages::ShowRows(const std::vector<int>& selectRows)
{
    static const QIcon included = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    static const QIcon excluded = QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
    lstvWebNotify->setUpdatesEnabled(false);
    lstvWebNotify->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TFavouriteRow& row = rows_[i];
        auto* item = new QTreeWidgetItem;
        item->setText(ColMark, q(row.Caption));
        item->setIcon(ColMark, row.Excluded() ? excluded : included);
        item->setText(ColCategory, q(row.Category));
        item->setText(ColTitle, q(row.Title));
        item->setText(ColURL, q(row.URL));
        item->setText(ColFilename, q(row.Filename));
        item->setData(ColMark, Qt::UserRole, static_cast<int>(i));
        items.push_back(item);
    }
    lstvWebNotify->addTopLevelItems(items);
    // The selection goes back as runs of neighbouring rows in one call: row by row, each row
    // would be merged into all the ranges selected before it.
    std::vector<int> chosen;
    for (int row : selectRows)
        if (row >= 0 && row < items.size())
            chosen.push_back(row);
    std::sort(chosen.begin(), chosen.end());
    QItemSelection selection;
    QAbstractItemModel* model = lstvWebNotify->model();
    for (std::size_t first = 0; first < chosen.size();) {
        std::size_t last = first;
        while (last + 1 < chosen.size() && chosen[last + 1] <= chosen[last] + 1)
            ++last;
        selection.select(model->index(chosen[first], 0), model->index(chosen[last], 0));
        first = last + 1;
    }
    if (!selection.isEmpty())
        lstvWebNotify->selectionModel()->select(selection,
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    lstvWebNotify->setUpdatesEnabled(true);

    // Results: "-" keeps 20 pixels; the hidden columns stay at 0.
    const std::vector<int> results =
        ColumnShareWidths({40, 10, 10, 23, 10, 0, 0, 0, 7, 0}, lstvWebNotifyResults->width(), 41);
    lstvWebNotifyResults->setUpdatesEnabled(false);
    lstvWebNotifyResults->setColumnWidth(0, 20);
    for (int c = 0; c < 10; ++c) {
        lstvWebNotifyResults->setColumnWidth(c + 1, results[static_cast<std::size_t>(c)]);
        lstvWebNotifyResults->setColumnHidden(c + 1, results[static_cast<std::size_t>(c)] == 0);
    }
    lstvWebNotifyResults->setUpdatesEnabled(true);
}

// Returns positions in ascending order, so front() is the topmost selected row whatever order the
// user clicked in. Each one is a valid index into rows_ as long as the list has been redrawn since
// rows_ last changed.
std::vector<int> TWebNotifyPages::SelectedRows() const
{
    std::vector<int> selected;
    for (int i = 0; i < lstvWebNotify->topLevelItemCount(); ++i)
        if (lstvWebNotify->topLevelItem(i)->isSelected())
            selected.push_back(i);
    return selected;
}

// Returns copies, so marking or rescanning the favourites during a run does not alter the rows
// that run was given.
std::vector<TFavouriteRow> TWebNotifyPages::IncludedRows() const
{
    std::vector<TFavouriteRow> included;
    for (const auto& row : rows_)
        if (!row.Excluded())
            included.push_back(row);
    return included;
}

void TWebNotifyPages::ShowCapacityWarning()
{
    services().dialogs->message(
        MessageKind::Warning,
        std::string("The Web Notification section has a maximum capacity of ") +
            std::to_string(typExcludeURLTable::Capacity) + " exclude entries." + ParagraphBreak +
            "To add another exclude entry you will need to remove an existing entry first.");
}

void TWebNotifyPages::ExcludeSelected()
{
    const std::vector<int> selected = SelectedRows();
    bool capacityReached = false;
    // The count of excluded rows kept as the marks change: a row adds to it only when it was
    // included and is not auto-excluded, so it is the count a recount of the list would give,
    // without a pass over the whole list for each selected row.
    int excluded = CountExcluded(rows_);
    for (int index : selected) {
        TFavouriteRow& row = rows_[static_cast<std::size_t>(index)];
        // A row already excluded is set again only while there is room, like any other.
        if (excluded < typExcludeURLTable::Capacity) {
            if (!row.Excluded() && !IsAutoExcluded(row.Filename))
                ++excluded;
            row.SetExcluded(true);
        } else {
            capacityReached = true;
        }
    }
    ShowRowsSorted();
    if (capacityReached)
        ShowCapacityWarning();
}

void TWebNotifyPages::IncludeSelected()
{
    const std::vector<int> selected = SelectedRows();
    for (int index : selected)
        rows_[static_cast<std::size_t>(index)].SetExcluded(false);
    ShowRowsSorted();
}

void TWebNotifyPages::btnExcludeClick()
{
    if (SelectedRows().empty()) {
        services().dialogs->message(MessageKind::Warning,
                                    "You must select a Web Notification Entry from the list "
                                    "above before you can exclude a site.");
        return;
    }
    // With the table already full nothing is changed. A selection that fits only in part passes
    // this test and is dealt with row by row in ExcludeSelected.
    if (CountExcluded(rows_) >= typExcludeURLTable::Capacity) {
        ShowCapacityWarning();
        return;
    }
    ExcludeSelected();
}

void TWebNotifyPages::btnIncludeClick()
{
    if (SelectedRows().empty()) {
        services().dialogs->message(MessageKind::Warning,
                                    "You must select a Web Notification Entry from the list "
                                    "above before you can include a site.");
        return;
    }
    IncludeSelected();
}

void TWebNotifyPages::lstvWebNotifyDblClick()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    // The topmost selected row decides the direction for the whole selection: if it is excluded,
    // all selected rows become included, otherwise all are excluded as far as the capacity allows.
    if (rows_[static_cast<std::size_t>(selected.front())].Excluded()) {
        IncludeSelected();
        return;
    }
    if (CountExcluded(rows_) >= typExcludeURLTable::Capacity) {
        ShowCapacityWarning();
        return;
    }
    ExcludeSelected();
}

void TWebNotifyPages::lstvWebNotifyColumnClick(int column)
{
    const QString caption = lstvWebNotify->headerItem()->text(column);
    const std::string name = caption.toStdString();
    if (name == WebNotifySortColumn) {
        WebNotifySortOrder = WebNotifySortOrder == "Ascending" ? "Descending" : "Ascending";
    } else {
        WebNotifySortColumn = name;
        WebNotifySortOrder = "Ascending";
    }
    ShowRowsSorted();
}

void TWebNotifyPages::FillAutoExcludeList()
{
    BusyCursor busy;
    lstAutoExclude->clear();
    // Slots count from 1 and the list ends at the first empty one. List row r therefore stands for
    // slot r + 1, which holds only while the used slots have no gap.
    for (int i = 1; i <= typAutoExcludeTable::Capacity && !AutoExcludes[i].empty(); ++i)
        lstAutoExclude->addItem(q(AutoExcludes[i]));
}

void TWebNotifyPages::btnAutoExcludeInsertClick()
{
    const int slot = FindFreeAutoExcludeSlot();
    // Slot numbers start at 1, which leaves 0 free to mean that the table is full.
    if (slot == 0) {
        services().dialogs->message(
            MessageKind::Warning,
            std::string("The auto exclude section has a maximum capacity of ") +
                std::to_string(typAutoExcludeTable::Capacity) + " entries." + ParagraphBreak +
                "To add another auto exclude entry you will need to remove an existing entry first.");
        return;
    }
    // This variable outlives the call. Clearing it first keeps a cancelled box from storing the
    // previous answer again; an empty answer is likewise not stored.
    AutoExcludeInput.clear();
    if (auto answer = services().dialogs->inputBox("Insert Auto Exclude", "Auto Exclude Entry", ""))
        AutoExcludeInput = *answer;
    if (!AutoExcludeInput.empty())
        AutoExcludes[slot] = AutoExcludeInput;
    FillAutoExcludeList();
    btnWebNotifyRefreshClick();
}

void TWebNotifyPages::btnAutoExcludeRemoveClick()
{
    const int row = lstAutoExclude->currentRow();
    // A list can keep a current row that is no longer selected, so the selection is tested as well
    // as the row number.
    if (row < 0 || !lstAutoExclude->currentItem() || !lstAutoExclude->currentItem()->isSelected()) {
        services().dialogs->message(
            MessageKind::Warning,
            "You must select an Auto Exclude Entry from the list above before it can be "
            "removed.");
        return;
    }
    // List rows count from 0 and slots from 1: the third line, row 2, is slot 3.
    DeleteAutoExclude(row + 1);
    FillAutoExcludeList();
    btnWebNotifyRefreshClick();
}

void TWebNotifyPages::btnAutoExcludeDefaultsClick()
{
    if (!services().dialogs->message(MessageKind::Confirmation,
                                     "Are you sure you want to reset the auto exclude entries?"))
        return;
    // Replaces the entries in memory; they are written when SaveAutoExcludes is called.
    SetDefaultAutoExcludes();
    FillAutoExcludeList();
}

// A cancelled or empty answer leaves both the field and the setting as they were. The field may be
// null, in which case only the setting changes. The favourites are not rescanned here.
void TWebNotifyPages::ChooseFavouritesFolder(QLineEdit* txtURLFolderLocation)
{
    const auto folder =
        services().dialogs->folderName("Please specify a directory", Settings.URL_Folder_Location);
    if (!folder || folder->empty())
        return;
    if (txtURLFolderLocation)
        txtURLFolderLocation->setText(q(*folder));
    Settings.URL_Folder_Location = *folder;
}

void TWebNotifyPages::SaveNotifyResults()
{
    std::vector<TNotifyUpdate> updates;
    // Only rows that ended with picture 6, the last one in ShowResults' table, have their values
    // stored; the others add nothing to the saved update list.
    for (const auto& row : run_->Rows())
        if (row.Image == 6)
            updates.push_back({row.URL, row.LastUpdated, row.Size, row.Frames});
    SaveNotifySections(updates);
}

void TWebNotifyPages::SaveExcludes()
{
    // The write takes no rows of its own, so the marks must be collected from rows_ first.
    CollectExcludeURLs(rows_);
    WriteExcludeURLs();
}

void TWebNotifyPages::SaveAutoExcludes()
{
    WriteAutoExcludes();
}

void TWebNotifyPages::btnWebNotifyStopClick()
{
    // Stop, and the window's closing, also drop a Go or Continue still waiting for the stopped
    // run: nothing starts once the window has gone.
    pendingStart_ = PendingStart::None;
    run_->Stop();
    // Go and Continue become available while the stopped run may still be settling; pressed then,
    // they are remembered in pendingStart_. With frame pages being followed, Continue stays off
    // and only a fresh Go is offered.
    if (!Settings.Recurse_Frame_Pages)
        btnWebNotifyResultsContinue->setEnabled(true);
    btnWebNotifyGo->setEnabled(true);
}

void TWebNotifyPages::btnWebNotifyGoClick()
{
    // A new run starts only once the last one has ended: pressed after Stop while the stopped
    // run still waits for its aborted requests, Go waits for them and then starts.
    if (run_->Running()) {
        if (run_->StopRequested())
            pendingStart_ = PendingStart::Go;
        return;
    }
    PrepareResults();
    RunChecks();
}

void TWebNotifyPages::PrepareResults()
{
    btnWebNotifyGo->setEnabled(false);
    {
        // The inner block takes the hourglass away before the page changes and the checks begin,
        // so the user sees a normal cursor during the run.
        BusyCursor busy;
        lstvWebNotifyResults->clear();
        // A header click would sort the run's rows while they are being built, so the headers are
        // dead until that is done.
        lstvWebNotifyResults->header()->setSectionsClickable(false);
        run_->PrepareWebNotifyResults(IncludedRows());
        lstvWebNotifyResults->header()->setSectionsClickable(true);
    }
    // A tab page's parent is the tab widget's internal stack, and the stack's parent is the tab
    // widget itself, hence two steps up. If the page sits elsewhere the cast gives null and no
    // page is switched.
    if (auto* pages = qobject_cast<QTabWidget*>(
            tabResults_->parentWidget() ? tabResults_->parentWidget()->parentWidget() : nullptr))
        pages->setCurrentWidget(tabResults_);
}

// Unlike Go, this skips PrepareResults, so the run works on with the result rows it already has.
// Pressed during a run that has not been stopped, it does nothing.
void TWebNotifyPages::btnWebNotifyResultsContinueClick()
{
    if (run_->Running()) {
        if (run_->StopRequested())
            pendingStart_ = PendingStart::Continue;
        return;
    }
    RunChecks();
}

void TWebNotifyPages::RunChecks()
{
    RunOnce();
    // A Go or Continue pressed while the stopped run was settling its requests starts now,
    // from here, where no run's loop is under way any more.
    while (pendingStart_ != PendingStart::None) {
        // The request is copied and cleared before the next run, because clicks during that run
        // may set it again and must not be wiped afterwards. If both buttons were pressed while
        // waiting, the later one counts.
        const PendingStart start = pendingStart_;
        pendingStart_ = PendingStart::None;
        if (start == PendingStart::Go) {
            PrepareResults();
        }
        RunOnce();
    }
}

// Does not return until the run has ended, so the lines after RunWebNotifyChecks see the final
// rows. The report is written only when at least one result counts as updated; otherwise the files
// of an earlier run stay in place.
void TWebNotifyPages::RunOnce()
{
    btnWebNotifyResultsContinue->setEnabled(false);
    btnShowInBrowser->setEnabled(false);
    btnWebNotifyStop->setEnabled(true);
    run_->RunWebNotifyChecks();
    btnWebNotifyStop->setEnabled(false);
    UpdateResultsCaption();
    if (run_->CountUpdatedResults() > 0) {
        WriteWebNotifyReport();
        btnShowInBrowser->setEnabled(true);
    } else {
        btnShowInBrowser->setEnabled(false);
    }
}

void TWebNotifyPages::ShowResults(int row)
{
    const auto& rows = run_->Rows();
    // Every row shows one of the seven shared images: a row holds a reference to it, not a
    // copy of its pixmaps, and its icon is set only when its state changes.
    auto fill = [&](QTreeWidgetItem* item, const TResultRow& r) {
        const int image = std::clamp(r.Image, 0, 6);
        const QVariant shownImage = item->data(0, Qt::UserRole);
        if (!shownImage.isValid() || shownImage.toInt() != image) {
            item->setIcon(0, resultImages_[static_cast<std::size_t>(image)]);
            item->setData(0, Qt::UserRole, image);
        }
        item->setText(0, q(r.Caption));
        item->setText(1, q(r.Title));
        item->setText(2, q(r.Size));
        item->setText(3, q(r.Retries));
        item->setText(4, q(r.LastUpdated));
        item->setText(5, q(r.Frames));
        item->setText(6, q(r.Activity));
        item->setText(7, q(r.URL));
        item->setText(8, q(r.Filename));
        item->setText(9, q(r.Parent));
        item->setText(10, q(r.ParentURL));
    };
    if (row >= 0 && row < lstvWebNotifyResults->topLevelItemCount() &&
        static_cast<std::size_t>(row) < rows.size()) {
        fill(lstvWebNotifyResults->topLevelItem(row), rows[static_cast<std::size_t>(row)]);
        return;
    }
    lstvWebNotifyResults->setUpdatesEnabled(false);
    while (lstvWebNotifyResults->topLevelItemCount() > static_cast<int>(rows.size()))
        delete lstvWebNotifyResults->takeTopLevelItem(lstvWebNotifyResults->topLevelItemCount() - 1);
    while (lstvWebNotifyResults->topLevelItemCount() < static_cast<int>(rows.size()))
        lstvWebNotifyResults->addTopLevelItem(new QTreeWidgetItem);
    for (std::size_t i = 0; i < rows.size(); ++i)
        fill(lstvWebNotifyResults->topLevelItem(static_cast<int>(i)), rows[i]);
    lstvWebNotifyResults->setUpdatesEnabled(true);
}

void TWebNotifyPages::UpdateResultsCaption()
{
    groupWebNotifyResults->setTitle(q(ResultsCaption(run_->Rows())));
}

void TWebNotifyPages::lstvWebNotifyResultsColumnClick(int column)
{
    const std::string caption = lstvWebNotifyResults->headerItem()->text(column).toStdString();
    // The choice is stored even during a run; only the sorting and redrawing are left out then.
    if (caption != run_->ResultsSortColumn) {
        run_->ResultsSortColumn = caption;
        run_->ResultsSortOrder = "Ascending";
    } else {
        run_->ResultsSortOrder = run_->ResultsSortOrder == "Ascending" ? "Descending" : "Ascending";
    }
    // During a run the rows keep their places (their numbers name their requests).
    if (run_->Running())
        return;
    run_->SortRows();
    ShowResults(-1);
}

void TWebNotifyPages::WriteWebNotifyReport()
{
    // File names are appended directly, so programFolder() has to end with a separator here and in
    // the methods that open the report.
    const std::string folder = services().folders->programFolder();
    std::string error;
    services().folders->replaceFile(folder + "notify_main.htm", NotifyMainText(), error);
    // In the code page of the run log, as the titles were read from the shortcut files' names.
    services().folders->replaceFile(folder + "notify_toc.htm", Utf8ToCp1252(NotifyTocText(run_->Rows())),
                                    error);
}

void TWebNotifyPages::btnShowInBrowserClick()
{
    OpenWithShell(0, services().folders->programFolder() + "notify_main.htm", "");
}

void TWebNotifyPages::mnuViewLastResultsClick()
{
    const std::string file = services().folders->programFolder() + "notify_main.htm";
    std::error_code ec;
    // The overload with an error code does not throw; a file that cannot be examined is treated as
    // not found.
    if (!std::filesystem::exists(file, ec)) {
        services().dialogs->message(MessageKind::Warning, "A previous results file could not be found.");
        return;
    }
    OpenWithShell(0, file, "");
}

void TWebNotifyPages::mnuWebNotifyOpenPageInBrowserClick()
{
    QTreeWidget* list = nullptr;
    if (lstvWebNotify->isVisible())
        list = lstvWebNotify;
    else if (lstvWebNotifyResults->isVisible())
        list = lstvWebNotifyResults;
    if (!list)
        return;
    const auto selected = list->selectedItems();
    if (selected.isEmpty()) {
        services().dialogs->message(
            MessageKind::Warning,
            "You must select a web site from the list before it can be loaded into a browser.");
        return;
    }
    // The address of the row's shortcut goes to the browser: the shortcut file itself is typed as
    // a Windows document on Linux, which no browser is registered for. A frame page row carries
    // its parent's shortcut, so it opens its parent's page ("Parent URL", which for a
    // favourite's row is its own URL). Only web addresses are opened.
    const int urlColumn = list == lstvWebNotify ? ColURL : 10;
    const std::string address = selected.front()->text(urlColumn).toStdString();
    if (!IsWebAddress(address)) {
        services().dialogs->message(
            MessageKind::Warning,
            "You must select a web site from the list before it can be loaded into a browser.");
        return;
    }
    OpenWithShell(0, address, "");
}

void TWebNotifyPages::mnuResetClick()
{
    if (!services().dialogs->message(
            MessageKind::Confirmation,
            "Are you sure you wish to remove all your stored last updated values?  This "
            "means the next time you check for changes all sites will indicate an update."))
        return;
    ResetNotifySections();
}

bool TWebNotifyPages::eventFilter(QObject* watched, QEvent* event)
{
    // A list gets its size only once its page is laid out: its columns follow every change.
    if (event->type() == QEvent::Resize && (watched == lstvWebNotify || watched == lstvWebNotifyResults))
        ApplyColumnShares();
    // The event is passed on rather than swallowed, so the list still carries out its own resize.
    return QObject::eventFilter(watched, event);
}

void TWebNotifyPages::ApplyColumnShares()
{
    // "-" keeps 20 pixels; the others share the rest less the frame and scroll bar.
    const std::vector<int> widths = ColumnShareWidths({30, 40, 30, 0}, lstvWebNotify->width(), 41);
    lstvWebNotify->setUpdatesEnabled(false);
    lstvWebNotify->setColumnWidth(ColMark, 20);
    // Share c belongs to column c + 1, as the mark column takes no share. The last share is 0, so
    // column 4, Filename, is hidden. The hidden flag is set both ways, so a column squeezed to
    // nothing returns when the list grows.
    for (int c = 0; c < 4; ++c) {
        lstvWebNotify->setColumnWidth(c + 1, widths[static_cast<std::size_t>(c)]);
        lstvWebNotify->setColumnHidden(c + 1, widths[static_cast<std::size_t>(c)] == 0);
    }
    lstvWebNotify->setUpdatesEnabled(true);

    // Results: "-" keeps 20 pixels; the hidden columns stay at 0.
    const std::vector<int> results =
        ColumnShareWidths({40, 10, 10, 23, 10, 0, 0, 0, 7, 0}, lstvWebNotifyResults->width(), 41);
    lstvWebNotifyResults->setUpdatesEnabled(false);
    lstvWebNotifyResults->setColumnWidth(0, 20);
    // The zero shares at 5, 6, 7 and 9 hide columns 6, 7, 8 and 10: the unnamed one, URL, Filename
    // and Parent URL. A new results column needs its own share here and a higher loop limit.
    for (int c = 0; c < 10; ++c) {
        lstvWebNotifyResults->setColumnWidth(c + 1, results[static_cast<std::size_t>(c)]);
        lstvWebNotifyResults->setColumnHidden(c + 1, results[static_cast<std::size_t>(c)] == 0);
    }
    lstvWebNotifyResults->setUpdatesEnabled(true);
}
