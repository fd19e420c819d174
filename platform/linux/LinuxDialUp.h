#pragma once
// The dial-up service on pppd: connections from pppd's pid files, the phone book from
// /etc/ppp/peers, byte counters from sysfs. Every path below /etc/ppp, /run and /sys is
// taken under KLOM_SYSROOT (default "/") so that tests run this code on a fixture tree;
// /proc is always the real one.
#include "platform/DialUp.h"

#include <string>

namespace klom::platform {

class LinuxDialUp : public IDialUp {
public:
    // sysroot: the folder that stands for "/"; empty or "/" is the real system.
    explicit LinuxDialUp(std::string sysroot);
    // Takes the root from KLOM_SYSROOT.
    LinuxDialUp();

    std::vector<DialUpConnection> connections() override;
    bool hangUp(std::uint64_t handle) override;
    std::optional<std::vector<std::string>> phoneBookEntries() override;
    bool hasStatistics() override;
    ByteCounters counters() override;
    std::uint32_t connectSpeed(const DialUpConnection& connection) override;
    std::string ipv4Address(const DialUpConnection& connection) override;
    // From the start time in /proc/PID/stat, against CLOCK_BOOTTIME.
    std::optional<std::int64_t> connectionAgeMs(const DialUpConnection& connection) override;

    // The file a chat script or an ip-up hook writes the connect speed into: decimal bits
    // per second, one line ("/run/klom/ppp0.speed"). A report older than the connection's
    // pppd is an earlier call's and gives no figure.
    std::string speedReportPath(const std::string& interfaceName) const;

private:
    std::string path(const std::string& absolute) const { return root_ + absolute; }

    std::string root_; // without a trailing "/"
    ByteCounters last_;
    std::string lastInterface_;
};

} // namespace klom::platform
