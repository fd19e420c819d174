#pragma once
// Test double of shut-down and restart: records what was asked; never touches the machine.
#include "platform/Desktop.h"

#include <string>
#include <vector>

namespace klom::platform {

class FakePower : public IPower {
public:
    std::vector<std::string> calls; // "PowerOff" or "Reboot", in order
    bool succeeds = true;

    bool powerOff() override
    {
        calls.push_back("PowerOff");
        return succeeds;
    }
    bool reboot() override
    {
        calls.push_back("Reboot");
        return succeeds;
    }
};

} // namespace klom::platform
