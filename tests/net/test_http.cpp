// The HTTP client against python's http.server and tinyproxy on loopback, and against a
// scripted server for the replies those never send.
#include "PythonHttpServer.h"
#include "ScriptedServer.h"
#include "TinyProxy.h"
#include "platform/qt/HttpClient.h"

#include <QBuffer>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using klom::qtplatform::HttpClient;
using klom::test::PythonHttpServer;
using klom::test::ScriptedServer;
using klom::test::TinyProxy;

namespace {

// Records the events of one client in order, the body in a buffer.
struct Recorder {
    // The lambdas capture this, so a Recorder must stay at one address for as long as its client
    // can emit. It connects before the request starts and so misses no event.
    explicit Recorder(HttpClient& c) : client(c)
    {
        body.open(QIODevice::WriteOnly);
        client.setReceiveStream(&body);
        QObject::connect(&client, &HttpClient::headerBegin, [this] { events.push_back("headerBegin"); });
        // Header lines stay out of events because their number depends on the server. Otherwise
        // events could not be compared with a fixed list.
        QObject::connect(&client, &HttpClient::headerLine,
                         [this](const std::string& l) { headers.push_back(l); });
        QObject::connect(&client, &HttpClient::headerEnd, [this] { events.push_back("headerEnd"); });
        QObject::connect(&client, &HttpClient::documentBegin, [this] { events.push_back("documentBegin"); });
        // Only the bytes are counted, since the number of pieces a body arrives in varies with the
        // network.
        QObject::connect(&client, &HttpClient::documentData,
                         [this](const char*, qint64 n) { dataBytes += n; });
        QObject::connect(&client, &HttpClient::documentEnd, [this] { events.push_back("documentEnd"); });
        // Completion has to come from the event loop. If it fired inside get(), a caller would see
        // the end of a request before learning that it had started.
        QObject::connect(&client, &HttpClient::requestDone, [this](int e, const std::string& t) {
            EXPECT_FALSE(inCall) << "requestDone fired inside a call";
            events.push_back("requestDone");
            ++doneCount;
            error = e;
            text = t;
        });
    }
    bool get()
    {
        inCall = true;
        const bool started = client.get();
        inCall = false;
        return started;
    }
    // Runs the event loop until a completion is counted. It returns at once if one is already
    // there, so a test that reuses the recorder must reset doneCount first.
    bool wait(int ms = 15000)
    {
        return QTest::qWaitFor([&] { return doneCount > 0; }, ms);
    }
    bool hasHeader(const std::string& prefix) const
    {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test. It is case-sensitive.
        for (const auto& h : headers)
            if (h.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    HttpClient& client;
    QBuffer body;
    bool inCall = false;
    std::vector<std::string> events;
    std::vector<std::string> headers;
    qint64 dataBytes = 0;
    // A counter instead of a flag, so that a second completion of one request would show.
    int doneCount = 0;
    // Starts at -1 so that a 0 can only come from a requestDone that reported success.
    int error = -1;
    std::string text;
};

// The order for a reply that arrives whole. A request that fails earlier has a shorter list but
// still ends in requestDone.
const std::vector<std::string> kWholeReply = {"headerBegin", "headerEnd", "documentBegin", "documentEnd",
                                              "requestDone"};

} // namespace

class HttpDirect : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.addFile("klom.txt", "0.63\r\nNotes\r\n");
        std::string big;
        // The lines add up to 208,890 bytes, large enough that a body cut short shows in its size.
        for (int i = 0; i < 20000; ++i)
            big += "line " + std::to_string(i) + "\n";
        server.addFile("big.htm", big);
        bigSize = static_cast<qint64>(big.size());
        ASSERT_TRUE(server.start());
    }
    PythonHttpServer server;
    qint64 bigSize = 0;
};

TEST_F(HttpDirect, GetDeliversTheDocumentAndItsHeader)
{
    HttpClient client;
    Recorder rec(client);
    client.setUrl(server.url("/klom.txt"));
    ASSERT_TRUE(rec.get());
    ASSERT_TRUE(rec.wait());
    EXPECT_EQ(rec.error, 0) << rec.text;
    EXPECT_EQ(client.statusCode(), 200);
    EXPECT_EQ(client.reasonPhrase(), "OK");
    EXPECT_EQ(rec.events, kWholeReply);
    EXPECT_EQ(rec.body.data(), "0.63\r\nNotes\r\n");
    // "0.63" and its line end make 6 bytes, "Notes" and its line end 7. The sum of the pieces must
    // match both the body and the announced length.
    EXPECT_EQ(rec.dataBytes, 13);
    ASSERT_FALSE(rec.headers.empty());
    // The status line is itself passed on as the first header line.
    EXPECT_EQ(rec.headers.front().rfind("HTTP/1.0 200", 0), 0u) << rec.headers.front();
    EXPECT_TRUE(rec.hasHeader("Last-Modified: "));
    EXPECT_EQ(client.contentLength(), 13);
}

TEST_F(HttpDirect, MissingDocumentCompletesWithItsStatus)
{
    HttpClient client;
    Recorder rec(client);
    client.setUrl(server.url("/nothing-here.txt"));
    ASSERT_TRUE(rec.get());
    ASSERT_TRUE(rec.wait());
    // A 404 is a complete HTTP reply, so the transfer counts as a success; only the status code
    // tells that the document is missing.
    EXPECT_EQ(rec.error, 0);
    EXPECT_EQ(client.statusCode(), 404);
}

TEST_F(HttpDirect, ManyClientsRunAtOnceAgainstOneHost)
{
    constexpr int kClients = 25;
    // Held by pointer because a QObject cannot be moved and the recorders' lambdas keep their own
    // address; growing the vectors must not relocate either.
    std::vector<std::unique_ptr<HttpClient>> clients;
    std::vector<std::unique_ptr<Recorder>> recs;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<HttpClient>());
        recs.push_back(std::make_unique<Recorder>(*clients.back()));
        clients.back()->setUrl(server.url("/big.htm"));
        clients.back()->setTag(i);
        ASSERT_TRUE(recs.back()->get());
    }
    // One wait covers all the clients, as the event loop serves them together. It is an ASSERT
    // because the checks below would otherwise read unfinished bodies.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(recs.begin(), recs.end(), [](auto& r) { return r->doneCount > 0; }); },
        60000));
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(recs[i]->error, 0) << i << recs[i]->text;
        EXPECT_EQ(recs[i]->body.size(), bigSize) << i;
        EXPECT_EQ(clients[i]->tag(), i);
    }
}

TEST_F(HttpDirect, EnvironmentProxyIsIgnored)
{
    ScriptedServer trap;
    const std::string trapUrl = "http://127.0.0.1:" + std::to_string(trap.port()) + "/";
    // Both spellings are set before the client is built, so a lookup in its constructor or in
    // get() would be caught.
    setenv("http_proxy", trapUrl.c_str(), 1);
    setenv("HTTP_PROXY", trapUrl.c_str(), 1);
    HttpClient client;
    Recorder rec(client);
    client.setUrl(server.url("/klom.txt"));
    ASSERT_TRUE(rec.get());
    ASSERT_TRUE(rec.wait());
    // The variables belong to the whole process and would reach later tests, so they go as soon as
    // the request is over.
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    EXPECT_EQ(client.statusCode(), 200);
    EXPECT_EQ(trap.connections, 0);
}

TEST_F(HttpDirect, AbortInsideTheHeaderEndStopsTheDocument)
{
    HttpClient client;
    Recorder rec(client);
    // Qt calls slots in the order they were connected. The recorder's came first, so "headerEnd"
    // is noted before the abort takes effect.
    QObject::connect(&client, &HttpClient::headerEnd, [&] { client.abort(); });
    client.setUrl(server.url("/big.htm"));
    ASSERT_TRUE(rec.get());
    ASSERT_TRUE(rec.wait());
    EXPECT_EQ(rec.error, HttpClient::Aborted);
    // An aborted request reports 404 although the server has the file, so callers must look at the
    // error code to tell the two apart.
    EXPECT_EQ(client.statusCode(), 404);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"headerBegin", "headerEnd", "requestDone"}));
    EXPECT_EQ(rec.body.size(), 0);
    // The same client fetches again.
    rec.doneCount = 0;
    rec.events.clear();
    // This removes every headerEnd connection, the recorder's own included. The second fetch
    // therefore records no "headerEnd", and its events are not compared.
    QObject::disconnect(&client, &HttpClient::headerEnd, nullptr, nullptr);
    client.setUrl(server.url("/klom.txt"));
    ASSERT_TRUE(rec.get());
    ASSERT_TRUE(rec.wait());
    EXPECT_EQ(client.statusCode(), 200);
}

TEST(HttpClient, AddressesThatCannotBeUsedAreRefused)
{
    struct Case {
        const char* url;
        const char* proxy;
    };
    // Each row breaks one rule: control characters, a foreign or missing scheme, an empty host, a
    // port above 65535 or with a letter in it, a user name, a space in the host. The proxy setting
    // takes a bare host name, since its port is set separately.
    const Case cases[] = {
        {"http://127.0.0.1/a\r\nX-Injected: 1", ""},
        {"http://127.0.0.1/\tb", ""},
        {"ftp://127.0.0.1/file", ""},
        {"127.0.0.1/klom.txt", ""},
        {"http:///path", ""},
        {"http://127.0.0.1:99999/", ""},
        {"http://127.0.0.1:8o/", ""},
        {"http://user:pw@127.0.0.1/", ""},
        {"http://bad host/", ""},
        {"http://127.0.0.1/", "proxy\r\nhost"},
        {"http://127.0.0.1/", "proxy:8080"},
    };
    for (const Case& c : cases) {
        HttpClient client;
        Recorder rec(client);
        client.setUrl(c.url);
        client.setProxy(c.proxy);
        EXPECT_FALSE(rec.get()) << c.url << " via " << c.proxy;
        EXPECT_FALSE(client.startError().empty());
        EXPECT_FALSE(client.busy());
        // One turn of the event loop would deliver a completion that had been queued by mistake. A
        // request that never started must not report one.
        QTest::qWait(0);
        EXPECT_EQ(rec.doneCount, 0);
    }
}

TEST(HttpClient, SecondGetWhileBusyIsRefused)
{
    // It never answers, which keeps the first request open while the second is tried.
    ScriptedServer server; // silent
    HttpClient client;
    Recorder rec(client);
    client.setUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(rec.get());
    EXPECT_FALSE(rec.get());
    client.abort();
    // The client is free as soon as abort() returns, before the event loop has run again.
    EXPECT_FALSE(client.busy());
    ASSERT_TRUE(rec.wait());
    EXPECT_EQ(rec.error, HttpClient::Aborted);
    // The refused second get() must not add a completion of its own.
    EXPECT_EQ(rec.doneCount, 1);
}

TEST(HttpClient, RefusedConnectionFails)
{
    const int port = klom::test::UnusedLoopbackPort();
    HttpClient client;
    Recorder rec(client);
    client.setUrl("http://127.0.0.1:" + std::to_string(port) + "/");
    // The start succeeds because the refusal is known only once the connection is tried; it then
    // arrives through requestDone.
    ASSERT_TRUE(rec.get());
    ASSERT_TRUE(rec.wait());
    EXPECT_EQ(rec.error, HttpClient::ConnectFailed);
    EXPECT_EQ(rec.events, std::vector<std::string>{"requestDone"});
}

// Replies a real server does not send.
class HttpScripted : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.setUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/page.htm");
        // The lambda reads reply when a request comes in, so a test may set it at any time before
        // get() and change it between requests.
        server.respond = [this](const QByteArray& line, QTcpSocket& peer) -> QByteArray {
            // The empty line ends the request header. Answering earlier could cut the request
            // short before a test inspects it.
            if (!line.isEmpty())
                return {};
            peer.write(reply);
            // disconnectFromHost sends what is still waiting before it closes. For a reply without
            // Content-Length this close is what ends the body.
            if (closeAfterReply)
                peer.disconnectFromHost();
            return {};
        };
    }
    ScriptedServer server;
    HttpClient client;
    // Must stay below client, because members are initialised in the order of their declaration.
    Recorder rec{client};
    QByteArray reply;
    bool closeAfterReply = true;
};

TEST_F(HttpScripted, RepliesAreJudgedAsTheyCome)
{
    struct Case {
        const char* name;
        QByteArray reply;
        int error;
        QByteArray body;
    };
    // With 100 bytes announced and 5 sent, the request fails but the 5 bytes remain in the body.
    // With 3 announced and 6 sent, the rest is dropped and the request succeeds. The endless line
    // exceeds the limit by the 8 characters of "X-Long: ".
    const Case cases[] = {
        {"bare LF", "HTTP/1.0 200 OK\nContent-Type: text/plain\n\nhello\n", HttpClient::NoError, "hello\n"},
        {"length beyond the close", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort",
         HttpClient::ConnectionLost, "short"},
        {"length shorter than sent", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef",
         HttpClient::NoError, "abc"},
        {"not HTTP", "<html>hello</html>\r\n", HttpClient::BadReply, ""},
        {"endless header line",
         "HTTP/1.0 200 OK\r\nX-Long: " + QByteArray(HttpClient::kMaxHeaderLineLength, 'x'),
         HttpClient::BadReply, ""},
        {"closed inside the header", "HTTP/1.0 200 OK\r\nServer: x\r\n", HttpClient::ConnectionLost, ""},
        {"nothing at all", "", HttpClient::ConnectionLost, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply = c.reply;
        rec.doneCount = 0;
        rec.body.buffer().clear();
        // Clearing the bytes leaves the write position where it was. Without the seek the next
        // body would start at the old offset.
        rec.body.seek(0);
        ASSERT_TRUE(rec.get());
        ASSERT_TRUE(rec.wait());
        EXPECT_EQ(rec.error, c.error) << rec.text;
        EXPECT_EQ(rec.body.data(), c.body);
    }
}

TEST_F(HttpScripted, ProxyGetsTheAbsoluteAddressAndBasicCredentials)
{
    reply = "HTTP/1.0 200 OK\r\n\r\nvia proxy";
    // Nothing connects to port 8081: the request goes to the scripted server in its role as proxy.
    // The fragment after '#' must not be sent.
    client.setUrl("http://www.klom.example.org:8081/klom.txt?x=1#part");
    client.setProxy("127.0.0.1");
    client.setProxyPort(server.port());
    client.setProxyUsername("klom");
    client.setProxyPassword("s3cret");
    ASSERT_TRUE(rec.get());
    ASSERT_TRUE(rec.wait());
    EXPECT_EQ(rec.error, 0) << rec.text;
    EXPECT_EQ(rec.body.data(), "via proxy");
    EXPECT_TRUE(server.received.startsWith("GET http://www.klom.example.org:8081/klom.txt?x=1 HTTP/1.0\r\n"))
        << server.received.toStdString();
    // Host names the origin and not the proxy, with the port because it is not the default one.
    EXPECT_TRUE(server.received.contains("\r\nHost: www.klom.example.org:8081\r\n"));
    EXPECT_TRUE(server.received.contains("\r\nProxy-Authorization: Basic " +
                                         QByteArray("klom:s3cret").toBase64() + "\r\n"));
}

TEST_F(HttpScripted, DirectRequestCarriesNoProxyCredentials)
{
    reply = "HTTP/1.0 200 OK\r\n\r\n";
    // Credentials without a proxy: they must not leak to the origin server.
    client.setProxyUsername("klom");
    client.setProxyPassword("s3cret");
    ASSERT_TRUE(rec.get());
    ASSERT_TRUE(rec.wait());
    EXPECT_TRUE(server.received.startsWith("GET /page.htm HTTP/1.0\r\n")) << server.received.toStdString();
    EXPECT_FALSE(server.received.contains("Proxy-Authorization"));
}

TEST(HttpTinyProxy, GetThroughTinyproxyWithBasicAuthentication)
{
    if (!TinyProxy::available())
        GTEST_SKIP() << "tinyproxy is not installed";
    PythonHttpServer origin;
    origin.addFile("klom.txt", "0.62 (BETA)\r\n");
    ASSERT_TRUE(origin.start());
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start("klom", "s3cret"));

    struct Case {
        const char* password;
        bool admitted;
    };
    for (const Case& c : {Case{"s3cret", true}, Case{"wrong", false}}) {
        HttpClient client;
        Recorder rec(client);
        client.setUrl(origin.url("/klom.txt"));
        client.setProxy("127.0.0.1");
        client.setProxyPort(proxy.port());
        client.setProxyUsername("klom");
        client.setProxyPassword(c.password);
        ASSERT_TRUE(rec.get());
        ASSERT_TRUE(rec.wait());
        // A refusal by the proxy is also a complete reply, so both cases end without an error and
        // differ only in status.
        EXPECT_EQ(rec.error, 0) << rec.text;
        if (c.admitted) {
            EXPECT_EQ(client.statusCode(), 200);
            EXPECT_EQ(rec.body.data(), "0.62 (BETA)\r\n");
        } else {
            // 407 is the HTTP status for missing proxy credentials; 401 is accepted as a refusal
            // too.
            EXPECT_TRUE(client.statusCode() == 401 || client.statusCode() == 407) << client.statusCode();
        }
    }
}
