// The manual POP3 check against dovecot (empty and filled mailboxes, a wrong password) and
// against scripted servers for what dovecot never does: no greeting, a negative greeting, an
// ignored QUIT, a STAT answered with an error. Time-outs and the one-second pause run on the
// fake clock.
#include "DovecotServer.h"
#include "NetPagesFixture.h"
#include "PeerProcess.h"
#include "ScriptedServer.h"
#include "untSettings.h"

using klom::platform::MessageKind;
using klom::qtplatform::Pop3Client;
using klom::test::ClockDriver;
using klom::test::DovecotServer;
using klom::test::Lines;
using klom::test::NetPagesTest;
using klom::test::ScriptedServer;
using Texts = std::vector<std::string>;

namespace {

const Texts kLogOn = {"*** Start ***", "Connect request sent", "User request sent (if timed out check user)",
                      "Pass request sent (if timed out check password)"};

Texts Join(Texts a, const Texts& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class POP3Test : public NetPagesTest {
protected:
    void SetUp() override
    {
        NetPagesTest::SetUp();
        Settings.Time_Out = 0; // 10 seconds a step
        Settings.Additional_Lines = 0;
    }
    // How the peer answers, so that the clock moves only where nothing but time can end a wait.
    enum class Peer { Answers, IgnoresQuit, Silent };
    // Checks account 1 on the port to its end. A silent peer lets time run once silent()
    // says that it has fallen silent.
    Texts Check(
        int port, Peer peer = Peer::Answers, const std::function<bool()>& silent = [] { return true; })
    {
        Settings.Port_Number = port;
        pages->cmdPOP3RefreshClick();
        Select(pages->lstvPOP3General, 0);
        ClockDriver driver(env.clock, [&, peer] {
            const Pop3Client& client = pages->pop3General();
            return pages->POP3Running() &&
                   ((peer == Peer::Silent && silent()) || !client.busy() ||
                    (peer == Peer::IgnoresQuit && client.pendingRequest() == Pop3Client::Request::Quit));
        });
        started = env.clock.tickMs();
        pages->cmdPOP3Click();
        EXPECT_FALSE(pages->POP3Running());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The closed session gives the buttons back through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pages->cmdPOP3->isEnabled(); }, 5000));
        EXPECT_FALSE(pages->cmdPOP3Cancel->isEnabled());
        return Lines(pages->memoPOP3Output);
    }
    std::int64_t Elapsed() { return env.clock.tickMs() - started; }
    std::string Caption() const { return pages->groupPOP3Output->title().toStdString(); }

    std::int64_t started = 0;
};

// A server that logs anyone on; stat is its STAT answer; it closes on QUIT unless told not to.
void MiniServer(ScriptedServer& server, QByteArray stat, bool answerQuit = true)
{
    server.greeting = "+OK ready\r\n";
    server.respond = [stat, answerQuit](const QByteArray& line, QTcpSocket& peer) -> QByteArray {
        if (line.startsWith("USER") || line.startsWith("PASS"))
            return "+OK\r\n";
        if (line == "STAT")
            return stat;
        if (line == "LIST")
            return "+OK\r\n.\r\n";
        if (line == "QUIT" && answerQuit) {
            peer.write("+OK bye\r\n");
            peer.disconnectFromHost();
        }
        return {};
    };
}

} // namespace

TEST_F(POP3Test, DovecotMailboxes)
{
    if (!DovecotServer::available())
        GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server;
    ASSERT_TRUE(server.start({{"carol", "pw-c", 0}, {"bob", "pw-b", 3}})) << server.error();

    SetAccount(1, "127.0.0.1", "carol", "pw-c");
    EXPECT_EQ(Check(server.port()),
              Join(kLogOn, {"Stat OK", "You have no messages", "List OK", "Quit OK", "*** Finish ***"}));
    EXPECT_EQ(Caption(), "Output (No messages)");
    EXPECT_EQ(pages->pop3General().protocolState(), Pop3Client::State::Disconnected);

    // Three messages with ten lines of each body.
    Settings.Additional_Lines = 1;
    SetAccount(1, "127.0.0.1", "bob", "pw-b");
    const Texts lines = Check(server.port());
    EXPECT_EQ(Caption(), "Output (3 messages)");
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(Texts(lines.begin(), lines.begin() + 7),
              Join(kLogOn, {"Stat OK", "You have 3 messages", "List OK"}));
    EXPECT_EQ(Texts(lines.end() - 2, lines.end()), (Texts{"Quit OK", "*** Finish ***"}));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const std::string begin = "*** Message " + std::to_string(n) + " begin ***";
        const auto at = std::find(lines.begin(), lines.end(), begin);
        ASSERT_NE(at, lines.end());
        EXPECT_EQ(*(at - 1), "");
        const auto end = std::find(at, lines.end(), "*** Message " + std::to_string(n) + " end ***");
        ASSERT_NE(end, lines.end());
        EXPECT_EQ(*(end + 1), "");
        const Texts block(at + 1, end);
        EXPECT_NE(std::find(block.begin(), block.end(), "Subject: Message " + std::to_string(n)),
                  block.end());
        // The line that starts with a dot comes with one dot, the 8-bit text as it was meant.
        EXPECT_NE(std::find(block.begin(), block.end(), ".A line that starts with a dot"), block.end());
        EXPECT_NE(std::find(block.begin(), block.end(), "Caf\xC3\xA9"), block.end());
    }
}

TEST_F(POP3Test, WrongPasswordShowsAsTheTimeOut)
{
    if (!DovecotServer::available())
        GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server;
    ASSERT_TRUE(server.start({{"alice", "pw-a", 2}})) << server.error();
    SetAccount(1, "127.0.0.1", "alice", "not-it");
    const Texts lines = Check(server.port());
    EXPECT_EQ(Texts(lines.begin(), lines.begin() + 6), Join(kLogOn, {"Request timed out", "Quit OK"}));
    EXPECT_EQ(lines[6], "*** Finish ***");
    // Dovecot closes on QUIT, so no Abort is needed.
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_GE(Elapsed(), 10000);
    EXPECT_LT(Elapsed(), 12000);
    EXPECT_EQ(Caption(), "Output");
}

TEST_F(POP3Test, ScriptedServers)
{
    struct Case {
        const char* name;
        QByteArray greeting;
        QByteArray stat;
        bool answerQuit;
        Texts lines;
        std::string caption;
    };
    const Case cases[] = {
        {"a greeting that is not +OK",
         "-ERR go away\r\n",
         "",
         true,
         {"*** Start ***", "Connect request sent", "Connect failed (go away)", "Quit failed (Not connected)",
          "*** Finish ***"},
         "Output"},
        {"a bare LF greeting", "+OK ready\n", "+OK 0 0\n", true,
         Join(kLogOn, {"Stat OK", "You have no messages", "List OK", "Quit OK", "*** Finish ***"}),
         "Output (No messages)"},
        {"a STAT answered with an error", "+OK ready\r\n", "-ERR mailbox locked\r\n", true,
         Join(kLogOn, {"Stat OK", "Stat failed (mailbox locked)", "Quit OK", "*** Finish ***"}), "Output"},
        {"an ignored QUIT", "+OK ready\r\n", "+OK 0 0\r\n", false,
         Join(kLogOn,
              {"Stat OK", "You have no messages", "List OK", "Quit OK", "*** Finish ***", "Abort OK"}),
         "Output (No messages)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        MiniServer(server, c.stat, c.answerQuit);
        server.greeting = c.greeting;
        SetAccount(1, "127.0.0.1", "u", "p");
        EXPECT_EQ(Check(server.port(), c.answerQuit ? Peer::Answers : Peer::IgnoresQuit), c.lines);
        EXPECT_EQ(Caption(), c.caption);
        EXPECT_EQ(pages->pop3General().protocolState(), Pop3Client::State::Disconnected);
    }

    // A refused port fails the Connect step at once; an unknown host likewise.
    SetAccount(1, "127.0.0.1", "u", "p");
    const Texts refused = Check(klom::test::UnusedLoopbackPort());
    ASSERT_EQ(refused.size(), 5u);
    EXPECT_EQ(refused[2].rfind("Connect failed (", 0), 0u) << refused[2];
    EXPECT_EQ(refused[3], "Quit failed (Not connected)") << "no connection came up to quit";
    EXPECT_LT(Elapsed(), 10000);
    SetAccount(1, "nosuchhost.invalid", "u", "p");
    EXPECT_EQ(Check(110).size(), 5u);
}

TEST_F(POP3Test, AnswersWithoutEndAreCutWithAClearLine)
{
    // Lines of 100 bytes: 4 MB of them for an endless answer (bounded here: the server then
    // closes), or 300 kB a message.
    const auto lines = [](int count) {
        QByteArray block;
        for (int i = 0; i < count; ++i)
            block += "Line " + QByteArray::number(i) + " " + QByteArray(90, 'x') + "\r\n";
        return block;
    };
    const QByteArray endless = lines(40000);
    const QByteArray message = lines(3000) + ".\r\n";
    const std::string cut = "The server's answer passed 1048576 bytes; the rest was not read";
    struct Case {
        const char* name;
        QByteArray stat, list, top;
        std::string failure;
    };
    const Case cases[] = {
        {"an endless LIST", "+OK 1 100\r\n", "+OK\r\n" + endless, "+OK\r\n.\r\n",
         "List failed (" + cut + ")"},
        {"an endless TOP", "+OK 1 100\r\n", "+OK\r\n.\r\n", "+OK\r\n" + endless, "Top failed (" + cut + ")"},
        {"too many long messages", "+OK 50 15000000\r\n", "+OK\r\n.\r\n", "+OK\r\n" + message,
         "Top failed (The messages passed 1048576 bytes; the rest was not read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        MiniServer(server, c.stat);
        const auto logOn = server.respond;
        int tops = 0;
        server.respond = [&, logOn](const QByteArray& line, QTcpSocket& peer) -> QByteArray {
            QByteArray answer;
            if (line == "LIST")
                answer = c.list;
            if (line.startsWith("TOP")) {
                ++tops;
                answer = c.top;
            }
            if (!answer.isEmpty()) {
                peer.write(answer);
                if (!answer.endsWith(".\r\n"))
                    peer.disconnectFromHost();
                return {};
            }
            return logOn(line, peer);
        };
        SetAccount(1, "127.0.0.1", "u", "p");
        const Texts shown = Check(server.port());
        ASSERT_GE(shown.size(), 5u);
        EXPECT_EQ(Texts(shown.end() - 3, shown.end()),
                  (Texts{c.failure, "Quit failed (Not connected)", "*** Finish ***"}));
        EXPECT_LE(pages->memoPOP3Output->toPlainText().size(), Pop3Client::kDefaultMaxReply + 2000);
        EXPECT_LE(tops, 4) << "the check ends at the cut";
        EXPECT_EQ(pages->pop3General().protocolState(), Pop3Client::State::Disconnected);
    }
}

// A LIST or a TOP answer that does not end with its "." line is a failure of its step, with
// the reason: the check goes no further, and "List OK" stands only for a whole answer.
TEST_F(POP3Test, ListAndTopEndOnlyWithTheirFinalDot)
{
    // Silence lets the time-out come; Cancel is pressed in the silence.
    enum class Fault { EndlessLine, ClosedWithoutDot, Silence, Cancel };
    struct Case {
        const char* name;
        bool atTop; // the fault comes in the TOP answer, else in the LIST answer
        Fault fault;
        Texts tail;
    };
    const Texts listed = {"Stat OK", "You have 1 message", "List OK", "", "*** Message 1 begin ***"};
    const Texts closed = {"Quit failed (Not connected)", "*** Finish ***"};
    const Texts waiting = {"Quit failed (A request is already under way)", "*** Finish ***", "Abort OK"};
    const std::string tooLong = "failed (The server sent a line that is too long)";
    const std::string gone = "failed (The server closed the connection)";
    const Case cases[] = {
        {"LIST, an endless line", false, Fault::EndlessLine,
         Join({"Stat OK", "You have 1 message", "List " + tooLong}, closed)},
        {"LIST, closed without the dot", false, Fault::ClosedWithoutDot,
         Join({"Stat OK", "You have 1 message", "List " + gone}, closed)},
        {"LIST, silent until the time-out", false, Fault::Silence,
         Join({"Stat OK", "You have 1 message", "List failed (Request timed out)"}, waiting)},
        {"LIST, cancelled", false, Fault::Cancel,
         Join({"Stat OK", "You have 1 message", "Abort OK", "List failed (Request aborted)"}, closed)},
        {"TOP, an endless line", true, Fault::EndlessLine,
         Join(Join(listed, {"Subject: cut", "Top " + tooLong}), closed)},
        {"TOP, closed without the dot", true, Fault::ClosedWithoutDot,
         Join(Join(listed, {"Subject: cut", "Top " + gone}), closed)},
        {"TOP, silent until the time-out", true, Fault::Silence,
         Join(Join(listed, {"Subject: cut", "Top failed (Request timed out)"}), waiting)},
        {"TOP, cancelled", true, Fault::Cancel,
         Join(Join(listed, {"Subject: cut", "Abort OK", "Top failed (Request aborted)"}), closed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        MiniServer(server, "+OK 1 100\r\n");
        const auto logOn = server.respond;
        // What the faulty answer brings before its fault.
        const QByteArray begun = c.atTop ? "+OK\r\nSubject: cut\r\n" : "+OK\r\n1 100\r\n";
        bool fellSilent = false;
        server.respond = [&, logOn](const QByteArray& line, QTcpSocket& peer) -> QByteArray {
            const bool faulty = c.atTop ? line.startsWith("TOP") : line == "LIST";
            if (!faulty)
                return line == "LIST" ? QByteArray("+OK\r\n1 100\r\n.\r\n") : logOn(line, peer);
            peer.write(begun);
            switch (c.fault) {
            case Fault::EndlessLine:
                // Far past the longest line, and still no line end.
                peer.write(QByteArray(4 * Pop3Client::kMaxLineLength, 'x'));
                break;
            case Fault::ClosedWithoutDot:
                peer.disconnectFromHost();
                break;
            case Fault::Silence:
            case Fault::Cancel:
                fellSilent = true;
                break;
            }
            return {};
        };
        // Time runs, or Cancel is pressed, only once what came before the silence is shown.
        const auto silent = [&] {
            return fellSilent && (!c.atTop || pages->memoPOP3Output->toPlainText().contains("Subject: cut"));
        };
        QTimer canceller;
        canceller.setInterval(1);
        QObject::connect(&canceller, &QTimer::timeout, [&] {
            if (c.fault == Fault::Cancel && silent()) {
                canceller.stop();
                QTest::mouseClick(pages->cmdPOP3Cancel, Qt::LeftButton);
            }
        });
        canceller.start();
        SetAccount(1, "127.0.0.1", "u", "p");
        const Texts shown =
            Check(server.port(), c.fault == Fault::Silence ? Peer::Silent : Peer::Answers, silent);
        EXPECT_EQ(shown, Join(kLogOn, c.tail));
        EXPECT_EQ(pages->pop3General().protocolState(), Pop3Client::State::Disconnected);
    }
}

// The memo's cap counts the messages of one check: a check after one that came close to it
// shows all of its own.
TEST_F(POP3Test, EachCheckCountsItsOwnMessageText)
{
    const auto message = [](int lines) {
        QByteArray text = "+OK\r\n";
        for (int i = 0; i < lines; ++i)
            text += "Line " + QByteArray::number(i) + " " + QByteArray(88, 'x') + "\r\n";
        return text + ".\r\n";
    };
    // Three messages of about 330 kB, 990 kB in all, then one of 100 kB.
    int messages = 3;
    int lines = 3300;
    ScriptedServer server;
    MiniServer(server, "");
    const auto logOn = server.respond;
    server.respond = [&, logOn](const QByteArray& line, QTcpSocket& peer) -> QByteArray {
        if (line == "STAT")
            return "+OK " + QByteArray::number(messages) + " 1000\r\n";
        if (line.startsWith("TOP"))
            return message(lines);
        return logOn(line, peer);
    };
    SetAccount(1, "127.0.0.1", "u", "p");
    const Texts first = Check(server.port());
    EXPECT_EQ(first.end()[-4], "*** Message 3 end ***");
    EXPECT_GT(pages->memoPOP3Output->toPlainText().size(), 950000);

    messages = 1;
    lines = 1000;
    const Texts second = Check(server.port());
    EXPECT_EQ(std::count_if(second.begin(), second.end(),
                            [](const std::string& l) { return l.rfind("Line ", 0) == 0; }),
              1000);
    EXPECT_EQ(Texts(second.end() - 5, second.end()),
              (Texts{"Line 999 " + std::string(88, 'x'), "*** Message 1 end ***", "", "Quit OK",
                     "*** Finish ***"}));
}

TEST_F(POP3Test, SilentServerTimesOut)
{
    ScriptedServer server; // accepts and never says a word
    SetAccount(1, "127.0.0.1", "u", "p");
    Settings.Time_Out = 5; // 60 seconds
    EXPECT_EQ(Check(server.port(), Peer::Silent),
              (Texts{"*** Start ***", "Connect request sent", "Request timed out",
                     "Quit failed (A request is already under way)", "*** Finish ***", "Abort OK"}));
    EXPECT_GE(Elapsed(), 61000);
    EXPECT_LT(Elapsed(), 63000);
    EXPECT_EQ(pages->pop3General().protocolState(), Pop3Client::State::Disconnected);
}

TEST_F(POP3Test, NoCallAsksFirst)
{
    ScriptedServer server;
    MiniServer(server, "+OK 0 0\r\n");
    SetAccount(1, "127.0.0.1", "u", "p");
    link.connected = false;
    env.dialogs.expectMessage(MessageKind::Confirmation,
                              "Are you sure you wish to continue as no dial up connection can be detected?",
                              false);
    EXPECT_EQ(Check(server.port()), Texts{""});
    EXPECT_EQ(server.connections, 0);

    env.dialogs.expectMessage(MessageKind::Confirmation, "no dial up connection", true);
    EXPECT_EQ(Check(server.port()).back(), "*** Finish ***");
    EXPECT_EQ(server.connections, 1);
}

TEST_F(POP3Test, CancelAndCloseDuringTheCheck)
{
    ScriptedServer server;
    SetAccount(1, "127.0.0.1", "u", "p");
    // Cancel while the greeting is awaited: the Connect step ends at once, the rest follows.
    QTimer::singleShot(50, [&] {
        EXPECT_FALSE(pages->cmdPOP3->isEnabled());
        EXPECT_TRUE(pages->cmdPOP3Cancel->isEnabled());
        // A second check meanwhile does nothing.
        pages->lstvPOP3GeneralDblClick();
        QTest::mouseClick(pages->cmdPOP3Cancel, Qt::LeftButton);
    });
    EXPECT_EQ(Check(server.port()),
              (Texts{"*** Start ***", "Connect request sent", "Abort OK", "Connect failed (Request aborted)",
                     "Quit failed (Not connected)", "*** Finish ***"}));
    EXPECT_EQ(server.connections, 1);
    EXPECT_LT(Elapsed(), 10000);
    // Nothing runs: the window's close finds nothing to stop.
    pages->cmdPOP3CancelClick();
    EXPECT_EQ(Lines(pages->memoPOP3Output).back(), "*** Finish ***");

    // The pages freed while a check waits: the check ends without touching them.
    Settings.Port_Number = server.port();
    pages->cmdPOP3RefreshClick();
    Select(pages->lstvPOP3General, 0);
    QTimer::singleShot(50, [&] {
        delete pages;
        pages = nullptr;
    });
    TNetToolsPages* running = pages;
    running->cmdPOP3Click();
    EXPECT_EQ(pages, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
