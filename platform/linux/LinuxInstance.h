#pragma once
// The single-instance guard: an flock on $XDG_RUNTIME_DIR/NAME.lock (or NAME-UID.lock in the
// temporary folder). The kernel frees the lock when the program ends, however it ends.
#include "platform/Desktop.h"

#include <string>

namespace klom::platform {

class LinuxInstance : public ISingleInstance {
public:
    LinuxInstance() = default;
    ~LinuxInstance() override { release(); }
    LinuxInstance(const LinuxInstance&) = delete;
    LinuxInstance& operator=(const LinuxInstance&) = delete;

    InstanceGuard acquire(const std::string& name) override;
    void release() override;

    // The lock file for name.
    static std::string lockFileName(const std::string& name);

private:
    int fd_ = -1;
};

} // namespace klom::platform
