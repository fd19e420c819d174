#pragma once
// tinyproxy with Basic authentication on a free loopback port, in the foreground. Started by
// start(), stopped by the destructor.
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace klom::test {

class TinyProxy {
public:
    TinyProxy() = default;
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;
    ~TinyProxy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }

    static bool available() { return std::filesystem::exists("/usr/bin/tinyproxy"); }

    bool start(const std::string& user, const std::string& password)
    {
        char pattern[] = "/tmp/klom-proxy-XXXXXX";
        if (!mkdtemp(pattern))
            return false;
        dir_ = pattern;
        {
            QTcpServer probe;
            probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
            port_ = probe.serverPort();
        }
        {
            std::ofstream conf(dir_ / "tinyproxy.conf");
            if (geteuid() == 0)
                conf << "User nobody\nGroup nogroup\n";
            conf << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\nAllow 127.0.0.1\n"
                 << "BasicAuth " << user << " " << password << "\nLogLevel Info\n";
        }
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("tinyproxy", {"-d", "-c", QString::fromStdString((dir_ / "tinyproxy.conf").string())});
        if (!process_.waitForStarted(10000))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(500);
            log_ += process_.readAll();
            if (log_.contains("Accepting connections"))
                return true;
        }
        return false;
    }

    int port() const { return port_; }
    // What tinyproxy logged so far (its request lines among it).
    const QByteArray& log()
    {
        log_ += process_.readAll();
        return log_;
    }

private:
    std::filesystem::path dir_;
    QProcess process_;
    int port_ = 0;
    QByteArray log_;
};

} // namespace klom::test
