#pragma once
// A real peer that a test starts on loopback: a program in the foreground with its own
// temporary folder, ready once its output shows a given text, stopped (and its folder
// removed) by the destructor.
#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <chrono>
#include <filesystem>
#include <string>

#include "TempFolder.h"

namespace klom::test {

// A loopback port that nothing listens on at the moment.
inline int UnusedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.serverPort();
}

class PeerProcess {
public:
    // name gives the temporary folder's name: klom-NAME-XXXXXX in the temporary folder.
    explicit PeerProcess(const std::string& name)
    {
        dir_ = MakeTempFolder(name);
        process_.setProcessChannelMode(QProcess::MergedChannels);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess()
    {
        stop();
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }

    const std::filesystem::path& dir() const { return dir_; }

    // Starts the program and waits (at most 20 seconds) until its output contains readyText.
    bool start(const QString& program, const QStringList& arguments, const QByteArray& readyText)
    {
        output_.clear();
        process_.start(program, arguments);
        if (!process_.waitForStarted(10000)) {
            output_ = process_.errorString().toUtf8();
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(500);
            output_ += process_.readAll();
            if (output_.contains(readyText))
                return true;
        }
        output_ += process_.readAll();
        return false;
    }

    // Everything the program wrote so far.
    const QByteArray& output()
    {
        output_ += process_.readAll();
        return output_;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    std::filesystem::path dir_;
    QProcess process_;
    QByteArray output_;
};

} // namespace klom::test
