// The options window's keyboard with the keys as X11 sends them: Enter on each of its buttons,
// and the editing keys in the Disconnect edits.
#include "OptionsFixture.h"
#include "X11Keys.h"

#include "untInsertApplication.h"
#include "untInsertAutoWindow.h"
#include "untInsertCosting.h"
#include "untInsertCostingFurtherDetail.h"
#include "untTables.h"

#include <QLineEdit>
#include <QTabWidget>

#include <memory>

using namespace options_test;
using klom::test::EnterOnEachButton;
using klom::test::ExpectEachButtonPressesItself;
using klom::test::ExpectEnterPressesEachButtonOf;

// Every button of the window, the list pages' buttons, both Defaults, the title buttons and
// the nine colour buttons included, presses itself on Enter; none lets Enter reach OK.
TEST_F(OptionsTest, EnterPressesTheFocusedButton)
{
    start("");
    TfrmConfiguration& w = open();
    const auto outcomes = EnterOnEachButton(&w, [this, &w](QWidget* button) {
        if (w.pageConfiguration->isAncestorOf(button))
            showPage(button);
    });
    ExpectEachButtonPressesItself(outcomes, "options window");
    // The buttons the faults were found on are all in the table.
    std::vector<std::string> names;
    for (const auto& o : outcomes)
        names.push_back(o.focused);
    for (const char* name : {"btnRefresh", "btnFurtherDetailsRemove", "btnApplicationProperties",
                             "btnAutoWindowDefaults", "btnBrowserDefaults", "btnBrowserAdd",
                             "btnStalledRemove", "btnColorIdle", "btnColorLights", "btnCancel", "btnOK"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// The four entry dialogs of the window, as their list pages open them.
TEST_F(OptionsTest, EnterPressesTheFocusedButtonOfEachEntryDialog)
{
    start("");
    InsertMode = false;
    DialogCaption = "Properties";
    CostingEntry = {"Default", 0.25, 0.5, 62, 0.02, 0};
    FurtherDetailEntry = {"Default", "Minimum Charge", "0.1"};
    ApplicationEntry = {"/bin/true", "/bin", "", 0, 1, 1};
    AutoWindowEntry = {"Alpha", 0, 0, 3};
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> dialogs = {
        {"charge band", [] { return std::make_unique<TfrmInsertCosting>(); }},
        {"further detail", [] { return std::make_unique<TfrmInsertCostingFurtherDetail>(); }},
        {"application", [] { return std::make_unique<TfrmInsertApplication>(); }},
        {"auto-window rule", [] { return std::make_unique<TfrmInsertAutoWindow>(); }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        ExpectEnterPressesEachButtonOf(dialog.get(), name);
    }
}

// X11 sends Delete with the text "\x7f": it deletes as in every edit, while a typed letter is
// still dropped.
TEST_F(OptionsTest, DeleteWorksInTheDisconnectEdits)
{
    start("");
    TfrmConfiguration& w = open();
    for (QLineEdit* edit :
         {w.txtDisconnect, w.txtIdleDisconnect, w.txtConnectSpeed, w.txtDisconnectExceedCost}) {
        const std::string name = edit->objectName().toStdString();
        showPage(edit);
        edit->setFocus();
        edit->setText("123");
        edit->setCursorPosition(0);
        klom::test::X11Key(edit, Qt::Key_Delete, klom::test::DeleteText);
        EXPECT_EQ(edit->text().toStdString(), "23") << name;
        klom::test::X11Key(edit, Qt::Key_A, QStringLiteral("a"));
        klom::test::X11Key(edit, Qt::Key_4, QStringLiteral("4"));
        EXPECT_EQ(edit->text().toStdString(), "423") << name;
        edit->setCursorPosition(3);
        klom::test::X11Key(edit, Qt::Key_Backspace, QStringLiteral("\b"));
        EXPECT_EQ(edit->text().toStdString(), "42") << name;
    }
}
