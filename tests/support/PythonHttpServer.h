#pragma once
// python3 -m http.server on a free loopback port, serving a temporary folder. Started by
// start(), stopped by the destructor.
#include "PeerProcess.h"

#include <QRegularExpression>
#include <fstream>
#include <string>

namespace klom::test {

class PythonHttpServer {
public:
    // A file served under /name.
    void addFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(peer_.dir() / name, std::ios::binary) << bytes;
    }
    // Sets a served file's time (its Last-Modified) with touch -d, e.g. "1999-12-15 10:20:30 UTC".
    bool touch(const std::string& name, const std::string& date)
    {
        return QProcess::execute("touch", {"-d", QString::fromStdString(date),
                                           QString::fromStdString((peer_.dir() / name).string())}) == 0;
    }

    bool start()
    {
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        if (!peer_.start("python3",
                         {"-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                          QString::fromStdString(peer_.dir().string()), "0"},
                         "Serving HTTP"))
            return false;
        static const QRegularExpression serving("port (\\d+)");
        const auto match = serving.match(QString::fromUtf8(peer_.output()));
        port_ = match.hasMatch() ? match.captured(1).toInt() : 0;
        return port_ > 0;
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    PeerProcess peer_{"http"};
    int port_ = 0;
};

} // namespace klom::test
