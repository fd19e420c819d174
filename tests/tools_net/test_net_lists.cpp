// The finger, ping and POP3 lists: refresh, the entry dialogs, the default mark, removal,
// the capacity and selection warnings and what the writers leave in the settings store.
#include "NetPagesFixture.h"
#include "untInsertPOP3.h"
#include "untInsertToolDefault.h"
#include "untRegistry.h"
#include "untServices.h"
#include "untSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using klom::platform::MessageKind;
using klom::test::NetPagesTest;
using klom::test::OnNextDialog;

namespace {

// Collects one row's cells as UTF-8 strings so that a test can compare the whole row at once.
// topLevelItem() returns null for a row that is not there, so callers check the item count with
// ASSERT_EQ before they come here.
std::vector<std::string> Row(QTreeWidget* list, int row)
{
    std::vector<std::string> texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts.push_back(list->topLevelItem(row)->text(c).toStdString());
    return texts;
}

} // namespace

TEST_F(NetPagesTest, ControlsCarryTheirNames)
{
    // findChild() searches the whole tree below the form by object name, so a control fails here
    // if it is missing, unnamed or not parented under the form. The streamed name tells which one
    // it was.
    for (const char* name :
         {"lstvFingerGeneral", "cmdFingerRefresh", "cmdFingerInsert", "cmdFingerProperties",
          "cmdFingerRemove", "cmdFinger", "cmdFingerCancel", "memoFingerOutput", "lstvPingGeneral", "cmdPing",
          "cmdPingCancel", "memoPingOutput", "lstvPOP3General", "cmdPOP3Refresh", "cmdPOP3", "cmdPOP3Cancel",
          "groupPOP3Output", "memoPOP3Output"})
        EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
    // No run has been started, so there is nothing to cancel yet.
    EXPECT_FALSE(pages->cmdFingerCancel->isEnabled());
    EXPECT_FALSE(pages->cmdPingCancel->isEnabled());
    EXPECT_FALSE(pages->cmdPOP3Cancel->isEnabled());
    EXPECT_EQ(pages->groupPOP3Output->title().toStdString(), "Output");
    // The groups share the page: the list above, the output below.
    EXPECT_LT(pages->groupFingerGeneral->geometry().bottom(), pages->groupFingerOutput->geometry().top());
    EXPECT_EQ(pages->lstvPOP3General->columnCount(), 4);
}

// The column widths are percentages of the list's width less 20 pixels, and they must follow when
// the page is resized.
TEST_F(NetPagesTest, ColumnsKeepTheirShares)
{
    tabFinger->resize(807, 500);
    // The expectations use integer arithmetic, multiplying before dividing, so fractions are cut
    // off. With a list 520 wide, room is 500 and the columns checked are 215 (43 %) and 70 (14 %);
    // the POP3 column at 25 % would be 125.
    const int room = pages->lstvFingerGeneral->width() - 20;
    EXPECT_EQ(pages->lstvFingerGeneral->columnWidth(0), room * 43 / 100);
    EXPECT_EQ(pages->lstvFingerGeneral->columnWidth(2), room * 14 / 100);
    tabPOP3->resize(807, 500);
    const int pop3Room = pages->lstvPOP3General->width() - 20;
    EXPECT_EQ(pages->lstvPOP3General->columnWidth(3), pop3Room * 25 / 100);
}

TEST_F(NetPagesTest, RefreshShowsTheUsedSlots)
{
    // Table slots count from 1 and list rows from 0, so slot 1 is expected in row 0. Slot 3 stays
    // unset to make the gap in front of slot 4.
    SetTool(FingerEntries, 1, "report@gw", "Summary", true);
    SetTool(FingerEntries, 2, "motd@gw", "");
    // Behind the first free slot nothing is shown.
    SetTool(FingerEntries, 4, "stale@gw", "x");
    // The accented letter takes two bytes in UTF-8, so this password has six characters in seven
    // bytes. Counting bytes would give seven stars instead of the six expected below.
    SetAccount(1, "pop.example.org", "alice", "s3cr\xC3\xA9t", true);
    SetAccount(2, "mail.example.org", "bob", "");
    pages->cmdFingerRefreshClick();
    pages->cmdPOP3RefreshClick();
    ASSERT_EQ(pages->lstvFingerGeneral->topLevelItemCount(), 2);
    EXPECT_EQ(Row(pages->lstvFingerGeneral, 0), (std::vector<std::string>{"report@gw", "Summary", "True"}));
    EXPECT_EQ(Row(pages->lstvFingerGeneral, 1), (std::vector<std::string>{"motd@gw", "", "False"}));
    ASSERT_EQ(pages->lstvPOP3General->topLevelItemCount(), 2);
    // One star per character of the password, an accented one included.
    EXPECT_EQ(Row(pages->lstvPOP3General, 0),
              (std::vector<std::string>{"pop.example.org", "alice", "******", "True"}));
    // An empty password gives an empty cell, not a placeholder.
    EXPECT_EQ(Row(pages->lstvPOP3General, 1),
              (std::vector<std::string>{"mail.example.org", "bob", "", "False"}));
}

TEST_F(NetPagesTest, InsertWithDefaultClearsTheOtherMarksOfThatListOnly)
{
    SetTool(PingEntries, 1, "gateway", "Gateway", true);
    // A default mark in the finger table as well, to show at the end that an insert into the ping
    // list leaves it alone.
    SetTool(FingerEntries, 1, "report@gw", "", true);
    pages->cmdPingRefreshClick();
    // The answer has to be queued before the insert is called, since that call returns only when
    // the modal dialog has closed. The zero timer fires inside the dialog's own event loop.
    OnNextDialog<TfrmInsertToolDefault>([](TfrmInsertToolDefault& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Insert Ping");
        EXPECT_EQ(d.lblHostIPAddress->text().toStdString(), "Host / IP Address");
        // OK depends on the host alone: it is off while the host is empty and comes on before any
        // description is given.
        EXPECT_FALSE(d.cmdOK->isEnabled());
        d.txtHost->setText("10.0.0.1");
        EXPECT_TRUE(d.cmdOK->isEnabled());
        d.txtDescription->setText("Router");
        d.chkDefault->setChecked(true);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    pages->cmdPingInsertClick();
    // The new entry took the first free slot, 2, and the list was refreshed without a further
    // call. The mark moved from row 0 to row 1.
    ASSERT_EQ(pages->lstvPingGeneral->topLevelItemCount(), 2);
    EXPECT_EQ(Row(pages->lstvPingGeneral, 0), (std::vector<std::string>{"gateway", "Gateway", "False"}));
    EXPECT_EQ(Row(pages->lstvPingGeneral, 1), (std::vector<std::string>{"10.0.0.1", "Router", "True"}));
    EXPECT_TRUE(FingerEntries[1].DefaultItem);

    // Cancel stores nothing; the finger dialog names its host "Address".
    OnNextDialog<TfrmInsertToolDefault>([](TfrmInsertToolDefault& d) {
        EXPECT_EQ(d.lblHostIPAddress->text().toStdString(), "Address");
        d.txtHost->setText("x@y");
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    pages->cmdFingerInsertClick();
    // Slot 1 is taken, so slot 2 is where an accepted entry would have gone.
    EXPECT_TRUE(FingerEntries[2].Host.empty());
}

TEST_F(NetPagesTest, PropertiesEditTheSelectedSlot)
{
    SetTool(FingerEntries, 1, "a@h", "first", true);
    SetTool(FingerEntries, 2, "b@h", "second");
    pages->cmdFingerRefreshClick();
    // Row 1 stands for slot 2, the entry without the default mark.
    Select(pages->lstvFingerGeneral, 1);
    OnNextDialog<TfrmInsertToolDefault>([](TfrmInsertToolDefault& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Properties");
        EXPECT_EQ(d.txtHost->text().toStdString(), "b@h");
        EXPECT_TRUE(d.cmdOK->isEnabled());
        // Emptying the host of an existing entry turns OK off again, so an edit cannot store an
        // entry without a host. An empty host is also what marks a slot as free.
        d.txtHost->clear();
        EXPECT_FALSE(d.cmdOK->isEnabled());
        d.txtHost->setText("c@h");
        d.chkDefault->setChecked(true);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    pages->cmdFingerPropertiesClick();
    EXPECT_EQ(FingerEntries[2].Host, "c@h");
    // Marking slot 2 as default has to take the mark from slot 1, as an insert does.
    EXPECT_TRUE(FingerEntries[2].DefaultItem);
    EXPECT_FALSE(FingerEntries[1].DefaultItem);

    // Cancel leaves the slot as it was.
    Select(pages->lstvFingerGeneral, 0);
    OnNextDialog<TfrmInsertToolDefault>([](TfrmInsertToolDefault& d) {
        d.txtDescription->setText("changed");
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    pages->cmdFingerPropertiesClick();
    EXPECT_EQ(FingerEntries[1].Description, "first");
}

TEST_F(NetPagesTest, POP3DialogNeedsAllThreeTexts)
{
    OnNextDialog<TfrmInsertPOP3>([](TfrmInsertPOP3& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Insert POP3");
        EXPECT_EQ(d.txtPassword->echoMode(), QLineEdit::Password);
        d.txtServer->setText("pop.example.org");
        d.txtUsername->setText("alice");
        // Two of the three texts are filled in, which is not yet enough.
        EXPECT_FALSE(d.cmdOK->isEnabled());
        d.txtPassword->setText("pw");
        EXPECT_TRUE(d.cmdOK->isEnabled());
        d.chkIncludeInStartupCheck->setChecked(true);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    pages->cmdPOP3InsertClick();
    EXPECT_EQ(POP3Entries[1].Server, "pop.example.org");
    EXPECT_EQ(POP3Entries[1].Password, "pw");
    EXPECT_TRUE(POP3Entries[1].Include_In_Startup_Check);
    ASSERT_EQ(pages->lstvPOP3General->topLevelItemCount(), 1);

    Select(pages->lstvPOP3General, 0);
    OnNextDialog<TfrmInsertPOP3>([](TfrmInsertPOP3& d) {
        EXPECT_EQ(d.txtUsername->text().toStdString(), "alice");
        // The dialog opens with the stored texts in place, so changing only the user name leaves
        // OK usable.
        d.txtUsername->setText("carol");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    pages->cmdPOP3PropertiesClick();
    EXPECT_EQ(POP3Entries[1].User_Name, "carol");
    // The edit went back into slot 1; had it been added as a new entry, slot 2 would be filled.
    EXPECT_TRUE(POP3Entries[2].Server.empty());
}

// Types text as X11 delivers it: per character a press and a release carrying the character,
// with the key code of its upper-case form (as for a Polish or Latvian keyboard layout).
static void TypeAsX11(QWidget* edit, const QString& text)
{
    for (const QChar c : text) {
        // For plain letters this gives Qt's own key code: "p" (0x70) becomes 0x50, which is
        // Qt::Key_P. A character without an upper-case form, such as ".", keeps its own code.
        const int key = c.toUpper().unicode();
        // The line edit inserts the event's text, not its key code, so the character itself must
        // travel in the last argument. sendEvent() delivers at once, which lets the events live on
        // the stack, and needs no keyboard focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

TEST_F(NetPagesTest, POP3DialogRefusesCharactersOutsideWindows1252AsTheyAreTyped)
{
    // "ł" and "ō" have no Windows-1252 byte and would be stored and sent as "?"; "€" and "é" have.
    OnNextDialog<TfrmInsertPOP3>([](TfrmInsertPOP3& d) {
        TypeAsX11(d.txtServer, QString::fromUtf8("pop.ł.org"));
        TypeAsX11(d.txtUsername, QString::fromUtf8("zōe"));
        TypeAsX11(d.txtPassword, QString::fromUtf8("płw€é"));
        // Only the refused character is dropped and typing goes on after it, so both dots remain.
        // Each field keeps some text, which leaves OK enabled for the click below.
        EXPECT_EQ(d.txtServer->text().toStdString(), "pop..org");
        EXPECT_EQ(d.txtUsername->text().toStdString(), "ze");
        EXPECT_EQ(d.txtPassword->text().toStdString(), "pw\u20AC\u00E9");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    pages->cmdPOP3InsertClick();
    EXPECT_EQ(POP3Entries[1].Password, "pw\u20AC\u00E9");
    EXPECT_EQ(POP3Entries[1].User_Name, "ze");
}

TEST_F(NetPagesTest, FullListsAndMissingSelectionsWarn)
{
    // Fills slots 1 to 10 of all three tables, so no insert can find a free one.
    for (int i = 1; i <= 10; ++i) {
        SetTool(FingerEntries, i, "u" + std::to_string(i) + "@h");
        SetTool(PingEntries, i, "h" + std::to_string(i));
        SetAccount(i, "s" + std::to_string(i), "u", "p");
    }
    // The expected text is registered before the command that raises it. No dialog answer is
    // queued here, because the insert must stop at the warning and open no entry dialog.
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "The finger section has a maximum capacity of 10 entries.\n\r\n\rTo add another "
        "finger entry you will need to remove an existing entry first.");
    pages->cmdFingerInsertClick();
    env.dialogs.expectMessage(MessageKind::Warning, "The ping section has a maximum capacity of 10 entries.");
    pages->cmdPingInsertClick();
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "The POP3 section has a maximum capacity of 10 entries.\n\r\n\rTo add another POP3 "
        "entry you will need to remove an existing entry first.");
    pages->cmdPOP3InsertClick();
    // The refused insert did not overwrite the last slot.
    EXPECT_EQ(FingerEntries[10].Host, "u10@h");

    // Nothing selected: each command names what it needs.
    const std::vector<std::pair<std::function<void()>, std::string>> commands = {
        {[&] { pages->cmdFingerPropertiesClick(); },
         "You must select a Finger Entry from the list above before the properties can be displayed."},
        {[&] { pages->cmdFingerRemoveClick(); },
         "You must select a Finger Entry from the list above before it can be removed."},
        {[&] { pages->cmdFingerClick(); },
         "You must select a Finger Entry from the list above before the finger results can be displayed."},
        {[&] { pages->cmdPingPropertiesClick(); },
         "You must select a Ping Entry from the list above before the properties can be displayed."},
        {[&] { pages->cmdPingRemoveClick(); },
         "You must select a Ping Entry from the list above before it can be removed."},
        {[&] { pages->cmdPingClick(); },
         "You must select a Ping Entry from the list above before the ping results can be displayed."},
        {[&] { pages->cmdPOP3PropertiesClick(); },
         "You must select a POP3 Entry from the list above before the properties can be displayed."},
        {[&] { pages->cmdPOP3RemoveClick(); },
         "You must select a POP3 Entry from the list above before it can be removed."},
        {[&] { pages->cmdPOP3Click(); },
         "You must select a POP3 Entry from the list above before the POP3 results can be displayed."},
    };
    for (const auto& [command, text] : commands) {
        env.dialogs.expectMessage(MessageKind::Warning, text);
        command();
    }
    // Three capacity warnings and one for each of the nine commands make 12, so no command may
    // warn twice.
    EXPECT_EQ(env.dialogs.messages().size(), 3u + commands.size());
    EXPECT_TRUE(pages->memoFingerOutput->toPlainText().isEmpty());
}

TEST_F(NetPagesTest, RemoveByKeyClosesTheGap)
{
    SetAccount(1, "s1", "u1", "p1");
    SetAccount(2, "s2", "u2", "p2");
    SetAccount(3, "s3", "u3", "p3");
    pages->cmdPOP3RefreshClick();
    Select(pages->lstvPOP3General, 0);
    // Removing slot 1 moves s2 and s3 up and empties slot 3. The gap must close because a refresh
    // stops at the first free slot and would hide whatever lies behind it.
    QTest::keyClick(pages->lstvPOP3General, Qt::Key_Delete);
    EXPECT_EQ(POP3Entries[1].Server, "s2");
    EXPECT_EQ(POP3Entries[2].Server, "s3");
    EXPECT_TRUE(POP3Entries[3].Server.empty());
    ASSERT_EQ(pages->lstvPOP3General->topLevelItemCount(), 2);

    SetTool(PingEntries, 1, "a");
    SetTool(PingEntries, 2, "b");
    pages->cmdPingRefreshClick();
    // This time the last entry goes, so nothing has to move up. Backspace must work just as Delete
    // does.
    Select(pages->lstvPingGeneral, 1);
    QTest::keyClick(pages->lstvPingGeneral, Qt::Key_Backspace);
    EXPECT_EQ(PingEntries[1].Host, "a");
    EXPECT_TRUE(PingEntries[2].Host.empty());

    // Insert opens the dialog.
    OnNextDialog<TfrmInsertToolDefault>([](TfrmInsertToolDefault& d) { d.reject(); });
    QTest::keyClick(pages->lstvPingGeneral, Qt::Key_Insert);
}

TEST_F(NetPagesTest, WritersStoreUsedSlotsAndEraseTheRest)
{
    {
        // What an earlier OK stored: three of each.
        TRegIniFile registry(KLOMRegistryKey);
        // Leaves sections for slots 1 to 3, more than the tables will hold, so that the writers
        // have something to erase.
        for (int i = 1; i <= 3; ++i) {
            registry.WriteString("Finger" + std::to_string(i), "Host", "old@h");
            registry.WriteString("POP3" + std::to_string(i), "Server", "old");
        }
        registry.WriteInteger("", "Number_Of_Fingers", 3);
        registry.WriteInteger("", "Number_Of_POP3", 3);
        registry.UpdateFile();
    }
    SetTool(PingEntries, 1, "gateway", "Gateway", true);
    SetTool(PingEntries, 2, "10.0.0.1", "");
    SetAccount(1, "s2", "bob", "pw-b", true);
    SetAccount(2, "s3", "carol", "pw-c");
    pages->SaveFingerEntries();
    pages->SavePingEntries();
    pages->SavePOP3Entries();

    TRegIniFile registry(KLOMRegistryKey);
    // Every finger entry removed: the count 0 (the next start brings back the built-in ones).
    EXPECT_EQ(registry.ReadInteger("", "Number_Of_Fingers", -1), 0);
    for (int i = 1; i <= 10; ++i)
        EXPECT_FALSE(registry.SectionExists("Finger" + std::to_string(i))) << i;
    EXPECT_EQ(registry.ReadInteger("", "Number_Of_Pings", -1), 2);
    // Compares the key names in order, so adding, renaming or reordering a key fails here.
    EXPECT_EQ(registry.ReadSection("Ping1"),
              (std::vector<std::string>{"Host", "Description", "DefaultItem"}));
    // The default mark is stored as "1" or "0", not as the "True" or "False" that the list shows.
    EXPECT_EQ(registry.ReadString("Ping1", "DefaultItem", ""), "1");
    EXPECT_EQ(registry.ReadString("Ping2", "DefaultItem", ""), "0");
    EXPECT_EQ(registry.ReadInteger("", "Number_Of_POP3", -1), 2);
    // The section name is "POP3" followed by the slot number, so this is slot 3, left over from
    // the earlier three, and "POP31" is slot 1.
    EXPECT_FALSE(registry.SectionExists("POP33"));
    EXPECT_EQ(registry.ReadSection("POP31"),
              (std::vector<std::string>{"Server", "User_Name", "Password", "Include_In_Startup_Check"}));
    // The password is stored scrambled, and reads back through the same routine.
    const std::string stored = registry.ReadString("POP31", "Password", "");
    EXPECT_NE(stored, "pw-b");
    // ScrambleText undoes itself when applied a second time, so one function serves for both
    // storing and loading.
    EXPECT_EQ(ScrambleText(stored), "pw-b");

    // A full list stores the count 10, and the reader brings the same entries back.
    for (int i = 1; i <= 10; ++i)
        SetAccount(i, "s" + std::to_string(i), "u", "p" + std::to_string(i));
    pages->SavePOP3Entries();
    // Read through the object opened before this second save, which must still see the new count.
    EXPECT_EQ(registry.ReadInteger("", "Number_Of_POP3", -1), 10);
    LoadSettings(env.programFolder() + "Logs/password.bin");
    // Slot 10 is the one that a loop ending too early would miss.
    EXPECT_EQ(POP3Entries[10].Password, "p10");
    // With no finger entry stored the built-in ones come back.
    EXPECT_EQ(FingerEntries[1].Host, "report@" + DefaultGatewayHost);
    EXPECT_EQ(PingEntries[2].Host, "10.0.0.1");
    EXPECT_TRUE(PingEntries[1].DefaultItem);
}
