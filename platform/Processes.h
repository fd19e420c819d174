#pragma once
// Starting and ending other programs, and the shell's "open".
#include <string>

namespace klom::platform {

// A started process. The pidfd guarantees that a reused pid is never signalled.
struct ProcessRecord {
    int pid = 0;
    int pidfd = -1;
    bool empty() const { return pid == 0; }
};

struct StartResult {
    bool ok = false;
    ProcessRecord process;
    std::string errorText; // the system's message for the failure
};

class IProcesses {
public:
    virtual ~IProcesses() = default;
    // Starts filename with parameters split into words (no shell). An empty working
    // directory keeps the program's own. showState 0..3 has no Linux counterpart.
    virtual StartResult start(const std::string& filename, const std::string& parameters,
                              const std::string& workingDirectory, int showState) = 0;
    // Asks the process to end (SIGTERM); false when it had already gone.
    virtual bool terminate(const ProcessRecord& process) = 0;
    // Releases what is held for the record (the pidfd).
    virtual void release(ProcessRecord& process) = 0;
};

class IShell {
public:
    virtual ~IShell() = default;
    // Opens a document, folder or address with the desktop. The result follows the Windows
    // shell: above 32 is success; 2 file not found, 3 path not found, 5 access denied,
    // 31 no associated application, and so on.
    virtual int open(const std::string& target, const std::string& parameters) = 0;
    // What the platform knows of the last failed open beyond its code (a missing opener, no
    // program set up for web pages); empty when the code's own text says it all.
    virtual std::string failureText() const { return {}; }
};

} // namespace klom::platform
