#pragma once
// The web page change notification of the tools window: the favourites list (tabAutoNotify),
// the results list (tabResultsWebNotify) and the "Auto Exclude" group of its options page, with
// the favourites scan, the checking run, the stored page state, the run log and the report. The
// tools window creates the pages empty and hands them over; this class builds the controls into
// them (each control's objectName is its own name: lstvWebNotify, btnWebNotifyGo,
// lstAutoExclude ...) and runs their handlers.
#include <QObject>

class QLineEdit;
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
};
