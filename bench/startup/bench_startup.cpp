// Start-up figures of the real program: the time from starting the program file to the LCD
// window's first paint, and the resident memory once it has settled. Runs in temporary XDG
// folders with the LCD window set to "Always", on the display in force (offscreen when there
// is none); each run is a fresh process.
//   bench_startup [runs] [program]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

long ResidentKilobytes(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString program = argc > 2 ? argv[2] : QString(KLOM_BINARY_DIR) + "/monitor/klom";

    QTemporaryDir root;
    for (const char* sub : {"config/Tessivane", "data", "runtime", "sysroot"})
        QDir().mkpath(root.filePath(sub));
    QFile::setPermissions(root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile ini(root.filePath("config/Tessivane/KLOM.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("Version=0.62 (BETA)\nShow_Digital_Display=0\n");
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("DISPLAY") && !env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("XDG_DATA_HOME", root.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("KLOM_SYSROOT", root.filePath("sysroot"));
    env.insert("QT_LOGGING_RULES", "klom.startup.info=true");

    std::vector<double> times;
    std::vector<long> memory;
    for (int i = 0; i < runs; ++i) {
        QProcess klom;
        klom.setProcessEnvironment(env);
        klom.setReadChannel(QProcess::StandardError);
        QElapsedTimer since;
        since.start();
        klom.start(program, {});
        QByteArray err;
        while (!err.contains("LCD window shown") && klom.waitForReadyRead(10000))
            err += klom.readAllStandardError();
        if (!err.contains("LCD window shown")) {
            std::fprintf(stderr, "run %d: the LCD window was not shown\n%s\n", i + 1, err.constData());
            return 1;
        }
        times.push_back(static_cast<double>(since.nsecsElapsed()) / 1e6);
        // Let the first events settle before the memory is read.
        QThread::msleep(500);
        memory.push_back(ResidentKilobytes(klom.processId()));
        klom.terminate();
        klom.waitForFinished(5000);
    }
    std::sort(times.begin(), times.end());
    std::sort(memory.begin(), memory.end());
    std::printf("platform: %s\n", qPrintable(env.value("QT_QPA_PLATFORM", "xcb")));
    std::printf(
        "start to LCD window shown: median %.1f ms, best %.1f ms, worst %.1f ms (%d runs; target 150 ms)\n",
        times[times.size() / 2], times.front(), times.back(), runs);
    std::printf("resident memory after start: median %.1f MB (target 35 MB)\n",
                static_cast<double>(memory[memory.size() / 2]) / 1024.0);
    return 0;
}
