#pragma once
// Where the LCD window stands and whether it shows: its home (Window_Left, Window_Top) set
// by dragging, the intelligent display that hides the window or sends it to a corner of the
// work area while the mouse cursor is near its home, and the readjustment after a change of
// screen resolution. Plain logic: the window, the cursor, the work area and the settings
// store are reached through TDisplayHost, so tests drive it with a scripted desktop.
//
// A window manager may place a window a little off from where it was asked to go. Every
// "stands at home / at the corner / at 0, 0" test therefore compares with the position the
// program last requested, so the window never loops between hiding and showing.
#include "platform/Desktop.h"

#include <string>

struct TCursorPoint {
    int x = 0, y = 0;
};

// The settings the placement reads and writes, as references into the settings record.
struct TPlacementSettings {
    int& windowLeft;
    int& windowTop;
    int& intelligentDisplay;       // 0 off, 1 hide, 2 automatic, 3..6 TL, TR, BL, BR
    const int& showDigitalDisplay; // 0 always, 1 when connected, 2 never
    const bool& adjustDisplayAfterResolutionChange;
    const bool& adjustIntelligenceAfterResolutionChange;
};

class TDisplayHost {
public:
    virtual ~TDisplayHost() = default;
    virtual TCursorPoint CursorPos() = 0;
    // The desktop not covered by panels, read afresh at each auto-hide event.
    virtual klom::platform::Rect WorkArea() = 0;
    // Shows the window without activating it, on top of all windows.
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void MoveWindow(int left, int top) = 0;
    // Writes an integer root value of the settings key.
    virtual void StoreInteger(const std::string& name, int value) = 0;
    // A connection was detected in the latest checker cycle.
    virtual bool CallConnected() = 0;
};

enum class TCorner { TopLeft, TopRight, BottomLeft, BottomRight };

class TDisplayPlacement {
public:
    TDisplayPlacement(TDisplayHost& host, TPlacementSettings settings) : host_(host), settings_(settings) {}

    // Character metrics of the LCD control: W(size, n) for the light (n = 1) and the 6 to 12
    // characters of the read-out, else 0; H(size). Sizes 0, 1, 2 (1x1, 2x2, 3x3 pixels).
    static int GetCharacterWidth(int size, int count);
    static int GetCharacterHeight(int size);

    void ShowDigitalDisplay();
    void HideDigitalDisplay();
    bool DigitalDisplayShown() const { return shown_; }

    // Moves the window and remembers where it was asked to go.
    void MoveTo(int left, int top);
    int Left() const { return left_; }
    int Top() const { return top_; }
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Dragging with the left button: the press inside the window, each move (global cursor
    // position), and the release, which stores the window's position as the new home.
    void DragStart(int xInWindow, int yInWindow);
    void DragMove(int globalX, int globalY);
    void DragEnd();

    // Whether the cursor is near the home rectangle: 20 pixels beside it, 15 above and
    // below, and on the work area horizontally.
    bool IsCursorNearDisplay(TCursorPoint cursor, const klom::platform::Rect& work) const;
    // The corner farthest from the home (Automatic mode); ties keep the earlier of TL, TR,
    // BL, BR.
    TCorner FarthestCorner(const klom::platform::Rect& work) const;
    void MoveDisplayToCorner(TCorner corner, const klom::platform::Rect& work);

    // One event of the auto-hide timer.
    void AutoHideTimer();

    // The screen geometry changed: mark the window for readjustment when so set.
    void DisplayChanged();
    bool DisplayChangePending() const { return displayChangePending_; }
    void SetDisplayChangePending(bool pending) { displayChangePending_ = pending; }
    // Start of each checker cycle: readjust a marked window, clear the mark once it stands
    // at 0, 0.
    void CheckerCycle();
    // Puts the window and its home at 0, 0 (and the intelligent display off when so set).
    void ReadjustDigitalDisplay();

private:
    bool AtHome() const { return left_ == settings_.windowLeft && top_ == settings_.windowTop; }

    TDisplayHost& host_;
    TPlacementSettings settings_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int dragOriginX_ = 0, dragOriginY_ = 0;
    bool shown_ = false;
    bool displayChangePending_ = false;
};
