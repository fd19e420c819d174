// Prints how long the cost engine takes for a running call: one computation from cold
// (nothing kept) for calls of 1 hour, 24 hours and 5 days, and one continued computation
// two seconds later, as the cost timer asks for it. Each figure is the median of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/Services.h"
#include "platform/fake/FakeLocale.h"
#include "untCost.h"
#include "untTables.h"
#include "untText.h"

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double Microseconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

} // namespace

int main()
{
    klom::fake::FakeLocale locale;
    klom::platform::services().locale = &locale;

    // A weekday day rate, an evening rate over midnight, a weekend rate, and the further
    // details a provider's tariff typically has.
    ClearCostingEntries();
    const int weekdays = 2 | 4 | 8 | 16 | 32;
    CostingEntries[1] = {"isp1", EncodeTime(8, 0, 0, 0), EncodeTime(17, 59, 59, 0), weekdays, 0.0395, 0};
    CostingEntries[2] = {"isp1", EncodeTime(18, 0, 0, 0), EncodeTime(7, 59, 59, 0), weekdays, 0.0165, 0};
    CostingEntries[3] = {"Default", 0.0, EncodeTime(23, 59, 59, 0), 1 | 64, 0.0085, 0};
    ClearFurtherDetailEntries();
    FurtherDetailEntries[1] = {"Default", "Minimum Charge", "0.05"};
    FurtherDetailEntries[2] = {"Default", "Connection Charge", "0.03"};
    FurtherDetailEntries[3] = {"Default", "Discount (%)", "10"};

    const double start = EncodeDate(2001, 6, 1) + EncodeTime(17, 30, 0, 0);
    const double second = 1.0 / 86400.0;
    struct Length {
        const char* name;
        double days;
    } lengths[] = {{"1 hour", 1.0 / 24.0}, {"24 hours", 1.0}, {"5 days", 5.0}};

    std::printf("%-10s %16s %22s\n", "call", "cold (ms)", "continued +2 s (us)");
    for (const Length& l : lengths) {
        std::vector<double> cold, continued;
        for (int run = 0; run < 9; ++run) {
            typCostResult r;
            ResetCostEngine();
            cold.push_back(Microseconds([&] { CalculateCost("isp1", r, start, start + l.days); }));
            continued.push_back(
                Microseconds([&] { CalculateCost("isp1", r, start, start + l.days + 2 * second); }));
        }
        std::printf("%-10s %16.3f %22.2f\n", l.name, Median(cold) / 1000.0, Median(continued));
    }
    return 0;
}
