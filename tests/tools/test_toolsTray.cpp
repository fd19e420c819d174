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

namespace {

class ToolsTray : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        EndProgram = [](int) {};
    }
    void TearDown() override
    {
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
        EXPECT_EQ(Settings.Repeat_Ping, std::string(how) == "OK" ? 1 : 3) << how;
        EXPECT_EQ(Settings.Time_Out, std::string(how) == "OK" ? 2 : 1) << how;
    }
}

} // namespace
