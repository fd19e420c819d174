// The mail check against dovecot and a scripted server, and the update check through a proxy
// stub and against python's http.server, all on loopback. Time-outs run on the fake clock.
#include "DovecotServer.h"
#include "KlomTestEnv.h"
#include "PythonHttpServer.h"
#include "ScriptedServer.h"
#include "untMailCheck.h"
#include "untSettings.h"
#include "untTables.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using klom::qtplatform::Pop3Client;
using klom::test::DovecotServer;
using klom::test::KlomTest;
using klom::test::PythonHttpServer;
using klom::test::ScriptedServer;

namespace {

// What the checks showed of the main window.
struct FakeMainWindow {
    bool connected = true;
    bool mailShown = false;
    std::string mailHint;
    bool updateShown = false;
    std::vector<bool> checkForMail; // every change of the item's Enabled
    std::vector<std::string> sounds;

    // Each hook captures this, so the object must stay at one address for as long as a TMailCheck
    // holds the hooks. Assigning a fresh FakeMainWindow to it resets the fields in place and
    // leaves the hooks working.
    TMailCheckHooks hooks()
    {
        TMailCheckHooks h;
        h.Connected = [this] { return connected; };
        h.ShowMailIcon = [this](const std::string& hint) {
            mailHint = hint;
            mailShown = true;
        };
        h.HideMailIcon = [this] { mailShown = false; };
        h.ShowUpdateIcon = [this] { updateShown = true; };
        h.HideUpdateIcon = [this] { updateShown = false; };
        h.SetCheckForMailEnabled = [this](bool on) { checkForMail.push_back(on); };
        h.PlaySoundEvent = [this](const std::string& e) { sounds.push_back(e); };
        return h;
    }
};

// Moves the fake clock on from inside the checks' waits, in steps far shorter than any
// time-out, but only while nothing but time can end the wait (the predicate says so), so a
// real peer's answer never races a time-out.
class ClockDriver {
public:
    // The timer fires every real millisecond, but only while an event loop runs, which is how it
    // gets a turn inside a blocking check. With the default step, a 10-second time-out passes in
    // twenty ticks. The clock and whatever the predicate captures are held by reference and must
    // outlive the driver.
    ClockDriver(klom::fake::FakeClock& clock, std::function<bool()> onlyTimeLeft, int stepMs = 500)
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [&clock, onlyTimeLeft = std::move(onlyTimeLeft), stepMs] {
            if (onlyTimeLeft())
                clock.advance(stepMs);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Slots count from 1, as in ClearAccounts. The port is not part of an account here: the tests set
// it once for all of them in Settings.Port_Number.
void SetAccount(int slot, const std::string& user, const std::string& password, bool startup = true,
                const std::string& server = "127.0.0.1")
{
    POP3Entries[slot].Server = server;
    POP3Entries[slot].User_Name = user;
    POP3Entries[slot].Password = password;
    POP3Entries[slot].Include_In_Startup_Check = startup;
}

// Only the server name is blanked. User, password and startup mark keep their old values until
// SetAccount overwrites them.
void ClearAccounts()
{
    for (int i = 1; i <= typPOP3Table::Capacity; ++i)
        POP3Entries[i].Server.clear();
}

class MailCheckTest : public KlomTest {
protected:
    void SetUp() override
    {
        // Settings and POP3Entries are globals, so each test starts by putting back the values
        // that an earlier one may have changed.
        Settings.Time_Out = 0; // 10 seconds a step
        ClearAccounts();
    }
    // The window must be declared before the check: members are built in this order and destroyed
    // in reverse, so the hooks never point at a window that is already gone.
    FakeMainWindow window;
    TMailCheck check{window.hooks()};
};

} // namespace

// The value -1 stands for a total that could not be found out, which is kept apart from a mailbox
// known to hold 0 messages. One message takes the singular.
TEST_F(MailCheckTest, TotalTexts)
{
    EXPECT_EQ(TMailCheck::TotalText(-1), "Total - Unknown");
    EXPECT_EQ(TMailCheck::TotalText(0), "Total - No messages");
    EXPECT_EQ(TMailCheck::TotalText(1), "Total - 1 message");
    EXPECT_EQ(TMailCheck::TotalText(5), "Total - 5 messages");
}

TEST_F(MailCheckTest, AccountsOfDovecotAddUp)
{
    if (!DovecotServer::available())
        GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server;
    ASSERT_TRUE(server.start({{"alice", "pw-a", 2}, {"bob", "pw-b", 3}, {"carol", "pw-c", 0}}))
        << server.error();
    Settings.Port_Number = server.port();
    // Time moves only while the check runs and its client has nothing under way, as in the pause
    // after an account. While dovecot still owes an answer the fake clock stands still, however
    // slow the real machine is.
    ClockDriver driver(env.clock, [&] { return check.MailCheckRunning() && !check.pop3General().busy(); });

    struct Account {
        const char* user;
        const char* password;
        bool startup;
    };
    struct Case {
        const char* name;
        std::vector<Account> accounts;
        // Passed to CheckMail: true asks every account, false only those with the startup mark.
        bool all;
        // Without a connection the messages are still counted, but neither icon nor sound follows.
        bool connected;
        int total;
        bool icon;
    };
    // A failing account adds nothing and does not spoil the rest: with alice's password wrong,
    // bob's 3 messages are the total. With both right it is 2 + 3 = 5. Only when no account
    // answers does the total become -1, while carol's empty mailbox gives a real 0.
    const std::vector<Case> cases = {
        {"two mailboxes", {{"alice", "pw-a", true}, {"bob", "pw-b", true}}, true, true, 5, true},
        {"an empty mailbox", {{"carol", "pw-c", true}}, true, true, 0, false},
        {"a wrong password", {{"alice", "wrong", true}, {"bob", "pw-b", true}}, true, true, 3, true},
        {"at connection only the marked",
         {{"alice", "pw-a", false}, {"bob", "pw-b", true}},
         false,
         true,
         3,
         true},
        {"no call", {{"alice", "pw-a", true}, {"bob", "pw-b", true}}, true, false, 5, false},
        {"every account failing", {{"alice", "x", true}, {"carol", "y", true}}, true, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases differ in length, so old slots must go first. Otherwise bob would still sit in
        // slot 2 during the one-account case of carol, and the total would be 3 instead of 0.
        ClearAccounts();
        for (std::size_t i = 0; i < c.accounts.size(); ++i)
            SetAccount(static_cast<int>(i) + 1, c.accounts[i].user, c.accounts[i].password,
                       c.accounts[i].startup);
        window = FakeMainWindow();
        window.connected = c.connected;
        const auto started = env.clock.tickMs();

        // The call returns only when the whole check is over, so the results can be read straight
        // after it.
        check.CheckMail(c.all);

        EXPECT_EQ(check.MailTotal(), c.total);
        EXPECT_EQ(window.mailShown, c.icon);
        EXPECT_EQ(window.sounds,
                  c.icon ? std::vector<std::string>{"NewMailNotification"} : std::vector<std::string>{});
        if (c.icon) {
            EXPECT_EQ(window.mailHint, TMailCheck::TotalText(c.total));
        }
        // The menu item is disabled once at the start and enabled once at the end, whatever became
        // of the accounts in between.
        EXPECT_EQ(window.checkForMail, (std::vector<bool>{false, true}));
        EXPECT_EQ(check.pop3General().protocolState(), Pop3Client::State::Disconnected);
        // Every account of the loop, asked or not, ends with a one-second pause.
        EXPECT_GE(env.clock.tickMs() - started, static_cast<std::int64_t>(c.accounts.size()) * 1000);
    }
}

// A refused password does not end the account's turn at once: the check waits until the step's
// time-out has run down.
TEST_F(MailCheckTest, WrongPasswordEndsByTheTimeOut)
{
    if (!DovecotServer::available())
        GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server;
    ASSERT_TRUE(server.start({{"alice", "pw-a", 2}})) << server.error();
    Settings.Port_Number = server.port();
    Settings.Time_Out = 2; // 30 seconds
    SetAccount(1, "alice", "not-it");
    ClockDriver driver(env.clock, [&] { return check.MailCheckRunning() && !check.pop3General().busy(); });
    const auto started = env.clock.tickMs();
    check.CheckMail(true);
    EXPECT_EQ(check.MailTotal(), -1);
    EXPECT_FALSE(window.mailShown);
    // The expected course is 30 seconds of time-out and a one-second pause, plus at most a few 500
    // ms steps of overshoot. The upper bound of 40 seconds leaves room for that but not for a
    // second time-out, which would bring it past 60.
    EXPECT_GE(env.clock.tickMs() - started, 30000);
    EXPECT_LT(env.clock.tickMs() - started, 40000);
}

TEST_F(MailCheckTest, ScriptedServersThatFail)
{
    struct Case {
        const char* name;
        QByteArray greeting;
        QByteArray statAnswer;
        int total;
    };
    // The first case succeeds: lines ending in a bare LF are accepted, and the first number after
    // +OK, here 4, is the message count. The last one sends more than kMaxLineLength characters
    // with no line end, which the client has to give up on instead of collecting for ever.
    const Case cases[] = {
        {"bare LF", "+OK ready\n", "+OK 4 1000\n", 4},
        {"STAT answered with an error", "+OK\r\n", "-ERR mailbox locked\r\n", -1},
        {"endless STAT line", "+OK\r\n", "+OK " + QByteArray(Pop3Client::kMaxLineLength + 5, '9'), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.greeting = c.greeting;
        server.respond = [&](const QByteArray& line, QTcpSocket& peer) -> QByteArray {
            if (line == "STAT")
                return c.statAnswer;
            // The farewell is written by hand because the connection closes in the same step.
            // disconnectFromHost first sends what is already written, so the client sees the
            // answer and then the close.
            if (line == "QUIT") {
                peer.write("+OK bye\n");
                peer.disconnectFromHost();
                return {};
            }
            // Any other command, such as the login, is accepted, so a case can fail only through
            // its greeting or its STAT answer.
            return "+OK\n";
        };
        Settings.Port_Number = server.port();
        SetAccount(1, "u", "p");
        window = FakeMainWindow();
        ClockDriver driver(env.clock,
                           [&] { return check.MailCheckRunning() && !check.pop3General().busy(); });
        check.CheckMail(true);
        EXPECT_EQ(check.MailTotal(), c.total);
        EXPECT_EQ(window.mailShown, c.total > 0);
        EXPECT_EQ(window.checkForMail, (std::vector<bool>{false, true}));
    }
}

TEST_F(MailCheckTest, ServerWithoutGreetingTimesOutAndIsAborted)
{
    ScriptedServer server; // accepts and stays silent
    bool peerClosed = false;
    // The close is observed from the server's side, since the client's own state would not prove
    // that the socket was really let go.
    server.onConnect = [&](QTcpSocket& peer) {
        QObject::connect(&peer, &QTcpSocket::disconnected, [&] { peerClosed = true; });
    };
    Settings.Port_Number = server.port();
    SetAccount(1, "u", "p");
    // Once the silent server has the connection, only time is left.
    ClockDriver driver(env.clock, [&] { return check.MailCheckRunning() && server.connections > 0; });
    const auto started = env.clock.tickMs();
    check.CheckMail(true);
    // The sum is one 10-second time-out for the greeting that never comes and the one-second pause
    // that follows the account.
    EXPECT_GE(env.clock.tickMs() - started, 10000 + 1000);
    EXPECT_EQ(check.MailTotal(), -1);
    EXPECT_FALSE(window.mailShown);
    EXPECT_EQ(window.checkForMail, (std::vector<bool>{false, true}));
    EXPECT_EQ(check.pop3General().protocolState(), Pop3Client::State::Disconnected);
    // The close travels over a real socket and needs the event loop to arrive, so this waits in
    // real time, up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peerClosed; }, 5000)) << "the connection was left open";
}

// No server is started on this port, so both accounts fail while connecting. The total must then
// be -1, not 0, and the menu item must be enabled again.
TEST_F(MailCheckTest, UnreachableAccountsFailAndTheItemComesBack)
{
    const int port = klom::test::UnusedLoopbackPort();
    Settings.Port_Number = port;
    SetAccount(1, "a", "1");
    SetAccount(2, "b", "2");
    ClockDriver driver(env.clock, [&] { return check.MailCheckRunning() && !check.pop3General().busy(); });
    check.CheckMail(true);
    EXPECT_EQ(check.MailTotal(), -1);
    EXPECT_FALSE(window.mailShown);
    EXPECT_EQ(window.checkForMail, (std::vector<bool>{false, true}));
}

TEST_F(MailCheckTest, MailApplicationStartsWithTheIconAndOnDoubleClick)
{
    ScriptedServer server;
    server.greeting = "+OK\r\n";
    server.respond = [](const QByteArray& line, QTcpSocket&) -> QByteArray {
        return line == "STAT" ? "+OK 1 10\r\n" : "+OK\r\n";
    };
    Settings.Port_Number = server.port();
    Settings.Execute_Mail_Application = true;
    Settings.Mail_Application = "/usr/bin/mailer";
    Settings.Mail_Application_Parameters = "-inbox 'My Mail'";
    SetAccount(1, "u", "p");
    ClockDriver driver(env.clock, [&] { return check.MailCheckRunning() && !check.pop3General().busy(); });
    // With Execute_Mail_Application set, the program starts from within the check, once, when the
    // icon appears for the one message.
    check.CheckMail(true);
    EXPECT_EQ(window.mailHint, "Total - 1 message");
    ASSERT_EQ(env.processes.starts.size(), 1u);
    EXPECT_EQ(env.processes.starts[0].filename, "/usr/bin/mailer");
    // The parameters are handed on as one string with their quotes untouched.
    EXPECT_EQ(env.processes.starts[0].parameters, "-inbox 'My Mail'");

    // The double click starts it too, whatever Execute_Mail_Application says.
    Settings.Execute_Mail_Application = false;
    check.trayMailDblClick();
    EXPECT_FALSE(window.mailShown);
    // One start came from the check and one from the double click.
    EXPECT_EQ(env.processes.starts.size(), 2u);

    // Without a mail application the icon goes and nothing starts.
    window.mailShown = true;
    Settings.Mail_Application.clear();
    check.trayMailDblClick();
    EXPECT_FALSE(window.mailShown);
    EXPECT_EQ(env.processes.starts.size(), 2u);
    EXPECT_TRUE(env.shell.opened.empty());
}

TEST_F(MailCheckTest, MailApplicationThatCannotStartIsReported)
{
    Settings.Mail_Application = "/nonexistent/mailer";
    env.processes.failWith = "No such file or directory";
    env.dialogs.expectMessage(klom::platform::MessageKind::Error, "No such file or directory");
    check.trayMailDblClick();
}

// The update check.
class UpdateCheckTest : public MailCheckTest {
protected:
    std::string versionFile() { return env.readFile(env.programFolder() + "Logs/version.txt"); }
    void SetUp() override
    {
        // The base set-up has to run too, as it resets the time-out and the accounts.
        MailCheckTest::SetUp();
        std::filesystem::create_directories(env.programFolder() + "Logs");
        Settings.Check_For_Updates = true;
    }
};

TEST_F(UpdateCheckTest, VersionFileThroughTheProxy)
{
    ScriptedServer proxy;
    QByteArray reply;
    // An empty line ends the request's headers, so the proxy answers only then. It closes
    // afterwards because a reply without Content-Length ends where the connection does. The reply
    // is captured by reference, which lets each case swap it.
    proxy.respond = [&](const QByteArray& line, QTcpSocket& peer) -> QByteArray {
        if (line.isEmpty()) {
            peer.write(reply);
            peer.disconnectFromHost();
        }
        return {};
    };
    Settings.Proxy = "127.0.0.1";
    Settings.Proxy_Port = proxy.port();
    Settings.Proxy_UserName = "klom";
    Settings.Proxy_Password = "s3cret";

    struct Case {
        const char* name;
        QByteArray reply;
        bool checkForUpdates;
        std::string versionLine;
        bool icon;
        bool bodyKept;
    };
    // The icon depends on the first line being different from the program's version, not newer:
    // 0.50 shows it as well as 0.63. An empty first line shows none, though its file is kept. The
    // cut-off reply promises 50 bytes and delivers 3, so it counts as failed and leaves no version
    // behind.
    const Case cases[] = {
        {"the same version", "HTTP/1.0 200 OK\r\n\r\n0.62 (BETA)\r\n", true, "0.62 (BETA)", false, true},
        {"another version", "HTTP/1.0 200 OK\r\n\r\n0.63\r\nMore\r\n", true, "0.63", true, true},
        {"an older version", "HTTP/1.0 200 OK\r\n\r\n0.50\n", true, "0.50", true, true},
        {"updates not wanted", "HTTP/1.0 200 OK\r\n\r\n0.63\r\n", false, "0.63", false, true},
        {"an empty first line", "HTTP/1.0 200 OK\r\n\r\n\r\n0.63\r\n", true, "", false, true},
        {"an error page", "HTTP/1.0 404 Not Found\r\n\r\n<html>0.63</html>\r\n", true, "", false, false},
        {"a cut-off reply", "HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\n0.6", true, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply = c.reply;
        // Without this the request of the previous case would still be at the front and satisfy
        // the checks below.
        proxy.received.clear();
        Settings.Check_For_Updates = c.checkForUpdates;
        window = FakeMainWindow();
        check.CheckForUpdates();
        EXPECT_EQ(check.VersionLine(), c.versionLine);
        EXPECT_EQ(window.updateShown, c.icon);
        // A request through a proxy names the full URL, not just the path.
        EXPECT_TRUE(proxy.received.startsWith("GET " KLOM_TEST_UPDATE_URL " HTTP/1.0\r\n"))
            << proxy.received.toStdString();
        EXPECT_TRUE(
            proxy.received.contains("Proxy-Authorization: Basic " + QByteArray("klom:s3cret").toBase64()));
        // The offset of 4 skips the blank line's two CR LF pairs, leaving just the body.
        const QByteArray body = c.reply.mid(c.reply.indexOf("\r\n\r\n") + 4);
        EXPECT_EQ(versionFile(), c.bodyKept ? body.toStdString() : "")
            << "only a whole 2xx reply is the version file";
    }
    // Failed update checks stay silent: neither the 404 nor the cut-off reply brings up a message.
    EXPECT_TRUE(env.dialogs.shown.empty());
}

TEST_F(UpdateCheckTest, SilentServerIsAbortedAtThirtySeconds)
{
    ScriptedServer proxy; // takes the request and never answers
    Settings.Proxy = "127.0.0.1";
    Settings.Proxy_Port = proxy.port();
    env.writeFile(env.programFolder() + "Logs/version.txt", "0.63\r\n"); // an older check's file is replaced
    int step = 0;
    bool stillRunningBeforeThirty = false;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The clock waits until the whole request has arrived, so that connecting and sending,
        // which take real time, cannot run into the time-out.
        if (!check.UpdateCheckRunning() || proxy.received.indexOf("\r\n\r\n") < 0)
            return;
        // The first tick stops one millisecond short of the limit. The next comes after a return
        // to the event loop, where a time-out set too early would already have fired, and it
        // records that the request is still busy before adding the last millisecond. Later ticks
        // add nothing, which is why the elapsed time can be compared exactly.
        if (step == 0)
            env.clock.advance(29999);
        else if (step == 1) {
            stillRunningBeforeThirty = check.httpCheckForUpdates().busy();
            env.clock.advance(1);
        }
        ++step;
    });
    driver.start();
    const auto started = env.clock.tickMs();
    check.CheckForUpdates();
    EXPECT_TRUE(stillRunningBeforeThirty);
    EXPECT_EQ(env.clock.tickMs() - started, 30000);
    EXPECT_EQ(versionFile(), "");
    EXPECT_EQ(check.VersionLine(), "");
    EXPECT_FALSE(window.updateShown);
}

TEST_F(UpdateCheckTest, DirectFromAWebServer)
{
    PythonHttpServer server;
    server.addFile("klom.txt", "0.70 (BETA)\n");
    ASSERT_TRUE(server.start());
    // An empty proxy setting makes the check go straight to the server. No driver moves the clock
    // here, so a slow start of the real server cannot cause a time-out.
    Settings.Proxy.clear();
    check.UpdateVersionURL = server.url("/klom.txt");
    check.CheckForUpdates();
    EXPECT_EQ(check.VersionLine(), "0.70 (BETA)");
    EXPECT_TRUE(window.updateShown);
    EXPECT_EQ(versionFile(), "0.70 (BETA)\n");
}

// Both ways take the icon away, but the double click also opens the maker's home page, with no
// parameters.
TEST_F(UpdateCheckTest, UpdateIconOpensTheMakersSite)
{
    window.updateShown = true;
    check.trayUpdateDblClick();
    ASSERT_EQ(env.shell.opened.size(), 1u);
    EXPECT_EQ(env.shell.opened[0].first, check.MakerHomePageURL);
    EXPECT_EQ(env.shell.opened[0].second, "");
    EXPECT_FALSE(window.updateShown);
    window.updateShown = true;
    check.mnuCloseUpdateClick();
    EXPECT_FALSE(window.updateShown);
}
