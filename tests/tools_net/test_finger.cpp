// Finger: the memo's line rule over every chunking, the escaping of what a peer sends, and runs
// against Debian's in.fingerd behind socat and against scripted peers for what it never sends.
#include "NetPagesFixture.h"
#include "PeerProcess.h"
#include "ScriptedServer.h"

#include <QPushButton>
#include <filesystem>

using klom::qtplatform::FingerClient;
using klom::test::ClockDriver;
using klom::test::Lines;
using klom::test::NetPagesTest;
using klom::test::PeerProcess;
using klom::test::ScriptedServer;
using klom::test::WaitFor;
using Texts = std::vector<std::string>;

namespace {

// in.fingerd on a loopback port, one process per connection.
class FingerDaemon {
public:
    // Both programs are looked up at fixed paths. The daemon is also started by its absolute path,
    // so a copy installed elsewhere does not count and the test is skipped.
    static bool available()
    {
        return std::filesystem::exists("/usr/sbin/in.fingerd") && std::filesystem::exists("/usr/bin/socat");
    }
    bool start()
    {
        // port() is 0 until this has run, so start() comes first and its result is checked before
        // any query.
        port_ = klom::test::UnusedLoopbackPort();
        // With fork, socat starts a fresh in.fingerd for each connection, so one daemon can answer
        // several runs. The two -d options make socat log its "listening on" line.
        return peer_.start("socat",
                           {"-d", "-d", QString("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port_),
                            "EXEC:/usr/sbin/in.fingerd,stderr"},
                           "listening on");
    }
    int port() const { return port_; }
    QByteArray output() { return peer_.output(); }

private:
    PeerProcess peer_{"fingerd"};
    int port_ = 0;
};

class FingerTest : public NetPagesTest {
protected:
    // Runs the query of finger entry 1 to its end.
    Texts Run(const std::string& query, int port)
    {
        // Slots count from 1 and list rows from 0, so entry 1 is row 0. The refresh has to come
        // between storing and selecting, because it is what puts the slot into the list.
        SetTool(FingerEntries, 1, query);
        pages->cmdFingerRefreshClick();
        Select(pages->lstvFingerGeneral, 0);
        pages->fingerGeneral().setPort(port);
        pages->cmdFingerClick();
        // The click returns while the query is still going, so the memo is read only once
        // FingerRunning() is false. The checks after it hold for every outcome, an invalid host
        // included: the start button is back, Cancel is off and no override cursor is left on the
        // stack.
        EXPECT_TRUE(WaitFor([&] { return !pages->FingerRunning(); }));
        EXPECT_TRUE(pages->cmdFinger->isEnabled());
        EXPECT_FALSE(pages->cmdFingerCancel->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        return Lines(pages->memoFingerOutput);
    }
};

// A peer that answers the query with reply and closes.
void AnswerAndClose(ScriptedServer& server, QByteArray reply)
{
    // The reply is captured by value because the lambda is called after this function has
    // returned. disconnectFromHost() lets pending writes go out first, so the peer closes only
    // behind the whole reply.
    server.respond = [reply](const QByteArray&, QTcpSocket& peer) {
        peer.write(reply);
        peer.disconnectFromHost();
        return QByteArray();
    };
}

} // namespace

// A run of CR and LF characters in any mix counts as one line break, and that has to hold across
// calls: "one\r" followed by "\ntwo" must give one break, not two. Lines() shows a break at the
// end of the text as a last empty element.
TEST(AppendToMemo, LinesOfAnyChunking)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        Texts lines;
    };
    // Traced for the run spread over pieces: "one" is followed by five line end characters in
    // three chunks, which collapse into one break before "two", so two lines come out and no empty
    // one.
    const Case cases[] = {
        {"two CR LF lines in one piece", {"one\r\ntwo\r\n"}, {"one", "two", ""}},
        {"a line split between two receives", {"Log", "in: root\r\n"}, {"Login: root", ""}},
        {"a CR LF pair split between two receives", {"one\r", "\ntwo\r\n"}, {"one", "two", ""}},
        {"blank lines give one new line only", {"one\r\n\r\n\r\ntwo\r\n"}, {"one", "two", ""}},
        {"bare LF ends a line", {"one\ntwo\n"}, {"one", "two", ""}},
        {"LF CR as a line end", {"one\n\rtwo"}, {"one", "two"}},
        {"no line end at the end", {"one\r\ntw", "o"}, {"one", "two"}},
        {"a run of line ends spread over pieces", {"one\r\n", "\r\n", "\n", "two"}, {"one", "two"}},
        {"empty pieces", {"", "one", "", "\r\n"}, {"one", ""}},
        {"tabs stay", {"a\tb\r\n"}, {"a\tb", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new memo, since what the memo already holds decides how a leading line
        // end is treated.
        QPlainTextEdit memo;
        for (const std::string& chunk : c.chunks)
            TNetToolsPages::AppendToMemo(&memo, chunk);
        EXPECT_EQ(Lines(&memo), c.lines);
    }
    // The run's own lines and the reply read together.
    QPlainTextEdit memo;
    // The run's own lines end in a bare CR and the reply's in CR LF. Both must break the line
    // once, or "Done." would stick to the reply or stand below a blank line.
    for (const char* piece : {"Contacting u@h\r", "Connected.\r", "one\r\ntwo\r\n", "Done.\r"})
        TNetToolsPages::AppendToMemo(&memo, piece);
    EXPECT_EQ(Lines(&memo), (Texts{"Contacting u@h", "Connected.", "one", "two", "Done.", ""}));
}

TEST(AppendToMemo, ControlCharactersAreShownNotInterpreted)
{
    const char raw[] = "\x1B[2Jred\x07\x00z\x7F\tcaf\xE9\x81\r\n";
    // The length is passed because the text holds a zero byte, at which a plain C string would be
    // cut; the minus 1 drops only the closing zero.
    const std::string bytes(raw, sizeof raw - 1);
    // Escape, bell, zero and 0x7F come out as a backslash, x and two hex digits, while tab, CR and
    // LF pass through. 0xE9 becomes the two UTF-8 bytes C3 A9, and 0x81 is written out.
    EXPECT_EQ(TNetToolsPages::PrintableText(bytes.data(), bytes.size()),
              "\\x1B[2Jred\\x07\\x00z\\x7F\tcaf\xC3\xA9\\x81\r\n");
}

TEST_F(FingerTest, FingerdAnswers)
{
    if (!FingerDaemon::available())
        GTEST_SKIP() << "fingerd or socat is not installed";
    FingerDaemon daemon;
    ASSERT_TRUE(daemon.start()) << daemon.output().toStdString();

    EXPECT_EQ(Run("nosuchuser@127.0.0.1", daemon.port()),
              (Texts{"Contacting nosuchuser@127.0.0.1", "Connected.", "finger: nosuchuser: no such user.",
                     "Done.", ""}));

    const Texts root = Run("root@127.0.0.1", daemon.port());
    // Five is the least a good run gives: Contacting, Connected, one reply line, Done and the
    // empty last element. It also keeps the indexes below in range.
    ASSERT_GE(root.size(), 5u);
    EXPECT_EQ(root[1], "Connected.");
    EXPECT_EQ(root[2].rfind("Login: root", 0), 0u) << root[2];
    EXPECT_EQ(root[root.size() - 2], "Done.");
    // The bound leaves out "Done." and the empty last element; with five lines only index 2 is
    // checked. The rest of root's entry differs between machines and is not compared.
    for (std::size_t i = 2; i + 2 < root.size(); ++i)
        EXPECT_FALSE(root[i].empty()) << "an empty line at " << i;
}

TEST_F(FingerTest, ScriptedReplies)
{
    struct Case {
        const char* name;
        QByteArray reply;
        Texts lines;
    };
    // "Done." starts on its own line even when the reply has no line end, and an empty reply
    // leaves no blank line between "Connected." and "Done.".
    const Case cases[] = {
        {"bare LF lines",
         "first\nsecond\n",
         {"Contacting who@127.0.0.1", "Connected.", "first", "second", "Done.", ""}},
        {"blank lines",
         "first\r\n\r\n\r\nsecond\r\n",
         {"Contacting who@127.0.0.1", "Connected.", "first", "second", "Done.", ""}},
        {"no line end at the end", "last", {"Contacting who@127.0.0.1", "Connected.", "last", "Done.", ""}},
        {"control characters",
         QByteArray("\x1B]0;owned\x07\x00!\r\n", 13),
         {"Contacting who@127.0.0.1", "Connected.", "\\x1B]0;owned\\x07\\x00!", "Done.", ""}},
        {"nothing at all", "", {"Contacting who@127.0.0.1", "Connected.", "Done.", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server per case makes received hold this case's query alone.
        ScriptedServer server;
        AnswerAndClose(server, c.reply);
        EXPECT_EQ(Run("who@127.0.0.1", server.port()), c.lines);
        // Only the user part goes to the host.
        EXPECT_EQ(server.received, "who\r\n");
    }
}

TEST_F(FingerTest, FailuresEndWithAnErrorLine)
{
    // An invalid host stops the run before anything is contacted, so neither "Contacting" nor
    // "Done." appears. The socket errors further down carry both.
    const Texts invalid = {"Error - Host Invalid", ""};
    for (const char* query : {"nobody", "nobody@"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(Run(query, 79), invalid);
    }
    // A line end inside the query could smuggle a second one in.
    EXPECT_EQ(Run("a\r\nb@127.0.0.1", 79), invalid);

    // Nothing listens on the unused port, so the connection is refused; the .invalid domain is
    // reserved and never resolves. Neither run gets as far as "Connected.".
    EXPECT_EQ(Run("who@127.0.0.1", klom::test::UnusedLoopbackPort()),
              (Texts{"Contacting who@127.0.0.1", "Error #10061", "Done.", ""}));
    EXPECT_EQ(Run("who@nosuchhost.invalid", 79),
              (Texts{"Contacting who@nosuchhost.invalid", "Error #11001", "Done.", ""}));
}

TEST_F(FingerTest, SilentPeerTimesOutAndCancelAborts)
{
    ScriptedServer server; // accepts, reads, never answers
    // The condition is true only while a query is running and the server has taken a connection.
    ClockDriver driver(env.clock, [&] { return pages->FingerRunning() && server.connections > 0; });
    const auto started = env.clock.tickMs();
    EXPECT_EQ(Run("who@127.0.0.1", server.port()),
              (Texts{"Contacting who@127.0.0.1", "Connected.", "Error #10060", "Done.", ""}));
    // The limit is measured on the fixture's clock, not in real time, and only the lower bound is
    // fixed.
    EXPECT_GE(env.clock.tickMs() - started, FingerClient::kDefaultTimeoutMs);

    // Cancel while it waits; a second run meanwhile does nothing.
    SetTool(FingerEntries, 1, "who@127.0.0.1");
    // Run() would wait for the end, so its steps are repeated here to leave the query open.
    pages->cmdFingerRefreshClick();
    Select(pages->lstvFingerGeneral, 0);
    ScriptedServer silent;
    pages->fingerGeneral().setPort(silent.port());
    pages->cmdFingerClick();
    // The third element is the empty one behind "Connected.", so the client has noticed the
    // connection too. The server's count alone could rise before that line is written.
    ASSERT_TRUE(
        WaitFor([&] { return silent.connections > 0 && Lines(pages->memoFingerOutput).size() >= 3; }));
    EXPECT_FALSE(pages->cmdFinger->isEnabled());
    EXPECT_TRUE(pages->cmdFingerCancel->isEnabled());
    pages->lstvFingerGeneralDblClick();
    // A disabled button takes no click, so this also relies on Cancel having been enabled.
    QTest::mouseClick(pages->cmdFingerCancel, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !pages->FingerRunning(); }));
    EXPECT_EQ(Lines(pages->memoFingerOutput),
              (Texts{"Contacting who@127.0.0.1", "Connected.", "Error #10053", "Done.", ""}));
    EXPECT_EQ(silent.connections, 1);
}

TEST_F(FingerTest, EndlessReplyIsCutOff)
{
    ScriptedServer server;
    server.respond = [](const QByteArray&, QTcpSocket& peer) {
        // Each line is 101 bytes with its CR LF, so a block is 1,010,000 bytes. The peer never
        // closes; the client has to end the query itself.
        const QByteArray line(99, 'x');
        QByteArray block;
        for (int i = 0; i < 10000; ++i)
            block += line + "\r\n";
        for (int i = 0; i < 10; ++i) // 10 MB
            peer.write(block);
        return QByteArray();
    };
    const Texts lines = Run("who@127.0.0.1", server.port());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 3], "Error #10055");
    EXPECT_EQ(lines[lines.size() - 2], "Done.");
    // The run's own four lines need about 56 characters here, so 200 leaves room for them on top
    // of the reply limit.
    EXPECT_LE(pages->memoFingerOutput->toPlainText().size(), FingerClient::kDefaultMaxReply + 200);
}

TEST_F(FingerTest, ClosingDuringAQueryIsSafe)
{
    ScriptedServer silent;
    SetTool(FingerEntries, 1, "who@127.0.0.1");
    pages->cmdFingerRefreshClick();
    Select(pages->lstvFingerGeneral, 0);
    pages->fingerGeneral().setPort(silent.port());
    pages->cmdFingerClick();
    ASSERT_TRUE(WaitFor([&] { return silent.connections > 0; }));
    // As the tools window closes: the stop, then the window is freed before the loop runs again.
    pages->cmdFingerCancelClick();
    delete pages;
    // The fixture holds this pointer as well, so it must not keep the freed address.
    pages = nullptr;
    // Whatever the query left queued runs now, against the freed pages if anything still
    // pointed at them (the sanitizer build catches that).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // processEvents() does not carry out deferred deletions, which is why they are sent separately
    // first.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
