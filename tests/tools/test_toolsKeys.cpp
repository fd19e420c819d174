// The tools window's keyboard and its OK over files that cannot be written: Enter on each
// button of the window and of its dialogs, the keys of the finger, ping, POP3 and password
// lists as X11 sends them, and OK that keeps the window open when the settings or the password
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

// The finger, ping, POP3 and password lists act once per key press, on the key that was
// pressed: a held Delete removes one entry and warns of nothing, also on a busy machine where
// Qt does not mark X11's repeats, and "." and "-" (Qt's 46 and 45) do nothing.
TEST_F(ToolsKeys, EachListActsOncePerKeyPressOnThePressedKey)
{
    auto w = Open();
    QApplication::setActiveWindow(w.get());
    TNetToolsPages* pages = w->NetPages();
    auto used = [](const auto& table, auto isUsed) {
        int n = 0;
        for (const auto& e : table)
            n += isUsed(e) ? 1 : 0;
        return n;
    };
    auto keyed = [&](const char* section, QTreeWidget* list, std::function<void()> put,
                     std::function<int()> count) {
        return klom::test::KeyedList{section, list,
                                     [&w, section, list, put] {
                                         Select(*w, section);
                                         put();
                                         list->setFocus();
                                         list->setCurrentItem(list->topLevelItem(0));
                                     },
                                     std::move(count)};
    };
    const std::vector<klom::test::KeyedList> cases = {
        keyed(
            "Finger", pages->lstvFingerGeneral,
            [pages] {
                ClearFingerEntries();
                FingerEntries[1] = {"user1@localhost", "", false};
                FingerEntries[2] = {"user2@localhost", "", false};
                pages->cmdFingerRefreshClick();
            },
            [&] { return used(FingerEntries, [](const auto& e) { return !e.Host.empty(); }); }),
        keyed(
            "Ping", pages->lstvPingGeneral,
            [pages] {
                ClearPingEntries();
                PingEntries[1] = {"host1", "", false};
                PingEntries[2] = {"host2", "", false};
                pages->cmdPingRefreshClick();
            },
            [&] { return used(PingEntries, [](const auto& e) { return !e.Host.empty(); }); }),
        keyed(
            "POP3", pages->lstvPOP3General,
            [pages] {
                for (auto& account : POP3Entries)
                    account = {};
                POP3Entries[1] = {"server1", "me", "pw", false};
                POP3Entries[2] = {"server2", "me", "pw", false};
                pages->cmdPOP3RefreshClick();
            },
            [&] { return used(POP3Entries, [](const auto& e) { return !e.Server.empty(); }); }),
        keyed(
            "Password Database", w->lstvPasswordKeeper,
            [&w] {
                for (auto& entry : PasswordEntries)
                    entry = {};
                PasswordEntries[1] = {"Bank", "me", "secret", ""};
                PasswordEntries[2] = {"Shop", "me", "secret", ""};
                w->btnPasswordRefreshClick();
            },
            [&] { return used(PasswordEntries, [](const auto& e) { return !e.Company.empty(); }); }),
    };
    klom::test::ExpectListKeySequences(env.dialogs, cases);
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
