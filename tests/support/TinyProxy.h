#pragma once
// tinyproxy with Basic authentication on a free loopback port, in the foreground. Started by
// start(), stopped by the destructor.
#include "PeerProcess.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace klom::test {

class TinyProxy {
public:
    static bool available() { return std::filesystem::exists("/usr/bin/tinyproxy"); }

    bool start(const std::string& user, const std::string& password)
    {
        port_ = UnusedLoopbackPort();
        const auto conf = peer_.dir() / "tinyproxy.conf";
        {
            std::ofstream out(conf);
            if (geteuid() == 0)
                out << "User nobody\nGroup nogroup\n";
            out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\nAllow 127.0.0.1\n"
                << "BasicAuth " << user << " " << password << "\nLogLevel Info\n";
        }
        return peer_.start("tinyproxy", {"-d", "-c", QString::fromStdString(conf.string())},
                           "Accepting connections");
    }

    int port() const { return port_; }
    // What tinyproxy logged so far (its request lines among it).
    const QByteArray& log() { return peer_.output(); }

private:
    PeerProcess peer_{"proxy"};
    int port_ = 0;
};

} // namespace klom::test
