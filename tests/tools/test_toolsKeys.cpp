// The tools window's keyboard and its OK over files that cannot be written: Enter on each
// button of the window and of its dialogs, a held Delete on the finger, ping and POP3 lists
// (X11's auto-repeat), and OK that keeps the window open when the settings or the password
// file cannot be saved.
#include "ToolsFixture.h"
#include "X11Keys.h"

#include "untInsertPOP3.h"
#include "untInsertPasswordKeeper.h"
#include "untInsertToolDefault.h"
#include "untNetToolsPages.h"
#include "untSecurity.h"

#include <QCheckBox>
#include <QTreeWidget>

#include <filesystem>

using klom::platform::MessageKind;
using klom::test::EnterOnEachButton;
using klom::test::ExpectEachButtonPressesItself;
using klom::test::ExpectEnterPressesEachButtonOf;

namespace {

class ToolsKeys : public ToolsFixture {};

} // namespace

TEST_F(ToolsKeys, EnterPressesTheFocusedButton)
{
    auto w = Open();
    QApplication::setActiveWindow(w.get());
    const char* sections[] = {"Web Notification", "Password Database", "Finger", "Ping", "POP3"};
    const auto outcomes = EnterOnEachButton(w.get(), [&](QWidget* button) {
        for (const char* section : sections) {
            Select(*w, section);
            for (int i = 0; i < w->pageTools->count(); ++i)
                if (w->pageTools->isTabVisible(i) && w->pageTools->widget(i)->isAncestorOf(button)) {
                    w->pageTools->setCurrentIndex(i);
                    QApplication::processEvents();
                    return;
                }
        }
    });
    EXPECT_GE(outcomes.size(), 2u * 20);
    ExpectEachButtonPressesItself(outcomes, "tools window");

    // The dialogs the window opens.
    DialogCaption = "Properties";
    InsertMode = false;
    ToolName = "Finger";
    ToolEntry = {"user@localhost", "", false};
    POP3Entry = {"mail.example", "me", "secret", false};
    PasswordEntry = {"Bank", "me", "secret", ""};
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> dialogs = {
        {"host", [&] { return std::make_unique<TfrmInsertToolDefault>(w.get()); }},
        {"POP3 account", [&] { return std::make_unique<TfrmInsertPOP3>(w.get()); }},
        {"password entry", [&] { return std::make_unique<TfrmInsertPasswordKeeper>(w.get()); }},
        {"master password", [&] { return std::make_unique<TfrmSecurity>(w.get()); }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        ExpectEnterPressesEachButtonOf(dialog.get(), name);
    }
}

// X11 repeats a held key as auto-repeated presses and releases: one entry goes, once, on the
// real release, and no warning about a missing selection follows.
TEST_F(ToolsKeys, AHeldDeleteRemovesOneEntry)
{
    auto w = Open();
    QApplication::setActiveWindow(w.get());
    ClearFingerEntries();
    ClearPingEntries();
    for (auto& account : POP3Entries)
        account = {};
    for (int i = 1; i <= 4; ++i) {
        FingerEntries[i] = {"user" + std::to_string(i) + "@localhost", "", false};
        PingEntries[i] = {"host" + std::to_string(i), "", false};
        POP3Entries[i] = {"server" + std::to_string(i), "me", "pw", false};
    }
    TNetToolsPages* pages = w->NetPages();
    pages->cmdFingerRefreshClick();
    pages->cmdPingRefreshClick();
    pages->cmdPOP3RefreshClick();
    struct Case {
        const char* section;
        QTreeWidget* list;
        std::function<int()> count;
    };
    auto used = [](const auto& table, auto isUsed) {
        int n = 0;
        for (const auto& e : table)
            n += isUsed(e) ? 1 : 0;
        return n;
    };
    const Case cases[] = {
        {"Finger", pages->lstvFingerGeneral,
         [&] { return used(FingerEntries, [](const auto& e) { return !e.Host.empty(); }); }},
        {"Ping", pages->lstvPingGeneral,
         [&] { return used(PingEntries, [](const auto& e) { return !e.Host.empty(); }); }},
        {"POP3", pages->lstvPOP3General,
         [&] { return used(POP3Entries, [](const auto& e) { return !e.Server.empty(); }); }},
    };
    for (const auto& c : cases) {
        Select(*w, c.section);
        ASSERT_EQ(c.list->topLevelItemCount(), 4) << c.section;
        c.list->setFocus();
        c.list->setCurrentItem(c.list->topLevelItem(0));
        klom::test::X11HeldKey(c.list, Qt::Key_Delete, klom::test::DeleteText, 5);
        EXPECT_EQ(c.count(), 3) << c.section;
        EXPECT_EQ(c.list->topLevelItemCount(), 3) << c.section;
        EXPECT_TRUE(env.dialogs.shown.empty()) << c.section << ": " << env.dialogs.shown.front().text;
        env.dialogs.shown.clear();
    }
}

// OK over a settings file or a password file that cannot be written: the reason is shown, the
// window stays open and no file holds half of what OK writes; OK again, once the files can be
// written, stores everything.
TEST_F(ToolsKeys, OkThatCannotSaveKeepsTheWindowOpen)
{
    struct Case {
        const char* what;
        const char* reason;
        bool passwordFileWritten; // before the settings failed
    };
    const Case cases[] = {
        {"both files", "password database", false},
        {"the settings file", "The settings file", true},
    };
    const std::string lock = IniPath() + ".lock";
    for (const auto& c : cases) {
        const std::string what = c.what;
        WriteIni("Check_At_Startup=0\n");
        std::filesystem::remove(PasswordFile());
        auto w = Open();
        w->chkCheckAtStartup->setChecked(true);
        PasswordEntries[1] = {"Bank", "me", "secret", ""};
        const std::string before = Ini();
        if (what == "both files")
            env.folders.failSaves = 1000;
        else {
            // No lock to be had: the settings cannot be saved.
            std::filesystem::remove(lock);
            std::filesystem::create_directory(lock);
        }
        env.dialogs.expectMessage(MessageKind::Error, "The options could not be saved.");
        QTest::mouseClick(w->cmdOK, Qt::LeftButton);
        ASSERT_FALSE(env.dialogs.shown.empty()) << what;
        EXPECT_NE(env.dialogs.shown.back().text.find(c.reason), std::string::npos)
            << what << ": " << env.dialogs.shown.back().text;
        EXPECT_TRUE(env.fatalMessages.empty()) << what;
        env.fatalMessages.clear();
        EXPECT_TRUE(w->isVisible()) << what;
        EXPECT_EQ(Ini(), before) << what;
        EXPECT_EQ(std::filesystem::exists(PasswordFile()), c.passwordFileWritten) << what;

        env.folders.failSaves = 0;
        std::filesystem::remove(lock);
        QTest::mouseClick(w->cmdOK, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible()) << what;
        EXPECT_NE(Ini().find("Check_At_Startup=1"), std::string::npos) << what;
        EXPECT_EQ(std::filesystem::file_size(PasswordFile()), 174u) << what;
        env.dialogs.shown.clear();
    }
}
