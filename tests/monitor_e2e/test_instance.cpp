// The real program under Xvfb. A second copy, started while the first holds the guard, says
// "KLOM is already running." and opens no window of its own; the first runs on untouched. A
// failure at start ends in the fatal error message.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

// Waits (bounded) until the process's standard error holds the text; collects what it read.
bool WaitForError(QProcess& process, const QString& text, QString& collected, int timeoutMs = 60000)
{
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    while (!collected.contains(text)) {
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0 || process.state() == QProcess::NotRunning)
            return collected.contains(text);
        process.waitForReadyRead(left);
        collected += QString::fromLocal8Bit(process.readAllStandardError());
    }
    return true;
}

QString Run(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Mapped top-level windows of one process (no window manager: the root's children).
int ViewableWindowsOf(qint64 pid, const QProcessEnvironment& env)
{
    int count = 0;
    const QString tree = Run("xwininfo", {"-root", "-children"}, env);
    for (const QString& line : tree.split('\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith("0x"))
            continue;
        const QString id = trimmed.section(' ', 0, 0);
        const QString info = Run("xwininfo", {"-id", id}, env);
        if (!info.contains("Map State: IsViewable"))
            continue;
        const QString prop = Run("xprop", {"-id", id, "_NET_WM_PID"}, env);
        if (prop.trimmed().endsWith(" " + QString::number(pid)))
            ++count;
    }
    return count;
}

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xwininfo").isEmpty())
            GTEST_SKIP() << "Xvfb and x11-utils are needed";
        ASSERT_TRUE(home.isValid());
        for (const char* sub : {"config/Tessivane", "data", "runtime"})
            QDir().mkpath(home.filePath(sub));
        QFile::setPermissions(home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        std::ofstream(home.filePath("config/Tessivane/KLOM.ini").toStdString())
            << "Version=0.62 (BETA)\nShow_Digital_Display=0\nCompact_Call_Log=0\n";

        xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        // The server ends when its last client leaves, where it would otherwise reset and close,
        // or never answer, a connection that comes in meanwhile: a program that lets go of the
        // display between its own check and the toolkit's connection fails here every time, not
        // only now and then under load.
        xvfb.start("Xvfb",
                   {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-terminate"});
        ASSERT_TRUE(xvfb.waitForStarted(5000));
        QString display;
        while (!display.contains('\n') && xvfb.waitForReadyRead(10000))
            display += QString::fromLocal8Bit(xvfb.readAllStandardOutput());
        ASSERT_FALSE(display.trimmed().isEmpty()) << "Xvfb gave no display";

        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", ":" + display.trimmed());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("KLOM_SYSROOT", home.filePath("sysroot"));
        env.insert("QT_LOGGING_RULES", "klom.*.info=true");
    }
    void TearDown() override
    {
        for (QProcess* p : {&second, &first, &xvfb}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }
    QString program() const { return QString(KLOM_BINARY_DIR) + "/monitor/klom"; }

    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess xvfb, first, second;
};

TEST_F(RealProgram, SecondCopySaysSoAndOpensNoWindow)
{
    first.setProcessEnvironment(env);
    first.start(program(), {});
    QString firstLog;
    ASSERT_TRUE(WaitForError(first, "main window created", firstLog)) << firstLog.toStdString();

    second.setProcessEnvironment(env);
    second.start(program(), {});
    QString secondLog;
    ASSERT_TRUE(WaitForError(second, "KLOM is already running.", secondLog)) << secondLog.toStdString();
    EXPECT_FALSE(secondLog.contains("main window created"));
    // The message box is its only window (mapped a moment after it was logged); the first
    // copy still shows its LCD window.
    QElapsedTimer mapped;
    mapped.start();
    int windows = 0;
    while ((windows = ViewableWindowsOf(second.processId(), env)) == 0 && mapped.elapsed() < 10000)
        second.waitForFinished(50); // the X server gets its turn; a copy that ends early ends the wait
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(second.state(), QProcess::Running) << "the message box waits for its OK";
    EXPECT_EQ(ViewableWindowsOf(first.processId(), env), 1);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(RealProgram, OnlyTheCopyHoldingTheGuardRemovesWhatAnInterruptedSaveLeft)
{
    const QString logs = home.filePath("data/Tessivane/KLOM/Logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    auto put = [&logs](const QString& name) {
        QFile file(logs + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a whole copy of the log");
    };
    put("log.new.a1B2c3");
    put("log.new.kept");
    first.setProcessEnvironment(env);
    first.start(program(), {});
    QString firstLog;
    ASSERT_TRUE(WaitForError(first, "main window created", firstLog)) << firstLog.toStdString();
    EXPECT_FALSE(QFile::exists(logs + "/log.new.a1B2c3"));
    EXPECT_TRUE(QFile::exists(logs + "/log.new.kept")) << "not of the pattern";
    // The older version's settings, looked for and absent, leave no lock file behind.
    EXPECT_FALSE(QFile::exists(home.filePath("config/Tessivane/KLOM98.ini.lock")));

    // The running copy's own save in progress: a second copy, refused, leaves it alone.
    put("log.new.Zz9Zz9");
    second.setProcessEnvironment(env);
    second.start(program(), {});
    QString secondLog;
    ASSERT_TRUE(WaitForError(second, "KLOM is already running.", secondLog)) << secondLog.toStdString();
    EXPECT_TRUE(QFile::exists(logs + "/log.new.Zz9Zz9"));
}

TEST_F(RealProgram, FailureAtStartShowsTheFatalError)
{
    // A settings file that cannot be read: the start ends in the fatal error message.
    QFile::remove(home.filePath("config/Tessivane/KLOM.ini"));
    QDir().mkpath(home.filePath("config/Tessivane/KLOM.ini"));
    first.setProcessEnvironment(env);
    first.start(program(), {});
    QString log;
    ASSERT_TRUE(WaitForError(first, "Please ensure you include your regional settings", log))
        << log.toStdString();
    EXPECT_TRUE(log.contains("A fatal error has occurred :-\n\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("v0.62 (BETA)"));
    EXPECT_FALSE(log.contains("main window created"));
}

} // namespace
