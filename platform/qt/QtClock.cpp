/*
 * Supplies the time as day numbers with the time of day as the fraction, steady millisecond
 * counters, a blocking sleep and repeating timers. Each timer wraps a QTimer that runs only while
 * it is enabled and has a positive interval, and either setter re-evaluates that. Ticks arrive
 * through the event loop of the thread that created the timer, so a blocked loop delays them.
 */
#include "platform/qt/QtClock.h"

#include "platform/Services.h"

#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <exception>
#include <thread>
#include <time.h>

namespace klom::qtplatform {

namespace {

class QtTimer : public platform::ITimer {
public:
    QtTimer()
    {
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void setInterval(int ms) override
    {
        // Setting the same value again leaves a running period alone; a new value on a running
        // timer starts the period afresh.
        if (ms == interval_)
            return;
        interval_ = ms;
        update();
    }
    int interval() const override { return interval_; }
    void setEnabled(bool on) override
    {
        if (on == enabled_)
            return;
        enabled_ = on;
        update();
    }
    bool enabled() const override { return enabled_; }
    void setOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    void update()
    {
        // An interval of 0 or less never fires (QTimer would fire on every loop pass).
        if (enabled_ && interval_ > 0)
            timer_.start(interval_);
        else
            timer_.stop();
    }
    void fire()
    {
        // A handler still running (inside a nested message loop) is not entered again.
        if (busy_ || !handler_)
            return;
        busy_ = true;
        try {
            // Calls a copy, since the handler may call setOnTimer() and replace the function that
            // is still running.
            auto handler = handler_;
            handler();
        } catch (const std::exception& e) {
            // Cleared on the failure path too; left set, it would keep the handler from being
            // called again.
            busy_ = false;
            platform::ReportFatal(e.what());
            return;
        }
        busy_ = false;
    }

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
    bool busy_ = false;
    std::function<void()> handler_;
};

} // namespace

double QtClock::now()
{
    // Read once, so that date and time belong to the same moment around midnight. 1 January 1900,
    // 18:00 gives 2.75.
    const QDateTime local = QDateTime::currentDateTime();
    static const QDate epoch(1899, 12, 30);
    return static_cast<double>(epoch.daysTo(local.date())) +
           static_cast<double>(local.time().msecsSinceStartOfDay()) / 86400000.0;
}

double QtClock::nowUtc()
{
    // Days since 30 December 1899, which lies 25569 days before the Unix epoch.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return 25569.0 + static_cast<double>(ms) / 86400000.0;
}

std::int64_t QtClock::tickMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t QtClock::bootTickMs()
{
    timespec ts{};
    // Unlike CLOCK_MONOTONIC, this clock also advances while the machine is suspended.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::unique_ptr<platform::ITimer> QtClock::createTimer()
{
    return std::make_unique<QtTimer>();
}

void QtClock::sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace klom::qtplatform
