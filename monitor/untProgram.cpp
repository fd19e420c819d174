#include "untProgram.h"

#include "untDigital.h"
#include "untHelp.h"
#include "untLogFiles.h"
#include "untRegistry.h"
#include "untResources.h"

#include "platform/Services.h"
#include "platform/linux/LinuxDialUp.h"
#include "platform/linux/LinuxFolders.h"
#include "platform/linux/LinuxInstance.h"
#include "platform/linux/LinuxLocale.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/LinuxSpeaker.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11Windows.h"
#include "platform/qt/LogindPower.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtSound.h"

#include <QIcon>
#include <QLoggingCategory>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

using klom::platform::MessageKind;
using klom::platform::services;

Q_LOGGING_CATEGORY(lcStartup, "klom.startup", QtWarningMsg)

namespace {

// The real services, alive for the whole run.
struct TRealServices {
    klom::qtplatform::QtClock clock;
    klom::qt::QtDialogs dialogs;
    klom::qt::QtSound sound;
    klom::platform::LinuxFolders folders;
    klom::platform::LinuxLocale locale;
    klom::platform::LinuxDialUp dialUp;
    klom::platform::LinuxProcesses processes;
    klom::platform::LinuxShell shell;
    klom::platform::LinuxSpeaker speaker;
    klom::platform::LinuxInstance instance;
    klom::platform::X11Windows windows;
    klom::qtplatform::LogindPower power;

    // The global table receives plain pointers to the members, so this object must outlive every
    // use of services().
    void Install()
    {
        auto& s = services();
        s.clock = &clock;
        s.dialogs = &dialogs;
        s.sound = &sound;
        s.folders = &folders;
        s.locale = &locale;
        s.dialUp = &dialUp;
        s.processes = &processes;
        s.shell = &shell;
        s.speaker = &speaker;
        s.instance = &instance;
        s.windows = &windows;
        s.power = &power;
        s.fatal = HandleFatalException;
    }
};

} // namespace

TKlomApplication::TKlomApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Qt does not support exceptions passing through its event loop, so they are caught here, around
// each delivery. If the fatal handler returns, the event counts as not handled.
bool TKlomApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleFatalException(e.what());
    } catch (...) {
        HandleFatalException("Unknown exception");
    }
    return false;
}

int KlomMain(int argc, char** argv, const TProgramHooks& hooks)
{
    // Without a display the toolkit would end the program with its own plugin error.
    if (const std::string problem = klom::platform::X11DisplayProblem(); !problem.empty()) {
        std::cerr << problem << '\n';
        return 1;
    }
    // KLOM shows itself on X11 (also in a Wayland session, through XWayland) unless the user
    // names another platform; the toolkit would otherwise pick one by the session.
    std::vector<char*> args(argv, argv + argc);
    char platformOption[] = "-platform";
    char xcb[] = "xcb";
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); argc > 0 && (!platform || !*platform))
        args.insert(args.begin() + 1, {platformOption, xcb});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    TKlomApplication app(count, args.data());
    TRealServices real;
    real.Install();

    // One copy at a time; when the guard cannot be made at all the program runs anyway.
    const auto guard = services().instance ? services().instance->acquire("KLOM")
                                           : klom::platform::InstanceGuard::Unavailable;
    if (guard == klom::platform::InstanceGuard::AlreadyRunning) {
        services().dialogs->message(MessageKind::Information, "KLOM is already running.", "KLOM");
        return 0;
    }
    // No other copy can be half way through a save now.
    if (guard == klom::platform::InstanceGuard::Acquired) {
        RemoveInterruptedSettingsSaves();
        RemoveSaveLeftovers(services().folders->programFolder());
    }

    app.setApplicationName("KLOM");
    // Every window carries the program's icon; the desktop entry is klom.desktop.
    InitKlomResources();
    QApplication::setWindowIcon(QIcon(":/icons/klom.png"));
    QGuiApplication::setDesktopFileName("klom");
    app.setQuitOnLastWindowClosed(false);
    InstallHelpKey(&app);

    int exitCode = -1;
    EndProgram = [&exitCode](int code) {
        if (exitCode < 0)
            exitCode = code;
        QCoreApplication::exit(code);
    };

    auto window = std::make_unique<TfrmDigital>();
    try {
        if (!window->FormCreate())
            return 0;
    } catch (const std::exception& e) {
        HandleFatalException(e.what());
    } catch (...) {
        HandleFatalException("Unknown exception");
    }
    if (exitCode >= 0)
        return exitCode;
    qCInfo(lcStartup) << "main window created";
    if (hooks.created)
        hooks.created();
    const int result = app.exec();
    window.reset();
    if (services().instance)
        services().instance->release();
    return exitCode >= 0 ? exitCode : result;
}
