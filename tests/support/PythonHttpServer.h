#pragma once
// python3 -m http.server on a free loopback port, serving a temporary folder. Started by
// start(), stopped by the destructor.
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace klom::test {

class PythonHttpServer {
public:
    PythonHttpServer()
    {
        char pattern[] = "/tmp/klom-http-XXXXXX";
        if (mkdtemp(pattern))
            root_ = pattern;
    }
    PythonHttpServer(const PythonHttpServer&) = delete;
    PythonHttpServer& operator=(const PythonHttpServer&) = delete;
    ~PythonHttpServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
        std::error_code ignored;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ignored);
    }

    // A file served under /name.
    void addFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }

    bool start()
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("python3", {"-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                   QString::fromStdString(root_.string()), "0"});
        if (!process_.waitForStarted(10000))
            return false;
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        static const QRegularExpression serving("port (\\d+)");
        QByteArray out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(500);
            out += process_.readAll();
            const auto match = serving.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                port_ = match.captured(1).toInt();
                return port_ > 0;
            }
        }
        return false;
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::filesystem::path root_;
    QProcess process_;
    int port_ = 0;
};

} // namespace klom::test
