#pragma once
// The one place where the program finds its operating-system services. The program's entry
// installs the real ones; tests install doubles.
#include "platform/Clock.h"
#include "platform/DialUp.h"
#include "platform/Dialogs.h"
#include "platform/Desktop.h"
#include "platform/Locale.h"
#include "platform/Processes.h"

#include <functional>
#include <string>

namespace klom::platform {

struct Services {
    IClock* clock = nullptr;
    ILocale* locale = nullptr;
    IDialogs* dialogs = nullptr;
    IDialUp* dialUp = nullptr;
    IProcesses* processes = nullptr;
    IShell* shell = nullptr;
    IWindows* windows = nullptr;
    ISpeaker* speaker = nullptr;
    ISound* sound = nullptr;
    IPower* power = nullptr;
    IFolders* folders = nullptr;
    ISingleInstance* instance = nullptr;
    // Answers 98 on Linux; a double can answer 0 (unsupported).
    int windows9xVersion = 98;
    // The application-wide error handler: shows the fatal error message and ends the
    // program. Timer and socket handlers that catch an exception hand its message here.
    std::function<void(const std::string& message)> fatal;
};

// Hands an exception's message to services().fatal, or rethrows when none is installed.
void ReportFatal(const std::string& message);

// The services in force. Every member must be set before the program uses it.
Services& services();

} // namespace klom::platform
