#pragma once
// A loopback TCP server whose answers a test scripts: what it sends when a client connects,
// and what it answers to each line it receives. It produces what real servers will not: no
// greeting, a silent peer, bare LF line ends, an endless line.
#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

namespace klom::test {

class ScriptedServer {
public:
    // The answer to one received line (without its line end); empty sends nothing.
    using Responder = std::function<QByteArray(const QByteArray& line, QTcpSocket& peer)>;

    ScriptedServer()
    {
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    ~ScriptedServer()
    {
        for (auto& peer : peers_)
            if (peer)
                peer->abort();
    }

    int port() const { return server_.serverPort(); }
    bool listening() const { return server_.isListening(); }

    // Sent as soon as a client connects (an empty greeting sends nothing).
    QByteArray greeting;
    Responder respond;
    // Called for every new connection, after the greeting went out.
    std::function<void(QTcpSocket&)> onConnect;

    // Everything received, over all connections.
    QByteArray received;
    int connections = 0;

    // Closes every client connection from the server's side.
    void closeAll()
    {
        for (auto& peer : peers_)
            if (peer)
                peer->disconnectFromHost();
    }

private:
    void accept()
    {
        while (QTcpSocket* peer = server_.nextPendingConnection()) {
            ++connections;
            peers_.emplace_back(peer);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, buffer] {
                const QByteArray data = peer->readAll();
                received += data;
                *buffer += data;
                qsizetype end;
                while ((end = buffer->indexOf('\n')) >= 0) {
                    QByteArray line = buffer->left(end);
                    buffer->remove(0, end + 1);
                    if (line.endsWith('\r'))
                        line.chop(1);
                    if (respond) {
                        const QByteArray answer = respond(line, *peer);
                        if (!answer.isEmpty())
                            peer->write(answer);
                    }
                }
            });
            if (!greeting.isEmpty())
                peer->write(greeting);
            if (onConnect)
                onConnect(*peer);
        }
    }

    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> peers_;
};

} // namespace klom::test
