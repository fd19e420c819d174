// The program's icons and windows on a real X display. A tray icon on a StatusNotifierItem
// panel (a watcher on a private session bus) runs its double click's command on the panel's
// activation; the logs window keeps its outer size, frame included, under a window manager.
#include "KlomHarness.h"
#include "KlomTestEnv.h"
#include "untLogGUI.h"
#include "untRegistry.h"
#include "untTrayIcon.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <memory>

using klom::e2e::Harness;

namespace {

// The application object, on the X display the harness gives.
std::unique_ptr<QApplication> MakeApplication(const QTemporaryDir& runtime)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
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

TEST(LogsWindow, OuterSizeWithTheWindowManagersFrame)
{
    KLOM_IN_HARNESS(Harness::X11);
    klom::test::KlomTestEnv env;
    QTemporaryDir runtime;
    auto app = MakeApplication(runtime);
    {
        TRegIniFile registry(KLOMRegistryKey);
        registry.WriteInteger("", "Log_Window_Width", 700);
        registry.WriteInteger("", "Log_Window_Height", 520);
    }
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        TfrmLogGUI window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Once openbox has framed it, the frame and all is the stored size.
        EXPECT_TRUE(
            QTest::qWaitFor([&window] { return window.frameGeometry().size() != window.size(); }, 10000))
            << "no frame from the window manager";
        EXPECT_TRUE(
            QTest::qWaitFor([&window] { return window.frameGeometry().size() == QSize(700, 520); }, 10000))
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        // The layout's offsets are the outer size's.
        EXPECT_EQ(window.statusBar->y(), 520 - 48);
        EXPECT_EQ(window.pageLog->height(), 520 - 91);
        // Closing stores the outer size, so the next opening is as large (no creep).
        window.close();
        TRegIniFile registry(KLOMRegistryKey);
        EXPECT_EQ(registry.ReadInteger("", "Log_Window_Width", 0), 700);
        EXPECT_EQ(registry.ReadInteger("", "Log_Window_Height", 0), 520);
    }
    for (const auto& d : env.dialogs.unexpected)
        ADD_FAILURE() << "unexpected dialog: " << d.text;
}

} // namespace
