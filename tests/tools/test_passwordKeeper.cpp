// The password keeper's page: the list with its masking, Insert, Properties, Remove and View
// with their dialogs and warnings, the keys of the list, and the file written by OK only.
#include "ToolsFixture.h"

#include "untInsertPasswordKeeper.h"
#include "untPasswordDetail.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

using klom::platform::MessageKind;

namespace {

// Drives the password page of the tools window through its widgets, then checks three places: the
// list, the PasswordEntries table in memory and the password file. The helpers build on
// ToolsFixture: OpenKeeper loads the settings, fills the table and opens the page, and the rest
// select rows, read them or type into a dialog. Edits go to the table at once and reach the disk
// when the window's OK is clicked, so a test that checks storage calls Load afterwards to read the
// file again. Slots count from 1 and list rows from 0, so row 0 shows slot 1.
class PasswordKeeper : public ToolsFixture {
protected:
    // The window with the entries that fill puts into the table once it is loaded.
    std::unique_ptr<TfrmTools> OpenKeeper(const std::function<void()>& fill = {})
    {
        // Open reads the file into the table, so fill has to come after it or its entries could be
        // overwritten. It also has to come before Select, because the tests read the rows right
        // after the page opens.
        auto w = Open();
        if (fill)
            fill();
        Select(*w, "Password Database"); // no master password: no prompt
        EXPECT_TRUE(w->Unlocked());
        return w;
    }
    // Replaces the whole slot: a text left out becomes empty instead of keeping its former value.
    static void Put(int slot, std::string company, std::string user = "", std::string password = "",
                    std::string comments = "")
    {
        PasswordEntries[slot] = {std::move(company), std::move(user), std::move(password),
                                 std::move(comments)};
    }
    // The cells come in the order company, user name, password, comments, slot number. The row
    // must exist, since topLevelItem gives null past the end and the result is used unchecked.
    static std::vector<std::string> Row(TfrmTools& w, int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < 5; ++c)
            cells.push_back(w.lstvPasswordKeeper->topLevelItem(row)->text(c).toStdString());
        return cells;
    }
    static void SelectRow(TfrmTools& w, int row)
    {
        w.lstvPasswordKeeper->setCurrentItem(w.lstvPasswordKeeper->topLevelItem(row));
    }
    // Fills the open entry dialog's edits by typing and presses OK.
    static void Type(TfrmInsertPasswordKeeper* d, const char* company, const char* user, const char* password,
                     const char* comments)
    {
        for (auto [edit, text] : {std::pair{d->txtCompany, company}, std::pair{d->txtUserName, user},
                                  std::pair{d->txtPassword, password}, std::pair{d->txtComments, comments}}) {
            // Emptying the edit first makes the typed text replace what it holds. Key events are
            // used rather than setText so that the edit's own limits on input apply.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            TypeText(edit, QString::fromUtf8(text));
        }
    }
};

TEST_F(PasswordKeeper, InsertStoresTheEntryAndTheListMasksIt)
{
    auto w = OpenKeeper();
    bool ran = false;
    // Has to be set up before the click: the click returns only once the modal dialog has closed,
    // and the queued callback runs inside that dialog's event loop. The callback must therefore
    // close the dialog itself, or the test hangs.
    WhenModal<TfrmInsertPasswordKeeper>(ran, [](TfrmInsertPasswordKeeper* d) {
        EXPECT_EQ(d->windowTitle(), "Insert Password");
        EXPECT_EQ(d->txtPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->txtComments->maxLength(), 50);
        // OK is refused while Company is empty.
        EXPECT_FALSE(d->cmdOK->isEnabled());
        // Return would normally press OK; with Company still empty it must leave the dialog open.
        QTest::keyClick(d->txtUserName, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        Type(d, "Bank", "johnny", "seven77", "caf\u00e9");
        EXPECT_TRUE(d->cmdOK->isEnabled());
        QTest::keyClick(d->txtComments, Qt::Key_Return);
    });
    w->btnPasswordInsert->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(PasswordEntries[1].Password, "seven77");
    ASSERT_EQ(w->lstvPasswordKeeper->topLevelItemCount(), 1);
    // Masking puts one star per character: "johnny" gives six and "seven77" seven. The last cell
    // is the slot number, held in the hidden column 4.
    EXPECT_EQ(Row(*w, 0), (std::vector<std::string>{"Bank", "******", "*******", "caf\u00e9", "1"}));
    EXPECT_TRUE(w->lstvPasswordKeeper->isColumnHidden(4));

    // The masking follows the Always Show boxes at the next refresh.
    Select(*w, "Password Database");
    // Each click flips a box from its default: the password becomes readable and the company turns
    // into stars, while the user name stays masked.
    w->chkShowPassword->click();
    w->chkShowCompany->click();
    w->btnPasswordRefresh->click();
    EXPECT_EQ(Row(*w, 0), (std::vector<std::string>{"****", "******", "seven77", "caf\u00e9", "1"}));

    // Only OK writes the file.
    EXPECT_FALSE(std::filesystem::exists(PasswordFile()));
    w->cmdOK->click();
    // Reading everything again makes the checks below see what was stored, not what was still in
    // memory.
    Load();
    EXPECT_EQ(PasswordEntries[1].UserName, "johnny");
    EXPECT_EQ(PasswordEntries[1].Comments, "caf\u00e9");
    EXPECT_FALSE(Settings.Show_Always_Company);
}

TEST_F(PasswordKeeper, TheDialogTakesOnlyWhatTheFileCanHold)
{
    auto w = OpenKeeper();
    bool ran = false;
    WhenModal<TfrmInsertPasswordKeeper>(ran, [](TfrmInsertPasswordKeeper* d) {
        // Windows-1252, the file's character set, has a byte for the euro sign but none for the
        // other two, so three of the five typed characters remain.
        TypeText(d->txtCompany, QString::fromUtf8("A\u03a9\u20ac\u4e2dZ")); // Ω and 中 refused, € kept
        EXPECT_EQ(d->txtCompany->text().toStdString(), "A\u20acZ");
        // The file's user name field has room for 40 bytes, so the last five of the 45 keystrokes
        // are dropped.
        QTest::keyClicks(d->txtUserName, QString(45, QLatin1Char('u')));
        EXPECT_EQ(d->txtUserName->text().size(), 40);
        d->cmdCancel->click();
    });
    w->btnPasswordInsert->click();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(PasswordEntries[1].Company.empty()); // Cancel stores nothing
    EXPECT_EQ(w->lstvPasswordKeeper->topLevelItemCount(), 0);
}

TEST_F(PasswordKeeper, PropertiesEditsTheSelectedSlotAndCancelKeepsIt)
{
    auto w = OpenKeeper([] {
        Put(1, "One", "u1", "p1");
        Put(2, "Two", "u2", "p2", "c2");
    });
    // Row 1 is slot 2, so an edit that mixed up the two countings would show in slot 1.
    SelectRow(*w, 1);
    bool ran = false;
    WhenModal<TfrmInsertPasswordKeeper>(ran, [](TfrmInsertPasswordKeeper* d) {
        EXPECT_EQ(d->windowTitle(), "Properties");
        EXPECT_EQ(d->txtPassword->text(), "p2");
        EXPECT_EQ(d->txtComments->text(), "c2");
        d->txtPassword->clear();
        QTest::keyClicks(d->txtPassword, "new");
        d->cmdOK->click();
    });
    w->btnPasswordProperties->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(PasswordEntries[2].Password, "new");
    EXPECT_EQ(PasswordEntries[2].Company, "Two");
    EXPECT_EQ(PasswordEntries[1].Password, "p1");

    SelectRow(*w, 0);
    // WhenModal sets ran back to false, so the same flag can prove that the second dialog came
    // too.
    WhenModal<TfrmInsertPasswordKeeper>(ran, [](TfrmInsertPasswordKeeper* d) {
        QTest::keyClicks(d->txtPassword, "changed");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w->btnPasswordProperties->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(PasswordEntries[1].Password, "p1");
    EXPECT_EQ(w->lstvPasswordKeeper->topLevelItemCount(), 2);
}

TEST_F(PasswordKeeper, RemoveClosesTheGapAndAFullTableRefusesInsert)
{
    auto w = OpenKeeper([] {
        for (int i = 1; i <= 25; ++i)
            Put(i, "Company " + std::to_string(i));
    });
    // All 25 slots are taken, so Insert must stop at this warning; the message has to be announced
    // before the click that raises it.
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "The Password Database section has a maximum capacity of 25 entries.\n\r\n\rTo add "
        "another Password Database entry you will need to remove an existing entry first.");
    w->btnPasswordInsert->click();

    // Delete in the list removes the selected row at once, without a question.
    SelectRow(*w, 0);
    // Later entries move down one slot, so "Company 2" gets number 1 and "Company 25" number 24.
    // The gap has to close because the list ends at the first free slot and would hide what
    // follows.
    QTest::keyClick(w->lstvPasswordKeeper, Qt::Key_Delete);
    ASSERT_EQ(w->lstvPasswordKeeper->topLevelItemCount(), 24);
    EXPECT_EQ(Row(*w, 0)[0], "Company 2");
    EXPECT_EQ(Row(*w, 0)[4], "1");
    EXPECT_EQ(Row(*w, 23)[4], "24");
    // Row 1 now holds "Company 3"; removing it brings "Company 4" there and leaves 23 entries,
    // which is why the insert below lands in slot 24.
    SelectRow(*w, 1);
    w->btnPasswordRemove->click();
    EXPECT_EQ(Row(*w, 1)[0], "Company 4");

    // Room again: the Insert key opens the dialog.
    bool ran = false;
    WhenModal<TfrmInsertPasswordKeeper>(ran, [](TfrmInsertPasswordKeeper* d) {
        QTest::keyClicks(d->txtCompany, "Last");
        d->cmdOK->click();
    });
    QTest::keyClick(w->lstvPasswordKeeper, Qt::Key_Insert);
    ASSERT_TRUE(ran);
    EXPECT_EQ(PasswordEntries[24].Company, "Last");
    EXPECT_EQ(w->lstvPasswordKeeper->topLevelItemCount(), 24);
}

TEST_F(PasswordKeeper, ViewShowsThePasswordInClearAndStoresNothing)
{
    auto w = OpenKeeper([] { Put(1, "One", "user", "hidden", "note"); });
    EXPECT_EQ(Row(*w, 0)[2], "******");
    SelectRow(*w, 0);
    // Either key must close the view, so the dialog is opened once for each.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        bool ran = false;
        WhenModal<TfrmPasswordDetail>(ran, [key](TfrmPasswordDetail* d) {
            EXPECT_EQ(d->windowTitle(), "View");
            EXPECT_EQ(d->txtPassword->text(), "hidden");
            EXPECT_EQ(d->txtPassword->echoMode(), QLineEdit::Normal);
            EXPECT_EQ(d->txtUserName->text(), "user");
            // The typed text must not appear: the edits show the entry without accepting changes.
            QTest::keyClicks(d->txtCompany, "typed");
            EXPECT_EQ(d->txtCompany->text(), "One");
            QTest::keyClick(d, key);
        });
        // The double click views.
        QTest::mouseDClick(
            w->lstvPasswordKeeper->viewport(), Qt::LeftButton, {},
            w->lstvPasswordKeeper->visualItemRect(w->lstvPasswordKeeper->topLevelItem(0)).center());
        ASSERT_TRUE(ran);
    }
    EXPECT_EQ(PasswordEntries[1].Company, "One");
}

TEST_F(PasswordKeeper, CommandsWithoutASelectionWarn)
{
    auto w = OpenKeeper([] { Put(1, "One"); });
    // Clearing the selection does not change the view's current item, so the commands have to go
    // by the selection to give these warnings.
    w->lstvPasswordKeeper->clearSelection();
    env.dialogs.expectMessage(MessageKind::Warning,
                              "You must select a Password Database Entry from the list above "
                              "before the properties can be displayed.");
    w->btnPasswordProperties->click();
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "You must select a Password Database Entry from the list above before it can be removed.");
    // Backspace acts as Remove here, hence the removal warning.
    QTest::keyClick(w->lstvPasswordKeeper, Qt::Key_Backspace);
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "You must select a Password Database entry from the list before details can be displayed.");
    w->btnPasswordView->click();
    EXPECT_EQ(PasswordEntries[1].Company, "One");
}

TEST_F(PasswordKeeper, CancelDropsTheEditsAtTheReload)
{
    auto w = Open();
    Put(1, "Kept", "u", "p");
    w->cmdOK->click(); // the file as it stands
    const std::string file = klom::test::KlomTestEnv::readFile(PasswordFile());
    // One entry takes three fields of 1 + 40 bytes and one of 1 + 50: 123 + 51 = 174.
    ASSERT_EQ(file.size(), 174u);
    // The second window loads the entry from the file just written, so the removal below works on
    // stored data.
    w = Open();
    Select(*w, "Password Database");
    SelectRow(*w, 0);
    w->btnPasswordRemove->click();
    w->btnCancel->click();
    EXPECT_EQ(klom::test::KlomTestEnv::readFile(PasswordFile()), file);
    // The removal had changed the table in memory; loading the untouched file brings the entry
    // back.
    Load();
    EXPECT_EQ(PasswordEntries[1].Company, "Kept");
}

} // namespace
