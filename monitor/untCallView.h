#pragma once
// What the call lifecycle (TCallMonitor) asks of the main window: the LCD read-out and light,
// the program's tray icon, the tray menu's call items, the LCD window's visibility, and the
// hooks for what runs beside a call (auto windows, the mail check, the update check).
// TfrmDigital implements it; the tests of the call lifecycle record it.
#include <string>

// The tray menu items that only a call enables.
enum class CallMenuItem { CheckForMail, DisableAutoWindows, IPAddress, HangUp };

// Icons of the program's tray icon (the images imgIcon, imgIcon2, imgIcon3).
enum TrayIcon : int { TrayIconNormal = 0, TrayIconMinimumCharge = 1, TrayIconMaximumCharge = 2 };

// Glyphs of the transmit/receive light in the LCD font.
enum LightGlyph : unsigned char {
    LightNone = 0xFA,     // no transfer (also between calls)
    LightReceived = 0xFB, // bytes received only
    LightSent = 0xFC,     // bytes sent only
    LightBoth = 0xFD,     // bytes both sent and received
};

class ICallView {
public:
    virtual ~ICallView() = default;

    // lcdDigital: the caption as it is to stand (already centred with leading blanks) and
    // the pixel-on colour (a Windows colour value, red in the low byte).
    virtual void SetDigitalText(const std::string& caption, unsigned colour) = 0;
    // lcdLights: one glyph of the LCD font and its pixel-on colour.
    virtual void SetLights(LightGlyph glyph, unsigned colour) = 0;

    // trayGeneral.
    virtual void SetTrayHint(const std::string& hint) = 0; // the view cuts it to 63 characters
    virtual void SetTrayIcon(TrayIcon icon) = 0;
    virtual void SetTrayVisible(bool visible) = 0;

    // The tray menu's call items, and the check mark of "Disable Auto Windows" (the
    // auto-window processor reads the mark).
    virtual void SetCallMenuItemEnabled(CallMenuItem item, bool enabled) = 0;
    virtual void SetDisableAutoWindowsChecked(bool checked) = 0;

    // The LCD window: shown without activation and on top of all windows; hidden.
    virtual void ShowDigitalDisplay() = 0;
    virtual void HideDigitalDisplay() = 0;
    // Every in-call cycle: puts the LCD window back among the always-on-top windows when
    // something took it out.
    virtual void KeepDigitalDisplayOnTop() = 0;

    // Hooks for what the main window runs beside the call.
    // First thing of every checker cycle: a pending readjustment after a display change.
    virtual void CheckerCycleStarting() = 0;
    // A connection was found: create the pending-window list and, unless
    // Disable_AutoWindows, switch the auto-window timer on.
    virtual void CallStarted() = 0;
    // The connection has gone: switch the auto-window timer off and free the pending-window
    // list; hide the mail icon (hint cleared) and the update icon; abort a running mail check.
    virtual void CallEnded() = 0;
    // After the applications delay of a call, as the settings ask: the update check, and the
    // mail check of the accounts marked for the start-up check (all = false).
    virtual void CheckForUpdates() = 0;
    virtual void CheckMail(bool all) = 0;
};
