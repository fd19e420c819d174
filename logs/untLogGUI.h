#pragma once
// The logs window "Logs": a strip of two sections ("Call" and "Auto Window") beside a page
// control. The call section lists the call log with its connectoid filter, its statistics and
// projections, and a page of other statistics. The window keeps its size in the settings
// store and, while it is open, keeps the main window's window menu items and auto-hide
// timer off.
//
// The main window opens it so:  TfrmLogGUI::Execute(parent);  (created, shown modally, freed).
#include <QDialog>

#include <string>
#include <vector>

#include "untAutoWindowLog.h"

class QAction;
class QComboBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QWidget;
class TCallLogModel;
class TOuterSize;

class TfrmLogGUI : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogGUI(QWidget* parent = nullptr);
    ~TfrmLogGUI() override;

    // Creates the window, shows it modally and frees it; sets frmLogGUI meanwhile.
    static int Execute(QWidget* parent = nullptr);

    // Reads the call log and fills the detail, statistics and projections lists (and, for the
    // filter "All", Other Statistics). Filter is "All" or a connectoid name.
    void LoadCallLog(const std::string& Filter, QTableView* detail, QTreeWidget* statistics,
                     QTreeWidget* projections);

    // Handlers, named by their control and event.
    void listvSectionsSelectItem(QListWidgetItem* Item, bool Selected);
    void cboConnectoidClick();
    void btnLogRefreshClick();
    void btnOtherStatisticsRefreshClick();
    void btnLogResetClick();
    void cmdOKClick();
    void lstvLogColumnClick(int column);
    void lstvLogDblClick();
    void mnuDetailClick();
    void mnuPrintUsageClick();
    void mnuPrintStatisticsClick();
    void mnuPrintDetailClick();
    void mnuExportUsageClick();
    void mnuExportStatisticsClick();
    void mnuExportDetailClick();
    // Editing of the call log: each writes "Logs/log.bin" after its dialog has closed and
    // reloads the lists.
    void mnuInsertClick();
    void mnuPropertiesClick();
    void mnuRemoveClick();
    void mnuAdjusterClick();

    // The auto-window page.
    void cmdRefreshClick();
    void cmdResetClick();
    void lstvAutoWindowLogColumnClick(int column);
    void listvAWStatisticsColumnClick(int column);
    void mnuAWDetailClick();
    void lstvAutoWindowLogDblClick();
    // Rebuilds the statistics from the file; n goes into the group's caption.
    void LoadAutoWindowStatistics(std::int64_t n);
    // The detail rows of the auto-window page in list order.
    const std::vector<typAutoWindowLogRow>& AutoWindowRows() const { return awRows; }
    const std::string& AWSortColumn() const { return AWStatisticsSortColumn; }
    const std::string& AWSortOrder() const { return AWStatisticsSortOrder; }

    TCallLogModel* LogModel() const { return logModel; }
    const std::string& SortColumn() const { return DetailSortColumn; }
    const std::string& SortOrder() const { return DetailSortOrder; }

    // The components, named as the window's controls.
    QListWidget* listvSections = nullptr;
    QTabWidget* pageLog = nullptr;
    QWidget* tabCall = nullptr;
    QWidget* tabAutoWindow = nullptr;
    QWidget* tabStatistics = nullptr;
    QGroupBox* groupConnectoid = nullptr;
    QComboBox* cboConnectoid = nullptr;
    QGroupBox* groupStatistics = nullptr;
    QTreeWidget* lstvStatistics = nullptr;
    QTreeWidget* lstvProjections = nullptr;
    QGroupBox* groupLog = nullptr;
    QTableView* lstvLog = nullptr;
    QPushButton* btnLogRefresh = nullptr;
    QPushButton* btnLogReset = nullptr;
    QGroupBox* groupOtherStatistics = nullptr;
    QTreeWidget* lstvOtherStatistics = nullptr;
    QPushButton* btnOtherStatisticsRefresh = nullptr;
    QPushButton* cmdOK = nullptr;
    QStatusBar* statusBar = nullptr;
    QMenu* popupDetail = nullptr;
    QAction* mnuDetail = nullptr;
    QAction* mnuInsert = nullptr;
    QAction* mnuProperties = nullptr;
    QAction* mnuRemove = nullptr;
    QAction* mnuAdjuster = nullptr;
    QMenu* mnuPrint = nullptr;
    QAction* mnuPrintUsage = nullptr;
    QAction* mnuPrintStatistics = nullptr;
    QAction* mnuPrintDetail = nullptr;
    QMenu* mnuExport = nullptr;
    QAction* mnuExportUsage = nullptr;
    QAction* mnuExportProjections = nullptr;
    QAction* mnuExportDetail = nullptr;
    QGroupBox* groupAWStatistics = nullptr;
    QTreeWidget* listvAWStatistics = nullptr;
    QGroupBox* groupDetail = nullptr;
    QTreeWidget* lstvAutoWindowLog = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdReset = nullptr;
    QMenu* popupAW = nullptr;
    QAction* mnuAWDetail = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    void lstvLogKeyUp(int key);
    // The call page's caption and lists for a filter ("All" or a connectoid name).
    void ShowCallLog(const std::string& filter);
    std::string CallLogFile() const;
    std::string AutoWindowLogFile() const;
    // The call filter's connectoid for a new record: "Unknown/Other" for "All".
    std::string FilterConnectoid() const;
    // Appends CallLogEntry to the call log and reloads the lists.
    void AppendCallLogEntry();
    // The list positions of the selected call rows, topmost first.
    std::vector<int> SelectedCallRows() const;
    void FillAutoWindowLog();
    void FillAWStatistics(std::int64_t n, const std::vector<typAutoWindowLogInformation>& records);

    // Sort key of the detail list of the visible section: a column caption and "Ascending" or
    // "Descending".
    std::string DetailSortColumn;
    std::string AWStatisticsSortColumn;
    std::string DetailSortOrder;
    std::string AWStatisticsSortOrder;

    TCallLogModel* logModel = nullptr;
    std::vector<typAutoWindowLogRow> awRows; // the auto-window detail rows, in list order
    bool shownOnce = false;
    bool closed = false;
    // The stored size is the outer one (frame included), as in the options and tools windows.
    TOuterSize* windowSize = nullptr;
    QSize OuterSize() const;
};

// The logs window while it is open, else null.
extern TfrmLogGUI* frmLogGUI;
