// Memory of the web page check in the tools window, and the time of Exclude over a large
// selection. Each case runs in a child process of its own, so that one case's heap does not
// colour the next:
// - a check of 5,000 and of 20,000 favourites whose addresses refuse at once (a loopback port
//   with nothing listening), and of 5,000 "javascript:" favourites that open no socket: the
//   most memory the check adds from Go to the end of the run (and what it holds at its end),
//   and what is left of it once the window has closed and been freed;
// - 20,001 favourites, all selected, Exclude: the time until the capacity warning.
// Memory is the heap in use (glibc's count of allocated bytes) and the resident set size; the
// targets are 25 MB for 5,000 pages and 100 MB for 20,000, given back when the window closes,
// and 0.5 s for Exclude.
#include "BenchMainWindow.h"
#include "BenchServices.h"
#include "platform/qt/QtClock.h"
#include "untSettings.h"
#include "untTools.h"
#include "untWebNotifyPages.h"
#include "untWebNotifyRun.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Memory {
    double heapMB = 0, rssMB = 0;
};

Memory Now()
{
    Memory m;
    const struct mallinfo2 info = mallinfo2();
    m.heapMB = static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    m.rssMB = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
    return m;
}

// A port on loopback where nothing listens: a connection to it is refused at once.
int RefusingPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

void MakeFavourites(const fs::path& folder, int count, const std::string& kind, int port)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const std::string url = kind == "javascript"
                                    ? "javascript:void(" + std::to_string(i) + ")"
                                    : "http://127.0.0.1:" + std::to_string(port) + "/p/" + std::to_string(i);
        std::ofstream(folder / ("page " + std::to_string(i) + ".url"), std::ios::binary)
            << "[InternetShortcut]\r\nURL=" << url << "\r\n";
    }
}

// One case in this process; prints one line of figures.
int RunCase(const std::string& kind, int count, int argc, char** argv)
{
    BenchServices bench("klom-bench-webmemory");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt's own files of the session go into the bench's folder too, and the offscreen screen's
    // notes on what it cannot do stay out of the figures.
    const fs::path runtime = fs::path(bench.folders_.base) / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith("This plugin does not support"))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    klom::qtplatform::QtClock clock;
    klom::platform::services().clock = &clock;
    BenchMainWindow mainWindow;
    MainWindowLink = &mainWindow;

    const std::string program = bench.folders.programFolder();
    fs::create_directories(program + "Logs");
    LoadSettings(program + "Logs/password.bin");
    const fs::path favourites = fs::path(bench.folders_.base) / "Favorites";
    const int port = RefusingPort();
    MakeFavourites(favourites, count, kind, port);
    Settings.URL_Folder_Location = favourites.string();
    Settings.Simultaneous_Connections = 9;
    Settings.Web_Notify_Retries = 0;
    Settings.Recurse_Frame_Pages = false;
    SettingsBackup = Settings;

    // A first window opened and closed, so that the figures leave out what Qt keeps for good
    // once it has shown a window (fonts, styles, the offscreen screen).
    {
        auto* w = new TfrmTools;
        w->show();
        QApplication::processEvents();
        w->reject();
        delete w;
        QApplication::processEvents();
    }
    malloc_trim(0);
    const Memory before = Now();

    auto* w = new TfrmTools;
    w->show();
    QApplication::processEvents();
    TWebNotifyPages* pages = w->WebPages();
    int status = 0;
    if (kind == "exclude") {
        pages->lstvWebNotify->selectAll();
        const auto start = Clock::now();
        pages->btnExcludeClick();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        int excluded = 0;
        for (const auto& row : pages->Rows())
            excluded += row.Excluded();
        const auto messages = bench.dialogs.messages();
        std::printf("Exclude over %d selected rows: %.3f s (target 0.5 s), %d excluded, %zu warning(s): %s\n",
                    count, seconds, excluded, messages.size(),
                    seconds <= 0.5 ? "within target" : "OVER TARGET");
        status = excluded == 100 && messages.size() == 1 ? 0 : 1;
        w->reject();
        delete w;
    } else {
        // The most the check holds at once, sampled every 50 turns of the run.
        Memory peak = Now();
        int turns = 0;
        auto& run = pages->Run();
        const auto caption = run.onTurn;
        run.onTurn = [&] {
            caption();
            if (++turns % 50 == 0) {
                const Memory m = Now();
                peak.heapMB = std::max(peak.heapMB, m.heapMB);
                peak.rssMB = std::max(peak.rssMB, m.rssMB);
            }
        };
        const Memory shown = Now();
        const auto start = Clock::now();
        pages->btnWebNotifyGo->click();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        QApplication::processEvents();
        const Memory ran = Now();
        peak.heapMB = std::max(peak.heapMB, ran.heapMB);
        peak.rssMB = std::max(peak.rssMB, ran.rssMB);
        int problems = 0;
        for (const auto& row : pages->Run().Rows())
            problems += row.Image == 5;
        w->reject();
        delete w;
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const Memory closed = Now();
        malloc_trim(0);
        const Memory trimmed = Now();
        const double target = count <= 5000 ? 25.0 : 100.0;
        const double added = peak.rssMB - shown.rssMB, left = closed.rssMB - before.rssMB;
        // Given back: no more than a tenth of the target stays once the window is gone.
        const bool inTarget = added <= target && left <= target / 10;
        std::printf("%-10s %6d rows, %5.1f s, %d Problem: the check adds at most %6.1f MB heap / %7.1f MB RSS"
                    " (%6.1f / %7.1f MB at its end; target %.0f MB); after the window closed %5.1f MB heap /"
                    " %6.1f MB RSS above the start (%5.1f MB RSS after a trim of the heap): %s\n",
                    kind.c_str(), count, seconds, problems, peak.heapMB - shown.heapMB, added,
                    ran.heapMB - shown.heapMB, ran.rssMB - shown.rssMB, target, closed.heapMB - before.heapMB,
                    left, trimmed.rssMB - before.rssMB, inTarget ? "within target" : "OVER TARGET");
        status = problems == count ? 0 : 1;
    }
    std::fflush(stdout);
    MainWindowLink = nullptr;
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--case")
        return RunCase(argv[2], std::atoi(argv[3]), argc, argv);
    QCoreApplication app(argc, argv);

    const struct Case {
        const char* kind;
        int count;
    } cases[] = {{"refused", 5000}, {"refused", 20000}, {"javascript", 5000}, {"exclude", 20001}};
    int failed = 0;
    for (const Case& c : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--case", QString::fromLatin1(c.kind), QString::number(c.count)});
        if (!child.waitForStarted(10000) || !child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "the case %s %d failed\n", c.kind, c.count);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
