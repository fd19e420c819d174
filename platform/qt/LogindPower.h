#pragma once
// Shut-down and restart after a call, through systemd-logind on the system bus. The bus is
// the one DBUS_SYSTEM_BUS_ADDRESS names, when set, so tests can use a private bus.
#include "platform/Desktop.h"

namespace klom::qtplatform {

class LogindPower : public platform::IPower {
public:
    // The manager's PowerOff and Reboot, non-interactive; true when logind accepted the call.
    bool powerOff() override;
    bool reboot() override;
};

} // namespace klom::qtplatform
