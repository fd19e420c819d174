// The call log's figures on a fixed clock: which records are listed under which name, and the
// texts of the Statistics, Projections and Other Statistics lists.
#include "untCallLogStats.h"

#include "KlomTestEnv.h"
#include "untText.h"

#include <cmath>
#include <gmock/gmock.h>
#include <limits>

using ::testing::ElementsAre;
using Row = TCallLogStatistics::Row;

namespace {

// 1 June 2001 12:00:00, the fake clock's now.
constexpr double Now = klom::fake::FakeClock::kDefaultNow;
constexpr double Hour = 1.0 / 24.0;
constexpr double Minute = Hour / 60.0;

// The defaults describe a free automatic call of a listed entry, so a test states just what its
// figures depend on.
typCallLogInformation Call(double start, double finish, double exc = 0.0, double inc = 0.0, int mode = 0,
                           std::uint32_t data = 0, std::string name = "ISP One")
{
    typCallLogInformation r;
    r.Start = start;
    r.Finish = finish;
    r.Cost_Excluding_Discount = exc;
    r.Cost_Including_Discount = inc;
    r.Mode = mode;
    r.Data_Transferred = data;
    r.Connectoid_Name = std::move(name);
    return r;
}

typCallLogInformation Deleted(typCallLogInformation r)
{
    r.Deleted = 1;
    return r;
}

// Takes the statistics through their whole run: construct with filter and entries, Add each record
// in log order, then Finish once with the clock's now. A constructed Load is therefore ready to be
// examined.
struct Load {
    explicit Load(const std::vector<typCallLogInformation>& records, std::string filter = "All",
                  std::vector<std::string> entries = {"ISP One", "ISP Two"}, double now = Now)
        : stats(std::move(filter), std::move(entries), 0)
    {
        // Numbers start at 1 and count deleted records too, so the last one is also the total
        // handed to Finish; with no records it is 0.
        std::uint32_t number = 0;
        for (const auto& r : records)
            stats.Add(++number, r);
        stats.Finish(now, number);
    }
    // Value of an Other Statistics entry.
    std::string Other(const std::string& entry) const
    {
        for (const auto& row : stats.OtherStatistics)
            if (row.at(0) == entry)
                return row.at(1);
        // ADD_FAILURE lets the test go on and may be used in a function that returns a value,
        // which the ASSERT macros may not.
        ADD_FAILURE() << "no entry " << entry;
        return {};
    }
    std::vector<std::string> ShownNames() const
    {
        std::vector<std::string> names;
        // A row holds an index into Names rather than the text; at() throws if it points outside.
        for (const auto& row : stats.Rows)
            names.push_back(stats.Names.at(row.Name));
        return names;
    }
    TCallLogStatistics stats;
};

class CallLogStats : public klom::test::KlomTest {};

} // namespace

// One call of 30 minutes that ended today, 1.00 before and 0.90 after discount.
TEST_F(CallLogStats, OneCallGivesEveryFigure)
{
    // Half an hour at 1.00, with 3 x 2^20 bytes. The yearly figures show the carries: 365 half
    // hours are 182.5 hours, or 7 days 14:30, and 365 x 3MB is 1095MB, shown as 1.07GB.
    Load load({Call(Now - Hour, Now - 30 * Minute, 1.00, 0.90, 0, 3u << 20)});
    const std::string stars(26, '*');
    EXPECT_THAT(load.stats.Statistics,
                ElementsAre(Row{"Total (excluding discount)", "00:00:30:00", "£1.00", "3.00MB"},
                            Row{"Discount", "not applicable", "£0.10", "not applicable"},
                            Row{stars, stars, stars, stars},
                            Row{"Total (including discount)", "00:00:30:00", "£0.90", "3.00MB"}));
    // D = 1: the projections multiply the day's figures by 7, 30, 90 and 365.
    EXPECT_THAT(load.stats.Projections,
                ElementsAre(Row{"Weekly", "00:03:30:00", "£7.00", "£6.30", "21.00MB"},
                            Row{"Monthly", "00:15:00:00", "£30.00", "£27.00", "90.00MB"},
                            Row{"Quarterly", "01:21:00:00", "£90.00", "£81.00", "270.00MB"},
                            Row{"Yearly", "07:14:30:00", "£365.00", "£328.50", "1.07GB"}));

    std::vector<std::string> entries;
    for (const auto& row : load.stats.OtherStatistics)
        entries.push_back(row.at(0) + " = " + row.at(1));
    EXPECT_THAT(
        entries,
        ElementsAre(
            "Call Span = 01/06/01 11:00:00 -> 01/06/01 11:30:00", "Number Of Full Days = 1",
            "Number Of Calls = 1", "Average Length Per Call = 00:00:30:00", "Total Number Of Seconds = 1,800",
            "Total Number Of Minutes = 30", "Total Number Of Hours = 0.5",
            "Projected Number Of Calls Per Week = 7", "Projected Number Of Calls Per Month = 30",
            "Projected Number Of Calls Per Quarter = 90", "Projected Number Of Calls Per Year = 365",
            "Average Cost (without discount) Per Call = £1.00",
            "Average Cost (with discount) Per Call = £0.90", "Average Data Transferred Per Call = 3.00MB",
            "Number Of Automatic Log Entries = 1", "Number Of Log Entries Inserted = 0",
            "Number Of Log Entries Edited = 0", "Number Of Adjustments = 0",
            "Number Of Recovered Log Entries = 0", "Number Of Auto Disconnected Log Entries = 0",
            "Number Of Deleted Log Entries = 0", "Total Number Of Log Entries = 1", "Wasted Space = 0%"));
}

// Two calls of an hour, the first started 9 days before the last finished; now is later on
// the day of that finish.
TEST_F(CallLogStats, DayCountAndCallsPerPeriod)
{
    const double lastFinish = Now - 2 * Hour;
    Load load({Call(lastFinish - 9.0, lastFinish - 9.0 + Hour), Call(lastFinish - Hour, lastFinish)});
    // Both the first and the last calendar day count, so nine days apart gives ten. The length
    // projection divides by this 10: 2 h / 10 x 7 is 1.4 h, or 1:24.
    EXPECT_EQ(load.Other("Number Of Full Days"), "10");
    // D = 10: two hours over ten days, a week of it.
    EXPECT_EQ(load.stats.Projections.at(0).at(1), "00:01:24:00");
    EXPECT_EQ(load.Other("Projected Number Of Calls Per Week"), "1"); // Trunc(2 / 9 x 7)
    // The call counts divide by the nine days between instead, then drop the fraction: 2 / 9 x 30
    // is 6.67, giving 6, and 2 / 9 x 365 is 81.1, giving 81.
    EXPECT_EQ(load.Other("Projected Number Of Calls Per Month"), "6");
    EXPECT_EQ(load.Other("Projected Number Of Calls Per Quarter"), "20");
    EXPECT_EQ(load.Other("Projected Number Of Calls Per Year"), "81");
}

TEST_F(CallLogStats, CountsOfModesDeletedAndWastedSpace)
{
    Load load({Call(Now - 3 * Hour, Now - 2 * Hour, 2.0, 2.0, 9), Deleted(Call(Now - 2 * Hour, Now - Hour)),
               Call(Now - Hour, Now, 1.0, 1.0, 3)});
    EXPECT_EQ(CallLogModeText(9), "ERROR");
    // All three records are in the log, the deleted one included, and one in three is the 33% of
    // wasted space.
    EXPECT_EQ(load.Other("Total Number Of Log Entries"), "3");
    EXPECT_EQ(load.Other("Number Of Deleted Log Entries"), "1");
    EXPECT_EQ(load.Other("Wasted Space"), "33%");
    EXPECT_EQ(load.Other("Number Of Calls"), "2");
    // Mode 9 counts in no mode, but in every sum.
    EXPECT_EQ(load.Other("Number Of Automatic Log Entries"), "0");
    EXPECT_EQ(load.Other("Number Of Adjustments"), "1");
    // 2.00 of the mode 9 record plus 1.00 of the adjustment; the deleted call adds neither cost
    // nor time, so the length is two hours, not three.
    EXPECT_EQ(load.stats.Statistics.at(0).at(2), "£3.00");
    EXPECT_EQ(load.stats.Statistics.at(0).at(1), "00:02:00:00");
}

TEST_F(CallLogStats, ModeTexts)
{
    // Codes 0 to 5 have a text of their own; an unknown code must still give something to list,
    // which is ERROR.
    const std::pair<int, const char*> cases[] = {{0, "Auto"},   {1, "Insert"}, {2, "Edit"},
                                                 {3, "Adjust"}, {4, "Rcvrd"},  {5, "Discon"},
                                                 {6, "ERROR"},  {-1, "ERROR"}, {9, "ERROR"}};
    for (const auto& [mode, text] : cases)
        EXPECT_EQ(CallLogModeText(mode), text) << mode;
}

TEST_F(CallLogStats, CallsOverMidnight)
{
    const double today = std::trunc(Now);
    // The first record runs from 23:30 to 00:30 and the second, earlier by a day, from 00:00 to
    // 01:00. The span must therefore take the earliest start and the latest finish, not those of
    // the first and last record.
    Load load({Call(today - 30 * Minute, today + 30 * Minute), Call(today - 1.0, today - 1.0 + Hour)});
    EXPECT_EQ(load.stats.Statistics.at(0).at(1), "00:02:00:00");
    // A start at exactly midnight shows its date alone.
    EXPECT_EQ(load.Other("Call Span"), "31/05/01 -> 01/06/01 00:30:00");
    EXPECT_EQ(load.Other("Number Of Full Days"), "2");
    // Two calendar days, one day between them: two calls a day.
    EXPECT_EQ(load.Other("Projected Number Of Calls Per Week"), "14");
}

// 00:01 to 00:31 of one day: the subtraction of the two date-times falls short of 1800 s.
TEST_F(CallLogStats, LengthsCountWholeSeconds)
{
    const double start = EncodeDate(2001, 4, 19) + EncodeTime(0, 1, 0, 0);
    const double finish = EncodeDate(2001, 4, 19) + EncodeTime(0, 31, 0, 0);
    // Guards the example itself: unless the raw difference falls below 1800, the check after it
    // would prove nothing.
    ASSERT_LT((finish - start) * 86400.0, 1800.0);
    EXPECT_EQ(CallLogLengthSeconds(start, finish), 1800);
    // Cutting the fraction off each call would make it 1799 s, and three of them 5,397 instead of
    // 5,400.
    Load load({Call(start, finish), Call(start, finish), Call(start, finish)});
    EXPECT_EQ(load.stats.Statistics.at(0).at(1), "00:01:30:00");
    EXPECT_EQ(load.Other("Total Number Of Seconds"), "5,400");
    EXPECT_EQ(load.Other("Average Length Per Call"), "00:00:30:00");
}

// The Length column, the statistics and the detail export (FormatDuration of the difference)
// show one length: to the millisecond, then the whole seconds.
TEST_F(CallLogStats, LengthsAreTheWholeSecondsThatTheExportShows)
{
    const double start = EncodeDate(2001, 4, 19) + EncodeTime(20, 15, 0, 0);
    struct Case {
        double seconds;
        const char* shown;
    } cases[] = {
        {59.6, "00:00:00:59"},   {59.9996, "00:00:01:00"}, {59.4, "00:00:00:59"},
        {0.7, "00:00:00:00"},    {3599.5, "00:00:59:59"},  {86400.0 + 0.9, "01:00:00:00"},
        {1800.0, "00:00:30:00"},
    };
    for (const auto& c : cases) {
        const double finish = start + c.seconds / 86400.0;
        const std::string exported = FormatDuration(finish - start);
        EXPECT_EQ(exported, c.shown) << c.seconds;
        EXPECT_EQ(FormatDuration(static_cast<double>(CallLogLengthSeconds(start, finish)) / 86400.0),
                  exported)
            << c.seconds;
        Load load({Call(start, finish)});
        EXPECT_EQ(load.stats.Statistics.at(0).at(1), exported) << c.seconds;
        EXPECT_EQ(load.Other("Average Length Per Call"), exported) << c.seconds;
    }
}

// A record whose finish lies before its start, dated after now, would make the span negative.
TEST_F(CallLogStats, DayCountIsAtLeastOne)
{
    // The day count is held at 1, so the weekly cost is 1.00 x 7; a count of zero or less would
    // give an infinite or negative projection.
    Load load({Call(Now + 5.0, Now + 4.5, 1.0, 1.0)});
    EXPECT_EQ(load.stats.Projections.at(0).at(2), "£7.00");
    EXPECT_EQ(load.Other("Projected Number Of Calls Per Week"), "7");
}

TEST_F(CallLogStats, UnshowableRecordsAreListedAsInvalidAndCountedNowhere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Four ways to be invalid: a cost that is no number, an infinite start, a finish on day
    // 3,000,000, which lies past the year 9999, and costs too large to show. The fifth record is
    // valid and alone supplies the call count, span and cost checked below.
    Load load({Call(Now - Hour, Now, nan, 1.0), Call(inf, Now), Call(Now - Hour, 3.0e6),
               Call(Now - Hour, Now, 1e300, 1e300), Call(Now - Hour, Now, 1.0, 0.5)});
    // Listed, so that the user can see and remove them, but in no figure.
    ASSERT_EQ(load.stats.Rows.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(load.stats.Rows[i].Record_Number, i + 1);
        EXPECT_EQ(load.stats.Rows[i].Invalid, i != 4) << i;
    }
    EXPECT_EQ(load.Other("Number Of Calls"), "1");
    EXPECT_EQ(load.Other("Number Of Automatic Log Entries"), "1");
    EXPECT_EQ(load.Other("Call Span"), "01/06/01 11:00:00 -> 01/06/01 12:00:00");
    EXPECT_EQ(load.Other("Total Number Of Log Entries"), "5");
    EXPECT_EQ(load.stats.Statistics.at(0).at(2), "£1.00");
}

TEST_F(CallLogStats, NamesAreMappedAndFiltered)
{
    const std::vector<typCallLogInformation> log = {
        Call(Now - 5 * Hour, Now - 4 * Hour, 0, 0, 0, 0, "ISP One"),
        Call(Now - 4 * Hour, Now - 3 * Hour, 0, 0, 0, 0, "Unknown"),
        Call(Now - 3 * Hour, Now - 2 * Hour, 0, 0, 0, 0, ""),
        Call(Now - 2 * Hour, Now - Hour, 0, 0, 0, 0, "Gone ISP"), // no longer a dial-up entry
        Call(Now - Hour, Now, 0, 0, 0, 0, "isp one"),             // case counts
    };
    // A record whose name is not exactly among the entries is listed as Unknown/Other, and the
    // filter is compared with that listed name: filtering by Gone ISP therefore shows nothing,
    // although a record stores it.
    struct Case {
        std::string filter;
        std::vector<std::string> entries;
        std::vector<std::string> shown;
    } cases[] = {
        {"All", {"ISP One"}, {"ISP One", "Unknown/Other", "Unknown/Other", "Unknown/Other", "Unknown/Other"}},
        {"ISP One", {"ISP One"}, {"ISP One"}},
        {"Unknown/Other", {"ISP One"}, {"Unknown/Other", "Unknown/Other", "Unknown/Other", "Unknown/Other"}},
        {"Gone ISP", {"ISP One"}, {}},
        // The dial-up entries could not be listed: every record is "Unknown/Other".
        {"Unknown/Other",
         {},
         {"Unknown/Other", "Unknown/Other", "Unknown/Other", "Unknown/Other", "Unknown/Other"}},
        {"ISP One", {}, {}},
    };
    for (const auto& c : cases) {
        Load load(log, c.filter, c.entries);
        EXPECT_EQ(load.ShownNames(), c.shown) << c.filter << " with " << c.entries.size() << " entries";
        // Other Statistics belong to the unfiltered log, so a filter for one name leaves that list
        // empty and reports that it is not refreshed.
        EXPECT_EQ(load.stats.RefreshesOtherStatistics(), c.filter == "All");
        if (c.filter != "All") {
            EXPECT_TRUE(load.stats.OtherStatistics.empty()) << c.filter;
        }
    }
    // The record keeps its stored name; only the listing maps it.
    EXPECT_EQ(log[3].Connectoid_Name, "Gone ISP");
}

TEST_F(CallLogStats, NothingShownLeavesEveryListEmpty)
{
    // A log holding nothing but a deleted record is treated like an empty one: even the deleted
    // count is not listed.
    for (const auto& records : {std::vector<typCallLogInformation>{},
                                std::vector<typCallLogInformation>{Deleted(Call(Now - Hour, Now))}}) {
        Load load(records);
        EXPECT_TRUE(load.stats.Rows.empty());
        EXPECT_TRUE(load.stats.Statistics.empty());
        EXPECT_TRUE(load.stats.Projections.empty());
        EXPECT_TRUE(load.stats.OtherStatistics.empty());
    }
    // ISP Two is a known entry without calls, so a filter with no match ends the same way.
    Load other({Call(Now - Hour, Now)}, "ISP Two");
    EXPECT_TRUE(other.stats.Statistics.empty());
}

// A figure with decimals set to 3 places (places 4) uses that setting everywhere.
TEST_F(CallLogStats, StatisticsUseTheirDecimalPlaces)
{
    // Built by hand because Load passes 0 for the places. With 4, three decimals are shown: 1.2345
    // is a tie and goes up to 1.235, and 1536 / 1024 is 1.500KB.
    TCallLogStatistics stats("All", {"ISP One"}, 4);
    stats.Add(1, Call(Now - Hour, Now, 1.2345, 1.0, 0, 1536));
    stats.Finish(Now, 1);
    EXPECT_EQ(stats.Statistics.at(0).at(2), "£1.235");
    EXPECT_EQ(stats.Statistics.at(0).at(3), "1.500KB");
}
