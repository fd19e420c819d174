// The keyboard on the list pages and in their entry dialogs, with the keys as X11 sends them:
// only Delete, Backspace and Insert act on a list ("." and "-" are Qt's 46 and 45), and Enter
// on a focused button presses that button, Cancel and the chooser's "..." included.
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
using klom::test::DeleteText;
using klom::test::X11Enter;
using klom::test::X11Key;

namespace {

int Used(const auto& table, auto isUsed)
{
    int n = 0;
    for (const auto& entry : table)
        n += isUsed(entry) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(ListsTest, OnlyDeleteBackspaceAndInsertActOnTheLists)
{
    struct Case {
        const char* name;
        QWidget* list;
        std::function<void()> fill;
        std::function<int()> count;
    };
    const Case cases[] = {
        {"charge bands", lists->lstvCostings,
         [] {
             CostingEntries[1] = {"Default", 0.0, 0.5, 127, 0.01, 0};
             CostingEntries[2] = {"Default", 0.5, 0.99, 127, 0.02, 0};
         },
         [] { return Used(CostingEntries, [](const auto& e) { return e.ChargePerMin != -1.0; }); }},
        {"further details", lists->lstvCostingFurtherDetails,
         [] {
             FurtherDetailEntries[1] = {"Default", "Minimum Charge", "0.1"};
             FurtherDetailEntries[2] = {"Default", "Connection Charge", "0.2"};
         },
         [] { return Used(FurtherDetailEntries, [](const auto& e) { return !e.Value.empty(); }); }},
        {"applications", lists->lstvApplications,
         [] {
             ApplicationEntries[1] = {"/opt/a", "/opt", "", 0, 1, 1};
             ApplicationEntries[2] = {"/opt/b", "/opt", "", 0, 1, 1};
         },
         [] { return Used(ApplicationEntries, [](const auto& e) { return !e.Filename.empty(); }); }},
        {"auto-window rules", lists->lstvAutoWindow,
         [] {
             AutoWindowEntries[1] = {"Alpha", 0, 0, 3};
             AutoWindowEntries[2] = {"Beta", 0, 0, 3};
         },
         [] { return Used(AutoWindowEntries, [](const auto& e) { return !e.Window_String.empty(); }); }},
        {"browser titles", lists->lstBrowserWindows,
         [] {
             BrowserTitles[1] = "Opera";
             BrowserTitles[2] = "Lynx";
         },
         [] { return Used(BrowserTitles, [](const auto& e) { return !e.empty(); }); }},
        {"stalled titles", lists->lstStalledWindows,
         [] {
             StalledTitles[1] = "Opera";
             StalledTitles[2] = "Lynx";
         },
         [] { return Used(StalledTitles, [](const auto& e) { return !e.empty(); }); }},
    };
    for (const auto& c : cases) {
        c.fill();
        lists->FillLists();
        ASSERT_EQ(c.count(), 2) << c.name;
        if (auto* tree = qobject_cast<QTreeWidget*>(c.list))
            Select(tree, 0);
        else
            static_cast<QListWidget*>(c.list)->setCurrentRow(0);
        {
            // No dialog and no message: these keys do nothing at all.
            const auto guard = NoDialogGuard();
            const std::pair<Qt::Key, const char*> others[] = {
                {Qt::Key_Period, "."}, {Qt::Key_Minus, "-"}, {Qt::Key_Comma, ","}, {Qt::Key_Plus, "+"}};
            for (const auto& [key, text] : others) {
                X11Key(c.list, key, QString::fromLatin1(text));
                QApplication::processEvents();
                EXPECT_EQ(c.count(), 2) << c.name << " after " << text;
            }
            EXPECT_TRUE(env.dialogs.shown.empty()) << c.name;
        }
        // Delete as X11 sends it removes the selected entry, without a question.
        if (auto* tree = qobject_cast<QTreeWidget*>(c.list))
            Select(tree, 0);
        else
            static_cast<QListWidget*>(c.list)->setCurrentRow(0);
        X11Key(c.list, Qt::Key_Delete, DeleteText);
        EXPECT_EQ(c.count(), 1) << c.name;
        env.dialogs.shown.clear();
    }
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
