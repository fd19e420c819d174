#pragma once
// What the options, logs and tools windows and the About box may touch of the main window:
// its call flag, showing the LCD window, its auto-hide timer and the four window menu items.
// The main window installs itself here; it stays null in tests that build a window alone.

class IMainWindowLink {
public:
    virtual ~IMainWindowLink() = default;
    // A connection was detected in the latest checker cycle.
    virtual bool Connected() const = 0;
    // Shows the LCD window without activating it, on top of all windows.
    virtual void ShowDigitalDisplay() = 0;
    virtual void SetAutoHideEnabled(bool on) = 0;
    // About, Options, Logs and Tools, all four together.
    virtual void SetWindowMenuItemsEnabled(bool on) = 0;
};

extern IMainWindowLink* MainWindowLink;
