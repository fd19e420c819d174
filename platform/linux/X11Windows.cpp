/*
 * Lists, inspects and controls windows of other clients over one private xcb connection held by
 * Impl. Each public call that talks to the server first goes through Impl::up(), which checks the
 * connection and empties its event queue, and returns an empty, false or zero answer when that
 * fails. Queries wait for the server's reply and treat a missing one as a window that has gone or
 * a property that is not set. Commands are requests without a reply, so they end with a flush.
 * EWMH atoms are used only once ewmhReady is set; ICCCM properties and messages serve as the
 * fallback where there is one.
 */
#include "platform/linux/X11Windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

namespace klom::platform {

namespace {

// One property's reply, freed on scope exit.
struct Property {
    xcb_get_property_reply_t* reply = nullptr;
    ~Property() { std::free(reply); }
    // The server answers with type None when the window lacks the property, so a reply alone does
    // not mean there is a value.
    bool ok() const { return reply && reply->type != XCB_NONE; }
    int bytes() const { return reply ? xcb_get_property_value_length(reply) : 0; }
    const void* value() const { return xcb_get_property_value(reply); }
    template <typename T> std::vector<T> values() const
    {
        std::vector<T> out;
        // The format is the width of an item in bits, so uint32_t needs format 32. A property
        // stored in another width gives an empty list instead of being misread.
        if (!ok() || reply->format != sizeof(T) * 8)
            return out;
        const T* v = static_cast<const T*>(value());
        // The length is in bytes: 16 bytes of format 32 make four values.
        out.assign(v, v + bytes() / static_cast<int>(sizeof(T)));
        return out;
    }
};

// Latin-1 codes equal the first 256 Unicode code points, so each byte from 0x80 up becomes two
// UTF-8 bytes. 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(const char* data, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

// After construction either conn and screen are both set or conn is null; the methods below rely
// on this and use screen without a test once up() has returned true.
struct X11Windows::Impl {
    xcb_connection_t* conn = nullptr;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    xcb_atom_t wmState = XCB_NONE, wmChangeState = XCB_NONE, wmProtocols = XCB_NONE,
               wmDeleteWindow = XCB_NONE;

    explicit Impl(const char* display)
    {
        if (!display || !*display)
            display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        conn = xcb_connect(display, &screenNumber);
        // A failed connection is still an object to be released; conn then goes back to null,
        // which is what up() tests.
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            conn = nullptr;
            return;
        }
        auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        // The display name selects the screen: ":0.1" sets screenNumber to 1, so the iterator
        // advances once from the first root.
        for (int i = 0; it.rem && i < screenNumber; ++i)
            xcb_screen_next(&it);
        // rem reaches zero when the display has fewer screens than the number asks for.
        screen = it.rem ? it.data : nullptr;
        if (!screen) {
            xcb_disconnect(conn);
            conn = nullptr;
            return;
        }
        ewmhReady = xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(conn, &ewmh), nullptr) != 0;
        wmState = atom("WM_STATE");
        wmChangeState = atom("WM_CHANGE_STATE");
        wmProtocols = atom("WM_PROTOCOLS");
        wmDeleteWindow = atom("WM_DELETE_WINDOW");
    }
    ~Impl()
    {
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&ewmh);
        if (conn)
            xcb_disconnect(conn);
    }
    // Also drops what has queued up: the connection selects no events, but the errors of
    // requests on windows that have gone land in the event queue, which nothing else reads.
    bool up()
    {
        if (!conn || xcb_connection_has_error(conn))
            return false;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(conn))
            std::free(ev);
        return true;
    }

    // The second argument 0 makes the server create a name it does not know yet, so XCB_NONE here
    // means that the request itself failed.
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }
    // longs counts units of four bytes: the default 4096 reads at most 16 KiB, and anything beyond
    // that is left out of the reply.
    Property property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY,
                      uint32_t longs = 4096)
    {
        Property p;
        // Without a valid atom nothing is sent; the reply stays null and ok() is false.
        if (prop != XCB_NONE)
            p.reply =
                xcb_get_property_reply(conn, xcb_get_property(conn, 0, w, prop, type, 0, longs), nullptr);
        return p;
    }
    // Returns the direct children from bottom to top. When the query fails, *parent is left as it
    // was, so the caller sets it to XCB_NONE beforehand.
    std::vector<xcb_window_t> children(xcb_window_t w, xcb_window_t* parent = nullptr)
    {
        std::vector<xcb_window_t> out;
        auto* r = xcb_query_tree_reply(conn, xcb_query_tree(conn, w), nullptr);
        if (!r)
            return out;
        auto* c = xcb_query_tree_children(r);
        out.assign(c, c + xcb_query_tree_children_length(r));
        if (parent)
            *parent = r->parent;
        std::free(r);
        return out;
    }
    std::vector<xcb_atom_t> netState(xcb_window_t w)
    {
        return ewmhReady ? property(w, ewmh._NET_WM_STATE, XCB_ATOM_ATOM).values<uint32_t>()
                         : std::vector<xcb_atom_t>{};
    }
    // The list is read from the root on each call, so the answer follows the window manager
    // running now. It can be long, hence the larger limit.
    bool supports(xcb_atom_t a)
    {
        if (!ewmhReady)
            return false;
        auto list = property(screen->root, ewmh._NET_SUPPORTED, XCB_ATOM_ATOM, 65536).values<uint32_t>();
        return std::find(list.begin(), list.end(), a) != list.end();
    }
    // The window manager holds the substructure redirect selection on the root, so an event sent
    // with these masks reaches it and not the window's own client.
    void sendToRoot(const xcb_client_message_event_t& ev)
    {
        xcb_send_event(conn, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
    }
    // Format 32 means that the payload is read from data32. The zero initialisation leaves the
    // words a caller does not fill at 0.
    static xcb_client_message_event_t clientMessage(xcb_window_t w, xcb_atom_t type)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = type;
        return ev;
    }
};

X11Windows::X11Windows() : X11Windows(nullptr) {}
X11Windows::X11Windows(const char* display) : d(std::make_unique<Impl>(display)) {}
X11Windows::~X11Windows() = default;

bool X11Windows::available() const
{
    return d->up();
}

std::vector<std::uint32_t> X11Windows::topLevelWindows()
{
    std::vector<std::uint32_t> out;
    if (!d->up())
        return out;
    // The root's children come bottom to top. The questions of each level go out together, so
    // a desktop of many windows costs a few round trips, not one per window.
    auto withWmState = [&](const std::vector<xcb_window_t>& windows) {
        // All requests are queued before the first reply is awaited. The replies are collected in
        // the same order, so has[k] belongs to windows[k].
        std::vector<xcb_get_property_cookie_t> cookies;
        for (xcb_window_t w : windows)
            cookies.push_back(xcb_get_property(d->conn, 0, w, d->wmState, d->wmState, 0, 2));
        std::vector<bool> has;
        for (auto cookie : cookies) {
            Property p;
            p.reply = xcb_get_property_reply(d->conn, cookie, nullptr);
            has.push_back(p.ok());
        }
        return has;
    };
    // A window manager's frame may hold the client more than one level down (a frame with a
    // wrapper inside, as some managers build them), so each subtree of the root is searched
    // level by level until a window with WM_STATE is found; a client ends its own subtree.
    constexpr int MaxDepth = 4;
    const auto top = d->children(d->screen->root);
    // Grouping by root child keeps the result in stacking order, even though the search meets
    // shallow clients before deeper ones.
    std::vector<std::vector<xcb_window_t>> found(top.size()); // the clients under top[i]
    // One window still to be tested; owner is the index in top of the root child it descends from.
    struct Candidate {
        std::size_t owner;
        xcb_window_t window;
    };
    std::vector<Candidate> level;
    for (std::size_t i = 0; i < top.size(); ++i)
        level.push_back({i, top[i]});
    // With MaxDepth 4 the root's children are depth 0 and the last windows tested are at depth 3.
    // Each pass tests a whole level, then replaces it with the children of the windows that had no
    // WM_STATE.
    for (int depth = 0; depth < MaxDepth && !level.empty(); ++depth) {
        std::vector<xcb_window_t> windows;
        for (const auto& c : level)
            windows.push_back(c.window);
        const auto has = withWmState(windows);
        std::vector<xcb_query_tree_cookie_t> trees;
        std::vector<std::size_t> owners;
        for (std::size_t k = 0; k < level.size(); ++k) {
            if (has[k]) {
                found[level[k].owner].push_back(level[k].window);
            } else if (depth + 1 < MaxDepth) {
                // The last level is tested but not expanded, since its children would never be
                // looked at. trees and owners grow together, so they share an index.
                trees.push_back(xcb_query_tree(d->conn, level[k].window));
                owners.push_back(level[k].owner);
            }
        }
        std::vector<Candidate> next;
        for (std::size_t k = 0; k < trees.size(); ++k) {
            // A window may be destroyed between the two requests; it then gives no reply and adds
            // no children.
            if (auto* r = xcb_query_tree_reply(d->conn, trees[k], nullptr)) {
                auto* c = xcb_query_tree_children(r);
                for (int j = 0; j < xcb_query_tree_children_length(r); ++j)
                    next.push_back({owners[k], c[j]});
                std::free(r);
            }
        }
        level = std::move(next);
    }
    for (const auto& clients : found)
        out.insert(out.end(), clients.begin(), clients.end());
    return out;
}

std::string X11Windows::title(std::uint32_t window)
{
    if (!d->up())
        return {};
    if (d->ewmhReady) {
        Property p = d->property(window, d->ewmh._NET_WM_NAME, d->ewmh.UTF8_STRING);
        // An empty _NET_WM_NAME counts as missing and leads on to WM_NAME.
        if (p.ok() && p.reply->format == 8 && p.bytes() > 0)
            return std::string(static_cast<const char*>(p.value()), static_cast<std::size_t>(p.bytes()));
    }
    Property p = d->property(window, XCB_ATOM_WM_NAME);
    if (!p.ok() || p.reply->format != 8)
        return {};
    const auto* text = static_cast<const char*>(p.value());
    // Some clients store UTF-8 in WM_NAME as well; converting that from Latin-1 would encode its
    // non-ASCII bytes twice.
    if (d->ewmhReady && p.reply->type == d->ewmh.UTF8_STRING)
        return std::string(text, static_cast<std::size_t>(p.bytes()));
    // STRING is Latin-1; COMPOUND_TEXT is taken the same way for its Latin-1 part.
    return latin1ToUtf8(text, p.bytes());
}

Rect X11Windows::rect(std::uint32_t window)
{
    if (!d->up())
        return {};
    // Climb to the child of the root: the frame when the window manager has reparented it.
    xcb_window_t top = window;
    // Each step is one round trip, and the limit bounds the climb. If a window vanishes on the
    // way, parent stays XCB_NONE and the loop ends at the last window reached.
    for (int depth = 0; depth < 16; ++depth) {
        xcb_window_t parent = XCB_NONE;
        d->children(top, &parent);
        if (parent == XCB_NONE || parent == d->screen->root)
            break;
        top = parent;
    }
    auto* g = xcb_get_geometry_reply(d->conn, xcb_get_geometry(d->conn, top), nullptr);
    if (!g)
        return {};
    Rect r;
    if (top != window) {
        // A root child's position is already in root coordinates. The width excludes the border,
        // which lies on both sides: x 100, width 800 and border 1 give a right edge of 902.
        r = {g->x, g->y, g->x + g->width + 2 * g->border_width, g->y + g->height + 2 * g->border_width};
        std::free(g);
        return r;
    }
    int width = g->width + 2 * g->border_width, height = g->height + 2 * g->border_width;
    std::free(g);
    // The window's own origin, translated to the root's coordinates. Without a reply the position
    // falls back to 0, 0.
    auto* t = xcb_translate_coordinates_reply(
        d->conn, xcb_translate_coordinates(d->conn, window, d->screen->root, 0, 0), nullptr);
    int x = t ? t->dst_x : 0, y = t ? t->dst_y : 0;
    std::free(t);
    r = {x, y, x + width, y + height};
    if (d->ewmhReady) {
        auto extents = d->property(window, d->ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL).values<uint32_t>();
        // The property is used only when complete. Extents 4, 4, 24, 4 turn {100, 100, 900, 700}
        // into {96, 76, 904, 704}.
        if (extents.size() == 4) { // left, right, top, bottom
            r.left -= static_cast<int>(extents[0]);
            r.right += static_cast<int>(extents[1]);
            r.top -= static_cast<int>(extents[2]);
            r.bottom += static_cast<int>(extents[3]);
        }
    }
    return r;
}

// Any live window answers a request for its attributes; for one that is gone the server sends an
// error and the reply is null.
bool X11Windows::exists(std::uint32_t window)
{
    if (!d->up())
        return false;
    auto* r = xcb_get_window_attributes_reply(d->conn, xcb_get_window_attributes(d->conn, window), nullptr);
    std::free(r);
    return r != nullptr;
}

bool X11Windows::isMinimized(std::uint32_t window)
{
    if (!d->up())
        return false;
    // WM_STATE holds the state and an icon window; only the first value is examined.
    auto state = d->property(window, d->wmState, d->wmState, 2).values<uint32_t>();
    if (!state.empty() && state[0] == XCB_ICCCM_WM_STATE_ICONIC)
        return true;
    // Window managers differ in how they mark a minimized window, so the EWMH state is consulted
    // when WM_STATE does not say Iconic.
    auto net = d->netState(window);
    return d->ewmhReady && std::find(net.begin(), net.end(), d->ewmh._NET_WM_STATE_HIDDEN) != net.end();
}

bool X11Windows::isMaximized(std::uint32_t window)
{
    if (!d->up() || !d->ewmhReady)
        return false;
    auto net = d->netState(window);
    auto has = [&](xcb_atom_t a) { return std::find(net.begin(), net.end(), a) != net.end(); };
    // A window stretched in one direction only does not count as maximized.
    return has(d->ewmh._NET_WM_STATE_MAXIMIZED_VERT) && has(d->ewmh._NET_WM_STATE_MAXIMIZED_HORZ);
}

// The id is what the client itself wrote on its window; 0 stands for a window without one as well
// as for a display that cannot be asked.
std::int32_t X11Windows::processId(std::uint32_t window)
{
    if (!d->up() || !d->ewmhReady)
        return 0;
    auto pid = d->property(window, d->ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 1).values<uint32_t>();
    return pid.empty() ? 0 : static_cast<std::int32_t>(pid[0]);
}

void X11Windows::close(std::uint32_t window)
{
    if (!d->up())
        return;
    if (d->ewmhReady && d->supports(d->ewmh._NET_CLOSE_WINDOW)) {
        xcb_ewmh_request_close_window(&d->ewmh, d->screenNumber, window, XCB_CURRENT_TIME,
                                      XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    } else {
        // The ICCCM way: the message goes straight to the window. With an empty event mask the
        // server delivers it to the client that created the window.
        auto ev = Impl::clientMessage(window, d->wmProtocols);
        ev.data.data32[0] = d->wmDeleteWindow;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(d->conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    }
    xcb_flush(d->conn);
}

void X11Windows::minimize(std::uint32_t window)
{
    if (!d->up())
        return;
    // ICCCM has the client message sent to the root, where the window manager carries out the
    // change; the window's state may therefore still be the old one when this returns.
    auto ev = Impl::clientMessage(window, d->wmChangeState);
    ev.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
    d->sendToRoot(ev);
    xcb_flush(d->conn);
}

void X11Windows::maximize(std::uint32_t window)
{
    if (!d->up() || !d->ewmhReady)
        return;
    if (isMinimized(window))
        xcb_map_window(d->conn, window); // a map request asks the window manager to restore it
    // One message carries both atoms, so the window manager can apply the two directions in a
    // single step.
    xcb_ewmh_request_change_wm_state(&d->ewmh, d->screenNumber, window, XCB_EWMH_WM_STATE_ADD,
                                     d->ewmh._NET_WM_STATE_MAXIMIZED_VERT,
                                     d->ewmh._NET_WM_STATE_MAXIMIZED_HORZ, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(d->conn);
}

int X11Windows::screenWidth()
{
    // The size comes from the setup data received on connecting, so no request is sent.
    return d->up() ? d->screen->width_in_pixels : 0;
}
int X11Windows::screenHeight()
{
    return d->up() ? d->screen->height_in_pixels : 0;
}

} // namespace klom::platform
