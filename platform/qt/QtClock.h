#pragma once
// The real clock: local time, CLOCK_MONOTONIC milliseconds and QTimer-based timers.
#include "platform/Clock.h"

namespace klom::qtplatform {

class QtClock : public platform::IClock {
public:
    double now() override;
    std::int64_t tickMs() override;
    std::unique_ptr<platform::ITimer> createTimer() override;
    void sleepMs(int ms) override;
};

} // namespace klom::qtplatform
