// The program's icons and windows on a real X display. A tray icon on a StatusNotifierItem
// panel (a watcher on a private session bus) runs its double click's command on the panel's
// activation; the options, logs and tools windows keep their outer sizes, frame included,
// under a window manager.
#include "KlomHarness.h"
#include "KlomTestEnv.h"
#include "platform/qt/QtDialogs.h"
#include "untConfiguration.h"
#include "untDigital.h"
#include "untLogGUI.h"
#include "untRegistry.h"
#include "untTools.h"
#include "untTrayIcon.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using klom::e2e::Harness;

namespace {

// The application object, on the X display the harness gives.
std::unique_ptr<QApplication> MakeApplication(const QTemporaryDir& runtime)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The toolkit's libraries keep a cache (fontconfig's) that goes into the test's folder,
    // not the user's home.
    QDir(runtime.path()).mkpath("cache");
    ::setenv("XDG_CACHE_HOME", (runtime.path() + "/cache").toLocal8Bit().constData(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    }
    static int argc = 1;
    static char name[] = "test_desktop";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// Reads the process's standard output until a line starts with the text; that line, or
// empty when the process ends or says nothing such within the timeout.
QString WaitForLine(QProcess& process, const QString& start, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(start))
                return line;
        }
        if (process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    return {};
}

// A session bus of the test's own: dbus-daemon on a configuration in a temporary folder,
// stopped when the object goes.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        const QString config = dir_.filePath("session.conf");
        std::ofstream(config.toStdString())
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
            << dir_.path().toStdString()
            << "</listen>\n  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
        daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (daemon_.waitForStarted(10000))
            address_ = WaitForLine(daemon_, "unix:");
    }
    ~PrivateSessionBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

TEST(StatusNotifierPanel, ActivationRunsTheDoubleClickCommand)
{
    KLOM_IN_HARNESS(Harness::X11Bare);
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit().constData(), 1);

    QProcess watcher;
    watcher.start("/usr/bin/python3", {QString(KLOM_SOURCE_DIR) + "/tests/desktop/sni_watcher.py"});
    ASSERT_EQ(WaitForLine(watcher, "ready"), "ready") << watcher.readAllStandardError().toStdString();

    QTemporaryDir runtime;
    auto app = MakeApplication(runtime);
    TTrayIcon tray;
    int runs = 0;
    QObject::connect(&tray, &TTrayIcon::dblClick, [&runs] { ++runs; });
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    tray.setIcon(QIcon(picture), "normal");
    tray.setVisible(true);

    EXPECT_TRUE(TTrayIcon::StatusNotifierHost());
    EXPECT_FALSE(WaitForLine(watcher, "registered").isEmpty()) << "the icon did not register";
    // The panel's Activate reaches the icon as a click; it runs the command once.
    EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs > 0; }, 20000));
    EXPECT_EQ(runs, 1);
    watcher.kill();
    watcher.waitForFinished(5000);
}

// The top-level windows of the display, top-most first (as xwininfo lists them).
std::vector<std::string> StackingOrder()
{
    std::vector<std::string> ids;
    std::string tree = klom::e2e::output("xwininfo -root -children");
    std::size_t at = 0;
    while ((at = tree.find("\n     0x", at)) != std::string::npos) {
        at += 6;
        ids.push_back(tree.substr(at, tree.find(' ', at) - at));
    }
    return ids;
}

// The frame the window manager put around a window (its parent below the root).
std::string FrameOf(WId window)
{
    const std::string info = klom::e2e::output("xwininfo -children -id " + std::to_string(window));
    const auto at = info.find("Parent window id: ");
    return at == std::string::npos ? std::string() : info.substr(at + 18, info.find(' ', at + 18) - at - 18);
}

std::string Hex(WId window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
    return text;
}

// Whether a stands above b in the stacking order.
bool Above(const std::string& a, const std::string& b)
{
    const auto order = StackingOrder();
    const auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
    return ia != order.end() && ib != order.end() && ia < ib;
}

TEST(ProgramWindows, MessageBoxesShowAboveTheLCDWindow)
{
    KLOM_IN_HARNESS(Harness::X11);
    klom::test::KlomTestEnv env;
    QTemporaryDir runtime;
    auto app = MakeApplication(runtime);
    klom::qt::QtDialogs dialogs;
    klom::platform::services().dialogs = &dialogs;
    klom::test::KlomTestEnv::writeFile(env.settingsFolder() + "KLOM.ini", "Version=0.62 (BETA)\n");
    EndProgram = [](int) {};
    auto lcd = std::make_unique<TfrmDigital>();
    ASSERT_TRUE(lcd->FormCreate());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lcd.get()));
    const std::string lcdId = Hex(lcd->winId());

    bool boxAbove = false;
    std::string frame;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        // Once openbox has framed the box, its frame stands above the LCD window, also after
        // the checker's cycles have kept the LCD window on top.
        boxAbove = QTest::qWaitFor(
            [&] {
                frame = FrameOf(box->winId());
                lcd->KeepDigitalDisplayOnTop();
                return !frame.empty() && frame != Hex(box->winId()) && Above(frame, lcdId);
            },
            10000);
        box->close();
    });
    dialogs.message(klom::platform::MessageKind::Information, "Your current IP Address is :-", "KLOM");
    EXPECT_TRUE(boxAbove) << "frame " << frame << ", LCD " << lcdId;
    // With the box gone the LCD window is on top again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return StackingOrder().front() == lcdId; }, 10000));
    lcd.reset();
}

// The options, logs and tools windows keep one size rule: the stored size is the outer one,
// the frame the window manager draws included, also at the least size.
TEST(ProgramWindows, OuterSizeWithTheWindowManagersFrame)
{
    KLOM_IN_HARNESS(Harness::X11);
    klom::test::KlomTestEnv env;
    QTemporaryDir runtime;
    auto app = MakeApplication(runtime);
    klom::test::KlomTestEnv::writeFile(env.settingsFolder() + "KLOM.ini", "Version=0.62 (BETA)\n");
    struct Case {
        const char* window;
        const char* width;
        const char* height;
        QSize least;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"logs",
         "Log_Window_Width",
         "Log_Window_Height",
         {600, 450},
         [] { return std::make_unique<TfrmLogGUI>(); }},
        {"options",
         "Options_Window_Width",
         "Options_Window_Height",
         {590, 450},
         [] { return std::make_unique<TfrmConfiguration>(); }},
        {"tools",
         "Tools_Window_Width",
         "Tools_Window_Height",
         {630, 450},
         [] { return std::make_unique<TfrmTools>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        {
            TRegIniFile registry(KLOMRegistryKey);
            registry.WriteInteger("", c.width, 700);
            registry.WriteInteger("", c.height, 520);
        }
        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening);
            auto window = c.make();
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            // Once openbox has framed it, the frame and all is the stored size.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return window->frameGeometry().size() != window->size(); }, 10000))
                << "no frame from the window manager";
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return window->frameGeometry().size() == QSize(700, 520); }, 10000))
                << window->frameGeometry().width() << "x" << window->frameGeometry().height();
            const QSize frame = window->frameGeometry().size() - window->size();
            EXPECT_EQ(window->minimumSize() + frame, c.least);
            // Taking the frame off stays where openbox put the window: the title bar on the
            // screen, not moved to where Qt thought the window was before it was placed.
            const QRect screen = window->screen()->geometry();
            EXPECT_TRUE(screen.contains(window->frameGeometry()))
                << window->frameGeometry().x() << "," << window->frameGeometry().y();
            if (auto* logs = dynamic_cast<TfrmLogGUI*>(window.get())) {
                // The layout's offsets are the outer size's.
                EXPECT_EQ(logs->statusBar->y(), 520 - 48);
                EXPECT_EQ(logs->pageLog->height(), 520 - 91);
            }
            // Closing stores the outer size, so the next opening is as large (no creep).
            window->close();
            TRegIniFile registry(KLOMRegistryKey);
            EXPECT_EQ(registry.ReadInteger("", c.width, 0), 700);
            EXPECT_EQ(registry.ReadInteger("", c.height, 0), 520);
        }
    }
    for (const auto& d : env.dialogs.unexpected)
        ADD_FAILURE() << "unexpected dialog: " << d.text;
}

} // namespace
