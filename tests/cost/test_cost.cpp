/*
 * Checks what calls cost, from the lookup of a single band up to calls of several days. The prices
 * come from two shared tables, CostingEntries and FurtherDetailEntries, which SetBands and
 * SetDetails clear and refill before a price is asked for. Priced runs CalculateCost and
 * CalculateCostPlain from the same record and demands equal bits, so the engine is held to the
 * plain walk as well as to the expected figures. A cost is a long sum of rounded doubles, so the
 * number and order of the additions show in its last digits. The later tests change the tables,
 * the call and its finish between prices, so that figures kept from an earlier price cannot pass
 * unnoticed.
 */
#include "untCost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "KlomTestEnv.h"
#include "untTables.h"
#include "untText.h"

namespace {

using klom::test::KlomTest;

// One bit for each weekday, so a band's days are combined with |: Weekdays is 2 + 4 + 8 + 16 + 32
// = 62, and 127 has all seven bits set.
constexpr int Sun = 1, Mon = 2, Tue = 4, Wed = 8, Thu = 16, Fri = 32, Sat = 64;
constexpr int Weekdays = Mon | Tue | Wed | Thu | Fri;
constexpr int EveryDay = 127;

double At(int h, int m, int s)
{
    return EncodeTime(h, m, s, 0);
}

// 1 June 2001 was a Friday.
double Friday(int h, int m, int s, int ms = 0)
{
    // Date and time share one double, so the time of day is rounded more coarsely here than in
    // At(): the fraction of Friday(8, 0, 0) need not equal At(8, 0, 0).
    return EncodeDate(2001, 6, 1) + EncodeTime(h, m, s, ms);
}

double Seconds(double n)
{
    return n / 86400.0;
}

struct Band {
    std::string name;
    double start, finish;
    int days;
    double perMin;
    int freeMinutes = 0;
};

struct Detail {
    std::string option;
    std::string value;
};

void SetBands(const std::vector<Band>& bands)
{
    ClearCostingEntries();
    // Slots count from 1; the tests that write to CostingEntries[1] directly rely on the first
    // band being there. The caller keeps the list within the table.
    int slot = 1;
    for (const Band& b : bands)
        CostingEntries[slot++] = {b.name, b.start, b.finish, b.days, b.perMin, b.freeMinutes};
}

void SetDetails(const std::vector<Detail>& details)
{
    // The entries go in under Default, which serves a call by isp1 as well. The values must not be
    // empty: an empty one makes a free slot, and unlike the free slots among the bands it ends the
    // reading.
    ClearFurtherDetailEntries();
    int slot = 1;
    for (const Detail& d : details)
        FurtherDetailEntries[slot++] = {"Default", d.option, d.value};
}

// Stricter than ==: it tells 0.0 from -0.0, and it lets a NaN equal itself when the bits agree.
std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

// The engine's result and the plain walk's, both from the same seeded record.
typCostResult Priced(const std::string& name, double start, double finish, typCostResult seed = {})
{
    // Both need the same seed, because a price may leave flags as it found them; different seeds
    // would then look like a difference between the two walks.
    typCostResult fast = seed, plain = seed;
    CalculateCost(name, fast, start, finish);
    CalculateCostPlain(name, plain, start, finish);
    EXPECT_EQ(Bits(fast.Cost_Including_Discount), Bits(plain.Cost_Including_Discount));
    EXPECT_EQ(Bits(fast.Cost_Excluding_Discount), Bits(plain.Cost_Excluding_Discount));
    EXPECT_EQ(fast.Minimum_Charge_Applied, plain.Minimum_Charge_Applied);
    EXPECT_EQ(fast.Per_Second_Charged, plain.Per_Second_Charged);
    EXPECT_EQ(fast.Maximum_Charge_Applied, plain.Maximum_Charge_Applied);
    return fast;
}

// Sum of n seconds at one rate, in the order the engine adds them.
double SumOf(int n, double perMin)
{
    // Each addition is rounded, so n * perMin / 60 could differ in the last bits.
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum = sum + perMin / 60.0;
    return sum;
}

// ---- Band lookup ----

TEST_F(KlomTest, BandLookupFollowsWeekdayTimesAndTableOrder)
{
    // The order of the two weekend bands matters. For isp3, which has no band of its own, the rate
    // lookup passes over the first one's 0.0 and gives 0.3 / 60, while the lookup of free minutes
    // stops at its 7.
    SetBands({
        {"isp1", At(22, 0, 0), At(6, 0, 0), EveryDay, 0.6, 3}, // over midnight
        {"isp1", At(8, 0, 0), At(8, 0, 0), EveryDay, 1.2},     // one moment only
        {"Default", At(0, 0, 0), At(23, 59, 59), Sat | Sun, 0.0, 7},
        {"Default", At(0, 0, 0), At(23, 59, 59), Sat | Sun, 0.3},
        {"isp2", At(0, 0, 0), At(23, 59, 59), EveryDay, 2.4},
    });
    const double fri = EncodeDate(2001, 6, 1), sat = fri + 1;
    struct Case {
        const char* what;
        std::string name;
        // Either a date plus a time or a bare time, which means day 0. That day is a Saturday, so
        // the weekend bands are in force on it.
        double when;
        double perSecond;
        int freeMinutes;
    } cases[] = {
        {"over midnight, before it", "isp1", fri + At(23, 30, 0), 0.6 / 60.0, 3},
        {"over midnight, after it", "isp1", fri + At(3, 0, 0), 0.6 / 60.0, 3},
        {"over midnight, not at noon", "isp1", fri + At(12, 0, 0), 0.0, 0},
        // Day 0 holds the times of day exactly: a band's first and last moments are its own.
        {"over midnight, at its first moment", "isp1", At(22, 0, 0), 0.6 / 60.0, 3},
        {"over midnight, a second before it: the weekend band", "isp1", At(21, 59, 59), 0.3 / 60.0, 7},
        {"over midnight, at midnight", "isp1", At(0, 0, 0), 0.6 / 60.0, 3},
        {"over midnight, at its last moment", "isp1", At(6, 0, 0), 0.6 / 60.0, 3},
        {"over midnight, a second after it: the weekend band", "isp1", At(6, 0, 1), 0.3 / 60.0, 7},
        // On day 0 (a Saturday) the time of day is exactly the band's; a later date cannot hold
        // 08:00:00 exactly, so there such a band covers no moment at all. Its free minutes of 0
        // let the scan go on to the weekend band's: the two lookups are independent.
        {"a band of one moment, at it", "isp1", At(8, 0, 0), 1.2 / 60.0, 7},
        {"a band of one moment, a second later", "isp1", At(8, 0, 1), 0.3 / 60.0, 7},
        {"a band of one moment, on a later date", "isp1", fri + At(8, 0, 0), 0.0, 0},
        {"a zero rate does not end the scan; its free minutes count", "isp3", sat + At(12, 0, 0), 0.3 / 60.0,
         7},
        {"the weekend bands are not in force on a Friday", "isp3", fri + At(12, 0, 0), 0.0, 0},
        {"another entry's band is not used", "isp3", fri + At(23, 30, 0), 0.0, 0},
        {"names compare exactly", "ISP2", fri + At(12, 0, 0), 0.0, 0},
        {"the last second of the day lies in no band ending 23:59:59", "isp3",
         sat + At(23, 59, 59) + Seconds(0.5), 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exact equality works because the expected rates are written as the same division by 60.
        EXPECT_EQ(GetChargePerSecond(c.name, c.when), c.perSecond);
        EXPECT_EQ(GetFreeMinutes(c.name, c.when), c.freeMinutes);
    }
}

TEST_F(KlomTest, FreeSlotsAreSkippedNotTakenForTheEnd)
{
    // A rate of -1 marks a free slot. That band's name, days and times would match, so 0.06 / 60
    // shows that the scan went past it.
    SetBands(
        {{"Default", 0.0, At(23, 59, 59), EveryDay, -1.0}, {"Default", 0.0, At(23, 59, 59), EveryDay, 0.06}});
    EXPECT_EQ(GetChargePerSecond("isp1", Friday(12, 0, 0)), 0.06 / 60.0);
}

// ---- Further details ----

TEST_F(KlomTest, FurtherDetailsAreReadByTheirOptionTexts)
{
    ClearFurtherDetailEntries();
    // The first entry with the option wins, whether it is Default's or the connectoid's own: 1.5
    // here hides the 9 in slot 2, and the abc in slot 3 hides the 4 in slot 4.
    FurtherDetailEntries[1] = {"Default", "Minimum Charge", "1,5"};
    FurtherDetailEntries[2] = {"isp1", "Minimum Charge", "9"};
    FurtherDetailEntries[3] = {"isp1", "Connection Charge", "abc"};
    FurtherDetailEntries[4] = {"isp1", "Connection Charge", "4"};
    FurtherDetailEntries[5] = {"isp1", "Maximum Charge", "12.5"};
    FurtherDetailEntries[6] = {"isp1", "Discount (%)", "10"};
    FurtherDetailEntries[7] = {"isp1", "Handshaking Adjustment (seconds)", "3"};
    FurtherDetailEntries[8] = {"isp1", "Apply Discount Percent To Minimum Charge", "Yes"};
    FurtherDetailEntries[9] = {"isp1", "Apply Discount Percent To Maximum Charge", "yes"};
    // Behind a free slot nothing is read.
    FurtherDetailEntries[10] = {"isp1", "Apply Discount Percent To Connection Charge", "Yes"};
    // Emptying the value turns slot 9 into the free slot, which puts slot 10 out of reach although
    // it says Yes.
    FurtherDetailEntries[9].Value.clear();

    EXPECT_EQ(GetMinimumCharge("isp1"), 1.5) << "a Default entry before a named one wins";
    EXPECT_EQ(GetConnectionCharge("isp1"), 0.0) << "a value that is not a number is found and reads 0";
    EXPECT_EQ(GetMaximumCharge("isp1"), 12.5);
    EXPECT_EQ(GetDiscountPercent("isp1"), 10.0);
    EXPECT_EQ(GetHandshakingAdjustment("isp1"), 3.0);
    EXPECT_TRUE(IsDiscountOnMinimumCharge("isp1"));
    EXPECT_FALSE(IsDiscountOnMaximumCharge("isp1"));
    EXPECT_FALSE(IsDiscountOnConnectionCharge("isp1"));
    EXPECT_EQ(GetDiscountPercent("isp2"), 0.0);
    EXPECT_FALSE(IsDiscountOnMinimumCharge("isp2"));
    // With slot 9 filled again its option is found, so the false now comes from the lower-case
    // spelling.
    FurtherDetailEntries[9].Value = "yes";
    EXPECT_FALSE(IsDiscountOnMaximumCharge("isp1")) << "only Yes as written switches on";
}

TEST_F(KlomTest, FurtherDetailNumbersFollowTheLocale)
{
    // In German numbers the full stop groups thousands, yet 0.0395 must not turn into 395; the
    // comma form has to work beside it.
    env.locale.set(klom::fake::FakeLocale::germany());
    SetDetails({{"Minimum Charge", "0.0395"}, {"Connection Charge", "0,25"}});
    EXPECT_EQ(GetMinimumCharge("isp1"), 0.0395);
    EXPECT_EQ(GetConnectionCharge("isp1"), 0.25);
}

// ---- Whole calls ----

struct CallCase {
    const char* what;
    std::vector<Band> bands;
    std::vector<Detail> details;
    double start, finish;
    // The record as it stands before pricing. With start equal to finish both flags set in it
    // survive; with free minutes beyond the finish the minimum flag survives while
    // Per_Second_Charged turns false.
    typCostResult seed;
    double including, excluding;
    bool minimum, perSecond, maximum;
};

TEST_F(KlomTest, CallsArePricedStepByStep)
{
    const double noon = Friday(12, 0, 0);
    const std::vector<Band> flat = {{"Default", 0.0, At(23, 59, 59), EveryDay, 0.6}};
    // A part of a second is charged whole, so the calls of 99.5 seconds cost 100. Ending on a half
    // keeps rounding of the finish from deciding the count.
    const double s100 = SumOf(100, 0.6);
    const typCostResult seeded{0, 0, true, true, false};
    // Two cases need care when changed. With the undiscounted minimum, 100 seconds at 0.03 make
    // 3.00, so the minimum flag stays false, but half of that is 1.50 and is raised to 2.00. The
    // last case works out its finish in long double from minutes of 0.0006944444442 day so that it
    // meets the end of the free time exactly; a finish from Seconds(300) might miss it.
    const std::vector<CallCase> cases = {
        {"no bands: a second costs nothing, then the minimum, discounted, and the connection charge",
         {},
         {{"Minimum Charge", "2"},
          {"Discount (%)", "50"},
          {"Apply Discount Percent To Minimum Charge", "Yes"},
          {"Connection Charge", "0.5"}},
         noon,
         noon + Seconds(1),
         {},
         1.0 + 0.5,
         2.0 + 0.5,
         true,
         true,
         false},
        {"no bands, capped by the maximum",
         {},
         {{"Minimum Charge", "2"}, {"Connection Charge", "0.5"}, {"Maximum Charge", "1"}},
         noon,
         noon + Seconds(1),
         {},
         1.0,
         1.0,
         true,
         true,
         true},
        {"start equals finish: the minimum and connection charge; the flags stay as they were",
         flat,
         {{"Minimum Charge", "2"},
          {"Discount (%)", "10"},
          {"Apply Discount Percent To Minimum Charge", "Yes"},
          {"Connection Charge", "1"}},
         noon,
         noon,
         seeded,
         2.0 * 0.9 + 1.0,
         3.0,
         true,
         true,
         false},
        {"half a second is charged one second at the rate a second after the start",
         {{"Default", 0.0, At(12, 0, 0), EveryDay, 0.6},
          {"Default", At(12, 0, 1), At(23, 59, 59), EveryDay, 6.0}},
         {},
         noon,
         noon + Seconds(0.5),
         {},
         0.1,
         0.1,
         false,
         true,
         false},
        {"07:59:59.5 in a band that changes at 08:00:00: the first second at the new rate",
         {{"Default", 0.0, At(7, 59, 59), Weekdays, 0.6},
          {"Default", At(8, 0, 0), At(17, 59, 59), Weekdays, 6.0}},
         {},
         Friday(7, 59, 59, 500),
         Friday(8, 0, 0),
         {},
         0.1,
         0.1,
         false,
         true,
         false},
        {"a zero band first, 0.06 in the second: 0.001 a second",
         {{"Default", 0.0, At(23, 59, 59), EveryDay, 0.0}, {"Default", 0.0, At(23, 59, 59), EveryDay, 0.06}},
         {},
         noon,
         noon + Seconds(9.5),
         {},
         SumOf(10, 0.06),
         SumOf(10, 0.06),
         false,
         true,
         false},
        {"a maximum of 0 is no cap",
         flat,
         {{"Maximum Charge", "0"}},
         noon,
         noon + Seconds(99.5),
         {},
         s100,
         s100,
         false,
         true,
         false},
        {"discount 10 % with the connection charge discounted",
         flat,
         {{"Discount (%)", "10"},
          {"Connection Charge", "1.00"},
          {"Apply Discount Percent To Connection Charge", "Yes"}},
         noon,
         noon + Seconds(99.5),
         {},
         0.9 * s100 + 1.0 * 0.9,
         s100 + 1.0,
         false,
         true,
         false},
        {"an undiscounted minimum raises the discounted figure",
         {{"Default", 0.0, At(23, 59, 59), EveryDay, 1.8}},
         {{"Minimum Charge", "2.00"},
          {"Apply Discount Percent To Minimum Charge", "No"},
          {"Discount (%)", "50"}},
         noon,
         noon + Seconds(99.5),
         {},
         2.0,
         SumOf(100, 1.8),
         false,
         true,
         false},
        {"a discounted minimum",
         flat,
         {{"Minimum Charge", "5"},
          {"Apply Discount Percent To Minimum Charge", "Yes"},
          {"Discount (%)", "50"}},
         noon,
         noon + Seconds(99.5),
         {},
         2.5,
         5.0,
         true,
         true,
         false},
        {"a maximum compared after the connection charge; its discount switch on",
         flat,
         {{"Connection Charge", "0.5"},
          {"Maximum Charge", "1.2"},
          {"Discount (%)", "25"},
          {"Apply Discount Percent To Maximum Charge", "Yes"}},
         noon,
         noon + Seconds(70),
         {},
         1.2 * 0.75,
         1.2,
         false,
         true,
         true},
        {"free minutes beyond the finish: nothing charged, not even the minimum",
         {{"Default", 0.0, At(23, 59, 59), EveryDay, 0.6, 5}},
         {{"Minimum Charge", "2"}, {"Connection Charge", "0.25"}},
         noon,
         noon + Seconds(200),
         seeded,
         0.25,
         0.25,
         true,
         false,
         false},
        {"free minutes that end exactly at the finish: the minimum as at a start equal to the finish",
         {{"Default", 0.0, At(23, 59, 59), EveryDay, 0.6, 5}},
         {{"Minimum Charge", "2"}},
         noon,
         static_cast<double>(static_cast<long double>(noon) + 5 * 0.0006944444442L),
         {},
         2.0,
         2.0,
         false,
         false,
         false},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetBands(c.bands);
        SetDetails(c.details);
        const typCostResult r = Priced("isp1", c.start, c.finish, c.seed);
        // Allows a few units in the last place, as the expected figures are short formulas and not
        // the engine's own additions. Priced has already compared the two walks bit for bit.
        EXPECT_DOUBLE_EQ(r.Cost_Including_Discount, c.including);
        EXPECT_DOUBLE_EQ(r.Cost_Excluding_Discount, c.excluding);
        EXPECT_EQ(r.Minimum_Charge_Applied, c.minimum);
        EXPECT_EQ(r.Per_Second_Charged, c.perSecond);
        EXPECT_EQ(r.Maximum_Charge_Applied, c.maximum);
    }
}

// ---- Figures of the exact model ----

struct GoldenCase {
    const char* title;
    std::vector<Band> bands;
    std::vector<Detail> details;
    const char* name;
    double start, finish;
    double including, excluding;
    bool minimum, perSecond, maximum;
};

// Built once, on the first call, so references into it stay good for the whole run. The first row
// must remain the five-day call without details, because
// FiveDaysAtOneCentAMinuteFallShortOfSeventyTwo takes it by position.
const std::vector<GoldenCase>& GoldenCases()
{
    static const std::vector<GoldenCase> cases = {
#include "golden_cost.inc"
    };
    return cases;
}

TEST_F(KlomTest, LongCallsGiveTheExactModelsFiguresBitForBit)
{
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.title);
        SetBands(c.bands);
        SetDetails(c.details);
        const typCostResult r = Priced(c.name, c.start, c.finish);
        EXPECT_EQ(Bits(r.Cost_Including_Discount), Bits(c.including)) << r.Cost_Including_Discount;
        EXPECT_EQ(Bits(r.Cost_Excluding_Discount), Bits(c.excluding)) << r.Cost_Excluding_Discount;
        EXPECT_EQ(r.Minimum_Charge_Applied, c.minimum);
        EXPECT_EQ(r.Per_Second_Charged, c.perSecond);
        EXPECT_EQ(r.Maximum_Charge_Applied, c.maximum);
    }
}

TEST_F(KlomTest, FiveDaysAtOneCentAMinuteFallShortOfSeventyTwo)
{
    // The plain double sum of 432,000 seconds; a compensated or extended sum would reach 72.
    const GoldenCase& c = GoldenCases().front();
    // Guards the row taken by position: its expected figure is for a call without details, and the
    // test adds its own below.
    ASSERT_TRUE(c.details.empty());
    EXPECT_EQ(c.excluding, 71.999999999829569);
    SetBands(c.bands);
    SetDetails({{"Minimum Charge", "72"}});
    const typCostResult r = Priced(c.name, c.start, c.finish);
    // 432,000 seconds at 0.01 / 60 should make 72, but the rounded sum is about 1.7e-10 short.
    // That is enough to fall below the minimum, which sets the flag and lifts the figure to
    // exactly 72.
    EXPECT_TRUE(r.Minimum_Charge_Applied);
    EXPECT_EQ(r.Cost_Excluding_Discount, 72.0);
}

// ---- The kept walk against the plain walk ----

TEST_F(KlomTest, KeptWalksGiveThePlainWalksFiguresOverRandomCallsAndTables)
{
    // The fixed seed makes a failure repeatable with the same build. Another compiler or library
    // may draw other calls, as the order in which arguments are evaluated and the method of
    // uniform_real_distribution are left to them.
    std::mt19937_64 rng(20010601);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Times on whole seconds, on half seconds and anywhere, so that seconds land on band edges.
    auto time = [&] {
        switch (pick(3)) {
        case 0:
            return At(pick(24), pick(60), pick(60));
        case 1:
            return (pick(86400) + 0.5) / 86400.0;
        default:
            return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        }
    };
    const std::string names[] = {"isp1", "isp2", "Default"};
    auto randomTables = [&] {
        std::vector<Band> bands;
        const int n = 1 + pick(10);
        for (int i = 0; i < n; ++i) {
            // 0.0 and -1.0 bring in bands that the scan passes over; the others have no exact
            // double, so their sums depend on each rounding. The day mask below may be 0, a band
            // in force on no day, and about one band in six gets 1 or 2 free minutes.
            const double rates[] = {0.0, -1.0, 0.0395, 0.0165, 0.6, 0.01, 1.0 / 3.0};
            bands.push_back(
                {names[pick(3)], time(), time(), pick(128), rates[pick(7)], pick(4) == 0 ? pick(3) : 0});
        }
        SetBands(bands);
        std::vector<Detail> details;
        if (pick(2))
            details.push_back({"Minimum Charge", pick(2) ? "0.5" : "3"});
        if (pick(2))
            details.push_back({"Discount (%)", "12.5"});
        if (pick(2))
            details.push_back({"Connection Charge", "0.1"});
        if (pick(2))
            details.push_back({"Maximum Charge", "4"});
        SetDetails(details);
    };

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        randomTables();
        const std::string name = names[pick(2)];
        // 28 May 2001 was a Monday, so pick(7) reaches each weekday.
        const double start = EncodeDate(2001, 5, 28) + pick(7) + time();
        // A running call priced every two seconds or so, now and then a step back in time, a
        // jump ahead, another call in between, or a change of the bands.
        double finish = start + Seconds(pick(4) == 0 ? pick(3 * 3600) : pick(20));
        for (int step = 0; step < 12; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // The result is not needed: the comparisons inside Priced are the test.
            Priced(name, start, finish);
            switch (pick(8)) {
            case 0:
                // Up to 4 seconds back, which can put the finish before the start of a short call.
                finish -= Seconds(pick(5));
                break;
            case 1:
                finish += Seconds(pick(6 * 3600));
                break;
            case 2:
                // Another name or start between two prices of the running call: what was kept for
                // one must not be used for the other.
                Priced(names[pick(3)], start + Seconds(pick(600)), finish);
                break;
            case 3:
                // The slot may lie beyond the bands set in this round or hold a free one, which
                // the new rate brings to life. Both walks read the same table, so their figures
                // must still agree.
                CostingEntries[1 + pick(10)].ChargePerMin = 0.02;
                break;
            default:
                // The usual step of a running call, 2 to just under 3 seconds; 86,400,000 is the
                // number of milliseconds in a day.
                finish += Seconds(2) + pick(1000) / 86400000.0;
            }
        }
    }
}

TEST_F(KlomTest, KeptWalksMatchThePlainWalkWhereTheSpacingOfDoublesChanges)
{
    // 2^15 days (18 September 1989) and 2^16 days (2079): the steps of a second change size
    // there. Near day 0 the spacing is finest; before it whole days count towards zero.
    SetBands({{"Default", At(8, 0, 0), At(17, 59, 59), EveryDay, 0.0395},
              {"Default", At(18, 0, 0), At(7, 59, 59), EveryDay, 0.0165}});
    SetDetails({});
    for (double around : {32768.0, 65536.0, 1.0, 0.0}) {
        SCOPED_TRACE(around);
        // 0.3 day is 7.2 hours, so the call of 1 hour ends before the boundary, the one of 7.3
        // hours goes 6 minutes past it and the one of 14.4 hours lies half on each side. Around 0
        // the start is negative.
        const double start = around - 0.3;
        for (double hours : {1.0, 7.3, 14.4})
            Priced("isp1", start, start + hours / 24.0);
    }
}

TEST_F(KlomTest, AChangeOfTheBandsDuringACallIsPricedAfresh)
{
    SetBands({{"Default", 0.0, At(23, 59, 59), EveryDay, 0.6}});
    const double noon = Friday(12, 0, 0);
    // One record serves all three prices, so each must replace the figures in it and not add to
    // them.
    typCostResult r;
    CalculateCost("isp1", r, noon, noon + Seconds(59.5));
    EXPECT_DOUBLE_EQ(r.Cost_Excluding_Discount, 0.6);
    // Written straight into the table, as the engine must notice a change without being told. All
    // 120 seconds are then priced at 0.02, making 2.4; going on from the 0.6 already charged would
    // give 1.8.
    CostingEntries[1].ChargePerMin = 1.2;
    CalculateCost("isp1", r, noon, noon + Seconds(119.5));
    EXPECT_DOUBLE_EQ(r.Cost_Excluding_Discount, 2.4);
    // The only band now belongs to another connectoid, so isp1 has no rate left and the same call
    // costs nothing.
    CostingEntries[1].Connectoid_Name = "isp2";
    CalculateCost("isp1", r, noon, noon + Seconds(121.5));
    EXPECT_EQ(r.Cost_Excluding_Discount, 0.0);
}

} // namespace
