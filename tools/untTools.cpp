#include "untTools.h"

#include "untInsertPasswordKeeper.h"
#include "untListKeys.h"
#include "untMasterPassword.h"
#include "untNetToolsPages.h"
#include "untPasswordDatabase.h"
#include "untPasswordDetail.h"
#include "untSecurity.h"
#include "untWebNotifyPages.h"

#include "untColumns.h"
#include "untFormLayout.h"
#include "untMainLink.h"
#include "untOuterSize.h"
#include "untRegistry.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"

#include "platform/Services.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <vector>

// Points at the open window while Execute runs and is null again afterwards. It owns nothing: the
// window lives on Execute's stack.
TfrmTools* frmTools = nullptr;

namespace {

// The least size serves three times: as the window's minimum, as the default when no size is
// stored, and as the size used when the stored one does not fit the screen.
constexpr int MinWidth = 630;
constexpr int MinHeight = 450;

using klom::platform::MessageKind;
using klom::platform::services;

// The page has no parent yet; addTab in FormCreate hands it to the tab widget, which then owns it.
QWidget* Page(const char* name, int helpContext)
{
    auto* page = Named(new QWidget, name);
    page->setProperty("helpContext", helpContext);
    return page;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* caption)
{
    auto* group = Named(new QGroupBox(QString::fromUtf8(caption), parent), name);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    return group;
}

// The cast holds only for boxes made by Group, which gives each one a QGridLayout. A box with
// another layout must not be passed here.
QGridLayout* GridOf(QGroupBox* group)
{
    return static_cast<QGridLayout*>(group->layout());
}

// The settings keep the position of the chosen item, not its text: in the time out list "30" is
// stored as 2. Inserting or reordering items therefore changes the meaning of values already
// stored. The box spans columns 1 and 2 so that it lines up with rows that have a "..." button in
// column 2.
QComboBox* Combo(QGroupBox* group, int row, const char* name, const char* caption,
                 std::initializer_list<const char*> items)
{
    auto* label = new QLabel(QString::fromUtf8(caption), group);
    auto* combo = Named(new QComboBox(group), name);
    combo->setEditable(false);
    for (const char* item : items)
        combo->addItem(QString::fromUtf8(item));
    label->setBuddy(combo);
    GridOf(group)->addWidget(label, row, 0);
    GridOf(group)->addWidget(combo, row, 1, 1, 2);
    return combo;
}

QLineEdit* Edit(QGroupBox* group, int row, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromUtf8(caption), group);
    auto* edit = Named(new QLineEdit(group), name);
    label->setBuddy(edit);
    GridOf(group)->addWidget(label, row, 0);
    GridOf(group)->addWidget(edit, row, 1, 1, 2);
    return edit;
}

QCheckBox* Check(QGroupBox* group, int row, const char* name, const char* caption)
{
    auto* box = Named(new QCheckBox(QString::fromUtf8(caption), group), name);
    GridOf(group)->addWidget(box, row, 0, 1, 3);
    return box;
}

// Push buttons in a QDialog are auto-default unless told otherwise and would take Enter while they
// have the focus. Switching that off leaves Enter to cmdOK.
QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* button = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    button->setAutoDefault(false);
    return button;
}

// The block of an options page: its groups, sized by their contents and centred in the page.
QWidget* Block(QWidget* page, const char* name)
{
    auto* block = Named(new QWidget(page), name);
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    // The layout keeps the block at its size hint, so Centre has only to move it and need not set
    // a size.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    return block;
}

// On a page 535 wide a block 340 wide goes to (535 - 340) / 2 = 97. On a page 300 wide the result
// would be -20, and the lower bound of 4 keeps the left edge in view; the same holds for the
// height.
void Centre(QWidget* block, const QWidget* page)
{
    const QSize size = block->sizeHint();
    block->move(std::max(4, (page->width() - size.width()) / 2),
                std::max(4, (page->height() - size.height()) / 2));
}

// Digits only; what else a paste may bring is handled when the field is left.
void DigitsOnly(QLineEdit* edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// Keeps exceptions from travelling through Qt's event handling, which does not support them. Only
// std::exception and its descendants are caught; what the work had done before the throw stays
// done.
void RunGuarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        klom::platform::ReportFatal(e.what());
    }
}

} // namespace

// The whole text must be a decimal number from 1 to 65535, else the fallback comes back. "8080"
// gives 8080; an empty text, "0", "80a", " 80", "70000" and a number too long for an int all give
// the fallback. Callers that want to know whether the text is a port pass -1, which no valid text
// can yield.
int PortFromText(const std::string& text, int fallback)
{
    int port = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, port);
    if (text.empty() || error != std::errc() || end != last || port < 1 || port > 65535)
        return fallback;
    return port;
}

TfrmTools::TfrmTools(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

// This body runs before the base class destroys the child widgets, so FormClose can still use
// them. After a normal end done has already set closed, and nothing is closed twice.
TfrmTools::~TfrmTools()
{
    // Freed while still open (its owner went first): the main window gets its items back.
    if (shownOnce && !closed) {
        closed = true;
        FormClose();
    }
    if (frmTools == this)
        frmTools = nullptr;
}

// Creates the window on the stack and blocks until done ends the event loop of exec. The returned
// value is QDialog::Accepted after OK and QDialog::Rejected after Cancel or the close box.
int TfrmTools::Execute(QWidget* parent)
{
    TfrmTools window(parent);
    frmTools = &window;
    const int result = window.exec();
    frmTools = nullptr;
    return result;
}

void TfrmTools::FormCreate()
{
    SetDialogFrame(this, "frmTools", 8);
    setWindowTitle(QStringLiteral("Tools"));
    setSizeGripEnabled(true);
    setMinimumSize(MinWidth, MinHeight);
    SetSmallFont(this);

    listvSections = NewSectionList(this, QSize(74, 66));
    listvSections->setStyleSheet(QStringLiteral("QListWidget#listvSections { background: #FFFFE0; }"));
    AddSections(listvSections, {{"Web Notification", QStyle::SP_DriveNetIcon},
                                {"Password Database", QStyle::SP_DialogSaveButton},
                                {"Finger", QStyle::SP_FileDialogContentsView},
                                {"Ping", QStyle::SP_BrowserReload},
                                {"POP3", QStyle::SP_DirHomeIcon}});
    OnSectionSelected(listvSections, this,
                      [this](QListWidgetItem* item) { listvSectionsSelectItem(item, true); });

    pageTools = Named(new QTabWidget(this), "pageTools");
    tabFinger = Page("tabFinger", 17);
    tabPing = Page("tabPing", 18);
    tabPOP3 = Page("tabPOP3", 19);
    tabAutoNotify = Page("tabAutoNotify", 15);
    tabOptionsPing = Page("tabOptionsPing", 18);
    tabOptionsPOP3 = Page("tabOptionsPOP3", 19);
    tabResultsWebNotify = Page("tabResultsWebNotify", 15);
    tabOptionsWebNotify = Page("tabOptionsWebNotify", 15);
    tabPasswordKeeper = Page("tabPasswordKeeper", 16);
    tabOptionsPasswordKeeper = Page("tabOptionsPasswordKeeper", 16);
    pageTools->addTab(tabFinger, QStringLiteral("Finger"));
    pageTools->addTab(tabPing, QStringLiteral("Ping"));
    pageTools->addTab(tabPOP3, QStringLiteral("POP3"));
    pageTools->addTab(tabAutoNotify, QStringLiteral("Web Notification"));
    pageTools->addTab(tabOptionsPing, QStringLiteral("Options"));
    pageTools->addTab(tabOptionsPOP3, QStringLiteral("Options"));
    pageTools->addTab(tabResultsWebNotify, QStringLiteral("Results"));
    pageTools->addTab(tabOptionsWebNotify, QStringLiteral("Options"));
    pageTools->addTab(tabPasswordKeeper, QStringLiteral("Password Database"));
    pageTools->addTab(tabOptionsPasswordKeeper, QStringLiteral("Options"));

    CreateOptionsPages();
    CreatePasswordKeeperPage();
    for (QWidget* page :
         {tabOptionsPing, tabOptionsPOP3, tabOptionsWebNotify, tabOptionsPasswordKeeper, tabPasswordKeeper})
        page->installEventFilter(this);

    cmdOK = Named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    btnCancel = Button(this, "btnCancel", "&Cancel");
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    statusBar = Named(new QStatusBar(this), "statusBar");
    statusBar->setSizeGripEnabled(false);

    netPages = new TNetToolsPages(this, tabFinger, tabPing, tabPOP3);
    webPages = new TWebNotifyPages(this, tabAutoNotify, tabResultsWebNotify, autoExcludeHost);

    // The stored outer size; one larger than the screen gives the least size.
    {
        TRegIniFile registry(KLOMRegistryKey);
        windowSize = new TOuterSize(this, registry.ReadInteger("", "Tools_Window_Width", MinWidth),
                                    registry.ReadInteger("", "Tools_Window_Height", MinHeight),
                                    QSize(MinWidth, MinHeight));
    }

    // The main window's window items and auto-hide stay off while this window is open.
    MainWindowItemsOff();
    // The password keeper is locked again, and no Cancel has been pressed yet.
    PasswordUnlocked = false;
    CancelPressed = false;
}

// Builds the four options pages. Each has a block holding its groups, and the signals are
// connected once the controls of that page exist. The values come later, from LoadOptions.
void TfrmTools::CreateOptionsPages()
{
    // Ping.
    blockOptionsPing = Block(tabOptionsPing, "blockOptionsPing");
    {
        QGroupBox* general = Group(blockOptionsPing, "groupPingGeneral", "General");
        cboRepeatPing = Combo(general, 0, "cboRepeatPing", "Repeat Each Request",
                              {"0 times", "1 time", "2 times", "3 times", "4 times", "5 times"});
        static_cast<QGridLayout*>(blockOptionsPing->layout())->addWidget(general, 0, 0);
        general->setMinimumWidth(260);
    }
    // Connected after the items are in: adding the first item to an empty combo box makes it
    // current, and that change would otherwise overwrite the setting with 0 before LoadOptions has
    // read it. The same order is kept for the other combo boxes.
    connect(cboRepeatPing, &QComboBox::currentIndexChanged, this, [this] { cboRepeatPingChange(); });

    // POP3 and the mail check.
    blockOptionsPOP3 = Block(tabOptionsPOP3, "blockOptionsPOP3");
    {
        QGroupBox* general = Group(blockOptionsPOP3, "groupPOP3General", "General");
        txtPort = Edit(general, 0, "txtPort", "Server Port Number");
        // Five digits are enough for 65535; larger five-digit numbers still pass here and are
        // turned down by PortFromText.
        txtPort->setMaxLength(5);
        DigitsOnly(txtPort);
        cboTimeOut =
            Combo(general, 1, "cboTimeOut", "Time Out (seconds)", {"10", "20", "30", "40", "50", "60"});
        cboAdditionalLines =
            Combo(general, 2, "cboAdditionalLines", "Additional Lines", {"0", "10", "20", "30", "40", "50"});
        QGroupBox* connecting = Group(blockOptionsPOP3, "groupWhilstConnecting", "Whilst Connecting");
        chkCheckAtStartup = Check(connecting, 0, "chkCheckAtStartup", "Check For Messages");
        chkMailApplication =
            Check(connecting, 1, "chkMailApplication", "If Messages Execute Mail Application");
        auto* label = new QLabel(QStringLiteral("Mail Application"), connecting);
        txtMailApplication = Named(new QLineEdit(connecting), "txtMailApplication");
        // The path cannot be typed: it changes only through the file dialog of cmdLocation, so
        // cmdLocationClick writes the setting itself and no text signal is connected.
        txtMailApplication->setEnabled(false);
        cmdLocation = Button(connecting, "cmdLocation", "...");
        cmdLocation->setFixedWidth(24);
        GridOf(connecting)->addWidget(label, 2, 0);
        GridOf(connecting)->addWidget(txtMailApplication, 2, 1);
        GridOf(connecting)->addWidget(cmdLocation, 2, 2);
        txtParameters = Edit(connecting, 3, "txtParameters", "Parameters");
        auto* grid = static_cast<QGridLayout*>(blockOptionsPOP3->layout());
        grid->addWidget(general, 0, 0);
        grid->addWidget(connecting, 1, 0);
        general->setMinimumWidth(340);
        connecting->setMinimumWidth(340);
    }
    // textEdited fires for the user's typing but not for setText, so neither LoadOptions nor
    // PortExit comes back through this handler.
    connect(txtPort, &QLineEdit::textEdited, this, [this] { txtPortChange(); });
    connect(cboTimeOut, &QComboBox::currentIndexChanged, this, [this] { cboTimeOutChange(); });
    connect(cboAdditionalLines, &QComboBox::currentIndexChanged, this,
            [this] { cboAdditionalLinesChange(); });
    connect(chkCheckAtStartup, &QCheckBox::toggled, this, [this] { chkCheckAtStartupClick(); });
    connect(chkMailApplication, &QCheckBox::toggled, this, [this] { chkMailApplicationClick(); });
    connect(cmdLocation, &QPushButton::clicked, this, [this] { cmdLocationClick(); });
    connect(txtParameters, &QLineEdit::textChanged, this, [this] { txtParametersChange(); });
    // The filter waits for the moment the field loses the focus, when text that is no port is
    // replaced.
    txtPort->installEventFilter(this);

    // Web page notification and the proxy; the group "Auto Exclude" is the web pages' own.
    blockOptionsWebNotify = Block(tabOptionsWebNotify, "blockOptionsWebNotify");
    {
        QGroupBox* general = Group(blockOptionsWebNotify, "groupWebNotifyGeneral", "General");
        auto* label = new QLabel(QStringLiteral("URL Folder Location"), general);
        txtURLFolderLocation = Named(new QLineEdit(general), "txtURLFolderLocation");
        // As with the mail application, the folder is picked through the button, not typed;
        // ChooseFavouritesFolder gets the field to work on.
        txtURLFolderLocation->setEnabled(false);
        btnFavouritesFolderLocation = Button(general, "btnFavouritesFolderLocation", "...");
        btnFavouritesFolderLocation->setFixedWidth(24);
        GridOf(general)->addWidget(label, 0, 0);
        GridOf(general)->addWidget(txtURLFolderLocation, 0, 1);
        GridOf(general)->addWidget(btnFavouritesFolderLocation, 0, 2);
        cboSimultaneousConnections =
            Combo(general, 1, "cboSimultaneousConnections", "Simultaneous Connections",
                  {"5", "10", "15", "20", "25", "30", "35", "40", "45", "50"});
        cboWebNotifyRetries =
            Combo(general, 2, "cboWebNotifyRetries", "Number Of Retries", {"0", "1", "2", "3", "4", "5"});
        cboWebNotifyTimeout = Combo(general, 3, "cboWebNotifyTimeout", "Time Out (seconds)",
                                    {"10", "20", "30", "40", "50", "60"});

        QGroupBox* constraints = Group(blockOptionsWebNotify, "groupConstraints", "Constraints");
        chkPageSizeChanges = Check(constraints, 0, "chkPageSizeChanges", "Page Size Changes");
        chkLastUpdatedChanges = Check(constraints, 1, "chkLastUpdatedChanges", "Last Updated Header Changes");
        cboPageSizeMargin = Combo(constraints, 2, "cboPageSizeMargin", "Page Size Margin",
                                  {"None", "10 chars", "20 chars", "30 chars", "40 chars", "50 chars",
                                   "60 chars", "70 chars", "80 chars", "90 chars", "100 chars"});

        QGroupBox* miscellaneous = Group(blockOptionsWebNotify, "groupMiscellaneous", "Miscellaneous");
        chkRecurseFrames = Check(miscellaneous, 0, "chkRecurseFrames", "Recurse Frame Pages");
        chkLastUpdatedOnly = Check(miscellaneous, 1, "chkLastUpdatedOnly", "Intelligent Last Updated Only");

        QGroupBox* proxy = Group(blockOptionsWebNotify, "groupProxy", "Proxy");
        txtProxy = Edit(proxy, 0, "txtProxy", "URL");
        txtProxyPort = Edit(proxy, 1, "txtProxyPort", "Port");
        DigitsOnly(txtProxyPort);
        txtProxyUserName = Edit(proxy, 2, "txtProxyUserName", "User Name");
        txtProxyPassword = Edit(proxy, 3, "txtProxyPassword", "Password");
        txtProxyPassword->setEchoMode(QLineEdit::Password);

        // An empty widget of fixed size: TWebNotifyPages receives it in its constructor, and the
        // grid below reserves its place.
        autoExcludeHost = Named(new QWidget(blockOptionsWebNotify), "autoExcludeHost");
        autoExcludeHost->setFixedSize(244, 130);

        auto* grid = static_cast<QGridLayout*>(blockOptionsWebNotify->layout());
        // Two columns: general, constraints and miscellaneous stand on the left in rows 0 to 2,
        // the proxy on the right in row 0. The host spans rows 1 and 2 beside the two lower groups
        // and is aligned to the top, so spare height stays below it.
        grid->addWidget(general, 0, 0);
        grid->addWidget(constraints, 1, 0);
        grid->addWidget(miscellaneous, 2, 0);
        grid->addWidget(proxy, 0, 1);
        grid->addWidget(autoExcludeHost, 1, 1, 2, 1, Qt::AlignTop);
        for (QGroupBox* group : {general, constraints, miscellaneous})
            group->setFixedWidth(262);
        proxy->setFixedWidth(244);
    }
    connect(btnFavouritesFolderLocation, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { webPages->ChooseFavouritesFolder(txtURLFolderLocation); }); });
    connect(cboSimultaneousConnections, &QComboBox::currentIndexChanged, this,
            [this] { cboSimultaneousConnectionsChange(); });
    connect(cboWebNotifyRetries, &QComboBox::currentIndexChanged, this,
            [this] { cboWebNotifyRetriesChange(); });
    connect(cboWebNotifyTimeout, &QComboBox::currentIndexChanged, this,
            [this] { cboWebNotifyTimeoutChange(); });
    connect(chkPageSizeChanges, &QCheckBox::toggled, this, [this] { chkPageSizeChangesClick(); });
    connect(chkLastUpdatedChanges, &QCheckBox::toggled, this, [this] { chkLastUpdatedChangesClick(); });
    connect(cboPageSizeMargin, &QComboBox::currentIndexChanged, this, [this] { cboPageSizeMarginChange(); });
    connect(chkRecurseFrames, &QCheckBox::toggled, this, [this] { chkRecurseFramesClick(); });
    connect(chkLastUpdatedOnly, &QCheckBox::toggled, this, [this] { chkLastUpdatedOnlyClick(); });
    connect(txtProxy, &QLineEdit::textChanged, this, [this] { txtProxyChange(); });
    connect(txtProxyPort, &QLineEdit::textEdited, this, [this] { txtProxyPortChange(); });
    connect(txtProxyUserName, &QLineEdit::textChanged, this, [this] { txtProxyUserNameChange(); });
    connect(txtProxyPassword, &QLineEdit::textChanged, this, [this] { txtProxyPasswordChange(); });
    txtProxyPort->installEventFilter(this);

    // The password keeper's masking and the master password.
    blockOptionsPasswordKeeper = Block(tabOptionsPasswordKeeper, "blockOptionsPasswordKeeper");
    {
        QGroupBox* always = Group(blockOptionsPasswordKeeper, "groupAlwaysShow", "Always Show");
        chkShowCompany = Check(always, 0, "chkShowCompany", "Company");
        chkShowUserName = Check(always, 1, "chkShowUserName", "User Name");
        chkShowPassword = Check(always, 2, "chkShowPassword", "Password");
        chkShowComments = Check(always, 3, "chkShowComments", "Comments");
        QGroupBox* password =
            Group(blockOptionsPasswordKeeper, "groupPassword", "Password (blank = disable)");
        txtPassword = Named(new QLineEdit(password), "txtPassword");
        txtPassword->setMaxLength(10);
        txtPassword->setEchoMode(QLineEdit::Password);
        GridOf(password)->addWidget(txtPassword, 0, 0);
        auto* grid = static_cast<QGridLayout*>(blockOptionsPasswordKeeper->layout());
        grid->addWidget(always, 0, 0);
        grid->addWidget(password, 1, 0);
        always->setMinimumWidth(220);
        password->setMinimumWidth(220);
    }
    connect(chkShowCompany, &QCheckBox::toggled, this, [this] { chkShowCompanyClick(); });
    connect(chkShowUserName, &QCheckBox::toggled, this, [this] { chkShowUserNameClick(); });
    connect(chkShowPassword, &QCheckBox::toggled, this, [this] { chkShowPasswordClick(); });
    connect(chkShowComments, &QCheckBox::toggled, this, [this] { chkShowCommentsClick(); });
    // Only an edit by the user marks the master password as changed; the clear in LoadOptions must
    // not, or OK would switch the password off.
    connect(txtPassword, &QLineEdit::textEdited, this, [this] { txtPasswordChange(); });
}

void TfrmTools::CreatePasswordKeeperPage()
{
    groupPasswordKeeper =
        Named(new QGroupBox(QStringLiteral("General"), tabPasswordKeeper), "groupPasswordKeeper");
    lstvPasswordKeeper = NewReportList(groupPasswordKeeper, "lstvPasswordKeeper",
                                       {"Company", "User Name", "Password", "Comments", "Record_Number"});
    lstvPasswordKeeper->setColumnHidden(4, true);
    lstvPasswordKeeper->viewport()->installEventFilter(this);
    new TListKeys(lstvPasswordKeeper, [this](int key) {
        if (lstvPasswordKeeper->isEnabled())
            RunGuarded([this, key] { lstvPasswordKeeperKeyUp(key); });
    });

    btnPasswordRefresh = Button(groupPasswordKeeper, "btnPasswordRefresh", "&Refresh");
    btnPasswordInsert = Button(groupPasswordKeeper, "btnPasswordInsert", "&Insert");
    btnPasswordProperties = Button(groupPasswordKeeper, "btnPasswordProperties", "&Properties");
    btnPasswordRemove = Button(groupPasswordKeeper, "btnPasswordRemove", "&Remove");
    btnPasswordView = Button(groupPasswordKeeper, "btnPasswordView", "&View");
    connect(btnPasswordRefresh, &QPushButton::clicked, this, [this] { btnPasswordRefreshClick(); });
    connect(btnPasswordInsert, &QPushButton::clicked, this, [this] { btnPasswordInsertClick(); });
    connect(btnPasswordProperties, &QPushButton::clicked, this, [this] { btnPasswordPropertiesClick(); });
    connect(btnPasswordRemove, &QPushButton::clicked, this, [this] { btnPasswordRemoveClick(); });
    connect(btnPasswordView, &QPushButton::clicked, this, [this] { btnPasswordViewClick(); });
}

// Show events can come more than once in the life of a window. The flag keeps the centring and the
// filling to the first; it is set before FormShow runs, so a failure there is not repeated at the
// next show. The destructor also reads it to tell whether there is anything to close.
void TfrmTools::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce)
        return;
    shownOnce = true;
    CentreOnScreen(this);
    RunGuarded([this] { FormShow(); });
}

// RunGuarded wraps the whole method, so an exception leaving one step skips the steps after it.
// Selecting the row is guarded by itself in listvSectionsSelectItem, and a failure there still
// lets the options load.
void TfrmTools::FormShow()
{
    // "Web Notification": its pages, its sort keys and the favourites scan.
    listvSections->setCurrentRow(0);
    // The options' fields from the settings.
    LoadOptions();
    // The hosts that Web Notification leaves out.
    webPages->FillAutoExcludeList();
    // During a call the LCD window shows, unless the user keeps it hidden.
    ShowDigitalDisplayDuringCall();
    // This window in front, with the focus.
    raise();
    activateWindow();
}

// Copies Settings into the controls. Many of these calls fire the change handlers, which write the
// same value straight back into Settings, so loading leaves the settings as they were.
void TfrmTools::LoadOptions()
{
    loading = true;
    // A stored position beyond the end of the list selects nothing. With Time_Out at 9 and six
    // items the index becomes -1; cboTimeOutChange ignores -1 and the setting stays 9.
    // WriteRootValues then stores that 9 again unless the user has picked an item.
    auto index = [](QComboBox* combo, int value) {
        combo->setCurrentIndex(value < combo->count() ? value : -1);
    };
    index(cboRepeatPing, Settings.Repeat_Ping);
    txtPort->setText(QString::number(Settings.Port_Number));
    index(cboTimeOut, Settings.Time_Out);
    index(cboAdditionalLines, Settings.Additional_Lines);
    chkCheckAtStartup->setChecked(Settings.Check_At_Startup);
    chkMailApplication->setChecked(Settings.Execute_Mail_Application);
    txtMailApplication->setText(QString::fromStdString(Settings.Mail_Application));
    txtParameters->setText(QString::fromStdString(Settings.Mail_Application_Parameters));
    txtURLFolderLocation->setText(QString::fromStdString(Settings.URL_Folder_Location));
    index(cboSimultaneousConnections, Settings.Simultaneous_Connections);
    index(cboWebNotifyRetries, Settings.Web_Notify_Retries);
    index(cboWebNotifyTimeout, Settings.Web_Notify_Time_Out);
    chkPageSizeChanges->setChecked(Settings.Web_Notify_Page_Size_Changes);
    chkLastUpdatedChanges->setChecked(Settings.Web_Notify_Last_Updated_Changes);
    index(cboPageSizeMargin, Settings.Web_Notify_Page_Size_Margin);
    chkRecurseFrames->setChecked(Settings.Recurse_Frame_Pages);
    chkLastUpdatedOnly->setChecked(Settings.Use_Last_Updated_Only);
    txtProxy->setText(QString::fromStdString(Settings.Proxy));
    txtProxyPort->setText(QString::number(Settings.Proxy_Port));
    txtProxyUserName->setText(QString::fromStdString(Settings.Proxy_UserName));
    txtProxyPassword->setText(QString::fromStdString(Settings.Proxy_Password));
    chkShowCompany->setChecked(Settings.Show_Always_Company);
    chkShowUserName->setChecked(Settings.Show_Always_Username);
    chkShowPassword->setChecked(Settings.Show_Always_Password);
    chkShowComments->setChecked(Settings.Show_Always_Comments);
    // The master password is never shown, not even its length: the field starts empty and
    // changes the master password only when it is edited.
    txtPassword->clear();
    // Reset after the clear, so that nothing the clear may trigger counts as an edit.
    MasterPasswordEdited = false;
    loading = false;
}

// --- Sections ---

void TfrmTools::ShowPages(std::initializer_list<QWidget*> pages)
{
    const std::vector<QWidget*> shown(pages);
    // The wanted tabs are shown and the first made current before any other is hidden. If the
    // current tab were hidden first, the tab widget would pick a neighbour by itself. Going from
    // Finger to Ping shows tabPing and tabOptionsPing, makes tabPing current and only then hides
    // tabFinger. The list of pages must not be empty, because front() is taken from it.
    for (QWidget* page : shown)
        pageTools->setTabVisible(pageTools->indexOf(page), true);
    pageTools->setCurrentWidget(shown.front());
    for (int i = 0; i < pageTools->count(); ++i)
        if (std::find(shown.begin(), shown.end(), pageTools->widget(i)) == shown.end())
            pageTools->setTabVisible(i, false);
}

// The section is recognised by its caption, so the texts compared here must equal those given to
// AddSections in FormCreate; a caption that matches none changes nothing. For the network and web
// sections the tabs are switched first and the section's own work starts afterwards.
void TfrmTools::listvSectionsSelectItem(QListWidgetItem* Item, bool Selected)
{
    if (!Selected || !Item)
        return;
    RunGuarded([this, caption = Item->text()] {
        if (caption == QLatin1String("Finger")) {
            ShowPages({tabFinger});
            netPages->cmdFingerRefreshClick();
        } else if (caption == QLatin1String("Ping")) {
            ShowPages({tabPing, tabOptionsPing});
            netPages->cmdPingRefreshClick();
        } else if (caption == QLatin1String("POP3")) {
            ShowPages({tabPOP3, tabOptionsPOP3});
            netPages->cmdPOP3RefreshClick();
        } else if (caption == QLatin1String("Web Notification")) {
            ShowPages({tabAutoNotify, tabResultsWebNotify, tabOptionsWebNotify});
            webPages->SectionSelected();
        } else if (caption == QLatin1String("Password Database")) {
            PasswordDatabaseSelected();
        }
    });
}

// An empty master password means no gate. Otherwise the prompt appears until it has been answered
// rightly once; PasswordUnlocked then lets the user return to the section without a new prompt
// while this window lives. A wrong answer still shows the list page, but disabled and without its
// entries.
void TfrmTools::PasswordDatabaseSelected()
{
    // The master password gate.
    bool granted = true;
    if (!Settings.Password.empty() && !PasswordUnlocked) {
        // Emptied before the prompt, so that text left from earlier use cannot count as the
        // answer.
        EnteredPassword.clear();
        {
            TfrmSecurity security(this);
            // The result of exec is not needed: Cancel leaves EnteredPassword empty, and the empty
            // text is compared like any other.
            security.exec();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        granted = MasterPasswordMatches(EnteredPassword, Settings.Password);
        // A master password of the older kind, kept as it was typed, is replaced by its hash.
        if (granted && !IsMasterPasswordHash(Settings.Password)) {
            try {
                const std::string hash = HashMasterPassword(EnteredPassword);
                // The hash goes to the store before it goes to memory, so an exception up to this
                // point leaves both copies in memory as they were. SettingsBackup is changed as
                // well, because Cancel copies it over Settings and would bring the older value
                // back.
                TRegIniFile registry(KLOMRegistryKey);
                registry.WriteString("", "Password", ScrambleText(hash));
                registry.UpdateFile();
                Settings.Password = hash;
                SettingsBackup.Password = hash;
            } catch (const std::exception&) {
                // The older value stays and still opens the section; the next entry tries again.
            }
        }
        // The typed text is dropped as soon as it has been compared, and hashed if need be,
        // whatever the outcome.
        EnteredPassword.clear();
        QApplication::restoreOverrideCursor();
    }
    // The password keeper's page, whether or not the password opened it.
    ShowPages({tabPasswordKeeper});
    // The same five buttons are switched off when access is denied and on when it is granted; a
    // new button of this page belongs in the list.
    const std::initializer_list<QPushButton*> buttons = {
        btnPasswordRefresh, btnPasswordInsert, btnPasswordProperties, btnPasswordRemove, btnPasswordView};
    if (!granted) {
        // Denied: the list shows only "Access Denied", without its options page or buttons.
        PasswordUnlocked = false;
        lstvPasswordKeeper->setEnabled(false);
        // Entries from an earlier refresh must not stay readable, so the list is emptied and holds
        // one line of text instead. That line has no slot number.
        lstvPasswordKeeper->clear();
        new QTreeWidgetItem(lstvPasswordKeeper, {QStringLiteral("Access Denied")});
        // ShowPages has hidden this tab already. Hiding it here states the rule again: the options
        // of the password keeper are reachable only after the gate.
        pageTools->setTabVisible(pageTools->indexOf(tabOptionsPasswordKeeper), false);
        for (QPushButton* button : buttons)
            button->setEnabled(false);
        return;
    }
    // Granted: the list, its options page and its buttons; no second question while this
    // window is open.
    PasswordUnlocked = true;
    pageTools->setTabVisible(pageTools->indexOf(tabOptionsPasswordKeeper), true);
    lstvPasswordKeeper->setEnabled(true);
    // Filled only now that access is granted. The refresh also removes an "Access Denied" line
    // left by an earlier try.
    btnPasswordRefreshClick();
    for (QPushButton* button : buttons)
        button->setEnabled(true);
}

// --- OK, Cancel, closing ---

void TfrmTools::cmdOKClick()
{
    // A port field that still has the focus gets its rule for bad text first.
    PortExit(txtPort, 110, Settings.Port_Number);
    PortExit(txtProxyPort, 0, Settings.Proxy_Port);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The password keeper's file first, in one step: when it cannot be written nothing is,
        // not even the settings. When the settings then cannot be, the file holds the keeper's
        // entries whole (they do not depend on the settings) and the settings file stays as it
        // was; the window stays open either way, so OK can be pressed again.
        WritePasswordDatabase(services().folders->programFolder() + "Logs/password.bin");
        WriteRootValues();
        webPages->SaveNotifyResults();
        netPages->SaveFingerEntries();
        netPages->SavePingEntries();
        netPages->SavePOP3Entries();
        webPages->SaveExcludes();
        webPages->SaveAutoExcludes();
        // A writer's own save that failed left its changes pending: they reach the file now or
        // the window stays open.
        TRegIniFile registry(KLOMRegistryKey);
        registry.UpdateFile();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        services().dialogs->message(MessageKind::Error, std::string("The options could not be saved.") +
                                                            ParagraphBreak + e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
    done(QDialog::Accepted);
}

// Stores the options under the root of the registry key, reading the controls rather than Settings
// where there is a control to read. The master password is the exception: it goes through
// Settings.Password, as its field is blank unless edited.
void TfrmTools::WriteRootValues()
{
    // A combo box with nothing selected keeps its old setting, so a stored position that
    // LoadOptions could not show survives OK unchanged.
    auto index = [](QComboBox* combo, int setting) {
        return combo->currentIndex() >= 0 ? combo->currentIndex() : setting;
    };
    auto text = [](QLineEdit* edit) { return edit->text().toStdString(); };
    // Hashed before anything is written: if hashing throws, the stored values are still the old
    // ones. An edited but empty field stores an empty password, which switches the gate off; an
    // untouched field leaves the password alone.
    if (MasterPasswordEdited) {
        const std::string typed = text(txtPassword);
        Settings.Password = typed.empty() ? std::string() : HashMasterPassword(typed);
    }

    TRegIniFile registry(KLOMRegistryKey);
    registry.WriteInteger("", "Repeat_Ping", index(cboRepeatPing, Settings.Repeat_Ping));
    registry.WriteInteger("", "Time_Out", index(cboTimeOut, Settings.Time_Out));
    registry.WriteInteger("", "Additional_Lines", index(cboAdditionalLines, Settings.Additional_Lines));
    registry.WriteBool("", "Check_At_Startup", chkCheckAtStartup->isChecked());
    registry.WriteBool("", "Execute_Mail_Application", chkMailApplication->isChecked());
    registry.WriteString("", "Mail_Application", text(txtMailApplication));
    registry.WriteString("", "Mail_Application_Parameters", text(txtParameters));
    // cmdOKClick has already run PortExit on both port fields, so the fallbacks agree with what
    // the fields show. For the proxy "0" is not a port to PortFromText, and the fallback 0 stores
    // the same number.
    registry.WriteInteger("", "Port_Number", PortFromText(text(txtPort), 110));
    registry.WriteString("", "Proxy", text(txtProxy));
    registry.WriteString("", "Proxy_UserName", text(txtProxyUserName));
    registry.WriteString("", "Proxy_Password", ScrambleText(text(txtProxyPassword)));
    registry.WriteInteger("", "Proxy_Port", PortFromText(text(txtProxyPort), 0));
    registry.WriteBool("", "Show_Always_Company", chkShowCompany->isChecked());
    registry.WriteBool("", "Show_Always_Username", chkShowUserName->isChecked());
    registry.WriteBool("", "Show_Always_Password", chkShowPassword->isChecked());
    registry.WriteBool("", "Show_Always_Comments", chkShowComments->isChecked());
    // Written on each OK, edited or not; an untouched password is stored again with the value it
    // already had.
    registry.WriteString("", "Password", ScrambleText(Settings.Password));
    registry.WriteInteger("", "Simultaneous_Connections",
                          index(cboSimultaneousConnections, Settings.Simultaneous_Connections));
    registry.WriteInteger("", "Web_Notify_Retries", index(cboWebNotifyRetries, Settings.Web_Notify_Retries));
    registry.WriteInteger("", "Web_Notify_Time_Out",
                          index(cboWebNotifyTimeout, Settings.Web_Notify_Time_Out));
    registry.WriteBool("", "Recurse_Frame_Pages", chkRecurseFrames->isChecked());
    registry.WriteBool("", "Use_Last_Updated_Only", chkLastUpdatedOnly->isChecked());
    // An empty field does not overwrite the folder stored earlier.
    if (!txtURLFolderLocation->text().isEmpty())
        registry.WriteString("", "URL_Folder_Location", text(txtURLFolderLocation));
    registry.WriteBool("", "Web_Notify_Page_Size_Changes", chkPageSizeChanges->isChecked());
    registry.WriteBool("", "Web_Notify_Last_Updated_Changes", chkLastUpdatedChanges->isChecked());
    registry.WriteInteger("", "Web_Notify_Page_Size_Margin",
                          index(cboPageSizeMargin, Settings.Web_Notify_Page_Size_Margin));
    registry.UpdateFile();
}

// The handlers have changed Settings while the user was editing, so the copy puts back the values
// held in SettingsBackup. CancelPressed has to be set before done, because done calls FormClose,
// which reads it.
void TfrmTools::btnCancelClick()
{
    Settings = SettingsBackup;
    CancelPressed = true;
    done(QDialog::Rejected);
}

// Left to QDialog, Escape would reject the dialog without restoring Settings. Escape together with
// a modifier key is not treated as Cancel here.
void TfrmTools::keyPressEvent(QKeyEvent* event)
{
    // Escape presses Cancel; the close box closes without it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// OK, Cancel and the close box all end here, the last through QDialog::reject. FormClose runs
// first, while the window is still open and has its final size. The flag makes a second call
// harmless and tells the destructor that the work is done.
void TfrmTools::done(int result)
{
    if (!closed) {
        closed = true;
        FormClose();
    }
    QDialog::done(result);
}

void TfrmTools::FormClose()
{
    RunGuarded([this] {
        // The size is stored, unless Cancel closes the window.
        if (!CancelPressed) {
            TRegIniFile registry(KLOMRegistryKey);
            const QSize outer = windowSize->Outer();
            registry.WriteInteger("", "Tools_Window_Height", outer.height());
            registry.WriteInteger("", "Tools_Window_Width", outer.width());
        }
        // Whatever may still run stops: Web Notification, finger, ping and the mail check.
        webPages->btnWebNotifyStopClick();
        netPages->cmdFingerCancelClick();
        netPages->cmdPingCancelClick();
        netPages->cmdPOP3CancelClick();
    });
    // The main window's window items again, and auto-hide where the settings have it.
    MainWindowItemsBack();
}

// --- Option handlers ---

void TfrmTools::cboRepeatPingChange()
{
    // An index of -1 means that nothing is selected, as when LoadOptions met a position outside
    // the list. It must not reach the setting; the other combo box handlers keep the same rule.
    if (cboRepeatPing->currentIndex() >= 0)
        Settings.Repeat_Ping = cboRepeatPing->currentIndex();
}

void TfrmTools::cboTimeOutChange()
{
    if (cboTimeOut->currentIndex() >= 0)
        Settings.Time_Out = cboTimeOut->currentIndex();
}

void TfrmTools::cboAdditionalLinesChange()
{
    if (cboAdditionalLines->currentIndex() >= 0)
        Settings.Additional_Lines = cboAdditionalLines->currentIndex();
}

void TfrmTools::chkCheckAtStartupClick()
{
    Settings.Check_At_Startup = chkCheckAtStartup->isChecked();
}

void TfrmTools::chkMailApplicationClick()
{
    Settings.Execute_Mail_Application = chkMailApplication->isChecked();
}

// Typing 8080 sets the port to 8, 80, 808 and 8080 in turn, as each of these is a port in itself.
// Emptying the field gives -1 and the last of them stays until PortExit decides.
void TfrmTools::txtPortChange()
{
    // While typing only a whole port counts; anything else leaves the setting as it was.
    if (const int port = PortFromText(txtPort->text().toStdString(), -1); port > 0)
        Settings.Port_Number = port;
}

void TfrmTools::txtPortExit()
{
    PortExit(txtPort, 110, Settings.Port_Number);
}

// Called when a port field loses the focus and again by OK, since Enter can press OK while the
// focus is still in the field. An empty text or 70000 in the server port becomes 110, both on
// screen and in Settings. The setting is assigned here because setText does not fire textEdited,
// so the change handler does not see the new text.
void TfrmTools::PortExit(QLineEdit* edit, int fallback, std::int32_t& setting)
{
    // A valid port needs nothing more: the change handler has put it into the setting during
    // typing.
    if (PortFromText(edit->text().toStdString(), -1) > 0)
        return;
    edit->setText(QString::number(fallback));
    setting = fallback;
}

void TfrmTools::cmdLocationClick()
{
    // Programs on Linux carry no ".EXE": every file is offered.
    const auto chosen = services().dialogs->openFileName("Insert Application", "Executable files (*)",
                                                         txtMailApplication->text().toStdString());
    // Nothing chosen, or an empty name, leaves both the field and the setting as they were.
    if (!chosen || chosen->empty())
        return;
    txtMailApplication->setText(QString::fromStdString(*chosen));
    Settings.Mail_Application = *chosen;
}

void TfrmTools::txtParametersChange()
{
    if (!txtParameters->text().isEmpty())
        Settings.Mail_Application_Parameters = txtParameters->text().toStdString();
}

void TfrmTools::cboSimultaneousConnectionsChange()
{
    if (cboSimultaneousConnections->currentIndex() >= 0)
        Settings.Simultaneous_Connections = cboSimultaneousConnections->currentIndex();
}

void TfrmTools::cboWebNotifyRetriesChange()
{
    if (cboWebNotifyRetries->currentIndex() >= 0)
        Settings.Web_Notify_Retries = cboWebNotifyRetries->currentIndex();
}

void TfrmTools::cboWebNotifyTimeoutChange()
{
    if (cboWebNotifyTimeout->currentIndex() >= 0)
        Settings.Web_Notify_Time_Out = cboWebNotifyTimeout->currentIndex();
}

// Suppose the page size box is the only one on and the user clears it. The other box is then set,
// its toggled signal calls this method again with the roles swapped, and that inner call stores
// true for the other setting. It goes no deeper, as its own box is on. Back here the page size
// setting becomes false, so the two settings end as false and true.
void TfrmTools::ConstraintClicked(QCheckBox* box, QCheckBox* other, bool& setting)
{
    // At least one of the two stays on; loading the boxes does not apply the rule.
    if (!loading && !box->isChecked() && !other->isChecked())
        other->setChecked(true);
    setting = box->isChecked();
}

void TfrmTools::chkPageSizeChangesClick()
{
    ConstraintClicked(chkPageSizeChanges, chkLastUpdatedChanges, Settings.Web_Notify_Page_Size_Changes);
}

void TfrmTools::chkLastUpdatedChangesClick()
{
    ConstraintClicked(chkLastUpdatedChanges, chkPageSizeChanges, Settings.Web_Notify_Last_Updated_Changes);
}

void TfrmTools::cboPageSizeMarginChange()
{
    if (cboPageSizeMargin->currentIndex() >= 0)
        Settings.Web_Notify_Page_Size_Margin = cboPageSizeMargin->currentIndex();
}

void TfrmTools::chkRecurseFramesClick()
{
    Settings.Recurse_Frame_Pages = chkRecurseFrames->isChecked();
}

void TfrmTools::chkLastUpdatedOnlyClick()
{
    Settings.Use_Last_Updated_Only = chkLastUpdatedOnly->isChecked();
}

void TfrmTools::txtProxyChange()
{
    Settings.Proxy = txtProxy->text().toStdString();
}

// Like txtPortChange, but "0" is not taken while typing. PortExit stores it when the field is
// left, because 0 is the fallback of this field.
void TfrmTools::txtProxyPortChange()
{
    if (const int port = PortFromText(txtProxyPort->text().toStdString(), -1); port > 0)
        Settings.Proxy_Port = port;
}

// With the fallback 0, an emptied field turns into "0" when it is left.
void TfrmTools::txtProxyPortExit()
{
    PortExit(txtProxyPort, 0, Settings.Proxy_Port);
}

void TfrmTools::txtProxyUserNameChange()
{
    Settings.Proxy_UserName = txtProxyUserName->text().toStdString();
}

void TfrmTools::txtProxyPasswordChange()
{
    Settings.Proxy_Password = txtProxyPassword->text().toStdString();
}

void TfrmTools::chkShowCompanyClick()
{
    Settings.Show_Always_Company = chkShowCompany->isChecked();
}

void TfrmTools::chkShowUserNameClick()
{
    Settings.Show_Always_Username = chkShowUserName->isChecked();
}

void TfrmTools::chkShowPasswordClick()
{
    Settings.Show_Always_Password = chkShowPassword->isChecked();
}

void TfrmTools::chkShowCommentsClick()
{
    Settings.Show_Always_Comments = chkShowComments->isChecked();
}

void TfrmTools::txtPasswordChange()
{
    // The hash is made once, when OK stores it: a memory-hard hash per keystroke would stall
    // the typing.
    MasterPasswordEdited = true;
}

// --- The password keeper ---

void TfrmTools::btnPasswordRefreshClick()
{
    // Clearing the list also drops the selection, so after a refresh the user has to select a row
    // again before Properties, Remove or View can work.
    lstvPasswordKeeper->clear();
    QList<QTreeWidgetItem*> items;
    // The rows arrive masked by the current Show_Always settings, so a changed box on the options
    // page shows in the list at the next refresh.
    for (const typPasswordKeeperRow& row : PasswordKeeperRows()) {
        QStringList texts;
        for (const std::string& cell : row)
            texts << QString::fromStdString(cell);
        // Made without a parent and added in one call below, which hands the items over to the
        // list; from then on clear() frees them.
        items << new QTreeWidgetItem(texts);
    }
    lstvPasswordKeeper->addTopLevelItems(items);
}

// Gives the row counted from 0, or -1 when none is selected. Callers add 1 to reach the slot:
// PasswordKeeperRows starts at slot 1 and leaves no gap, so the third row, index 2, is slot 3.
// This holds only while the list keeps that order and is refreshed after each change to the table.
int TfrmTools::SelectedPasswordRow() const
{
    const auto selected = lstvPasswordKeeper->selectedItems();
    return selected.isEmpty() ? -1 : lstvPasswordKeeper->indexOfTopLevelItem(selected.first());
}

void TfrmTools::btnPasswordInsertClick()
{
    // Slots count from 1, so 0 can stand for "no free slot". The test comes before the dialog
    // opens, so the user does not fill in an entry that has no room.
    if (FindFreePasswordSlot() == 0) {
        services().dialogs->message(MessageKind::Warning,
                                    std::string("The Password Database section has a maximum capacity of ") +
                                        std::to_string(typPasswordTable::Capacity) + " entries." +
                                        ParagraphBreak +
                                        "To add another Password Database entry you will need to remove an "
                                        "existing entry first.");
        return;
    }
    // The dialog is driven by globals: caption, record and mode must be set before it is
    // constructed. Nothing is written into PasswordEntries here; the refresh afterwards shows
    // whatever the table then holds.
    DialogCaption = "Insert Password";
    InitPasswordRecord(PasswordEntry);
    InsertMode = true;
    {
        TfrmInsertPasswordKeeper dialog(this);
        dialog.exec();
    }
    btnPasswordRefreshClick();
}

void TfrmTools::btnPasswordPropertiesClick()
{
    const int row = SelectedPasswordRow();
    if (row < 0) {
        services().dialogs->message(
            MessageKind::Warning, "You must select a Password Database Entry from the list above before the "
                                  "properties can be displayed.");
        return;
    }
    const int slot = row + 1;
    DialogCaption = "Properties";
    // The dialog works on the global copy, not on the table entry itself.
    PasswordEntry = PasswordEntries[slot];
    InsertMode = false;
    {
        TfrmInsertPasswordKeeper dialog(this);
        dialog.exec();
    }
    // The result of exec is not looked at: the slot takes PasswordEntry as the dialog left it. The
    // file does not follow until OK writes the whole table.
    PasswordEntries[slot] = PasswordEntry;
    btnPasswordRefreshClick();
}

void TfrmTools::btnPasswordRemoveClick()
{
    const int row = SelectedPasswordRow();
    if (row < 0) {
        services().dialogs->message(MessageKind::Warning,
                                    "You must select a Password Database Entry from the "
                                    "list above before it can be removed.");
        return;
    }
    // There is no question before the removal. PasswordKeeperRows stops at the first slot without
    // a Company, so the list shows all entries only as long as a removal leaves no gap among the
    // used slots.
    DeletePasswordEntry(row + 1);
    btnPasswordRefreshClick();
}

void TfrmTools::btnPasswordViewClick()
{
    const auto selected = lstvPasswordKeeper->selectedItems();
    if (selected.isEmpty()) {
        services().dialogs->message(MessageKind::Warning,
                                    "You must select a Password Database entry from the "
                                    "list before details can be displayed.");
        return;
    }
    // The slot is read from the hidden column 4, where PasswordKeeperRows put it as text. The
    // detail window takes the entry from the table, so it shows the full values even where the
    // list shows stars.
    TfrmPasswordDetail detail(selected.first()->text(4).toInt(), this);
    detail.exec();
}

void TfrmTools::lstvPasswordKeeperKeyUp(int key)
{
    if (IsListRemoveKey(key))
        btnPasswordRemoveClick();
    else if (IsListInsertKey(key))
        btnPasswordInsertClick();
}

void TfrmTools::lstvPasswordKeeperDblClick()
{
    btnPasswordViewClick();
}

bool TfrmTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstvPasswordKeeper->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Also on the empty part of the list, which then warns that no row is selected.
        QDialog::eventFilter(watched, event);
        if (lstvPasswordKeeper->isEnabled())
            lstvPasswordKeeperDblClick();
        return true;
    } else if (event->type() == QEvent::FocusOut && (watched == txtPort || watched == txtProxyPort)) {
        if (watched == txtPort)
            txtPortExit();
        else
            txtProxyPortExit();
    } else if (event->type() == QEvent::Resize) {
        if (watched == tabOptionsPing)
            Centre(blockOptionsPing, tabOptionsPing);
        else if (watched == tabOptionsPOP3)
            Centre(blockOptionsPOP3, tabOptionsPOP3);
        else if (watched == tabOptionsWebNotify)
            Centre(blockOptionsWebNotify, tabOptionsWebNotify);
        else if (watched == tabOptionsPasswordKeeper)
            Centre(blockOptionsPasswordKeeper, tabOptionsPasswordKeeper);
        else if (watched == tabPasswordKeeper) {
            // The single group fills the page; the buttons sit under the list.
            const int pageWidth = tabPasswordKeeper->width();
            const int pageHeight = tabPasswordKeeper->height();
            const int groupWidth = pageWidth - 15;
            groupPasswordKeeper->setGeometry(4, 2, groupWidth, pageHeight - 6);
            const int listWidth = groupWidth - 17;
            const int buttonTop = groupPasswordKeeper->height() - 33;
            lstvPasswordKeeper->setGeometry(8, 17, listWidth, buttonTop - 21);
            btnPasswordRefresh->setGeometry(8, buttonTop, 75, 25);
            btnPasswordInsert->setGeometry(groupWidth / 2 - 118, buttonTop, 75, 25);
            btnPasswordProperties->setGeometry(groupWidth / 2 - 38, buttonTop, 75, 25);
            btnPasswordRemove->setGeometry(groupWidth / 2 + 42, buttonTop, 75, 25);
            btnPasswordView->setGeometry(groupWidth - 84, buttonTop, 75, 25);
            lstvPasswordKeeper->setUpdatesEnabled(false);
            const std::vector<int> widths = ColumnShareWidths({25, 35, 20, 20, 0}, listWidth, 20);
            for (int c = 0; c < 5; ++c) {
                lstvPasswordKeeper->setColumnHidden(c, widths[c] == 0);
                if (widths[c] != 0)
                    lstvPasswordKeeper->setColumnWidth(c, widths[c]);
            }
            lstvPasswordKeeper->setUpdatesEnabled(true);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTools::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// Places the direct children by hand, as the window has no layout. At the least size of 630 by 450
// the tabs take 535 by 360 from (88, 4), OK starts at 465 and Cancel at 544, both at height 374,
// and the status bar lies at 404. The minimum set in FormCreate keeps these sizes from becoming
// negative.
void TfrmTools::FormResize()
{
    const int W = width();
    const int H = height();
    statusBar->setGeometry(0, H - 46, W - 7, 19);
    pageTools->setGeometry(88, 4, W - 95, H - 90);
    listvSections->setGeometry(4, 4, 80, H - 90);
    btnCancel->setGeometry(W - 86, H - 76, 75, 25);
    cmdOK->setGeometry(W - 165, H - 76, 75, 25);
    // Called after the tab widget has its new size, as the column widths of the lists depend on
    // the room they have.
    netPages->ApplyColumnShares();
    webPages->ApplyColumnShares();
}
