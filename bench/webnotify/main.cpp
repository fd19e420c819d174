// Speed of the web page check. 1,000 favourites against a loopback server whose every page
// answers after 200 ms (this program in its server mode, or bench/webnotify/slow_server.py): the run's time
// for 5 to 50 simultaneous requests against the target 1.1 x 1000 x 0.2 s / C, and Debian's urlwatch over the
// same pages with the same number of workers (its MAX_WORKERS raised by a hooks file), with the ratio of the
// two times. Then the CPU time of a run that waits on a silent server. Run bench/webnotify/setup.sh first (it
// installs urlwatch). Options: --pages N, --quick (5, 10, 25 and 50 only), --no-urlwatch, --python-server
// (python's threaded http.server in place of the program's own one-thread server, whose work per request is
// far smaller).
#include "platform/Services.h"
#include "platform/fake/FakeDialogs.h"
#include "platform/fake/FakeLocale.h"
#include "platform/linux/LinuxFolders.h"
#include "platform/qt/QtClock.h"
#include "untReset.h"
#include "untSettings.h"
#include "untWebNotifyRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts all threads of this process but no child process, so the work of the slow server and of
// urlwatch stays out of KLOM's figure.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const QByteArray kPage = "<html><body>" + QByteArray(400, 'x') + "</body></html>";

// The server mode of this program (--serve DELAY_MS): every request is answered after the
// delay with a small complete page, from one event loop, so that the server's own work stays
// far below the delay even with 50 requests at once.
int Serve(int argc, char** argv, int delayMs)
{
    // main calls Serve before it makes its own application object, as a process may have only one.
    QCoreApplication app(argc, argv);
    QTcpServer server;
    server.setListenBacklogSize(1024);
    // Port 0 lets the system pick a free port, which the PORT line below passes on to the parent
    // process.
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 1;
    // Built once and captured by reference in the handlers. It outlives them in use because exec()
    // keeps this function running. The length is taken from kPage, so the page can change without
    // touching the header.
    const QByteArray reply =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(kPage.size()) +
        "\r\nLast-Modified: Wed, 15 Dec 1999 10:20:30 GMT\r\nConnection: close\r\n\r\n" + kPage;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* peer = server.nextPendingConnection()) {
            // Without this the finished sockets would pile up as children of the server until it
            // ends.
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, delayMs, &reply] {
                // A request may arrive in pieces, so what has come so far is kept on the socket
                // itself until the blank line that ends the headers is seen.
                QByteArray seen = peer->property("seen").toByteArray() + peer->readAll();
                peer->setProperty("seen", seen);
                // The flag keeps data that arrives during the delay from starting a second reply.
                if (!seen.contains("\r\n\r\n") || peer->property("answering").toBool())
                    return;
                peer->setProperty("answering", true);
                // The timer does not block the loop, so the delays of simultaneous requests
                // overlap: 50 requests arriving together are all answered after about 200 ms, not
                // one after another. With the peer as context, the timer is dropped if the socket
                // is deleted first.
                QTimer::singleShot(delayMs, peer, [peer, &reply] {
                    peer->write(reply);
                    // The socket closes only after the pending reply has been written out.
                    peer->disconnectFromHost();
                });
            });
        }
    });
    std::printf("PORT %d\n", server.serverPort());
    // Standard output is a pipe here and therefore buffered. Without the flush the line would stay
    // in the buffer while exec() runs, and the parent would wait for it in vain.
    std::fflush(stdout);
    return app.exec();
}

// The slow server: this program in its server mode, or python's http.server with a delay
// (bench/webnotify/slow_server.py).
class SlowServer {
public:
    // Starts the server and returns once its port is known. The delay is in seconds: the python
    // script gets it as it is, 0.2, and this program's server mode gets it in milliseconds, 200.
    bool start(double delay, bool python)
    {
        // Standard output is kept for the PORT line, while the server's error messages go straight
        // to the error output of the benchmark.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (python)
            process_.start("python3", {QString(KLOM_SOURCE_DIR "/bench/webnotify/slow_server.py"),
                                       QString::number(delay)});
        else
            process_.start(QCoreApplication::applicationFilePath(),
                           {"--serve", QString::number(static_cast<int>(delay * 1000))});
        if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(10000))
            return false;
        static const QRegularExpression portLine("PORT (\\d+)");
        const auto match = portLine.match(QString::fromUtf8(process_.readLine()));
        // A first line without a port leaves 0, which makes start() report failure.
        port_ = match.hasMatch() ? match.captured(1).toInt() : 0;
        return port_ > 0;
    }
    // Asks the server to end, kills it if it has not done so within 5 seconds, and waits again so
    // that the process is gone before the QProcess is destroyed.
    ~SlowServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// Each row gets its own address and file name, so no two favourites share a page: row 7 is p7,
// /p/7 and /bench/p7.url.
std::vector<TFavouriteRow> Favourites(int pages, int port)
{
    std::vector<TFavouriteRow> rows;
    for (int i = 0; i < pages; ++i) {
        TFavouriteRow row;
        row.Title = "p" + std::to_string(i);
        row.URL = "http://127.0.0.1:" + std::to_string(port) + "/p/" + std::to_string(i);
        row.Filename = "/bench/" + row.Title + ".url";
        rows.push_back(row);
    }
    return rows;
}

struct RunResult {
    double seconds = 0, cpu = 0;
    int updated = 0, problems = 0;
};

// Runs the checks once and counts the outcomes from the rows. The favourites are prepared before
// the clocks start, so only RunWebNotifyChecks is timed.
RunResult KlomRun(const std::vector<TFavouriteRow>& favourites, int simultaneous)
{
    // The setting holds a step of five, not the number itself: 5 becomes 0, 25 becomes 4 and 50
    // becomes 9. The argument must be a multiple of 5 from 5 up, as 7 would give the same step as
    // 5.
    Settings.Simultaneous_Connections = simultaneous / 5 - 1;
    TWebNotifyRun run;
    run.PrepareWebNotifyResults(favourites);
    QElapsedTimer wall;
    const double cpu = CpuSeconds();
    wall.start();
    run.RunWebNotifyChecks();
    RunResult r;
    r.seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    r.cpu = CpuSeconds() - cpu;
    for (const auto& row : run.Rows()) {
        // A row with any other Image counts as neither updated nor a problem, so the two sums need
        // not add up to the number of pages.
        r.updated += row.Image == 6;
        r.problems += row.Image == 5;
    }
    return r;
}

// urlwatch over the same pages with its own private files; -1 when it failed.
double UrlwatchRun(int pages, int port, int workers, const fs::path& dir)
{
    // Starting from an empty folder keeps the cache of one level from helping the next.
    fs::remove_all(dir);
    fs::create_directories(dir / ".config");
    fs::create_directories(dir / ".cache");
    {
        std::ofstream urls(dir / "urls.yaml");
        // The separator goes before each page but the first, making each page a YAML document of
        // its own.
        for (int i = 0; i < pages; ++i)
            urls << (i ? "---\n" : "") << "name: p" << i << "\nurl: http://127.0.0.1:" << port << "/p/" << i
                 << "\n";
        std::ofstream hooks(dir / "hooks.py");
        hooks << "import urlwatch.worker\nurlwatch.worker.MAX_WORKERS = " << workers << "\n";
    }
    // The hooks file is code that urlwatch runs, so only the owner may read or write it, whatever
    // the umask allowed.
    fs::permissions(dir / "hooks.py", fs::perms::owner_read | fs::perms::owner_write);
    QProcess urlwatch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The home, configuration and cache folders all point into dir, which keeps the user's own
    // urlwatch files out of the run.
    environment.insert("HOME", QString::fromStdString(dir.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / ".config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((dir / ".cache").string()));
    urlwatch.setProcessEnvironment(environment);
    // Output goes to the null device and to a file rather than to pipes, so it does not have to be
    // read while the process runs.
    urlwatch.setStandardOutputFile(QProcess::nullDevice());
    urlwatch.setStandardErrorFile(QString::fromStdString((dir / "stderr.txt").string()));
    const auto path = [&](const char* name) { return QString::fromStdString((dir / name).string()); };
    QElapsedTimer wall;
    wall.start();
    // The time includes starting the urlwatch process, while KlomRun times only the checks inside
    // this process.
    urlwatch.start("urlwatch", {"--urls", path("urls.yaml"), "--config", path("urlwatch.yaml"), "--cache",
                                path("cache.db"), "--hooks", path("hooks.py")});
    if (!urlwatch.waitForStarted(10000) || !urlwatch.waitForFinished(600000) || urlwatch.exitCode() != 0)
        return -1;
    return static_cast<double>(wall.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    int pages = 1000;
    bool quick = false, withUrlwatch = true, python = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Handled at once, before the temporary folder and the application object are made, since
        // a child server needs neither.
        if (a == "--serve" && i + 1 < argc)
            return Serve(argc, argv, std::atoi(argv[i + 1]));
        if (a == "--python-server")
            python = true;
        else if (a == "--pages" && i + 1 < argc)
            pages = std::atoi(argv[++i]);
        else if (a == "--quick")
            quick = true;
        else if (a == "--no-urlwatch")
            withUrlwatch = false;
    }

    char pattern[] = "/tmp/klom-bench-webnotify-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path root = pattern;
    // The folders are redirected before LinuxFolders is constructed, so that the run keeps to the
    // temporary tree.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    QCoreApplication app(argc, argv);

    klom::qtplatform::QtClock clock;
    klom::fake::FakeLocale locale;
    klom::fake::FakeDialogs dialogs;
    klom::platform::LinuxFolders folders;
    // The services hold plain pointers to these locals of main, which therefore have to outlive
    // every run below.
    auto& s = klom::platform::services();
    s.clock = &clock;
    s.locale = &locale;
    s.dialogs = &dialogs;
    s.folders = &folders;
    // The reset comes first so that it cannot undo the values set after it.
    ResetAllGlobals();
    Settings.Web_Notify_Time_Out = 5;
    Settings.Web_Notify_Retries = 0;
    Settings.Web_Notify_Page_Size_Changes = true;
    Settings.Web_Notify_Last_Updated_Changes = true;

    // Only asks the shell whether the command can be found; a missing urlwatch drops the
    // comparison and not the whole benchmark.
    const bool haveUrlwatch =
        withUrlwatch && QProcess::execute("sh", {"-c", "command -v urlwatch >/dev/null"}) == 0;
    if (withUrlwatch && !haveUrlwatch)
        std::printf("urlwatch is not installed (bench/webnotify/setup.sh installs it); KLOM alone\n");

    SlowServer server;
    if (!server.start(0.2, python)) {
        std::fprintf(stderr, "the slow server did not start\n");
        return 1;
    }
    const auto favourites = Favourites(pages, server.port());
    std::printf("%d pages, each answering after 200 ms (%s)\n", pages,
                python ? "python's http.server" : "a one-thread Qt server");
    std::printf("%4s %9s %9s %8s %9s %8s %7s %11s %7s\n", "C", "KLOM s", "target s", "in time", "KLOM cpu",
                "updated", "problem", "urlwatch s", "ratio");
    std::vector<int> levels;
    for (int c = 5; c <= 50; c += 5)
        if (!quick || c == 5 || c == 10 || c == 25 || c == 50)
            levels.push_back(c);
    bool allInTime = true, allAhead = true;
    for (int c : levels) {
        const RunResult r = KlomRun(favourites, c);
        // C requests at a time need pages / C rounds of 0.2 s, plus a tenth for overhead: 1,000
        // pages give 44 s at C = 5 and 4.4 s at C = 50.
        const double target = 1.1 * pages * 0.2 / c;
        const bool inTime = r.seconds <= target;
        allInTime = allInTime && inTime;
        // The line is left open here; the urlwatch columns or a bare line break finish it below.
        std::printf("%4d %9.2f %9.2f %8s %9.2f %8d %7d", c, r.seconds, target, inTime ? "yes" : "NO", r.cpu,
                    r.updated, r.problems);
        if (haveUrlwatch) {
            const double u = UrlwatchRun(pages, server.port(), c, root / "urlwatch");
            if (u < 0) {
                std::printf(" %11s %7s\n", "failed", "-");
            } else {
                allAhead = allAhead && r.seconds < u;
                // The ratio is urlwatch's time over KLOM's, so above 1 KLOM was faster: 12 s
                // against 6 s prints 2.00.
                std::printf(" %11.2f %7.2f\n", u, u / r.seconds);
            }
        } else {
            std::printf("\n");
        }
        // Shows each level as soon as it is measured, even when the output goes to a pipe or a
        // file.
        std::fflush(stdout);
    }

    // A silent server: it takes every connection and never answers, so the run only waits
    // until its requests time out (10 seconds).
    {
        // This server lives in the benchmark's own process, so the CPU time below includes what it
        // spends on accepting connections.
        QTcpServer silent;
        silent.setMaxPendingConnections(1000);
        silent.listen(QHostAddress(QHostAddress::LocalHost), 0);
        // The sockets are taken but neither read nor closed. They belong to the server and stay
        // open until it is destroyed at the end of this block, after the run.
        std::vector<QTcpSocket*> held;
        QObject::connect(&silent, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* peer = silent.nextPendingConnection())
                held.push_back(peer);
        });
        // Replaces the value used for the timed runs; this is the last run, so it is not put back.
        Settings.Web_Notify_Time_Out = 0;
        // As many pages as simultaneous requests, so that all of them can wait side by side and
        // the run lasts about one timeout rather than several in a row.
        const auto quiet = Favourites(50, silent.serverPort());
        const RunResult r = KlomRun(quiet, 50);
        std::printf(
            "silent server, 50 requests waiting 10 s: %.2f s, CPU %.3f s (%.2f%% of one core), %d given up\n",
            r.seconds, r.cpu, 100.0 * r.cpu / r.seconds, r.problems);
    }
    // A missed target or a faster urlwatch changes only this text; the exit code stays 0.
    std::printf("%s; %s\n", allInTime ? "every run within its target" : "SOME RUN MISSED ITS TARGET",
                haveUrlwatch
                    ? (allAhead ? "KLOM ahead of urlwatch at every level" : "URLWATCH AHEAD AT SOME LEVEL")
                    : "urlwatch not measured");
    // With an error code the removal does not throw, so a leftover folder cannot spoil a finished
    // benchmark.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
