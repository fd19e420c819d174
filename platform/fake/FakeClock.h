#pragma once
// A clock that tests drive: advance(ms) fires every timer that falls due, in time order,
// and never re-enters a timer whose handler is still running (as a nested message loop
// would not either). It also models what the wall clock does besides: the machine asleep
// (suspend), a change of the zone's offset (summer time) and a step of the clock.
#include "platform/Clock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace klom::fake {

class FakeClock : public platform::IClock {
public:
    // 1 June 2001, 12:00:00 (a Friday): days since 30 December 1899.
    static constexpr double kDefaultNow = 37043.5;

    FakeClock() = default;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    ~FakeClock() override
    {
        for (Timer* t : timers_)
            t->clock_ = nullptr;
    }

    // Local time: the time in UTC plus the zone's offset (0 unless a test sets one).
    double now() override { return nowUtc() + static_cast<double>(offsetSeconds_) / 86400.0; }
    double nowUtc() override { return start_ + static_cast<double>(bootTickMs() - startTick_) / 86400000.0; }
    std::int64_t tickMs() override { return tick_; }
    std::int64_t bootTickMs() override { return tick_ + asleepMs_; }
    std::unique_ptr<platform::ITimer> createTimer() override
    {
        auto timer = std::make_unique<Timer>(this, nextSerial_++);
        timers_.push_back(timer.get());
        return timer;
    }
    // A blocking wait moves time on, firing nothing (the thread is busy).
    void sleepMs(int ms) override
    {
        sleptMs += ms;
        tick_ += std::max(ms, 0);
    }

    // Sets the local date-time from now on: a step of the clock (the time in UTC jumps with
    // it), the zone's offset unchanged.
    void setNow(double dateTime)
    {
        start_ = dateTime - static_cast<double>(offsetSeconds_) / 86400.0;
        startTick_ = bootTickMs();
    }
    void setTick(std::int64_t tick)
    {
        start_ = nowUtc();
        tick_ = tick;
        startTick_ = bootTickMs();
    }
    // The zone changes its offset from UTC (summer time begins or ends): the local time jumps
    // by the change while the time in UTC goes on.
    void setUtcOffset(int seconds) { offsetSeconds_ = seconds; }
    int utcOffset() const { return offsetSeconds_; }
    // The machine sleeps for ms: the wall clock and the boot-time tick go on, the tick and
    // therefore every timer stand still (a timer due falls due that much later).
    void suspend(std::int64_t ms) { asleepMs_ += std::max<std::int64_t>(ms, 0); }

    // Moves time on by ms, firing due timers in order of their due time (creation order
    // on ties). A handler may call advance() itself (a nested loop).
    void advance(std::int64_t ms)
    {
        const std::int64_t target = tick_ + std::max<std::int64_t>(ms, 0);
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : timers_) {
                if (!t->running() || t->busy_ || t->due_ > target)
                    continue;
                if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->serial_ < next->serial_))
                    next = t;
            }
            if (!next)
                break;
            tick_ = std::max(tick_, next->due_);
            next->due_ = tick_ + next->interval_;
            fire(next);
        }
        tick_ = std::max(tick_, target);
    }

    // Number of timers that are enabled with an interval above 0 (would wake the program).
    int activeTimers() const
    {
        return static_cast<int>(
            std::count_if(timers_.begin(), timers_.end(), [](Timer* t) { return t->running(); }));
    }

    std::int64_t sleptMs = 0;

private:
    class Timer : public platform::ITimer {
    public:
        Timer(FakeClock* clock, std::uint64_t serial) : clock_(clock), serial_(serial) {}
        ~Timer() override
        {
            if (clock_)
                clock_->remove(this);
            if (alive_)
                *alive_ = false;
        }
        // As with the windows' timers, setting the same value again changes nothing.
        void setInterval(int ms) override
        {
            if (ms == interval_)
                return;
            interval_ = ms;
            restart();
        }
        int interval() const override { return interval_; }
        void setEnabled(bool on) override
        {
            if (on == enabled_)
                return;
            enabled_ = on;
            restart();
        }
        bool enabled() const override { return enabled_; }
        void setOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }
        bool running() const { return enabled_ && interval_ > 0 && clock_; }

    private:
        friend class FakeClock;
        void restart()
        {
            if (clock_)
                due_ = clock_->tick_ + interval_;
        }
        FakeClock* clock_;
        std::uint64_t serial_;
        int interval_ = 0;
        bool enabled_ = false;
        bool busy_ = false;
        std::int64_t due_ = 0;
        std::function<void()> handler_;
        std::shared_ptr<bool> alive_;
    };

    void fire(Timer* t)
    {
        if (!t->handler_)
            return;
        // The handler may destroy its own timer; keep the handler and a liveness flag.
        auto alive = std::make_shared<bool>(true);
        t->alive_ = alive;
        t->busy_ = true;
        auto handler = t->handler_;
        handler();
        if (*alive) {
            t->busy_ = false;
            t->alive_.reset();
        }
    }
    void remove(Timer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }

    double start_ = kDefaultNow; // UTC at the boot-time tick startTick_
    std::int64_t tick_ = 10'000'000;
    std::int64_t startTick_ = 10'000'000;
    std::int64_t asleepMs_ = 0; // the boot-time tick is ahead of the tick by this
    int offsetSeconds_ = 0;
    std::uint64_t nextSerial_ = 0;
    std::vector<Timer*> timers_;
};

} // namespace klom::fake
