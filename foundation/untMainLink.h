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

// The rules the options, logs and tools windows follow with the main window.
// On opening: its window menu items and its auto-hide timer stay off while the window is open.
void MainWindowItemsOff();
// On showing: during a call the LCD window comes up, unless it is set to "Never".
void ShowDigitalDisplayDuringCall();
// On closing: the window menu items come back, and the auto-hide timer too where the
// intelligent display is on and the LCD window is not "Never".
void MainWindowItemsBack();
