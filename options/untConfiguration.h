#pragma once
// The options window "Options": a section list down the left beside a page control of ten
// pages. It edits the general settings (written on OK) and, through TConfigurationLists, the
// six list tables. While it is open the main window's window menu items and auto-hide timer
// stay off; the main window reloads and re-applies the settings after it has closed.
//
// The main window opens it so:  TfrmConfiguration::Execute(parent);  (created, shown
// modally, freed), then ReloadAfterOptions().
#include <QDialog>
#include <QGroupBox>

#include <cstdint>
#include <string>
#include <vector>

class QButtonGroup;
class TOuterSize;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class TConfigurationLists;

// A titled group of radio buttons whose item index (first item 0, none -1) is the setting.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const char* name, const QString& caption, const std::vector<const char*>& items,
                QWidget* parent = nullptr);
    int ItemIndex() const;
    // An index outside the items selects none.
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(buttons.size()); }
    std::vector<QRadioButton*> buttons;

private:
    QButtonGroup* buttonGroup = nullptr;
};

class TfrmConfiguration : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConfiguration(QWidget* parent = nullptr);
    ~TfrmConfiguration() override;

    // Creates the window, shows it modally and frees it; sets frmConfiguration meanwhile.
    static int Execute(QWidget* parent = nullptr);

    static constexpr int MinWidth = 590;
    static constexpr int MinHeight = 450;
    // The help context of the window, of each page and of each group.
    static constexpr int HelpContext = 7;

    // Handlers, named by their control and event.
    void btnOKClick();
    void btnCancelClick();
    void listvSectionsSelectItem(QListWidgetItem* Item, bool Selected);
    bool listvSectionsEditing() const { return false; }
    void groupShowExit();
    void cboCharacterSizeChange();
    void chkHideTrayIconClick();
    void btnColorIdleClick();
    void btnColorMinimumClick();
    void btnColorMaximumClick();
    void btnColorTimeClick();
    void btnColorCostsClick();
    void btnColourCostPerMinClick();
    void btnColourDTRClick();
    void btnColourTransferredClick();
    void btnColorLightsClick();
    void btnDefaultsClick();
    void trackCallCheckerChange();
    void trackAutoWindowChange();
    void trackTransmitReceiveChange();
    void trackDisplayChangerChange();
    void trackAutoHideChange();
    void trackCalculateCostChange();
    void trackDTRChange();
    void txtDisconnectExit();
    void txtIdleDisconnectExit();
    void txtConnectSpeedExit();
    void txtDisconnectExceedCostExit();
    void btnAddClick();
    void btnRemoveStartupClick();

    // The position label of a sensitivity track bar: seconds with one decimal (two for the
    // transmit and receive lights) and "s".
    static std::string SensitivityText(int position, bool twoDecimals);
    // The colour swatch as PaintColourSwatches paints it: black, the colour inset by one pixel.
    static QPixmap ColourSwatch(int width, int height, unsigned colour);

    TConfigurationLists* Lists() const { return lists; }
    bool CancelWasPressed() const { return CancelPressed; }

    // The frame.
    QListWidget* listvSections = nullptr;
    QTabWidget* pageConfiguration = nullptr;
    QWidget* tabDisplayOptions = nullptr;
    QWidget* tabMiscellaneousOptions = nullptr;
    QWidget* tabChargeBands = nullptr;
    QWidget* tabApplications = nullptr;
    QWidget* tabAutoWindow = nullptr;
    QWidget* tabAWOptions = nullptr;
    QWidget* tabDisconnect = nullptr;
    QWidget* tabDPColours = nullptr;
    QWidget* tabSensitivity = nullptr;
    QWidget* tabSound = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* statusBar = nullptr;

    // Display.
    QGroupBox* groupDigitalDisplay = nullptr;
    QLabel* lblShowDigitalDisplay = nullptr;
    QComboBox* cboShowDigitalDisplay = nullptr;
    QLabel* lblNumberOfCharacters = nullptr;
    QComboBox* cboNumberOfCharacters = nullptr;
    QLabel* lblCharacterSize = nullptr;
    QComboBox* cboCharacterSize = nullptr;
    QLabel* lblCharacterShape = nullptr;
    QComboBox* cboCharacterShape = nullptr;
    QGroupBox* groupDisplayMiscellaneous = nullptr;
    QCheckBox* chkIndicateMinimumCharge = nullptr;
    QCheckBox* chkIndicateMaximumCharge = nullptr;
    QCheckBox* chkShowCostIncludingDiscount = nullptr;
    QCheckBox* chkFlashMinimum = nullptr;
    QCheckBox* chkFlashMaximum = nullptr;
    QCheckBox* chkHideTrayIcon = nullptr;
    TRadioGroup* radioIntelligentDisplay = nullptr;
    QGroupBox* groupShow = nullptr;
    QCheckBox* chkShowTime = nullptr;
    QCheckBox* chkShowCost = nullptr;
    QCheckBox* chkShowCostPerMinute = nullptr;
    QCheckBox* chkShowDTR = nullptr;
    QCheckBox* chkShowDataTransferred = nullptr;

    // General.
    QGroupBox* groupData = nullptr;
    QLabel* lblDTRData = nullptr;
    QComboBox* cboDTR = nullptr;
    QLabel* lblDataLog = nullptr;
    QComboBox* cboDataLog = nullptr;
    TRadioGroup* radioDefaultMenu = nullptr;
    QGroupBox* groupStartup = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemoveStartup = nullptr;
    QLabel* lblStartupState = nullptr;
    QGroupBox* groupMiscellaneous = nullptr;
    QCheckBox* chkAlternativeDetector = nullptr;
    QCheckBox* chkAdjustAfterResolutionChange = nullptr;
    QCheckBox* chkAdjustIntelligenceAfterResolutionChange = nullptr;
    QCheckBox* chkEnableTransmitReceive = nullptr;
    QCheckBox* chkCallLogCompact = nullptr;
    QCheckBox* chkBackup = nullptr;
    QCheckBox* chkCheckForUpdates = nullptr;
    QLabel* lblApplicationsDelay = nullptr;
    QComboBox* cboApplicationsDelay = nullptr;

    // Options of the auto windows.
    QWidget* titlesHost = nullptr;
    QWidget* defaultsHost = nullptr;
    QGroupBox* groupAWOptionsGeneral = nullptr;
    QLabel* lblStandardDelay = nullptr;
    QComboBox* cboStandardDelay = nullptr;
    QLabel* lblStalledDelay = nullptr;
    QComboBox* cboStalledDelay = nullptr;
    QCheckBox* chkCloseStalledWindows = nullptr;
    QCheckBox* chkDisableAutoWindows = nullptr;

    // Disconnect.
    QGroupBox* groupHangup1 = nullptr;
    QLabel* lblAt = nullptr;
    QDateEdit* dtAtDate = nullptr;
    QTimeEdit* dtAtTime = nullptr;
    QGroupBox* groupHangup2 = nullptr;
    QLabel* lblDisconnect = nullptr;
    QLineEdit* txtDisconnect = nullptr;
    QLabel* lblDisconnectExceedCost = nullptr;
    QLineEdit* txtDisconnectExceedCost = nullptr;
    QLabel* lblConnectSpeed = nullptr;
    QLineEdit* txtConnectSpeed = nullptr;
    QLabel* lblIdleDisconnect = nullptr;
    QLineEdit* txtIdleDisconnect = nullptr;
    QCheckBox* chkDisconnectAfterFreeMinutesExpired = nullptr;
    QCheckBox* chkDisconnectAfterMinimumPeriod = nullptr;
    QGroupBox* groupHangUpMiscellaneous = nullptr;
    QLabel* lblOperationAfterAutoDisconnecting = nullptr;
    QComboBox* cboOperationAfterAutoDisconnecting = nullptr;
    QLabel* lblOperationAfterDisconnecting = nullptr;
    QComboBox* cboOperationAfterDisconnecting = nullptr;

    // Decimal places and colours.
    QGroupBox* groupDecimalPlaces = nullptr;
    QComboBox* cboPlacesChargeBands = nullptr;
    QComboBox* cboPlacesLogStatistics = nullptr;
    QComboBox* cboPlacesLogDetail = nullptr;
    QComboBox* cboPlacesDisplay = nullptr;
    QComboBox* cboPlacesCostPerMinute = nullptr;
    QComboBox* cboPlacesDTR = nullptr;
    QComboBox* cboPlacesDataTransferred = nullptr;
    QGroupBox* groupColor = nullptr;
    QLabel* imgIdle = nullptr;
    QLabel* imgMinimum = nullptr;
    QLabel* imgMaximum = nullptr;
    QLabel* imgTime = nullptr;
    QLabel* imgCosts = nullptr;
    QLabel* imgCostPerMin = nullptr;
    QLabel* imgDTR = nullptr;
    QLabel* imgTransferred = nullptr;
    QLabel* imgLights = nullptr;
    QToolButton* btnColorIdle = nullptr;
    QToolButton* btnColorMinimum = nullptr;
    QToolButton* btnColorMaximum = nullptr;
    QToolButton* btnColorTime = nullptr;
    QToolButton* btnColorCosts = nullptr;
    QToolButton* btnColourCostPerMin = nullptr;
    QToolButton* btnColourDTR = nullptr;
    QToolButton* btnColourTransferred = nullptr;
    QToolButton* btnColorLights = nullptr;

    // Sensitivity.
    QGroupBox* groupCallChecker = nullptr;
    QGroupBox* groupAutoWindowSensitivity = nullptr;
    QGroupBox* groupTransmitReceive = nullptr;
    QGroupBox* groupDisplayChanger = nullptr;
    QGroupBox* groupAutoHide = nullptr;
    QGroupBox* groupCalculateCost = nullptr;
    QGroupBox* groupDTR = nullptr;
    QSlider* trackCallChecker = nullptr;
    QSlider* trackAutoWindow = nullptr;
    QSlider* trackTransmitReceive = nullptr;
    QSlider* trackDisplayChanger = nullptr;
    QSlider* trackAutoHide = nullptr;
    QSlider* trackCalculateCost = nullptr;
    QSlider* trackDTR = nullptr;
    QLabel* lblCallChecker = nullptr;
    QLabel* lblAutoWindow = nullptr;
    QLabel* lblTransmitReceive = nullptr;
    QLabel* lblDisplayChanger = nullptr;
    QLabel* lblAutoHide = nullptr;
    QLabel* lblCalculateCost = nullptr;
    QLabel* lblDTRSensitivity = nullptr;
    QPushButton* btnDefaults = nullptr;

    // Sound.
    TRadioGroup* radioWhenConnected = nullptr;
    TRadioGroup* radioWhenDisconnect = nullptr;
    TRadioGroup* radioAtMinimumCharge = nullptr;
    TRadioGroup* radioAtMaximumCharge = nullptr;
    TRadioGroup* radioAtAutoDisconnectStart = nullptr;
    TRadioGroup* radioNewMailNotification = nullptr;
    TRadioGroup* radioAutoWindowProcessed = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    void PaintColourSwatches();
    void ChooseColour(std::int32_t& colour);
    void ShowStartupState();
    void BuildDisplayPage();
    void BuildGeneralPage();
    void BuildAutoWindowOptionsPage();
    void BuildDisconnectPage();
    void BuildColoursPage();
    void BuildSensitivityPage();
    void BuildSoundPage();
    void BuildFrame();
    // The sensitivity labels from the track bars' positions.
    void ShowSensitivityLabels();

    bool CancelPressed = false;
    // The stored size is the outer one (frame included), as in the logs and tools windows.
    TOuterSize* windowSize = nullptr;
    bool shownOnce = false;
    bool closed = false;
    TConfigurationLists* lists = nullptr;
    QMetaObject::Connection focusWatch;
};

// The options window while it is open, else null.
extern TfrmConfiguration* frmConfiguration;
