// The keyboard on the list pages and in their entry dialogs, with the keys as X11 sends them:
// the lists act once per key press on the pressed key (only Delete, Backspace and Insert), and
// Enter on a focused button presses that button, Cancel and the chooser's "..." included.
#include "ListsFixture.h"
#include "X11Keys.h"
#include "untInsertApplication.h"
#include "untInsertAutoWindow.h"
#include "untInsertCosting.h"
#include "untInsertCostingFurtherDetail.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using klom::platform::MessageKind;
using klom::test::X11Enter;

namespace {

int Used(const auto& table, auto isUsed)
{
    int n = 0;
    for (const auto& entry : table)
        n += isUsed(entry) ? 1 : 0;
    return n;
}

} // namespace

// Each list acts once per key press, on the key that was pressed: Delete and Backspace remove
// the selected entry without a question, Insert runs Insert, "." and "-" (Qt's 46 and 45) and
// every other key do nothing, whatever the release reads and however X11 repeats a held key.
TEST_F(ListsTest, EachListActsOncePerKeyPressOnThePressedKey)
{
    auto selectFirst = [](QWidget* list) {
        if (auto* tree = qobject_cast<QTreeWidget*>(list))
            Select(tree, 0);
        else
            static_cast<QListWidget*>(list)->setCurrentRow(0);
    };
    auto keyed = [&](const char* name, QWidget* list, std::function<void()> put, std::function<int()> count) {
        return klom::test::KeyedList{name, list,
                                     [this, list, put, selectFirst] {
                                         put();
                                         lists->FillLists();
                                         selectFirst(list);
                                     },
                                     std::move(count)};
    };
    std::vector<klom::test::KeyedList> cases = {
        keyed(
            "charge bands", lists->lstvCostings,
            [] {
                ClearCostingEntries();
                CostingEntries[1] = {"Default", 0.0, 0.5, 127, 0.01, 0};
                CostingEntries[2] = {"Default", 0.5, 0.99, 127, 0.02, 0};
            },
            [] { return Used(CostingEntries, [](const auto& e) { return e.ChargePerMin != -1.0; }); }),
        keyed(
            "further details", lists->lstvCostingFurtherDetails,
            [] {
                ClearFurtherDetailEntries();
                FurtherDetailEntries[1] = {"Default", "Minimum Charge", "0.1"};
                FurtherDetailEntries[2] = {"Default", "Connection Charge", "0.2"};
            },
            [] { return Used(FurtherDetailEntries, [](const auto& e) { return !e.Value.empty(); }); }),
        keyed(
            "applications", lists->lstvApplications,
            [] {
                ClearApplicationEntries();
                ApplicationEntries[1] = {"/opt/a", "/opt", "", 0, 1, 1};
                ApplicationEntries[2] = {"/opt/b", "/opt", "", 0, 1, 1};
            },
            [] { return Used(ApplicationEntries, [](const auto& e) { return !e.Filename.empty(); }); }),
        keyed(
            "auto-window rules", lists->lstvAutoWindow,
            [] {
                ClearAutoWindowEntries();
                AutoWindowEntries[1] = {"Alpha", 0, 0, 3};
                AutoWindowEntries[2] = {"Beta", 0, 0, 3};
            },
            [] { return Used(AutoWindowEntries, [](const auto& e) { return !e.Window_String.empty(); }); }),
        keyed(
            "browser titles", lists->lstBrowserWindows,
            [] {
                ClearBrowserTitles();
                BrowserTitles[1] = "Opera";
                BrowserTitles[2] = "Lynx";
            },
            [] { return Used(BrowserTitles, [](const auto& e) { return !e.empty(); }); }),
        keyed(
            "stalled titles", lists->lstStalledWindows,
            [] {
                ClearStalledTitles();
                StalledTitles[1] = "Opera";
                StalledTitles[2] = "Lynx";
            },
            [] { return Used(StalledTitles, [](const auto& e) { return !e.empty(); }); }),
    };
    // The application dialog asks for the program first; the title lists ask in an input box.
    cases[2].expectInsert = [this] { env.dialogs.expectOpenFile(std::nullopt); };
    for (int i : {4, 5}) {
        cases[static_cast<std::size_t>(i)].expectInsert = [this] { env.dialogs.expectInput(std::nullopt); };
        cases[static_cast<std::size_t>(i)].insertDialogs = 0;
    }
    klom::test::ExpectListKeySequences(env.dialogs, cases);
}

// Enter with the focus on Cancel cancels, and Enter on the application dialog's "..." opens
// the chooser: the entry dialogs store nothing.
TEST_F(ListsTest, EnterOnCancelOrTheChooserButtonStoresNoEntry)
{
    // A charge band inserted and cancelled by Enter.
    WhenModal<TfrmInsertCosting>([](TfrmInsertCosting& d) {
        QApplication::setActiveWindow(&d);
        d.cmdCancel->setFocus();
        X11Enter(Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    lists->btnInsertClick();
    EXPECT_EQ(CostingEntries[1].ChargePerMin, -1.0) << "Enter on Cancel stored a charge band";

    WhenModal<TfrmInsertCostingFurtherDetail>([](TfrmInsertCostingFurtherDetail& d) {
        QApplication::setActiveWindow(&d);
        d.txtValue->setText("5");
        d.btnCancel->setFocus();
        X11Enter(Qt::Key_Enter);
        EXPECT_FALSE(d.isVisible());
    });
    lists->btnFurtherDetailsInsertClick();
    EXPECT_TRUE(FurtherDetailEntries[1].Value.empty()) << "Enter on Cancel stored a further detail";

    WhenModal<TfrmInsertAutoWindow>([](TfrmInsertAutoWindow& d) {
        QApplication::setActiveWindow(&d);
        d.cboWindowTitle->setEditText("Alpha");
        d.cboWindowTitleKeyUp();
        ASSERT_TRUE(d.cmdOK->isEnabled());
        d.cmdCancel->setFocus();
        X11Enter(Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    lists->btnAutoWindowInsertClick();
    EXPECT_TRUE(AutoWindowEntries[1].Window_String.empty()) << "Enter on Cancel stored a rule";

    // The properties of an application: Enter on "..." opens the chooser and leaves the
    // dialog open; Enter on Cancel then keeps the entry as it was.
    ApplicationEntries[1] = {"/opt/a", "/opt", "", 0, 1, 1};
    lists->FillLists();
    Select(lists->lstvApplications, 0);
    WhenModal<TfrmInsertApplication>([this](TfrmInsertApplication& d) {
        QApplication::setActiveWindow(&d);
        d.txtParameters->setText("changed");
        env.dialogs.expectOpenFile(std::nullopt);
        d.cmdLocation->setFocus();
        X11Enter(Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter on the chooser button pressed OK";
        EXPECT_EQ(env.dialogs.pending(), 0u) << "the chooser did not open";
        d.cmdCancel->setFocus();
        X11Enter(Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    lists->btnApplicationPropertiesClick();
    EXPECT_EQ(ApplicationEntries[1].Parameters, "") << "Enter on a button stored the application";
}
