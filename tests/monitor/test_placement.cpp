// Where the LCD window stands: dragging, the intelligent display and the display change.
#include "untDisplayPlacement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using klom::platform::Rect;

namespace {

// A scripted desktop: the cursor and work area the test sets, a record of what the window
// was asked to do.
struct FakeHost : TDisplayHost {
    TCursorPoint cursor{-1000, -1000};
    Rect work{0, 0, 800, 570};
    bool connected = true;
    bool visible = false;
    int left = 0, top = 0;
    std::vector<std::string> calls;
    std::map<std::string, int> stored;

    TCursorPoint CursorPos() override { return cursor; }
    Rect WorkArea() override { return work; }
    void ShowWindow() override
    {
        visible = true;
        calls.push_back("show");
    }
    void HideWindow() override
    {
        visible = false;
        calls.push_back("hide");
    }
    void MoveWindow(int l, int t) override
    {
        left = l;
        top = t;
        calls.push_back("move " + std::to_string(l) + "," + std::to_string(t));
    }
    void StoreInteger(const std::string& name, int value) override { stored[name] = value; }
    bool CallConnected() override { return connected; }
};

struct Placement {
    int windowLeft = 300, windowTop = 0, intelligent = 0, show = 1;
    bool adjustDisplay = true, adjustIntelligence = false;
    FakeHost host;
    TDisplayPlacement p{host, {windowLeft, windowTop, intelligent, show, adjustDisplay, adjustIntelligence}};

    Placement(int mode, int homeLeft, int homeTop)
    {
        intelligent = mode;
        windowLeft = homeLeft;
        windowTop = homeTop;
        p.SetSize(200, 30);
        p.MoveTo(homeLeft, homeTop);
        p.ShowDigitalDisplay();
        host.calls.clear();
    }
};

TEST(Placement, CharacterMetrics)
{
    EXPECT_EQ(TDisplayPlacement::GetCharacterWidth(0, 1), 11);
    EXPECT_EQ(TDisplayPlacement::GetCharacterWidth(1, 6), 96);
    EXPECT_EQ(TDisplayPlacement::GetCharacterWidth(2, 12), 252);
    EXPECT_EQ(TDisplayPlacement::GetCharacterWidth(2, 5), 0);
    EXPECT_EQ(TDisplayPlacement::GetCharacterWidth(2, 13), 0);
    EXPECT_EQ(TDisplayPlacement::GetCharacterWidth(3, 6), 0);
    EXPECT_EQ(TDisplayPlacement::GetCharacterHeight(0), 15);
    EXPECT_EQ(TDisplayPlacement::GetCharacterHeight(2), 29);
    EXPECT_EQ(TDisplayPlacement::GetCharacterHeight(-1), 0);
    // Size 2, 12 characters and the light, with the 3-pixel frame on each side.
    EXPECT_EQ(TDisplayPlacement::GetCharacterWidth(2, 12) + TDisplayPlacement::GetCharacterWidth(2, 1) + 6,
              279);
    EXPECT_EQ(TDisplayPlacement::GetCharacterHeight(2) + 6, 35);
}

TEST(Placement, NearTest)
{
    // Home 300, 100, 200 x 30: near is 280 < x < 520 and 85 < y < 145, inside the work area.
    struct Case {
        int x, y;
        bool near;
    };
    const Case cases[] = {
        {400, 115, true},  {281, 86, true},  {280, 115, false}, {519, 144, true},
        {520, 115, false}, {400, 85, false}, {400, 145, false},
    };
    Placement f(1, 300, 100);
    for (const auto& c : cases)
        EXPECT_EQ(f.p.IsCursorNearDisplay({c.x, c.y}, f.host.work), c.near) << c.x << "," << c.y;
    // A cursor on a second monitor beyond the work area's right edge is never near.
    Placement edge(1, 700, 100);
    EXPECT_TRUE(edge.p.IsCursorNearDisplay({800, 110}, edge.host.work));
    EXPECT_FALSE(edge.p.IsCursorNearDisplay({801, 110}, edge.host.work));
}

TEST(Placement, AutomaticModeFleesToTheFarthestCorner)
{
    struct Case {
        int left, top;
        TCorner corner;
    };
    const Case cases[] = {
        {550, 500, TCorner::TopLeft},   // home near the bottom right
        {10, 500, TCorner::TopRight},   // bottom left
        {560, 20, TCorner::BottomLeft}, // top right
        {20, 20, TCorner::BottomRight}, // top left
        {300, 270, TCorner::TopLeft},   // dead centre: a tie keeps the first
    };
    for (const auto& c : cases) {
        Placement f(2, c.left, c.top);
        EXPECT_EQ(f.p.FarthestCorner(f.host.work), c.corner) << c.left << "," << c.top;
    }
}

TEST(Placement, IntelligentModesAsTheCursorComesAndGoes)
{
    // Work area 800 x 570 (a panel below), window 200 x 30.
    struct Case {
        const char* name;
        int mode;
        int homeLeft, homeTop;
        bool connected;
        int show;
        // After the cursor comes near:
        bool shownNear;
        int leftNear, topNear;
        // After it leaves again:
        bool shownAway;
    };
    const Case cases[] = {
        {"hide", 1, 300, 100, true, 1, false, 300, 100, true},
        {"hide between calls", 1, 300, 100, false, 1, false, 300, 100, false},
        {"hide, always shown", 1, 300, 100, false, 0, false, 300, 100, true},
        {"automatic", 2, 550, 500, true, 1, true, 0, 0, true},
        {"top left", 3, 300, 0, true, 1, true, 0, 0, true},
        {"top right", 4, 300, 100, true, 1, true, 600, 0, true},
        {"bottom left", 5, 300, 100, true, 1, true, 0, 540, true},
        {"bottom right", 6, 300, 100, true, 1, true, 600, 540, true},
        {"off", 0, 300, 100, true, 1, true, 300, 100, true},
    };
    for (const auto& c : cases) {
        Placement f(c.mode, c.homeLeft, c.homeTop);
        f.host.connected = c.connected;
        f.show = c.show;
        f.host.cursor = {c.homeLeft + 10, c.homeTop + 10};
        f.p.AutoHideTimer();
        EXPECT_EQ(f.p.DigitalDisplayShown(), c.shownNear) << c.name;
        EXPECT_EQ(f.host.visible, c.shownNear) << c.name;
        EXPECT_EQ(f.p.Left(), c.leftNear) << c.name;
        EXPECT_EQ(f.p.Top(), c.topNear) << c.name;

        // Repeated events while the cursor stays near change nothing (no flicker).
        f.host.calls.clear();
        f.p.AutoHideTimer();
        EXPECT_TRUE(f.host.calls.empty()) << c.name;

        f.host.cursor = {-500, -500};
        f.p.AutoHideTimer();
        EXPECT_EQ(f.p.DigitalDisplayShown(), c.shownAway) << c.name;
        EXPECT_EQ(f.p.Left(), c.homeLeft) << c.name;
        EXPECT_EQ(f.p.Top(), c.homeTop) << c.name;
        // Nothing is stored by the intelligent display itself.
        EXPECT_TRUE(f.host.stored.empty()) << c.name;
    }
}

TEST(Placement, WindowManagerOffsetDoesNotLoop)
{
    // The window manager put the window a few pixels off; the tests use the requested
    // position, so a cursor far away does not send the window home again and again.
    Placement f(3, 300, 100);
    f.host.left = 303;
    f.host.top = 122;
    for (int i = 0; i < 3; ++i)
        f.p.AutoHideTimer();
    EXPECT_TRUE(f.host.calls.empty());
}

TEST(Placement, WindowHiddenInACornerStaysHiddenWhenItGoesHome)
{
    Placement f(3, 300, 100);
    f.host.cursor = {310, 110};
    f.p.AutoHideTimer();      // to the top left corner
    f.p.HideDigitalDisplay(); // the call ended meanwhile
    f.host.cursor = {-500, -500};
    f.p.AutoHideTimer();
    EXPECT_EQ(f.p.Left(), 300);
    EXPECT_FALSE(f.host.visible);
    EXPECT_FALSE(f.p.DigitalDisplayShown());
}

TEST(Placement, DragStoresTheHomeOnEveryRelease)
{
    Placement f(0, 300, 100);
    f.p.DragStart(15, 7);
    f.p.DragMove(415, 207);
    f.p.DragMove(515, 307);
    EXPECT_EQ(f.host.left, 500);
    EXPECT_EQ(f.host.top, 300);
    EXPECT_EQ(f.windowLeft, 300) << "the home changes only on release";
    f.p.DragEnd();
    EXPECT_EQ(f.windowLeft, 500);
    EXPECT_EQ(f.windowTop, 300);
    EXPECT_EQ(f.host.stored["Window_Left"], 500);
    EXPECT_EQ(f.host.stored["Window_Top"], 300);

    // A release without a move stores the place again; in a corner the corner becomes home.
    Placement corner(4, 300, 100);
    corner.host.cursor = {310, 110};
    corner.p.AutoHideTimer();
    corner.p.DragStart(5, 5);
    corner.p.DragEnd();
    EXPECT_EQ(corner.host.stored["Window_Left"], 600);
    EXPECT_EQ(corner.host.stored["Window_Top"], 0);
    EXPECT_EQ(corner.windowLeft, 600);
}

TEST(Placement, DisplayChange)
{
    struct Case {
        bool adjustDisplay, adjustIntelligence;
        int mode;
        bool moved;
        int modeAfter;
    };
    const Case cases[] = {
        {false, false, 4, false, 4},
        {true, false, 4, true, 4},
        {true, true, 4, true, 0},
    };
    for (const auto& c : cases) {
        Placement f(c.mode, 300, 100);
        f.adjustDisplay = c.adjustDisplay;
        f.adjustIntelligence = c.adjustIntelligence;
        f.p.DisplayChanged();
        EXPECT_EQ(f.p.DisplayChangePending(), c.adjustDisplay);
        EXPECT_EQ(f.p.Left(), 300) << "the change only marks the window";
        f.p.CheckerCycle();
        EXPECT_FALSE(f.p.DisplayChangePending());
        EXPECT_EQ(f.p.Left(), c.moved ? 0 : 300);
        EXPECT_EQ(f.p.Top(), c.moved ? 0 : 100);
        EXPECT_EQ(f.intelligent, c.modeAfter);
        if (c.moved) {
            EXPECT_EQ(f.host.stored["Intelligent_Display"], c.modeAfter);
            EXPECT_EQ(f.host.stored["Window_Left"], 0);
            EXPECT_EQ(f.host.stored["Window_Top"], 0);
            EXPECT_EQ(f.windowLeft, 0);
        } else {
            EXPECT_TRUE(f.host.stored.empty());
        }
    }
}

TEST(Placement, DisplayChangeClearsEvenWhenTheWindowManagerShiftsTheWindow)
{
    Placement f(0, 300, 100);
    f.p.DisplayChanged();
    f.p.CheckerCycle();
    f.host.left = 4; // a frame added by the window manager
    f.host.top = 20;
    EXPECT_FALSE(f.p.DisplayChangePending());
    f.host.calls.clear();
    f.p.CheckerCycle();
    EXPECT_TRUE(f.host.calls.empty());
}

} // namespace
