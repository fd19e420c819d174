// The tools window's frame: the sections and their pages, the master password gate, the
// options written live and by OK, Cancel restoring the settings, the close box writing only
// the size, the "Constraints" pair rule and the port fields.
#include "ToolsFixture.h"

#include "ScriptedServer.h"
#include "untNetToolsPages.h"
#include "untWebNotifyPages.h"

#include "untMasterPassword.h"
#include "untSecurity.h"
#include "untServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <optional>

namespace {

// Drives the tools window the way a user does and compares three views of the result: the widgets,
// the Settings in memory and the text of the ini file. A test seeds the ini file or the global
// tables, opens the window through the fixture, clicks or types, and then reads those views back,
// often after Load() has read the file again. SelectPasswords passes the master password gate, and
// Denied and Granted tell how it ended. Answers to modal dialogs have to be queued before the
// action that opens them, because that action does not return until the dialog is closed.
class ToolsWindow : public ToolsFixture {
protected:
    // Selects "Password Database" and answers the prompt, if one comes, with text (nullopt:
    // Cancel, "close": the close box). True when a prompt came.
    bool SelectPasswords(TfrmTools& w, std::optional<std::string> text)
    {
        // The flag is captured by reference, so the timer must fire before this method returns;
        // the processEvents call after Select makes sure of that when no prompt has run an event
        // loop of its own. The text is captured by value.
        bool prompted = false;
        QTimer::singleShot(0, [&prompted, text] {
            auto* security = qobject_cast<TfrmSecurity*>(QApplication::activeModalWidget());
            if (!security)
                return;
            prompted = true;
            EXPECT_EQ(security->windowTitle(), "Security");
            EXPECT_EQ(security->txtPassword->echoMode(), QLineEdit::Password);
            if (!text)
                security->btnCancel->click();
            else if (*text == "close")
                security->close();
            else {
                // The word "close" is taken as a command by the branch above, so it cannot be used
                // here as a password to type. An empty string does reach this branch: no key is
                // sent and Return alone submits the empty field.
                QTest::keyClicks(security->txtPassword, QString::fromStdString(*text));
                QTest::keyClick(security->txtPassword, Qt::Key_Return);
            }
        });
        Select(w, "Password Database");
        // Without a prompt the answer finds no dialog.
        QApplication::processEvents();
        return prompted;
    }
    static bool Denied(TfrmTools& w)
    {
        // The row count is tested before the row is read, so an empty list gives false instead of
        // a null item being used. A refusal hides only the options page; the list page stays
        // visible to carry the "Access Denied" row.
        return !w.lstvPasswordKeeper->isEnabled() && w.lstvPasswordKeeper->topLevelItemCount() == 1 &&
               w.lstvPasswordKeeper->topLevelItem(0)->text(0) == "Access Denied" &&
               !w.btnPasswordInsert->isEnabled() && !w.btnPasswordView->isEnabled() &&
               !Visible(w, w.tabOptionsPasswordKeeper) && Visible(w, w.tabPasswordKeeper);
    }
    static bool Granted(TfrmTools& w)
    {
        // This is not simply the opposite of Denied: a window left half switched fails both. That
        // is why the gate test checks the two with opposite expectations.
        return w.lstvPasswordKeeper->isEnabled() && w.btnPasswordInsert->isEnabled() &&
               w.btnPasswordRemove->isEnabled() && Visible(w, w.tabOptionsPasswordKeeper) &&
               w.pageTools->currentWidget() == w.tabPasswordKeeper && w.Unlocked();
    }
};

TEST_F(ToolsWindow, SectionsShowTheirPages)
{
    auto w = Open();
    // Shown with "Web Notification".
    EXPECT_EQ(w->listvSections->currentItem()->text(), "Web Notification");
    // The pages are listed in tab order, since the vectors are compared element by element, and
    // the first of them is also the page that must be in front after the section is selected.
    struct Case {
        const char* section;
        std::vector<QWidget*> pages;
    } cases[] = {
        {"Finger", {w->tabFinger}},
        {"Ping", {w->tabPing, w->tabOptionsPing}},
        {"POP3", {w->tabPOP3, w->tabOptionsPOP3}},
        {"Web Notification", {w->tabAutoNotify, w->tabResultsWebNotify, w->tabOptionsWebNotify}},
        {"Password Database", {w->tabPasswordKeeper, w->tabOptionsPasswordKeeper}},
    };
    for (const Case& c : cases) {
        Select(*w, c.section);
        std::vector<QWidget*> visible;
        for (int i = 0; i < w->pageTools->count(); ++i)
            if (w->pageTools->isTabVisible(i))
                visible.push_back(w->pageTools->widget(i));
        EXPECT_EQ(visible, c.pages) << c.section;
        EXPECT_EQ(w->pageTools->currentWidget(), c.pages.front()) << c.section;
    }
    // The main window's items and auto-hide are off while the window is open.
    EXPECT_FALSE(main.menuItems);
    EXPECT_FALSE(main.autoHide);
}

TEST_F(ToolsWindow, MasterPasswordGate)
{
    // Inside this test the enum hides the fixture's Stored() function. Hash stands for the result
    // of HashMasterPassword, Older for the bare password; both go through ScrambleText before they
    // are written.
    enum Stored { None, Hash, Older };
    struct Case {
        Stored stored;
        std::optional<std::string> answer;
        bool prompted, granted;
    } cases[] = {
        {None, std::nullopt, false, true},
        {Hash, "Open Sesame", true, true},
        {Hash, "open sesame", true, false}, // case counts
        {Hash, std::nullopt, true, false},  // Cancel
        {Hash, "close", true, false},       // the close box
        {Hash, "", true, false},
        {Older, "Open Sesame", true, true},
        {Older, "Open", true, false},
    };
    // Each row opens its own window over a freshly stored value, so an unlock in one row cannot
    // carry over into the next.
    for (const Case& c : cases) {
        const std::string value = c.stored == None   ? ""
                                  : c.stored == Hash ? HashMasterPassword("Open Sesame")
                                                     : std::string("Open Sesame");
        Store("Password", ScrambleText(value));
        auto w = Open();
        EXPECT_EQ(SelectPasswords(*w, c.answer), c.prompted);
        EXPECT_EQ(Granted(*w), c.granted);
        EXPECT_EQ(Denied(*w), !c.granted);
        EXPECT_TRUE(EnteredPassword.empty()) << "the typed text is not kept";
        // Another section and back: asks again after a refusal, not after an entry.
        Select(*w, "Ping");
        // For the right password this gives true && !true, so no second prompt is expected; for
        // Cancel it gives true && !false, so the prompt must come again. With no password stored
        // both visits expect none.
        EXPECT_EQ(SelectPasswords(*w, c.answer), c.prompted && !c.granted);
        EXPECT_EQ(Granted(*w), c.granted);
        w->close();
    }
    // A new window asks again.
    Store("Password", ScrambleText(HashMasterPassword("x")));
    auto w = Open();
    EXPECT_TRUE(SelectPasswords(*w, "x"));
    w->close();
    // Open() finishes before the assignment frees the old window, so the earlier, unlocked window
    // still exists, closed, while the new one is made. The new prompt shows that the unlock
    // belongs to one window and not to the program.
    w = Open();
    EXPECT_TRUE(SelectPasswords(*w, "x"));
    EXPECT_TRUE(Granted(*w));
}

TEST_F(ToolsWindow, AnOlderMasterPasswordIsReplacedByItsHashOnTheFirstEntry)
{
    Store("Password", ScrambleText("letmein"));
    auto w = Open();
    ASSERT_TRUE(SelectPasswords(*w, "letmein"));
    ASSERT_TRUE(Granted(*w));
    // Stored at once, whatever closes the window; the password itself is nowhere.
    const std::string stored = ScrambleText(Stored("Password"));
    // ScrambleText undoes itself: the function that scrambled the value for the file is applied
    // again to read it. The plain form must be a hash and must equal what Settings holds.
    EXPECT_TRUE(IsMasterPasswordHash(stored));
    EXPECT_EQ(Ini().find(ScrambleText("letmein")), std::string::npos);
    EXPECT_EQ(Settings.Password, stored);
    // Cancel puts the options back as they were when the window opened. The replaced password has
    // to be exempt from that, or Settings would return to the older text while the file already
    // holds the hash.
    w->btnCancel->click();
    EXPECT_EQ(Settings.Password, stored);
    Load();
    EXPECT_TRUE(MasterPasswordMatches("letmein", Settings.Password));
}

TEST_F(ToolsWindow, MasterPasswordFieldStartsEmptyAndChangesOnlyWhenEdited)
{
    Store("Password", ScrambleText(HashMasterPassword("first")));
    const std::string before = Stored("Password");
    // An unedited field and a field edited until it is empty look the same on screen but mean
    // different things: the first keeps the password "first", the second removes the master
    // password.
    struct Case {
        std::optional<std::string> typed; // nullopt: not edited
        std::string opens;                // "" : no master password
    } cases[] = {{std::nullopt, "first"}, {"second", "second"}, {"", ""}};
    for (const Case& c : cases) {
        Store("Password", before);
        auto w = Open();
        ASSERT_TRUE(SelectPasswords(*w, "first"));
        EXPECT_TRUE(w->txtPassword->text().isEmpty());
        EXPECT_EQ(w->txtPassword->maxLength(), 10);
        if (c.typed) {
            // Typing "abc" and deleting it makes the last case a real edit. Sending an empty
            // string presses no keys, so without this step that case would be the same as the
            // unedited one.
            QTest::keyClicks(w->txtPassword, "abc");
            w->txtPassword->selectAll();
            QTest::keyClick(w->txtPassword, Qt::Key_Delete);
            QTest::keyClicks(w->txtPassword, QString::fromStdString(*c.typed));
        }
        w->cmdOK->click();
        Load();
        if (c.opens.empty()) {
            EXPECT_EQ(Settings.Password, "");
            EXPECT_EQ(Stored("Password"), "");
        } else {
            EXPECT_TRUE(MasterPasswordMatches(c.opens, Settings.Password)) << c.opens;
            EXPECT_EQ(Ini().find(ScrambleText(c.opens)), std::string::npos);
        }
        if (!c.typed) {
            // Comparing the stored text is stricter than asking whether "first" still matches: an
            // untouched field must leave the very same value in the file.
            EXPECT_EQ(Stored("Password"), before);
        }
    }
}

TEST_F(ToolsWindow, CancelRestoresTheOptionsAndWritesNothing)
{
    auto w = Open();
    // The copy is taken after the window is open, so the comparison at the end covers only what
    // the edits and Cancel do to the file.
    const std::string ini = Ini();
    w->cboRepeatPing->setCurrentIndex(1);
    w->chkShowPassword->click();
    QTest::keyClicks(w->txtProxy, "proxy.example");
    EXPECT_EQ(Settings.Repeat_Ping, 1); // live
    EXPECT_TRUE(Settings.Show_Always_Password);
    EXPECT_EQ(Settings.Proxy, "proxy.example");
    QTest::keyClick(w.get(), Qt::Key_Escape); // Escape presses Cancel
    EXPECT_FALSE(w->isVisible());
    // The value 4 is what the setting held before the combo box changed it to 1. Cancel has to
    // undo the live changes in memory as well as keep them out of the file.
    EXPECT_EQ(Settings.Repeat_Ping, 4);
    EXPECT_FALSE(Settings.Show_Always_Password);
    EXPECT_EQ(Settings.Proxy, "");
    EXPECT_EQ(Ini(), ini);
    EXPECT_TRUE(main.menuItems);
}

TEST_F(ToolsWindow, CloseBoxWritesOnlyTheSize)
{
    WriteIni("Version=0.62 (BETA)\nIntelligent_Display=1\n");
    auto w = Open();
    const auto before = ParseRegistryFile(Ini());
    w->cboRepeatPing->setCurrentIndex(0);
    QTest::keyClicks(w->txtProxy, "p");
    // The stored size is the outer one, the frame included.
    w->resize(QSize(700, 500) - (w->frameGeometry().size() - w->size()));
    w->close();
    auto after = ParseRegistryFile(Ini());
    // These two checks stop the test before the indexing below, which needs one section and at
    // least two values in it.
    ASSERT_EQ(after.size(), 1u);
    auto& values = after[0].values;
    ASSERT_EQ(values.size(), before[0].values.size() + 2);
    EXPECT_EQ(values[values.size() - 2],
              std::make_pair(std::string("Tools_Window_Height"), std::string("500")));
    EXPECT_EQ(values[values.size() - 1],
              std::make_pair(std::string("Tools_Window_Width"), std::string("700")));
    // With the two size entries cut off the end, the remaining values must equal the earlier ones
    // in content and order. The changed ping repeat and the typed proxy would show up here if
    // closing had written them.
    values.resize(values.size() - 2);
    EXPECT_EQ(values, before[0].values);
    // The options stay in memory until the main window reloads them.
    EXPECT_EQ(Settings.Repeat_Ping, 0);
    EXPECT_TRUE(main.menuItems);
    EXPECT_TRUE(main.autoHide);
}

TEST_F(ToolsWindow, StoredSizeLargerThanTheScreenGivesTheLeastSize)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Width and height are judged separately: a stored width of 700 survives next to a height
    // beyond the screen, which alone falls back to 450. The last row, 640 by 460, is kept because
    // it fits and is above the least size of 630 by 450.
    struct Case {
        int width, height;
        QSize expected;
    } cases[] = {{2000 + screen.width(), 2000 + screen.height(), {630, 450}},
                 {700, 2000 + screen.height(), {700, 450}},
                 {640, 460, {640, 460}}};
    for (const Case& c : cases) {
        WriteIni("Version=0.62 (BETA)\nTools_Window_Width=" + std::to_string(c.width) +
                 "\nTools_Window_Height=" + std::to_string(c.height) + "\n");
        auto w = Open();
        EXPECT_EQ(w->frameGeometry().size(), c.expected);
        w->btnCancel->click();
    }
}

TEST_F(ToolsWindow, OKWritesTheOptionsAsTheReaderReadsThem)
{
    auto w = Open();
    // For these combo boxes the chosen index is itself the stored value, so index 2 has to appear
    // as "2" in the file and as 2 after loading.
    w->cboRepeatPing->setCurrentIndex(2);
    w->cboTimeOut->setCurrentIndex(5);
    w->cboAdditionalLines->setCurrentIndex(3);
    w->chkCheckAtStartup->click();
    // Key clicks add to the text already in the field, so the port is emptied first; otherwise the
    // digits would join the old number.
    w->txtPort->setText("");
    QTest::keyClicks(w->txtPort, "995");
    QTest::keyClicks(w->txtProxyUserName, "me");
    // "¥" scrambles to a zero byte, which must not end the stored text.
    TypeText(w->txtProxyPassword, QString::fromUtf8("p\u00a5ss"));
    w->txtProxyPort->setText("");
    QTest::keyClicks(w->txtProxyPort, "8080");
    w->cboSimultaneousConnections->setCurrentIndex(9);
    w->cboPageSizeMargin->setCurrentIndex(10);
    w->chkShowUserName->click();
    w->chkRecurseFrames->click();
    // The parameters: emptying the field keeps the setting while the window is open; OK
    // stores the empty text.
    QTest::keyClicks(w->txtParameters, "-check");
    w->txtParameters->clear();
    EXPECT_EQ(Settings.Mail_Application_Parameters, "-check");
    // The file dialog's answer is queued before each click. The second, cancelled one follows a
    // successful choice, so the path stored at the end also shows that cancelling did not clear
    // it.
    env.dialogs.expectOpenFile(std::string("/usr/bin/mutt"));
    w->cmdLocation->click();
    EXPECT_EQ(Settings.Mail_Application, "/usr/bin/mutt");
    env.dialogs.expectOpenFile(std::nullopt); // cancelled: nothing changes
    w->cmdLocation->click();
    w->cmdOK->click();
    EXPECT_FALSE(w->isVisible());

    EXPECT_EQ(Stored("Repeat_Ping"), "2");
    EXPECT_EQ(Stored("Time_Out"), "5");
    EXPECT_EQ(Stored("Check_At_Startup"), "1");
    EXPECT_EQ(Stored("Port_Number"), "995");
    EXPECT_EQ(Stored("Proxy_Port"), "8080");
    EXPECT_EQ(Stored("Mail_Application_Parameters"), "");
    EXPECT_EQ(Stored("Web_Notify_Page_Size_Margin"), "10");
    EXPECT_EQ(Stored("Show_Always_Username"), "1");
    EXPECT_EQ(Stored("Proxy_Password").find("ss"), std::string::npos) << "stored scrambled";
    // The marker "<absent>" means that the key is not in the file at all, unlike the mail
    // parameters above, whose key is there with an empty value.
    EXPECT_EQ(Stored("URL_Folder_Location"), "<absent>"); // the edit is empty
    EXPECT_EQ(Stored("Tools_Window_Width"), std::to_string(w->frameGeometry().width()));
    EXPECT_TRUE(std::filesystem::exists(PasswordFile()));

    // Reading the file back through the program's own loader checks the writer and the reader
    // together. Had the stored proxy password ended at its zero byte, it would come back as "p"
    // instead of the full four characters.
    Load();
    EXPECT_EQ(Settings.Repeat_Ping, 2);
    EXPECT_EQ(Settings.Additional_Lines, 3);
    EXPECT_EQ(Settings.Proxy_UserName, "me");
    EXPECT_EQ(Settings.Proxy_Password, "p\u00a5ss");
    EXPECT_EQ(Settings.Simultaneous_Connections, 9);
    EXPECT_TRUE(Settings.Recurse_Frame_Pages);
    EXPECT_EQ(Settings.Mail_Application, "/usr/bin/mutt");
    EXPECT_TRUE(main.menuItems);
}

TEST_F(ToolsWindow, ConstraintsKeepOneOfTheTwoOnButNotWhenLoaded)
{
    // Both options start off, a state the pair rule does not let a user click into. Loading must
    // show it as stored, without switching one of them on.
    WriteIni("Version=0.62 (BETA)\nWeb_Notify_Page_Size_Changes=0\nWeb_Notify_Last_Updated_Changes=0\n");
    auto w = Open();
    EXPECT_FALSE(w->chkPageSizeChanges->isChecked());
    EXPECT_FALSE(w->chkLastUpdatedChanges->isChecked());
    EXPECT_FALSE(Settings.Web_Notify_Page_Size_Changes);
    EXPECT_FALSE(Settings.Web_Notify_Last_Updated_Changes);

    struct Case {
        QCheckBox* unchecked;
        QCheckBox* other;
        bool* setting;
        bool* otherSetting;
    } cases[] = {
        {w->chkPageSizeChanges, w->chkLastUpdatedChanges, &Settings.Web_Notify_Page_Size_Changes,
         &Settings.Web_Notify_Last_Updated_Changes},
        {w->chkLastUpdatedChanges, w->chkPageSizeChanges, &Settings.Web_Notify_Last_Updated_Changes,
         &Settings.Web_Notify_Page_Size_Changes},
    };
    // In the first round both boxes are off: this one is clicked on, then off, and the rule must
    // switch the other on. That leaves the second round with its own box already on and the other
    // off, so both optional clicks are skipped and only the final one is made.
    for (const Case& c : cases) {
        if (c.other->isChecked())
            c.other->click(); // the other one off first: allowed while this one is on
        if (!c.unchecked->isChecked())
            c.unchecked->click();
        ASSERT_FALSE(c.other->isChecked());
        c.unchecked->click();
        EXPECT_FALSE(c.unchecked->isChecked());
        EXPECT_FALSE(*c.setting);
        EXPECT_TRUE(c.other->isChecked());
        EXPECT_TRUE(*c.otherSetting);
    }
}

TEST_F(ToolsWindow, PortFieldsTakeWholePortsOnly)
{
    auto w = Open();
    // The focus-out event is delivered directly, so the field's leaving code runs at once and does
    // not depend on whether the test window really has the focus. The event lives on the stack,
    // which is fine for sendEvent because it returns only after delivery.
    auto leave = [](QLineEdit* edit) {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(edit, &out);
    };
    // The rows depend on their order, because clearing the field does not change the setting.
    // Typing "0" still finds the 110 left by the row above it, and pasting "abc" finds the 8080 of
    // the row before; only leaving the field then turns that into 0.
    struct Case {
        bool pop3;
        const char* typed;  // through the keyboard
        const char* pasted; // or put in whole
        int whileTyping;    // the setting before the field is left
        const char* leftAs; // the field's text after leaving it
        int setting;
    } cases[] = {
        {true, "995", nullptr, 995, "995", 995},
        {true, "70000", nullptr, 7000, "110", 110}, // "7000" counted while typing
        {true, "0", nullptr, 110, "110", 110},
        {true, "1a2b", nullptr, 12, "12", 12}, // letters never reach the field
        {false, "8080", nullptr, 8080, "8080", 8080},
        {false, nullptr, "abc", 8080, "0", 0},
        {false, nullptr, "99999999999", 0, "0", 0},
    };
    for (const Case& c : cases) {
        QLineEdit* edit = c.pop3 ? w->txtPort : w->txtProxyPort;
        // A reference is needed here: the setting is read once while the text is being entered and
        // again after the field is left, and both reads must see the live value.
        std::int32_t& setting = c.pop3 ? Settings.Port_Number : Settings.Proxy_Port;
        edit->clear();
        // Typed text passes the field's key filtering, whereas setText puts the whole string in.
        // That is how letters and a number too large for 32 bits get into the proxy port.
        if (c.typed)
            QTest::keyClicks(edit, c.typed);
        else
            edit->setText(c.pasted);
        EXPECT_EQ(setting, c.whileTyping) << (c.typed ? c.typed : c.pasted);
        leave(edit);
        EXPECT_EQ(edit->text(), c.leftAs) << (c.typed ? c.typed : c.pasted);
        EXPECT_EQ(setting, c.setting);
    }
}

TEST_F(ToolsWindow, EmptiedPortAndEnterStores110)
{
    // Enter is pressed while the emptied port field still has the focus, and the proxy port is
    // filled without being visited. OK therefore has to settle both fields itself: the empty one
    // becomes 110 and "x1" becomes 0.
    auto w = Open();
    Select(*w, "POP3");
    w->activateWindow();
    w->txtPort->setFocus();
    w->txtPort->clear();
    w->txtProxyPort->setText("x1");
    QTest::keyClick(w->txtPort, Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Stored("Port_Number"), "110");
    EXPECT_EQ(Stored("Proxy_Port"), "0");
}

TEST_F(ToolsWindow, ShownDuringACallShowsTheLCDWindow)
{
    struct Case {
        bool connected;
        int display;
        int shown;
    } cases[] = {{true, 0, 1}, {true, 1, 1}, {true, 2, 0}, {false, 0, 0}};
    // The call state and the ini value are set before Open(), since the decision is made as the
    // window is shown. The counter is reset for each row, so a second showing would be noticed as
    // well. Display values 0 and 1 show the window during a call, 2 does not, and without a call
    // nothing is shown.
    for (const Case& c : cases) {
        main.connected = c.connected;
        main.lcdShown = 0;
        WriteIni("Version=0.62 (BETA)\nShow_Digital_Display=" + std::to_string(c.display) + "\n");
        auto w = Open();
        EXPECT_EQ(main.lcdShown, c.shown);
        w->close();
    }
}

} // namespace

namespace {

// At the least size every options page shows its groups whole, and the password list its
// buttons. With KLOM_SCREENSHOT_DIR set, the pages are also saved there as pictures.
TEST_F(ToolsWindow, PagesFitTheLeastSize)
{
    const char* shots = std::getenv("KLOM_SCREENSHOT_DIR");
    auto w = Open();
    w->resize(630, 450);
    struct Case {
        const char* section;
        QWidget* page;
    } cases[] = {{"Ping", w->tabOptionsPing},
                 {"POP3", w->tabOptionsPOP3},
                 {"Web Notification", w->tabOptionsWebNotify},
                 {"Password Database", w->tabOptionsPasswordKeeper},
                 {"Password Database", w->tabPasswordKeeper}};
    for (const Case& c : cases) {
        Select(*w, c.section);
        w->pageTools->setCurrentWidget(c.page);
        // Pending layout work is carried out here; without it the geometries read below could be
        // those from before the resize or the page change.
        QApplication::processEvents();
        const QRect page = c.page->rect();
        // Only direct children are measured, because a widget's geometry is relative to its parent
        // and can be compared with the page's rectangle only when the page is that parent.
        for (QWidget* child : c.page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(page.contains(child->geometry()))
                << child->objectName().toStdString() << " outside " << c.page->objectName().toStdString();
        }
        if (shots)
            w->grab().save(QStringLiteral("%1/tools-%2.png").arg(shots, c.page->objectName()));
    }
    // The last row of the loop left the password list page in front and laid out, so these button
    // positions are current. View has to start no further left than where Remove ends.
    EXPECT_GE(w->btnPasswordView->geometry().left(), w->btnPasswordRemove->geometry().right());
    if (!shots)
        return;
    // The password keeper's dialogs.
    for (const char* name : {"insert", "view"}) {
        // The timer is set before the button is clicked, because the click blocks inside the
        // dialog. Closing the dialog here is what lets the click return. A failed ASSERT leaves
        // only this lambda, not the test.
        QTimer::singleShot(0, [shots, name] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->grab().save(QStringLiteral("%1/tools-%2.png").arg(shots, name));
            dialog->close();
        });
        if (std::string(name) == "insert") {
            w->btnPasswordInsert->click();
        } else {
            // Viewing needs a selected entry, so one is put in the table and the list is rebuilt
            // from it before its first row is made current.
            PasswordEntries[1] = {"Bank", "me", "secret", ""};
            w->btnPasswordRefresh->click();
            w->lstvPasswordKeeper->setCurrentItem(w->lstvPasswordKeeper->topLevelItem(0));
            w->btnPasswordView->click();
        }
    }
    QTimer::singleShot(0, [shots] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->grab().save(QStringLiteral("%1/tools-security.png").arg(shots));
        dialog->close();
    });
    TfrmSecurity(w.get()).exec();
}

// The settings file takes the first writers' values and then no more: the exclusion writers
// save without raising, yet their failed save keeps the window open with the reason, and OK
// again stores what they hold.
TEST_F(ToolsWindow, OKKeepsTheWindowOpenWhenOnlyTheLastWritersCannotSave)
{
    // A first OK stores every list, so that the next one saves only what the user changes.
    {
        auto first = Open();
        first->cmdOK->click();
        ASSERT_FALSE(first->isVisible());
    }
    auto w = Open();
    w->chkCheckAtStartup->setChecked(true);
    // The expected question is registered before the click that raises it. The reset changes the
    // exclusion list only in the open window's data, leaving OK something to write after the root
    // values.
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, "reset the auto exclude entries");
    w->WebPages()->btnAutoExcludeDefaults->click();
    // The root values are saved; every save after them fails.
    env.folders.beforeRename = [&] { env.folders.failSaves = 1000; };
    env.dialogs.expectMessage(klom::platform::MessageKind::Error, "The settings could not be saved to");
    env.dialogs.expectMessage(klom::platform::MessageKind::Error, "The options could not be saved.");
    w->cmdOK->click();
    EXPECT_TRUE(w->isVisible());
    // Nothing may be left over: the confirmation and both errors, the one from the failed writer
    // and the one from OK itself, must each have been shown.
    EXPECT_EQ(env.dialogs.pending(), 0u);
    // The file on disk: the program's copy holds the pending changes.
    EXPECT_NE(Ini().find("Check_At_Startup=1"), std::string::npos) << "the first writers were saved";
    // The count of 0 comes from the first OK above. That it is still 0 shows the exclusion list
    // did not reach the disk, while the startup option saved just before it did.
    EXPECT_NE(Ini().find("Number_Of_Auto_Excludes=0"), std::string::npos);

    // The hook has to go before OK is tried again: the first rename of the new attempt would
    // otherwise switch the failures back on.
    env.folders.beforeRename = nullptr;
    env.folders.failSaves = 0;
    w->cmdOK->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_NE(Ini().find("Number_Of_Auto_Excludes=3"), std::string::npos);
    // Loading replaces what is in memory with the file's content, so the last two checks cover
    // what was really stored, including the third of the three exclusions.
    Load();
    EXPECT_TRUE(Settings.Check_At_Startup);
    EXPECT_FALSE(AutoExcludes[3].empty());
}

TEST_F(ToolsWindow, ClosingStopsAPOP3CheckThatWaits)
{
    // A server that never greets: the check's Connect step would wait its whole 60 seconds.
    klom::test::ScriptedServer silent;
    auto w = Open();
    POP3Entries[1].Server = "127.0.0.1";
    POP3Entries[1].User_Name = "u";
    POP3Entries[1].Password = "p";
    // The server's port is known only at run time, so it is put straight into Settings after the
    // window has opened.
    Settings.Port_Number = silent.port();
    Settings.Time_Out = 5;
    main.connected = true;
    Select(*w, "POP3");
    TNetToolsPages& pages = *w->NetPages();
    pages.lstvPOP3General->setCurrentItem(pages.lstvPOP3General->topLevelItem(0));

    // Time runs on quickly while the check waits; the window's close box is used once the
    // connection is up.
    QTimer clock;
    clock.setInterval(1);
    bool closed = false;
    // These ticks run inside the check's own waiting, as the click below does not return until the
    // check ends. Each one moves the test clock on by 100 ms, so a 60 second wait would pass in
    // 600 ticks. The close waits for a connection and an enabled Cancel button, so that it hits a
    // running check, and the flag keeps it to one time.
    QObject::connect(&clock, &QTimer::timeout, [&] {
        env.clock.advance(100);
        if (!closed && silent.connections == 1 && pages.cmdPOP3Cancel->isEnabled()) {
            closed = true;
            w->close();
        }
    });
    clock.start();
    const std::int64_t started = env.clock.tickMs();
    pages.cmdPOP3Click();
    const std::int64_t waited = env.clock.tickMs() - started;
    clock.stop();
    // Without this the checks below could also pass for a check that ended early for some other
    // reason, before the window was closed.
    ASSERT_TRUE(closed);
    EXPECT_FALSE(pages.POP3Running());
    // The time is measured on the test clock, where 10000 ms are 100 ticks. A check that sat out
    // the full step would show at least 60000.
    EXPECT_LT(waited, 10000) << "the closed window waited out the step's time-out";
    EXPECT_EQ(pages.memoPOP3Output->toPlainText().toStdString().find("Request timed out"), std::string::npos);
}

} // namespace
