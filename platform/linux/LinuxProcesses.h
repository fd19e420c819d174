#pragma once
// Starting other programs on Linux: posix_spawn with the parameters split into words (no
// shell), a pidfd per started process so that a reused pid is never signalled, SIGTERM to end.
#include "platform/Processes.h"

#include <string>
#include <vector>

namespace klom::platform {

class LinuxProcesses : public IProcesses {
public:
    StartResult start(const std::string& filename, const std::string& parameters,
                      const std::string& workingDirectory, int showState) override;
    bool terminate(const ProcessRecord& process) override;
    void release(ProcessRecord& process) override;
};

// Splits parameters into words at blanks and tabs; double quotes group words (and are
// dropped), so "\"my isp\" -q" gives {"my isp", "-q"} and "\"\"" an empty word.
std::vector<std::string> SplitParameters(const std::string& parameters);

// Starts argv[0] (looked up in PATH when it has no "/") with argv, in workingDirectory (the
// program's own when empty), with default signal handling. The child is reaped once it ends.
StartResult SpawnProcess(const std::vector<std::string>& argv, const std::string& workingDirectory);

// Collects every started child that has ended (no zombies are left behind).
void ReapEndedChildren();

} // namespace klom::platform
