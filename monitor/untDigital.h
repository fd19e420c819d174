#pragma once
// TfrmDigital: the program's one long-lived window. It is the small always-on-top LCD window
// and the owner of the three tray icons, the tray menus and the timers of the connection
// monitor. Its creation (FormCreate) prepares the whole run; the call lifecycle itself is
// TCallMonitor's, which shows itself through this window (ICallView).
#include "untAutoWindows.h"
#include "untCallMonitor.h"
#include "untCallView.h"
#include "untDisplayPlacement.h"
#include "untMailCheck.h"
#include "untMainLink.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class TLCDLabel;
class TTrayIcon;

// The text of the fatal error message for an exception's message.
std::string FatalErrorText(const std::string& message);
// The application-wide handler: shows the fatal error message and ends the program.
void HandleFatalException(const std::string& message);
// How the program ends (the program's entry leaves its message loop; tests record it).
extern std::function<void(int exitCode)> EndProgram;

class TfrmDigital : public QWidget, public ICallView, public IMainWindowLink, private TDisplayHost {
    Q_OBJECT
public:
    TfrmDigital();
    ~TfrmDigital() override;

    // Runs the creation steps; false when the program is to end (a system it does not
    // support).
    bool FormCreate();

    // Components.
    TLCDLabel* lcdLights = nullptr;
    TLCDLabel* lcdDigital = nullptr;
    TTrayIcon* trayGeneral = nullptr;
    TTrayIcon* trayMail = nullptr;
    TTrayIcon* trayUpdate = nullptr;
    QMenu* popupTray = nullptr;
    QMenu* popupTrayMail = nullptr;
    QMenu* popupTrayUpdate = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* mnuTools = nullptr;
    QAction* mnuLog = nullptr;
    QAction* mnuCheckForMail = nullptr;
    QAction* mnuDisableAutoWindows = nullptr;
    QAction* mnuIPAddress = nullptr;
    QAction* mnuHangUp = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuMailClose = nullptr;
    QAction* mnuCloseUpdate = nullptr;
    std::unique_ptr<klom::platform::ITimer> timerAutoHide;
    std::unique_ptr<klom::platform::ITimer> timerAutoWindow;

    TCallMonitor& CallMonitor() { return *callMonitor_; }
    TDisplayPlacement& Placement() { return placement_; }
    TMailCheck& MailCheck() { return *mailCheck_; }

    // Tray menu commands.
    void mnuAboutClick();
    void mnuHelpClick();
    void mnuOptionsClick();
    void mnuToolsClick();
    void mnuLogClick();
    void mnuCheckForMailClick();
    void mnuDisableAutoWindowsClick();
    void mnuIPAddressClick();
    void mnuHangUpClick();
    void mnuExitClick();
    void trayGeneralDblClick();
    void timerAutoHideTimer();
    void timerAutoWindowTimer();

    // What the main window does after the options window closes (OK or Cancel): reload the
    // settings and apply them; after the tools window: reload only.
    void ReloadAfterOptions();
    void ReloadAfterTools();
    // The applying part alone (default item, position during a call, check mark, tray
    // icon, intervals, auto-hide, LCD geometry, the call-length limit to restore).
    void ApplySettings();

    // The item that Default_Menu makes bold and a double click runs (null for none).
    QAction* DefaultMenuItem() const;
    // The screen geometry changed (resolution, screens added or removed).
    void DisplayChanged() { placement_.DisplayChanged(); }

    // ICallView
    void SetDigitalText(const std::string& caption, unsigned colour) override;
    void SetLights(LightGlyph glyph, unsigned colour) override;
    void SetTrayHint(const std::string& hint) override;
    void SetTrayIcon(TrayIcon icon) override;
    void SetTrayVisible(bool visible) override;
    void SetCallMenuItemEnabled(CallMenuItem item, bool enabled) override;
    void SetDisableAutoWindowsChecked(bool checked) override;
    void ShowDigitalDisplay() override;
    void HideDigitalDisplay() override;
    void KeepDigitalDisplayOnTop() override;
    void CheckerCycleStarting() override;
    void CallStarted() override;
    void CallEnded() override;
    void CheckForUpdates() override;
    void CheckMail(bool all) override;

    // IMainWindowLink (Connected and ShowDigitalDisplay above serve both).
    bool Connected() const override;
    // Back on only when the intelligent display is on and the LCD window is not "Never".
    void SetAutoHideEnabled(bool on) override;
    void SetWindowMenuItemsEnabled(bool on) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // TDisplayHost
    TCursorPoint CursorPos() override;
    klom::platform::Rect WorkArea() override;
    void ShowWindow() override;
    void HideWindow() override;
    void MoveWindow(int left, int top) override;
    void StoreInteger(const std::string& name, int value) override;
    bool CallConnected() override { return Connected(); }

    void CreateMenus();
    void SetDefaultMenuItem();
    void SetUpDigitalDisplay(); // pixel size, shape, characters, light and window size
    bool AutoHideWanted() const;
    void UpdateAutoHideTimer();
    void TidyDataFiles(const std::string& dir);
    void BackUpLogFiles(const std::string& dir);
    bool ResetQuestion();

    std::unique_ptr<TCallMonitor> callMonitor_;
    std::unique_ptr<TMailCheck> mailCheck_;
    std::unique_ptr<TAutoWindowProcessor> autoWindows_;
    TDisplayPlacement placement_;
    bool dragging_ = false;
    bool painted_ = false;
    bool autoHideAllowed_ = true;
};

extern TfrmDigital* frmDigital;
