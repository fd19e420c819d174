#pragma once
// Local time and timers. Every timer of the program is made here, so tests drive time.
#include <cstdint>
#include <functional>
#include <memory>

namespace klom::platform {

// A timer as the windows use it: an interval and an enabled flag. Changing either restarts
// the count. An interval of 0 or less never fires.
class ITimer {
public:
    virtual ~ITimer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual void setOnTimer(std::function<void()> handler) = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    // Local date-time: days since 30 December 1899, the time of day as the fraction.
    virtual double now() = 0;
    // Coordinated universal time in the same form: a change of the zone's offset (summer
    // time) moves now() but not this; a step of the clock moves both.
    virtual double nowUtc() = 0;
    // Milliseconds since an arbitrary start; never wraps. It stands still while the machine
    // sleeps, and so do the timers.
    virtual std::int64_t tickMs() = 0;
    // Milliseconds since an arbitrary start that go on while the machine sleeps; never wraps.
    virtual std::int64_t bootTickMs() = 0;
    virtual std::unique_ptr<ITimer> createTimer() = 0;
    // Blocks for the given time (used only where the program must wait, e.g. a speaker note).
    virtual void sleepMs(int ms) = 0;
};

} // namespace klom::platform
