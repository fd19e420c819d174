/*
 * Fills, edits and stores the option window's lists of charge bands, further cost details,
 * applications, auto-window rules, browser titles and stalled titles. The data lives in shared
 * tables indexed from 1 with the used slots first: a refresh copies a table into its list, while
 * buttons, keys and double clicks change the table and refresh again. The record dialogs exchange
 * data through shared variables such as CostingEntry and InsertMode. SaveLists writes the tables
 * to the settings. ApplicationProcesses runs parallel to the applications table, and the
 * destructor settles it according to whether SaveLists completed.
 */
#include "untConfigurationLists.h"

#include "untEntryControls.h"
#include "untInsertApplication.h"
#include "untInsertAutoWindow.h"
#include "untInsertCosting.h"
#include "untInsertCostingFurtherDetail.h"
#include "untListKeys.h"

#include "untColumns.h"
#include "untRegistry.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"
#include "untText.h"

#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Column shares in per cent of a list's width less 20 pixels.
const std::vector<int> CostingShares = {22, 12, 12, 22, 16, 16};
// Each set of shares adds up to 100 and has one number per column of its list, in column order. A
// further details list 420 pixels wide shares out 400, giving columns of 100, 240 and 60.
const std::vector<int> FurtherDetailShares = {25, 60, 15};
const std::vector<int> ApplicationShares = {40, 20, 20, 20};
// The share of 0 belongs to the Record_Number column, which SetColumns hides. Its cells are still
// filled, because SelectedRecordNumber reads them.
const std::vector<int> AutoWindowShares = {35, 25, 20, 20, 0};
// Index, counted from 0, of the Record_Number column in the captions given in BuildAutoWindowPage.
// It must follow any change to the order of those columns.
constexpr int RecordNumberColumn = 4;

constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;

// The size is settled here because the layout code only moves buttons and reads their width(). A
// caption that needs 90 pixels gives a button 90 wide, one that needs 60 gives the standard 75.
QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    // Enter on the focused button presses it, never the window's OK.
    auto* button = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    button->setAutoDefault(true);
    // Never narrower than its caption needs in this desktop's style.
    button->resize(std::max(ButtonWidth, button->sizeHint().width()), ButtonHeight);
    return button;
}

// The top of a list inside its group box: below the group's caption and frame line in this
// desktop's style, never higher than the window's own layout put it.
int ListTop(const QGroupBox* box)
{
    // A contents top of 20 puts the list at 23, while one of 10 gives 13 and is raised to 16.
    return std::max(16, box->contentsRect().top() + 3);
}

// A row of buttons ending `right` pixels from the left of their parent, 5 pixels apart.
void RightAligned(std::initializer_list<QPushButton*> buttons, int right, int top)
{
    // Works from the last button back to the first, so the list is given in reading order. With
    // right = 225 and two buttons 75 wide, the last goes to x = 150 and the one before it to 70.
    int x = right;
    for (auto it = std::rbegin(buttons); it != std::rend(buttons); ++it) {
        x -= (*it)->width();
        (*it)->move(x, top);
        x -= 5;
    }
}

std::string Capacity(const char* section, int capacity, const char* entry)
{
    return std::string("The ") + section + " section has a maximum capacity of " + std::to_string(capacity) +
           " entries." + ParagraphBreak + "To add another " + entry +
           " entry you will need to remove an existing entry first.";
}

// Changes only the bytes a to z. The bytes of multi-byte UTF-8 characters lie outside that range
// and pass through unaltered, so the result does not depend on the locale.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Runs an entry dialog modally and frees it.
template <typename Dialog> void RunDialog(QWidget* owner)
{
    Dialog dialog(owner);
    // The result of exec() is dropped: what the user entered comes back through the shared record
    // variables, not through a return value.
    dialog.exec();
}

// The writers' reordering: the used ruleSlots first in their order, then, among those, the
// entries for a named dial-up entry before those for "Default", each group in its order.
// The cost engine takes the first matching entry, so named entries must come first; keeping
// each group's order keeps which of two overlapping "Default" entries applies.
template <typename Table> int OrderForSaving(Table& table)
{
    using Record = typename Table::value_type;
    // Records are copied out before anything is written back, so filling the table from slot 1
    // cannot overwrite one that has not been read yet.
    std::vector<Record> used, free;
    for (const Record& r : table)
        (SlotKey<Record>::isFree(r) ? free : used).push_back(r);
    // The stable variant is what keeps each group in its order. Slots holding Default A, Home,
    // Default B come out as Home, Default A, Default B.
    std::stable_partition(used.begin(), used.end(),
                          [](const Record& r) { return r.Connectoid_Name != "Default"; });
    // Slots count from 1. Used records come first and free ones fill the rest, so the table ends
    // up without gaps, as the refresh loops and WriteRecordList expect.
    int i = 1;
    for (const Record& r : used)
        table[i++] = r;
    for (const Record& r : free)
        table[i++] = r;
    return static_cast<int>(used.size());
}

// Writes a table of records: sections Name1..NameN for the used ruleSlots, the sections of the
// free ruleSlots erased, then the count. One save, so that the count and the sections are never
// stored apart; a settings file that cannot be written raises.
template <typename Table, typename Write>
void WriteRecordList(Table& table, const char* section, const char* countName, Write write)
{
    using Record = typename Table::value_type;
    TRegIniFile registry(KLOMRegistryKey);
    // Starts one past the end, so a full table, in which no slot is free, yields a count equal to
    // Capacity.
    int firstFree = Table::Capacity + 1;
    for (int i = 1; i <= Table::Capacity; ++i) {
        const std::string name = section + std::to_string(i);
        // Erasing matters after a removal: with four stored records and three left, the fourth
        // section would otherwise stay behind in the settings.
        if (SlotKey<Record>::isFree(table[i])) {
            registry.EraseSection(name);
            firstFree = std::min(firstFree, i);
        } else {
            write(registry, name, table[i]);
        }
    }
    // The count is the number of records before the first free slot: if slot 4 is the first free
    // one, 3 is stored. It equals the number of sections written only while the used slots are
    // contiguous from slot 1.
    registry.WriteInteger("", countName, firstFree - 1);
    registry.UpdateFile();
}

// Titles differ from the record lists in that they share a single section, with keys Title1,
// Title2 and so on. A freed slot therefore loses its key rather than a section of its own.
void WriteTitleList(typTitleTable& table, const char* section, const char* countName)
{
    TRegIniFile registry(KLOMRegistryKey);
    int firstFree = typTitleTable::Capacity + 1;
    for (int i = 1; i <= typTitleTable::Capacity; ++i) {
        const std::string name = "Title" + std::to_string(i);
        // An empty string marks a free slot, which is why a title itself can never be empty;
        // AddTitle refuses such input.
        if (table[i].empty()) {
            registry.DeleteKey(section, name);
            firstFree = std::min(firstFree, i);
        } else {
            registry.WriteString(section, name, table[i]);
        }
    }
    registry.WriteInteger("", countName, firstFree - 1);
    // With no title in slot 1 the list counts as empty, and the whole section goes instead of
    // being left without keys.
    if (firstFree == 1)
        registry.EraseSection(section);
    registry.UpdateFile();
}

// Widths are computed from the list's current width, so this has to run after the list has been
// given its geometry.
void SetColumns(QTreeWidget* list, const std::vector<int>& shares)
{
    const std::vector<int> widths = ColumnShareWidths(shares, list->width(), 20);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const int column = static_cast<int>(c);
        // Both tests are needed: a column with a real share may come out 0 pixels wide while the
        // list is still tiny, and it must not be hidden for that.
        list->setColumnHidden(column, widths[c] == 0 && shares[c] == 0);
        list->setColumnWidth(column, widths[c]);
    }
}

// The page control a tab sheet sits in, whose size the list pages are laid out from.
QSize PageControlSize(QWidget* page)
{
    // Climbs through all the parents because a QTabWidget keeps its pages inside an inner stacked
    // widget, so the tab widget is not the direct parent. A page outside any tab widget is laid
    // out from its own size.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            return tabs->size();
    return page->size();
}

QIcon NoIconImage()
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined content, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    // With a pen one pixel wide the frame covers pixels 1 to 14 in each direction, leaving a clear
    // margin of one pixel on every side of the 16 pixel image.
    painter.drawRect(1, 1, 13, 13);
    // Ends painting before the pixmap is copied into the icon; a pixmap should not be copied while
    // a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The order matters: the pages are built first, then the title groups, and the page filters and
// first layout come last, because laying out any one page also sets the columns of all four report
// lists.
TConfigurationLists::TConfigurationLists(QWidget* form, QWidget* tabChargeBands, QWidget* tabApplications,
                                         QWidget* tabAutoWindow, QWidget* titlesHost, QWidget* defaultsHost)
    : QObject(form), form_(form), tabChargeBands_(tabChargeBands), tabApplications_(tabApplications),
      tabAutoWindow_(tabAutoWindow)
{
    // origin_[k - 1] holds the slot that the application now in slot k had when the window opened,
    // so it starts as 1 to 10. Removals shift it together with the process records, and 0 marks a
    // position that has no such slot.
    for (int k = 0; k < 10; ++k)
        origin_[static_cast<std::size_t>(k)] = k + 1;
    BuildCostsPage();
    BuildApplicationsPage();
    BuildAutoWindowPage();

    // "Browser Windows" over "Stalled Windows", each a list with Insert and Remove.
    auto titles = [&](const char* group, const char* caption, int help, const char* list, const char* add,
                      const char* addCaption, const char* remove, const char* removeCaption, int top,
                      QListWidget*& listOut, QPushButton*& addOut, QPushButton*& removeOut) {
        auto* box = Named(new QGroupBox(QString::fromUtf8(caption), titlesHost), group);
        box->setProperty("helpContext", help);
        // The numbers fit together: the list ends at 120, the buttons take 128 to 153, and the
        // group is 161 high. The list's height is reduced by its top so that its lower edge stays
        // put whatever the caption needs.
        box->setGeometry(0, top, 233, 161);
        listOut = Named(new QListWidget(box), list);
        listOut->setGeometry(8, ListTop(box), 217, 120 - ListTop(box));
        // Single selection lets RemoveTitle act on the first selected item without looking for
        // others.
        listOut->setSelectionMode(QAbstractItemView::SingleSelection);
        addOut = Button(box, add, addCaption);
        removeOut = Button(box, remove, removeCaption);
        RightAligned({addOut, removeOut}, 233 - 8, 128);
        return box;
    };
    groupBrowsers =
        titles("groupBrowsers", "Browser Windows", 29, "lstBrowserWindows", "btnBrowserAdd", "&Insert",
               "btnBrowserRemove", "&Remove", 0, lstBrowserWindows, btnBrowserAdd, btnBrowserRemove);
    groupStalled =
        titles("groupStalled", "Stalled Windows", 30, "lstStalledWindows", "btnStalledAdd", "In&sert",
               "btnStalledRemove", "Re&move", 163, lstStalledWindows, btnStalledAdd, btnStalledRemove);
    titlesHost->setMinimumSize(233, 324);
    titlesHost->resize(233, 324);
    connect(btnBrowserAdd, &QPushButton::clicked, this, [this] { btnBrowserAddClick(); });
    connect(btnBrowserRemove, &QPushButton::clicked, this, [this] { btnBrowserRemoveClick(); });
    connect(btnStalledAdd, &QPushButton::clicked, this, [this] { btnStalledAddClick(); });
    connect(btnStalledRemove, &QPushButton::clicked, this, [this] { btnStalledRemoveClick(); });
    new TListKeys(lstBrowserWindows, [this](int key) { lstBrowserWindowsKeyUp(key); });
    new TListKeys(lstStalledWindows, [this](int key) { lstStalledWindowsKeyUp(key); });

    btnBrowserDefaults = Button(defaultsHost, "btnBrowserDefaults", "&Defaults");
    btnBrowserDefaults->move(0, 0);
    // The host is shrunk to the button's real size, which may exceed the standard width when the
    // style needs more room for the caption.
    defaultsHost->setMinimumSize(btnBrowserDefaults->size());
    defaultsHost->resize(btnBrowserDefaults->size());
    connect(btnBrowserDefaults, &QPushButton::clicked, this, [this] { btnBrowserDefaultsClick(); });

    // The explicit LayoutPage call gives each page a valid layout at once; later changes of size
    // arrive through eventFilter.
    for (QWidget* page : {tabChargeBands_, tabApplications_, tabAutoWindow_}) {
        page->installEventFilter(this);
        LayoutPage(page);
    }
}

// Settles the process records of removed applications. After a save they are released; otherwise
// the records go back to the slots they had at the start, undoing the shifts made by
// btnApplicationRemoveClick.
TConfigurationLists::~TConfigurationLists()
{
    // The service may be absent, so it is tested before each release. Putting records back into
    // their slots does not need it.
    auto* processes = klom::platform::services().processes;
    if (saved_) {
        // The removed applications are gone from the stored list too: nothing ends their
        // processes any more.
        for (auto& [slot, record] : removed_)
            if (processes && !record.empty())
                processes->release(record);
        return;
    }
    // Nothing was removed and no slot has moved, so the process records already stand where they
    // belong.
    if (removed_.empty() && std::is_sorted(origin_.begin(), origin_.end()))
        return;
    // Cancel: the reload brings the applications back in their stored order, so each process
    // record goes back to the slot it had when the window opened.
    typApplicationProcessTable restored;
    // If slot 2 was removed, origin_ reads 1, 3, 4, ..., 10, 0. The record now in slot 2 therefore
    // returns to slot 3, the one in slot 3 to slot 4, and so on.
    for (int k = 1; k <= 10; ++k) {
        const int first = origin_[static_cast<std::size_t>(k - 1)];
        // An origin of 0 means that the reloaded list has no entry for this position. A process
        // record found there has no slot to return to and is released.
        if (first > 0)
            restored[first] = ApplicationProcesses[k];
        else if (processes && !ApplicationProcesses[k].empty())
            processes->release(ApplicationProcesses[k]);
    }
    // These slots cannot collide with the ones filled above: a removal takes the slot number out
    // of origin_, and entries with origin 0 are not kept in removed_.
    for (auto& [slot, record] : removed_)
        restored[slot] = record;
    // The result is assembled in a separate table and copied at the end, since moving records
    // within ApplicationProcesses would overwrite some that are still to be moved.
    for (int k = 1; k <= 10; ++k)
        ApplicationProcesses[k] = restored[k];
}

// ---- Building the pages ----

void TConfigurationLists::BuildCostsPage()
{
    QWidget* page = tabChargeBands_;
    groupChargeBands =
        Named(new QGroupBox(QStringLiteral("Charge Bands (right click for predefined rates)"), page),
              "groupChargeBands");
    groupChargeBands->setProperty("helpContext", 31);
    // The captions follow the order in which btnCostingsRefreshClick fills the cells and the order
    // of CostingShares; the three have to be changed together.
    lstvCostings =
        NewReportList(groupChargeBands, "lstvCostings",
                      {"Connectoid Name", "Start", "Finish", "Days", "Free Minutes", "Cost / Minute"});
    btnRefresh = Button(groupChargeBands, "btnRefresh", "&Refresh");
    btnInsert = Button(groupChargeBands, "btnInsert", "&Insert");
    btnProperties = Button(groupChargeBands, "btnProperties", "&Properties");
    btnRemove = Button(groupChargeBands, "btnRemove", "&Remove");
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnCostingsRefreshClick(); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { btnInsertClick(); });
    connect(btnProperties, &QPushButton::clicked, this, [this] { btnCostingsPropertiesClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });

    popupChargeBands = Named(new QMenu(lstvCostings), "popupChargeBands");
    // The object name is set on the submenu and also on the action that opens it, so either can be
    // looked up by that name.
    auto submenu = [this](const char* name, const char* caption) {
        QMenu* menu = Named(popupChargeBands->addMenu(QString::fromUtf8(caption)), name);
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    // The handlers take no argument; connect drops the checked flag that triggered() carries.
    auto item = [this](QMenu* menu, const char* name, const char* caption,
                       void (TConfigurationLists::*handler)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnuBT = submenu("mnuBT", "United Kingdom - BT (local)");
    mnuStandard = item(mnuBT, "mnuStandard", "Standard", &TConfigurationLists::mnuStandardClick);
    mnuFF = item(mnuBT, "mnuFF", "Friends and Family", &TConfigurationLists::mnuFFClick);
    mnuFFBF =
        item(mnuBT, "mnuFFBF", "Friends and Family with Best Friend", &TConfigurationLists::mnuFFBFClick);
    mnuFFPrem =
        item(mnuBT, "mnuFFPrem", "Friends and Family and Premierline", &TConfigurationLists::mnuFFPremClick);
    mnuFFBFPrem = item(mnuBT, "mnuFFBFPrem", "Friends and Family with Best Friend and Premierline",
                       &TConfigurationLists::mnuFFBFPremClick);
    ItalyTelecomItalialocal1 = submenu("ItalyTelecomItalialocal1", "Italy - Telecom Italia (local)");
    mnuItaliaStandard = item(ItalyTelecomItalialocal1, "mnuItaliaStandard", "Standard",
                             &TConfigurationLists::mnuItaliaStandardClick);
    mnuItaliaDiscounted = item(ItalyTelecomItalialocal1, "mnuItaliaDiscounted", "Discounted",
                               &TConfigurationLists::mnuItaliaDiscountedClick);
    // The custom policy makes the list emit a signal for a right click instead of handling the
    // menu itself. For a scrolling view the position is relative to the viewport, so it is mapped
    // from there; mapping from the list would be off by the header's height.
    lstvCostings->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstvCostings, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupChargeBands->popup(lstvCostings->viewport()->mapToGlobal(at)); });

    groupCostsFurtherDetails =
        Named(new QGroupBox(
                  QStringLiteral("Further Details (e.g. Minimum Charge, Connection Charge, Discount)"), page),
              "groupCostsFurtherDetails");
    groupCostsFurtherDetails->setProperty("helpContext", 32);
    lstvCostingFurtherDetails = NewReportList(groupCostsFurtherDetails, "lstvCostingFurtherDetails",
                                              {"Connectoid Name", "Option", "Value"});
    // The second group uses the shortcut letters H, T, S and E, none of which the group above it
    // on this page uses.
    btnFurtherDetailsRefresh = Button(groupCostsFurtherDetails, "btnFurtherDetailsRefresh", "Refres&h");
    btnFurtherDetailsInsert = Button(groupCostsFurtherDetails, "btnFurtherDetailsInsert", "Inser&t");
    btnFurtherDetailsProperties =
        Button(groupCostsFurtherDetails, "btnFurtherDetailsProperties", "Propertie&s");
    btnFurtherDetailsRemove = Button(groupCostsFurtherDetails, "btnFurtherDetailsRemove", "Remov&e");
    connect(btnFurtherDetailsRefresh, &QPushButton::clicked, this,
            [this] { btnFurtherDetailsRefreshClick(); });
    connect(btnFurtherDetailsInsert, &QPushButton::clicked, this, [this] { btnFurtherDetailsInsertClick(); });
    connect(btnFurtherDetailsProperties, &QPushButton::clicked, this,
            [this] { btnFurtherDetailsPropertiesClick(); });
    connect(btnFurtherDetailsRemove, &QPushButton::clicked, this, [this] { btnFurtherDetailsRemoveClick(); });

    // The filter goes on the viewport because item views receive their mouse events there, not on
    // the list widget. eventFilter compares against the same viewports.
    for (QTreeWidget* list : {lstvCostings, lstvCostingFurtherDetails})
        list->viewport()->installEventFilter(this);
    new TListKeys(lstvCostings, [this](int key) { lstvCostingsKeyUp(key); });
    new TListKeys(lstvCostingFurtherDetails, [this](int key) { lstvCostingFurtherDetailsKeyUp(key); });
}

void TConfigurationLists::BuildApplicationsPage()
{
    // Made once and kept: ApplicationRowHasNoIcon recognises the image by its cache key, so it
    // must exist before the first refresh and must not be replaced while rows use it.
    imgNoIcon = NoIconImage();
    groupApplications =
        Named(new QGroupBox(QStringLiteral("Applications"), tabApplications_), "groupApplications");
    lstvApplications = NewReportList(groupApplications, "lstvApplications",
                                     {"Filename", "Window State", "Execute", "Close"});
    // Matches the 16 pixel image drawn by NoIconImage.
    lstvApplications->setIconSize(QSize(16, 16));
    btnApplicationRefresh = Button(groupApplications, "btnApplicationRefresh", "&Refresh");
    btnApplicationInsert = Button(groupApplications, "btnApplicationInsert", "&Insert");
    btnApplicationProperties = Button(groupApplications, "btnApplicationProperties", "&Properties");
    btnApplicationRemove = Button(groupApplications, "btnApplicationRemove", "&Remove");
    connect(btnApplicationRefresh, &QPushButton::clicked, this, [this] { btnApplicationRefreshClick(); });
    connect(btnApplicationInsert, &QPushButton::clicked, this, [this] { btnApplicationInsertClick(); });
    connect(btnApplicationProperties, &QPushButton::clicked, this,
            [this] { btnApplicationPropertiesClick(); });
    connect(btnApplicationRemove, &QPushButton::clicked, this, [this] { btnApplicationRemoveClick(); });
    lstvApplications->viewport()->installEventFilter(this);
    new TListKeys(lstvApplications, [this](int key) { lstvApplicationsKeyUp(key); });
}

void TConfigurationLists::BuildAutoWindowPage()
{
    groupAutoWindow = Named(new QGroupBox(QStringLiteral("Auto Windows"), tabAutoWindow_), "groupAutoWindow");
    // The fifth caption is the hidden column behind RecordNumberColumn. It carries each rule's
    // slot, which the row position cannot supply because this list is sorted.
    lstvAutoWindow = NewReportList(groupAutoWindow, "lstvAutoWindow",
                                   {"Operation", "Window Title", "Action", "Constraint", "Record_Number"});
    btnAutoWindowRefresh = Button(groupAutoWindow, "btnAutoWindowRefresh", "&Refresh");
    btnAutoWindowDefaults = Button(groupAutoWindow, "btnAutoWindowDefaults", "&Defaults");
    btnAutoWindowInsert = Button(groupAutoWindow, "btnAutoWindowInsert", "&Insert");
    btnAutoWindowProperties = Button(groupAutoWindow, "btnAutoWindowProperties", "&Properties");
    btnAutoWindowRemove = Button(groupAutoWindow, "btnAutoWindowRemove", "&Remove");
    connect(btnAutoWindowRefresh, &QPushButton::clicked, this, [this] { btnAutoWindowRefreshClick(); });
    connect(btnAutoWindowDefaults, &QPushButton::clicked, this, [this] { btnAutoWindowDefaultsClick(); });
    connect(btnAutoWindowInsert, &QPushButton::clicked, this, [this] { btnAutoWindowInsertClick(); });
    connect(btnAutoWindowProperties, &QPushButton::clicked, this, [this] { btnAutoWindowPropertiesClick(); });
    connect(btnAutoWindowRemove, &QPushButton::clicked, this, [this] { btnAutoWindowRemoveClick(); });
    lstvAutoWindow->viewport()->installEventFilter(this);
    new TListKeys(lstvAutoWindow, [this](int key) { lstvAutoWindowKeyUp(key); });
}

void TConfigurationLists::LayoutPage(QWidget* page)
{
    const QSize control = PageControlSize(page);
    // For a tab control 500 pixels wide the group is 485 and its list 468 wide, and the right-hand
    // buttons end at 477, roughly in line with the list's edge.
    const int groupWidth = control.width() - 15;
    auto group = [&](QGroupBox* box, QTreeWidget* list, int top, int height,
                     std::initializer_list<QPushButton*> left, std::array<QPushButton*, 3> right) {
        box->setGeometry(4, top, groupWidth, height);
        // The list ends 38 pixels above the group's bottom and the buttons start at 32, so 6
        // pixels separate them. The lower bound of 0 keeps the height from turning negative while
        // the page is very small.
        list->setGeometry(8, ListTop(box), groupWidth - 17, std::max(0, height - 38 - ListTop(box)));
        const int buttonTop = height - 32;
        int x = 8;
        for (QPushButton* b : left) {
            b->move(x, buttonTop);
            x += b->width() + 5;
        }
        RightAligned({right[0], right[1], right[2]}, groupWidth - 8, buttonTop);
    };
    if (page == tabChargeBands_) {
        // The two groups share the page's own height: at 400 pixels each is 198 high, one at 0 and
        // one at 200, with a gap of 2 between them.
        const int half = page->height() / 2;
        group(groupChargeBands, lstvCostings, 0, half - 2, {btnRefresh},
              {btnInsert, btnProperties, btnRemove});
        group(groupCostsFurtherDetails, lstvCostingFurtherDetails, half, half - 2, {btnFurtherDetailsRefresh},
              {btnFurtherDetailsInsert, btnFurtherDetailsProperties, btnFurtherDetailsRemove});
    } else if (page == tabApplications_) {
        // Here the height comes from the tab control instead of the page, less 36 pixels.
        group(groupApplications, lstvApplications, 4, control.height() - 36, {btnApplicationRefresh},
              {btnApplicationInsert, btnApplicationProperties, btnApplicationRemove});
    } else if (page == tabAutoWindow_) {
        group(groupAutoWindow, lstvAutoWindow, 4, control.height() - 36,
              {btnAutoWindowRefresh, btnAutoWindowDefaults},
              {btnAutoWindowInsert, btnAutoWindowProperties, btnAutoWindowRemove});
    }
    // Comes last because the column widths depend on the list widths just set.
    ApplyColumnShares();
}

void TConfigurationLists::ApplyColumnShares()
{
    SetColumns(lstvCostings, CostingShares);
    SetColumns(lstvCostingFurtherDetails, FurtherDetailShares);
    SetColumns(lstvApplications, ApplicationShares);
    SetColumns(lstvAutoWindow, AutoWindowShares);
}

// Handles two events: a resized page is laid out again, and a double click in a report list opens
// the properties of the selected row.
bool TConfigurationLists::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A resize is acted upon but not consumed: it goes on to the base class, so the page still
    // receives it.
    if (type == QEvent::Resize &&
        (watched == tabChargeBands_ || watched == tabApplications_ || watched == tabAutoWindow_)) {
        LayoutPage(static_cast<QWidget*>(watched));
    } else if (type == QEvent::MouseButtonDblClick) {
        // Also on the empty part of a list, which then warns that no row is selected.
        void (TConfigurationLists::*handler)() = nullptr;
        if (watched == lstvCostings->viewport())
            handler = &TConfigurationLists::lstvCostingsDblClick;
        else if (watched == lstvCostingFurtherDetails->viewport())
            handler = &TConfigurationLists::lstvCostingFurtherDetailsDblClick;
        else if (watched == lstvApplications->viewport())
            handler = &TConfigurationLists::lstvApplicationsDblClick;
        else if (watched == lstvAutoWindow->viewport())
            handler = &TConfigurationLists::lstvAutoWindowDblClick;
        // Returning true keeps the view from processing the double click as well. The handler may
        // open a modal dialog, so the event counts as finished only once that dialog is closed.
        if (handler) {
            (this->*handler)();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Turns the selected row into a table slot, with 0 for no selection. Row r is slot r + 1 only
// because the refresh loops start at slot 1, keep the table's order and stop at the first free
// slot; a sorted list must use SelectedRecordNumber.
int TConfigurationLists::SelectedSlot(const QTreeWidget* list)
{
    const auto selected = list->selectedItems();
    if (selected.isEmpty())
        return 0;
    return list->indexOfTopLevelItem(selected.first()) + 1;
}

int TConfigurationLists::SelectedRecordNumber(const QTreeWidget* list)
{
    const auto selected = list->selectedItems();
    if (selected.isEmpty())
        return 0;
    // Text that is not a number gives 0, the same as no selection. Callers test the result against
    // 1 to Capacity before using it as an index.
    return StrToIntDef(S(selected.first()->text(RecordNumberColumn)), 0);
}

// ---- The window's calls ----

void TConfigurationLists::FillLists()
{
    btnCostingsRefreshClick();
    btnFurtherDetailsRefreshClick();
    btnApplicationRefreshClick();
    btnAutoWindowRefreshClick();
    RefreshBrowserWindowList();
    RefreshStalledWindowList();
}

void TConfigurationLists::SaveLists()
{
    SaveCostings();
    SaveCostingFurtherDetails();
    SaveApplications();
    SaveAutoWindows();
    SaveBrowserWindows();
    SaveStalledWindows();
    // Set only after all the writers have returned. If one raises, the flag stays false and the
    // destructor treats the window as cancelled, putting the process records back.
    saved_ = true;
}

// ---- Charge bands ----

void TConfigurationLists::btnCostingsRefreshClick()
{
    lstvCostings->clear();
    QList<QTreeWidgetItem*> rows;
    // The capacity test comes first so that a full table is not read past its last slot. The first
    // free slot ends the list, so a record behind a gap would not be shown.
    for (int i = 1;
         i <= typCostingTable::Capacity && !SlotKey<typCostingInformation>::isFree(CostingEntries[i]); ++i) {
        const typCostingInformation& band = CostingEntries[i];
        rows << new QTreeWidgetItem(
            QStringList{Q(band.Connectoid_Name), Q(TimeToStr(band.StartTime)), Q(TimeToStr(band.FinishTime)),
                        Q(FormatDays(band.Days)), QString::number(band.FreeMinutes),
                        Q(FormatCurrencyValue(Settings.Decimal_Places_Charge_Bands, band.ChargePerMin))});
    }
    // Rows are collected and added in one call, which spares the view an update per row. From here
    // on the list owns the items.
    lstvCostings->addTopLevelItems(rows);
}

void TConfigurationLists::btnInsertClick()
{
    // Checked before the dialog opens, so the user does not fill in an entry for which there is no
    // slot.
    if (FindFreeCostingSlot() == 0) {
        Warn(Capacity("costing", typCostingTable::Capacity, "costing"));
        return;
    }
    DialogCaption = "Insert Charge Band";
    // The dialog finds its input in CostingEntry and InsertMode, so both are set before it runs.
    // Unlike in the properties case, nothing is copied into the table here afterwards.
    InitCostingRecord(CostingEntry);
    InsertMode = true;
    RunDialog<TfrmInsertCosting>(form_);
    btnCostingsRefreshClick();
}

void TConfigurationLists::btnCostingsPropertiesClick()
{
    const int slot = SelectedSlot(lstvCostings);
    if (slot == 0) {
        Warn("You must select a Charge Band Entry from the list above before the properties can be "
             "displayed.");
        return;
    }
    DialogCaption = "Properties";
    // The dialog edits this copy, not the table. The copy is written back however the dialog was
    // closed, so a cancelled dialog has to leave CostingEntry as it received it.
    CostingEntry = CostingEntries[slot];
    InsertMode = false;
    RunDialog<TfrmInsertCosting>(form_);
    // Into the slot that was opened, whatever is selected now.
    CostingEntries[slot] = CostingEntry;
    btnCostingsRefreshClick();
}

void TConfigurationLists::btnRemoveClick()
{
    const int slot = SelectedSlot(lstvCostings);
    if (slot == 0) {
        Warn("You must select a Charge Band Entry from the list above before it can be removed.");
        return;
    }
    DeleteCostingEntry(slot);
    btnCostingsRefreshClick();
}

void TConfigurationLists::lstvCostingsDblClick()
{
    btnCostingsPropertiesClick();
}

// Keys go through the button handlers, so they get the same capacity and selection checks as a
// click.
void TConfigurationLists::lstvCostingsKeyUp(int key)
{
    if (IsListRemoveKey(key))
        btnRemoveClick();
    else if (IsListInsertKey(key))
        btnInsertClick();
}

// ---- Further details ----

void TConfigurationLists::btnFurtherDetailsRefreshClick()
{
    lstvCostingFurtherDetails->clear();
    QList<QTreeWidgetItem*> rows;
    // An empty Value marks the end of the used slots here, so a further detail without a value
    // would cut off the list at that point.
    for (int i = 1; i <= typFurtherDetailTable::Capacity && !FurtherDetailEntries[i].Value.empty(); ++i) {
        const typCostingFurtherDetailInformation& detail = FurtherDetailEntries[i];
        std::string value = detail.Value;
        // "Yes" and "No" are shown as they are; other text is shown as a number with the
        // configured decimal places, and as zero if it is not a valid number. This affects the
        // display only, and the table keeps the original text.
        if (value != "Yes" && value != "No")
            value = FormatPlainNumber(Settings.Decimal_Places_Charge_Bands,
                                      IsValidNumber(value) ? StrToFloatLocal(value) : 0.0);
        rows << new QTreeWidgetItem(QStringList{Q(detail.Connectoid_Name), Q(detail.Option), Q(value)});
    }
    lstvCostingFurtherDetails->addTopLevelItems(rows);
}

void TConfigurationLists::btnFurtherDetailsInsertClick()
{
    if (FindFreeFurtherDetailSlot() == 0) {
        Warn(Capacity("costing further details", typFurtherDetailTable::Capacity, "costing"));
        return;
    }
    DialogCaption = "Insert Further Detail";
    InitFurtherDetailRecord(FurtherDetailEntry);
    InsertMode = true;
    RunDialog<TfrmInsertCostingFurtherDetail>(form_);
    btnFurtherDetailsRefreshClick();
}

void TConfigurationLists::btnFurtherDetailsPropertiesClick()
{
    const int slot = SelectedSlot(lstvCostingFurtherDetails);
    if (slot == 0) {
        Warn("You must select a Further Detail Entry from the list above before the properties can be "
             "displayed.");
        return;
    }
    DialogCaption = "Properties";
    // Works like the charge band properties: the shared record goes out to the dialog and comes
    // back into the same slot, whatever the dialog's result.
    FurtherDetailEntry = FurtherDetailEntries[slot];
    InsertMode = false;
    RunDialog<TfrmInsertCostingFurtherDetail>(form_);
    FurtherDetailEntries[slot] = FurtherDetailEntry;
    btnFurtherDetailsRefreshClick();
}

void TConfigurationLists::btnFurtherDetailsRemoveClick()
{
    const int slot = SelectedSlot(lstvCostingFurtherDetails);
    if (slot == 0) {
        Warn("You must select a Further Detail Entry from the list above before it can be removed.");
        return;
    }
    DeleteFurtherDetailEntry(slot);
    btnFurtherDetailsRefreshClick();
}

void TConfigurationLists::lstvCostingFurtherDetailsDblClick()
{
    btnFurtherDetailsPropertiesClick();
}

void TConfigurationLists::lstvCostingFurtherDetailsKeyUp(int key)
{
    if (IsListRemoveKey(key))
        btnFurtherDetailsRemoveClick();
    else if (IsListInsertKey(key))
        btnFurtherDetailsInsertClick();
}

// ---- Predefined rates ----

void TConfigurationLists::ApplyPreset(void (*setBands)(),
                                      const std::vector<std::pair<std::string, std::string>>& details)
{
    if (!Ask(std::string("This operation will remove all your existing charge bands and further details.") +
             ParagraphBreak + "Are you sure?"))
        return;
    setBands();
    // Clearing first matters when the preset is shorter than the old list: with five old details
    // and a preset of three, slots 4 and 5 would otherwise survive.
    ClearFurtherDetailEntries();
    int slot = 1;
    // The pairs go into slots 1, 2, 3 in the order given, leaving no gap. There is no capacity
    // check, so a preset has to fit into the table.
    for (const auto& [option, value] : details)
        FurtherDetailEntries[slot++] = {"Default", option, value};
    btnFurtherDetailsRefreshClick();
    btnCostingsRefreshClick();
}

void TConfigurationLists::mnuStandardClick()
{
    ApplyPreset(SetStandardChargeBands, {{"Minimum Charge", "0.05"}});
}

void TConfigurationLists::mnuFFClick()
{
    // The presets that use SetStandardChargeBands share the same bands and minimum charge. What
    // sets them apart is the discount: none for mnuStandard, then 10, 20, 25 and 35 per cent.
    ApplyPreset(SetStandardChargeBands, {{"Minimum Charge", "0.05"},
                                         {"Apply Discount Percent To Minimum Charge", "Yes"},
                                         {"Discount (%)", "10"}});
}

void TConfigurationLists::mnuFFBFClick()
{
    ApplyPreset(SetStandardChargeBands, {{"Minimum Charge", "0.05"},
                                         {"Apply Discount Percent To Minimum Charge", "Yes"},
                                         {"Discount (%)", "20"}});
}

void TConfigurationLists::mnuFFPremClick()
{
    ApplyPreset(SetStandardChargeBands, {{"Minimum Charge", "0.05"},
                                         {"Apply Discount Percent To Minimum Charge", "Yes"},
                                         {"Discount (%)", "25"}});
}

void TConfigurationLists::mnuFFBFPremClick()
{
    ApplyPreset(SetStandardChargeBands, {{"Minimum Charge", "0.05"},
                                         {"Apply Discount Percent To Minimum Charge", "Yes"},
                                         {"Discount (%)", "35"}});
}

void TConfigurationLists::mnuItaliaStandardClick()
{
    ApplyPreset(SetItaliaChargeBands, {{"Connection Charge", "153"}});
}

void TConfigurationLists::mnuItaliaDiscountedClick()
{
    // Same bands and connection charge as mnuItaliaStandard, with a second detail that adds the
    // discount.
    ApplyPreset(SetItaliaChargeBands, {{"Connection Charge", "153"}, {"Discount (%)", "50"}});
}

// ---- Writers of the costs ----

void TConfigurationLists::SaveCostings()
{
    // Reorders the shared table itself, not a copy. Slots may differ from the rows on screen
    // afterwards, so the list matches again only after a refresh.
    OrderForSaving(CostingEntries);
    WriteRecordList(CostingEntries, "Costing", "Number_Of_Costings",
                    [](TRegIniFile& r, const std::string& section, const typCostingInformation& band) {
                        r.WriteString(section, "Connectoid_Name", band.Connectoid_Name);
                        r.WriteString(section, "StartTime", TimeToStr(band.StartTime));
                        r.WriteString(section, "FinishTime", TimeToStr(band.FinishTime));
                        r.WriteInteger(section, "Days", band.Days);
                        r.WriteInteger(section, "FreeMinutes", band.FreeMinutes);
                        // The charge is written with FloatToStr and not through the decimal places
                        // setting, which serves the display only.
                        r.WriteString(section, "ChargePerMin", FloatToStr(band.ChargePerMin));
                    });
}

void TConfigurationLists::SaveCostingFurtherDetails()
{
    OrderForSaving(FurtherDetailEntries);
    WriteRecordList(
        FurtherDetailEntries, "Costing_Further_Details", "Number_Of_Costing_Further_Details",
        [](TRegIniFile& r, const std::string& section, const typCostingFurtherDetailInformation& d) {
            r.WriteString(section, "Connectoid_Name", d.Connectoid_Name);
            r.WriteString(section, "Option", d.Option);
            // Stores the text as entered, not the formatted number that the list shows.
            r.WriteString(section, "Value", d.Value);
        });
}

// ---- Applications ----

void TConfigurationLists::btnApplicationRefreshClick()
{
    lstvApplications->clear();
    // imglIcons runs parallel to the rows, index 0 belonging to the first row, so both are emptied
    // and refilled together.
    imglIcons.clear();
    // The icon theme's icon of each program file, read afresh: a file changed or removed
    // meanwhile shows its new icon or the no-icon image.
    QFileIconProvider provider;
    QList<QTreeWidgetItem*> rows;
    for (int i = 1; i <= typApplicationTable::Capacity && !ApplicationEntries[i].Filename.empty(); ++i) {
        const typApplicationInformation& app = ApplicationEntries[i];
        const QFileInfo file(Q(app.Filename));
        QIcon icon;
        // A folder of the same name does not count as a program file and gets the no-icon image,
        // as does a file for which the provider returns nothing.
        if (file.exists() && file.isFile())
            icon = provider.icon(file);
        if (icon.isNull())
            icon = imgNoIcon;
        imglIcons << icon;
        auto* row = new QTreeWidgetItem(
            QStringList{Q(app.Filename), Q(ItemText(WindowStateItems, app.Window_State)),
                        Q(ItemText(ExecuteItems, app.Execute)), Q(ItemText(CloseItems, app.Close))});
        row->setIcon(0, imglIcons.back());
        rows << row;
    }
    lstvApplications->addTopLevelItems(rows);
}

bool TConfigurationLists::ApplicationRowHasNoIcon(int row) const
{
    // Copies of a QIcon share their cache key until one is modified, so equal keys mean that the
    // row was given imgNoIcon. A row outside the list gives false.
    return row >= 0 && row < imglIcons.size() && imglIcons[row].cacheKey() == imgNoIcon.cacheKey();
}

void TConfigurationLists::btnApplicationInsertClick()
{
    if (FindFreeApplicationSlot() == 0) {
        Warn(Capacity("application", typApplicationTable::Capacity, "application"));
        return;
    }
    DialogCaption = "Insert Application";
    // origin_ is left alone here: an application inserted into a slot vacated by a removal keeps
    // origin 0, which is how the removal code and the destructor recognise it.
    InitApplicationRecord(ApplicationEntry);
    InsertMode = true;
    RunDialog<TfrmInsertApplication>(form_);
    btnApplicationRefreshClick();
}

void TConfigurationLists::btnApplicationPropertiesClick()
{
    const int slot = SelectedSlot(lstvApplications);
    if (slot == 0) {
        Warn("You must select an Application Entry from the list above before the properties can be "
             "displayed.");
        return;
    }
    DialogCaption = "Properties";
    // The slot does not change during editing, so the process record in ApplicationProcesses[slot]
    // still belongs to this application afterwards.
    ApplicationEntry = ApplicationEntries[slot];
    InsertMode = false;
    RunDialog<TfrmInsertApplication>(form_);
    ApplicationEntries[slot] = ApplicationEntry;
    btnApplicationRefreshClick();
}

// Removes the application and keeps two parallel structures in step with it: ApplicationProcesses
// and origin_. The removed process is kept in removed_ and not released at once, because a
// cancelled window brings the application back.
void TConfigurationLists::btnApplicationRemoveClick()
{
    const int slot = SelectedSlot(lstvApplications);
    if (slot == 0) {
        Warn("You must select an Application Entry from the list above before it can be removed.");
        return;
    }
    DeleteApplicationEntry(slot);
    // The process started for the removed application goes aside and those behind it move up
    // with their applications, so that each application ends its own process at disconnection.
    removed_.emplace_back(origin_[static_cast<std::size_t>(slot - 1)], ApplicationProcesses[slot]);
    // Removing slot 2 from the initial state stores (2, its record) in removed_, moves records 3
    // to 10 into slots 2 to 9 and leaves origin_ as 1, 3, 4, ..., 10, 0. The bound of 10 has to
    // match the size of origin_ and of the process table.
    for (int k = slot; k < 10; ++k) {
        ApplicationProcesses[k] = ApplicationProcesses[k + 1];
        origin_[static_cast<std::size_t>(k - 1)] = origin_[static_cast<std::size_t>(k)];
    }
    // After the shift the last record stands in slots 9 and 10; clearing slot 10 keeps one process
    // from being recorded twice.
    ApplicationProcesses[10] = {};
    origin_[9] = 0;
    if (removed_.back().first == 0) {
        // An application inserted in this window: no stored entry to bring its process back to.
        if (auto* processes = klom::platform::services().processes;
            processes && !removed_.back().second.empty())
            processes->release(removed_.back().second);
        // Dropped once settled, so that the destructor neither releases the record a second time
        // nor restores it to slot 0.
        removed_.pop_back();
    }
    btnApplicationRefreshClick();
}

void TConfigurationLists::lstvApplicationsDblClick()
{
    btnApplicationPropertiesClick();
}

void TConfigurationLists::lstvApplicationsKeyUp(int key)
{
    if (IsListRemoveKey(key))
        btnApplicationRemoveClick();
    else if (IsListInsertKey(key))
        btnApplicationInsertClick();
}

void TConfigurationLists::SaveApplications()
{
    // There is deliberately no OrderForSaving here: process records are matched to applications by
    // slot, and reordering this table alone would attach them to the wrong applications.
    WriteRecordList(ApplicationEntries, "Application", "Number_Of_Applications",
                    [](TRegIniFile& r, const std::string& section, const typApplicationInformation& app) {
                        r.WriteString(section, "Filename", app.Filename);
                        r.WriteString(section, "Working_Directory", app.Working_Directory);
                        r.WriteString(section, "Parameters", app.Parameters);
                        r.WriteInteger(section, "Window_State", app.Window_State);
                        r.WriteInteger(section, "Execute", app.Execute);
                        r.WriteInteger(section, "Close", app.Close);
                    });
}

// ---- Auto-window rules ----

int TConfigurationLists::lstvAutoWindowCompare(const std::string& a, const std::string& b)
{
    const int c = a.compare(b); // char_traits<char> compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TConfigurationLists::btnAutoWindowRefreshClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out of the function, including an exception while the rows
    // are built.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    lstvAutoWindow->clear();
    std::vector<int> ruleSlots;
    for (int i = 1; i <= typAutoWindowTable::Capacity && AutoWindowEntries[i].Operation != -1; ++i)
        ruleSlots.push_back(i);
    // Sorts slot numbers, not records, so the table keeps its order. With "Netscape" in slot 1 and
    // "Error" in slot 2 the rows are Error with record number 2, then Netscape with 1. Rules with
    // equal titles stay in slot order.
    std::stable_sort(ruleSlots.begin(), ruleSlots.end(), [](int a, int b) {
        return lstvAutoWindowCompare(AutoWindowEntries[a].Window_String, AutoWindowEntries[b].Window_String) <
               0;
    });
    QList<QTreeWidgetItem*> rows;
    for (int i : ruleSlots) {
        const typAutoWindowInformation& rule = AutoWindowEntries[i];
        rows << new QTreeWidgetItem(QStringList{Q(ItemText(OperationItems, rule.Operation)),
                                                Q(rule.Window_String), Q(ItemText(ActionItems, rule.Action)),
                                                Q(ItemText(ConstraintItems, rule.Constraints)),
                                                QString::number(i)});
    }
    lstvAutoWindow->addTopLevelItems(rows);
}

void TConfigurationLists::btnAutoWindowDefaultsClick()
{
    if (!Ask("Are you sure you want to reset the auto windows entries?"))
        return;
    // Replaces the rules in memory; the stored ones change when SaveAutoWindows runs.
    SetDefaultAutoWindows();
    btnAutoWindowRefreshClick();
}

void TConfigurationLists::btnAutoWindowInsertClick()
{
    if (FindFreeAutoWindowSlot() == 0) {
        Warn(Capacity("auto window", typAutoWindowTable::Capacity, "auto window"));
        return;
    }
    DialogCaption = "Insert Auto Window";
    InitAutoWindowRecord(AutoWindowEntry);
    InsertMode = true;
    RunDialog<TfrmInsertAutoWindow>(form_);
    btnAutoWindowRefreshClick();
}

void TConfigurationLists::btnAutoWindowPropertiesClick()
{
    // The slot comes from the hidden column because the sorted row position says nothing about it.
    // The range test covers both a missing selection, which gives 0, and a number outside the
    // table.
    const int slot = SelectedRecordNumber(lstvAutoWindow);
    if (slot < 1 || slot > typAutoWindowTable::Capacity) {
        Warn("You must select an Auto Window Entry from the list above before the properties can be "
             "displayed.");
        return;
    }
    DialogCaption = "Properties";
    AutoWindowEntry = AutoWindowEntries[slot];
    InsertMode = false;
    RunDialog<TfrmInsertAutoWindow>(form_);
    AutoWindowEntries[slot] = AutoWindowEntry;
    btnAutoWindowRefreshClick();
}

void TConfigurationLists::btnAutoWindowRemoveClick()
{
    const int slot = SelectedRecordNumber(lstvAutoWindow);
    if (slot < 1 || slot > typAutoWindowTable::Capacity) {
        Warn("You must select an Auto Window Entry from the list above before it can be removed.");
        return;
    }
    // Record numbers in the list may be out of date after a deletion, so the refresh that follows
    // is needed before another row is used.
    DeleteAutoWindowEntry(slot);
    btnAutoWindowRefreshClick();
}

void TConfigurationLists::lstvAutoWindowDblClick()
{
    btnAutoWindowPropertiesClick();
}

void TConfigurationLists::lstvAutoWindowKeyUp(int key)
{
    if (IsListRemoveKey(key))
        btnAutoWindowRemoveClick();
    else if (IsListInsertKey(key))
        btnAutoWindowInsertClick();
}

void TConfigurationLists::SaveAutoWindows()
{
    // Writes the rules in slot order, not in the sorted order of the list. The key names are part
    // of the stored format: renaming one would leave existing values under the old name.
    WriteRecordList(AutoWindowEntries, "AutoWindow", "Number_Of_AutoWindows",
                    [](TRegIniFile& r, const std::string& section, const typAutoWindowInformation& rule) {
                        r.WriteInteger(section, "Operation", rule.Operation);
                        r.WriteString(section, "Window_String", rule.Window_String);
                        r.WriteInteger(section, "Action", rule.Action);
                        r.WriteInteger(section, "Contraints", rule.Constraints);
                    });
}

// ---- Browser and stalled titles ----

namespace {

// Holds everything in which the browser and stalled lists differ, so that AddTitle and RemoveTitle
// serve both. The table and input members are references, so a change made through a const
// TitleList reaches the shared data.
struct TitleList {
    typTitleTable& table;
    std::string& input;
    int (*findFree)();
    void (*remove)(int);
    const char* section; // of the capacity message
    const char* entry;   // of the capacity message
    const char* caption; // of the input box
    const char* noSelection;
    // Titles whose removal needs a confirmation. They are compared with the result of UpperAscii,
    // so an entry containing lower case letters would never match.
    std::vector<std::string> builtIn; // upper case
    const char* question;
};

const TitleList& Browsers()
{
    // Built at the first call and reused from then on. Because it refers to the table and does not
    // copy it, it stays valid when titles are added, removed or reset.
    static const TitleList list{
        BrowserTitles,
        BrowserTitleInput,
        FindFreeBrowserTitleSlot,
        DeleteBrowserTitle,
        "browser",
        "browser",
        "Insert Browser",
        "You must select an Browser Entry from the list above before it can be removed.",
        {"MICROSOFT", "NETSCAPE"},
        "Deleting the selected browser window may cause the Auto Window facility to "
        "malfunction.\n\r\n\rAre you sure you wish to delete this browser window?"};
    return list;
}

const TitleList& Stalled()
{
    static const TitleList list{
        StalledTitles,
        StalledTitleInput,
        FindFreeStalledTitleSlot,
        DeleteStalledTitle,
        "stalled window",
        "stalled window",
        "Insert Stalled",
        "You must select an Stalled Window Entry from the list above before it can be removed.",
        {"MICROSOFT INTERNET EXPLORER", "NETSCAPE"},
        "Deleting the selected stalled window may cause the Auto Window facility to fail "
        "to close certain popup windows.\n\r\n\rAre you sure you wish to delete this "
        "stalled window?"};
    return list;
}

void RefreshTitles(QListWidget* list, const typTitleTable& table)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list->clear();
    // Item r shows slot r + 1, which RemoveTitle relies on. The first empty title ends the list.
    for (int i = 1; i <= typTitleTable::Capacity && !table[i].empty(); ++i)
        list->addItem(Q(table[i]));
    QApplication::restoreOverrideCursor();
}

void AddTitle(const TitleList& titles, QListWidget* list)
{
    if (titles.findFree() == 0) {
        Warn(Capacity(titles.section, typTitleTable::Capacity, titles.entry));
        return;
    }
    // Cleared first, so a cancelled or empty answer leaves no title from an earlier insertion
    // behind.
    titles.input.clear();
    const auto answer = klom::platform::services().dialogs->inputBox(titles.caption, "Window Title", "");
    // No value means that no answer was given. An empty one is ignored too, because an empty title
    // would mark the slot as free.
    if (answer && !answer->empty()) {
        titles.input = *answer;
        // The slot is looked up again instead of reusing the earlier result, since the input box
        // ran in between.
        titles.table[titles.findFree()] = titles.input;
    }
    RefreshTitles(list, titles.table);
}

// Removes the selected title, asking first only if it is one of the built-in ones. Every path ends
// with a refresh, even when nothing is selected or the answer is no.
void RemoveTitle(const TitleList& titles, QListWidget* list)
{
    const auto selected = list->selectedItems();
    if (selected.isEmpty()) {
        Warn(titles.noSelection);
        RefreshTitles(list, titles.table);
        return;
    }
    const int slot = list->row(selected.first()) + 1;
    const std::string upper = UpperAscii(titles.table[slot]);
    // The whole title has to match, ignoring ASCII case. In the browser list "Microsoft" asks for
    // confirmation, while "Microsoft Word" is removed at once.
    const bool builtIn = std::any_of(titles.builtIn.begin(), titles.builtIn.end(),
                                     [&](const std::string& t) { return upper == t; });
    if (!builtIn || Ask(titles.question))
        titles.remove(slot);
    RefreshTitles(list, titles.table);
}

} // namespace

void TConfigurationLists::RefreshBrowserWindowList()
{
    RefreshTitles(lstBrowserWindows, BrowserTitles);
}

void TConfigurationLists::RefreshStalledWindowList()
{
    RefreshTitles(lstStalledWindows, StalledTitles);
}

void TConfigurationLists::btnBrowserAddClick()
{
    AddTitle(Browsers(), lstBrowserWindows);
}

void TConfigurationLists::btnStalledAddClick()
{
    AddTitle(Stalled(), lstStalledWindows);
}

void TConfigurationLists::btnBrowserRemoveClick()
{
    RemoveTitle(Browsers(), lstBrowserWindows);
}

void TConfigurationLists::btnStalledRemoveClick()
{
    RemoveTitle(Stalled(), lstStalledWindows);
}

void TConfigurationLists::lstBrowserWindowsKeyUp(int key)
{
    if (IsListRemoveKey(key))
        btnBrowserRemoveClick();
    else if (IsListInsertKey(key))
        btnBrowserAddClick();
}

void TConfigurationLists::lstStalledWindowsKeyUp(int key)
{
    if (IsListRemoveKey(key))
        btnStalledRemoveClick();
    else if (IsListInsertKey(key))
        btnStalledAddClick();
}

void TConfigurationLists::btnBrowserDefaultsClick()
{
    // One question covers both lists: agreeing resets the stalled titles as well as the browser
    // titles.
    if (!Ask("Are you sure you want to reset the browser window entries?"))
        return;
    SetDefaultBrowserTitles();
    RefreshBrowserWindowList();
    SetDefaultStalledTitles();
    RefreshStalledWindowList();
}

void TConfigurationLists::SaveBrowserWindows()
{
    // Section and count names are separate for the two title lists, since both use the same
    // Title1, Title2 keys and would otherwise overwrite each other.
    WriteTitleList(BrowserTitles, "Browser", "Number_Of_Browsers");
}

void TConfigurationLists::SaveStalledWindows()
{
    WriteTitleList(StalledTitles, "Stalled", "Number_Of_Stalled");
}
