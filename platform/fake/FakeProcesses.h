#pragma once
// Test double of process starting: records every start and every end asked for, and fails
// the starts a test tells it to.
#include "platform/Processes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace klom::fake {

class FakeProcesses : public platform::IProcesses {
public:
    struct Start {
        std::string filename;
        std::string parameters;
        std::string workingDirectory;
        int showState = 0;
        platform::ProcessRecord process; // empty when the start failed
    };

    // The next start fails with this system message (empty: starts succeed).
    std::string failWith;
    std::vector<Start> starts;
    std::vector<int> terminated; // pids asked to end
    std::vector<int> released;   // pids whose records were let go
    std::vector<int> running;    // pids that have not ended

    platform::StartResult start(const std::string& filename, const std::string& parameters,
                                const std::string& workingDirectory, int showState) override
    {
        platform::StartResult result;
        Start s{filename, parameters, workingDirectory, showState, {}};
        if (!failWith.empty()) {
            result.errorText = failWith;
            failWith.clear();
        } else {
            result.ok = true;
            result.process.pid = nextPid_++;
            result.process.pidfd = 1000 + result.process.pid;
            s.process = result.process;
            running.push_back(result.process.pid);
        }
        starts.push_back(s);
        return result;
    }
    bool terminate(const platform::ProcessRecord& process) override
    {
        terminated.push_back(process.pid);
        auto it = std::find(running.begin(), running.end(), process.pid);
        if (it == running.end())
            return false;
        running.erase(it);
        return true;
    }
    void release(platform::ProcessRecord& process) override
    {
        released.push_back(process.pid);
        process.pidfd = -1;
    }
    // The process ended by itself.
    void exit(int pid) { running.erase(std::remove(running.begin(), running.end(), pid), running.end()); }

private:
    int nextPid_ = 4001;
};

} // namespace klom::fake
