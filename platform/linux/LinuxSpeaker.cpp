#include "platform/linux/LinuxSpeaker.h"

#include <cstdlib>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace klom::platform {

LinuxSpeaker::LinuxSpeaker(std::string device) : device_(std::move(device))
{
    if (device_.empty()) {
        const char* configured = std::getenv("KLOM_PCSPKR");
        device_ = configured && *configured ? configured : "/dev/input/by-path/platform-pcspkr-event-spkr";
    }
}

LinuxSpeaker::~LinuxSpeaker()
{
    if (fd_ >= 0) {
        setTone(0);
        ::close(fd_);
    }
}

bool LinuxSpeaker::available()
{
    // Opened when first needed and kept; a device that appears later is found then.
    if (fd_ < 0)
        fd_ = ::open(device_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    return fd_ >= 0;
}

void LinuxSpeaker::setTone(unsigned hz)
{
    if (!available())
        return;
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = static_cast<int>(hz >= 20 && hz <= 5000 ? hz : 0);
    if (::write(fd_, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
        // The device went away (unplugged module): silent from now on until it returns.
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace klom::platform
