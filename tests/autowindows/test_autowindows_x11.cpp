// The auto-window processor on real windows: xmessage windows under Xvfb with openbox, the
// X11 window service, and the clock driven by the test.
#include "AutoWindowsFixture.h"
#include "KlomHarness.h"
#include "platform/linux/X11Windows.h"

#include <fstream>
#include <iterator>
#include <map>

using klom::e2e::Harness;
using klom::e2e::XMessage;

TEST_F(AutoWindowsTest, RealWindowsAreHandledAfterTheirDelayAndLoggedByteByByte)
{
    KLOM_IN_HARNESS(Harness::X11);
    klom::platform::X11Windows x;
    ASSERT_TRUE(x.available());
    klom::platform::services().windows = &x;

    BrowserTitles[1] = "KLOM Browser";
    // The rule texts and the stalled title differ in letter case from some of the windows they are
    // meant for, so matching without regard to case is tested on real titles too.
    addRule(0, "Welcome", 0);
    addRule(2, "minimise me", 1);
    addRule(2, "MAXIMISE me", 2);
    Settings.Close_Stalled_Windows = true;
    StalledTitles[1] = "klom browser stalled";
    Settings.Stalled_Delay = 1; // 10 s, after the rules' 5 s

    XMessage closing("Welcome - KLOM Browser"), minimising("Minimise me - KLOM Browser"),
        maximising("Maximise me - KLOM Browser"), stalled("KLOM Browser Stalled"), other("Unrelated window");
    std::map<std::string, std::uint32_t> id;
    for (const char* title : {"Welcome - KLOM Browser", "Minimise me - KLOM Browser",
                              "Maximise me - KLOM Browser", "KLOM Browser Stalled", "Unrelated window"}) {
        // A window appears some time after its process has started, so each one is waited for
        // before the first cycle; otherwise that cycle could miss it. An id of 0 means it did not
        // appear.
        id[title] = klom::e2e::waitForWindow(title);
        ASSERT_NE(id[title], 0u) << title;
    }

    processor.Tick();
    // Three windows match a rule and one is stalled; the unrelated window has no browser title in
    // it and is not queued.
    ASSERT_EQ(PendingAutoWindows.size(), 4u);
    std::vector<std::uint32_t> order; // the order of first sighting is the order of logging
    for (const auto& entry : PendingAutoWindows)
        order.push_back(TPendingAutoWindow::Split(entry)->Window);

    tickAfter(5001);
    EXPECT_TRUE(closing.ended());
    // The server destroys the window once it has seen the client go, which can come a little
    // after the process has ended.
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return !x.exists(id["Welcome - KLOM Browser"]); }));
    // The window manager acts on a request in its own time. The next cycle logs only what has
    // taken effect, so running it before these waits succeed could leave records out.
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return x.isMinimized(id["Minimise me - KLOM Browser"]); }));
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return x.isMaximized(id["Maximise me - KLOM Browser"]); }));
    EXPECT_NE(klom::e2e::output("xprop -id " + std::to_string(id["Minimise me - KLOM Browser"]) + " WM_STATE")
                  .find("Iconic"),
              std::string::npos);
    EXPECT_TRUE(log().empty());

    // Clock times are in days, and 500 / 86400000 of a day is the 500 ms that the next cycle adds.
    // Working the time out beforehand gives the stamp its records must carry.
    const double rulesLogged = env.clock.now() + 500.0 / 86400000.0;
    tickAfter(500);
    EXPECT_EQ(log().size(), 3u);
    // Only 5501 ms have passed since the first sighting, and the stalled window has 10 s.
    EXPECT_TRUE(stalled.ended(std::chrono::milliseconds(0)) == false);

    tickAfter(4500); // 10001 ms after the first sighting
    EXPECT_TRUE(stalled.ended());
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return !x.exists(id["KLOM Browser Stalled"]); }));
    const double stalledLogged = env.clock.now() + 500.0 / 86400000.0;
    tickAfter(500);
    EXPECT_EQ(sounds.size(), 4u);
    EXPECT_TRUE(x.exists(id["Unrelated window"]));
    EXPECT_FALSE(x.isMinimized(id["Unrelated window"]));

    // The file holds one record per handled window, in the order of their entries.
    std::map<std::uint32_t, typAutoWindowLogInformation> expected;
    // Fields not set here keep their defaults, and the byte comparison below therefore checks them
    // in the file as well.
    auto record = [&](const std::string& title, const std::string& entry, int action, double when) {
        typAutoWindowLogInformation r;
        r.Date_Time = when;
        r.Entry = entry;
        r.Title = title;
        r.HWND = id[title];
        r.Action = action;
        expected[r.HWND] = r;
    };
    record("Welcome - KLOM Browser", "Welcome", 0, rulesLogged);
    record("Minimise me - KLOM Browser", "minimise me", 1, rulesLogged);
    record("Maximise me - KLOM Browser", "MAXIMISE me", 2, rulesLogged);
    record("KLOM Browser Stalled", "Stalled", 0, stalledLogged);
    std::string bytes;
    // The test cannot know in which order the desktop lists the windows, so the order is taken
    // from the queue. The stalled window's record is added last wherever it stood there, since it
    // was logged in a later cycle.
    for (std::uint32_t w : order)
        if (expected[w].Entry != "Stalled")
            bytes += EncodeAutoWindowRecord(expected[w]);
    bytes += EncodeAutoWindowRecord(expected[id["KLOM Browser Stalled"]]);
    std::ifstream in(TAutoWindowProcessor::LogFileName(), std::ios::binary);
    std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(file.size(), 4 * typAutoWindowLogInformation::RecordSize);
    EXPECT_TRUE(file == bytes);
}

// openbox maximises a window to exactly the screen, frame included, so that it still passes a
// 100 % constraint: it is logged once, however many cycles it stays maximised.
TEST_F(AutoWindowsTest, ARealWindowMaximisedToTheScreenIsLoggedOnce)
{
    KLOM_IN_HARNESS(Harness::X11);
    klom::platform::X11Windows x;
    ASSERT_TRUE(x.available());
    klom::platform::services().windows = &x;
    BrowserTitles[1] = "KLOM Browser";
    addRule(0, "Maximise me", 2, 5);
    XMessage maximising("Maximise me - KLOM Browser");
    const std::uint32_t id = klom::e2e::waitForWindow("Maximise me - KLOM Browser");
    ASSERT_NE(id, 0u);

    processor.Tick();
    tickAfter(5001);
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return x.isMaximized(id); }));
    const double screen = static_cast<double>(x.screenWidth()) * x.screenHeight();
    ASSERT_TRUE(klom::e2e::waitUntil([&] {
        const auto r = x.rect(id);
        return static_cast<double>(r.width()) * r.height() == screen;
    })) << x.rect(id).width()
        << "x" << x.rect(id).height();
    tickAfter(500);
    ASSERT_EQ(log().size(), 1u);
    for (int i = 0; i < 24; ++i) // two delays and more
        tickAfter(500);
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_FALSE(pending(id));
}

TEST_F(AutoWindowsTest, AlternativeDetectorSeesARealConnectedToWindow)
{
    KLOM_IN_HARNESS(Harness::X11);
    klom::platform::X11Windows x;
    ASSERT_TRUE(x.available());
    XMessage plain("Dial-up Networking");
    // The detector is asked only once the window is really there; without the wait the negative
    // result would prove nothing, and the positive one below could come too early.
    ASSERT_NE(klom::e2e::waitForWindow("Dial-up Networking"), 0u);
    EXPECT_FALSE(DetectConnectionByWindow(x));
    XMessage connected("Connected to isp1");
    ASSERT_NE(klom::e2e::waitForWindow("Connected to isp1"), 0u);
    EXPECT_TRUE(DetectConnectionByWindow(x));
}
