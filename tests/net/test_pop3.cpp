// The POP3 client against dovecot on loopback, and against a scripted server for what dovecot
// never does.
#include "DovecotServer.h"

#include "ScriptedServer.h"
#include "platform/qt/Pop3Client.h"
#include <cstdlib>

#include <QTest>
#include <gtest/gtest.h>

using klom::qtplatform::Pop3Client;
using klom::test::DovecotServer;
using klom::test::ScriptedServer;
using State = Pop3Client::State;
using Request = Pop3Client::Request;

namespace {

// One completion as requestDone reported it. An error of 0 means success; other values are the
// client's codes, such as NegativeReply or Aborted.
struct Done {
    Request request;
    int error;
    std::string text;
};

// Records every event of a client, and whether one fired inside a call.
struct Recorder {
    // The handlers capture this, so a Recorder has to stay at one address for as long as its
    // client can emit.
    explicit Recorder(Pop3Client& c) : client(c)
    {
        QObject::connect(&client, &Pop3Client::requestDone, [this](Request r, int e, const std::string& t) {
            // Callers may rely on no event arriving before their call has returned. A breach fails
            // the test here, but the completion is still recorded, so the waiting code does not
            // hang.
            EXPECT_FALSE(inCall) << "an event fired inside a call";
            done.push_back({r, e, t});
        });
        QObject::connect(&client, &Pop3Client::messageBegin, [this] { events.push_back("begin"); });
        QObject::connect(&client, &Pop3Client::messageLine,
                         [this](const std::string& l) { lines.push_back(l); });
        QObject::connect(&client, &Pop3Client::messageEnd, [this] { events.push_back("end"); });
        QObject::connect(&client, &Pop3Client::sessionConnected, [this] { events.push_back("connected"); });
        QObject::connect(&client, &Pop3Client::sessionClosed, [this] { events.push_back("closed"); });
    }
    // Runs one request and waits (bounded) for its completion.
    bool run(bool (Pop3Client::*op)())
    {
        // Counted before the call, so that an earlier completion cannot be taken for this one.
        const std::size_t before = done.size();
        inCall = true;
        // False means the client refused to start. No completion follows a refusal, so waiting
        // would only use up the time-out; the reason is in startError().
        const bool started = (client.*op)();
        inCall = false;
        if (!started)
            return false;
        // The wait runs the event loop, which lets the socket work go on. True says only that the
        // request ended, not that it succeeded: callers still check last().error.
        return QTest::qWaitFor([&] { return done.size() > before; }, 15000);
    }
    // Needs at least one recorded completion, since back() on an empty vector is undefined.
    const Done& last() const { return done.back(); }

    Pop3Client& client;
    bool inCall = false;
    std::vector<Done> done;
    // Lines pile up over all requests of a test; a test that reads messages more than once clears
    // them itself.
    std::vector<std::string> lines;
    std::vector<std::string> events;
};

class Pop3Dovecot : public ::testing::Test {
protected:
    // Each account is a name, a password and the number of messages in its mailbox. A skip or a
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        if (!DovecotServer::available())
            GTEST_SKIP() << "dovecot is not installed";
        ASSERT_TRUE(server.start({{"alice", "secret", 2}, {"carol", "pw3", 0}})) << server.error();
        client.setHost("127.0.0.1");
        client.setPort(server.port());
    }
    // Takes the client through Connect, USER and PASS. Only Connect must succeed; USER and PASS
    // need only complete, so that a test can log on with a wrong password and look at last(),
    // which is then the PASS. A failed ASSERT leaves this helper, not the calling test.
    void logOn(const std::string& user, const std::string& password)
    {
        client.setUserName(user);
        client.setPassword(password);
        ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
        ASSERT_EQ(rec.last().error, 0) << rec.last().text;
        ASSERT_TRUE(rec.run(&Pop3Client::user));
        ASSERT_TRUE(rec.run(&Pop3Client::pass));
    }
    DovecotServer server;
    Pop3Client client;
    // Declared after client because members are built in order, and the Recorder connects to the
    // client's signals in its constructor.
    Recorder rec{client};
};

} // namespace

TEST_F(Pop3Dovecot, WholeSessionFollowsTheStatesAndReadsMessages)
{
    EXPECT_EQ(client.protocolState(), State::Disconnected);
    logOn("alice", "secret");
    EXPECT_EQ(rec.last().error, 0) << rec.last().text;
    EXPECT_EQ(client.protocolState(), State::Transaction);

    ASSERT_TRUE(rec.run(&Pop3Client::stat));
    EXPECT_EQ(rec.last().request, Request::Stat);
    EXPECT_EQ(rec.last().error, 0);
    EXPECT_EQ(client.msgCount(), 2);
    // STAT reports the mailbox total in bytes, so the expected value is the sum of both message
    // texts.
    const auto size = static_cast<std::int64_t>(DovecotServer::messageText("alice", 1).size() +
                                                DovecotServer::messageText("alice", 2).size());
    EXPECT_EQ(client.msgSize(), size);

    // Message number 0 sends LIST without an argument, which asks for the whole mailbox.
    client.setMsgNum(0);
    ASSERT_TRUE(rec.run(&Pop3Client::list));
    EXPECT_EQ(rec.last().request, Request::List);
    EXPECT_EQ(rec.last().error, 0);
    EXPECT_TRUE(rec.lines.empty()) << "LIST lines are not message lines";

    // Two body lines of message 2: the answer is three header lines, the blank line and then the
    // two lines, six in all. The last one travels with its leading dot doubled, and the client
    // must take exactly one dot off.
    client.setMsgNum(2);
    client.setMsgLines(2);
    ASSERT_TRUE(rec.run(&Pop3Client::top));
    EXPECT_EQ(rec.last().request, Request::Top);
    EXPECT_EQ(rec.last().error, 0);
    const std::vector<std::string> expected = {
        "From: sender@example.org",      "To: alice@example.org", "Subject: Message 2", "", "First line",
        ".A line that starts with a dot"};
    EXPECT_EQ(rec.lines, expected);

    ASSERT_TRUE(rec.run(&Pop3Client::quit));
    EXPECT_EQ(rec.last().request, Request::Quit);
    EXPECT_EQ(rec.last().error, 0);
    EXPECT_EQ(client.protocolState(), State::Disconnected);
    // The closing of the session is an event of its own and may come after QUIT's completion, so
    // it is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.events.back() == "closed"; }, 5000));
    // One begin and end pair only: TOP produces it, while LIST, although its answer also has many
    // lines, does not.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected", "begin", "end", "closed"}));
}

TEST_F(Pop3Dovecot, MessageTextArrivesAsUtf8)
{
    logOn("alice", "secret");
    client.setMsgNum(1);
    client.setMsgLines(3);
    ASSERT_TRUE(rec.run(&Pop3Client::top));
    ASSERT_FALSE(rec.lines.empty());
    // The bytes C3 A9 are one accented letter in UTF-8, so the expected line has five bytes for
    // four characters.
    EXPECT_EQ(rec.lines.back(), "Caf\xC3\xA9");
}

TEST_F(Pop3Dovecot, WrongPasswordLeavesTheStateAndKeepsThePasswordOutOfTheText)
{
    logOn("alice", "Wr0ngSecret");
    EXPECT_EQ(rec.last().request, Request::Pass);
    EXPECT_EQ(rec.last().error, Pop3Client::NegativeReply);
    // A rejected password does not end the session or send the client back to the user name; it
    // still waits for PASS.
    EXPECT_EQ(client.protocolState(), State::WaitingPass);
    // Covers the texts of Connect, USER and PASS, not just that of the failed request.
    for (const auto& d : rec.done)
        EXPECT_EQ(d.text.find("Wr0ngSecret"), std::string::npos) << d.text;
}

TEST_F(Pop3Dovecot, EmptyMailboxCountsNothing)
{
    logOn("carol", "pw3");
    ASSERT_TRUE(rec.run(&Pop3Client::stat));
    EXPECT_EQ(rec.last().error, 0);
    EXPECT_EQ(client.msgCount(), 0);
}

TEST_F(Pop3Dovecot, RequestsThatCannotStartFailAtOnce)
{
    struct Case {
        const char* name;
        bool (Pop3Client::*op)();
    };
    // Not connected: every request but Connect and Quit.
    for (const Case& c :
         {Case{"user", &Pop3Client::user}, Case{"pass", &Pop3Client::pass}, Case{"stat", &Pop3Client::stat},
          Case{"list", &Pop3Client::list}, Case{"top", &Pop3Client::top}}) {
        // A valid message number, so that a refusal of LIST or TOP comes from the missing
        // connection and not from the number.
        client.setMsgNum(1);
        EXPECT_FALSE((client.*c.op)()) << c.name;
        EXPECT_FALSE(client.startError().empty()) << c.name;
    }
    // Connected, waiting for the user name: PASS and STAT are out of turn.
    client.setUserName("alice");
    ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
    EXPECT_FALSE(client.pass());
    EXPECT_FALSE(client.stat());
    // A client that is already connected refuses to connect again.
    EXPECT_FALSE(client.connectToServer());
    // A request under way refuses a second one.
    ASSERT_TRUE(client.user());
    // USER was called directly, not through run(), so the event loop has not turned and its reply
    // cannot have been handled yet.
    EXPECT_FALSE(client.quit());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.busy(); }, 15000));
    EXPECT_TRUE(client.busy() == false && rec.last().request == Request::User);
    // A user name with a line end would smuggle in a command.
    client.setUserName("alice\r\nDELE 1");
    EXPECT_FALSE(client.user());
    // Gives the event loop a turn, so that a completion wrongly queued by a refused request would
    // show up in the count.
    QTest::qWait(0);
    // The two are Connect and the first USER; the refused PASS, STAT, Connect, QUIT and second
    // USER add none.
    EXPECT_EQ(rec.done.size(), 2u) << "a refused request reports no completion";
}

// A user's PATH has no /usr/sbin: the starter finds dovecot all the same.
TEST(DovecotStarter, StartsWithAUsersPath)
{
    if (!DovecotServer::available())
        GTEST_SKIP() << "dovecot is not installed";
    // Copied into a string, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
    DovecotServer server;
    // The result is kept and checked only after PATH is restored, so that a failure cannot leak
    // the short PATH into later tests.
    const bool started = server.start({{"alice", "secret", 1}});
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(started) << server.error();
}

TEST(Pop3Client, QuitWhenNotConnectedIsRefused)
{
    Pop3Client client;
    Recorder rec(client);
    EXPECT_FALSE(rec.run(&Pop3Client::quit));
    EXPECT_EQ(client.startError(), "Not connected");
    QTest::qWait(0);
    EXPECT_TRUE(rec.done.empty());
}

TEST_F(Pop3Dovecot, AbortDisconnectsAtOnceAndEndsTheRequestLater)
{
    logOn("alice", "secret");
    // Set by hand because run() would wait for STAT to finish. Any event fired from within stat()
    // or abort() now fails the test.
    rec.inCall = true;
    ASSERT_TRUE(client.stat());
    client.abort();
    rec.inCall = false;
    // Checked before the event loop runs: the state changes inside abort() itself, and only the
    // completion comes later.
    EXPECT_EQ(client.protocolState(), State::Disconnected);
    EXPECT_FALSE(client.busy());
    // The log-on has already left three completions, so last() is valid from the first poll.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.last().request == Request::Stat; }, 5000));
    EXPECT_EQ(rec.last().error, Pop3Client::Aborted);
    EXPECT_EQ(rec.events.back(), "closed");
    // The client can connect again.
    ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
    EXPECT_EQ(client.protocolState(), State::WaitingUser);
}

TEST(Pop3Client, RefusedConnectionFails)
{
    const int port = klom::test::UnusedLoopbackPort();
    Pop3Client client;
    Recorder rec(client);
    client.setHost("127.0.0.1");
    client.setPort(port);
    // The request starts, so run() returns true; the refusal by the network arrives as a
    // completion with an error, unlike a request the client itself turns down.
    ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
    EXPECT_EQ(rec.last().error, Pop3Client::ConnectFailed);
    EXPECT_FALSE(rec.last().text.empty());
    EXPECT_EQ(client.protocolState(), State::Disconnected);
}

// What dovecot never does comes from a scripted server.
class Pop3Scripted : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        client.setHost("127.0.0.1");
        client.setPort(server.port());
        client.setUserName("u");
        client.setPassword("p");
    }
    ScriptedServer server;
    Pop3Client client;
    Recorder rec{client};
};

TEST_F(Pop3Scripted, BareLineFeedsAndDotStuffingAreRead)
{
    server.greeting = "+OK ready\n";
    // The handler sees each command without its line end. Anything it does not expect gets -ERR,
    // so a misspelt command fails the test.
    server.respond = [](const QByteArray& line, QTcpSocket&) -> QByteArray {
        if (line.startsWith("USER") || line.startsWith("PASS"))
            return "+OK\n";
        if (line == "STAT")
            return "+OK 3 1200\n";
        if (line == "TOP 1 0")
            return "+OK\nSubject: x\n..dotted\n.\n";
        return "-ERR\n";
    };
    ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
    EXPECT_EQ(client.protocolState(), State::WaitingUser);
    ASSERT_TRUE(rec.run(&Pop3Client::user));
    ASSERT_TRUE(rec.run(&Pop3Client::pass));
    ASSERT_TRUE(rec.run(&Pop3Client::stat));
    EXPECT_EQ(client.msgCount(), 3);
    client.setMsgNum(1);
    ASSERT_TRUE(rec.run(&Pop3Client::top));
    EXPECT_EQ(rec.last().error, 0);
    // The doubled dot loses one, and the lone dot that ends the answer is not passed on as a line.
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"Subject: x", ".dotted"}));
}

TEST_F(Pop3Scripted, EndlessLineFailsTheRequestAndDropsTheConnection)
{
    // No line feed is ever sent, so the client has to give up on the length of what it has
    // buffered, without waiting for the end of the line.
    server.onConnect = [](QTcpSocket& peer) {
        // A greeting that never ends, larger than any line the client accepts.
        peer.write("+OK " + QByteArray(Pop3Client::kMaxLineLength + 10, 'x'));
    };
    ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
    EXPECT_EQ(rec.last().error, Pop3Client::LineTooLong);
    EXPECT_EQ(client.protocolState(), State::Disconnected);
}

TEST_F(Pop3Scripted, EndlessMessageLineFailsTheTop)
{
    server.greeting = "+OK\r\n";
    server.respond = [](const QByteArray& line, QTcpSocket&) -> QByteArray {
        // The long line is one byte over the limit and does have an end. The short line before it
        // is within the limit and is still delivered.
        if (line.startsWith("TOP"))
            return "+OK\r\nSubject: x\r\n" + QByteArray(Pop3Client::kMaxLineLength + 1, 'y') + "\r\n.\r\n";
        return "+OK 1 1\r\n";
    };
    ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
    ASSERT_TRUE(rec.run(&Pop3Client::user));
    ASSERT_TRUE(rec.run(&Pop3Client::pass));
    client.setMsgNum(1);
    ASSERT_TRUE(rec.run(&Pop3Client::top));
    EXPECT_EQ(rec.last().error, Pop3Client::LineTooLong);
    EXPECT_EQ(rec.lines, std::vector<std::string>{"Subject: x"});
}

TEST_F(Pop3Scripted, EndlessMultiLineAnswersAreCutAtTheCap)
{
    // The server answers LIST and TOP with lines that never end in "." (bounded here at 4 MB).
    server.greeting = "+OK\r\n";
    server.respond = [](const QByteArray& line, QTcpSocket& peer) -> QByteArray {
        if (line == "LIST" || line.startsWith("TOP")) {
            peer.write("+OK\r\n");
            QByteArray block;
            // Lines are 94 to 96 bytes with their ends, which makes a block 95,890 bytes; 40
            // blocks come to about 3.8 million, well past the cap of 1,048,576.
            for (int i = 0; i < 1000; ++i)
                block += QByteArray::number(i) + " " + QByteArray(90, 'z') + "\r\n";
            for (int i = 0; i < 40; ++i)
                peer.write(block);
            // Everything was written to the peer directly, so there is nothing left to return.
            return {};
        }
        return "+OK 1 1\r\n";
    };
    for (const auto op : {&Pop3Client::list, &Pop3Client::top}) {
        rec.lines.clear();
        // Each round connects afresh, because passing the cap drops the connection.
        ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
        ASSERT_TRUE(rec.run(&Pop3Client::user));
        ASSERT_TRUE(rec.run(&Pop3Client::pass));
        client.setMsgNum(op == &Pop3Client::top ? 1 : 0);
        ASSERT_TRUE(rec.run(op));
        EXPECT_EQ(rec.last().error, Pop3Client::ReplyTooLong);
        EXPECT_EQ(rec.last().text, "The server's answer passed 1048576 bytes; the rest was not read");
        EXPECT_EQ(client.protocolState(), State::Disconnected);
        std::size_t kept = 0;
        // The two added bytes stand for the CR and LF that each line lost, so the sum compares
        // with bytes on the wire.
        for (const auto& l : rec.lines)
            kept += l.size() + 2;
        EXPECT_LE(kept, static_cast<std::size_t>(Pop3Client::kDefaultMaxReply));
        // TOP must deliver nearly everything up to the cap. The status line and one cut-off line
        // take about 100 bytes at most, which the margin of 200 allows for. LIST lines are never
        // passed on as message lines.
        if (op == &Pop3Client::top)
            EXPECT_GT(kept, static_cast<std::size_t>(Pop3Client::kDefaultMaxReply) - 200);
        else
            EXPECT_TRUE(rec.lines.empty());
    }
}

TEST_F(Pop3Scripted, SilentServerLeavesConnectUnderWayUntilAborted)
{
    // No greeting: the client keeps waiting; the caller's time-out aborts.
    ASSERT_TRUE(client.connectToServer());
    // Both sides must have seen the connection, so that the abort below meets an open link and not
    // one still being made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.events.empty() && server.connections == 1; }, 5000));
    EXPECT_EQ(rec.events.front(), "connected");
    EXPECT_TRUE(rec.done.empty());
    // An open TCP link is not enough: the state stays Connecting until the greeting has been read.
    EXPECT_EQ(client.protocolState(), State::Connecting);
    client.abort();
    EXPECT_EQ(client.protocolState(), State::Disconnected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.done.empty(); }, 5000));
    EXPECT_EQ(rec.last().request, Request::Connect);
    EXPECT_EQ(rec.last().error, Pop3Client::Aborted);
}

TEST_F(Pop3Scripted, ServerClosingMidRequestEndsIt)
{
    server.greeting = "+OK\r\n";
    // Hangs up on any command without answering. The greeting was already sent, so Connect
    // succeeds and USER is the request cut short.
    server.respond = [](const QByteArray&, QTcpSocket& peer) -> QByteArray {
        peer.disconnectFromHost();
        return {};
    };
    ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
    ASSERT_TRUE(rec.run(&Pop3Client::user));
    EXPECT_EQ(rec.last().error, Pop3Client::ConnectionClosed);
    EXPECT_EQ(client.protocolState(), State::Disconnected);
}

TEST_F(Pop3Scripted, NegativeGreetingLeavesTheClientDisconnected)
{
    server.greeting = "-ERR too busy\r\n";
    ASSERT_TRUE(rec.run(&Pop3Client::connectToServer));
    EXPECT_EQ(rec.last().error, Pop3Client::NegativeReply);
    // The text is the server's own, without the -ERR mark and the line end.
    EXPECT_EQ(rec.last().text, "too busy");
    EXPECT_EQ(client.protocolState(), State::Disconnected);
}
