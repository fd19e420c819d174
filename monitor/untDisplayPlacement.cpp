/*
 * Decides where the LCD window stands and whether it shows. Two positions are kept apart: the home
 * in the settings, and the position last requested, which MoveTo sets and DragEnd copies into the
 * home. AutoHideTimer measures the cursor against the home and then hides, moves or brings back
 * the window through the host. A screen change only leaves a mark, which CheckerCycle acts on
 * later. SetSize has to come before the nearness and corner sums, because width and height start
 * at 0.
 */
#include "untDisplayPlacement.h"

#include <cstdint>

using klom::platform::Rect;

namespace {

constexpr int kNearBeside = 20;
constexpr int kNearAboveBelow = 15;

// The squares are enough for comparing distances, so no root is taken. They are multiplied in 64
// bits, as the square of a difference above 46340 overflows an int.
std::int64_t SquaredDistance(int x1, int y1, int x2, int y2)
{
    const std::int64_t dx = x1 - x2, dy = y1 - y2;
    return dx * dx + dy * dy;
}

} // namespace

int TDisplayPlacement::GetCharacterWidth(int size, int count)
{
    static constexpr int kWidth[] = {11, 16, 21};
    if (size < 0 || size > 2)
        return 0;
    if (count != 1 && (count < 6 || count > 12))
        return 0;
    // Size 1 with 8 characters gives 8 * 16 = 128; a count of 5 has already returned 0.
    return count * kWidth[size];
}

int TDisplayPlacement::GetCharacterHeight(int size)
{
    static constexpr int kHeight[] = {15, 22, 29};
    return (size >= 0 && size <= 2) ? kHeight[size] : 0;
}

void TDisplayPlacement::ShowDigitalDisplay()
{
    host_.ShowWindow();
    shown_ = true;
}

void TDisplayPlacement::HideDigitalDisplay()
{
    host_.HideWindow();
    shown_ = false;
}

void TDisplayPlacement::MoveTo(int left, int top)
{
    left_ = left;
    top_ = top;
    host_.MoveWindow(left, top);
}

void TDisplayPlacement::SetSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

void TDisplayPlacement::DragStart(int xInWindow, int yInWindow)
{
    dragOriginX_ = xInWindow;
    dragOriginY_ = yInWindow;
}

void TDisplayPlacement::DragMove(int globalX, int globalY)
{
    // A press at 10, 5 inside the window and a cursor at 300, 200 put the window at 290, 195, so
    // the grabbed point stays under the cursor.
    MoveTo(globalX - dragOriginX_, globalY - dragOriginY_);
}

void TDisplayPlacement::DragEnd()
{
    settings_.windowLeft = left_;
    settings_.windowTop = top_;
    host_.StoreInteger("Window_Left", left_);
    host_.StoreInteger("Window_Top", top_);
}

bool TDisplayPlacement::IsCursorNearDisplay(TCursorPoint cursor, const Rect& work) const
{
    const int homeLeft = settings_.windowLeft, homeTop = settings_.windowTop;
    // Measured from the home, not from where the window stands; otherwise a window sent to a
    // corner would at once count as left alone and jump back. The bounds are exclusive: home 100
    // and width 200 make x from 81 to 319 near.
    return work.left <= cursor.x && cursor.x <= work.right && homeLeft - kNearBeside < cursor.x &&
           cursor.x < homeLeft + width_ + kNearBeside && homeTop - kNearAboveBelow < cursor.y &&
           cursor.y < homeTop + height_ + kNearAboveBelow;
}

TCorner TDisplayPlacement::FarthestCorner(const Rect& work) const
{
    const int l = settings_.windowLeft, t = settings_.windowTop, w = width_, h = height_;
    // The order must match TCorner, since the winning index is cast to it.
    const std::int64_t distances[] = {
        SquaredDistance(l, t, work.left, work.top),
        SquaredDistance(l + w, t, work.right, work.top),
        SquaredDistance(l, t + h, work.left, work.bottom),
        SquaredDistance(l + w, t + h, work.right, work.bottom),
    };
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (distances[i] > distances[best])
            best = i;
    return static_cast<TCorner>(best);
}

void TDisplayPlacement::MoveDisplayToCorner(TCorner corner, const Rect& work)
{
    int left = work.left, top = work.top;
    if (corner == TCorner::TopRight || corner == TCorner::BottomRight)
        left = work.right - width_;
    if (corner == TCorner::BottomLeft || corner == TCorner::BottomRight)
        top = work.bottom - height_;
    // Without this return the window would hide and show again at each timer event while the
    // cursor stays near the home.
    if (left_ == left && top_ == top)
        return;
    HideDigitalDisplay();
    MoveTo(left, top);
    ShowDigitalDisplay();
}

void TDisplayPlacement::AutoHideTimer()
{
    const Rect work = host_.WorkArea();
    const bool near = IsCursorNearDisplay(host_.CursorPos(), work);
    const int mode = settings_.intelligentDisplay;

    if (shown_ && near) {
        switch (mode) {
        case 1:
            HideDigitalDisplay();
            break;
        case 2:
            MoveDisplayToCorner(FarthestCorner(work), work);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            // Mode 3 becomes 0 (TopLeft), mode 6 becomes 3 (BottomRight).
            MoveDisplayToCorner(static_cast<TCorner>(mode - 3), work);
            break;
        default:
            break;
        }
        return;
    }

    if (mode >= 2 && mode <= 6 && !near && !AtHome()) {
        // The window goes home; it shows again only when it was showing, so a window that
        // the end of a call hid in its corner does not pop up between calls.
        const bool wasShown = shown_;
        HideDigitalDisplay();
        MoveTo(settings_.windowLeft, settings_.windowTop);
        if (wasShown)
            ShowDigitalDisplay();
    }

    if (mode == 1 && !near && !shown_) {
        const int show = settings_.showDigitalDisplay;
        // Setting 0 brings the window back even without a call, 1 only while connected, and 2
        // leaves it hidden.
        if ((host_.CallConnected() && show != 2) || show == 0)
            ShowDigitalDisplay();
    }
}

void TDisplayPlacement::DisplayChanged()
{
    if (settings_.adjustDisplayAfterResolutionChange)
        displayChangePending_ = true;
}

void TDisplayPlacement::CheckerCycle()
{
    if (!displayChangePending_)
        return;
    ReadjustDigitalDisplay();
    if (left_ == 0 && top_ == 0)
        displayChangePending_ = false;
}

void TDisplayPlacement::ReadjustDigitalDisplay()
{
    if (settings_.adjustIntelligenceAfterResolutionChange)
        settings_.intelligentDisplay = 0;
    // The home moves along with the window; if it kept its old value, the next auto-hide event
    // could send the window back there.
    settings_.windowLeft = 0;
    settings_.windowTop = 0;
    MoveTo(0, 0);
    host_.StoreInteger("Intelligent_Display", settings_.intelligentDisplay);
    host_.StoreInteger("Window_Left", 0);
    host_.StoreInteger("Window_Top", 0);
}
