#pragma once
// The four list pages of the options window: the charge bands and further details with the
// predefined rates (tabChargeBands), the applications (tabApplications), the auto-window rules
// (tabAutoWindow), and the browser and stalled titles with their Defaults button (on
// tabAWOptions). The options window creates the tab sheets empty and hands them over; this
// class builds the controls into them (each control's objectName is its own name:
// lstvCostings, btnInsert, groupBrowsers, btnBrowserDefaults ...) and runs their handlers.
//
// Every change acts on the tables in memory at once (the cost engine and the auto-window
// processor of a running call see it); only OK writes them, and the reload of the settings
// after the window brings them back to what is stored after Cancel.
#include <QIcon>
#include <QList>
#include <QObject>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/Processes.h"

class QAction;
class QGroupBox;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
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
    // SaveApplications, SaveAutoWindows, SaveBrowserWindows, SaveStalledWindows). A settings
    // file that cannot be written raises ERegistryException to the caller.
    void SaveLists();
    // After every size change: the columns of the four list views keep their shares.
    void ApplyColumnShares();

    // Charge bands and further details.
    void btnCostingsRefreshClick();
    void btnInsertClick();
    void btnCostingsPropertiesClick();
    void btnRemoveClick();
    void lstvCostingsDblClick();
    bool lstvCostingsEditing() const { return false; }
    void lstvCostingsKeyUp(int key);
    void btnFurtherDetailsRefreshClick();
    void btnFurtherDetailsInsertClick();
    void btnFurtherDetailsPropertiesClick();
    void btnFurtherDetailsRemoveClick();
    void lstvCostingFurtherDetailsDblClick();
    bool lstvCostingFurtherDetailsEditing() const { return false; }
    void lstvCostingFurtherDetailsKeyUp(int key);
    void mnuStandardClick();
    void mnuFFClick();
    void mnuFFBFClick();
    void mnuFFPremClick();
    void mnuFFBFPremClick();
    void mnuItaliaStandardClick();
    void mnuItaliaDiscountedClick();
    void SaveCostings();
    void SaveCostingFurtherDetails();

    // Applications.
    void btnApplicationRefreshClick();
    void btnApplicationInsertClick();
    void btnApplicationPropertiesClick();
    void btnApplicationRemoveClick();
    void lstvApplicationsDblClick();
    void lstvApplicationsKeyUp(int key);
    bool lstvApplicationsEditing() const { return false; }
    void SaveApplications();

    // Auto-window rules, browser and stalled titles.
    void btnAutoWindowRefreshClick();
    void btnAutoWindowDefaultsClick();
    void btnAutoWindowInsertClick();
    void btnAutoWindowPropertiesClick();
    void btnAutoWindowRemoveClick();
    void lstvAutoWindowDblClick();
    void lstvAutoWindowKeyUp(int key);
    bool lstvAutoWindowEditing() const { return false; }
    // Byte order of two window titles (letter case counts): -1, 0 or 1.
    static int lstvAutoWindowCompare(const std::string& a, const std::string& b);
    void btnBrowserAddClick();
    void btnStalledAddClick();
    void btnBrowserRemoveClick();
    void btnStalledRemoveClick();
    void lstBrowserWindowsKeyUp(int key);
    void lstStalledWindowsKeyUp(int key);
    void btnBrowserDefaultsClick();
    void RefreshBrowserWindowList();
    void RefreshStalledWindowList();
    void SaveAutoWindows();
    void SaveBrowserWindows();
    void SaveStalledWindows();

    // Whether row `row` of the applications list shows the no-icon image.
    bool ApplicationRowHasNoIcon(int row) const;

    // The controls, named as the pages' controls.
    QGroupBox* groupChargeBands = nullptr;
    QTreeWidget* lstvCostings = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnProperties = nullptr;
    QPushButton* btnRemove = nullptr;
    QMenu* popupChargeBands = nullptr;
    QMenu* mnuBT = nullptr;
    QAction* mnuStandard = nullptr;
    QAction* mnuFF = nullptr;
    QAction* mnuFFBF = nullptr;
    QAction* mnuFFPrem = nullptr;
    QAction* mnuFFBFPrem = nullptr;
    QMenu* ItalyTelecomItalialocal1 = nullptr;
    QAction* mnuItaliaStandard = nullptr;
    QAction* mnuItaliaDiscounted = nullptr;
    QGroupBox* groupCostsFurtherDetails = nullptr;
    QTreeWidget* lstvCostingFurtherDetails = nullptr;
    QPushButton* btnFurtherDetailsRefresh = nullptr;
    QPushButton* btnFurtherDetailsInsert = nullptr;
    QPushButton* btnFurtherDetailsProperties = nullptr;
    QPushButton* btnFurtherDetailsRemove = nullptr;

    QGroupBox* groupApplications = nullptr;
    QTreeWidget* lstvApplications = nullptr;
    QPushButton* btnApplicationRefresh = nullptr;
    QPushButton* btnApplicationInsert = nullptr;
    QPushButton* btnApplicationProperties = nullptr;
    QPushButton* btnApplicationRemove = nullptr;
    QIcon imgNoIcon;
    QList<QIcon> imglIcons;

    QGroupBox* groupAutoWindow = nullptr;
    QTreeWidget* lstvAutoWindow = nullptr;
    QPushButton* btnAutoWindowRefresh = nullptr;
    QPushButton* btnAutoWindowDefaults = nullptr;
    QPushButton* btnAutoWindowInsert = nullptr;
    QPushButton* btnAutoWindowProperties = nullptr;
    QPushButton* btnAutoWindowRemove = nullptr;

    QGroupBox* groupBrowsers = nullptr;
    QListWidget* lstBrowserWindows = nullptr;
    QPushButton* btnBrowserAdd = nullptr;
    QPushButton* btnBrowserRemove = nullptr;
    QGroupBox* groupStalled = nullptr;
    QListWidget* lstStalledWindows = nullptr;
    QPushButton* btnStalledAdd = nullptr;
    QPushButton* btnStalledRemove = nullptr;
    QPushButton* btnBrowserDefaults = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildCostsPage();
    void BuildApplicationsPage();
    void BuildAutoWindowPage();
    // The list pages follow their page's size: the groups, lists and button rows stretch.
    void LayoutPage(QWidget* page);
    // A predefined rate: the charge bands of a preset and its further details, all for
    // "Default", after the user's Yes.
    void ApplyPreset(void (*setBands)(), const std::vector<std::pair<std::string, std::string>>& details);
    // The slot of the selected row (row + 1, or the Record_Number of the rule list); 0 when no
    // row is selected.
    static int SelectedSlot(const QTreeWidget* list);
    static int SelectedRecordNumber(const QTreeWidget* list);

    QWidget* form_;
    QWidget* tabChargeBands_;
    QWidget* tabApplications_;
    QWidget* tabAutoWindow_;

    // The process records of ApplicationProcesses follow their applications when one is
    // removed. origin_[k] is the slot whose record stood in slot k + 1 when the window opened
    // (0: none); removed_ holds the records of removed applications with their first slots.
    // After Cancel the reload brings the applications back in their stored order, so the
    // records go back to their first slots; after OK the removed ones are let go.
    std::array<int, 10> origin_{};
    std::vector<std::pair<int, klom::platform::ProcessRecord>> removed_;
    bool saved_ = false;
};
