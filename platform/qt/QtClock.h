#pragma once
// The real clock: local time, CLOCK_MONOTONIC milliseconds and QTimer-based timers.
#include "platform/Clock.h"

namespace klom::qtplatform {

class QtClock : public platform::IClock {
public:
    double now() override;
    double nowUtc() override;
    std::int64_t tickMs() override;
    std::int64_t bootTickMs() override; // CLOCK_BOOTTIME
    std::unique_ptr<platform::ITimer> createTimer() override;
    void sleepMs(int ms) override;
};

} // namespace klom::qtplatform
