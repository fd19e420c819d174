#pragma once
// The tools window "Tools": five sections (Web Notification, Password Database, Finger, Ping,
// POP3) beside a page control of ten pages. The frame owns the options pages, the password
// keeper and its master password gate; the finger, ping and POP3 pages (TNetToolsPages) and
// the web page notification (TWebNotifyPages) are built into the pages it hands them.
//
// The option controls edit Settings at once; OK writes them and the lists, Cancel copies
// SettingsBackup (taken by the main window before it opens the window) back. While it is open
// the main window's window menu items and its auto-hide timer are off.
//
// The main window opens it so:  TfrmTools::Execute(parent);  (created, shown modally, freed).
#include <QDialog>

#include <cstdint>
#include <initializer_list>
#include <string>

class QCheckBox;
class TOuterSize;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class TNetToolsPages;
class TWebNotifyPages;

class TfrmTools : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTools(QWidget* parent = nullptr);
    ~TfrmTools() override;

    // Creates the window, shows it modally and frees it; sets frmTools meanwhile.
    static int Execute(QWidget* parent = nullptr);

    // Frame handlers.
    void listvSectionsSelectItem(QListWidgetItem* Item, bool Selected);
    void cmdOKClick();
    void btnCancelClick();

    // Option handlers.
    void cboRepeatPingChange();
    void cboTimeOutChange();
    void cboAdditionalLinesChange();
    void chkCheckAtStartupClick();
    void chkMailApplicationClick();
    void txtPortChange();
    void txtPortExit();
    void cmdLocationClick();
    void txtParametersChange();
    void cboSimultaneousConnectionsChange();
    void cboWebNotifyRetriesChange();
    void cboWebNotifyTimeoutChange();
    void chkPageSizeChangesClick();
    void chkLastUpdatedChangesClick();
    void cboPageSizeMarginChange();
    void chkRecurseFramesClick();
    void chkLastUpdatedOnlyClick();
    void txtProxyChange();
    void txtProxyPortChange();
    void txtProxyPortExit();
    void txtProxyUserNameChange();
    void txtProxyPasswordChange();
    void chkShowCompanyClick();
    void chkShowUserNameClick();
    void chkShowPasswordClick();
    void chkShowCommentsClick();
    void txtPasswordChange();

    // The password keeper.
    void btnPasswordRefreshClick();
    void btnPasswordInsertClick();
    void btnPasswordPropertiesClick();
    void btnPasswordRemoveClick();
    void btnPasswordViewClick();
    void lstvPasswordKeeperKeyUp(int key);
    void lstvPasswordKeeperDblClick();

    bool Unlocked() const { return PasswordUnlocked; }
    TNetToolsPages* NetPages() const { return netPages; }
    TWebNotifyPages* WebPages() const { return webPages; }

    // The components, named as the window's controls.
    QListWidget* listvSections = nullptr;
    QTabWidget* pageTools = nullptr;
    QWidget* tabFinger = nullptr;
    QWidget* tabPing = nullptr;
    QWidget* tabPOP3 = nullptr;
    QWidget* tabAutoNotify = nullptr;
    QWidget* tabOptionsPing = nullptr;
    QWidget* tabOptionsPOP3 = nullptr;
    QWidget* tabResultsWebNotify = nullptr;
    QWidget* tabOptionsWebNotify = nullptr;
    QWidget* tabPasswordKeeper = nullptr;
    QWidget* tabOptionsPasswordKeeper = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* statusBar = nullptr;

    // Ping options.
    QComboBox* cboRepeatPing = nullptr;
    // POP3 options.
    QLineEdit* txtPort = nullptr;
    QComboBox* cboTimeOut = nullptr;
    QComboBox* cboAdditionalLines = nullptr;
    QCheckBox* chkCheckAtStartup = nullptr;
    QCheckBox* chkMailApplication = nullptr;
    QLineEdit* txtMailApplication = nullptr;
    QPushButton* cmdLocation = nullptr;
    QLineEdit* txtParameters = nullptr;
    // Web notification options.
    QLineEdit* txtURLFolderLocation = nullptr;
    QPushButton* btnFavouritesFolderLocation = nullptr;
    QComboBox* cboSimultaneousConnections = nullptr;
    QComboBox* cboWebNotifyRetries = nullptr;
    QComboBox* cboWebNotifyTimeout = nullptr;
    QCheckBox* chkPageSizeChanges = nullptr;
    QCheckBox* chkLastUpdatedChanges = nullptr;
    QComboBox* cboPageSizeMargin = nullptr;
    QCheckBox* chkRecurseFrames = nullptr;
    QCheckBox* chkLastUpdatedOnly = nullptr;
    QLineEdit* txtProxy = nullptr;
    QLineEdit* txtProxyPort = nullptr;
    QLineEdit* txtProxyUserName = nullptr;
    QLineEdit* txtProxyPassword = nullptr;
    QWidget* autoExcludeHost = nullptr;
    // Password keeper options.
    QCheckBox* chkShowCompany = nullptr;
    QCheckBox* chkShowUserName = nullptr;
    QCheckBox* chkShowPassword = nullptr;
    QCheckBox* chkShowComments = nullptr;
    QLineEdit* txtPassword = nullptr;
    // The password keeper.
    QGroupBox* groupPasswordKeeper = nullptr;
    QTreeWidget* lstvPasswordKeeper = nullptr;
    QPushButton* btnPasswordRefresh = nullptr;
    QPushButton* btnPasswordInsert = nullptr;
    QPushButton* btnPasswordProperties = nullptr;
    QPushButton* btnPasswordRemove = nullptr;
    QPushButton* btnPasswordView = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    void CreateOptionsPages();
    void CreatePasswordKeeperPage();
    void LoadOptions();
    void ShowPages(std::initializer_list<QWidget*> pages);
    void PasswordDatabaseSelected();
    // The two "Constraints" boxes: unchecking one switches the other on.
    void ConstraintClicked(QCheckBox* box, QCheckBox* other, bool& setting);
    // The numeric rule of a port field: a port 1..65535, else the fallback.
    void PortExit(QLineEdit* edit, int fallback, std::int32_t& setting);
    void WriteRootValues();
    int SelectedPasswordRow() const;

    TNetToolsPages* netPages = nullptr;
    TWebNotifyPages* webPages = nullptr;
    QWidget* blockOptionsPing = nullptr;
    QWidget* blockOptionsPOP3 = nullptr;
    QWidget* blockOptionsWebNotify = nullptr;
    QWidget* blockOptionsPasswordKeeper = nullptr;

    bool PasswordUnlocked = false;
    bool CancelPressed = false;
    // The stored size is the outer one (frame included), as in the options and logs windows.
    TOuterSize* windowSize = nullptr;
    // The master password field was edited in this window (it starts empty).
    bool MasterPasswordEdited = false;
    bool loading = false;
    bool shownOnce = false;
    bool closed = false;
};

// The tools window while it is open, else null.
extern TfrmTools* frmTools;

// The port that a port field's text stands for: 1..65535, else fallback.
int PortFromText(const std::string& text, int fallback);
