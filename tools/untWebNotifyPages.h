#pragma once
// The web page change notification of the tools window: the favourites list (tabAutoNotify),
// the results list (tabResultsWebNotify) and the "Auto Exclude" group of its options page, with
// the favourites scan, the checking run, the stored page state, the run log and the report. The
// tools window creates the pages empty and hands them over; this class builds the controls into
// them (each control's objectName is its own name: lstvWebNotify, btnWebNotifyGo,
// lstAutoExclude ...) and runs their handlers.
#include "untFavourites.h"
#include "untWebNotifyRun.h"

#include <QIcon>
#include <QObject>

#include <array>
#include <string>
#include <vector>

class QGroupBox;
class QAction;
class QLineEdit;
class QMenu;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QWidget;

class TWebNotifyPages : public QObject {
    Q_OBJECT
public:
    // form: the tools window; tabAutoNotify and tabResultsWebNotify are empty pages without a
    // layout; autoExcludeHost is an empty widget on tabOptionsWebNotify for the group "Auto
    // Exclude".
    TWebNotifyPages(QWidget* form, QWidget* tabAutoNotify, QWidget* tabResultsWebNotify,
                    QWidget* autoExcludeHost);
    ~TWebNotifyPages() override;

    // Selection of the "Web Notification" section: the sort keys are set back and the
    // favourites folder is scanned (btnWebNotifyRefreshClick).
    void SectionSelected();
    // When the window is shown.
    void FillAutoExcludeList();
    // The "..." button of URL Folder Location: the folder chooser; a chosen folder goes into
    // the edit and into Settings.URL_Folder_Location.
    void ChooseFavouritesFolder(QLineEdit* txtURLFolderLocation);
    // OK: the stored page state, then the two exclusion writers.
    void SaveNotifyResults();
    void SaveExcludes();
    void SaveAutoExcludes();
    // Closing: stops a running check; harmless when nothing runs.
    void btnWebNotifyStopClick();
    // After every size change: the list columns keep their shares.
    void ApplyColumnShares();

    // The favourites.
    void btnWebNotifyRefreshClick();
    void btnExcludeClick();
    void btnIncludeClick();
    void lstvWebNotifyDblClick();
    void lstvWebNotifyColumnClick(int column);
    // The auto-excludes.
    void btnAutoExcludeInsertClick();
    void btnAutoExcludeRemoveClick();
    void btnAutoExcludeDefaultsClick();

    // The checking run and the results.
    void btnWebNotifyGoClick();
    void btnWebNotifyResultsContinueClick();
    void lstvWebNotifyResultsColumnClick(int column);
    void UpdateResultsCaption();
    void WriteWebNotifyReport();
    void btnShowInBrowserClick();
    void mnuViewLastResultsClick();
    void mnuWebNotifyOpenPageInBrowserClick();
    void mnuResetClick();
    TWebNotifyRun& Run() { return *run_; }

    // The rows as the list shows them, in its order.
    const std::vector<TFavouriteRow>& Rows() const { return rows_; }
    // The rows a checking run takes: those marked included, in the list's order.
    std::vector<TFavouriteRow> IncludedRows() const;
    const std::string& SortColumn() const { return WebNotifySortColumn; }
    const std::string& SortOrder() const { return WebNotifySortOrder; }

    QGroupBox* groupFavourites = nullptr;
    QTreeWidget* lstvWebNotify = nullptr;
    QPushButton* btnWebNotifyRefresh = nullptr;
    QPushButton* btnInclude = nullptr;
    QPushButton* btnExclude = nullptr;
    QPushButton* btnWebNotifyGo = nullptr;
    QGroupBox* groupWebNotifyResults = nullptr;
    QTreeWidget* lstvWebNotifyResults = nullptr;
    QPushButton* btnShowInBrowser = nullptr;
    QPushButton* btnWebNotifyResultsContinue = nullptr;
    QPushButton* btnWebNotifyStop = nullptr;
    QMenu* popupWebNotify = nullptr;
    QAction* mnuWebNotifyOpenPageInBrowser = nullptr;
    QAction* mnuViewLastResults = nullptr;
    QAction* mnuReset = nullptr;
    QGroupBox* groupAutoExclude = nullptr;
    QListWidget* lstAutoExclude = nullptr;
    QPushButton* btnAutoExcludeDefaults = nullptr;
    QPushButton* btnAutoExcludeInsert = nullptr;
    QPushButton* btnAutoExcludeRemove = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the selected rows excluded as far as the capacity allows.
    void ExcludeSelected();
    void IncludeSelected();
    std::vector<int> SelectedRows() const;
    // Shows rows_ in the list, keeping the selection of the same rows.
    void ShowRows(const std::vector<int>& selectRows = {});
    void SortRows();
    void ShowRowsSorted();
    void ShowCapacityWarning();

    void ShowResults(int row);
    void PrepareResults();
    void RunChecks();
    void RunOnce();

    enum class PendingStart { None, Go, Continue };
    PendingStart pendingStart_ = PendingStart::None;

    QWidget* form_;
    QWidget* tabResults_ = nullptr;
    TWebNotifyRun* run_ = nullptr;
    // The images of the results' states 0 to 6, shared by every row (imglWebNotifyResults).
    std::array<QIcon, 7> resultImages_;
    std::vector<TFavouriteRow> rows_;
    std::string WebNotifySortColumn = "Category";
    std::string WebNotifySortOrder = "Ascending";
};
