#pragma once
// The one place where the program finds its operating-system services. The program's entry
// installs the real ones; tests install doubles.
#include "platform/Clock.h"
#include "platform/DialUp.h"
#include "platform/Dialogs.h"
#include "platform/Desktop.h"
#include "platform/Locale.h"
#include "platform/Processes.h"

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
};

// The services in force. Every member must be set before the program uses it.
Services& services();

} // namespace klom::platform
