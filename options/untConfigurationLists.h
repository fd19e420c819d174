#pragma once
// The four list pages of the options window: the charge bands and further details with the
// predefined rates (tabChargeBands), the applications (tabApplications), the auto-window rules
// (tabAutoWindow), and the browser and stalled titles with their Defaults button (on
// tabAWOptions). The options window creates the tab sheets empty and hands them over; this
// class builds the controls into them (each control's objectName is its own name:
// lstvCostings, btnInsert, groupBrowsers, btnBrowserDefaults ...) and runs their handlers.
#include <QObject>

class QWidget;

class TConfigurationLists : public QObject {
    Q_OBJECT
public:
    // form: the options window (parent of the entry dialogs). tabChargeBands, tabApplications
    // and tabAutoWindow are empty pages without a layout; titlesHost is an empty widget on
    // tabAWOptions for the groups "Browser Windows" over "Stalled Windows", defaultsHost an
    // empty widget on the same page (under the group "General") for btnBrowserDefaults.
    TConfigurationLists(QWidget* form, QWidget* tabChargeBands, QWidget* tabApplications,
                        QWidget* tabAutoWindow, QWidget* titlesHost, QWidget* defaultsHost);
    ~TConfigurationLists() override;

    // When the window is shown: the lists filled from their tables, in the window's order
    // (charge bands, further details, applications, auto-window rules, browser titles,
    // stalled titles).
    void FillLists();
    // OK: the six list writers in the window's order (SaveCostings, SaveCostingFurtherDetails,
    // SaveApplications, SaveAutoWindows, SaveBrowserWindows, SaveStalledWindows).
    void SaveLists();
    // After every size change: the columns of the four list views keep their shares.
    void ApplyColumnShares();
};
