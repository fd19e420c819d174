// Pings one address with the program's ICMP service and prints what came back: the kind of
// socket ("datagram" or "raw"), then one line per request ("reply SIZE" or "error TEXT").
// With BUSY, the event loop is kept busy for that many milliseconds after each request is
// sent, before it may read the reply, and a reply's line ends with " in TIME ms"; the socket is
// then opened by a request that goes nowhere (no route) 100 ms before the first one counted,
// since the kernel switches arrival stamps on for the system only some moments after a socket
// asks for them, and on the loopback a reply arrives within its request's send.
// Usage: klom_ping_probe ADDRESS COUNT [BUSY]
#include "platform/Services.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtIcmpEcho.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    klom::qtplatform::QtClock clock;
    klom::platform::services().clock = &clock;
    klom::qtplatform::QtIcmpEcho echo;
    const std::string address = argv[1];
    int left = std::stoi(argv[2]);
    const int busyMs = argc > 3 ? std::stoi(argv[3]) : -1;
    bool warmUp = busyMs >= 0;
    std::function<void()> next = [&] {
        if (warmUp) {
            warmUp = false;
            echo.ping("10.255.255.1", 56, 64, 100,
                      [&](const klom::platform::EchoResult&) { QTimer::singleShot(100, next); });
            return;
        }
        if (left-- <= 0) {
            app.quit();
            return;
        }
        echo.ping(address, 56, 64, 2000, [&](const klom::platform::EchoResult& r) {
            if (echo.socketOpen())
                std::printf("%s\n",
                            echo.socketKind() == klom::platform::icmp::SocketKind::Raw ? "raw" : "datagram");
            if (r.replied && busyMs >= 0)
                std::printf("reply %d in %d ms\n", r.dataSize, r.timeMs);
            else if (r.replied)
                std::printf("reply %d\n", r.dataSize);
            else
                std::printf("error %s\n", r.error.c_str());
            std::fflush(stdout);
            next();
        });
        // The loop has other work: the reply waits on the socket meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs);
        while (std::chrono::steady_clock::now() < until) {
        }
    };
    next();
    return app.exec();
}
