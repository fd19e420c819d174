// The web page checking run against real peers on loopback: python's http.server (file times
// give the Last-Modified dates), tinyproxy with Basic authentication, and scripted servers for
// what real ones will not do (no reply, slow headers, an endless body). Time-outs run on the
// fake clock, moved on from inside the run's own loop.
#include "untNotifyState.h"
#include "untWebNotifyPages.h"
#include "untWebNotifyRun.h"

#include "KlomTestEnv.h"
#include "PythonHttpServer.h"
#include "ScriptedServer.h"
#include "TinyProxy.h"
#include "untRegistry.h"
#include "untSettings.h"

#include <QDialog>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using klom::test::KlomTestEnv;
using klom::test::PythonHttpServer;
using klom::test::ScriptedServer;
using klom::test::TinyProxy;

const char* const kDate = "1999-12-15 10:20:30 UTC"; // Wed, 15 Dec 1999 10:20:30 GMT
const char* const kShown = "15/12/99 10:20:30";

// A complete page of exactly n bytes.
std::string Page(std::size_t n)
{
    const std::string head = "<html><body>", tail = "</body></html>";
    return head + std::string(n - head.size() - tail.size(), 'x') + tail;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A reply written whole as soon as the request's header has arrived, then the connection closed.
QByteArray Reply(const std::string& status, const std::string& headers, const std::string& body)
{
    return QByteArray::fromStdString("HTTP/1.0 " + status + "\r\n" + headers +
                                     "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

class WebNotifyRunTest : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        Settings.Simultaneous_Connections = 0;
        Settings.Web_Notify_Time_Out = 0;
        Settings.Web_Notify_Retries = 0;
        Settings.Web_Notify_Page_Size_Changes = true;
        Settings.Web_Notify_Last_Updated_Changes = true;
        Settings.Web_Notify_Page_Size_Margin = 0;
        Settings.Recurse_Frame_Pages = false;
        Settings.Use_Last_Updated_Only = false;
        Settings.Backup_Log = false;
        folder = env.programFolder();
    }

    void favourite(const std::string& title, const std::string& url)
    {
        TFavouriteRow row;
        row.Title = title;
        row.URL = url;
        row.Filename = "/favourites/" + title + ".url";
        favourites.push_back(row);
    }

    // Go: the rows made from the favourites, then the run; a run that has not ended after 60
    // seconds of real time is stopped and fails the test.
    void go()
    {
        run.PrepareWebNotifyResults(favourites);
        runOn();
    }
    void runOn()
    {
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            stuck = true;
            run.Stop();
        });
        guard.start(60000);
        run.RunWebNotifyChecks();
        EXPECT_FALSE(stuck) << "the run did not end by itself";
    }

    const TResultRow& row(const std::string& url) const
    {
        for (const auto& r : run.Rows())
            if (r.URL == url)
                return r;
        throw std::runtime_error("no row for " + url);
    }
    std::string log() const { return KlomTestEnv::readFile(folder + "Logs/notify.bin"); }
    static void store(const std::string& url, const std::string& date, const std::string& size,
                      const std::string& frames)
    {
        SaveNotifySections({{url, date, size, frames}});
    }

    std::string folder;
    std::vector<TFavouriteRow> favourites;
    TWebNotifyRun run;
};

TEST_F(WebNotifyRunTest, RowsAreNumberedInTitleOrderAndGoDeletesTheOldPageFiles)
{
    KlomTestEnv::writeFile(folder + "Logs/7.htm", "old page");
    KlomTestEnv::writeFile(folder + "Logs/keep.txt", "other");
    store("http://a/", kShown, "10", "Yes");
    favourite("b", "http://b/");
    favourite("A", "http://A/");
    favourite("a", "http://a/");
    run.PrepareWebNotifyResults(favourites);
    ASSERT_EQ(run.Rows().size(), 3u);
    EXPECT_EQ(run.Rows()[0].Title, "A");
    EXPECT_EQ(run.Rows()[1].Title, "a");
    EXPECT_EQ(run.Rows()[2].Title, "b");
    EXPECT_EQ(run.Rows()[1].Frames, "Yes") << "the stored Frames come first";
    EXPECT_EQ(run.Rows()[0].Frames, "-");
    for (const auto& r : run.Rows()) {
        EXPECT_EQ(r.Caption, "0");
        EXPECT_EQ(r.Size, "-");
        EXPECT_EQ(r.Retries, "0");
        EXPECT_EQ(r.LastUpdated, "-");
        EXPECT_EQ(r.Activity, "0");
        EXPECT_EQ(r.Parent, "-");
        EXPECT_EQ(r.ParentURL, r.URL);
    }
    EXPECT_FALSE(fs::exists(folder + "Logs/7.htm"));
    EXPECT_TRUE(fs::exists(folder + "Logs/keep.txt"));

    // No included favourite: only the log's first line.
    favourites.clear();
    go();
    EXPECT_TRUE(run.Rows().empty());
    EXPECT_EQ(log(), "Log Created : 01/06/01 12:00:00\r\n");

    // With Backup_Log the last run's log is kept as notify.bak; a FIFO in the log's place
    // never blocks the run.
    Settings.Backup_Log = true;
    env.clock.advance(1000);
    go();
    EXPECT_EQ(KlomTestEnv::readFile(folder + "Logs/notify.bak"), "Log Created : 01/06/01 12:00:00\r\n");
    EXPECT_EQ(log(), "Log Created : 01/06/01 12:00:01\r\n");
    fs::remove(folder + "Logs/notify.bin");
    ASSERT_EQ(::mkfifo((folder + "Logs/notify.bin").c_str(), 0600), 0);
    go();
    EXPECT_TRUE(fs::is_regular_file(folder + "Logs/notify.bin"));
    EXPECT_EQ(log(), "Log Created : 01/06/01 12:00:01\r\n");
}

TEST_F(WebNotifyRunTest, WhateverStandsAtAPageFileIsReplacedNotWrittenThrough)
{
    // Go deletes only plain page files: a FIFO or a link left in the Logs folder outlives it.
    ScriptedServer server;
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.isEmpty()) {
            peer.write(Reply("200 OK", "", Page(100)));
            peer.disconnectFromHost();
        }
        return QByteArray();
    };
    const std::string pageFile = folder + "Logs/0.htm";
    const std::string outside = folder + "outside.txt";
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        fs::create_directories(folder + "Logs");
        fs::remove(pageFile);
        int reader = -1;
        if (fifo) {
            ASSERT_EQ(::mkfifo(pageFile.c_str(), 0600), 0);
            // Held open so that a page written into the FIFO fails the test here and does not
            // freeze it: without a reader, opening the FIFO to write blocks the program.
            reader = ::open(pageFile.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
        } else {
            KlomTestEnv::writeFile(outside, "not a page");
            fs::create_symlink(outside, pageFile);
        }
        favourites.clear();
        favourite("P", "http://127.0.0.1:" + std::to_string(server.port()) + "/");
        go();
        if (reader >= 0)
            ::close(reader);
        EXPECT_EQ(run.Rows()[0].Image, 6);
        EXPECT_EQ(run.Rows()[0].Size, "100");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pageFile)));
        EXPECT_EQ(KlomTestEnv::readFile(pageFile), Page(100));
        if (!fifo) {
            EXPECT_EQ(KlomTestEnv::readFile(outside), "not a page");
        }
    }
}

TEST_F(WebNotifyRunTest, ALogsFolderThatCannotBeLookedIntoEndsTheRunQuietly)
{
    // A link that points at itself: every look at a file in it fails (as on a share gone away).
    fs::remove_all(folder + "Logs");
    fs::create_symlink(folder + "Logs", folder + "Logs");
    Settings.Backup_Log = true;
    favourite("P", "http://127.0.0.1:1/");
    EXPECT_NO_THROW(go());
    EXPECT_FALSE(run.Running());
    ASSERT_EQ(run.Rows().size(), 1u);
    EXPECT_EQ(run.Rows()[0].Image, 5);
    fs::remove(folder + "Logs");
}

TEST_F(WebNotifyRunTest, TheVerdictOfRealPages)
{
    PythonHttpServer server;
    server.addFile("page.htm", Page(1000));
    server.addFile("noend.htm", "<html><body>cut short");
    server.addFile("frames.htm", "<frameset cols=\"*\"><frame src=\"a.htm\"></frameset>");
    server.addFile("a.htm", Page(200));
    for (const char* name : {"page.htm", "noend.htm", "frames.htm", "a.htm"})
        ASSERT_TRUE(server.touch(name, kDate));
    ASSERT_TRUE(server.start());

    struct Stored {
        const char* date;
        const char* size;
        const char* frames;
    };
    struct Case {
        const char* name;
        const char* file;
        std::optional<Stored> stored;
        bool sizeChanges = true, dateChanges = true, dateOnlyShortcut = false;
        int margin = 0;
        int state;
        const char* size;
        const char* lastUpdated;
        const char* frames;
    };
    const Case cases[] = {
        {"first check: nothing stored", "page.htm", {}, true, true, false, 0, 6, "1000", kShown, "No"},
        {"same date and size", "page.htm", Stored{kShown, "1000", "No"}, true, true, false, 0, 4, "1000",
         kShown, "No"},
        {"10 bytes more inside a margin of 10", "page.htm", Stored{kShown, "990", "No"}, true, true, false, 1,
         4, "1000", kShown, "No"},
        {"11 bytes fewer outside a margin of 10", "page.htm", Stored{kShown, "1011", "No"}, true, true, false,
         1, 6, "1000", kShown, "No"},
        {"any byte counts without a margin", "page.htm", Stored{kShown, "999", "No"}, true, true, false, 0, 6,
         "1000", kShown, "No"},
        {"a new date", "page.htm", Stored{"14/12/99 10:20:30", "1000", "No"}, true, true, false, 0, 6, "1000",
         kShown, "No"},
        {"a new date, dates not compared", "page.htm", Stored{"14/12/99 10:20:30", "1000", "No"}, true, false,
         false, 0, 4, "1000", kShown, "No"},
        {"size off: the date alone, same", "page.htm", Stored{kShown, "5", "No"}, false, true, false, 0, 4,
         "-", kShown, "No"},
        {"size off: the date alone, new", "page.htm", Stored{"14/12/99 10:20:30", "5", "No"}, false, true,
         false, 0, 6, "-", kShown, "No"},
        {"shortcut: not a frameset, same date", "page.htm", Stored{kShown, "5", "No"}, true, true, true, 0, 4,
         "-", kShown, "No"},
        {"shortcut: frames unknown, full check", "page.htm", Stored{kShown, "5", "-"}, true, true, true, 0, 6,
         "1000", kShown, "No"},
        {"no </HTML>", "noend.htm", {}, true, true, false, 0, 5, "-", "-", "-"},
        {"a frameset without </HTML> is complete",
         "frames.htm",
         {},
         true,
         true,
         false,
         0,
         6,
         "49",
         kShown,
         "Yes"},
        {"not found", "missing.htm", {}, true, true, false, 0, 5, "-", "-", "-"},
        {"size off and no date", "missing.htm", {}, false, true, false, 0, 5, "-", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetNotifySections();
        const std::string url = server.url(std::string("/") + c.file);
        if (c.stored)
            store(url, c.stored->date, c.stored->size, c.stored->frames);
        Settings.Web_Notify_Page_Size_Changes = c.sizeChanges;
        Settings.Web_Notify_Last_Updated_Changes = c.dateChanges;
        Settings.Use_Last_Updated_Only = c.dateOnlyShortcut;
        Settings.Web_Notify_Page_Size_Margin = c.margin;
        favourites.clear();
        favourite("T", url);
        go();
        ASSERT_EQ(run.Rows().size(), 1u);
        const TResultRow& r = run.Rows()[0];
        EXPECT_EQ(r.Image, c.state);
        EXPECT_EQ(r.Caption, std::to_string(c.state));
        EXPECT_EQ(r.Size, c.size);
        EXPECT_EQ(r.LastUpdated, c.lastUpdated);
        EXPECT_EQ(r.Frames, c.frames);
        EXPECT_EQ(fs::exists(TWebNotifyRun::BodyFile(0)), c.state != 5 && std::string(c.size) != "-")
            << "a used page stays, any other is deleted";
        EXPECT_EQ(Count(log(), ": ALL FINISHED"), 1);
    }
}

TEST_F(WebNotifyRunTest, FramePagesBecomeRowsOfTheirParent)
{
    PythonHttpServer server;
    server.addFile("frames.htm", "<frameset><frame src=\"a.htm\"><frame src=\"/b.htm\"><frame name=x>"
                                 "<frame src=\"frames.htm\"></frameset>");
    server.addFile("a.htm", Page(200));
    server.addFile("b.htm", Page(300));
    ASSERT_TRUE(server.start());
    Settings.Recurse_Frame_Pages = true;
    store(server.url("/a.htm"), "01/01/90", "200", "No");
    favourite("Framed", server.url("/frames.htm"));
    go();
    ASSERT_EQ(run.Rows().size(), 4u);
    const TResultRow& a = row(server.url("/a.htm"));
    const TResultRow& b = row(server.url("/b.htm"));
    EXPECT_EQ(a.Title, "Framed");
    EXPECT_EQ(a.Parent, "0");
    EXPECT_EQ(a.ParentURL, server.url("/frames.htm"));
    EXPECT_EQ(a.Filename, "/favourites/Framed.url");
    EXPECT_EQ(a.Image, 6) << "the served file's date is not the stored null date";
    EXPECT_EQ(b.Image, 6);
    EXPECT_EQ(b.Size, "300");
    // A frame page's own frames are not followed: the frameset listed as its own frame is
    // checked once more as a frame row and adds nothing.
    int framesets = 0;
    for (const auto& r : run.Rows())
        framesets += r.URL == server.url("/frames.htm");
    EXPECT_EQ(framesets, 2);
    EXPECT_EQ(Count(log(), ": ADD FRAME PAGE - "), 3);
    EXPECT_THAT(log(), testing::HasSubstr("Item 0: ADD FRAME PAGE - " + server.url("/a.htm") + ":0\r\n"));
    // After the run: Updated first, each state by title; the parent's number stays in "*".
    EXPECT_EQ(run.Rows()[0].Image, 6);
}

TEST_F(WebNotifyRunTest, APageWithFramesWithoutEndAddsNoMoreThanItsShareOfRows)
{
    const std::size_t extra = 25;
    std::string frames = "<frameset>";
    for (std::size_t i = 0; i < TWebNotifyRun::MaxFramePages + extra; ++i)
        frames += "<frame src=\"f" + std::to_string(i) + ".htm\">";
    frames += "</frameset>";
    ScriptedServer server;
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.startsWith("GET /frames.htm "))
            peer.setProperty("page", QByteArray::fromStdString(frames));
        if (line.isEmpty()) {
            const QByteArray page = peer.property("page").toByteArray();
            peer.write(Reply("200 OK", "", page.isEmpty() ? Page(100) : page.toStdString()));
            peer.disconnectFromHost();
        }
        return QByteArray();
    };
    Settings.Recurse_Frame_Pages = true;
    Settings.Simultaneous_Connections = 9;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    favourite("Framed", base + "frames.htm");
    go();
    ASSERT_EQ(run.Rows().size(), 1 + TWebNotifyRun::MaxFramePages);
    for (const auto& r : run.Rows())
        EXPECT_EQ(r.Image, 6) << r.URL;
    EXPECT_EQ(row(base + "f99.htm").Parent, "0");
    EXPECT_EQ(Count(log(), ": ADD FRAME PAGE - "), static_cast<int>(TWebNotifyRun::MaxFramePages));
    EXPECT_EQ(Count(log(), "Item 0: SKIP FRAME PAGES - 25 more than 100\r\n"), 1);
}

TEST_F(WebNotifyRunTest, ThroughTinyproxyWithBasicAuthentication)
{
    if (!TinyProxy::available())
        GTEST_SKIP() << "tinyproxy is not installed";
    PythonHttpServer server;
    server.addFile("page.htm", Page(500));
    ASSERT_TRUE(server.touch("page.htm", kDate));
    ASSERT_TRUE(server.start());
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start("klomuser", "s3cretpw"));
    Settings.Proxy = "127.0.0.1";
    Settings.Proxy_Port = proxy.port();
    Settings.Proxy_UserName = "klomuser";

    struct Case {
        const char* password;
        int state;
    };
    for (const Case& c : {Case{"s3cretpw", 6}, Case{"wrong", 5}}) {
        SCOPED_TRACE(c.password);
        Settings.Proxy_Password = c.password;
        favourites.clear();
        favourite("P", server.url("/page.htm"));
        go();
        EXPECT_EQ(run.Rows()[0].Image, c.state);
        const std::string text = log();
        EXPECT_THAT(text,
                    testing::HasSubstr("Item 0: PROXY - 127.0.0.1:" + std::to_string(proxy.port()) + "\r\n"));
        EXPECT_THAT(text, testing::HasSubstr("Item 0: PROXY - AUTHENTICATE - \r\n"));
        EXPECT_THAT(text, testing::Not(testing::HasSubstr("klomuser")));
        EXPECT_THAT(text, testing::Not(testing::HasSubstr(c.password)));
    }
    EXPECT_THAT(proxy.log().toStdString(), testing::HasSubstr("/page.htm"));
}

// Moves the fake clock on from inside the run's loop, in steps, while the predicate says that
// only time can move the run on.
class ClockDriver {
public:
    ClockDriver(klom::fake::FakeClock& clock, std::function<bool()> onlyTimeLeft, int stepMs = 250)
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

TEST_F(WebNotifyRunTest, ASilentServerTimesOutAndEachTimeOutCountsTwice)
{
    struct Case {
        int timeOut, retries;
        int connections;
        const char* lastRetries;
        std::int64_t minMs, maxMs;
        int timeoutsGivingUp;
        std::int64_t startTick = 10'000'000;
    };
    const Case cases[] = {
        {0, 0, 1, "0", 10000, 10500, 1},
        {0, 1, 1, "1", 10000, 10500, 0}, // the time-out's retry and the completion's use up one each
        {0, 2, 2, "2", 20000, 21000, 1},
        {5, 0, 1, "0", 60000, 60500, 1},
        // The 32-bit millisecond counter wraps 3 seconds after the start, or stands above 2^31.
        {0, 0, 1, "0", 10000, 10500, 1, 0xFFFFFFFFll - 3000},
        {0, 0, 1, "0", 10000, 10500, 1, 0x80000000ll + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeOut) + "/" + std::to_string(c.retries) + " from " +
                     std::to_string(c.startTick));
        env.clock.setTick(c.startTick);
        ScriptedServer silent;
        Settings.Web_Notify_Time_Out = c.timeOut;
        Settings.Web_Notify_Retries = c.retries;
        favourites.clear();
        favourite("S", "http://127.0.0.1:" + std::to_string(silent.port()) + "/");
        // Only time is left once every request started has reached the server.
        ClockDriver driver(env.clock, [&] {
            return Count(silent.received.toStdString(), "\r\n\r\n") == Count(log(), ": START - ");
        });
        const auto started = env.clock.tickMs();
        go();
        const auto took = env.clock.tickMs() - started;
        const TResultRow& r = run.Rows()[0];
        EXPECT_EQ(r.Image, 5);
        EXPECT_EQ(r.Retries, c.lastRetries);
        EXPECT_EQ(r.Size, "-");
        EXPECT_EQ(r.Frames, "-");
        EXPECT_EQ(silent.connections, c.connections);
        EXPECT_GT(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
        const std::string text = log();
        EXPECT_EQ(Count(text, ": ABORT\r\n"), c.connections);
        EXPECT_EQ(Count(text, ": TIMEOUT - USED RETRIES"), c.timeoutsGivingUp);
        EXPECT_EQ(Count(text, ": TIMEOUT - RETRY("), c.connections - c.timeoutsGivingUp);
        EXPECT_EQ(Count(text, ": RETRY - ERROR - USED RETRIES"), 1);
        EXPECT_THAT(text, testing::HasSubstr("StatusCode = 404"));
        EXPECT_THAT(text, testing::HasSubstr("Error = 3"));
    }
}

TEST_F(WebNotifyRunTest, SlowButFlowingHeadersDoNotTimeOut)
{
    struct Case {
        int everyMs;
        int state;
    };
    for (const Case& c : {Case{6000, 6}, Case{11000, 5}}) {
        SCOPED_TRACE(c.everyMs);
        ScriptedServer server;
        QPointer<QTcpSocket> peer;
        server.respond = [&](const QByteArray& line, QTcpSocket& p) {
            if (line.isEmpty())
                peer = &p;
            return QByteArray();
        };
        const std::vector<QByteArray> lines = {"HTTP/1.0 200 OK\r\n", "Server: slow\r\n", "X-A: 1\r\n",
                                               "X-B: 2\r\n", "\r\n<html></html>"};
        std::size_t sent = 0;
        std::int64_t sentAt = 0;
        favourites.clear();
        favourite("S", "http://127.0.0.1:" + std::to_string(server.port()) + "/");
        // Writes the next line every everyMs; moves time on only once the run has seen the last one.
        QTimer driver;
        driver.setInterval(1);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!peer || run.Rows().empty() || run.Rows()[0].Image >= 4)
                return;
            if (sent > 0 && sent < lines.size() && Count(log(), ": HEADER - ") != static_cast<int>(sent))
                return;
            if (sent == 0 || (sent < lines.size() && env.clock.tickMs() - sentAt >= c.everyMs)) {
                peer->write(lines[sent++]);
                sentAt = env.clock.tickMs();
                if (sent == lines.size())
                    peer->disconnectFromHost();
                return;
            }
            env.clock.advance(250);
        });
        driver.start();
        const auto started = env.clock.tickMs();
        go();
        EXPECT_EQ(run.Rows()[0].Image, c.state);
        if (c.state == 6) {
            EXPECT_EQ(server.connections, 1);
            EXPECT_GE(env.clock.tickMs() - started, 24000) << "longer than the time-out in all";
        }
    }
}

TEST_F(WebNotifyRunTest, AnEndlessBodyOrHeaderLineIsCutAndGivenUp)
{
    ScriptedServer server;
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.startsWith("GET /line "))
            peer.setProperty("endless", QByteArray("HTTP/1.0 200 OK\r\nX-Long: "));
        else if (line.startsWith("GET /body "))
            peer.setProperty("endless", QByteArray("HTTP/1.0 200 OK\r\n\r\n<html>"));
        if (!line.isEmpty())
            return QByteArray();
        QTcpSocket* p = &peer;
        const QByteArray chunk(64 * 1024, 'a');
        auto more = [p, chunk] {
            if (p->state() == QAbstractSocket::ConnectedState && p->bytesToWrite() < 4 * chunk.size())
                p->write(chunk);
        };
        QObject::connect(p, &QTcpSocket::bytesWritten, p, more);
        p->write(p->property("endless").toByteArray());
        more();
        return QByteArray();
    };
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    favourite("Body", base + "/body");
    favourite("Line", base + "/line");
    go();
    for (const auto& r : run.Rows()) {
        EXPECT_EQ(r.Image, 5) << r.URL;
        EXPECT_EQ(r.Size, "-");
    }
    EXPECT_FALSE(fs::exists(TWebNotifyRun::BodyFile(0)));
    EXPECT_FALSE(fs::exists(TWebNotifyRun::BodyFile(1)));
    EXPECT_EQ(Count(log(), ": ABORT\r\n"), 1) << "the body is cut by the run, the header line by the client";
}

TEST_F(WebNotifyRunTest, NoMoreThanFiveRequestsAtOnceWithTheFirstSetting)
{
    ScriptedServer server;
    std::vector<QPointer<QTcpSocket>> waiting;
    bool answerAll = false;
    const QByteArray reply = Reply("200 OK", "", Page(100));
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (!line.isEmpty())
            return QByteArray();
        if (answerAll) {
            peer.write(reply);
            peer.disconnectFromHost();
        } else {
            waiting.emplace_back(&peer);
        }
        return QByteArray();
    };
    for (int i = 0; i < 7; ++i)
        favourite("p" + std::to_string(i),
                  "http://127.0.0.1:" + std::to_string(server.port()) + "/" + std::to_string(i));

    int most = 0;
    int phase = 0, quietTurns = 0;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        most = std::max(most, run.ActiveRequestCount());
        if (phase == 0 && waiting.size() == 5 && ++quietTurns > 50) {
            EXPECT_EQ(server.connections, 5) << "a sixth request started while five were under way";
            EXPECT_EQ(run.Rows()[5].Image, 0);
            waiting.front()->write(reply);
            waiting.front()->disconnectFromHost();
            phase = 1;
        } else if (phase == 1 && waiting.size() == 6) {
            EXPECT_EQ(server.connections, 6);
            answerAll = true;
            for (std::size_t i = 1; i < waiting.size(); ++i) {
                waiting[i]->write(reply);
                waiting[i]->disconnectFromHost();
            }
            phase = 2;
        }
    });
    watcher.start();
    go();
    EXPECT_EQ(phase, 2);
    EXPECT_EQ(most, 5);
    EXPECT_EQ(server.connections, 7);
    for (const auto& r : run.Rows())
        EXPECT_EQ(r.Image, 6) << r.URL;
    // Started in row order.
    const std::string text = log();
    std::size_t at = 0;
    for (int i = 0; i < 7; ++i) {
        const std::size_t next = text.find("Item " + std::to_string(i) + ": START", at);
        ASSERT_NE(next, std::string::npos) << i;
        at = next;
    }
}

TEST_F(WebNotifyRunTest, AddressesThatCannotBeFetchedAreGivenUpWithoutForgingTheLog)
{
    ScriptedServer server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    favourite("a", base + "/x\r\n01/06/01 12:00:00 - Item 9: ALL FINISHED");
    favourite("b", "http://klomuser:secretpw@127.0.0.1:" + std::to_string(server.port()) + "/");
    favourite("c", "https://127.0.0.1:" + std::to_string(server.port()) + "/");
    favourite("d", "");
    Settings.Web_Notify_Retries = 1;
    go();
    ASSERT_EQ(run.Rows().size(), 4u);
    for (const auto& r : run.Rows()) {
        EXPECT_EQ(r.Image, 5) << r.Title;
        EXPECT_EQ(r.Retries, "1") << r.Title;
    }
    EXPECT_EQ(server.connections, 0);
    const std::string text = log();
    EXPECT_EQ(Count(text, ": EXCEPTION - "), 8);
    EXPECT_EQ(Count(text, "Item 9"), 4)
        << "only inside the START and FINISHED lines of row 0, never as a line";
    EXPECT_EQ(Count(text, "\r\n01/06/01 12:00:00 - Item 9"), 0);
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("secretpw")));
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("klomuser")));
    EXPECT_THAT(text, testing::EndsWith("01/06/01 12:00:00 - Item 3: ALL FINISHED\r\n"));
}

TEST_F(WebNotifyRunTest, TheVerdictByDateNeedsA200Reply)
{
    ScriptedServer server;
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.isEmpty()) {
            peer.write(
                Reply("404 Not Found", "Last-Modified: Wed, 15 Dec 1999 10:20:30 GMT\r\n", "<html></html>"));
            peer.disconnectFromHost();
        }
        return QByteArray();
    };
    Settings.Web_Notify_Page_Size_Changes = false;
    favourite("Gone", "http://127.0.0.1:" + std::to_string(server.port()) + "/gone");
    go();
    EXPECT_EQ(run.Rows()[0].Image, 5) << "an error page's date says nothing about the page";
}

TEST_F(WebNotifyRunTest, TheRunLogOfAScriptedRun)
{
    ScriptedServer server;
    std::string path;
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.startsWith("GET "))
            path = line.split(' ').value(1).toStdString();
        if (!line.isEmpty())
            return QByteArray();
        if (path == "/dir/frames.htm")
            peer.write(Reply("200 OK",
                             "Content-Type: text/html\r\nLast-Modified: Wed, 15 Dec 1999 10:20:30 GMT\r\n",
                             "<FRAMESET COLS=\"*\"><FRAME SRC=\"left.htm\"></FRAMESET>"));
        else
            peer.write(Reply("404 Not Found", "", "<html>gone</html>"));
        peer.disconnectFromHost();
        return QByteArray();
    };
    Settings.Recurse_Frame_Pages = true;
    Settings.Web_Notify_Retries = 1;
    const std::string port = std::to_string(server.port());
    favourite("Frames", "http://127.0.0.1:" + port + "/dir/frames.htm");
    go();
    std::string expected =
        KlomTestEnv::readFile(std::string(KLOM_SOURCE_DIR) + "/tests/tools_web/golden/notify.bin");
    for (std::size_t at; (at = expected.find("PORT")) != std::string::npos;)
        expected.replace(at, 4, port);
    EXPECT_EQ(log(), expected);
}

// The results page in a bare window, as the tools window hands it over.
class WebNotifyResultsPage : public WebNotifyRunTest {
protected:
    void SetUp() override
    {
        WebNotifyRunTest::SetUp();
        tabAutoNotify = new QWidget(&form);
        tabResults = new QWidget(&form);
        autoExcludeHost = new QWidget(&form);
        pages = new TWebNotifyPages(&form, tabAutoNotify, tabResults, autoExcludeHost);
        Settings.URL_Folder_Location = (env.root / "home" / "Favorites").string();
    }
    void shortcut(const std::string& title, const std::string& url)
    {
        KlomTestEnv::writeFile(env.root / "home" / "Favorites" / (title + ".url"),
                               "[InternetShortcut]\r\nURL=" + url + "\r\n");
    }
    std::vector<TResultRow> shown() const { return pages->Run().Rows(); }

    QDialog form;
    QWidget* tabAutoNotify = nullptr;
    QWidget* tabResults = nullptr;
    QWidget* autoExcludeHost = nullptr;
    TWebNotifyPages* pages = nullptr;
};

TEST_F(WebNotifyResultsPage, StopThenGoOrContinueAtOnceWaitForTheStoppedRequests)
{
    for (const bool viaGo : {true, false}) {
        SCOPED_TRACE(viaGo ? "Go" : "Continue");
        ScriptedServer server;
        bool answer = false;
        server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
            if (line.isEmpty() && answer) {
                peer.write(Reply("200 OK", "", Page(100)));
                peer.disconnectFromHost();
            }
            return QByteArray();
        };
        for (int i = 0; i < 3; ++i)
            shortcut("s" + std::to_string(i),
                     "http://127.0.0.1:" + std::to_string(server.port()) + "/" + std::to_string(i));
        Settings.Web_Notify_Retries = 1;
        pages->SectionSelected();
        pages->btnWebNotifyGo->setEnabled(true);
        ResetNotifySections();

        bool pressed = false;
        QTimer watcher;
        watcher.setInterval(1);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (pressed || Count(server.received.toStdString(), "\r\n\r\n") < 3)
                return;
            pressed = true;
            answer = true;
            pages->btnWebNotifyStop->click();
            EXPECT_TRUE(pages->btnWebNotifyGo->isEnabled());
            EXPECT_TRUE(pages->btnWebNotifyResultsContinue->isEnabled());
            (viaGo ? pages->btnWebNotifyGo : pages->btnWebNotifyResultsContinue)->click();
        });
        watcher.start();
        pages->btnWebNotifyGo->click();
        watcher.stop();

        EXPECT_TRUE(pressed);
        ASSERT_EQ(shown().size(), 3u);
        for (const auto& r : shown()) {
            EXPECT_EQ(r.Image, 6) << r.URL;
            // Go starts afresh; Continue keeps the retry that the stop's completion counted.
            EXPECT_EQ(r.Retries, viaGo ? "0" : "1") << r.URL;
        }
        EXPECT_EQ(server.connections, 6);
        const std::string text = log();
        EXPECT_EQ(Count(text, "Log Created"), 1);
        EXPECT_EQ(Count(text, ": RETRY"), 0) << "the stopped run's completions wrote into its own log";
        EXPECT_EQ(pages->btnWebNotifyGo->isEnabled(), !viaGo) << "Continue leaves Go as Stop set it";
        EXPECT_FALSE(pages->btnWebNotifyStop->isEnabled());
        EXPECT_FALSE(pages->btnWebNotifyResultsContinue->isEnabled());
        EXPECT_TRUE(pages->btnShowInBrowser->isEnabled());
        EXPECT_EQ(
            pages->groupWebNotifyResults->title().toStdString(),
            "Results (Unknown:0, Connecting:0, Connected:0, Not Updated:0, Problem:0, Updated:3, Total:3)");
        EXPECT_THAT(KlomTestEnv::readFile(folder + "notify_toc.htm"), testing::HasSubstr(">s2</A></LI>"));

        // OK stores the Updated rows; the next run finds them unchanged.
        pages->SaveNotifyResults();
        TNotifySections s;
        s.Load();
        EXPECT_EQ(s.GetStoredLastSize("http://127.0.0.1:" + std::to_string(server.port()) + "/1"), 100);
        for (int i = 0; i < 3; ++i)
            fs::remove(env.root / "home" / "Favorites" / ("s" + std::to_string(i) + ".url"));
    }
}

TEST_F(WebNotifyResultsPage, ClosingTheWindowDropsAGoPressedWhileTheStoppedRunSettles)
{
    ScriptedServer server;
    bool answer = false;
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.isEmpty() && answer) {
            peer.write(Reply("200 OK", "", Page(100)));
            peer.disconnectFromHost();
        }
        return QByteArray();
    };
    for (int i = 0; i < 3; ++i)
        shortcut("s" + std::to_string(i),
                 "http://127.0.0.1:" + std::to_string(server.port()) + "/" + std::to_string(i));
    pages->SectionSelected();
    pages->btnWebNotifyGo->setEnabled(true);
    ResetNotifySections();

    bool pressed = false;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (pressed || Count(server.received.toStdString(), "\r\n\r\n") < 3)
            return;
        pressed = true;
        answer = true;
        pages->btnWebNotifyStop->click();
        pages->btnWebNotifyGo->click();
        // The window closes (OK, Cancel or its close box) before the stopped run has settled.
        pages->btnWebNotifyStopClick();
    });
    watcher.start();
    pages->btnWebNotifyGo->click();
    watcher.stop();

    EXPECT_TRUE(pressed);
    EXPECT_EQ(server.connections, 3) << "no run starts once the window has closed";
    EXPECT_EQ(Count(log(), ": START - "), 3);
    EXPECT_FALSE(pages->Run().Running());
}

TEST_F(WebNotifyResultsPage, TheResultsMoveOnlyOnceTheRunHasEnded)
{
    // a gets a 404 (Problem), b is new (Updated), c is as stored (Not Updated). Replies wait
    // until all three requests are under way, while the test clicks a header.
    ScriptedServer server;
    bool release = false;
    std::vector<QPointer<QTcpSocket>> held;
    const auto answer = [](QTcpSocket& peer) {
        const bool missing = peer.property("path").toByteArray() == "/a";
        peer.write(missing ? Reply("404 Not Found", "", "") : Reply("200 OK", "", Page(100)));
        peer.disconnectFromHost();
    };
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.startsWith("GET "))
            peer.setProperty("path", line.mid(4, 2));
        if (line.isEmpty()) {
            if (release)
                answer(peer);
            else
                held.emplace_back(&peer);
        }
        return QByteArray();
    };
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    for (const char* name : {"c", "a", "b"})
        shortcut(name, base + name);
    SaveNotifySections({{base + "c", "-", "100", "No"}});
    const auto order = [&] {
        std::string titles;
        for (int i = 0; i < pages->lstvWebNotifyResults->topLevelItemCount(); ++i)
            titles += pages->lstvWebNotifyResults->topLevelItem(i)->text(1).toStdString();
        return titles;
    };
    pages->SectionSelected();

    bool clicked = false;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (clicked || held.size() < 3)
            return;
        clicked = true;
        EXPECT_EQ(order(), "abc");
        pages->lstvWebNotifyResultsColumnClick(1); // Title, Ascending
        pages->lstvWebNotifyResultsColumnClick(1); // Title, Descending
        EXPECT_EQ(pages->Run().ResultsSortOrder, "Descending");
        EXPECT_EQ(order(), "abc") << "no row moves while its request is under way";
        std::string urls;
        for (const auto& r : shown())
            urls += r.URL.substr(base.size());
        EXPECT_EQ(urls, "abc");
        release = true;
        for (const auto& peer : held)
            if (peer)
                answer(*peer);
    });
    watcher.start();
    pages->btnWebNotifyGo->click();
    watcher.stop();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(order(), "cba") << "the order chosen during the run applies at its end";

    // The end of a run sorts by state, the Updated rows first.
    pages->btnWebNotifyGo->setEnabled(true);
    pages->btnWebNotifyGo->click();
    EXPECT_EQ(order(), "bac");
    EXPECT_EQ(shown()[0].Image, 6);
    EXPECT_EQ(shown()[1].Image, 5);
    EXPECT_EQ(shown()[2].Image, 4);
}

TEST_F(WebNotifyResultsPage, HeaderClicksSortTheResults)
{
    auto row = [](const char* title, const char* size) {
        TResultRow r;
        r.SetState(4);
        r.Title = title;
        r.Size = size;
        return r;
    };
    pages->Run().Rows() = {row("b", "20"), row("a", "3"), row("c", "-")};
    auto order = [&] {
        std::string titles;
        for (int i = 0; i < pages->lstvWebNotifyResults->topLevelItemCount(); ++i)
            titles += pages->lstvWebNotifyResults->topLevelItem(i)->text(1).toStdString();
        return titles;
    };
    pages->lstvWebNotifyResultsColumnClick(2);
    EXPECT_EQ(order(), "cab");
    EXPECT_EQ(pages->Run().ResultsSortOrder, "Ascending");
    pages->lstvWebNotifyResultsColumnClick(2);
    EXPECT_EQ(order(), "bac");
    // Rows in one state show one shared image: a row holds no pixmaps of its own, however
    // often it is shown again.
    const qint64 image = pages->lstvWebNotifyResults->topLevelItem(0)->icon(0).cacheKey();
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(pages->lstvWebNotifyResults->topLevelItem(i)->icon(0).cacheKey(), image);
    pages->lstvWebNotifyResultsColumnClick(1);
    EXPECT_EQ(order(), "abc");
    EXPECT_EQ(pages->Run().ResultsSortColumn, "Title");
    EXPECT_EQ(pages->lstvWebNotifyResults->topLevelItem(0)->icon(0).cacheKey(), image);
    pages->SectionSelected();
    EXPECT_EQ(pages->Run().ResultsSortColumn, "-");
    EXPECT_EQ(pages->Run().ResultsSortOrder, "Descending");
}

TEST_F(WebNotifyResultsPage, TheMenuOpensPagesAndTheReport)
{
    shortcut("News", "http://news/");
    pages->SectionSelected();
    env.dialogs.expectMessage(klom::platform::MessageKind::Warning,
                              "A previous results file could not be found.");
    pages->mnuViewLastResultsClick();
    KlomTestEnv::writeFile(folder + "notify_main.htm", "x");
    pages->mnuViewLastResultsClick();
    ASSERT_EQ(env.shell.opened.size(), 1u);
    EXPECT_EQ(env.shell.opened[0].first, folder + "notify_main.htm");

    // Open Page In Browser opens the selected row's address (not its shortcut file, which
    // Linux types as a Windows document) from the list on show.
    form.show();
    tabResults->hide();
    env.dialogs.expectMessage(
        klom::platform::MessageKind::Warning,
        "You must select a web site from the list before it can be loaded into a browser.");
    pages->mnuWebNotifyOpenPageInBrowserClick();
    pages->lstvWebNotify->topLevelItem(0)->setSelected(true);
    pages->mnuWebNotifyOpenPageInBrowserClick();
    ASSERT_EQ(env.shell.opened.size(), 2u);
    EXPECT_EQ(env.shell.opened[1].first, "http://news/");

    // Reset asks first; No keeps the sections.
    store("http://news/", kShown, "1", "No");
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation,
                              "Are you sure you wish to remove all your stored last updated values?  This "
                              "means the next time you check for changes all sites will indicate an update.",
                              false);
    pages->mnuResetClick();
    EXPECT_TRUE(TRegIniFile(KLOMRegistryKey).SectionExists("Notify1"));
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, "", true);
    pages->mnuResetClick();
    EXPECT_FALSE(TRegIniFile(KLOMRegistryKey).SectionExists("Notify1"));
}

} // namespace

namespace {

// The page as chromium's DOM shows it after its scripts ran; empty when chromium could not run.
std::string BrowserDom(const std::string& file, const fs::path& home)
{
    QProcess chromium;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.string()));
    chromium.setProcessEnvironment(environment);
    chromium.start("chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--dump-dom",
                                QString::fromStdString("file://" + file)});
    if (!chromium.waitForFinished(60000))
        chromium.kill();
    return chromium.readAllStandardOutput().toStdString();
}

TEST_F(WebNotifyResultsPage, OpenPageInBrowserGivesOnlyWebAddressesToTheBrowser)
{
    ScriptedServer server;
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.isEmpty()) {
            peer.write(Reply("200 OK", "", Page(100)));
            peer.disconnectFromHost();
        }
        return QByteArray();
    };
    const std::string local = "http://127.0.0.1:" + std::to_string(server.port()) + "/page";
    shortcut("A web page", local);
    shortcut("B secure", "HTTPS://secure.example/x");
    shortcut("C file", "file:///etc/passwd");
    shortcut("D script", "javascript:alert(1)");
    shortcut("E empty", "");
    form.show();
    tabResults->hide();
    pages->SectionSelected();
    const auto open = [&](QTreeWidget* list, int row) {
        list->clearSelection();
        list->topLevelItem(row)->setSelected(true);
        const std::size_t before = env.shell.opened.size();
        pages->mnuWebNotifyOpenPageInBrowserClick();
        return env.shell.opened.size() > before ? env.shell.opened.back().first : std::string("<none>");
    };
    ASSERT_EQ(pages->lstvWebNotify->topLevelItemCount(), 5);
    EXPECT_EQ(open(pages->lstvWebNotify, 0), local);
    EXPECT_EQ(open(pages->lstvWebNotify, 1), "HTTPS://secure.example/x");
    for (int row = 2; row < 5; ++row) {
        SCOPED_TRACE(row);
        env.dialogs.expectMessage(
            klom::platform::MessageKind::Warning,
            "You must select a web site from the list before it can be loaded into a browser.");
        EXPECT_EQ(open(pages->lstvWebNotify, row), "<none>");
    }

    // The Results list opens its row's address too.
    pages->lstvWebNotify->clearSelection();
    for (int row = 1; row < 5; ++row)
        pages->lstvWebNotify->topLevelItem(row)->setSelected(true);
    pages->btnExcludeClick();
    pages->btnWebNotifyGo->setEnabled(true);
    pages->btnWebNotifyGoClick();
    tabAutoNotify->hide();
    tabResults->show();
    ASSERT_EQ(pages->lstvWebNotifyResults->topLevelItemCount(), 1);
    EXPECT_EQ(open(pages->lstvWebNotifyResults, 0), local);
}

TEST_F(WebNotifyResultsPage, AFrameRowOpensThePageOfItsShortcut)
{
    // A frame page row carries its parent's shortcut: Open Page In Browser shows the frameset
    // the user keeps a shortcut to, not the frame on its own.
    ScriptedServer server;
    server.respond = [&](const QByteArray& line, QTcpSocket& peer) {
        if (line.startsWith("GET "))
            peer.setProperty("path", line.mid(4, line.indexOf(' ', 4) - 4));
        if (line.isEmpty()) {
            const bool frameset = peer.property("path").toByteArray() == "/frames.htm";
            peer.write(Reply("200 OK", "",
                             frameset
                                 ? "<frameset><frame src=\"left.htm\"><frame src=\"right.htm\"></frameset>"
                                 : Page(100)));
            peer.disconnectFromHost();
        }
        return QByteArray();
    };
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    shortcut("Framed", base + "frames.htm");
    Settings.Recurse_Frame_Pages = true;
    form.show();
    pages->SectionSelected();
    pages->btnWebNotifyGo->setEnabled(true);
    pages->btnWebNotifyGoClick();
    tabAutoNotify->hide();
    tabResults->show();

    QTreeWidget* list = pages->lstvWebNotifyResults;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    std::set<std::string> frames;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(9) != "-")
            frames.insert(item->text(7).toStdString());
        list->clearSelection();
        item->setSelected(true);
        const std::size_t before = env.shell.opened.size();
        pages->mnuWebNotifyOpenPageInBrowserClick();
        ASSERT_EQ(env.shell.opened.size(), before + 1);
        EXPECT_EQ(env.shell.opened.back().first, base + "frames.htm");
    }
    EXPECT_EQ(frames, (std::set<std::string>{base + "left.htm", base + "right.htm"}));
}

TEST_F(WebNotifyResultsPage, TheReportInARealBrowser)
{
    if (!fs::exists("/usr/bin/chromium"))
        GTEST_SKIP() << "chromium is not installed";
    auto updated = [](const std::string& title, const std::string& url, int state = 6) {
        TResultRow r;
        r.SetState(state);
        r.Title = title;
        r.URL = r.ParentURL = url;
        return r;
    };
    pages->Run().Rows() = {
        updated("<script>document.body.setAttribute('data-ran','yes')</script>", "http://h/s.htm"),
        updated("Caf\xC3\xA9 & co", "http://h/cafe.htm"),
        updated("Caf\xC3\xA9 & co", "http://h/cafe-frame.htm"),
        updated("Quote", "http://h/q.htm?a=\"x\"&b=1"),
        updated("Secure", "https://h/"),
        updated("Not updated", "http://h/n.htm", 4),
    };
    pages->WriteWebNotifyReport();
    const fs::path home = env.root / "browser-home";
    fs::create_directories(home);

    const std::string toc = BrowserDom(folder + "notify_toc.htm", home);
    ASSERT_THAT(toc, testing::HasSubstr("<ol>"));
    EXPECT_EQ(Count(toc, "<li>"), 4);
    EXPECT_EQ(Count(toc, "<li><a href=\""), 4) << "every row a link";
    EXPECT_EQ(Count(toc, " target=\"main_klom\">"), 4);
    EXPECT_THAT(toc, testing::HasSubstr(
                         "&lt;script&gt;document.body.setAttribute('data-ran','yes')&lt;/script&gt;</a>"));
    EXPECT_THAT(toc, testing::Not(testing::HasSubstr("<script")));
    EXPECT_THAT(toc, testing::Not(testing::HasSubstr("data-ran=")));
    EXPECT_THAT(toc, testing::HasSubstr("href=\"http://h/q.htm?a=&quot;x&quot;&amp;b=1\""))
        << "the quote stays inside the address";
    EXPECT_THAT(toc, testing::HasSubstr(">Caf\xC3\xA9 &amp; co</a>")) << "the title's letters as typed";

    const std::string main = BrowserDom(folder + "notify_main.htm", home);
    EXPECT_THAT(main, testing::HasSubstr("<title>Web Notification - KLOM</title>"));
    EXPECT_THAT(main, testing::HasSubstr("<frameset cols=\"220,*\">"));
    EXPECT_EQ(Count(main, "<frame "), 2);
    EXPECT_THAT(main, testing::HasSubstr("name=\"toc_klom\" src=\"notify_toc.htm\">"));
    EXPECT_THAT(main, testing::HasSubstr("name=\"main_klom\">"));
}

} // namespace
