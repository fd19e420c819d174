#include "untCost.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/Services.h"
#include "untReset.h"
#include "untTables.h"
#include "untText.h"

// The call's times advance in x87 extended precision and are stored back as doubles after
// each step; the figures the users know depend on that rounding.
static_assert(std::numeric_limits<long double>::digits == 64, "pricing needs x87 extended precision");

namespace {

// A little less than one minute and one second as fractions of a day, as the program always
// had them; held in extended precision.
constexpr long double kFreeMinuteDays = 0.0006944444442L;
constexpr long double kSecondDays = 0.00001157407407L;

// The next second of a call: the addition in extended precision, the result a double.
double NextSecond(double t)
{
    return static_cast<double>(static_cast<long double>(t) + kSecondDays);
}

// The first moment the call is charged: after the free minutes of the band in force at start.
double FirstChargedMoment(const std::string& name, double start)
{
    const long double free = static_cast<long double>(GetFreeMinutes(name, start)) * kFreeMinuteDays;
    return static_cast<double>(static_cast<long double>(start) + free);
}

// 23:59:59 and 00:00:00 as the program reads them with the locale's time separator; a band
// over midnight runs to the first and from the second.
struct MidnightTimes {
    double endOfDay = 0.0;
    double startOfDay = 0.0;
};

MidnightTimes GetMidnightTimes()
{
    const std::string& sep = klom::platform::services().locale->info().timeSeparator;
    return {StrToTime("23" + sep + "59" + sep + "59"), StrToTime("00" + sep + "00" + sep + "00")};
}

// The whole days of a date-time (towards zero), its weekday bit (Sunday 1 ... Saturday 64)
// and the time of day (the date-time minus its whole days).
struct DayAndTime {
    double day = 0.0;
    int dayBit = 0;
    double time = 0.0;
};

DayAndTime SplitDay(double when)
{
    DayAndTime d;
    d.day = std::trunc(when);
    d.time = when - d.day;
    if (std::isfinite(d.day)) {
        // Day 0, 30 December 1899, was a Saturday.
        const int r = static_cast<int>(std::fmod(d.day, 7.0));
        d.dayBit = 1 << (((r + 6) % 7 + 7) % 7);
    }
    return d;
}

bool IsFreeBand(const typCostingInformation& band)
{
    return band.ChargePerMin == -1.0;
}

bool BandIsFor(const typCostingInformation& band, const std::string& name)
{
    return band.Connectoid_Name == name || band.Connectoid_Name == "Default";
}

// Whether a band's times cover t, both bounds inclusive.
bool CoversTime(double startTime, double finishTime, double t, const MidnightTimes& midnight)
{
    if (startTime <= finishTime)
        return startTime <= t && t <= finishTime;
    return (startTime <= t && t <= midnight.endOfDay) || (midnight.startOfDay <= t && t <= finishTime);
}

// The band lookup: the value of the first band in force whose value is not 0, else 0.
template <typename Value> auto LookUpBand(const std::string& name, double when, Value value)
{
    const MidnightTimes midnight = GetMidnightTimes();
    const DayAndTime d = SplitDay(when);
    decltype(value(CostingEntries[1])) found = 0;
    for (int i = 1; i <= typCostingTable::Capacity && found == 0; ++i) {
        const typCostingInformation& band = CostingEntries[i];
        if (IsFreeBand(band) || !BandIsFor(band, name) || (band.Days & d.dayBit) == 0)
            continue;
        if (CoversTime(band.StartTime, band.FinishTime, d.time, midnight))
            found = value(band);
    }
    return found;
}

// The further-detail lookup: the first entry for name or "Default" with the option's text,
// up to the first free slot.
const typCostingFurtherDetailInformation* FindFurtherDetail(const std::string& name, std::string_view option)
{
    for (int i = 1; i <= typFurtherDetailTable::Capacity; ++i) {
        const typCostingFurtherDetailInformation& entry = FurtherDetailEntries[i];
        if (entry.Value.empty())
            return nullptr;
        if ((entry.Connectoid_Name == name || entry.Connectoid_Name == "Default") && entry.Option == option)
            return &entry;
    }
    return nullptr;
}

double FurtherDetailNumber(const std::string& name, std::string_view option)
{
    const auto* entry = FindFurtherDetail(name, option);
    if (!entry || !IsValidNumber(entry->Value))
        return 0.0;
    return StrToFloatLocal(entry->Value);
}

bool FurtherDetailSwitch(const std::string& name, std::string_view option)
{
    const auto* entry = FindFurtherDetail(name, option);
    return entry && entry->Value == "Yes";
}

// What the per-second walk gives: the sum of the charges and whether a second was charged.
struct ChargedSeconds {
    double sum = 0.0;
    bool charged = false;
};

// The figures of a call once its first charged moment is known; walk(t, finish) charges the
// seconds from t and must give what the plain walk gives.
template <typename Walk>
void PriceCall(const std::string& name, typCostResult& R, double start, double finish, Walk walk)
{
    const double f = 1.0 - GetDiscountPercent(name) / 100.0;
    const double minimum = GetMinimumCharge(name);
    const double connection = GetConnectionCharge(name);
    const double maximum = GetMaximumCharge(name);

    const double t = FirstChargedMoment(name, start);
    if (t == finish) {
        // The free minutes end exactly at the finish: the minimum charge stands alone, and the
        // two flags are left as the caller had them.
        R.Cost_Excluding_Discount = minimum;
        R.Cost_Including_Discount = IsDiscountOnMinimumCharge(name) ? minimum * f : minimum;
    } else {
        const ChargedSeconds walked = walk(t, finish);
        R.Per_Second_Charged = walked.charged;
        R.Cost_Excluding_Discount = walked.sum;
        R.Cost_Including_Discount = f * walked.sum;
        if (minimum > R.Cost_Excluding_Discount) {
            R.Minimum_Charge_Applied = true;
            // A call that ends inside its free minutes is charged nothing, minimum included.
            if (walked.charged) {
                R.Cost_Excluding_Discount = minimum;
                R.Cost_Including_Discount = f * minimum;
            }
        } else {
            R.Minimum_Charge_Applied = false;
        }
        // The discounted cost never falls below an undiscounted minimum charge.
        if (walked.charged && !IsDiscountOnMinimumCharge(name) && minimum > R.Cost_Including_Discount)
            R.Cost_Including_Discount = minimum;
    }

    R.Cost_Excluding_Discount = R.Cost_Excluding_Discount + connection;
    R.Cost_Including_Discount =
        R.Cost_Including_Discount + (IsDiscountOnConnectionCharge(name) ? connection * f : connection);

    R.Maximum_Charge_Applied = false;
    if (maximum > 0 && maximum < R.Cost_Excluding_Discount) {
        R.Maximum_Charge_Applied = true;
        R.Cost_Excluding_Discount = maximum;
        R.Cost_Including_Discount = IsDiscountOnMaximumCharge(name) ? maximum * f : maximum;
    }
}

// ---- The kept walk ----
//
// The rate of a second depends only on its day and on where its time of day lies among the
// band times in force that day. Between two neighbouring band times (exclusive) every
// lookup gives the same answer, so the walk looks the bands up only when a second leaves the
// stretch of the day it was last found in; in between each second costs one extended
// addition, one subtraction, two comparisons and one addition to the sum.

struct CompiledBand {
    double startTime;
    double finishTime;
    std::int32_t days;
    double chargePerMin; // decides whether the scan goes on (0 does)
    double perSecond;    // chargePerMin / 60.0, what GetChargePerSecond gives
};

class Walker {
public:
    Walker() = default;
    Walker(const std::string& name, const MidnightTimes& midnight) : midnight_(midnight)
    {
        for (const typCostingInformation& band : CostingEntries)
            if (!IsFreeBand(band) && BandIsFor(band, name))
                bands_.push_back({band.StartTime, band.FinishTime, band.Days, band.ChargePerMin,
                                  band.ChargePerMin / 60.0});
    }

    // The stretch of a day in which the rate stays as it is: t's rate is `rate` when
    // low < t - day < high.
    struct Stretch {
        double day, low, high, rate;
    };
    Stretch stretch() const { return {day_, low_, high_, rate_}; }

    // GetChargePerSecond for the walk's name at t.
    double perSecondAt(double t)
    {
        const double time = t - day_;
        if (time > low_ && time < high_)
            return rate_;
        return lookUp(t);
    }

private:
    double lookUp(double t)
    {
        const DayAndTime d = SplitDay(t);
        if (!(d.day == day_) || dayBit_ != d.dayBit)
            startDay(d);
        rate_ = 0.0;
        double found = 0.0;
        for (const CompiledBand& band : active_) {
            if (found != 0)
                break;
            if (CoversTime(band.startTime, band.finishTime, d.time, midnight_)) {
                found = band.chargePerMin;
                rate_ = band.perSecond;
            }
        }
        // The stretch of the day around t in which no band time lies; none when t sits on a
        // band time or before 1899, where whole days count towards zero.
        low_ = high_ = 0.0;
        if (t >= 0 && std::isfinite(t)) {
            low_ = -std::numeric_limits<double>::infinity();
            high_ = 1.0;
            for (double edge : edges_) {
                if (edge < d.time)
                    low_ = std::max(low_, edge);
                else if (edge > d.time)
                    high_ = std::min(high_, edge);
                else if (edge == d.time) {
                    low_ = high_ = 0.0;
                    break;
                }
            }
        }
        return rate_;
    }

    void startDay(const DayAndTime& d)
    {
        day_ = d.day;
        dayBit_ = d.dayBit;
        active_.clear();
        edges_.clear();
        for (const CompiledBand& band : bands_) {
            if ((band.days & d.dayBit) == 0)
                continue;
            active_.push_back(band);
            edges_.insert(edges_.end(), {band.startTime, band.finishTime});
            if (band.startTime > band.finishTime)
                edges_.insert(edges_.end(), {midnight_.endOfDay, midnight_.startOfDay});
        }
    }

    MidnightTimes midnight_;
    std::vector<CompiledBand> bands_;
    std::vector<CompiledBand> active_; // the bands of the current day
    std::vector<double> edges_;
    double day_ = std::numeric_limits<double>::quiet_NaN();
    int dayBit_ = 0;
    double low_ = 0.0, high_ = 0.0, rate_ = 0.0;
};

bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameBand(const typCostingInformation& a, const typCostingInformation& b)
{
    return a.Connectoid_Name == b.Connectoid_Name && SameBits(a.StartTime, b.StartTime) &&
           SameBits(a.FinishTime, b.FinishTime) && a.Days == b.Days &&
           SameBits(a.ChargePerMin, b.ChargePerMin) && a.FreeMinutes == b.FreeMinutes;
}

// The seconds of a walk. Within one binade of doubles every step is the same multiple of the
// binade's spacing u: the extended sum t + K rounds the same way for every t there (t's low
// eleven extended bits are zero, so a tie is decided by K's bits alone), and the rounding
// back to a double then adds the same count of u, unless the extended increment lies exactly
// half way between two multiples of u, where the tie would depend on t. So, away from the
// binade's end and from that tie, t + delta is NextSecond(t), exactly, in plain doubles.
class SecondSteps {
public:
    // next(t) is t + delta() while t < limit().
    double delta() const { return delta_; }
    double limit() const { return limit_; }

    double next(double t)
    {
        if (t < limit_)
            return t + delta_;
        const double r = NextSecond(t);
        limit_ = -std::numeric_limits<double>::infinity();
        int exponent = 0;
        if (std::isfinite(t) && t > 0 && std::frexp(t, &exponent) >= 0.5 && exponent > -1000) {
            // t lies in [2^(exponent-1), 2^exponent), where doubles are u apart.
            const long double u = std::ldexp(1.0L, exponent - 53);
            const long double increment =
                (static_cast<long double>(t) + kSecondDays) - static_cast<long double>(t);
            const long double inUnits = increment / u;
            const bool tie = inUnits - std::floor(inUnits) == 0.5L;
            const double top = std::ldexp(1.0, exponent);
            if (!tie && r < top) {
                delta_ = r - t;
                limit_ = top - 4 * delta_;
            }
        }
        return r;
    }

private:
    double delta_ = 0.0;
    double limit_ = -std::numeric_limits<double>::infinity();
};

// One call walked so far: everything charged up to `lastCharged`, the next second at `next`.
struct KeptWalk {
    bool used = false;
    std::string name;
    double start = 0.0;
    double first = 0.0; // the first charged moment
    double next = 0.0;
    double lastCharged = 0.0;
    ChargedSeconds walked;
    Walker walker;
    SecondSteps steps;
    std::uint64_t lastUse = 0;
};

// A few calls, so that the running call and a call entered in the logs window do not drive
// each other out.
struct KeptWalks {
    typCostingTable bands;
    MidnightTimes midnight;
    std::array<KeptWalk, 4> walks;
    std::uint64_t uses = 0;

    // Forgets every walk unless the bands and midnight times are those the walks were made with.
    void checkTables(const MidnightTimes& now)
    {
        bool same =
            SameBits(now.endOfDay, midnight.endOfDay) && SameBits(now.startOfDay, midnight.startOfDay);
        for (int i = 1; same && i <= typCostingTable::Capacity; ++i)
            same = SameBand(bands[i], CostingEntries[i]);
        if (same)
            return;
        bands = CostingEntries;
        midnight = now;
        for (KeptWalk& w : walks)
            w.used = false;
    }

    KeptWalk& find(const std::string& name, double start, double first, double finish)
    {
        ++uses;
        for (KeptWalk& w : walks)
            if (w.used && w.name == name && SameBits(w.start, start) && SameBits(w.first, first) &&
                (!w.walked.charged || finish >= w.lastCharged)) {
                w.lastUse = uses;
                return w;
            }
        KeptWalk& w = *std::min_element(walks.begin(), walks.end(), [](const KeptWalk& a, const KeptWalk& b) {
            return !a.used ? b.used : (b.used && a.lastUse < b.lastUse);
        });
        w = KeptWalk{};
        w.used = true;
        w.name = name;
        w.start = start;
        w.first = first;
        w.next = first;
        w.walker = Walker(name, midnight);
        w.lastUse = uses;
        return w;
    }
};

KeptWalks& Kept()
{
    static KeptWalks kept;
    return kept;
}

const bool registered = RegisterGlobalReset([] { ResetCostEngine(); });

} // namespace

double GetChargePerSecond(const std::string& Name, double When)
{
    return LookUpBand(Name, When, [](const typCostingInformation& b) { return b.ChargePerMin; }) / 60.0;
}

std::int32_t GetFreeMinutes(const std::string& Name, double When)
{
    return LookUpBand(Name, When, [](const typCostingInformation& b) { return b.FreeMinutes; });
}

double GetMinimumCharge(const std::string& Name)
{
    return FurtherDetailNumber(Name, OptionMinimumCharge);
}

double GetConnectionCharge(const std::string& Name)
{
    return FurtherDetailNumber(Name, OptionConnectionCharge);
}

double GetMaximumCharge(const std::string& Name)
{
    return FurtherDetailNumber(Name, OptionMaximumCharge);
}

double GetDiscountPercent(const std::string& Name)
{
    return FurtherDetailNumber(Name, OptionDiscountPercent);
}

double GetHandshakingAdjustment(const std::string& Name)
{
    return FurtherDetailNumber(Name, OptionHandshakingAdjustment);
}

bool IsDiscountOnMinimumCharge(const std::string& Name)
{
    return FurtherDetailSwitch(Name, OptionDiscountOnMinimumCharge);
}

bool IsDiscountOnMaximumCharge(const std::string& Name)
{
    return FurtherDetailSwitch(Name, OptionDiscountOnMaximumCharge);
}

bool IsDiscountOnConnectionCharge(const std::string& Name)
{
    return FurtherDetailSwitch(Name, OptionDiscountOnConnectionCharge);
}

void CalculateCostPlain(const std::string& Name, typCostResult& R, double Start, double Finish)
{
    PriceCall(Name, R, Start, Finish, [&Name](double t, double finish) {
        ChargedSeconds walked;
        while (t <= finish) {
            walked.charged = true;
            t = NextSecond(t);
            walked.sum = walked.sum + GetChargePerSecond(Name, t);
        }
        return walked;
    });
}

void CalculateCost(const std::string& Name, typCostResult& R, double Start, double Finish)
{
    PriceCall(Name, R, Start, Finish, [&](double first, double finish) {
        KeptWalks& kept = Kept();
        kept.checkTables(GetMidnightTimes());
        KeptWalk& w = kept.find(Name, Start, first, finish);
        double t = w.next;
        double sum = w.walked.sum;
        bool charged = w.walked.charged;
        double lastCharged = w.lastCharged;
        while (t <= finish) {
            // The seconds that stay in the binade and in the stretch of the day: plain
            // additions, all in registers.
            const double delta = w.steps.delta(), limit = w.steps.limit();
            const Walker::Stretch s = w.walker.stretch();
            while (t <= finish && t < limit) {
                const double next = t + delta;
                const double time = next - s.day;
                if (!(time > s.low && time < s.high))
                    break;
                charged = true;
                lastCharged = t;
                t = next;
                sum = sum + s.rate;
            }
            if (!(t <= finish))
                break;
            // A second that leaves either: by the full rules.
            charged = true;
            lastCharged = t;
            t = w.steps.next(t);
            sum = sum + w.walker.perSecondAt(t);
        }
        w.next = t;
        w.walked = {sum, charged};
        w.lastCharged = lastCharged;
        return w.walked;
    });
}

void ResetCostEngine()
{
    Kept() = KeptWalks{};
}
