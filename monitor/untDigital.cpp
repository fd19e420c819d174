#include "untDigital.h"

#include "untConfiguration.h"
#include "untHelp.h"
#include "untLCDLabel.h"
#include "untLogFiles.h"
#include "untLogGUI.h"
#include "untPasswordDatabase.h"
#include "untProgram.h"
#include "untRegistry.h"
#include "untResources.h"
#include "untServices.h"
#include "untSettings.h"
#include "untSplash.h"
#include "untTables.h"
#include "untText.h"
#include "untTools.h"
#include "untTrayIcon.h"

#include "platform/Services.h"
#include "platform/linux/X11Display.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <filesystem>
#include <iostream>

#ifndef KLOM_SUPPORT_MAIL_ADDRESS
#define KLOM_SUPPORT_MAIL_ADDRESS "support@klom.example.org"
#endif

using klom::platform::MessageKind;
using klom::platform::services;

TfrmDigital* frmDigital = nullptr;

std::function<void(int)> EndProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };

namespace {

const std::string SupportMailAddress = KLOM_SUPPORT_MAIL_ADDRESS;

// The dialog frame that the window draws around the LCD, on each side.
constexpr int kFrame = 3;
constexpr int kHelpContext = 1;

QColor WindowsColour(unsigned colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

std::string ProgramFolder()
{
    return services().folders->programFolder();
}

void CopyFileIgnoringFailure(const std::string& from, const std::string& to)
{
    std::error_code ignored;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ignored);
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

void Message(MessageKind kind, const std::string& text)
{
    services().dialogs->message(kind, text, "KLOM");
}

bool IsProgramWindow(const QWidget* w, const QWidget* lcd)
{
    return w && w != lcd && w->isWindow() && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window);
}

// One of the program's own windows that is open (a message box, a dialog, the logs window),
// the modal one first; null when none is.
QWidget* OpenProgramWindow(const QWidget* lcd)
{
    if (QWidget* modal = QApplication::activeModalWidget(); IsProgramWindow(modal, lcd))
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (IsProgramWindow(w, lcd) && w->isVisible())
            return w;
    return nullptr;
}

// The LCD window stays above every other program's window, but the program's own windows
// and boxes must show above it while they are open: it goes just below such a window.
void StackBelow(QWidget* lcd, QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !lcd->isVisible() || !window->isVisible())
        return;
    klom::platform::StackWindowBelow(static_cast<std::uint32_t>(lcd->winId()),
                                     static_cast<std::uint32_t>(window->winId()));
}

// Watches the program's own windows: each one shown, activated or moved (the window manager
// frames a window some time after it is shown) puts the LCD window below it; when the last
// one closes, the LCD window goes back on top.
class TOwnWindowStacking : public QObject {
public:
    explicit TOwnWindowStacking(QWidget* lcd) : QObject(lcd), lcd_(lcd) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::WindowActivate && type != QEvent::Move &&
            type != QEvent::Hide)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!IsProgramWindow(w, lcd_))
            return false;
        if (type != QEvent::Hide) {
            StackBelow(lcd_, w);
        } else {
            QMetaObject::invokeMethod(
                lcd_,
                [lcd = lcd_] {
                    if (lcd->isVisible() && !OpenProgramWindow(lcd))
                        lcd->raise();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* lcd_;
};

} // namespace

std::string FatalErrorText(const std::string& message)
{
    const std::string pb = ParagraphBreak;
    return "A fatal error has occurred :-" + pb + message + pb + "v" + KLOMVersion + pb + "Please e-mail " +
           SupportMailAddress +
           " with the error message and program version given above together with as many details as "
           "possible on the circumstances which caused the problem to occur." +
           " Ideally send a screenshot of the error message but please use a compressed image format." + pb +
           "Please ensure you include your regional settings, for example, English (United States) or "
           "Italian (Standard).";
}

void HandleFatalException(const std::string& message)
{
    // A second failure while the first is being reported (a timer firing under the message
    // box) must not stack another box: the program is ending anyway.
    static bool reporting = false;
    if (reporting)
        return;
    reporting = true;
    if (frmDigital)
        frmDigital->CallMonitor().timerChecker->setEnabled(false);
    const std::string text = FatalErrorText(message);
    if (services().dialogs)
        services().dialogs->message(MessageKind::Error, text, "KLOM");
    else
        std::cerr << text << '\n';
    reporting = false;
    EndProgram(1);
}

TfrmDigital::TfrmDigital()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      callMonitor_(std::make_unique<TCallMonitor>(*this)),
      placement_(*this, {Settings.Window_Left, Settings.Window_Top, Settings.Intelligent_Display,
                         Settings.Show_Digital_Display, Settings.Adjust_Display_After_Resolution_Change,
                         Settings.Adjust_Intelligence_After_Resolution_Change})
{
    // No taskbar or pager entry: the window manager is bypassed, which also keeps the window
    // exactly where it is put and above ordinary windows.
    InitKlomResources();
    setObjectName("frmDigital");
    setProperty("helpContext", kHelpContext);
    setWindowTitle("KLOM");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);

    lcdLights = new TLCDLabel(this);
    lcdLights->setObjectName("lcdLights");
    lcdDigital = new TLCDLabel(this);
    lcdDigital->setObjectName("lcdDigital");
    for (TLCDLabel* lcd : {lcdLights, lcdDigital}) {
        // The window drags itself; the labels let the mouse through.
        lcd->setAttribute(Qt::WA_TransparentForMouseEvents);
        lcd->setNoOfChars(1);
        lcd->setPixelSize(2);
        lcd->setPixelOnColor(Qt::blue);
    }
    lcdLights->setPixelOnColor(QColor(0, 255, 0));
    lcdDigital->setNoOfChars(9);

    trayGeneral = new TTrayIcon(this);
    trayMail = new TTrayIcon(this);
    trayUpdate = new TTrayIcon(this);
    trayMail->setIcon(QIcon(":/icons/mail.png"), "mail");
    trayUpdate->setIcon(QIcon(":/icons/update.png"), "update");
    trayUpdate->setHint("A new version of KLOM is available");
    CreateMenus();

    TMailCheckHooks hooks;
    hooks.Connected = [this] { return Connected(); };
    hooks.ShowMailIcon = [this](const std::string& hint) {
        trayMail->setHint(QString::fromStdString(hint));
        trayMail->setVisible(true);
    };
    hooks.HideMailIcon = [this] { trayMail->setVisible(false); };
    hooks.ShowUpdateIcon = [this] { trayUpdate->setVisible(true); };
    hooks.HideUpdateIcon = [this] { trayUpdate->setVisible(false); };
    hooks.SetCheckForMailEnabled = [this](bool enabled) { mnuCheckForMail->setEnabled(enabled); };
    hooks.PlaySoundEvent = [this](const std::string& event) { callMonitor_->PlaySoundEvent(event); };
    mailCheck_ = std::make_unique<TMailCheck>(std::move(hooks));

    timerAutoHide = services().clock->createTimer();
    timerAutoHide->setOnTimer([this] { timerAutoHideTimer(); });

    TAutoWindowHooks autoWindowHooks;
    autoWindowHooks.IsDisabled = [this] { return mnuDisableAutoWindows->isChecked(); };
    autoWindowHooks.PlaySoundEvent = [this](const std::string& event) {
        callMonitor_->PlaySoundEvent(event);
    };
    autoWindows_ = std::make_unique<TAutoWindowProcessor>(std::move(autoWindowHooks));
    timerAutoWindow = services().clock->createTimer();
    timerAutoWindow->setOnTimer([this] { timerAutoWindowTimer(); });

    qApp->installEventFilter(new TOwnWindowStacking(this));

    if (QGuiApplication::primaryScreen()) {
        auto watch = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, [this] { DisplayChanged(); });
        };
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
            watch(screen);
            DisplayChanged();
        });
        connect(qApp, &QGuiApplication::screenRemoved, this, [this] { DisplayChanged(); });
    }
}

TfrmDigital::~TfrmDigital()
{
    if (MainWindowLink == this)
        MainWindowLink = nullptr;
    if (frmDigital == this)
        frmDigital = nullptr;
}

void TfrmDigital::CreateMenus()
{
    popupTray = new QMenu(this);
    popupTray->setObjectName("popupTray");
    auto item = [this](const char* name, const char* caption, void (TfrmDigital::*handler)()) {
        QAction* action = popupTray->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnuAbout = item("mnuAbout", "&About", &TfrmDigital::mnuAboutClick);
    mnuHelp = item("mnuHelp", "&Help", &TfrmDigital::mnuHelpClick);
    popupTray->addSeparator();
    mnuOptions = item("mnuOptions", "&Options", &TfrmDigital::mnuOptionsClick);
    mnuTools = item("mnuTools", "&Tools", &TfrmDigital::mnuToolsClick);
    mnuLog = item("mnuLog", "&Logs", &TfrmDigital::mnuLogClick);
    popupTray->addSeparator();
    mnuCheckForMail = item("mnuCheckForMail", "&Check For Mail", &TfrmDigital::mnuCheckForMailClick);
    mnuDisableAutoWindows =
        item("mnuDisableAutoWindows", "&Disable Auto Windows", &TfrmDigital::mnuDisableAutoWindowsClick);
    mnuDisableAutoWindows->setCheckable(true);
    mnuIPAddress = item("mnuIPAddress", "&IP Address", &TfrmDigital::mnuIPAddressClick);
    mnuHangUp = item("mnuHangUp", "&Hang Up", &TfrmDigital::mnuHangUpClick);
    popupTray->addSeparator();
    mnuExit = item("mnuExit", "E&xit", &TfrmDigital::mnuExitClick);
    for (QAction* a : {mnuCheckForMail, mnuDisableAutoWindows, mnuIPAddress, mnuHangUp})
        a->setEnabled(false);
    trayGeneral->setPopupMenu(popupTray);
    connect(trayGeneral, &TTrayIcon::dblClick, this, &TfrmDigital::trayGeneralDblClick);

    // The mail and update icons: a menu with "&Close" and a double click, both the checks'.
    auto closeMenu = [this](TTrayIcon* tray, const char* menuName, const char* itemName,
                            void (TMailCheck::*close)(), void (TMailCheck::*dblClick)(), QAction*& item) {
        auto* menu = new QMenu(this);
        menu->setObjectName(menuName);
        item = menu->addAction("&Close");
        item->setObjectName(itemName);
        connect(item, &QAction::triggered, this, [this, close] { (mailCheck_.get()->*close)(); });
        tray->setPopupMenu(menu);
        connect(tray, &TTrayIcon::dblClick, this, [this, dblClick] { (mailCheck_.get()->*dblClick)(); });
        return menu;
    };
    popupTrayMail = closeMenu(trayMail, "popupTrayMail", "mnuMailClose", &TMailCheck::mnuMailCloseClick,
                              &TMailCheck::trayMailDblClick, mnuMailClose);
    popupTrayUpdate =
        closeMenu(trayUpdate, "popupTrayUpdate", "mnuCloseUpdate", &TMailCheck::mnuCloseUpdateClick,
                  &TMailCheck::trayUpdateDblClick, mnuCloseUpdate);
}

bool TfrmDigital::FormCreate()
{
    // Fatal errors anywhere in the program go to the application-wide handler.
    services().fatal = HandleFatalException;
    frmDigital = this;
    MainWindowLink = this;

    // The system test: on a system the program was not made for, the start ends here.
    if (GetWindows9xVersion() == 0) {
        Message(MessageKind::Error, "KLOM is designed for Windows 95 or Windows 98 only.");
        return false;
    }

    // Fixed date and time formats (the window stays on top by its flags).
    SetDateTimeFormats();
    const std::string dir = ProgramFolder();

    // The stored version; the older product's key goes; a new version may reset.
    bool storedSettings = false;
    {
        TRegIniFile reg(KLOMRegistryKey);
        Settings.Version = reg.ReadString("", "Version", "Not installed");
        storedSettings = !reg.ReadSection("").empty() || !reg.ReadSections().empty();
    }
    DeleteRegistryKey(KLOM98RegistryKey);
    // A first run has nothing to reset (both answers would give the same defaults), so only
    // settings of another version, or of none recorded, are offered for the reset.
    if (Settings.Version != KLOMVersion && storedSettings && ResetQuestion())
        DeleteRegistryKey(KLOMRegistryKey);

    // Old data files into "Logs".
    TidyDataFiles(dir);

    // The tray icon's idle look.
    trayGeneral->setIcon(QIcon(":/icons/normal.png"), "normal");
    trayGeneral->setHint("KLOM - [Not Connected]");

    // The settings and every list of them, the password keeper's file included.
    LoadSettings(dir + "Logs/password.bin");

    // The tray menu's default item, the LCD window and its lights, the transfer rate (off where
    // the system counts no bytes) and the tray menu's auto-window check mark.
    SetDefaultMenuItem();
    SetUpDigitalDisplay();
    SetLights(LightNone, static_cast<unsigned>(Settings.Color_LED_Lights));
    if (!HasDialUpStatistics())
        Settings.Show_DTR = false;
    SetDisableAutoWindowsChecked(Settings.Disable_AutoWindows);

    // Auto-hide, the LCD's first look, the timers, the tray icon, the idle state.
    timerAutoHide->setInterval(Settings.Interval_Auto_Hide);
    timerAutoWindow->setInterval(Settings.Interval_Auto_Window);
    UpdateAutoHideTimer();
    if (Settings.Show_Digital_Display == 0) {
        // Shown where it will stand, so that it does not appear at 0, 0 first and then jump.
        move(Settings.Window_Left, Settings.Window_Top);
        ShowDigitalDisplay();
    }
    callMonitor_->Start();
    // No checker cycle until the call a previous run left has been looked at (below): a
    // message box on the way runs the event loop, and a cycle would take a line that is still
    // up for a new call and write its checkpoint over the one that run left.
    callMonitor_->timerChecker->setEnabled(false);
    placement_.SetDisplayChangePending(false);

    // The window at its home, unless it would reach beyond the screen.
    placement_.MoveTo(Settings.Window_Left, Settings.Window_Top);
    const int size = Settings.Character_Size;
    const int digitsWidth = TDisplayPlacement::GetCharacterWidth(size, Settings.Number_Of_Characters + 6);
    const int lineHeight = TDisplayPlacement::GetCharacterHeight(size);
    int screenWidth = 0, screenHeight = 0;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        screenWidth = screen->geometry().width();
        screenHeight = screen->geometry().height();
    }
    if (digitsWidth + Settings.Window_Left + 2 * kFrame >= screenWidth ||
        lineHeight + Settings.Window_Top + 2 * kFrame >= screenHeight) {
        placement_.ReadjustDigitalDisplay();
        // The readjustment may have switched the intelligent display off.
        UpdateAutoHideTimer();
    }

    // Backups, compaction and the call a previous run left unlogged.
    if (Settings.Backup_Log)
        BackUpLogFiles(dir);
    if (Settings.Compact_Call_Log)
        CompactCallLog(dir);
    callMonitor_->RecoverLastCall();
    callMonitor_->timerChecker->setEnabled(true);
    return true;
}

bool TfrmDigital::ResetQuestion()
{
    const std::string pb = ParagraphBreak;
    return services().dialogs->message(
        MessageKind::Confirmation,
        "To avoid conversion problems with old and possible invalid settings you can reset your existing "
        "KLOM "
        "entries. Generally, if you were experiencing no problems with your previous version of KLOM (or if "
        "you are a new user) you should not need to reset your settings, however, if you were experiencing "
        "difficulties it is strongly recommended that you reset the settings to avoid reading any old "
        "invalid "
        "settings." +
            pb + "This will not effect your call or auto window log." + pb +
            "Do you want the settings to be reset?",
        "KLOM");
}

void TfrmDigital::TidyDataFiles(const std::string& dir)
{
    // An auto-window log of the old layout is kept aside before the moves.
    if (FileExists(dir + "awlog.bin"))
        CopyFileIgnoringFailure(dir + "awlog.bin", dir + "awlog.046");
    std::error_code ignored;
    std::filesystem::remove(dir + "awlog.bin", ignored);

    const std::string logs = dir + "Logs";
    MakeLogsFolder(dir);
    // The password keeper's file lives here, and the settings hold the mail and proxy
    // passwords: only the user may look into either folder or read the settings file, also
    // when an earlier version made them with the usual modes.
    KeepToOwner(logs);
    KeepToOwner(services().folders->settingsFolder());
    KeepToOwner(RegistryFileName(KLOMRegistryKey));
    // A call log of the old layout never takes the place of the current one: its calls are
    // added to it, and when that fails it stays where it is; nor does an old password file.
    MergeOldCallLog(dir + "log.bin", logs + "/log.bin", logs + "/log.bak");
    KeepOldPasswordFileAside(dir + "password.bin", logs + "/password.bin");
    for (const char* mask : {"*.bin", "log.*", "awlog.*", "notify.*"})
        MoveFilesByMask(dir + mask, logs, {"log.bin", "password.bin"});
    DeleteFilesByMask(logs + "/*.htm");
}

void TfrmDigital::BackUpLogFiles(const std::string& dir)
{
    // Each backup follows its file, but no damaged, cut or emptied copy takes its place.
    BackUpLogFile(BackedUpFile::CallLog, dir + "Logs/log.bin", dir + "Logs/log.bak");
    BackUpLogFile(BackedUpFile::AutoWindowLog, dir + "Logs/awlog.bin", dir + "Logs/awlog.bak");
    BackUpLogFile(BackedUpFile::PasswordKeeper, dir + "Logs/password.bin", dir + "Logs/password.bak");
}

QAction* TfrmDigital::DefaultMenuItem() const
{
    switch (Settings.Default_Menu) {
    case 0:
        return mnuOptions;
    case 1:
        return mnuTools;
    case 2:
        return mnuLog;
    case 3:
        return mnuCheckForMail;
    case 4:
        return mnuDisableAutoWindows;
    case 5:
        return mnuIPAddress;
    case 6:
        return mnuHangUp;
    default:
        return nullptr;
    }
}

void TfrmDigital::SetDefaultMenuItem()
{
    QAction* chosen = DefaultMenuItem();
    for (QAction* a : popupTray->actions()) {
        QFont f = a->font();
        f.setBold(a == chosen);
        a->setFont(f);
    }
    popupTray->setDefaultAction(chosen);
}

void TfrmDigital::SetUpDigitalDisplay()
{
    const int size = Settings.Character_Size;
    lcdDigital->setNoOfChars(Settings.Number_Of_Characters + 6);
    lcdDigital->setPixelSize(size);
    lcdDigital->setPixelShape(Settings.Character_Shape);
    lcdLights->setPixelSize(size);
    lcdLights->setPixelShape(Settings.Character_Shape);

    const int digitsWidth = TDisplayPlacement::GetCharacterWidth(size, Settings.Number_Of_Characters + 6);
    const int lightWidth = TDisplayPlacement::GetCharacterWidth(size, 1);
    int width = digitsWidth + 2 * kFrame;
    if (Settings.Enable_TransmitReceive) {
        lcdLights->move(kFrame, kFrame);
        lcdLights->show();
        lcdDigital->move(kFrame + lightWidth + 1, kFrame);
        width += lightWidth;
    } else {
        lcdLights->hide();
        lcdDigital->move(kFrame, kFrame);
    }
    const int height = TDisplayPlacement::GetCharacterHeight(size) + 2 * kFrame;
    setFixedSize(width, height);
    placement_.SetSize(width, height);
    update();
}

bool TfrmDigital::AutoHideWanted() const
{
    return Settings.Intelligent_Display != 0 && Settings.Show_Digital_Display != 2;
}

void TfrmDigital::UpdateAutoHideTimer()
{
    // Paused while the options, logs, tools or About window is open.
    timerAutoHide->setEnabled(autoHideAllowed_ && AutoHideWanted());
}

// --- The tray menu ---

void TfrmDigital::mnuAboutClick()
{
    if (!mnuAbout->isEnabled())
        return;
    TfrmSplash splash(this);
    frmSplash = &splash;
    splash.exec();
    frmSplash = nullptr;
}

void TfrmDigital::mnuHelpClick()
{
    ShowHelpContents();
}

void TfrmDigital::mnuOptionsClick()
{
    if (!mnuOptions->isEnabled())
        return;
    // After OK and after Cancel alike: memory returns to what the settings file holds.
    TfrmConfiguration::Execute(nullptr);
    ReloadAfterOptions();
}

void TfrmDigital::mnuToolsClick()
{
    if (!mnuTools->isEnabled())
        return;
    // The tools window's Cancel copies the backup back; the reload follows however it closed.
    SettingsBackup = Settings;
    TfrmTools::Execute(nullptr);
    ReloadAfterTools();
}

void TfrmDigital::mnuLogClick()
{
    if (!mnuLog->isEnabled())
        return;
    // The logs window keeps the window items and the auto-hide off while it is open.
    TfrmLogGUI::Execute(nullptr);
}

void TfrmDigital::mnuCheckForMailClick()
{
    if (!mnuCheckForMail->isEnabled())
        return;
    CheckMail(true);
}

void TfrmDigital::mnuDisableAutoWindowsClick()
{
    // A triggered checkable action has already toggled itself; a double click arrives here
    // without that.
    if (!mnuDisableAutoWindows->isEnabled())
        return;
    if (sender() != mnuDisableAutoWindows)
        mnuDisableAutoWindows->setChecked(!mnuDisableAutoWindows->isChecked());
}

void TfrmDigital::mnuIPAddressClick()
{
    if (!mnuIPAddress->isEnabled())
        return;
    callMonitor_->IPAddress = callMonitor_->GetIPAddress();
    const std::string pb = ParagraphBreak;
    Message(MessageKind::Information, "Your current IP Address is :-" + pb + callMonitor_->IPAddress + pb +
                                          "(This information is also available if you hover the cursor over "
                                          "the KLOM tray icon.)");
}

void TfrmDigital::mnuHangUpClick()
{
    if (!mnuHangUp->isEnabled())
        return;
    callMonitor_->HangUpAll(false);
}

void TfrmDigital::mnuExitClick()
{
    // The checkpoint of a running call stays in the settings and is logged at the next start.
    if (Connected() &&
        !services().dialogs->message(MessageKind::Confirmation,
                                     "Are you sure you want to exit KLOM during a call?", "KLOM"))
        return;
    callMonitor_->timerChecker->setEnabled(false);
    timerAutoHide->setEnabled(false);
    EndProgram(0);
}

void TfrmDigital::trayGeneralDblClick()
{
    QAction* item = DefaultMenuItem();
    if (!item)
        return;
    if (item == mnuOptions)
        mnuOptionsClick();
    else if (item == mnuTools)
        mnuToolsClick();
    else if (item == mnuLog)
        mnuLogClick();
    else if (item == mnuCheckForMail)
        mnuCheckForMailClick();
    else if (item == mnuDisableAutoWindows)
        mnuDisableAutoWindowsClick();
    else if (item == mnuIPAddress)
        mnuIPAddressClick();
    else if (item == mnuHangUp)
        mnuHangUpClick();
}

void TfrmDigital::ReloadAfterOptions()
{
    LoadSettings(ProgramFolder() + "Logs/password.bin");
    ApplySettings();
}

void TfrmDigital::ReloadAfterTools()
{
    LoadSettings(ProgramFolder() + "Logs/password.bin");
}

void TfrmDigital::ApplySettings()
{
    SetDefaultMenuItem();
    if (Connected()) {
        placement_.MoveTo(Settings.Window_Left, Settings.Window_Top);
        if (Settings.Show_Digital_Display != 2)
            ShowDigitalDisplay();
    }
    SetDisableAutoWindowsChecked(Settings.Disable_AutoWindows);
    // Intervals of the call timers and the call-length limit that the disconnection restores.
    callMonitor_->ApplySettings();
    // The tray icon follows the setting at once, also during a call.
    SetTrayVisible(!Settings.Hide_Tray_Icon);
    timerAutoHide->setInterval(Settings.Interval_Auto_Hide);
    timerAutoWindow->setInterval(Settings.Interval_Auto_Window);
    UpdateAutoHideTimer();
    SetUpDigitalDisplay();
}

void TfrmDigital::timerAutoHideTimer()
{
    placement_.AutoHideTimer();
}

void TfrmDigital::timerAutoWindowTimer()
{
    autoWindows_->Tick();
}

// --- ICallView ---

void TfrmDigital::SetDigitalText(const std::string& caption, unsigned colour)
{
    lcdDigital->setCaption(QString::fromStdString(caption));
    lcdDigital->setPixelOnColor(WindowsColour(colour));
}

void TfrmDigital::SetLights(LightGlyph glyph, unsigned colour)
{
    lcdLights->setCaption(QString(QChar(static_cast<char16_t>(glyph))));
    lcdLights->setPixelOnColor(WindowsColour(colour));
}

void TfrmDigital::SetTrayHint(const std::string& hint)
{
    trayGeneral->setHint(QString::fromStdString(hint));
}

void TfrmDigital::SetTrayIcon(TrayIcon icon)
{
    switch (icon) {
    case TrayIconMinimumCharge:
        trayGeneral->setIcon(QIcon(":/icons/minimum.png"), "minimum");
        break;
    case TrayIconMaximumCharge:
        trayGeneral->setIcon(QIcon(":/icons/maximum.png"), "maximum");
        break;
    default:
        trayGeneral->setIcon(QIcon(":/icons/normal.png"), "normal");
        break;
    }
}

void TfrmDigital::SetTrayVisible(bool visible)
{
    trayGeneral->setVisible(visible);
}

void TfrmDigital::SetCallMenuItemEnabled(CallMenuItem item, bool enabled)
{
    switch (item) {
    case CallMenuItem::CheckForMail:
        mnuCheckForMail->setEnabled(enabled);
        break;
    case CallMenuItem::DisableAutoWindows:
        mnuDisableAutoWindows->setEnabled(enabled);
        break;
    case CallMenuItem::IPAddress:
        mnuIPAddress->setEnabled(enabled);
        break;
    case CallMenuItem::HangUp:
        mnuHangUp->setEnabled(enabled);
        break;
    }
}

void TfrmDigital::SetDisableAutoWindowsChecked(bool checked)
{
    mnuDisableAutoWindows->setChecked(checked);
}

void TfrmDigital::ShowDigitalDisplay()
{
    placement_.ShowDigitalDisplay();
}

void TfrmDigital::HideDigitalDisplay()
{
    placement_.HideDigitalDisplay();
}

void TfrmDigital::KeepDigitalDisplayOnTop()
{
    if (!isVisible())
        return;
    if (QWidget* open = OpenProgramWindow(this))
        StackBelow(this, open);
    else
        raise();
}

void TfrmDigital::CheckerCycleStarting()
{
    const int mode = Settings.Intelligent_Display;
    placement_.CheckerCycle();
    // A readjustment may have switched the intelligent display off.
    if (Settings.Intelligent_Display != mode)
        UpdateAutoHideTimer();
}

void TfrmDigital::CallStarted()
{
    PendingAutoWindows.clear();
    if (!Settings.Disable_AutoWindows)
        timerAutoWindow->setEnabled(true);
}

void TfrmDigital::CallEnded()
{
    timerAutoWindow->setEnabled(false);
    PendingAutoWindows.clear();
    mailCheck_->AbortMailRequest();
    trayMail->setHint("");
    trayMail->setVisible(false);
    trayUpdate->setVisible(false);
}

void TfrmDigital::CheckForUpdates()
{
    mailCheck_->CheckForUpdates();
}

void TfrmDigital::CheckMail(bool all)
{
    mailCheck_->CheckMail(all);
}

// --- IMainWindowLink ---

bool TfrmDigital::Connected() const
{
    return callMonitor_->Connected;
}

void TfrmDigital::SetAutoHideEnabled(bool on)
{
    autoHideAllowed_ = on;
    UpdateAutoHideTimer();
}

void TfrmDigital::SetWindowMenuItemsEnabled(bool on)
{
    for (QAction* a : {mnuAbout, mnuOptions, mnuLog, mnuTools})
        a->setEnabled(on);
}

// --- TDisplayHost ---

TCursorPoint TfrmDigital::CursorPos()
{
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

klom::platform::Rect TfrmDigital::WorkArea()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return {};
    const QRect g = s->availableGeometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void TfrmDigital::ShowWindow()
{
    show();
    KeepDigitalDisplayOnTop();
}

void TfrmDigital::HideWindow()
{
    hide();
}

void TfrmDigital::MoveWindow(int left, int top)
{
    move(left, top);
}

void TfrmDigital::StoreInteger(const std::string& name, int value)
{
    TRegIniFile reg(KLOMRegistryKey);
    reg.WriteInteger("", name, value);
}

// --- The window itself ---

void TfrmDigital::paintEvent(QPaintEvent*)
{
    if (!painted_) {
        painted_ = true;
        qCInfo(lcStartup) << "LCD window shown";
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // A raised dialog frame, three pixels wide: light and dark edges outside, the face
    // colour inside.
    const QColor light(0xDF, 0xDF, 0xDF), white(0xFF, 0xFF, 0xFF), face(0xC0, 0xC0, 0xC0),
        shadow(0x80, 0x80, 0x80), dark(0x00, 0x00, 0x00);
    const int w = width(), h = height();
    auto ring = [&](int i, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(i, i, w - 1 - i, i);
        painter.drawLine(i, i, i, h - 1 - i);
        painter.setPen(bottomRight);
        painter.drawLine(i, h - 1 - i, w - 1 - i, h - 1 - i);
        painter.drawLine(w - 1 - i, i, w - 1 - i, h - 1 - i);
    };
    ring(0, light, dark);
    ring(1, white, shadow);
    ring(2, face, face);
}

void TfrmDigital::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        const QPoint p = event->position().toPoint();
        placement_.DragStart(p.x(), p.y());
    } else if (event->button() == Qt::RightButton && !TTrayIcon::Available()) {
        // Without a notification area the LCD window carries the tray menu.
        popupTray->popup(event->globalPosition().toPoint());
    }
}

void TfrmDigital::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint g = event->globalPosition().toPoint();
        placement_.DragMove(g.x(), g.y());
    }
}

void TfrmDigital::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
    placement_.DragEnd();
}
