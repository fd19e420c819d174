// The real program and its display: without one it says so in one line and ends with status
// 1; on one, every window it maps carries the program's icon.
#include "KlomHarness.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <ranges>
#include <string>

using klom::e2e::Harness;

namespace {

// Starts built binaries as child processes and judges them from outside, by exit status, output
// streams and the X properties of their windows. The settings, data and runtime folders come from
// a temporary home that must outlive the child. The tests of the program lay their own display
// variables over that environment before the start, so what the session happens to export does not
// decide the result.
QString Program()
{
    return QString(KLOM_BINARY_DIR) + "/monitor/klom";
}

// Folders of the program's own, so that nothing of the user's is read or written.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& home)
{
    // This is a copy, so edits reach only the child. A DISPLAY in the test's own environment is
    // carried over, and a caller that wants none has to remove it afterwards.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The settings folder has to exist before the file below is written, as an ofstream creates no
    // folders.
    for (const char* sub : {"config/Tessivane", "data", "runtime"})
        QDir().mkpath(home.filePath(sub));
    // Qt warns on standard error about a runtime folder that others can access, and one such line
    // would break the exact comparison of that stream.
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a child starts. Each call writes it afresh.
    std::ofstream(home.filePath("config/Tessivane/KLOM.ini").toStdString())
        << "Version=0.62 (BETA)\nShow_Digital_Display=0\n";
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("KLOM_SYSROOT", home.filePath("sysroot"));
    return env;
}

TEST(ProgramWithoutADisplay, SaysSoInOneLineAndEndsWithStatusOne)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* display; // null: unset
        const char* wayland; // WAYLAND_DISPLAY; null: unset
        QString line;
    } cases[] = {
        {nullptr, nullptr, "KLOM needs an X11 display (DISPLAY is not set)"},
        {"", nullptr, "KLOM needs an X11 display (DISPLAY is not set)"},
        {":97531", nullptr, "KLOM needs an X11 display (it could not reach the display \":97531\")"},
        // A Wayland session without XWayland: still X11 or nothing.
        {nullptr, "wayland-0", "KLOM needs an X11 display (DISPLAY is not set)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QProcessEnvironment env = ProgramEnvironment(home);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        // Tests the pointer, not the text: "" sets DISPLAY to an empty value, while null leaves it
        // unset.
        if (c.display)
            env.insert("DISPLAY", c.display);
        if (c.wayland) {
            env.insert("WAYLAND_DISPLAY", c.wayland);
            env.insert("XDG_SESSION_TYPE", "wayland");
        }
        QProcess klom;
        klom.setProcessEnvironment(env);
        klom.start(Program(), {});
        ASSERT_TRUE(klom.waitForFinished(20000));
        // Comes before the exit code, which means something only after a normal exit.
        EXPECT_EQ(klom.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(klom.exitCode(), 1);
        // Compares the whole stream, so one extra warning fails the case as a wrong text does.
        EXPECT_EQ(QString::fromLocal8Bit(klom.readAllStandardError()), c.line + "\n");
        EXPECT_EQ(klom.readAllStandardOutput(), QByteArray());
    }
}

// A test program that builds windows starts without the toolkit's warning of a missing
// runtime folder, also where the session gives none.
TEST(TestPrograms, StartWithoutTheRuntimeFolderWarning)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    // The offscreen platform lets the child build its windows without an X server.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess test;
    test.setProcessEnvironment(env);
    test.start(QString(KLOM_BINARY_DIR) + "/tests/logs/test_logs_window",
               {"--gtest_filter=LogWindow.StoredSizeWithinTheScreenIsUsedElseTheLeastSize"});
    ASSERT_TRUE(test.waitForFinished(60000));
    EXPECT_EQ(test.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(test.readAllStandardError());
    EXPECT_FALSE(errors.contains("XDG_RUNTIME_DIR")) << errors.toStdString();
}

TEST(ProgramOnADisplay, ItsWindowCarriesTheProgramsIcon)
{
    KLOM_IN_HARNESS(Harness::X11Bare);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = ProgramEnvironment(home);
    // In a Wayland session with XWayland too, and no platform named, it shows itself on X11.
    env.remove("QT_QPA_PLATFORM");
    env.insert("WAYLAND_DISPLAY", "wayland-0");
    env.insert("XDG_SESSION_TYPE", "wayland");
    env.insert("QT_LOGGING_RULES", "klom.*.info=true");
    QProcess klom;
    klom.setProcessEnvironment(env);
    // waitForReadyRead wakes only for the current read channel, which is standard output by
    // default; the log arrives on standard error.
    klom.setReadChannel(QProcess::StandardError);
    klom.start(Program(), {});
    QString log;
    QDeadlineTimer deadline(30000);
    // Ends on the text, the deadline or the program's exit. The output is accumulated, so a text
    // split over two reads is still found.
    while (!log.contains("LCD window shown") && !deadline.hasExpired() &&
           klom.state() != QProcess::NotRunning) {
        klom.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        log += QString::fromLocal8Bit(klom.readAllStandardError());
    }
    ASSERT_TRUE(log.contains("LCD window shown")) << log.toStdString();

    // The program's mapped top-level windows (no window manager: the root's children).
    int windows = 0, withIcon = 0;
    // The pipeline takes over the temporary string, so the lines stay valid for the whole loop.
    for (const std::string& line :
         QString::fromStdString(klom::e2e::output("xwininfo -root -children")).toStdString() |
             std::views::split('\n') |
             std::views::transform([](auto r) { return std::string(r.begin(), r.end()); })) {
        // From a line such as `     0x1e00007 "KLOM"`, at is 5 and the next space is at 14, which
        // gives the nine characters 0x1e00007. The heading's root window id gets through here too
        // and is left to the process id test.
        const auto at = line.find("0x");
        if (at == std::string::npos)
            continue;
        const std::string id = line.substr(at, line.find(' ', at) - at);
        if (klom::e2e::output("xprop -id " + id + " _NET_WM_PID")
                .find(" = " + std::to_string(klom.processId())) == std::string::npos)
            continue;
        if (klom::e2e::output("xwininfo -id " + id).find("Map State: IsViewable") == std::string::npos)
            continue;
        ++windows;
        // For a window lacking the property xprop prints no "(CARDINAL) = ", so this text shows
        // that a value is there.
        if (klom::e2e::output("xprop -id " + id + " _NET_WM_ICON").find("_NET_WM_ICON(CARDINAL) = ") !=
            std::string::npos)
            ++withIcon;
    }
    // Without this, no windows at all would pass the next check as 0 == 0.
    EXPECT_GE(windows, 1);
    EXPECT_EQ(withIcon, windows);
    klom.terminate();
    // A program that does not end within five seconds of the polite request is killed, so it is
    // gone before its temporary home is removed.
    if (!klom.waitForFinished(5000)) {
        klom.kill();
        klom.waitForFinished(5000);
    }
}

} // namespace
