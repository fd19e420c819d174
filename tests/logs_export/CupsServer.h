#pragma once
// A private CUPS server with one queue that prints into PDF files (cups-pdf): its own
// configuration, spool and socket in a temporary folder, so nothing of the system's printing
// is touched. Qt and libcups find it through CUPS_SERVER, which start() sets. The queue's
// cups-pdf configuration has to lie in /etc/cups (cups-pdf reads it only there); it gets a
// name of its own per server and is removed with it. Needs root.
#include "PeerProcess.h"

#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace klom::test {

class CupsServer {
public:
    // What this machine lacks for a server, or "" when one can be started.
    static std::string missing()
    {
        namespace fs = std::filesystem;
        if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/lpadmin") || !fs::is_directory("/etc/cups"))
            return "the package cups is needed";
        if (!fs::exists("/usr/lib/cups/backend/cups-pdf") || !fs::exists(Ppd))
            return "the package printer-driver-cups-pdf is needed";
        if (::geteuid() != 0)
            return "root is needed (cups-pdf reads its queue's configuration only from /etc/cups)";
        return "";
    }

    CupsServer()
    {
        dir_ = klom::test::MakeTempFolder("cups");
        // cupsd's filters run as lp and must reach the spool.
        std::filesystem::permissions(
            dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
        name_ = "klom" + dir_.filename().string().substr(10);
        pdfConf_ = "/etc/cups/cups-pdf-" + name_ + ".conf";
    }
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;
    ~CupsServer()
    {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(10000)) {
                cupsd_.kill();
                cupsd_.waitForFinished(5000);
            }
        }
        std::error_code ignored;
        std::filesystem::remove(pdfConf_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }

    // Starts cupsd, waits until it answers and adds the queue. False with cupsd's log in
    // error when it does not come up.
    bool start(std::string& error)
    {
        namespace fs = std::filesystem;
        const std::string c = dir_.string();
        for (const char* sub : {"etc", "spool/tmp", "cache", "state", "log", "out", "pdfspool"})
            fs::create_directories(dir_ / sub);
        const int port = UnusedLoopbackPort();
        Write(c + "/etc/cups-files.conf", "ServerRoot " + c + "/etc\nRequestRoot " + c + "/spool\nTempDir " +
                                              c + "/spool/tmp\nCacheDir " + c + "/cache\nStateDir " + c +
                                              "/state\nPrintcap " + c + "/state/printcap\nErrorLog " + c +
                                              "/log/error_log\nAccessLog " + c + "/log/access_log\nPageLog " +
                                              c +
                                              "/log/page_log\nUser lp\nGroup lp\nSystemGroup root lpadmin\n");
        Write(c + "/etc/cupsd.conf",
              "Listen 127.0.0.1:" + std::to_string(port) + "\nListen " + socket() +
                  "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\nOrder allow,deny\nAllow localhost\n</Location>\n"
                  "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        Write(pdfConf_,
              "Out " + c + "/out\nAnonDirName " + c + "/out\nSpool " + c + "/pdfspool\nLog " + c + "/log\n");
        ::setenv("CUPS_SERVER", socket().c_str(), 1);

        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                     {QStringLiteral("-f"), QStringLiteral("-c"), Q(c + "/etc/cupsd.conf"),
                      QStringLiteral("-s"), Q(c + "/etc/cups-files.conf")});
        // Ready once its socket accepts a connection ("lpstat -r" ends with status 0 also when it
        // says "scheduler is not running").
        const bool answers =
            cupsd_.waitForStarted(10000) &&
            QTest::qWaitFor([this] { return cupsd_.state() == QProcess::Running && accepts(); }, 20000);
        if (!answers || Run("lpadmin", {"-p", queue(), "-E", "-v", "cups-pdf:/" + name_, "-P", Ppd, "-o",
                                        "pdftops-renderer-default=pdftocairo"}) != 0) {
            error = "cupsd did not come up: " + cupsd_.readAll().toStdString() + Read(c + "/log/error_log");
            return false;
        }
        return true;
    }

    std::string socket() const { return (dir_ / "cups.sock").string(); }
    std::string queue() const { return "KlomPdf"; }

    // The PDF that the queue made of a job once the job has completed (at most 30 seconds);
    // empty when none came.
    std::string waitForPdf()
    {
        std::string found;
        const bool came = QTest::qWaitFor(
            [&] {
                std::error_code ignored;
                for (const auto& entry : std::filesystem::directory_iterator(dir_ / "out", ignored))
                    if (entry.path().extension() == ".pdf" && entry.file_size(ignored) > 0 &&
                        Run("lpstat", {"-W", "not-completed", "-o", queue()}, true) == 0 &&
                        notCompleted_.empty())
                        found = entry.path().string();
                return !found.empty();
            },
            30000);
        return came ? found : std::string();
    }

    std::string log() const { return Read((dir_ / "log" / "error_log").string()); }

private:
    static constexpr const char* Ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

    static QString Q(const std::string& s) { return QString::fromStdString(s); }
    bool accepts() const
    {
        const std::string path = socket();
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path)
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    int Run(const char* program, std::initializer_list<std::string> arguments, bool keepOutput = false)
    {
        QProcess tool;
        QStringList args;
        for (const auto& a : arguments)
            args << Q(a);
        tool.start(QString::fromLatin1(program), args);
        if (!tool.waitForFinished(10000))
            return -1;
        if (keepOutput)
            notCompleted_ = tool.readAllStandardOutput().trimmed().toStdString();
        return tool.exitCode();
    }

    std::filesystem::path dir_;
    std::string name_;
    std::string pdfConf_;
    QProcess cupsd_;
    std::string notCompleted_;
};

} // namespace klom::test
