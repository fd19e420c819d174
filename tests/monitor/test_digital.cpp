// The main window: its creation over fixture settings and data folders, the tray menu with
// its default item, enabling rules, Exit, and the settings applied after the options window.
#include "KlomTestEnv.h"
#include "untConfiguration.h"
#include "untDigital.h"
#include "untLCDLabel.h"
#include "untLogFiles.h"
#include "untPasswordDatabase.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untTables.h"
#include "untTrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;
using klom::platform::MessageKind;
using klom::test::KlomTestEnv;

namespace {

// Put in front of other settings, which is why it ends with a line feed. Without this line a start
// over existing settings asks whether to reset them, and that unexpected box would fail the test.
const char* kCurrentVersion = "Version=0.62 (BETA)\n";

class Digital : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        // The real hook would end the test process, so it is replaced by one that notes the exit
        // code. The program goes on running after an "exit", and tests can look at what is left.
        EndProgram = [this](int code) { exitCodes.push_back(code); };
    }
    void TearDown() override
    {
        // The window goes first, while the environment it works with still stands. The hook must
        // then be replaced because it captured this fixture, which is about to be destroyed.
        window.reset();
        EndProgram = [](int) {};
        KlomTest::TearDown();
    }

    std::string dir() { return env.programFolder(); }
    std::string iniPath() { return env.settingsFolder() + "KLOM.ini"; }
    void writeSettings(const std::string& text) { KlomTestEnv::writeFile(iniPath(), text); }
    // Reads through a new TRegIniFile on each call. The default "<absent>" tells a value that
    // isn't stored from one stored as empty text or 0.
    std::string stored(const std::string& name)
    {
        TRegIniFile reg(KLOMRegistryKey);
        return reg.ReadString("", name, "<absent>");
    }

    // A fresh program start over what the folders hold now.
    TfrmDigital& start()
    {
        // The order matters. The old window is destroyed before the new one exists, then the
        // cached settings file and the global Settings are cleared, so nothing of the previous run
        // is carried over except what it wrote to the folders. A reference returned by an earlier
        // start() is dead from here on.
        window.reset();
        ResetRegistryCache();
        Settings = typSettings{};
        window = std::make_unique<TfrmDigital>();
        EXPECT_TRUE(window->FormCreate());
        return *window;
    }

    // One checker cycle with a connection up.
    void connect()
    {
        // The program learns of a connection when its checker timer fires, so the clock is moved
        // on by exactly one interval. The interval comes from Settings, so start() must have run
        // before. A failed ASSERT here ends this helper, not the test.
        env.dialUp.connect("isp1");
        env.clock.advance(Settings.Interval_Call_Checker);
        ASSERT_TRUE(window->Connected());
    }

    // Modes of the call records in Logs/log.bin (88-byte records, Mode at offset 32).
    std::vector<int> callLogModes()
    {
        const std::string bytes = KlomTestEnv::readFile(dir() + "Logs/log.bin");
        std::vector<int> modes;
        // Walks over whole records: a remainder shorter than 88 bytes is left out. The mode is
        // copied with memcpy because a position in a string needn't be aligned for an integer.
        for (std::size_t at = 0; at + 88 <= bytes.size(); at += 88) {
            std::int32_t mode = 0;
            std::memcpy(&mode, bytes.data() + at + 32, 4);
            modes.push_back(mode);
        }
        return modes;
    }

    std::unique_ptr<TfrmDigital> window;
    // One code for each request to end the program, in order: the Exit command gives 0 and a fatal
    // error 1.
    std::vector<int> exitCodes;
};

TEST_F(Digital, FirstRunWritesTheDefaultsWithoutAQuestion)
{
    // No settings file: nothing to reset (the dialog double fails the test on any box).
    ASSERT_FALSE(fs::exists(iniPath()));
    start();
    EXPECT_EQ(stored("Version"), "0.62 (BETA)");
    // The second start finds the version that the first one wrote, so it has no reason to ask
    // either.
    start();
    EXPECT_TRUE(env.dialogs.shown.empty());
}

TEST_F(Digital, SettingsOfAnotherVersionAskOnceAndNoKeepsThem)
{
    // Settings without a recorded version are another version's too.
    for (const char* text : {"Version=0.50\nWindow_Left=120\n", "Window_Left=120\n"}) {
        SCOPED_TRACE(text);
        // Each round replaces the whole file, so the second one starts without a version although
        // the first round stored it.
        writeSettings(text);
        env.dialogs.expectMessage(MessageKind::Confirmation, "Do you want the settings to be reset?", false);
        start();
        // The version is brought up to date even when the answer is no. Without that the question
        // would come back at every start.
        EXPECT_EQ(stored("Version"), "0.62 (BETA)");
        EXPECT_EQ(stored("Window_Left"), "120");
        // The next start asks nothing.
        start();
        EXPECT_EQ(env.dialogs.pending(), 0u);
    }
    EXPECT_EQ(env.dialogs.shown.size(), 2u);
}

TEST_F(Digital, NewVersionResetAnsweredYesDeletesTheOldSettings)
{
    // The reset has to remove three things: plain values, a section of its own and the separate
    // KLOM98.ini. Each gets a value here that would betray an incomplete reset.
    writeSettings("Version=0.50\nWindow_Left=120\n[Costing1]\nChargePerMin=0.1\n");
    KlomTestEnv::writeFile(env.settingsFolder() + "KLOM98.ini", "Window_Left=5\n");
    env.dialogs.expectMessage(MessageKind::Confirmation, "This will not effect your call or auto window log.",
                              true);
    start();
    // The stored value must be gone and not merely set to 0, while the setting in memory takes its
    // default of 0.
    EXPECT_EQ(stored("Window_Left"), "<absent>");
    EXPECT_EQ(Settings.Window_Left, 0);
    EXPECT_FALSE(fs::exists(env.settingsFolder() + "KLOM98.ini"));
    TRegIniFile reg(KLOMRegistryKey);
    EXPECT_FALSE(reg.SectionExists("Costing1"));
}

TEST_F(Digital, ResetQuestionTextHasItsParagraphs)
{
    writeSettings("Version=0.50\n");
    // The expected text is a part of the message that runs across three paragraphs, so the
    // "\n\r\n\r" between them must match character for character.
    env.dialogs.expectMessage(MessageKind::Confirmation,
                              "settings.\n\r\n\rThis will not effect your call or "
                              "auto window log.\n\r\n\rDo you want",
                              false);
    start();
}

TEST_F(Digital, WindowGeometryAndTheHomeOffScreen)
{
    struct Case {
        std::string settings;
        int width, height, left, top;
        bool lights;
        std::string storedLeft;
    };
    // The limits are computed from the actual screen, so the edge cases hold at any resolution.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With the defaults the digits take 9 * 16 = 144 pixels and the frame 6. A left of width - 150
    // makes the sum equal to the width, which already counts as off screen; one pixel less is
    // still inside.
    const std::string edge = std::to_string(screen.width() - 150),
                      inside = std::to_string(screen.width() - 151);
    // The same limit downwards: 22 pixels of digits and 6 of frame make 28, so this position
    // reaches the bottom edge exactly.
    const std::string bottom = std::to_string(screen.height() - 28);
    // At size 2 a cell is 21 pixels wide: 12 characters, the light and the frame give 252 + 21 + 6
    // = 279, and without the light 258. The limit for going home leaves the light out, so a window
    // 166 wide may stand at width - 151.
    const Case cases[] = {
        // Size 2, 12 characters and the light.
        {"Character_Size=2\nNumber_Of_Characters=6\nWindow_Left=100\nWindow_Top=50\n", 279, 35, 100, 50, true,
         "100"},
        // Without the light the window is narrower by one character cell.
        {"Character_Size=2\nNumber_Of_Characters=6\nEnable_TransmitReceive=0\nWindow_Left=100\n", 258, 35,
         100, 0, false, "100"},
        // The defaults: size 1, 9 characters.
        {"", 16 * 9 + 16 + 6, 28, 0, 0, true, "<absent>"},
        {"Character_Size=0\nNumber_Of_Characters=0\n", 11 * 6 + 11 + 6, 21, 0, 0, true, "<absent>"},
        // The digits would reach the right edge (144 + left + 6 >= width): home to 0, 0.
        {"Window_Left=" + edge + "\nWindow_Top=100\n", 166, 28, 0, 0, true, "0"},
        {"Window_Left=" + inside + "\nWindow_Top=100\n", 166, 28, screen.width() - 151, 100, true, inside},
        // ... or the bottom edge (22 + top + 6 >= height).
        {"Window_Left=10\nWindow_Top=" + bottom + "\n", 166, 28, 0, 0, true, "0"},
    };
    for (const auto& c : cases) {
        writeSettings(std::string(kCurrentVersion) + c.settings);
        TfrmDigital& w = start();
        EXPECT_EQ(w.width(), c.width) << c.settings;
        EXPECT_EQ(w.height(), c.height) << c.settings;
        EXPECT_EQ(w.Placement().Left(), c.left) << c.settings;
        EXPECT_EQ(w.Placement().Top(), c.top) << c.settings;
        EXPECT_EQ(w.pos(), QPoint(c.left, c.top)) << c.settings;
        EXPECT_EQ(w.lcdLights->isVisibleTo(&w), c.lights) << c.settings;
        // Going home also writes the 0 back to the settings. When no position was stored and none
        // had to be corrected, nothing is written and the value stays absent.
        EXPECT_EQ(stored("Window_Left"), c.storedLeft) << c.settings;
        // The LCD stands inside the 3-pixel frame; the light before it.
        EXPECT_EQ(w.lcdDigital->y(), 3);
        // The light takes its own width and a gap of one pixel, so the LCD starts at 3 + width +
        // 1, or right at the frame when the light is off.
        EXPECT_EQ(w.lcdDigital->x(), c.lights ? 3 + w.lcdLights->width() + 1 : 3) << c.settings;
        // The setting counts the characters beyond the first six: the default of 3 gives 9, and 6
        // gives 12.
        EXPECT_EQ(w.lcdDigital->noOfChars(), Settings.Number_Of_Characters + 6);
    }
}

TEST_F(Digital, IdleLookAtStart)
{
    writeSettings(kCurrentVersion);
    TfrmDigital& w = start();
    EXPECT_EQ(w.trayGeneral->hint(), "KLOM - [Not Connected]");
    EXPECT_EQ(w.trayGeneral->iconName(), "normal");
    EXPECT_TRUE(w.trayGeneral->visible());
    EXPECT_EQ(w.lcdDigital->caption().trimmed(), "NO CALL");
    EXPECT_EQ(w.lcdLights->caption(), QString(QChar(char16_t(kLightNone))));
    // Shown at start with "Always" (the default).
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Placement().DigitalDisplayShown());
    EXPECT_FALSE(w.trayMail->visible());
    EXPECT_FALSE(w.trayUpdate->visible());
    EXPECT_EQ(w.trayUpdate->hint(), "A new version of KLOM is available");

    // With these two settings neither the LCD window nor the tray icon is shown after a start.
    writeSettings(std::string(kCurrentVersion) + "Show_Digital_Display=1\nHide_Tray_Icon=1\n");
    TfrmDigital& hidden = start();
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_FALSE(hidden.trayGeneral->visible());
}

TEST_F(Digital, DataFilesMoveIntoLogs)
{
    writeSettings(kCurrentVersion);
    const std::string d = dir();
    // Each file holds its own name as its content, so a file that was moved or renamed can be
    // traced: Logs/awlog.046 must still contain "awlog.bin".
    for (const char* name :
         {"password.bin", "log.txt", "awlog.bin", "notify.bin", "notify.bak", "readme.txt"})
        KlomTestEnv::writeFile(d + name, name);
    KlomTestEnv::writeFile(d + "Logs/page1.htm", "<html>");
    KlomTestEnv::writeFile(d + "Logs/keep.html", "<html>");
    start();
    EXPECT_TRUE(fs::exists(d + "Logs/password.bin"));
    EXPECT_TRUE(fs::exists(d + "Logs/log.txt"));
    EXPECT_TRUE(fs::exists(d + "Logs/notify.bin"));
    EXPECT_TRUE(fs::exists(d + "Logs/notify.bak"));
    // The old auto-window log is kept aside as awlog.046, which moves too.
    EXPECT_EQ(KlomTestEnv::readFile(d + "Logs/awlog.046"), "awlog.bin");
    EXPECT_FALSE(fs::exists(d + "Logs/awlog.bin"));
    EXPECT_FALSE(fs::exists(d + "awlog.bin"));
    EXPECT_FALSE(fs::exists(d + "password.bin"));
    // The move takes known data files and not everything in the folder: readme.txt stays where it
    // is. In Logs the start deletes the .htm page but leaves the .html one.
    EXPECT_TRUE(fs::exists(d + "readme.txt"));
    EXPECT_FALSE(fs::exists(d + "Logs/page1.htm"));
    EXPECT_TRUE(fs::exists(d + "Logs/keep.html"));
}

TEST_F(Digital, AnOldLayoutCallLogJoinsTheCurrentOneAndTheLogsAreTheUsersAlone)
{
    // Backup and compaction are both on so that all the files a start can derive from the logs,
    // .bak and .cmp, are created and their permissions can be checked further down.
    writeSettings(std::string(kCurrentVersion) + "Backup_Log=1\nCompact_Call_Log=1\n");
    const std::string d = dir();
    fs::remove_all(d + "Logs");
    auto call = [](double start, const char* name) {
        typCallLogInformation r;
        r.Start = start;
        r.Finish = start + 0.01;
        r.Connectoid_Name = name;
        return EncodeCallRecord(r);
    };
    // The old call has the earlier date but is expected after the two current ones: the old file's
    // records are appended as they are and not sorted in.
    const std::string current = call(36100, "new1") + call(36101, "new2");
    const std::string old = call(36000, "old1");
    KlomTestEnv::writeFile(d + "Logs/log.bin", current);
    fs::permissions(d + "Logs", fs::perms::owner_all);
    KlomTestEnv::writeFile(d + "log.bin", old);
    start();
    EXPECT_EQ(KlomTestEnv::readFile(d + "Logs/log.bin"), current + old) << "no call of either log is lost";
    EXPECT_FALSE(fs::exists(d + "log.bin"));
    EXPECT_EQ(KlomTestEnv::readFile(d + "Logs/log.bak"), current + old);
    // The old log was removed when it was joined, so a further start must not append its call
    // again.
    start();
    EXPECT_EQ(KlomTestEnv::readFile(d + "Logs/log.bin"), current + old);

    // A first start makes the folder for the user alone, and every file in it.
    fs::remove_all(d + "Logs");
    start();
    const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(d + "Logs"), fs::perms::owner_all);
    connect();
    // A whole call, from connecting to dropping the line, makes the program create log.bin itself,
    // so the permissions seen below are the ones it chose.
    env.dialUp.dropAll();
    env.clock.advance(Settings.Interval_Call_Checker);
    ASSERT_EQ(callLogModes(), std::vector<int>{0});
    const auto privateFile = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(mode(d + "Logs/log.bin"), privateFile);
    typAutoWindowLogInformation handled;
    handled.Date_Time = 36000;
    // A backup of the auto-window log is made when that log exists and holds a proper record, so
    // one is written before the next start.
    KlomTestEnv::writeFile(d + "Logs/awlog.bin", EncodeAutoWindowRecord(handled));
    start();
    EXPECT_EQ(mode(d + "Logs/log.bak"), privateFile);
    EXPECT_EQ(mode(d + "Logs/awlog.bak"), privateFile);
    EXPECT_EQ(mode(d + "Logs/log.cmp"), privateFile);
}

TEST_F(Digital, BackupsOfTheFilesThatExist)
{
    struct Case {
        const char* settings;
        bool logBak, awlogBak, passwordBak;
    };
    // Only log.bin is written in each round, so the other two backups must be missing even with
    // the backup switched on: a file that doesn't exist gets no backup.
    const Case cases[] = {
        {"Backup_Log=1\n", true, false, false},
        {"Backup_Log=0\n", false, false, false},
    };
    typCallLogInformation call;
    call.Start = 36000;
    call.Finish = 36000.01;
    const std::string log = EncodeCallRecord(call);
    for (const auto& c : cases) {
        fs::remove_all(dir() + "Logs");
        // Compaction is off, so the log isn't rewritten at the start and its backup can be
        // compared with the original bytes.
        writeSettings(std::string(kCurrentVersion) + c.settings + "Compact_Call_Log=0\n");
        KlomTestEnv::writeFile(dir() + "Logs/log.bin", log);
        start();
        EXPECT_EQ(fs::exists(dir() + "Logs/log.bak"), c.logBak) << c.settings;
        EXPECT_EQ(fs::exists(dir() + "Logs/awlog.bak"), c.awlogBak) << c.settings;
        EXPECT_EQ(fs::exists(dir() + "Logs/password.bak"), c.passwordBak) << c.settings;
        if (c.logBak) {
            EXPECT_EQ(KlomTestEnv::readFile(dir() + "Logs/log.bak"), log);
        }
    }
}

TEST_F(Digital, ABackupFollowsTheUsersChangesButNoDamagedFile)
{
    writeSettings(std::string(kCurrentVersion) + "Backup_Log=1\nCompact_Call_Log=0\n");
    const std::string logs = dir() + "Logs/";
    const auto entry = [](const char* company) {
        typPasswordKeeperInformation e;
        e.Company = company;
        e.UserName = "user";
        e.Password = "secret";
        return EncodePasswordKeeperRecord(e);
    };
    const std::string two = entry("Bank") + entry("Mail");
    // Two records of 174 bytes each. The damaged variants below are built on this size.
    ASSERT_EQ(two.size(), 348u);
    typAutoWindowLogInformation handled;
    handled.Date_Time = 36000;
    handled.Entry = "Connect To";
    const std::string window = EncodeAutoWindowRecord(handled);
    // Emptied, cut and overwritten files.
    for (const std::string& damaged : {std::string(), two.substr(0, 100), std::string(348, '\xFF')}) {
        SCOPED_TRACE(damaged.size());
        KlomTestEnv::writeFile(logs + "password.bak", two);
        KlomTestEnv::writeFile(logs + "password.bin", damaged);
        KlomTestEnv::writeFile(logs + "awlog.bak", window + window);
        KlomTestEnv::writeFile(logs + "awlog.bin", damaged.substr(0, 183));
        start();
        EXPECT_EQ(KlomTestEnv::readFile(logs + "password.bak"), two);
        EXPECT_EQ(KlomTestEnv::readFile(logs + "awlog.bak"), window + window);
    }
    // The user removes the first entry in the password keeper (the start loaded both) and
    // saves: the next start's backup no longer holds it.
    KlomTestEnv::writeFile(logs + "password.bin", two);
    start();
    // The first entry of the file is at index 1. Deleting it must leave "Mail" there, which is
    // checked after each of the starts below.
    ASSERT_EQ(PasswordEntries[1].Company, "Bank");
    DeletePasswordEntry(1);
    WritePasswordDatabase(logs + "password.bin");
    const std::string one = KlomTestEnv::readFile(logs + "password.bin");
    // The file is now half as long, like a damaged one, but it holds a whole valid record. The
    // backup must therefore follow it: a shorter file by itself is no sign of damage.
    ASSERT_EQ(one.size(), 174u);
    // Two starts, so that the new backup is seen to last and the removed entry doesn't come back
    // from an older copy.
    for (int run = 0; run < 2; ++run) {
        start();
        EXPECT_EQ(KlomTestEnv::readFile(logs + "password.bak"), one) << run;
        EXPECT_EQ(PasswordEntries[1].Company, "Mail");
    }
}

TEST_F(Digital, AnOldPasswordFileBesideTheProgramNeverReplacesTheCurrentOne)
{
    writeSettings(kCurrentVersion);
    const std::string d = dir();
    const auto file = [](const char* company) {
        typPasswordKeeperInformation e;
        e.Company = company;
        return EncodePasswordKeeperRecord(e);
    };
    KlomTestEnv::writeFile(d + "Logs/password.bin", file("Newer"));
    KlomTestEnv::writeFile(d + "password.bin", file("Older"));
    // When both places hold a password file, the one in Logs wins and the other is kept under a
    // new name. The user is told where, so the message must contain the path.
    env.dialogs.expectMessage(MessageKind::Information, "has been kept as " + d + "Logs/password.bin.old.");
    start();
    EXPECT_EQ(PasswordEntries[1].Company, "Newer");
    EXPECT_EQ(KlomTestEnv::readFile(d + "Logs/password.bin"), file("Newer"));
    EXPECT_EQ(KlomTestEnv::readFile(d + "Logs/password.bin.old"), file("Older"));
    EXPECT_FALSE(fs::exists(d + "password.bin"));
    // Said once: the next start finds nothing to say (an unexpected message fails the test).
    start();
    EXPECT_EQ(env.dialogs.shown.size(), 1u);
    EXPECT_EQ(KlomTestEnv::readFile(d + "Logs/password.bin.old"), file("Older"));
}

TEST_F(Digital, TheSettingsAndTheLogsAreTheUsersAloneFromTheStart)
{
    writeSettings(std::string(kCurrentVersion) + "Password=secret\n");
    const auto mode = [](const std::string& path) {
        return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
    };
    ::chmod(env.settingsFolder().c_str(), 0755);
    ::chmod(iniPath().c_str(), 0644);
    ::chmod((dir() + "Logs").c_str(), 0755);
    // The folders and the settings file were opened to other users just before, so the start has
    // to tighten what already exists and not merely create new files properly.
    start();
    EXPECT_EQ(mode(env.settingsFolder()), 0700u);
    EXPECT_EQ(mode(iniPath()), 0600u);
    EXPECT_EQ(mode(dir() + "Logs"), 0700u);

    // The logs folder made again at a call's end, should it have gone meanwhile, is the user's too.
    const mode_t umaskWas = ::umask(022);
    // With a umask of 022 a folder made with the usual rights would come out as 0755. Finding 0700
    // below therefore shows that the rights are set on purpose and don't come from the user's
    // umask.
    fs::remove_all(dir() + "Logs");
    connect();
    env.dialUp.dropAll();
    env.clock.advance(Settings.Interval_Call_Checker);
    ::umask(umaskWas);
    EXPECT_EQ(callLogModes(), std::vector<int>{0});
    EXPECT_EQ(mode(dir() + "Logs"), 0700u);
}

TEST_F(Digital, LeftOverCheckpointIsLoggedOnceAsRecovered)
{
    // These values are the trace that a running call leaves in the settings. A start that finds
    // them with no line up takes the call as cut short by the end of the program.
    writeSettings(std::string(kCurrentVersion) +
                  "Last_Call_Start=01/06/01 11:00:00\nLast_Call_Finish=01/06/01 11:30:00\n"
                  "Last_Data_Transfer=5000\nLast_Connectoid_Name=isp1\nLast_Connect_Speed=33600\n");
    start();
    // Mode 4 marks a call recovered from a checkpoint; a call that was seen to end has mode 0.
    EXPECT_EQ(callLogModes(), std::vector<int>{4});
    EXPECT_EQ(stored("Last_Call_Start"), "<absent>");
    // The checkpoint is deleted once it has been logged. If it stayed, each start would add the
    // same call again.
    start();
    EXPECT_EQ(callLogModes(), std::vector<int>{4});
}

TEST_F(Digital, UnsupportedSystemEndsBeforeAnyChange)
{
    writeSettings("Version=0.50\n");
    // The version in the settings is an old one on purpose: if the check of the system came later,
    // the reset question would appear and the file would change. The window is made directly
    // because start() expects FormCreate to succeed.
    klom::platform::services().windows9xVersion = 0;
    env.dialogs.expectMessage(MessageKind::Error, "KLOM is designed for Windows 95 or Windows 98 only.");
    window = std::make_unique<TfrmDigital>();
    EXPECT_FALSE(window->FormCreate());
    EXPECT_EQ(KlomTestEnv::readFile(iniPath()), "Version=0.50\n");
}

TEST_F(Digital, DefaultMenuItemAndDoubleClick)
{
    struct Case {
        int setting;
        const char* item; // objectName, empty for none
    };
    const Case cases[] = {{0, "mnuOptions"},
                          {1, "mnuTools"},
                          {2, "mnuLog"},
                          {3, "mnuCheckForMail"},
                          {4, "mnuDisableAutoWindows"},
                          {5, "mnuIPAddress"},
                          {6, "mnuHangUp"},
                          // A number of no item reads as the default.
                          {7, "mnuOptions"},
                          {-1, "mnuOptions"}};
    for (const auto& c : cases) {
        writeSettings(std::string(kCurrentVersion) + "Default_Menu=" + std::to_string(c.setting) + "\n");
        TfrmDigital& w = start();
        QAction* def = w.popupTray->defaultAction();
        EXPECT_EQ(def ? def->objectName().toStdString() : std::string(), c.item) << c.setting;
        // Exactly the default item is bold. A menu without a default would have to show no bold
        // item at all.
        for (QAction* a : w.popupTray->actions())
            EXPECT_EQ(a->font().bold(), def && a == def) << c.setting << " " << a->objectName().toStdString();
    }
}

TEST_F(Digital, DoubleClickRunsTheDefaultCommandUnderItsOwnConditions)
{
    // IP Address: outside a call nothing; during a call the address.
    writeSettings(std::string(kCurrentVersion) + "Default_Menu=5\n");
    TfrmDigital& w = start();
    w.trayGeneralDblClick();
    EXPECT_TRUE(env.dialogs.shown.empty());
    // The address is set before the connection, so it is there when the checker finds the line up.
    env.dialUp.address = "10.1.2.3";
    connect();
    env.dialogs.expectMessage(
        MessageKind::Information,
        "Your current IP Address is :-\n\r\n\r10.1.2.3\n\r\n\r(This information is also "
        "available if you hover the cursor over the KLOM tray icon.)");
    w.trayGeneralDblClick();

    // Hang Up: outside a call nothing; during a call every connection is hung up.
    writeSettings(std::string(kCurrentVersion) + "Default_Menu=6\n");
    TfrmDigital& h = start();
    // The line of the first part is still up and the new window hasn't run a checker cycle yet. It
    // is dropped, and the list of hang-ups emptied, so that the double click really happens
    // outside a call.
    env.dialUp.dropAll();
    env.dialUp.hangUps.clear();
    h.trayGeneralDblClick();
    EXPECT_TRUE(env.dialUp.hangUps.empty());
    connect();
    h.trayGeneralDblClick();
    EXPECT_EQ(env.dialUp.hangUps.size(), 1u);
    // Hanging up drops the line, but the window takes notice at its next checker cycle, so the
    // clock has to move before Connected() is asked.
    env.clock.advance(Settings.Interval_Call_Checker);
    EXPECT_FALSE(h.Connected());

    // Disable Auto Windows: toggles its mark, only during a call.
    writeSettings(std::string(kCurrentVersion) + "Default_Menu=4\n");
    TfrmDigital& d = start();
    d.trayGeneralDblClick();
    EXPECT_FALSE(d.mnuDisableAutoWindows->isChecked());
    connect();
    d.trayGeneralDblClick();
    EXPECT_TRUE(d.mnuDisableAutoWindows->isChecked());
    d.trayGeneralDblClick();
    EXPECT_FALSE(d.mnuDisableAutoWindows->isChecked());
}

TEST_F(Digital, EnablingRulesAcrossIdleCallAndAnOpenWindow)
{
    writeSettings(std::string(kCurrentVersion) + "Intelligent_Display=1\n");
    TfrmDigital& w = start();
    // Packs the whole state into one text: a digit for each of the ten items in the order listed,
    // then whether the auto-hide timer runs. "1111100001 hide" means that the four items from
    // Check For Mail to Hang Up are off and the timer is on.
    auto states = [&] {
        std::string s;
        for (QAction* a : {w.mnuAbout, w.mnuHelp, w.mnuOptions, w.mnuTools, w.mnuLog, w.mnuCheckForMail,
                           w.mnuDisableAutoWindows, w.mnuIPAddress, w.mnuHangUp, w.mnuExit})
            s += a->isEnabled() ? '1' : '0';
        return s + (w.timerAutoHide->enabled() ? " hide" : " -");
    };
    EXPECT_EQ(states(), "1111100001 hide");
    connect();
    EXPECT_EQ(states(), "1111111111 hide");
    // A window of the four open (the About box, the options window...).
    w.SetWindowMenuItemsEnabled(false);
    w.SetAutoHideEnabled(false);
    EXPECT_EQ(states(), "0100011111 -");
    // The commands of disabled items do nothing.
    w.mnuAboutClick();
    w.mnuOptionsClick();
    w.SetWindowMenuItemsEnabled(true);
    w.SetAutoHideEnabled(true);
    EXPECT_EQ(states(), "1111111111 hide");
    env.dialUp.dropAll();
    env.clock.advance(Settings.Interval_Call_Checker);
    EXPECT_EQ(states(), "1111100001 hide");

    // The auto-hide timer comes back only when the intelligent display is on.
    Settings.Intelligent_Display = 0;
    w.SetAutoHideEnabled(false);
    w.SetAutoHideEnabled(true);
    EXPECT_FALSE(w.timerAutoHide->enabled());
}

TEST_F(Digital, MenuCaptionsInOrder)
{
    writeSettings(kCurrentVersion);
    TfrmDigital& w = start();
    // The ampersand marks the access key, so the comparison also pins the keys, and a separator is
    // written as a dash.
    QStringList captions;
    for (QAction* a : w.popupTray->actions())
        captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(
        captions.join("|").toStdString(),
        "&About|&Help|-|&Options|&Tools|&Logs|-|&Check For Mail|&Disable Auto Windows|&IP Address|&Hang "
        "Up|-|E&xit");
}

TEST_F(Digital, OptionsOpenModallyThenTheSettingsAreReloadedAndApplied)
{
    writeSettings(std::string(kCurrentVersion) + "Intelligent_Display=1\n");
    TfrmDigital& w = start();
    bool itemsOff = false, autoHideOff = false, opened = false;
    // Opening the options blocks until the window closes, so this is queued beforehand and runs
    // inside the modal loop. That is the one moment at which the disabled items and the stopped
    // timer can be seen.
    QTimer::singleShot(0, [&] {
        auto* options = qobject_cast<TfrmConfiguration*>(QApplication::activeModalWidget());
        opened = options != nullptr;
        itemsOff = !w.mnuAbout->isEnabled() && !w.mnuOptions->isEnabled() && !w.mnuLog->isEnabled() &&
                   !w.mnuTools->isEnabled();
        autoHideOff = !w.timerAutoHide->enabled();
        if (!options)
            return;
        // Index 6 is stored as 6 and gives 6 + 6 = 12 characters on the LCD. The click on OK then
        // ends the modal loop and lets mnuOptionsClick go on to reload the settings.
        options->cboNumberOfCharacters->setCurrentIndex(6);
        options->btnOK->click();
    });
    w.mnuOptionsClick();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(itemsOff);
    EXPECT_TRUE(autoHideOff);
    EXPECT_EQ(stored("Number_Of_Characters"), "6");
    EXPECT_EQ(w.lcdDigital->noOfChars(), 12) << "the LCD window takes the new width at once";
    EXPECT_TRUE(w.mnuOptions->isEnabled());
    EXPECT_TRUE(w.timerAutoHide->enabled());

    // The default Default_Menu: a double click opens the options too.
    QTimer::singleShot(0, [&] {
        if (auto* options = qobject_cast<TfrmConfiguration*>(QApplication::activeModalWidget()))
            options->btnCancel->click();
        else
            opened = false;
    });
    w.trayGeneralDblClick();
    EXPECT_TRUE(opened);
}

TEST_F(Digital, LogsWindowOpensModallyWithTheItemsOff)
{
    writeSettings(std::string(kCurrentVersion) + "Intelligent_Display=1\n");
    TfrmDigital& w = start();
    bool itemsOff = false, autoHideOff = false, opened = false;
    // As with the options, the check runs inside the modal loop. Closing with reject() is needed
    // for mnuLogClick to return at all.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        opened = dialog != nullptr;
        itemsOff = !w.mnuAbout->isEnabled() && !w.mnuOptions->isEnabled() && !w.mnuLog->isEnabled() &&
                   !w.mnuTools->isEnabled();
        autoHideOff = !w.timerAutoHide->enabled();
        if (dialog)
            dialog->reject();
    });
    w.mnuLogClick();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(itemsOff);
    EXPECT_TRUE(autoHideOff);
    EXPECT_TRUE(w.mnuLog->isEnabled());
    EXPECT_TRUE(w.timerAutoHide->enabled());
}

TEST_F(Digital, ExitDuringACall)
{
    writeSettings(kCurrentVersion);
    TfrmDigital& w = start();
    connect();
    // Lets the call go on for three more checker cycles, so the exit comes in the middle of a call
    // and not at its very start.
    env.clock.advance(Settings.Interval_Call_Checker * 3);
    env.dialogs.expectMessage(MessageKind::Confirmation, "Are you sure you want to exit KLOM during a call?",
                              false);
    w.mnuExitClick();
    EXPECT_TRUE(exitCodes.empty());
    // After a no everything must run on: the checker timer is still active and no exit code was
    // noted.
    EXPECT_TRUE(w.CallMonitor().timerChecker->enabled());

    env.dialogs.expectMessage(MessageKind::Confirmation, "Are you sure you want to exit KLOM during a call?",
                              true);
    w.mnuExitClick();
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_TRUE(callLogModes().empty()) << "nothing is logged at the exit itself";

    // The next start, with the line still up, goes on with the same call: nothing is logged
    // as recovered, and the whole call is logged once when the line drops.
    start();
    EXPECT_TRUE(callLogModes().empty());
    env.clock.advance(Settings.Interval_Call_Checker);
    EXPECT_TRUE(window->Connected());
    env.dialUp.dropAll();
    env.clock.advance(Settings.Interval_Call_Checker);
    // One record with mode 0 and none with mode 4: the call was neither split at the restart nor
    // recovered.
    EXPECT_EQ(callLogModes(), std::vector<int>{0});
}

// A message box at the start (here the compaction's warning about a foreign call log) runs the
// event loop while the user reads it. A restart during a call then goes on with the same call
// all the same: no checker cycle takes the line for a new call and writes its checkpoint over
// the one the previous run left before the start has looked at it.
TEST_F(Digital, ARestartDuringACallWithAMessageAtTheStartStillLogsOneWholeCall)
{
    // Behaves like the usual dialog double, but lets time pass while a warning is shown, so timers
    // that were started too early would fire in the middle of FormCreate.
    struct LingeringDialogs : klom::fake::FakeDialogs {
        klom::fake::FakeClock* clock = nullptr;
        bool message(MessageKind kind, const std::string& text, const std::string& caption) override
        {
            // The user reads the box for a while; the timers fire meanwhile.
            if (clock && kind == MessageKind::Warning)
                clock->advance(5000);
            return FakeDialogs::message(kind, text, caption);
        }
    };
    writeSettings(kCurrentVersion);
    TfrmDigital& w = start();
    connect();
    env.clock.advance(Settings.Interval_Call_Checker * 10);
    // Kept for the end of the test: the start time logged there must be the one in this
    // checkpoint, not the time of the restart.
    const auto first = ReadCallCheckpoint();
    ASSERT_TRUE(first.has_value());
    env.dialogs.expectMessage(MessageKind::Confirmation, "Are you sure you want to exit KLOM during a call?",
                              true);
    w.mnuExitClick();

    // A call log of foreign records, which the compaction warns about at every start.
    const std::size_t foreign = 4;
    // Replaces the log with 4 * 88 = 352 bytes that aren't call records. Their length fits whole
    // records, so it is the content that draws the warning, and the real record must follow at
    // offset 352.
    KlomTestEnv::writeFile(dir() + "Logs/log.bin", std::string(foreign * 88, '\xFF'));
    LingeringDialogs lingering;
    lingering.clock = &env.clock;
    lingering.expectMessage(MessageKind::Warning, "does not look like a call log");
    // The other double is put in for this one start. It must be taken out again before the test
    // ends, because it is a local variable and the services keep a pointer to it.
    klom::platform::services().dialogs = &lingering;
    start();
    klom::platform::services().dialogs = &env.dialogs;
    EXPECT_TRUE(lingering.unexpected.empty());
    EXPECT_EQ(lingering.pending(), 0u);
    env.clock.advance(Settings.Interval_Call_Checker);
    ASSERT_TRUE(window->Connected());
    env.dialUp.dropAll();
    env.clock.advance(Settings.Interval_Call_Checker);

    const std::string bytes = KlomTestEnv::readFile(dir() + "Logs/log.bin");
    ASSERT_EQ(bytes.size(), (foreign + 1) * 88) << "one record for the whole call, none recovered";
    // The values to begin with can't be mistaken for the expected ones. The new record begins at
    // 352, with the start in its first 8 bytes and the mode at 352 + 32 = 384.
    std::int32_t mode = -1;
    double start = 0.0;
    std::memcpy(&start, bytes.data() + foreign * 88, 8);
    std::memcpy(&mode, bytes.data() + foreign * 88 + 32, 4);
    EXPECT_EQ(mode, 0);
    EXPECT_DOUBLE_EQ(start, first->Start);
}

TEST_F(Digital, ExitOutsideACallAsksNothing)
{
    writeSettings(kCurrentVersion);
    TfrmDigital& w = start();
    w.mnuExitClick();
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(Digital, SettingsAppliedAfterTheOptionsWindow)
{
    // Each case starts with the same settings, changes the stored ones behind the running window's
    // back, as the options window does, and checks what ReloadAfterOptions makes of them. With
    // inCall set, a connection is up when the change comes.
    struct Case {
        const char* name;
        bool inCall;
        const char* change; // written to the store as the options window would
        std::function<void(TfrmDigital&, Digital&)> check;
    };
    const Case cases[] = {
        {"default item", false, "Default_Menu=2\n",
         [](TfrmDigital& w, Digital&) { EXPECT_EQ(w.popupTray->defaultAction(), w.mnuLog); }},
        {"characters resize at once", false, "Number_Of_Characters=6\nCharacter_Size=2\n",
         [](TfrmDigital& w, Digital&) {
             // The same sum as at a fresh start: 12 cells of 21 pixels, the light and the frame
             // give 279, so the window is resized without a restart.
             EXPECT_EQ(w.width(), 279);
             EXPECT_EQ(w.height(), 35);
             EXPECT_EQ(w.lcdDigital->noOfChars(), 12);
             EXPECT_EQ(w.lcdLights->pixelSize(), TPixelSize::pix3x3);
         }},
        {"lights off", false, "Enable_TransmitReceive=0\n",
         [](TfrmDigital& w, Digital&) {
             EXPECT_FALSE(w.lcdLights->isVisibleTo(&w));
             // The defaults without the light: 9 * 16 + 6 = 150.
             EXPECT_EQ(w.width(), 150);
         }},
        {"tray icon hidden during a call", true, "Hide_Tray_Icon=1\n",
         [](TfrmDigital& w, Digital&) { EXPECT_FALSE(w.trayGeneral->visible()); }},
        {"auto-hide on", false, "Intelligent_Display=3\nInterval_Auto_Hide=250\n",
         [](TfrmDigital& w, Digital&) {
             EXPECT_TRUE(w.timerAutoHide->enabled());
             EXPECT_EQ(w.timerAutoHide->interval(), 250);
         }},
        {"auto-hide off again", false, "Intelligent_Display=0\n",
         [](TfrmDigital& w, Digital&) { EXPECT_FALSE(w.timerAutoHide->enabled()); }},
        {"auto-hide off with Never", false, "Intelligent_Display=3\nShow_Digital_Display=2\n",
         [](TfrmDigital& w, Digital&) { EXPECT_FALSE(w.timerAutoHide->enabled()); }},
        {"home during a call", true, "Window_Left=200\nWindow_Top=300\n",
         [](TfrmDigital& w, Digital&) {
             // A new home moves the window at once during a call. The next case makes the same
             // change between calls and expects the window to stay at 0, 0.
             EXPECT_EQ(w.pos(), QPoint(200, 300));
             EXPECT_TRUE(w.isVisible());
         }},
        {"home between calls stays put", false, "Window_Left=200\nWindow_Top=300\n",
         [](TfrmDigital& w, Digital&) { EXPECT_EQ(w.pos(), QPoint(0, 0)); }},
        {"check mark", true, "Disable_AutoWindows=1\n",
         [](TfrmDigital& w, Digital&) { EXPECT_TRUE(w.mnuDisableAutoWindows->isChecked()); }},
        {"call-length limit to restore", true, "Auto_Disconnect=30\n",
         [](TfrmDigital& w, Digital&) { EXPECT_EQ(w.CallMonitor().SavedAutoDisconnect, 30); }},
        {"checker interval", false, "Interval_Call_Checker=5000\n",
         [](TfrmDigital& w, Digital&) { EXPECT_EQ(w.CallMonitor().timerChecker->interval(), 5000); }},
    };
    for (const auto& c : cases) {
        writeSettings(std::string(kCurrentVersion) + "Intelligent_Display=1\n");
        TfrmDigital& w = start();
        if (c.inCall)
            connect();
        {
            // The block ends the life of the registry object before the settings are reloaded, so
            // the window reads what has been written.
            TRegIniFile reg(KLOMRegistryKey);
            std::string text = c.change;
            // Takes the text apart line by line. For "Default_Menu=2\n" the equals sign is at 12
            // and the line feed at 14, so the value is the one character at 13 and the next line
            // begins at 15, the end. Each change must end with a line feed: without one, at would
            // wrap round to 0 and the loop would not end.
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t eq = text.find('=', at), nl = text.find('\n', at);
                reg.WriteString("", text.substr(at, eq - at), text.substr(eq + 1, nl - eq - 1));
                at = nl + 1;
            }
        }
        w.ReloadAfterOptions();
        SCOPED_TRACE(c.name);
        c.check(w, *this);
        // Drops the line so that the next case begins outside a call.
        env.dialUp.dropAll();
    }
}

TEST_F(Digital, FatalErrorMessageAndEnd)
{
    writeSettings(kCurrentVersion);
    start();
    env.dialogs.expectMessage(MessageKind::Error,
                              "A fatal error has occurred :-\n\r\n\rrange error\n\r\n\rv0.62 "
                              "(BETA)\n\r\n\rPlease e-mail ");
    HandleFatalException("range error");
    // A fatal error ends the program with 1, where the Exit command gives 0.
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    const std::string text = FatalErrorText("x");
    EXPECT_NE(text.find(" Ideally send a screenshot"), std::string::npos);
    EXPECT_NE(text.find("\n\r\n\rPlease ensure you include your regional settings"), std::string::npos);
}

TEST_F(Digital, UnreadableSettingsReachTheFatalHandler)
{
    // A settings file that cannot be read ends the program through the handler.
    fs::create_directories(iniPath());
    env.dialogs.expectMessage(MessageKind::Error, "A fatal error has occurred :-");
    // Not through start(), since FormCreate is expected to throw. The catch passes the error's
    // text on to the handler, which shows the message and ends the program.
    window = std::make_unique<TfrmDigital>();
    try {
        window->FormCreate();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        HandleFatalException(e.what());
    }
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

} // namespace

namespace {

TEST_F(Digital, BetweenCallsOnlyTheCheckerAndAutoHideWake)
{
    writeSettings(kCurrentVersion);
    start();
    // The count covers all timers on the fake clock: just the checker while idle, and the
    // auto-hide timer as the second one when the intelligent display is on.
    EXPECT_EQ(env.clock.activeTimers(), 1);
    writeSettings(std::string(kCurrentVersion) + "Intelligent_Display=2\n");
    start();
    EXPECT_EQ(env.clock.activeTimers(), 2);
    // After a call the call timers are off again.
    connect();
    env.dialUp.dropAll();
    env.clock.advance(Settings.Interval_Call_Checker);
    // Back to the count from before the call, so a timer that a call starts and doesn't stop would
    // be noticed here.
    EXPECT_EQ(env.clock.activeTimers(), 2);
}

} // namespace

namespace {

TEST_F(Digital, AutoWindowsRunDuringACallUnlessSwitchedOff)
{
    struct Case {
        const char* settings;
        bool markAfterConnect; // the user ticks Disable Auto Windows during the call
        bool closed;
    };
    // The three ways through: auto windows on, switched off in the settings, and switched off from
    // the menu once the call is up. In the last case the timer has already been started, so the
    // mark must still be respected.
    const Case cases[] = {
        {"", false, true},
        {"Disable_AutoWindows=1\n", false, false},
        {"", true, false},
    };
    for (const auto& c : cases) {
        writeSettings(std::string(kCurrentVersion) + c.settings +
                      "Number_Of_AutoWindows=1\n[AutoWindow1]\nWindow_String=Welcome\nOperation=0\nAction=0\n"
                      "Contraints=5\n");
        TfrmDigital& w = start();
        // The list of windows and the requests outlive each start(), so they are emptied; a close
        // request from the first case would otherwise count for the next.
        env.windows.windows.clear();
        env.windows.requests.clear();
        const std::uint32_t advert = env.windows.add("Welcome to our site - Netscape");
        EXPECT_FALSE(w.timerAutoWindow->enabled());
        connect();
        EXPECT_EQ(w.timerAutoWindow->enabled(), !Settings.Disable_AutoWindows) << c.settings;
        if (c.markAfterConnect)
            w.mnuDisableAutoWindows->trigger();
        // The window is acted on once it has been seen for the standard delay (5 s).
        env.clock.advance(8000);
        // Looks for a request to close exactly this window, so a request of another kind or for
        // another window doesn't count.
        const bool closed = std::find(env.windows.requests.begin(), env.windows.requests.end(),
                                      klom::platform::WindowRequest{klom::platform::WindowAction::Close,
                                                                    advert}) != env.windows.requests.end();
        EXPECT_EQ(closed, c.closed) << c.settings << c.markAfterConnect;
        env.dialUp.dropAll();
        env.clock.advance(Settings.Interval_Call_Checker);
        EXPECT_FALSE(w.timerAutoWindow->enabled());
        // Windows still waiting for their delay are forgotten when the call ends, so they can't be
        // acted on in the next one.
        EXPECT_TRUE(PendingAutoWindows.empty());
    }
}

TEST_F(Digital, DraggingTheWindowStoresItsHome)
{
    writeSettings(std::string(kCurrentVersion) + "Window_Left=100\nWindow_Top=100\n");
    TfrmDigital& w = start();
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand so that the event carries the held left button and an exact screen position.
    // The window at 100, 100 is gripped at 10, 10 and the pointer goes to 160, 140, so the window
    // must land at 150, 130.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(w.pos() + QPoint(60, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(w.pos(), QPoint(150, 130));
    EXPECT_EQ(Settings.Window_Left, 150);
    EXPECT_EQ(stored("Window_Left"), "150");
    EXPECT_EQ(stored("Window_Top"), "130");
}

TEST_F(Digital, DisplayChangeReadjustsAtTheNextCheckerCycle)
{
    writeSettings(
        std::string(kCurrentVersion) +
        "Window_Left=100\nWindow_Top=100\nIntelligent_Display=4\n"
        "Adjust_Display_After_Resolution_Change=1\nAdjust_Intelligence_After_Resolution_Change=1\n");
    TfrmDigital& w = start();
    EXPECT_TRUE(w.timerAutoHide->enabled());
    // The change is merely noted at first: the window keeps its place, and the move to 0, 0 with
    // the reset of the settings comes with the next checker cycle.
    w.DisplayChanged();
    EXPECT_EQ(w.pos(), QPoint(100, 100));
    env.clock.advance(Settings.Interval_Call_Checker);
    EXPECT_EQ(w.pos(), QPoint(0, 0));
    EXPECT_EQ(stored("Intelligent_Display"), "0");
    EXPECT_EQ(stored("Window_Left"), "0");
    EXPECT_FALSE(w.Placement().DisplayChangePending());
    // The intelligent display is off now, so its timer sleeps.
    EXPECT_FALSE(w.timerAutoHide->enabled());
}

TEST_F(Digital, StartUpReadjustmentSwitchesTheAutoHideTimerOff)
{
    // A home beyond the screen puts the window at 0, 0 at start; with the intelligence reset
    // too, the auto-hide timer has nothing left to do.
    struct Case {
        const char* adjustIntelligence;
        bool timer;
    } cases[] = {{"1", false}, {"0", true}};
    for (const auto& c : cases) {
        // 30000 lies beyond the right edge of the screen, so the window goes home in both cases.
        // With the second setting at 1, Intelligent_Display drops to 0 and the timer stays off; at
        // 0 it keeps its value of 1 and the timer runs.
        writeSettings(std::string(kCurrentVersion) + "Window_Left=30000\nIntelligent_Display=1\n" +
                      "Adjust_Intelligence_After_Resolution_Change=" + c.adjustIntelligence + "\n");
        TfrmDigital& w = start();
        EXPECT_EQ(w.pos(), QPoint(0, 0));
        EXPECT_EQ(w.timerAutoHide->enabled(), c.timer) << c.adjustIntelligence;
        EXPECT_EQ(Settings.Intelligent_Display, c.timer ? 1 : 0);
    }
}

} // namespace

namespace {

TEST_F(Digital, MailAndUpdateIconsCloseAndOpen)
{
    writeSettings(kCurrentVersion);
    TfrmDigital& w = start();
    // Both icons are shown by hand, so that closing the mail icon can be seen to leave the update
    // icon alone.
    w.trayMail->setVisible(true);
    w.trayUpdate->setVisible(true);
    w.mnuMailClose->trigger();
    EXPECT_FALSE(w.trayMail->visible());
    EXPECT_TRUE(w.trayUpdate->visible());
    // The update icon's double click opens the maker's web site and hides the icon.
    emit w.trayUpdate->dblClick();
    ASSERT_EQ(env.shell.opened.size(), 1u);
    // Checks just that a web address was handed to the shell, so the test doesn't depend on which
    // one it is.
    EXPECT_EQ(env.shell.opened[0].first.rfind("http", 0), 0u);
    EXPECT_FALSE(w.trayUpdate->visible());
    // The end of a call hides both and clears the mail hint.
    w.trayMail->setHint("Total - 2 messages");
    w.trayMail->setVisible(true);
    // The clean-up belongs to the end of a call, so the program must first have seen one: a full
    // connect and drop is played through, with a checker cycle for each.
    connect();
    env.dialUp.dropAll();
    env.clock.advance(Settings.Interval_Call_Checker);
    EXPECT_FALSE(w.trayMail->visible());
    EXPECT_EQ(w.trayMail->hint(), "");
}

} // namespace

namespace {

TEST_F(Digital, WithoutANotificationAreaTheLCDWindowCarriesTheMenu)
{
    if (TTrayIcon::Available())
        GTEST_SKIP() << "this desktop has a notification area";
    writeSettings(kCurrentVersion);
    TfrmDigital& w = start();
    // Where there is a tray icon to carry the menu the test is skipped. Otherwise a right click
    // anywhere on the LCD window must open it, since there would be no other way to reach Options
    // or Exit.
    QTest::mousePress(&w, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(w.popupTray->isVisible());
    // Closes the popup again, so that it doesn't hold the mouse and keyboard when the test is torn
    // down.
    w.popupTray->hide();
}

} // namespace
