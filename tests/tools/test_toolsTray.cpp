// The tray menu's Tools item: the settings copied to the backup before the window opens, the
// window shown modally with the main window's items off, and the reload after it closes.
#include "KlomTestEnv.h"
#include "untDigital.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untTools.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Drives the main window from start-up, on files laid down in the test's own folders. Start writes
// the settings file, builds the window and runs FormCreate, so whatever a test wants seen at
// start-up must be on disk before it calls Start. The modal Tools window is worked from a timer
// queued ahead of the menu call, because that call returns only once the window has closed. The
// outcome is then read from Settings or from the files.
class ToolsTray : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        EndProgram = [](int) {};
    }
    void TearDown() override
    {
        // Left to the fixture's destructor, the window would go only after the base class's
        // TearDown had run.
        window.reset();
        KlomTest::TearDown();
    }
    TfrmDigital& Start()
    {
        klom::test::KlomTestEnv::writeFile(env.settingsFolder() + "KLOM.ini",
                                           "Version=0.62 (BETA)\nRepeat_Ping=3\n");
        window = std::make_unique<TfrmDigital>();
        EXPECT_TRUE(window->FormCreate());
        return *window;
    }
    std::unique_ptr<TfrmDigital> window;
};

TEST_F(ToolsTray, ToolsOpensTheWindowAndReloadsAfterIt)
{
    TfrmDigital& w = Start();
    // OK comes last because it changes the stored values: the passes before it expect the reload
    // to give the file's Repeat_Ping of 3 and a Time_Out of 1.
    for (const char* how : {"close box", "Cancel", "OK"}) {
        // Changed in memory only: the reload brings back what is stored (or what OK stored).
        Settings.Repeat_Ping = 1;
        Settings.Time_Out = 5;
        bool opened = false, backedUp = false, itemsOff = false;
        QTimer::singleShot(0, [&, how] {
            opened = frmTools && frmTools->isModal() && QApplication::activeModalWidget() == frmTools;
            if (!frmTools)
                return;
            backedUp = SettingsBackup.Repeat_Ping == 1 && SettingsBackup.Time_Out == 5;
            itemsOff = !w.mnuTools->isEnabled() && !w.mnuOptions->isEnabled() && !w.mnuLog->isEnabled() &&
                       !w.mnuAbout->isEnabled();
            frmTools->cboTimeOut->setCurrentIndex(2);
            if (std::string(how) == "OK")
                frmTools->cmdOK->click();
            else if (std::string(how) == "Cancel")
                frmTools->btnCancel->click();
            else
                frmTools->close();
        });
        w.mnuToolsClick();
        EXPECT_TRUE(opened) << how;
        EXPECT_TRUE(backedUp) << how;
        EXPECT_TRUE(itemsOff) << how;
        EXPECT_EQ(frmTools, nullptr);
        EXPECT_TRUE(w.mnuTools->isEnabled());
        // After Cancel the reload's 3 replaces the 1 held in memory; after OK that 1 was itself
        // stored, so the reload finds it again.
        EXPECT_EQ(Settings.Repeat_Ping, std::string(how) == "OK" ? 1 : 3) << how;
        EXPECT_EQ(Settings.Time_Out, std::string(how) == "OK" ? 2 : 1) << how;
    }
}

TEST_F(ToolsTray, StartUpBacksUpThePasswordDatabaseForTheUserAlone)
{
    const std::string logs = env.programFolder() + "Logs/";
    typPasswordKeeperInformation entry;
    entry.Company = "Bank";
    const std::string file = EncodePasswordKeeperRecord(entry);
    klom::test::KlomTestEnv::writeFile(logs + "password.bin", file);
    klom::test::KlomTestEnv::writeFile(logs + "password.bak", "older copy");
    ::chmod((logs + "password.bak").c_str(), 0644);
    ::chmod(logs.c_str(), 0755);
    Start(); // Backup_Log is on by default
    EXPECT_EQ(klom::test::KlomTestEnv::readFile(logs + "password.bak"), file);
    struct stat st {};
    ASSERT_EQ(::stat((logs + "password.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(logs.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
