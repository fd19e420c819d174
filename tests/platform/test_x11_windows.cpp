// The X11 window service against a real X server (Xvfb), with openbox and without a window
// manager, on windows of xmessage and on windows made here.
#include "KlomHarness.h"
#include "platform/linux/X11Windows.h"

#include <xcb/xcb.h>

#include <cstring>
#include <regex>

using namespace klom::platform;
using klom::e2e::Harness;

namespace {

int field(const std::string& text, const std::string& label)
{
    std::smatch m;
    if (std::regex_search(text, m, std::regex(label + ":\\s+(-?\\d+)")))
        return std::stoi(m[1]);
    return -99999;
}

std::string xprop(std::uint32_t id, const std::string& property)
{
    return klom::e2e::output("xprop -id " + std::to_string(id) + " " + property);
}

bool listed(X11Windows& x, std::uint32_t id)
{
    auto all = x.topLevelWindows();
    return std::find(all.begin(), all.end(), id) != all.end();
}

} // namespace

TEST(X11Windows, WithoutAnX11SessionEverythingIsEmpty)
{
    for (const char* display : {":4242", "nohost.invalid:0"}) {
        SCOPED_TRACE(display);
        X11Windows x(display);
        EXPECT_FALSE(x.available());
        EXPECT_TRUE(x.topLevelWindows().empty());
        EXPECT_EQ(x.title(0x400001), "");
        EXPECT_FALSE(x.exists(0x400001));
        EXPECT_FALSE(x.isMinimized(0x400001));
        EXPECT_EQ(x.screenWidth(), 0);
        x.close(0x400001);
        x.minimize(0x400001);
        x.maximize(0x400001);
    }
    unsetenv("DISPLAY");
    EXPECT_FALSE(X11Windows().available());
}

TEST(X11Windows, ClientWindowOfAReparentingWindowManager)
{
    KLOM_IN_HARNESS(Harness::X11);
    klom::e2e::XMessage message("KLOM test one", "300x200+40+50");
    std::uint32_t id = klom::e2e::waitForWindow("KLOM test one");
    ASSERT_NE(id, 0u);
    X11Windows x;
    ASSERT_TRUE(x.available());
    EXPECT_TRUE(listed(x, id));
    EXPECT_EQ(x.title(id), "KLOM test one"); // WM_NAME: xmessage sets no _NET_WM_NAME
    EXPECT_EQ(x.processId(id), 0);           // nor _NET_WM_PID
    EXPECT_EQ(x.screenWidth(), 1024);
    EXPECT_EQ(x.screenHeight(), 768);
    EXPECT_TRUE(x.exists(id));
    EXPECT_FALSE(x.isMinimized(id));
    EXPECT_FALSE(x.isMaximized(id));

    // The rectangle is the frame's: the client's as xwininfo tells it, grown by the
    // frame extents the window manager publishes.
    std::string info = klom::e2e::output("xwininfo -id " + std::to_string(id));
    std::smatch m;
    std::string extentsText = xprop(id, "_NET_FRAME_EXTENTS");
    ASSERT_TRUE(std::regex_search(extentsText, m, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)")));
    int l = std::stoi(m[1]), r = std::stoi(m[2]), t = std::stoi(m[3]), b = std::stoi(m[4]);
    int ax = field(info, "Absolute upper-left X"), ay = field(info, "Absolute upper-left Y");
    int w = field(info, "Width"), h = field(info, "Height");
    Rect rect = x.rect(id);
    EXPECT_EQ(rect.left, ax - l);
    EXPECT_EQ(rect.top, ay - t);
    EXPECT_EQ(rect.right, ax + w + r);
    EXPECT_EQ(rect.bottom, ay + h + b);
    EXPECT_EQ(w, 300);
}

TEST(X11Windows, MinimiseMaximiseAndCloseReachTheWindow)
{
    KLOM_IN_HARNESS(Harness::X11);
    klom::e2e::XMessage message("KLOM test two");
    std::uint32_t id = klom::e2e::waitForWindow("KLOM test two");
    ASSERT_NE(id, 0u);
    X11Windows x;

    x.minimize(id);
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return x.isMinimized(id); }));
    EXPECT_NE(xprop(id, "WM_STATE").find("Iconic"), std::string::npos);
    EXPECT_TRUE(listed(x, id)); // unmapped windows are still listed

    x.maximize(id); // also restores it
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return x.isMaximized(id) && !x.isMinimized(id); }));
    std::string state = xprop(id, "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos);
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos);
    // The frame follows the state asynchronously.
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return x.rect(id).width() > 1000; })) << x.rect(id).width();

    x.close(id);
    EXPECT_TRUE(message.ended()); // the client was asked and went by itself
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return !x.exists(id); }));
    EXPECT_FALSE(x.isMaximized(id));
    EXPECT_FALSE(listed(x, id));
}

TEST(X11Windows, NetNameWinsOverWmNameAndPidIsRead)
{
    KLOM_IN_HARNESS(Harness::X11);
    // A window made here, so that the test sets exactly the properties it checks.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto atom = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        xcb_atom_t a = r->atom;
        free(r);
        return a;
    };
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const std::string netName = "Gr\xC3\xBC\xC3\x9F"
                                "e - KLOM";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        netName.size(), netName.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "plain");
    std::uint32_t pid = 4242;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, w);
    xcb_flush(c);

    X11Windows x;
    ASSERT_TRUE(klom::e2e::waitUntil([&] { return listed(x, w); }))
        << klom::e2e::output("xprop -id " + std::to_string(w) + "; xwininfo -tree -id " + std::to_string(w));
    EXPECT_EQ(x.title(w), netName);
    EXPECT_EQ(x.processId(w), 4242);

    xcb_delete_property(c, w, atom("_NET_WM_NAME"));
    const char latin1[] = "caf\xE9";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 4, latin1);
    xcb_flush(c);
    EXPECT_TRUE(klom::e2e::waitUntil([&] { return x.title(w) == "caf\xC3\xA9"; }));
    xcb_disconnect(c);
}

TEST(X11Windows, CloseWithoutAWindowManagerAsksTheClient)
{
    KLOM_IN_HARNESS(Harness::X11Bare);
    klom::e2e::XMessage message("KLOM bare");
    std::uint32_t id = klom::e2e::waitForWindow("KLOM bare", false);
    ASSERT_NE(id, 0u);
    X11Windows x;
    EXPECT_FALSE(listed(x, id)); // no window manager, no WM_STATE: not a client window yet
    x.close(id);                 // WM_DELETE_WINDOW straight to the client
    EXPECT_TRUE(message.ended());
}

TEST(X11Windows, ClientsAreFoundInsideFramesOfAnyDepth)
{
    KLOM_IN_HARNESS(Harness::X11Bare);
    // Frames built here, as window managers build them: the client (the window with WM_STATE)
    // straight on the root, one level inside a frame, two levels inside (frame and wrapper).
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 8, "WM_STATE"), nullptr);
    ASSERT_TRUE(r);
    const xcb_atom_t wmState = r->atom;
    free(r);
    auto window = [&](xcb_window_t parent, bool client) {
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        if (client) {
            const std::uint32_t state[2] = {1, XCB_NONE}; // NormalState
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmState, wmState, 32, 2, state);
        }
        return w;
    };
    struct Case {
        const char* what;
        int depth; // frames around the client
    };
    const Case cases[] = {{"on the root", 0}, {"in a frame", 1}, {"in a frame and a wrapper", 2}};
    std::vector<std::uint32_t> clients, frames;
    for (const auto& k : cases) {
        xcb_window_t parent = screen->root;
        for (int i = 0; i < k.depth; ++i)
            frames.push_back(parent = window(parent, false));
        clients.push_back(window(parent, true));
        window(clients.back(), true); // a window inside a client is no client of its own
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // all of it has arrived

    X11Windows x;
    auto all = x.topLevelWindows();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(std::count(all.begin(), all.end(), clients[i]), 1);
    }
    EXPECT_EQ(all.size(), clients.size());
    for (std::uint32_t f : frames)
        EXPECT_EQ(std::count(all.begin(), all.end(), f), 0);
    xcb_disconnect(c);
}
