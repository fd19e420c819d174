// Ping: the run's lines on the fake ICMP service (counts, failures, cancelling, closing), then
// the real service against the kernel on 127.0.0.1: a raw socket as root, the unprivileged
// datagram socket inside a network namespace, and the error where neither may be opened.
#include "NetPagesFixture.h"
#include "untSettings.h"

#include <QProcess>
#include <cstdio>
#include <unistd.h>

using klom::test::Lines;
using klom::test::NetPagesTest;
using klom::test::WaitFor;
using Texts = std::vector<std::string>;

namespace {

class PingTest : public NetPagesTest {
protected:
    void Start(const std::string& host)
    {
        SetTool(PingEntries, 1, host, "Gateway", true);
        pages->cmdPingRefreshClick();
        Select(pages->lstvPingGeneral, 0);
        pages->cmdPingClick();
    }
    bool Idle() const { return pages->cmdPing->isEnabled() && !pages->cmdPingCancel->isEnabled(); }
};

// Runs the probe with a shell command line around it; its output.
std::string Probe(const QString& around)
{
    QProcess process;
    process.start("sh", {"-c", around.arg(KLOM_PING_PROBE)});
    if (!process.waitForFinished(20000))
        return "probe did not finish";
    return process.readAllStandardOutput().toStdString();
}

} // namespace

TEST_F(PingTest, OneLinePerRequestAndReply)
{
    struct Case {
        int repeat;
        int requests;
    };
    for (const Case c : {Case{0, 1}, Case{5, 6}, Case{-3, 0}}) {
        SCOPED_TRACE(c.repeat);
        Settings.Repeat_Ping = c.repeat;
        ping.requests.clear();
        Start("gateway.example.net");
        EXPECT_EQ(Lines(pages->memoPingOutput), (Texts{"Resolving host - \"gateway.example.net\""}));
        EXPECT_FALSE(pages->cmdPing->isEnabled());
        EXPECT_TRUE(pages->cmdPingCancel->isEnabled());
        ping.answerLookup(0, "192.0.2.7");
        Texts expected = {"Resolving host - \"gateway.example.net\"", "Host resolved to \"192.0.2.7\""};
        for (int i = 0; i < c.requests; ++i) {
            // Each request goes out once the previous one has its answer; the run goes on meanwhile.
            ASSERT_EQ(ping.requests.size(), static_cast<std::size_t>(i + 1));
            EXPECT_FALSE(Idle());
            expected.push_back("Sending 56 bytes to gateway.example.net (192.0.2.7)");
            if (i % 2 == 0) {
                ping.reply(56, 12 + i);
                expected.push_back("Received 56 bytes from 192.0.2.7 in " + std::to_string(12 + i) +
                                   " msecs");
            } else {
                ping.fail("Request timed out");
                expected.push_back("Error - Request timed out");
            }
        }
        EXPECT_EQ(ping.requests.size(), static_cast<std::size_t>(c.requests));
        EXPECT_EQ(Lines(pages->memoPingOutput), expected);
        EXPECT_TRUE(Idle());
        for (const auto& r : ping.requests) {
            EXPECT_EQ(r.address, "192.0.2.7");
            EXPECT_EQ(r.size, 56);
            EXPECT_EQ(r.ttl, 64);
            EXPECT_EQ(r.timeoutMs, 4000);
        }
    }
}

TEST_F(PingTest, UnknownHostSendsNothing)
{
    Settings.Repeat_Ping = 4;
    Start("nosuchhost.invalid");
    ping.answerLookup(11001, "");
    EXPECT_EQ(Lines(pages->memoPingOutput),
              (Texts{"Resolving host - \"nosuchhost.invalid\"", "Host not found"}));
    EXPECT_TRUE(ping.requests.empty());
    EXPECT_TRUE(Idle());

    // A host edited into the settings file with a control character shows it written out.
    Start("bad\x1B[2Jhost");
    ping.answerLookup(11001, "");
    EXPECT_EQ(Lines(pages->memoPingOutput),
              (Texts{"Resolving host - \"bad\\x1B[2Jhost\"", "Host not found"}));
}

TEST_F(PingTest, CancelEndsTheLookupOrTheRun)
{
    Settings.Repeat_Ping = 5;
    Start("gateway");
    // A second start while one runs does nothing.
    pages->lstvPingGeneralDblClick();
    EXPECT_EQ(ping.lookups.size(), 1u);
    QTest::mouseClick(pages->cmdPingCancel, Qt::LeftButton);
    EXPECT_EQ(Lines(pages->memoPingOutput), (Texts{"Resolving host - \"gateway\"", "Host not found"}));
    EXPECT_TRUE(Idle());

    Start("gateway");
    ping.answerLookup(0, "192.0.2.1");
    ping.reply(56, 3);
    pages->cmdPingClick();
    QTest::mouseClick(pages->cmdPingCancel, Qt::LeftButton);
    EXPECT_EQ(Lines(pages->memoPingOutput),
              (Texts{"Resolving host - \"gateway\"", "Host resolved to \"192.0.2.1\"",
                     "Sending 56 bytes to gateway (192.0.2.1)", "Received 56 bytes from 192.0.2.1 in 3 msecs",
                     "Sending 56 bytes to gateway (192.0.2.1)", "Error - Request cancelled"}));
    EXPECT_EQ(ping.requests.size(), 2u);
    EXPECT_TRUE(Idle());
    // Nothing runs: the window's close finds nothing to stop.
    pages->cmdPingCancelClick();
    EXPECT_EQ(ping.pingCancels, 1);
}

TEST_F(PingTest, ClosingDuringARunIsSafe)
{
    Start("gateway");
    ping.answerLookup(0, "192.0.2.1");
    pages->cmdPingCancelClick();
    delete pages;
    pages = nullptr;
    // An answer that comes after the pages are gone reaches nothing.
    ping.reply(56, 1);
    ping.answerLookup(0, "192.0.2.1");
    SUCCEED();
}

TEST_F(PingTest, KernelAnswersOnTheLoopback)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a raw socket needs root here";
    pages->SetPingService(nullptr); // the program's own ICMP service
    Settings.Repeat_Ping = 1;
    Start("127.0.0.1");
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    const Texts lines = Lines(pages->memoPingOutput);
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "Host resolved to \"127.0.0.1\"");
    EXPECT_EQ(lines[2], "Sending 56 bytes to 127.0.0.1 (127.0.0.1)");
    for (int i : {3, 5})
        EXPECT_EQ(lines[i].rfind("Received 56 bytes from 127.0.0.1 in ", 0), 0u) << lines[i];

    // A name goes through the resolver.
    Start("localhost");
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    EXPECT_EQ(Lines(pages->memoPingOutput)[1], "Host resolved to \"127.0.0.1\"");
}

TEST(PingSockets, DatagramRawOrAClearError)
{
    // The namespaces are a user's own (unshare -r) and work for root and users alike.
    if (QProcess::execute("unshare", {"-rn", "true"}) != 0)
        GTEST_SKIP() << "user namespaces are not available (unshare -rn failed)";
    // The unprivileged socket where ping_group_range lets our group use it.
    EXPECT_EQ(
        Probe("unshare -rn sh -c \"ip link set lo up && echo '0 0' > /proc/sys/net/ipv4/ping_group_range "
              "&& exec %1 127.0.0.1 2\""),
        "datagram\nreply 56\ndatagram\nreply 56\n");
    // Where it does not, a raw socket (the namespace's root may open one).
    EXPECT_EQ(Probe("unshare -rn sh -c \"ip link set lo up && exec %1 127.0.0.1 1\""), "raw\nreply 56\n");
    // No route: the send fails at once with the system's words.
    EXPECT_EQ(Probe("unshare -rn sh -c \"exec %1 127.0.0.1 1\""), "raw\nerror Network is unreachable\n");
    // Neither: an ordinary user on this host (only root can become one).
    if (geteuid() != 0)
        GTEST_SKIP() << "the case of another user without ICMP needs root to change users";
    const std::string denied = Probe("setpriv --reuid=65534 --regid=65534 --clear-groups %1 127.0.0.1 1");
    EXPECT_EQ(denied.rfind("error ICMP not permitted", 0), 0u) << denied;
}

// The echo time is the kernel's arrival time less the sending time, the first reply of a
// socket's run included, however long the event loop takes to come round to the reply.
TEST(PingSockets, EchoTimeLeavesOutTheEventLoopsDelay)
{
    if (QProcess::execute("unshare", {"-rn", "true"}) != 0)
        GTEST_SKIP() << "user namespaces are not available (unshare -rn failed)";
    const struct {
        const char* kind;
        const char* setUp;
    } cases[] = {
        {"datagram", "ip link set lo up && echo '0 0' > /proc/sys/net/ipv4/ping_group_range"},
        {"raw", "ip link set lo up"},
    };
    constexpr int busyMs = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string said = Probe(QString("unshare -rn sh -c \"%2 && exec %1 127.0.0.1 3 %3\"")
                                           .arg("%1", c.setUp, QString::number(busyMs)));
        const QStringList lines = QString::fromStdString(said).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6) << said;
        for (int i = 0; i < lines.size(); i += 2) {
            EXPECT_EQ(lines[i], c.kind);
            int size = 0, ms = -1;
            ASSERT_EQ(std::sscanf(lines[i + 1].toUtf8().constData(), "reply %d in %d ms", &size, &ms), 2)
                << said;
            EXPECT_EQ(size, 56);
            EXPECT_GE(ms, 0);
            EXPECT_LT(ms, busyMs / 2) << "reply " << i / 2 + 1 << " waited for the loop";
        }
    }
}
