#pragma once
// The PC speaker through its evdev device (EV_SND / SND_TONE): $KLOM_PCSPKR, else
// /dev/input/by-path/platform-pcspkr-event-spkr. Without the device it is silent.
#include "platform/Desktop.h"

#include <string>

namespace klom::platform {

class LinuxSpeaker : public ISpeaker {
public:
    // An empty device name takes $KLOM_PCSPKR or the standard device.
    explicit LinuxSpeaker(std::string device = {});
    ~LinuxSpeaker() override;
    LinuxSpeaker(const LinuxSpeaker&) = delete;
    LinuxSpeaker& operator=(const LinuxSpeaker&) = delete;

    bool available() override;
    void setTone(unsigned hz) override;

private:
    std::string device_;
    int fd_ = -1;
};

} // namespace klom::platform
