#include "untWebNotifyPages.h"

#include "platform/Services.h"
#include "untColumns.h"
#include "untSettings.h"
#include "untTables.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

using klom::platform::MessageKind;
using klom::platform::services;

namespace {

const char* const ParagraphBreak = "\n\r\n\r";

// Column order of the favourites list.
enum FavouriteColumn { ColMark, ColCategory, ColTitle, ColURL, ColFilename };

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The hourglass while the disk or the list is busy.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

TWebNotifyPages::TWebNotifyPages(QWidget* form, QWidget* tabAutoNotify, QWidget* /*tabResultsWebNotify*/,
                                 QWidget* autoExcludeHost)
    : QObject(form), form_(form)
{
    // The favourites.
    auto* pageLayout = new QVBoxLayout(tabAutoNotify);
    groupFavourites = new QGroupBox(QStringLiteral("Favourites"), tabAutoNotify);
    groupFavourites->setObjectName("groupFavourites");
    pageLayout->addWidget(groupFavourites);
    auto* groupLayout = new QVBoxLayout(groupFavourites);
    lstvWebNotify = new QTreeWidget(groupFavourites);
    lstvWebNotify->setObjectName("lstvWebNotify");
    lstvWebNotify->setRootIsDecorated(false);
    lstvWebNotify->setUniformRowHeights(true);
    lstvWebNotify->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstvWebNotify->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstvWebNotify->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstvWebNotify->setHeaderLabels({"-", "Category", "Title", "URL", "Filename"});
    lstvWebNotify->header()->setSectionsClickable(true);
    lstvWebNotify->header()->setStretchLastSection(false);
    groupLayout->addWidget(lstvWebNotify);
    auto* buttons = new QHBoxLayout;
    btnWebNotifyRefresh = button(groupFavourites, "btnWebNotifyRefresh", "&Refresh");
    btnInclude = button(groupFavourites, "btnInclude", "&Include");
    btnExclude = button(groupFavourites, "btnExclude", "&Exclude");
    btnWebNotifyGo = button(groupFavourites, "btnWebNotifyGo", "&Go");
    buttons->addWidget(btnWebNotifyRefresh);
    buttons->addStretch(1);
    buttons->addWidget(btnInclude);
    buttons->addWidget(btnExclude);
    buttons->addWidget(btnWebNotifyGo);
    groupLayout->addLayout(buttons);

    connect(btnWebNotifyRefresh, &QPushButton::clicked, this, [this] { btnWebNotifyRefreshClick(); });
    connect(btnInclude, &QPushButton::clicked, this, [this] { btnIncludeClick(); });
    connect(btnExclude, &QPushButton::clicked, this, [this] { btnExcludeClick(); });
    connect(lstvWebNotify, &QTreeWidget::itemDoubleClicked, this, [this] { lstvWebNotifyDblClick(); });
    connect(lstvWebNotify->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lstvWebNotifyColumnClick(column); });

    // The auto-excludes.
    auto* hostLayout = new QVBoxLayout(autoExcludeHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    groupAutoExclude = new QGroupBox(QStringLiteral("Auto Exclude"), autoExcludeHost);
    groupAutoExclude->setObjectName("groupAutoExclude");
    hostLayout->addWidget(groupAutoExclude);
    auto* excludeLayout = new QVBoxLayout(groupAutoExclude);
    lstAutoExclude = new QListWidget(groupAutoExclude);
    lstAutoExclude->setObjectName("lstAutoExclude");
    excludeLayout->addWidget(lstAutoExclude);
    auto* excludeButtons = new QHBoxLayout;
    btnAutoExcludeDefaults = button(groupAutoExclude, "btnAutoExcludeDefaults", "&Defaults");
    btnAutoExcludeInsert = button(groupAutoExclude, "btnAutoExcludeInsert", "&Insert");
    btnAutoExcludeRemove = button(groupAutoExclude, "btnAutoExcludeRemove", "&Remove");
    excludeButtons->addWidget(btnAutoExcludeDefaults);
    excludeButtons->addStretch(1);
    excludeButtons->addWidget(btnAutoExcludeInsert);
    excludeButtons->addWidget(btnAutoExcludeRemove);
    excludeLayout->addLayout(excludeButtons);
    connect(btnAutoExcludeDefaults, &QPushButton::clicked, this, [this] { btnAutoExcludeDefaultsClick(); });
    connect(btnAutoExcludeInsert, &QPushButton::clicked, this, [this] { btnAutoExcludeInsertClick(); });
    connect(btnAutoExcludeRemove, &QPushButton::clicked, this, [this] { btnAutoExcludeRemoveClick(); });
}

TWebNotifyPages::~TWebNotifyPages() = default;

void TWebNotifyPages::SectionSelected()
{
    WebNotifySortColumn = "Category";
    WebNotifySortOrder = "Ascending";
    btnWebNotifyRefreshClick();
}

void TWebNotifyPages::btnWebNotifyRefreshClick()
{
    BusyCursor busy;
    lstvWebNotify->clear();
    lstvWebNotify->repaint();
    rows_ = ScanFavourites(Settings.URL_Folder_Location);
    SortRows();
    ShowRows();
}

void TWebNotifyPages::SortRows()
{
    SortFavourites(rows_, WebNotifySortColumn, WebNotifySortOrder);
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
    for (int row : selectRows)
        if (row >= 0 && row < items.size())
            items[row]->setSelected(true);
    lstvWebNotify->setUpdatesEnabled(true);
}

std::vector<int> TWebNotifyPages::SelectedRows() const
{
    std::vector<int> selected;
    for (int i = 0; i < lstvWebNotify->topLevelItemCount(); ++i)
        if (lstvWebNotify->topLevelItem(i)->isSelected())
            selected.push_back(i);
    return selected;
}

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
    for (int index : selected) {
        TFavouriteRow& row = rows_[static_cast<std::size_t>(index)];
        if (CountExcluded(rows_) < typExcludeURLTable::Capacity || row.Excluded())
            row.SetExcluded(true);
        else
            capacityReached = true;
    }
    ShowRows(selected);
    if (capacityReached)
        ShowCapacityWarning();
}

void TWebNotifyPages::IncludeSelected()
{
    const std::vector<int> selected = SelectedRows();
    for (int index : selected)
        rows_[static_cast<std::size_t>(index)].SetExcluded(false);
    ShowRows(selected);
}

void TWebNotifyPages::btnExcludeClick()
{
    if (SelectedRows().empty()) {
        services().dialogs->message(MessageKind::Warning,
                                    "You must select a Web Notification Entry from the list "
                                    "above before you can exclude a site.");
        return;
    }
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
    // The selection follows its rows through the new order.
    std::vector<const TFavouriteRow*> selected;
    for (int index : SelectedRows())
        selected.push_back(&rows_[static_cast<std::size_t>(index)]);
    std::vector<std::string> selectedFiles;
    for (const auto* row : selected)
        selectedFiles.push_back(row->Filename + '\n' + row->URL);
    SortRows();
    std::vector<int> again;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (std::find(selectedFiles.begin(), selectedFiles.end(), rows_[i].Filename + '\n' + rows_[i].URL) !=
            selectedFiles.end())
            again.push_back(static_cast<int>(i));
    ShowRows(again);
}

void TWebNotifyPages::FillAutoExcludeList()
{
    BusyCursor busy;
    lstAutoExclude->clear();
    for (int i = 1; i <= typAutoExcludeTable::Capacity && !AutoExcludes[i].empty(); ++i)
        lstAutoExclude->addItem(q(AutoExcludes[i]));
}

void TWebNotifyPages::btnAutoExcludeInsertClick()
{
    const int slot = FindFreeAutoExcludeSlot();
    if (slot == 0) {
        services().dialogs->message(
            MessageKind::Warning,
            std::string("The auto exclude section has a maximum capacity of ") +
                std::to_string(typAutoExcludeTable::Capacity) + " entries." + ParagraphBreak +
                "To add another auto exclude entry you will need to remove an existing entry first.");
        return;
    }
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
    if (row < 0 || !lstAutoExclude->currentItem() || !lstAutoExclude->currentItem()->isSelected()) {
        services().dialogs->message(
            MessageKind::Warning,
            "You must select an Auto Exclude Entry from the list above before it can be "
            "removed.");
        return;
    }
    DeleteAutoExclude(row + 1);
    FillAutoExcludeList();
    btnWebNotifyRefreshClick();
}

void TWebNotifyPages::btnAutoExcludeDefaultsClick()
{
    if (!services().dialogs->message(MessageKind::Confirmation,
                                     "Are you sure you want to reset the auto exclude entries?"))
        return;
    SetDefaultAutoExcludes();
    FillAutoExcludeList();
}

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

void TWebNotifyPages::SaveNotifyResults() {}

void TWebNotifyPages::SaveExcludes()
{
    CollectExcludeURLs(rows_);
    WriteExcludeURLs();
}

void TWebNotifyPages::SaveAutoExcludes()
{
    WriteAutoExcludes();
}

void TWebNotifyPages::btnWebNotifyStopClick() {}

void TWebNotifyPages::ApplyColumnShares()
{
    // "-" keeps 20 pixels; the others share the rest less the frame and scroll bar.
    const int width = lstvWebNotify->viewport()->width();
    const std::vector<int> widths = ColumnShareWidths({30, 40, 30, 0}, width, 41);
    lstvWebNotify->setUpdatesEnabled(false);
    lstvWebNotify->setColumnWidth(ColMark, 20);
    for (int c = 0; c < 4; ++c) {
        lstvWebNotify->setColumnWidth(c + 1, widths[static_cast<std::size_t>(c)]);
        lstvWebNotify->setColumnHidden(c + 1, widths[static_cast<std::size_t>(c)] == 0);
    }
    lstvWebNotify->setUpdatesEnabled(true);
}
