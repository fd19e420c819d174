/*
 * Builds the program's Options window in code, fills it from the global Settings and writes it to
 * the registry file at OK. Construction makes the frame first, then the pages, then the list pages
 * that a separate TConfigurationLists object runs. The first show event copies Settings into the
 * controls, and btnOKClick reads the controls back and leaves the window open if saving fails.
 * Colours go another way: a chosen colour lands in Settings at once, and OK stores it from there.
 * Closing passes through done(), or through the destructor if the window is freed while open, and
 * FormClose runs once in either case.
 */
#include "untConfiguration.h"

#include "untConfigurationLists.h"
#include "untEntryControls.h"
#include "untStartupShortcut.h"

#include "untFormLayout.h"
#include "untMainLink.h"
#include "untOuterSize.h"
#include "untRegistry.h"
#include "untServices.h"
#include "untSettings.h"
#include "untText.h"

#include "platform/Services.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>

// The open window, or null. Execute points it at a window on its own stack, so the pointer must
// not be kept beyond that call.
TfrmConfiguration* frmConfiguration = nullptr;

namespace {

using klom::platform::MessageKind;
using klom::platform::services;

// A pick-from-list box. FormShow and btnOKClick deal in the position of the item, not its text, so
// inserting or reordering items changes the meaning of values already stored.
QComboBox* Combo(QWidget* parent, const char* name, const std::vector<const char*>& items)
{
    auto* combo = Named(new QComboBox(parent), name);
    combo->setEditable(false);
    for (const char* item : items)
        combo->addItem(QString::fromUtf8(item));
    return combo;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption)
{
    return Named(new QCheckBox(QString::fromUtf8(caption), parent), name);
}

// The field is handed over as the label's buddy, so a caller has to create the field before its
// label.
QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy)
{
    auto* label = Named(new QLabel(QString::fromUtf8(caption), parent), name);
    label->setBuddy(buddy);
    return label;
}

// A helpContext of 0 means the group has none of its own: the property is then not set at all, as
// for the groups of the Sensitivity page.
QGroupBox* Group(QWidget* parent, const char* name, const char* caption, int helpContext = 0)
{
    auto* group = Named(new QGroupBox(QString::fromUtf8(caption), parent), name);
    if (helpContext)
        group->setProperty("helpContext", helpContext);
    return group;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    // Enter on a focused button presses that button (Cancel never saves); elsewhere it is OK.
    auto* button = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    button->setAutoDefault(true);
    return button;
}

// The close spacing of the window's small font: a group's rows two pixels apart.
template <typename L> L* Tight(L* layout)
{
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(2);
    // setSpacing above sets both directions of a grid, so the wider horizontal gap has to come
    // after it. Box layouts have no setHorizontalSpacing, and the compile-time test keeps the call
    // out of their instantiation.
    if constexpr (std::is_same_v<L, QGridLayout>)
        layout->setHorizontalSpacing(6);
    return layout;
}

// A stored item index outside the list's items shows, and so writes back, the value's
// default: a list never stands at no item.
void SetIndex(QComboBox* combo, int value, int def)
{
    // For example, a stored Character_Shape of 5 in a list of three items shows item 2, "Round
    // (default)". The default is not checked itself, so a caller must pass a position that the
    // list has.
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : def);
}
void SetIndex(TRadioGroup* radio, int value, int def)
{
    // An index out of range given to SetItemIndex would clear the whole group, and OK would then
    // store -1; the range test here prevents that.
    radio->SetItemIndex(value >= 0 && value < radio->Count() ? value : def);
}

// The groups of a page kept at their own size, centred as a block in the page.
void CentreInPage(QWidget* page, QLayout* block)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    // The block sits in the middle cell of a three by three grid. The empty outer rows and columns
    // have all the stretch, so they share the spare space and the block keeps its size.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->addLayout(block, 1, 1);
}

// A column of widgets two pixels apart.
QVBoxLayout* Column(std::initializer_list<QWidget*> widgets)
{
    // The layout has no parent yet. It gets its owner when the caller adds it to an outer layout,
    // which every caller has to do.
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    for (QWidget* w : widgets)
        column->addWidget(w);
    // The stretch at the end takes the spare height, so the groups stay at the top at their own
    // height when the neighbouring column is taller.
    column->addStretch(1);
    return column;
}

// Rows of label and field in a group.
QGridLayout* Rows(QGroupBox* group, std::initializer_list<std::pair<QWidget*, QWidget*>> rows)
{
    auto* grid = Tight(new QGridLayout(group));
    int row = 0;
    for (const auto& [label, field] : rows) {
        if (label)
            grid->addWidget(label, row, 0);
        // A row with a null label puts its field in column 0 across both columns, which is how
        // check boxes share a grid with labelled fields. With a label the field takes column 1
        // alone.
        grid->addWidget(field, row, label ? 1 : 0, 1, label ? 1 : 2);
        ++row;
    }
    return grid;
}

// Position 0 is "Default", so the stored number is one more than the places shown: 1 stands for no
// decimals and 3 for two.
const std::vector<const char*> DecimalPlaceItems = {"Default", "0", "1", "2", "3", "4"};
// One list for all seven sound events; the position is what gets stored, with 0 for no sound.
const std::vector<const char*> SoundItems = {"None", "Internal Speaker", "Wave", "Both"};
const std::vector<const char*> DataItems = {"Received", "Sent", "Both"};
const std::vector<const char*> AfterDisconnectingItems = {"Do Nothing", "Shut Down", "Restart"};

// Whole decimal digits (the integer edits' rule at OK).
int WholeNumberOr0(const QString& text)
{
    std::int32_t value = 0;
    // Text that TryStrToInt refuses becomes 0, so OK has a number to store whatever the edit holds
    // at that moment.
    return TryStrToInt(text.toStdString(), value) ? value : 0;
}

// At most maxLength characters, but a longer stored value is shown whole, never cut.
void SetEditText(QLineEdit* edit, int maxLength, const std::string& text)
{
    // The limit goes first, because QLineEdit cuts text that is longer than its limit. A stored
    // 100000 in an edit of four characters raises the limit to 6 and shows in full; a stored 30
    // leaves it at 4.
    edit->setMaxLength(std::max<int>(maxLength, static_cast<int>(text.size())));
    edit->setText(QString::fromStdString(text));
}

} // namespace

// --- TRadioGroup ---

TRadioGroup::TRadioGroup(const char* name, const QString& caption, const std::vector<const char*>& items,
                         QWidget* parent)
    : QGroupBox(caption, parent)
{
    setObjectName(QString::fromLatin1(name));
    buttonGroup = new QButtonGroup(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 2, 6, 4);
    column->setSpacing(0);
    // The ids given to the buttons start at 0 and run with the positions in the buttons vector.
    // ItemIndex and SetItemIndex rely on the two being the same; without an explicit id
    // QButtonGroup would hand out negative ones.
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QString::fromUtf8(item), this);
        button->setObjectName(QString::fromLatin1(name) + QLatin1Char('_') + QString::number(id));
        buttonGroup->addButton(button, id++);
        column->addWidget(button);
        buttons.push_back(button);
    }
}

// Gives the id of the checked button, which is its item position, or -1 when no button is checked.
int TRadioGroup::ItemIndex() const
{
    return buttonGroup->checkedId();
}

// Checks the given item. An index outside the items, such as -1, clears the group instead, so that
// ItemIndex then gives -1.
void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < Count()) {
        buttons[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be switched off, so the rule is lifted
    // while the buttons are cleared and put back straight after.
    buttonGroup->setExclusive(false);
    for (QRadioButton* b : buttons)
        b->setChecked(false);
    buttonGroup->setExclusive(true);
}

// --- The window ---

TfrmConfiguration::TfrmConfiguration(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

// The order matters here: first the handlers are cut off, then the list pages go, then the closing
// work runs if it is still due. The ordinary child widgets are still alive throughout this body,
// so FormClose can still ask for the window's size.
TfrmConfiguration::~TfrmConfiguration()
{
    // The children go after this body has run; their focus moves must not reach the handlers.
    disconnect(focusWatch);
    // The list pages go first, before any of their controls: their end puts the process
    // records of the applications back where the reload of the settings after Cancel expects
    // them, and the caller reloads as soon as this window is gone.
    delete lists;
    // FormResize and the handler for a changed tab test this pointer before they use the lists, so
    // it must not keep the address of the deleted object.
    lists = nullptr;
    // From here on a focus-out of one of the four numeric edits no longer comes to eventFilter,
    // which would rewrite the text of an edit that is about to go.
    for (QLineEdit* edit : {txtDisconnect, txtDisconnectExceedCost, txtConnectSpeed, txtIdleDisconnect})
        edit->removeEventFilter(this);
    // Freed while still open: the main window gets its items back.
    if (shownOnce && !closed) {
        // done() has not run in this case. The flag goes up before the call, as it does there, so
        // the closing work is done once for each window.
        closed = true;
        FormClose();
    }
    // The pointer is cleared only if it names this window; one that was constructed without
    // Execute leaves another window's entry alone.
    if (frmConfiguration == this)
        frmConfiguration = nullptr;
}

// Runs the window modally and returns the dialog result, accepted for OK and rejected otherwise.
// The window is a local variable, so its destructor, with the clean-up of the list pages, has
// finished by the time the caller gets the result.
int TfrmConfiguration::Execute(QWidget* parent)
{
    TfrmConfiguration window(parent);
    frmConfiguration = &window;
    const int result = window.exec();
    frmConfiguration = nullptr;
    return result;
}

// Does all the building, with no values from Settings in the controls yet; FormShow fills those at
// the first show. The steps depend on each other, so their order is part of the code's meaning.
void TfrmConfiguration::FormCreate()
{
    SetDialogFrame(this, "frmConfiguration", HelpContext);
    setWindowTitle(QStringLiteral("Options"));
    setSizeGripEnabled(true);
    // A small dialog font, as the window was laid out for, so the pages fit the least size. Set
    // before any page is built: the list pages place their rows for it.
    SetSmallFont(this);

    // Comes before the pages because it creates the tab widgets that each of the page builders
    // uses as its parent.
    BuildFrame();
    BuildDisplayPage();
    BuildGeneralPage();
    BuildAutoWindowOptionsPage();
    BuildDisconnectPage();
    BuildColoursPage();
    BuildSensitivityPage();
    BuildSoundPage();

    // Made after the pages: it needs the tabs from BuildFrame, and titlesHost and defaultsHost,
    // which BuildAutoWindowOptionsPage creates.
    lists = new TConfigurationLists(this, tabChargeBands, tabApplications, tabAutoWindow, titlesHost,
                                    defaultsHost);
    // The stored outer size; one larger than the screen gives the least size. The least size is
    // the window's own, or more where this desktop's fonts need more room inside the frame.
    {
        TRegIniFile registry(KLOMRegistryKey);
        // 550 by 450 applies when no size has been stored. The layout's minimum size is asked for
        // here, after every page is built, because a page added later would not be counted in it.
        windowSize = new TOuterSize(this, registry.ReadInteger("", "Options_Window_Width", 550),
                                    registry.ReadInteger("", "Options_Window_Height", 450),
                                    QSize(MinWidth, MinHeight), layout()->minimumSize());
    }

    // The counterpart is in FormClose, which hands the menu items back through MainWindowLink.
    MainWindowItemsOff();
    // The tab is seen only beside the Auto Windows tab of the same section, so the short caption
    // is enough and replaces the longer one given in BuildFrame.
    pageConfiguration->setTabText(pageConfiguration->indexOf(tabAWOptions), QStringLiteral("Options"));
    // While this stays false, FormClose stores the window's size. Only btnCancelClick sets it.
    CancelPressed = false;
}

// Makes the section list, the tab widget with its ten empty pages, the buttons and the status bar,
// and lays them out. The pages themselves are filled by the other Build methods.
void TfrmConfiguration::BuildFrame()
{
    listvSections = NewSectionList(this, QSize(84, 62));
    listvSections->setFixedWidth(88);
    {
        // Light yellow (Windows colour 14680063), the selection as visible without the focus.
        QPalette p = listvSections->palette();
        p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE0));
        for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
            p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
        listvSections->setPalette(p);
    }
    // The captions double as keys: listvSectionsSelectItem compares an item's text with the same
    // words. A caption changed here alone would leave its section doing nothing when selected.
    AddSections(listvSections, {
                                   {"Display", QStyle::SP_DesktopIcon},
                                   {"Costs", QStyle::SP_FileDialogDetailedView},
                                   {"Auto Windows", QStyle::SP_TitleBarNormalButton},
                                   {"Applications", QStyle::SP_ComputerIcon},
                                   {"Miscellaneous", QStyle::SP_FileDialogInfoView},
                               });
    OnSectionSelected(listvSections, this,
                      [this](QListWidgetItem* item) { listvSectionsSelectItem(item, true); });

    pageConfiguration = Named(new QTabWidget(this), "pageConfiguration");
    // The first field is a reference to the window's own member pointer, so the loop below both
    // creates a page and stores it in the right member. The table's order is the order of the
    // tabs.
    struct Page {
        QWidget*& tab;
        const char* name;
        const char* caption;
        int help;
    };
    const Page pages[] = {
        {tabDisplayOptions, "tabDisplayOptions", "Display", 10},
        {tabMiscellaneousOptions, "tabMiscellaneousOptions", "General", 14},
        {tabChargeBands, "tabChargeBands", "Costs", 11},
        {tabApplications, "tabApplications", "Applications", 13},
        {tabAutoWindow, "tabAutoWindow", "Auto Windows", 12},
        {tabAWOptions, "tabAWOptions", "Auto Window Options", 12},
        {tabDisconnect, "tabDisconnect", "Disconnect", 7},
        {tabDPColours, "tabDPColours", "Decimal Places and Colours", 7},
        {tabSensitivity, "tabSensitivity", "Sensitivity", 40},
        {tabSound, "tabSound", "Sound", 52},
    };
    for (const auto& page : pages) {
        // Created without a parent; addTab below hands the page over to the tab widget, which owns
        // it from then on.
        page.tab = Named(new QWidget, page.name);
        page.tab->setProperty("helpContext", page.help);
        pageConfiguration->addTab(page.tab, QString::fromUtf8(page.caption));
    }
    // A list page shown for the first time takes its column shares at its own width.
    connect(pageConfiguration, &QTabWidget::currentChanged, this, [this] {
        // The pointer is null until FormCreate reaches the list pages, and again once the
        // destructor has deleted them.
        if (lists)
            lists->ApplyColumnShares();
    });

    btnOK = Named(new QPushButton(QStringLiteral("&OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Button(this, "btnCancel", "&Cancel");
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    statusBar = Named(new QStatusBar(this), "statusBar");
    // The dialog has a size grip of its own, switched on in FormCreate, so the status bar does not
    // add a second one.
    statusBar->setSizeGripEnabled(false);

    auto* frame = new QGridLayout(this);
    frame->setContentsMargins(2, 4, 2, 0);
    frame->setHorizontalSpacing(2);
    frame->addWidget(listvSections, 0, 0);
    frame->addWidget(pageConfiguration, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    frame->addLayout(buttons, 1, 0, 1, 2);
    frame->addWidget(statusBar, 2, 0, 1, 2);
    // Extra height goes to the row with the section list and the pages, and extra width to the
    // pages' column. The list keeps its fixed width, and the rows of the buttons and the status
    // bar keep their height.
    frame->setRowStretch(0, 1);
    frame->setColumnStretch(1, 1);
}

void TfrmConfiguration::BuildDisplayPage()
{
    QWidget* page = tabDisplayOptions;
    groupDigitalDisplay = Group(page, "groupDigitalDisplay", "Digital Display", 22);
    cboShowDigitalDisplay =
        Combo(groupDigitalDisplay, "cboShowDigitalDisplay", {"Always", "When Connected", "Never"});
    // The stored value is the position and not the number of characters, which is six more:
    // position 3 is "9 (default)", the one FormShow falls back on.
    cboNumberOfCharacters =
        Combo(groupDigitalDisplay, "cboNumberOfCharacters", {"6", "7", "8", "9 (default)", "10", "11", "12"});
    cboCharacterSize = Combo(groupDigitalDisplay, "cboCharacterSize",
                             {"Small [1x1]", "Medium [2x2] (default)", "Large [3x3]"});
    cboCharacterShape =
        Combo(groupDigitalDisplay, "cboCharacterShape", {"Square", "Shaped", "Round (default)"});
    lblShowDigitalDisplay =
        Label(groupDigitalDisplay, "lblShowDigitalDisplay", "Show Digital Display", cboShowDigitalDisplay);
    lblNumberOfCharacters =
        Label(groupDigitalDisplay, "lblNumberOfCharacters", "Number Of Characters", cboNumberOfCharacters);
    lblCharacterSize = Label(groupDigitalDisplay, "lblCharacterSize", "Character Size", cboCharacterSize);
    lblCharacterShape = Label(groupDigitalDisplay, "lblCharacterShape", "Character Shape", cboCharacterShape);
    Rows(groupDigitalDisplay, {{lblShowDigitalDisplay, cboShowDigitalDisplay},
                               {lblNumberOfCharacters, cboNumberOfCharacters},
                               {lblCharacterSize, cboCharacterSize},
                               {lblCharacterShape, cboCharacterShape}});
    // Connected once the size and shape lists and the shape's label exist, because the handler
    // touches all three. Filling a combo box moves its index from -1 to 0 and would already have
    // sent the signal.
    connect(cboCharacterSize, &QComboBox::currentIndexChanged, this, [this] { cboCharacterSizeChange(); });

    groupDisplayMiscellaneous = Group(page, "groupDisplayMiscellaneous", "Miscellaneous", 25);
    chkIndicateMinimumCharge =
        Check(groupDisplayMiscellaneous, "chkIndicateMinimumCharge", "Indicate During Minimum Charge Band");
    chkIndicateMaximumCharge =
        Check(groupDisplayMiscellaneous, "chkIndicateMaximumCharge", "Indicate During Maximum Charge Band");
    chkShowCostIncludingDiscount =
        Check(groupDisplayMiscellaneous, "chkShowCostIncludingDiscount", "Show Cost Including Discount");
    chkFlashMinimum =
        Check(groupDisplayMiscellaneous, "chkFlashMinimum", "Flash Icon During Minimum Charge Period");
    chkFlashMaximum =
        Check(groupDisplayMiscellaneous, "chkFlashMaximum", "Flash Icon During Maximum Charge Period");
    chkHideTrayIcon =
        Check(groupDisplayMiscellaneous, "chkHideTrayIcon", "Hide Tray Icon Whilst Not Connected");
    auto* misc = Tight(new QVBoxLayout(groupDisplayMiscellaneous));
    for (QWidget* w : {chkIndicateMinimumCharge, chkIndicateMaximumCharge, chkShowCostIncludingDiscount,
                       chkFlashMinimum, chkFlashMaximum, chkHideTrayIcon})
        misc->addWidget(w);
    // Only the user's own switching on asks; the box set from a stored 1 does not.
    connect(chkHideTrayIcon, &QCheckBox::clicked, this, [this] { chkHideTrayIconClick(); });

    radioIntelligentDisplay = new TRadioGroup(
        "radioIntelligentDisplay", QStringLiteral("Intelligence"),
        {"Off", "Hide", "Automatic", "Top Left", "Top Right", "Bottom Left", "Bottom Right"}, page);
    radioIntelligentDisplay->setProperty("helpContext", 23);

    groupShow = Group(page, "groupShow", "Show", 24);
    chkShowTime = Check(groupShow, "chkShowTime", "Time");
    chkShowCost = Check(groupShow, "chkShowCost", "Cost");
    chkShowCostPerMinute = Check(groupShow, "chkShowCostPerMinute", "Cost/Minute");
    chkShowDTR = Check(groupShow, "chkShowDTR", "D.T.R.");
    chkShowDataTransferred = Check(groupShow, "chkShowDataTransferred", "Data Transferred");
    auto* show = Tight(new QVBoxLayout(groupShow));
    for (QWidget* w : {chkShowTime, chkShowCost, chkShowCostPerMinute, chkShowDTR, chkShowDataTransferred})
        show->addWidget(w);
    // The focus leaving the group is its exit, wherever it goes inside this window.
    focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The new widget is null when the focus goes to another program, and isAncestorOf is false
        // for a widget of another window. In both cases the user has not finished with the group,
        // so its rule waits.
        if (old && now && groupShow->isAncestorOf(old) && !groupShow->isAncestorOf(now) && isAncestorOf(now))
            groupShowExit();
    });

    auto* block = new QHBoxLayout;
    block->setSpacing(6);
    block->addLayout(Column({groupDigitalDisplay, groupDisplayMiscellaneous}));
    block->addLayout(Column({radioIntelligentDisplay, groupShow}));
    CentreInPage(page, block);
}

void TfrmConfiguration::BuildGeneralPage()
{
    QWidget* page = tabMiscellaneousOptions;
    groupData = Group(page, "groupData", "Data", 35);
    cboDTR = Combo(groupData, "cboDTR", DataItems);
    cboDataLog = Combo(groupData, "cboDataLog", DataItems);
    lblDTRData = Label(groupData, "lblDTRData", "D.T.R.", cboDTR);
    lblDataLog = Label(groupData, "lblDataLog", "Log", cboDataLog);
    Rows(groupData, {{lblDTRData, cboDTR}, {lblDataLog, cboDataLog}});

    radioDefaultMenu = new TRadioGroup(
        "radioDefaultMenu", QStringLiteral("Default Menu"),
        {"Options", "Tools", "Logs", "Check For Mail", "Disable Auto Windows", "IP Address", "Hang Up"},
        page);
    radioDefaultMenu->setProperty("helpContext", 34);

    groupStartup = Group(page, "groupStartup", "Startup Group", 33);
    btnAdd = Button(groupStartup, "btnAdd", "&Add Shortcut");
    btnRemoveStartup = Button(groupStartup, "btnRemoveStartup", "&Remove Shortcut");
    lblStartupState = Named(new QLabel(groupStartup), "lblStartupState");
    auto* startup = Tight(new QGridLayout(groupStartup));
    startup->addWidget(btnAdd, 0, 0);
    startup->addWidget(btnRemoveStartup, 0, 1);
    startup->addWidget(lblStartupState, 1, 0, 1, 2);
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnRemoveStartup, &QPushButton::clicked, this, [this] { btnRemoveStartupClick(); });

    groupMiscellaneous = Group(page, "groupMiscellaneous", "Miscellaneous", 36);
    chkAlternativeDetector =
        Check(groupMiscellaneous, "chkAlternativeDetector", "Use Alternative Call Detector");
    // Shown as stored and written back unchanged: the window-title detector has no switch here.
    chkAlternativeDetector->setEnabled(false);
    chkAdjustAfterResolutionChange = Check(groupMiscellaneous, "chkAdjustAfterResolutionChange",
                                           "Adjust Digital Display After Resolution Change");
    chkAdjustIntelligenceAfterResolutionChange =
        Check(groupMiscellaneous, "chkAdjustIntelligenceAfterResolutionChange",
              "Adjust Intelligence After Resolution Change");
    chkEnableTransmitReceive =
        Check(groupMiscellaneous, "chkEnableTransmitReceive", "Enable Transmit / Receive LED's");
    chkCallLogCompact = Check(groupMiscellaneous, "chkCallLogCompact", "Compact Call Log At Startup");
    chkBackup = Check(groupMiscellaneous, "chkBackup", "Backup Log Files");
    chkCheckForUpdates = Check(groupMiscellaneous, "chkCheckForUpdates", "Check For Updates To KLOM");
    std::vector<std::string> seconds;
    // The position is one less than the delay: item 0 reads "1", and item 9, the default in
    // FormShow, reads "10".
    for (int i = 1; i <= 30; ++i)
        seconds.push_back(std::to_string(i));
    // These pointers lead into the strings of the vector above, so they are taken only after that
    // vector is complete, since growing it could move the strings. Both vectors have to live until
    // Combo has copied the texts into its items.
    std::vector<const char*> delayItems;
    for (const auto& s : seconds)
        delayItems.push_back(s.c_str());
    cboApplicationsDelay = Combo(groupMiscellaneous, "cboApplicationsDelay", delayItems);
    lblApplicationsDelay = Label(groupMiscellaneous, "lblApplicationsDelay",
                                 "Application Execution Delay (secs)", cboApplicationsDelay);
    auto* misc = Tight(new QGridLayout(groupMiscellaneous));
    int row = 0;
    for (QWidget* w :
         {chkAlternativeDetector, chkAdjustAfterResolutionChange, chkAdjustIntelligenceAfterResolutionChange,
          chkEnableTransmitReceive, chkCallLogCompact, chkBackup, chkCheckForUpdates})
        misc->addWidget(w, row++, 0, 1, 2);
    // The loop has left row at 7, just below the seven check boxes, and the delay goes there. A
    // box added to the loop moves this line down without further changes.
    misc->addWidget(lblApplicationsDelay, row, 0);
    misc->addWidget(cboApplicationsDelay, row, 1);

    auto* block = new QHBoxLayout;
    block->setSpacing(6);
    block->addLayout(Column({groupData, radioDefaultMenu}));
    block->addLayout(Column({groupStartup, groupMiscellaneous}));
    CentreInPage(page, block);
}

void TfrmConfiguration::BuildAutoWindowOptionsPage()
{
    QWidget* page = tabAWOptions;
    // Two empty widgets that only hold a place in the layout here; TConfigurationLists receives
    // them later in FormCreate for its own controls.
    titlesHost = Named(new QWidget(page), "titlesHost");
    defaultsHost = Named(new QWidget(page), "defaultsHost");

    groupAWOptionsGeneral = Group(page, "groupAWOptionsGeneral", "General", 28);
    // The position counts steps of five seconds, and in the next list steps of ten. Position 1,
    // the default of both in FormShow, is therefore 5 seconds here and 10 seconds there.
    cboStandardDelay = Combo(
        groupAWOptionsGeneral, "cboStandardDelay",
        {"0 seconds", "5 seconds", "10 seconds", "15 seconds", "20 seconds", "25 seconds", "30 seconds"});
    cboStalledDelay = Combo(groupAWOptionsGeneral, "cboStalledDelay",
                            {"0 seconds", "10 seconds", "20 seconds", "30 seconds"});
    lblStandardDelay = Label(groupAWOptionsGeneral, "lblStandardDelay", "Standard Delay", cboStandardDelay);
    lblStalledDelay = Label(groupAWOptionsGeneral, "lblStalledDelay", "Stalled Delay", cboStalledDelay);
    chkCloseStalledWindows = Check(groupAWOptionsGeneral, "chkCloseStalledWindows", "Close Stalled Windows");
    chkDisableAutoWindows = Check(groupAWOptionsGeneral, "chkDisableAutoWindows", "Disable Auto Windows");
    // The two check boxes come without a label and so span both columns.
    Rows(groupAWOptionsGeneral, {{lblStandardDelay, cboStandardDelay},
                                 {lblStalledDelay, cboStalledDelay},
                                 {nullptr, chkCloseStalledWindows},
                                 {nullptr, chkDisableAutoWindows}});

    auto* right = new QVBoxLayout;
    right->setSpacing(7);
    right->addWidget(groupAWOptionsGeneral);
    right->addWidget(defaultsHost);
    right->addStretch(1);
    auto* block = new QHBoxLayout;
    block->setSpacing(6);
    block->addWidget(titlesHost, 0, Qt::AlignTop);
    block->addLayout(right);
    CentreInPage(page, block);
}

void TfrmConfiguration::BuildDisconnectPage()
{
    QWidget* page = tabDisconnect;
    groupHangup1 = Group(page, "groupHangup1", "Hang Up (Set/Use Only Whilst Connected)", 37);
    dtAtDate = Named(new QDateEdit(groupHangup1), "dtAtDate");
    dtAtDate->setCalendarPopup(true);
    // A stored date keeps a two-digit year, read back within 50 years of today.
    int year = 0, month = 0, day = 0;
    // Today comes from the program's clock service and not from Qt, so the range of dates follows
    // whatever clock the services supply.
    DecodeDate(services().clock->now(), year, month, day);
    const QDate today(year, month, day);
    // The range spans 99 calendar years, so no two years in it share their last two digits. With a
    // today in 2030 it runs from 1981 to 2079, and 80 can only be read as no year or 79 as 2079.
    dtAtDate->setDateRange(today.addYears(-49), today.addYears(49));
    // The program's short date and long time, with the locale's separators in them.
    const auto& separators = services().locale->info();
    // In a Qt display format, text between single quotes is taken literally, so a separator from
    // the locale is shown as it stands and not read as a format letter.
    const QString date =
        QStringLiteral("'") + QString::fromStdString(separators.dateSeparator) + QStringLiteral("'");
    const QString time =
        QStringLiteral("'") + QString::fromStdString(separators.timeSeparator) + QStringLiteral("'");
    dtAtDate->setDisplayFormat(QStringLiteral("dd") + date + QStringLiteral("MM") + date +
                               QStringLiteral("yy"));
    dtAtTime = Named(new QTimeEdit(groupHangup1), "dtAtTime");
    dtAtTime->setDisplayFormat(QStringLiteral("HH") + time + QStringLiteral("mm") + time +
                               QStringLiteral("ss"));
    lblAt = Label(groupHangup1, "lblAt", "At", dtAtDate);
    auto* at = Tight(new QHBoxLayout(groupHangup1));
    at->addWidget(lblAt);
    at->addWidget(dtAtDate);
    at->addWidget(dtAtTime);
    at->addStretch(1);

    groupHangup2 = Group(page, "groupHangup2", "Hang Up (Set/Use Any Time)", 38);
    txtDisconnect = Named(new QLineEdit(groupHangup2), "txtDisconnect");
    txtDisconnectExceedCost = Named(new QLineEdit(groupHangup2), "txtDisconnectExceedCost");
    txtConnectSpeed = Named(new QLineEdit(groupHangup2), "txtConnectSpeed");
    txtIdleDisconnect = Named(new QLineEdit(groupHangup2), "txtIdleDisconnect");
    // These limits are given again in FormShow, where SetEditText may widen them for a longer
    // stored value. A change to a limit is needed in both places.
    txtDisconnect->setMaxLength(4);
    txtDisconnectExceedCost->setMaxLength(10);
    txtConnectSpeed->setMaxLength(8);
    txtIdleDisconnect->setMaxLength(4);
    for (QLineEdit* edit : {txtDisconnect, txtDisconnectExceedCost, txtConnectSpeed, txtIdleDisconnect}) {
        // Room for eleven digits in the current font plus a margin, one digit more than the
        // longest limit of ten. The small font has to be set before this, which FormCreate does.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 11 + 10);
        // Typed characters other than digits (and, for the cost, a decimal mark) are dropped;
        // the editing keys (Delete, Backspace, the shortcuts), Enter and Escape pass. The rule
        // of leaving the edit is this window's filter.
        new TEditRules(edit, edit == txtDisconnectExceedCost ? MoneyKeys : DigitKeys, nullptr, nullptr);
        // The same four edits are named here, in eventFilter and in the destructor, which takes
        // the filters off again. A further numeric edit has to be added in all three.
        edit->installEventFilter(this);
    }
    lblDisconnect = Label(groupHangup2, "lblDisconnect", "When Call Exceeds (minutes)", txtDisconnect);
    lblDisconnectExceedCost =
        Label(groupHangup2, "lblDisconnectExceedCost", "When Call Exceeds (cost)", txtDisconnectExceedCost);
    lblConnectSpeed = Label(groupHangup2, "lblConnectSpeed", "Minimum Connect Speed", txtConnectSpeed);
    lblIdleDisconnect =
        Label(groupHangup2, "lblIdleDisconnect", "Idle For More Than (minutes)", txtIdleDisconnect);
    chkDisconnectAfterFreeMinutesExpired =
        Check(groupHangup2, "chkDisconnectAfterFreeMinutesExpired", "After Free Minutes Expired");
    chkDisconnectAfterMinimumPeriod =
        Check(groupHangup2, "chkDisconnectAfterMinimumPeriod", "After Minimum Period");
    Rows(groupHangup2, {{lblDisconnect, txtDisconnect},
                        {lblDisconnectExceedCost, txtDisconnectExceedCost},
                        {lblConnectSpeed, txtConnectSpeed},
                        {lblIdleDisconnect, txtIdleDisconnect},
                        {nullptr, chkDisconnectAfterFreeMinutesExpired},
                        {nullptr, chkDisconnectAfterMinimumPeriod}});

    groupHangUpMiscellaneous = Group(page, "groupHangUpMiscellaneous", "Miscellaneous", 39);
    cboOperationAfterAutoDisconnecting =
        Combo(groupHangUpMiscellaneous, "cboOperationAfterAutoDisconnecting", AfterDisconnectingItems);
    cboOperationAfterDisconnecting =
        Combo(groupHangUpMiscellaneous, "cboOperationAfterDisconnecting", AfterDisconnectingItems);
    lblOperationAfterAutoDisconnecting =
        Label(groupHangUpMiscellaneous, "lblOperationAfterAutoDisconnecting", "After Auto Disconnecting",
              cboOperationAfterAutoDisconnecting);
    lblOperationAfterDisconnecting = Label(groupHangUpMiscellaneous, "lblOperationAfterDisconnecting",
                                           "After Disconnecting", cboOperationAfterDisconnecting);
    Rows(groupHangUpMiscellaneous, {{lblOperationAfterAutoDisconnecting, cboOperationAfterAutoDisconnecting},
                                    {lblOperationAfterDisconnecting, cboOperationAfterDisconnecting}});

    auto* block = new QVBoxLayout;
    block->setSpacing(2);
    for (QGroupBox* g : {groupHangup1, groupHangup2, groupHangUpMiscellaneous})
        block->addWidget(g);
    CentreInPage(page, block);
}

// Builds the nine colour swatches with their buttons and the seven lists of decimal places, both
// from tables. The swatches stay empty until FormShow has them painted.
void TfrmConfiguration::BuildColoursPage()
{
    QWidget* page = tabDPColours;
    groupColor = Group(page, "groupColor", "Colours", 26);
    // The references let the loop fill the window's members, and the member function pointer ties
    // each button to its own handler, so one row describes a colour completely.
    struct Row {
        QLabel*& img;
        const char* imgName;
        QToolButton*& button;
        const char* buttonName;
        const char* caption;
        void (TfrmConfiguration::*handler)();
    };
    const Row rows[] = {
        {imgIdle, "imgIdle", btnColorIdle, "btnColorIdle", "Idle", &TfrmConfiguration::btnColorIdleClick},
        {imgMinimum, "imgMinimum", btnColorMinimum, "btnColorMinimum", "Minimum",
         &TfrmConfiguration::btnColorMinimumClick},
        {imgMaximum, "imgMaximum", btnColorMaximum, "btnColorMaximum", "Maximum",
         &TfrmConfiguration::btnColorMaximumClick},
        {imgTime, "imgTime", btnColorTime, "btnColorTime", "Time", &TfrmConfiguration::btnColorTimeClick},
        {imgCosts, "imgCosts", btnColorCosts, "btnColorCosts", "Costs",
         &TfrmConfiguration::btnColorCostsClick},
        {imgCostPerMin, "imgCostPerMin", btnColourCostPerMin, "btnColourCostPerMin", "Cost / Min",
         &TfrmConfiguration::btnColourCostPerMinClick},
        {imgDTR, "imgDTR", btnColourDTR, "btnColourDTR", "D.T.R.", &TfrmConfiguration::btnColourDTRClick},
        {imgTransferred, "imgTransferred", btnColourTransferred, "btnColourTransferred", "Transferred",
         &TfrmConfiguration::btnColourTransferredClick},
        {imgLights, "imgLights", btnColorLights, "btnColorLights", "Lights",
         &TfrmConfiguration::btnColorLightsClick},
    };
    auto* colours = Tight(new QGridLayout(groupColor));
    colours->setHorizontalSpacing(4);
    int index = 0;
    for (const auto& r : rows) {
        r.img = Named(new QLabel(groupColor), r.imgName);
        // PaintColourSwatches takes the size of the picture from the label, so the label needs its
        // final size before the layout has run.
        r.img->setFixedSize(53, 21);
        // A small button beside its swatch, as wide as its caption needs.
        r.button = Named(new QToolButton(groupColor), r.buttonName);
        r.button->setText(QStringLiteral("..."));
        auto* caption = new QLabel(QString::fromUtf8(r.caption), groupColor);
        // Skips the three letters of the prefix: "imgIdle" gives "lblIdle". The names in the table
        // must therefore begin with a prefix of that length, as those of the decimal places below
        // do.
        caption->setObjectName(QString::fromLatin1("lbl") + QString::fromLatin1(r.imgName + 3));
        // Three colours to a row, each taking three grid columns for caption, swatch and button.
        // Costs has index 4, which gives row 1 and column 3.
        const int row = index / 3;
        const int column = (index % 3) * 3;
        colours->addWidget(caption, row, column);
        colours->addWidget(r.img, row, column + 1);
        colours->addWidget(r.button, row, column + 2);
        connect(r.button, &QToolButton::clicked, this, r.handler);
        ++index;
    }

    groupDecimalPlaces = Group(page, "groupDecimalPlaces", "Decimal Places", 27);
    struct Places {
        QComboBox*& combo;
        const char* name;
        const char* caption;
    };
    const Places places[] = {
        {cboPlacesChargeBands, "cboPlacesChargeBands", "Charge Bands"},
        {cboPlacesLogStatistics, "cboPlacesLogStatistics", "Log - Statistics"},
        {cboPlacesLogDetail, "cboPlacesLogDetail", "Log - Detail"},
        {cboPlacesDisplay, "cboPlacesDisplay", "Display"},
        {cboPlacesCostPerMinute, "cboPlacesCostPerMinute", "Cost / Minute"},
        {cboPlacesDTR, "cboPlacesDTR", "D.T.R."},
        {cboPlacesDataTransferred, "cboPlacesDataTransferred", "Data Transferred"},
    };
    auto* grid = Tight(new QGridLayout(groupDecimalPlaces));
    index = 0;
    for (const auto& p : places) {
        p.combo = Combo(groupDecimalPlaces, p.name, DecimalPlaceItems);
        auto* label = new QLabel(QString::fromUtf8(p.caption), groupDecimalPlaces);
        label->setObjectName(QString::fromLatin1("lbl") + QString::fromLatin1(p.name + 3));
        label->setBuddy(p.combo);
        // Two lists to a row, each taking two columns for label and list. D.T.R. has index 5,
        // which gives row 2 and column 2.
        const int row = index / 2;
        const int column = (index % 2) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(p.combo, row, column + 1);
        ++index;
    }

    auto* block = new QVBoxLayout;
    block->setSpacing(2);
    block->addWidget(groupColor);
    block->addWidget(groupDecimalPlaces);
    CentreInPage(page, block);
}

// Builds seven sliders with a text beside each, from one table. A slider's position is an interval
// in thousandths of a second, and it is stored in that form.
void TfrmConfiguration::BuildSensitivityPage()
{
    QWidget* page = tabSensitivity;
    // As in the colours table, the references are the window's own members, filled by the loop.
    // The step serves for the keys, the page step and the tick marks.
    struct Track {
        QGroupBox*& group;
        const char* groupName;
        const char* caption;
        QSlider*& track;
        const char* trackName;
        QLabel*& label;
        const char* labelName;
        int minimum, maximum, step;
        void (TfrmConfiguration::*handler)();
    };
    const Track tracks[] = {
        {groupCallChecker, "groupCallChecker", "Call Checker", trackCallChecker, "trackCallChecker",
         lblCallChecker, "lblCallChecker", 500, 5000, 500, &TfrmConfiguration::trackCallCheckerChange},
        {groupAutoWindowSensitivity, "groupAutoWindowSensitivity", "Auto Window", trackAutoWindow,
         "trackAutoWindow", lblAutoWindow, "lblAutoWindow", 250, 2500, 250,
         &TfrmConfiguration::trackAutoWindowChange},
        {groupTransmitReceive, "groupTransmitReceive", "Transmit Receive LED's", trackTransmitReceive,
         "trackTransmitReceive", lblTransmitReceive, "lblTransmitReceive", 100, 1000, 50,
         &TfrmConfiguration::trackTransmitReceiveChange},
        {groupDisplayChanger, "groupDisplayChanger", "Display Changer", trackDisplayChanger,
         "trackDisplayChanger", lblDisplayChanger, "lblDisplayChanger", 500, 5000, 500,
         &TfrmConfiguration::trackDisplayChangerChange},
        {groupAutoHide, "groupAutoHide", "Auto Hide", trackAutoHide, "trackAutoHide", lblAutoHide,
         "lblAutoHide", 50, 500, 50, &TfrmConfiguration::trackAutoHideChange},
        {groupCalculateCost, "groupCalculateCost", "Calculate Cost", trackCalculateCost, "trackCalculateCost",
         lblCalculateCost, "lblCalculateCost", 500, 5000, 500, &TfrmConfiguration::trackCalculateCostChange},
        {groupDTR, "groupDTR", "D.T.R.", trackDTR, "trackDTR", lblDTRSensitivity, "lblDTRSensitivity", 500,
         10000, 500, &TfrmConfiguration::trackDTRChange},
    };
    // Every label is as wide as this longest text needs, so a slider does not change its length
    // while its text goes from one number to the next.
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("10.00s")) + 6;
    for (const auto& t : tracks) {
        t.group = Group(page, t.groupName, t.caption);
        t.track = Named(new QSlider(Qt::Horizontal, t.group), t.trackName);
        t.track->setRange(t.minimum, t.maximum);
        // The step governs the keys and the ticks. Dragging can stop between them, and a stored
        // value between two ticks is shown and written back without rounding.
        t.track->setSingleStep(t.step);
        t.track->setPageStep(t.step);
        t.track->setTickInterval(t.step);
        t.track->setTickPosition(QSlider::TicksBelow);
        t.track->setMinimumWidth(150);
        t.label = Named(new QLabel(t.group), t.labelName);
        t.label->setMinimumWidth(labelWidth);
        t.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* row = Tight(new QHBoxLayout(t.group));
        row->addWidget(t.track, 1);
        row->addWidget(t.label);
        // Connected last on purpose: setRange moves a new slider from 0 up to its minimum and
        // sends the signal, and the handler needs both the slider and the label in their members.
        connect(t.track, &QSlider::valueChanged, this, t.handler);
    }
    btnDefaults = Button(page, "btnDefaults", "&Default Sensitivity");
    connect(btnDefaults, &QPushButton::clicked, this, [this] { btnDefaultsClick(); });

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    grid->setHorizontalSpacing(4);
    grid->addWidget(groupCallChecker, 0, 0);
    grid->addWidget(groupAutoWindowSensitivity, 1, 0);
    grid->addWidget(groupTransmitReceive, 2, 0);
    grid->addWidget(groupDisplayChanger, 3, 0);
    grid->addWidget(groupAutoHide, 0, 1);
    grid->addWidget(groupCalculateCost, 1, 1);
    grid->addWidget(groupDTR, 2, 1);
    grid->addWidget(btnDefaults, 3, 1, Qt::AlignCenter);
    CentreInPage(page, grid);
}

void TfrmConfiguration::BuildSoundPage()
{
    QWidget* page = tabSound;
    // The seven groups differ in name and caption only, so this fixes the shared items and the
    // parent. The position stored for an event means the same in all of them.
    auto radio = [page](const char* name, const char* caption) {
        return new TRadioGroup(name, QString::fromUtf8(caption), SoundItems, page);
    };
    radioWhenConnected = radio("radioWhenConnected", "When Connected");
    radioWhenDisconnect = radio("radioWhenDisconnect", "When Disconnect");
    radioAtMinimumCharge = radio("radioAtMinimumCharge", "At Minimum Charge");
    radioAtMaximumCharge = radio("radioAtMaximumCharge", "At Maximum Charge");
    radioAtAutoDisconnectStart = radio("radioAtAutoDisconnectStart", "At Auto Disconnect Start");
    radioNewMailNotification = radio("radioNewMailNotification", "New Mail Notification");
    radioAutoWindowProcessed = radio("radioAutoWindowProcessed", "Auto Window Processed");

    // Three columns about At Maximum Charge in the middle; New Mail under the left column.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(7);
    grid->setVerticalSpacing(5);
    grid->addWidget(radioWhenConnected, 0, 0);
    grid->addWidget(radioWhenDisconnect, 0, 1);
    grid->addWidget(radioAtMinimumCharge, 0, 2);
    grid->addWidget(radioAutoWindowProcessed, 1, 0);
    grid->addWidget(radioAtMaximumCharge, 1, 1);
    grid->addWidget(radioAtAutoDisconnectStart, 1, 2);
    grid->addWidget(radioNewMailNotification, 2, 0);
    for (int c = 0; c < 3; ++c)
        grid->setColumnMinimumWidth(c, 0);
    CentreInPage(page, grid);
}

// --- Showing ---

void TfrmConfiguration::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events come again when the window is hidden and shown once more. Filling the controls a
    // second time would throw away what the user has changed since.
    if (shownOnce)
        return;
    // The destructor reads this flag too: a window freed before it was ever shown skips the
    // closing work.
    shownOnce = true;
    CentreOnScreen(this);
    FormShow();
}

// Copies the settings into the controls, once for each window. Most values are brought into range
// by SetIndex or by the control itself, so what OK writes back can differ from what was stored.
void TfrmConfiguration::FormShow()
{
    const typSettings& s = Settings;
    chkShowTime->setChecked(s.Show_Time);
    chkShowCost->setChecked(s.Show_Cost);
    chkShowDTR->setChecked(s.Show_DTR);
    chkShowDataTransferred->setChecked(s.Show_Data_Transferred);
    // Without dial-up statistics the two boxes are cleared as well as disabled, and OK then stores
    // both as off. The lists for D.T.R. and the log are disabled but filled further down, so their
    // stored choice is written back.
    if (!HasDialUpStatistics()) {
        chkShowDTR->setChecked(false);
        chkShowDTR->setEnabled(false);
        chkShowDataTransferred->setEnabled(false);
        chkShowDataTransferred->setChecked(false);
        for (QWidget* w : std::initializer_list<QWidget*>{cboDataLog, cboDTR, lblDTRData, lblDataLog})
            w->setEnabled(false);
    }
    chkShowCostPerMinute->setChecked(s.Show_CostPerMinute);
    SetIndex(radioIntelligentDisplay, s.Intelligent_Display, 0);
    SetIndex(cboShowDigitalDisplay, s.Show_Digital_Display, 0);
    SetIndex(cboCharacterSize, s.Character_Size, 1);
    SetIndex(cboCharacterShape, s.Character_Shape, 2);
    SetIndex(cboNumberOfCharacters, s.Number_Of_Characters, 3);
    // Called by hand because a combo box sends no signal when its index does not change: a stored
    // size of 0 is where the new list already stands. It comes after the shape is set, so that a
    // small size still forces the shape to square.
    cboCharacterSizeChange();

    chkIndicateMinimumCharge->setChecked(s.Indicate_Minimum_Charge);
    chkIndicateMaximumCharge->setChecked(s.Indicate_Maximum_Charge);
    chkShowCostIncludingDiscount->setChecked(s.Show_Cost_Including_Discount);
    chkHideTrayIcon->setChecked(s.Hide_Tray_Icon);
    // Position 2 is "Both", the choice when the stored value is not one of the three.
    SetIndex(cboDTR, s.Data_DTR, 2);
    SetIndex(cboDataLog, s.Data_Log, 2);
    SetIndex(radioDefaultMenu, s.Default_Menu, 0);

    PaintColourSwatches();

    SetIndex(cboPlacesChargeBands, s.Decimal_Places_Charge_Bands, 0);
    SetIndex(cboPlacesLogStatistics, s.Decimal_Places_Log_Statistics, 0);
    SetIndex(cboPlacesLogDetail, s.Decimal_Places_Log_Detail, 0);
    SetIndex(cboPlacesDisplay, s.Decimal_Places_Display, 0);
    SetIndex(cboPlacesCostPerMinute, s.Decimal_Places_Cost_Per_Minute, 0);
    SetIndex(cboPlacesDTR, s.Decimal_Places_DTR, 0);
    SetIndex(cboPlacesDataTransferred, s.Decimal_Places_Data_Transferred, 0);

    // A stored value outside a bar's range shows at the nearer end.
    trackCallChecker->setValue(s.Interval_Call_Checker);
    trackCalculateCost->setValue(s.Interval_Calculate_Cost);
    trackDisplayChanger->setValue(s.Interval_Display_Changer);
    trackAutoWindow->setValue(s.Interval_Auto_Window);
    trackAutoHide->setValue(s.Interval_Auto_Hide);
    trackDTR->setValue(s.Interval_DTR);
    trackTransmitReceive->setValue(s.Interval_Transmit_Receive);
    // A slider that already stands at the stored value sends no signal, for example the call
    // checker at its minimum of 500, and its label would stay empty. This writes all seven.
    ShowSensitivityLabels();

    SetIndex(radioWhenConnected, s.Sound_Event_WhenConnected, 0);
    SetIndex(radioWhenDisconnect, s.Sound_Event_WhenDisconnect, 0);
    SetIndex(radioAtMinimumCharge, s.Sound_Event_AtMinimumCharge, 0);
    SetIndex(radioAutoWindowProcessed, s.Sound_Event_AutoWindowProcessed, 0);
    SetIndex(radioAtMaximumCharge, s.Sound_Event_AtMaximumCharge, 0);
    SetIndex(radioAtAutoDisconnectStart, s.Sound_Event_AtAutoDisconnectStart, 0);
    SetIndex(radioNewMailNotification, s.Sound_Event_NewMailNotification, 0);

    chkFlashMinimum->setChecked(s.Flash_Icon_Minimum);
    chkFlashMaximum->setChecked(s.Flash_Icon_Maximum);
    chkBackup->setChecked(s.Backup_Log);
    chkCallLogCompact->setChecked(s.Compact_Call_Log);
    chkDisableAutoWindows->setChecked(s.Disable_AutoWindows);
    chkCloseStalledWindows->setChecked(s.Close_Stalled_Windows);
    chkCheckForUpdates->setChecked(s.Check_For_Updates);
    SetIndex(cboStandardDelay, s.Standard_Delay, 1);
    SetIndex(cboStalledDelay, s.Stalled_Delay, 1);
    chkEnableTransmitReceive->setChecked(s.Enable_TransmitReceive);
    chkAdjustAfterResolutionChange->setChecked(s.Adjust_Display_After_Resolution_Change);
    chkAdjustIntelligenceAfterResolutionChange->setChecked(s.Adjust_Intelligence_After_Resolution_Change);
    chkAlternativeDetector->setChecked(s.Alternative_Detector);
    // The default is position 9, a delay of 10 seconds.
    SetIndex(cboApplicationsDelay, s.Applications_Delay, 9);

    // The edits get their text through SetEditText, which sets the limit as well. Setting text in
    // code does not move the focus, so the rule for leaving an edit does not run here.
    SetEditText(txtDisconnect, 4, IntToStr(s.Auto_Disconnect));
    SetEditText(txtDisconnectExceedCost, 10, FloatToStr(s.Auto_Disconnect_Exceed_Cost));
    SetEditText(txtIdleDisconnect, 4, IntToStr(s.Auto_Idle_Disconnect));
    SetEditText(txtConnectSpeed, 8, IntToStr(s.Auto_Disconnect_Connect_Speed));

    chkDisconnectAfterFreeMinutesExpired->setChecked(s.Auto_Disconnect_Free_Minutes);
    chkDisconnectAfterMinimumPeriod->setChecked(s.Auto_Disconnect_Minimum_Period);
    SetIndex(cboOperationAfterAutoDisconnecting, s.Operation_After_Auto_Disconnecting, 0);
    SetIndex(cboOperationAfterDisconnecting, s.Operation_After_Disconnecting, 0);

    {
        // One number holds both the date and the time of day; here they are taken apart for the
        // two edits, and btnOKClick adds them together again. Milliseconds are read but not shown,
        // and OK stores them as 0.
        int h = 0, m = 0, sec = 0, ms = 0, y = 0, mo = 0, d = 0;
        DecodeTime(TimeOfDay(s.Auto_At_Disconnect), h, m, sec, ms);
        DecodeDate(s.Auto_At_Disconnect, y, mo, d);
        dtAtTime->setTime(QTime(h, m, sec));
        dtAtDate->setDate(QDate(y, mo, d));
    }

    // Fills the list pages with their own tables, which are not part of the typSettings values
    // copied above.
    lists->FillLists();
    ShowStartupState();

    listvSections->setCurrentRow(0);
    if (QListWidgetItem* first = listvSections->item(0)) {
        first->setSelected(true);
        // Called directly as well, since a row that is already selected sends no signal. Until
        // this has run, the tabs of all sections are visible together. A second run for the same
        // item gives the same result.
        listvSectionsSelectItem(first, true);
    }

    ShowDigitalDisplayDuringCall();

    // These two come last, so this window ends in front and with the focus even if the call before
    // them has brought up another one.
    raise();
    activateWindow();
}

// Shows the tabs of the chosen section and hides the others. A deselected or missing item changes
// nothing, and neither does a caption that is not listed here.
void TfrmConfiguration::listvSectionsSelectItem(QListWidgetItem* Item, bool Selected)
{
    if (!Selected || !Item)
        return;
    const QString caption = Item->text();
    std::vector<QWidget*> shown;
    if (caption == QLatin1String("Display"))
        shown = {tabDisplayOptions, tabDPColours};
    else if (caption == QLatin1String("Miscellaneous"))
        shown = {tabMiscellaneousOptions, tabDisconnect, tabSensitivity, tabSound};
    else if (caption == QLatin1String("Costs"))
        shown = {tabChargeBands};
    else if (caption == QLatin1String("Applications"))
        shown = {tabApplications};
    else if (caption == QLatin1String("Auto Windows"))
        shown = {tabAutoWindow, tabAWOptions};
    else
        return;
    // The first page shown first, so the tab bar never passes through no visible tab.
    pageConfiguration->setTabVisible(pageConfiguration->indexOf(shown.front()), true);
    pageConfiguration->setCurrentWidget(shown.front());
    // Sets every tab's visibility from the list, so it makes no difference which section was shown
    // before. Going from Display to Costs leaves one tab, with Display and its colours page
    // hidden.
    for (int i = 0; i < pageConfiguration->count(); ++i) {
        QWidget* page = pageConfiguration->widget(i);
        pageConfiguration->setTabVisible(i, std::find(shown.begin(), shown.end(), page) != shown.end());
    }
    // Set again after the loop, so the section opens at its first page even if hiding a tab has
    // moved the current one.
    pageConfiguration->setCurrentWidget(shown.front());
}

// --- Display page ---

void TfrmConfiguration::cboCharacterSizeChange()
{
    // A small character is a single dot, one by one, so only the square shape is offered with it.
    // The former shape is not remembered: going from medium and round to small and back to medium
    // leaves square.
    const bool small = cboCharacterSize->currentIndex() == 0;
    if (small)
        cboCharacterShape->setCurrentIndex(0);
    cboCharacterShape->setEnabled(!small);
    lblCharacterShape->setEnabled(!small);
}

// Runs when the focus leaves the group and again from btnOKClick. If none of the four boxes is
// ticked it ticks Time; otherwise it changes nothing.
void TfrmConfiguration::groupShowExit()
{
    // Data Transferred alone does not count: the LCD window always has something to show.
    if (!chkShowTime->isChecked() && !chkShowCost->isChecked() && !chkShowCostPerMinute->isChecked() &&
        !chkShowDTR->isChecked())
        chkShowTime->setChecked(true);
}

void TfrmConfiguration::chkHideTrayIconClick()
{
    // Switching the option off needs no question.
    if (!chkHideTrayIcon->isChecked())
        return;
    const std::string text =
        std::string("Enabling this option will hide the tray icon causing you to have no access "
                    "to any KLOM options whilst you are not connected to your Internet Service "
                    "Provider.") +
        ParagraphBreak + "Are you sure you want to enable this option?";
    // A refusal takes the tick away again. setChecked does not send clicked, the signal this
    // handler is connected to, so the question is not asked twice.
    if (!services().dialogs->message(MessageKind::Confirmation, text))
        chkHideTrayIcon->setChecked(false);
}

// --- Colours ---

QPixmap TfrmConfiguration::ColourSwatch(int width, int height, unsigned colour)
{
    // The picture is filled with black first and the colour is drawn one pixel inside it, which
    // leaves a thin frame. For a swatch of 53 by 21 the coloured part is 51 by 19.
    QPixmap swatch(width, height);
    swatch.fill(Qt::black);
    QPainter painter(&swatch);
    // The number holds red in its lowest byte, then green, then blue, the reverse of the usual web
    // notation. 0xFF8000 is therefore red 0, green 128 and blue 255, a light blue.
    painter.fillRect(QRect(1, 1, width - 2, height - 2),
                     QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    return swatch;
}

// Draws all nine swatches from the colours now in Settings, so it serves both for the first
// filling and after a new choice.
void TfrmConfiguration::PaintColourSwatches()
{
    const std::pair<QLabel*, typColour> swatches[] = {
        {imgIdle, Settings.Color_LED_Idle},       {imgMinimum, Settings.Color_LED_Minimum},
        {imgMaximum, Settings.Color_LED_Maximum}, {imgTime, Settings.Color_LED_Time},
        {imgCosts, Settings.Color_LED_Costs},     {imgCostPerMin, Settings.Color_LED_Cost_Per_Minute},
        {imgDTR, Settings.Color_LED_DTR},         {imgTransferred, Settings.Color_LED_Transferred},
        {imgLights, Settings.Color_LED_Lights},
    };
    for (const auto& [img, colour] : swatches)
        img->setPixmap(ColourSwatch(img->width(), img->height(), static_cast<unsigned>(colour)));
}

// Takes one of the colour fields of Settings by reference and changes it in place. Leaving the
// colour dialog without a choice changes nothing. Cancel in this window does not put an old colour
// back here; that depends on the caller loading the settings again.
void TfrmConfiguration::ChooseColour(std::int32_t& colour)
{
    const auto chosen = services().dialogs->colour(static_cast<unsigned>(colour));
    if (!chosen)
        return;
    // In memory at once, so the LCD window shows it from its next update.
    colour = static_cast<std::int32_t>(*chosen & 0xFFFFFFu);
    // The reference does not tell which swatch it belongs to, so all of them are drawn again.
    PaintColourSwatches();
}

// This and the eight handlers after it differ only in the field they pass on; the change and the
// repainting happen in ChooseColour.
void TfrmConfiguration::btnColorIdleClick()
{
    ChooseColour(Settings.Color_LED_Idle);
}
void TfrmConfiguration::btnColorMinimumClick()
{
    ChooseColour(Settings.Color_LED_Minimum);
}
void TfrmConfiguration::btnColorMaximumClick()
{
    ChooseColour(Settings.Color_LED_Maximum);
}
void TfrmConfiguration::btnColorTimeClick()
{
    ChooseColour(Settings.Color_LED_Time);
}
void TfrmConfiguration::btnColorCostsClick()
{
    ChooseColour(Settings.Color_LED_Costs);
}
void TfrmConfiguration::btnColourCostPerMinClick()
{
    ChooseColour(Settings.Color_LED_Cost_Per_Minute);
}
void TfrmConfiguration::btnColourDTRClick()
{
    ChooseColour(Settings.Color_LED_DTR);
}
void TfrmConfiguration::btnColourTransferredClick()
{
    ChooseColour(Settings.Color_LED_Transferred);
}
void TfrmConfiguration::btnColorLightsClick()
{
    ChooseColour(Settings.Color_LED_Lights);
}

// --- Sensitivity ---

std::string TfrmConfiguration::SensitivityText(int position, bool twoDecimals)
{
    // The first argument counts decimals as the positions in DecimalPlaceItems do, 3 for two
    // places and 2 for one. A position of 2000 becomes 2.0 and "s"; 250 with two decimals becomes
    // 0.25 and "s".
    return FormatNumber(twoDecimals ? 3 : 2, position / 1000.0) + "s";
}

// Runs each slider's own handler, so the number of decimals for a label is decided in one place,
// the handler.
void TfrmConfiguration::ShowSensitivityLabels()
{
    trackCallCheckerChange();
    trackAutoWindowChange();
    trackTransmitReceiveChange();
    trackDisplayChangerChange();
    trackAutoHideChange();
    trackCalculateCostChange();
    trackDTRChange();
}

namespace {
// Reads the slider itself and not the value sent with the signal, so a handler works the same
// whether a signal or ShowSensitivityLabels calls it.
void ShowPosition(QLabel* label, const QSlider* track, bool twoDecimals = false)
{
    label->setText(QString::fromStdString(TfrmConfiguration::SensitivityText(track->value(), twoDecimals)));
}
} // namespace

void TfrmConfiguration::trackCallCheckerChange()
{
    ShowPosition(lblCallChecker, trackCallChecker);
}
void TfrmConfiguration::trackAutoWindowChange()
{
    ShowPosition(lblAutoWindow, trackAutoWindow);
}
void TfrmConfiguration::trackTransmitReceiveChange()
{
    // This slider moves in steps of 50 from 100, so its text has a second decimal: 150 reads
    // 0.15s.
    ShowPosition(lblTransmitReceive, trackTransmitReceive, true);
}
void TfrmConfiguration::trackDisplayChangerChange()
{
    ShowPosition(lblDisplayChanger, trackDisplayChanger);
}
void TfrmConfiguration::trackAutoHideChange()
{
    ShowPosition(lblAutoHide, trackAutoHide);
}
void TfrmConfiguration::trackCalculateCostChange()
{
    ShowPosition(lblCalculateCost, trackCalculateCost);
}
void TfrmConfiguration::trackDTRChange()
{
    ShowPosition(lblDTRSensitivity, trackDTR);
}

// Only moves the sliders. Nothing is stored until OK, so Cancel after this button keeps the former
// intervals. Each value lies inside the range its slider got in BuildSensitivityPage.
void TfrmConfiguration::btnDefaultsClick()
{
    trackCallChecker->setValue(2000);
    trackCalculateCost->setValue(2000);
    trackDisplayChanger->setValue(1500);
    trackAutoHide->setValue(100);
    trackAutoWindow->setValue(500);
    trackDTR->setValue(5000);
    trackTransmitReceive->setValue(250);
    ShowSensitivityLabels();
}

// --- Numeric edits ---

namespace {
// Text that IsValidNumber accepts stays exactly as typed; anything else is replaced by 0, which
// the user sees at once.
void ZeroWhenNotNumber(QLineEdit* edit)
{
    if (!IsValidNumber(edit->text().toStdString()))
        edit->setText(QStringLiteral("0"));
}
} // namespace

void TfrmConfiguration::txtDisconnectExit()
{
    ZeroWhenNotNumber(txtDisconnect);
}
void TfrmConfiguration::txtIdleDisconnectExit()
{
    ZeroWhenNotNumber(txtIdleDisconnect);
}
void TfrmConfiguration::txtConnectSpeedExit()
{
    ZeroWhenNotNumber(txtConnectSpeed);
}
void TfrmConfiguration::txtDisconnectExceedCostExit()
{
    ZeroWhenNotNumber(txtDisconnectExceedCost);
}

// Applies the rule for leaving an edit to the four numeric edits. Events of other objects, and
// other events of these edits, go straight to the base class.
bool TfrmConfiguration::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const bool numeric = edit && (edit == txtDisconnect || edit == txtIdleDisconnect ||
                                  edit == txtConnectSpeed || edit == txtDisconnectExceedCost);
    if (!numeric)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        if (edit == txtDisconnect)
            txtDisconnectExit();
        else if (edit == txtIdleDisconnect)
            txtIdleDisconnectExit();
        else if (edit == txtConnectSpeed)
            txtConnectSpeedExit();
        else
            txtDisconnectExceedCostExit();
    }
    // The focus-out is passed on and not consumed, because the edit still has to do its own work
    // with it, such as hiding the cursor.
    return QDialog::eventFilter(watched, event);
}

// --- Start-up shortcut ---

void TfrmConfiguration::ShowStartupState()
{
    // Asks each time whether the shortcut is there and does not assume it from the button just
    // pressed, so an attempt that failed shows as what it is.
    const bool there = StartupShortcutExists();
    lblStartupState->setText(there ? QStringLiteral("KLOM starts when you log in.")
                                   : QStringLiteral("KLOM does not start when you log in."));
    // Remove can be pressed only while there is something to remove; Add stays enabled in both
    // states.
    btnRemoveStartup->setEnabled(there);
}

void TfrmConfiguration::btnAddClick()
{
    // The shortcut buttons act at once. They do not wait for OK, and Cancel does not undo them.
    AddStartupShortcut();
    ShowStartupState();
}

void TfrmConfiguration::btnRemoveStartupClick()
{
    RemoveStartupShortcut();
    ShowStartupState();
}

// --- OK, Cancel, closing ---

void TfrmConfiguration::btnOKClick()
{
    // Enter presses OK with the focus still inside the Show group or an edit: their rules
    // apply here too.
    groupShowExit();

    // Every value below goes to this one object, and UpdateFile near the end makes it write them
    // to the file.
    TRegIniFile registry(KLOMRegistryKey);
    // The names passed to these two helpers are the keys in the file, so they must stay as they
    // are for stored options to be found again.
    auto boolean = [&registry](const char* name, const QCheckBox* box) {
        registry.WriteBool("", name, box->isChecked());
    };
    auto index = [&registry](const char* name, int value) { registry.WriteInteger("", name, value); };

    boolean("Show_Cost", chkShowCost);
    boolean("Show_Time", chkShowTime);
    boolean("Show_DTR", chkShowDTR);
    boolean("Show_Data_Transferred", chkShowDataTransferred);
    boolean("Show_CostPerMinute", chkShowCostPerMinute);

    index("Intelligent_Display", radioIntelligentDisplay->ItemIndex());
    index("Show_Digital_Display", cboShowDigitalDisplay->currentIndex());
    index("Character_Size", cboCharacterSize->currentIndex());
    index("Character_Shape", cboCharacterShape->currentIndex());
    index("Number_Of_Characters", cboNumberOfCharacters->currentIndex());
    index("Data_DTR", cboDTR->currentIndex());
    index("Data_Log", cboDataLog->currentIndex());
    index("Default_Menu", radioDefaultMenu->ItemIndex());

    // "Always" shows the LCD window at once, also without a call.
    if (cboShowDigitalDisplay->currentIndex() == 0 && MainWindowLink)
        MainWindowLink->ShowDigitalDisplay();

    boolean("Indicate_Minimum_Charge", chkIndicateMinimumCharge);
    boolean("Indicate_Maximum_Charge", chkIndicateMaximumCharge);
    boolean("Show_Cost_Including_Discount", chkShowCostIncludingDiscount);
    boolean("Hide_Tray_Icon", chkHideTrayIcon);

    index("Interval_Call_Checker", trackCallChecker->value());
    index("Interval_Calculate_Cost", trackCalculateCost->value());
    index("Interval_Display_Changer", trackDisplayChanger->value());
    index("Interval_Auto_Window", trackAutoWindow->value());
    index("Interval_Auto_Hide", trackAutoHide->value());
    index("Interval_DTR", trackDTR->value());
    index("Interval_Transmit_Receive", trackTransmitReceive->value());

    index("Decimal_Places_Charge_Bands", cboPlacesChargeBands->currentIndex());
    index("Decimal_Places_Log_Statistics", cboPlacesLogStatistics->currentIndex());
    index("Decimal_Places_Log_Detail", cboPlacesLogDetail->currentIndex());
    index("Decimal_Places_Display", cboPlacesDisplay->currentIndex());
    index("Decimal_Places_Cost_Per_Minute", cboPlacesCostPerMinute->currentIndex());
    index("Decimal_Places_DTR", cboPlacesDTR->currentIndex());
    index("Decimal_Places_Data_Transferred", cboPlacesDataTransferred->currentIndex());

    index("Sound_Event_WhenConnected", radioWhenConnected->ItemIndex());
    index("Sound_Event_WhenDisconnect", radioWhenDisconnect->ItemIndex());
    index("Sound_Event_AtMinimumCharge", radioAtMinimumCharge->ItemIndex());
    index("Sound_Event_AutoWindowProcessed", radioAutoWindowProcessed->ItemIndex());
    index("Sound_Event_AtMaximumCharge", radioAtMaximumCharge->ItemIndex());
    index("Sound_Event_AtAutoDisconnectStart", radioAtAutoDisconnectStart->ItemIndex());
    index("Sound_Event_NewMailNotification", radioNewMailNotification->ItemIndex());

    // Taken from Settings and not from a control, because ChooseColour has already put the chosen
    // colours there. They are written as decimal text.
    const std::pair<const char*, typColour> colours[] = {
        {"Color_LED_Idle", Settings.Color_LED_Idle},
        {"Color_LED_Minimum", Settings.Color_LED_Minimum},
        {"Color_LED_Maximum", Settings.Color_LED_Maximum},
        {"Color_LED_Time", Settings.Color_LED_Time},
        {"Color_LED_Costs", Settings.Color_LED_Costs},
        {"Color_LED_Cost_Per_Minute", Settings.Color_LED_Cost_Per_Minute},
        {"Color_LED_DTR", Settings.Color_LED_DTR},
        {"Color_LED_Transferred", Settings.Color_LED_Transferred},
        {"Color_LED_Lights", Settings.Color_LED_Lights},
    };
    for (const auto& [name, colour] : colours)
        registry.WriteString("", name, IntToStr(colour));

    boolean("Flash_Icon_Minimum", chkFlashMinimum);
    boolean("Flash_Icon_Maximum", chkFlashMaximum);
    boolean("Backup_Log", chkBackup);
    boolean("Compact_Call_Log", chkCallLogCompact);
    boolean("Disable_AutoWindows", chkDisableAutoWindows);
    boolean("Close_Stalled_Windows", chkCloseStalledWindows);
    boolean("Check_For_Updates", chkCheckForUpdates);

    index("Standard_Delay", cboStandardDelay->currentIndex());
    index("Stalled_Delay", cboStalledDelay->currentIndex());

    boolean("Enable_TransmitReceive", chkEnableTransmitReceive);
    boolean("Adjust_Display_After_Resolution_Change", chkAdjustAfterResolutionChange);
    boolean("Adjust_Intelligence_After_Resolution_Change", chkAdjustIntelligenceAfterResolutionChange);
    boolean("Alternative_Detector", chkAlternativeDetector);

    // The cost is kept as text, so the number is stored in the form the user typed and is not
    // rounded on the way.
    const std::string cost = txtDisconnectExceedCost->text().toStdString();
    const QDate date = dtAtDate->date();
    const QTime time = dtAtTime->time();
    // The date gives whole days and the time a fraction of a day, so their sum is the moment
    // itself: 18:00:00 adds 0.75. FormShow splits the number again.
    const double at = EncodeDate(date.year(), date.month(), date.day()) +
                      EncodeTime(time.hour(), time.minute(), time.second(), 0);
    index("Auto_Disconnect", WholeNumberOr0(txtDisconnect->text()));
    // The same test as when the edit loses the focus, repeated because Enter can bring the user
    // here while the focus is still in it.
    registry.WriteString("", "Auto_Disconnect_Exceed_Cost", IsValidNumber(cost) ? cost : std::string("0"));
    index("Auto_Idle_Disconnect", WholeNumberOr0(txtIdleDisconnect->text()));
    registry.WriteString("", "Auto_At_Disconnect", DateTimeToStrFull(at));
    index("Auto_Disconnect_Connect_Speed", WholeNumberOr0(txtConnectSpeed->text()));

    boolean("Auto_Disconnect_Minimum_Period", chkDisconnectAfterMinimumPeriod);
    boolean("Auto_Disconnect_Free_Minutes", chkDisconnectAfterFreeMinutesExpired);

    index("Operation_After_Auto_Disconnecting", cboOperationAfterAutoDisconnecting->currentIndex());
    index("Operation_After_Disconnecting", cboOperationAfterDisconnecting->currentIndex());
    index("Applications_Delay", cboApplicationsDelay->currentIndex());

    // The settings reach the file now (the list writers save as they go): a window that
    // closed over a save that failed would look saved and lose everything at the program's
    // end.
    try {
        // A failure in either call ends in the handler below. The lists come first, so the file is
        // updated with these values only after the lists were written without an error.
        lists->SaveLists();
        registry.UpdateFile();
    } catch (const ERegistryException& e) {
        services().dialogs->message(MessageKind::Error, std::string("The options could not be saved.") +
                                                            ParagraphBreak + e.what());
        // The writers put the named dial-up entries before "Default" in the tables before
        // saving: the lists show the tables' order again, so that a row still selects its own
        // entry.
        lists->FillLists();
        // The window stays open with everything the user has entered, so OK can be tried again or
        // Cancel chosen.
        return;
    }
    // Leads to done(), where FormClose still stores the window's size. It is reached only when the
    // saving raised no error.
    accept();
}

void TfrmConfiguration::btnCancelClick()
{
    // Set before reject(), because reject() runs done() and with it FormClose, which reads the
    // flag to decide about the window's size.
    CancelPressed = true;
    reject();
}

void TfrmConfiguration::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Cancel button; the close box (which also ends in reject) is not.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The base class would answer Escape with a plain reject(), leaving CancelPressed false,
        // and the window's size would then be stored as it is for the close box.
        btnCancelClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmConfiguration::done(int result)
{
    // OK, Cancel and the close box all end here. The closing work comes before the base class
    // hides the window, and the flag keeps the destructor from doing it a second time.
    if (!closed) {
        closed = true;
        FormClose();
    }
    QDialog::done(result);
}

// Gives the main window back what was taken from it and stores the size of this one. It does not
// look at the dialog result, so it runs the same after OK and after the close box.
void TfrmConfiguration::FormClose()
{
    // Cancel and Escape leave the stored size alone; OK and the close box store the present one.
    if (!CancelPressed) {
        TRegIniFile registry(KLOMRegistryKey);
        // The outer size, since that is what FormCreate passes to TOuterSize when the window opens
        // next. Storing the inner size instead would make the window shrink by its frame each
        // time.
        const QSize outer = windowSize->Outer();
        registry.WriteInteger("", "Options_Window_Height", outer.height());
        registry.WriteInteger("", "Options_Window_Width", outer.width());
    }
    // Without a main window to call there is nothing to hand back, and the window still closes
    // normally.
    if (MainWindowLink) {
        // The main window turns its auto-hide timer back on only when the intelligent display
        // is on and the LCD window is not "Never" (the record from before this window).
        MainWindowLink->SetAutoHideEnabled(true);
        MainWindowLink->SetWindowMenuItemsEnabled(true);
    }
}

// --- Layout ---

void TfrmConfiguration::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The base class deals with the event first, and then the columns are set for the new width.
    FormResize();
}

// A resize can come before FormCreate has made the list pages, and there are no columns to set
// then.
void TfrmConfiguration::FormResize()
{
    // The layouts place everything; the list columns keep their shares of the lists' widths.
    if (lists)
        lists->ApplyColumnShares();
}
