/*
 * Turns call records into list rows and running sums, then into the texts of three figure lists.
 * Add passes a record that is not deleted through NameIndex, which maps its name, applies the
 * filter and remembers the answer; a record that gets through becomes a row, and a sound one also
 * enters the sums. Finish works from those sums, so it must follow the last Add. It clears its own
 * lists but not the sums, rows or names, so a second load needs a new object.
 */
#include "untCallLogStats.h"

#include "untText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Days since 30 December 1899 of 1 January 100 and of 31 December 9999 23:59:59: the range
// that the program's date and time texts can show.
constexpr double MinDateTime = -657434.0;
constexpr double MaxDateTime = 2958466.0;
// No call costs anything near this; beyond it sums and projections would leave the range of
// the fixed-point money texts.
constexpr double MaxCallCost = 1e9;
constexpr double SecondsPerDay = 86400.0;

bool IsShowableDateTime(double value)
{
    // The upper bound is exclusive: 2958465.99, late on 31 December 9999, passes and 2958466.0
    // does not. NaN fails too.
    return std::isfinite(value) && value >= MinDateTime && value < MaxDateTime;
}

bool IsShowableMoney(double value)
{
    // The limit holds for both signs; exactly 1e9 still passes.
    return std::isfinite(value) && std::fabs(value) <= MaxCallCost;
}

std::string Decimal(std::int64_t value)
{
    return IntToStr(value);
}

// Fills the separator row of the Statistics list. The usage report leaves that row out by the
// leading "*" of its caption, so the character must stay in step with it.
std::string Asterisks()
{
    return std::string(26, '*');
}

} // namespace

std::string_view CallLogModeText(std::int32_t mode)
{
    // The position is the stored mode number. modeCounts_ uses the same numbering, so a new or
    // moved text also means changing the counters and their captions in Finish.
    static constexpr std::string_view texts[] = {"Auto", "Insert", "Edit", "Adjust", "Rcvrd", "Discon"};
    if (mode >= 0 && mode < 6)
        return texts[mode];
    return "ERROR";
}

std::int64_t CallLogLengthSeconds(double start, double finish)
{
    // FormatDuration's rule: to the millisecond, then the whole seconds of that.
    const double ms = (finish - start) * SecondsPerDay * 1000.0;
    if (!std::isfinite(ms))
        return 0;
    // llround has no defined result outside the 64-bit range, hence the clamp first. The division
    // cuts toward zero: 59600 ms gives 59, 59999.9999 ms rounds to 60000 and gives 60, and a
    // finish 1.5 s before the start gives -1.
    return std::llround(std::clamp(ms, -1e18, 1e18)) / 1000;
}

bool IsSoundCallLogRecord(const typCallLogInformation& record)
{
    return IsShowableDateTime(record.Start) && IsShowableDateTime(record.Finish) &&
           IsShowableMoney(record.Cost_Including_Discount) && IsShowableMoney(record.Cost_Excluding_Discount);
}

std::string FormatCallLogDataSize(int places, double bytes)
{
    // 2^63 as a double: every double below it converts to a signed 64-bit count.
    constexpr double kLimit = 9223372036854775808.0;
    const double whole = std::trunc(bytes);
    // Written as !(whole > 0.0) so that NaN gives 0 along with zero and negative figures. The
    // limit is tested before the cast, because converting 2^63 or more to a signed 64-bit integer
    // is undefined.
    const std::int64_t count = !(whole > 0.0)    ? 0
                               : whole >= kLimit ? std::numeric_limits<std::int64_t>::max()
                                                 : static_cast<std::int64_t>(whole);
    return FormatDataSize(places, count);
}

std::int32_t OneIfZero(std::int32_t n)
{
    return n == 0 ? 1 : n;
}

// The infinities let the first sound record replace both ends of the span. They stay in place
// until then, so Finish must not use them while shown_ is 0.
TCallLogStatistics::TCallLogStatistics(std::string filter, std::vector<std::string> connectoids,
                                       int placesStatistics)
    : filter_(std::move(filter)), connectoids_(std::move(connectoids)), places_(placesStatistics),
      minStart_(std::numeric_limits<double>::infinity()), maxFinish_(-std::numeric_limits<double>::infinity())
{
}

bool TCallLogStatistics::IsUnknownConnectoid(const std::string& name) const
{
    return std::find(connectoids_.begin(), connectoids_.end(), name) == connectoids_.end();
}

std::string TCallLogStatistics::MapConnectoidName(const std::string& name) const
{
    // "Unknown" is tested by itself, so it is mapped even when a dial-up entry bears that name.
    if (name.empty() || name == "Unknown" || IsUnknownConnectoid(name))
        return std::string(UnknownOtherConnectoid);
    return name;
}

// Gives the index into Names, or -1 cast to unsigned (4294967295) when the filter hides the
// record; Add tests for the same cast value.
std::uint32_t TCallLogStatistics::NameIndex(const std::string& stored)
{
    // A log holds few distinct names: map and filter each once per load.
    auto it = nameIndexes_.find(stored);
    if (it != nameIndexes_.end())
        return static_cast<std::uint32_t>(it->second);
    std::string mapped = MapConnectoidName(stored);
    std::int64_t index = -1;
    // The filter is compared with the mapped name, so "Unknown/Other" also finds records stored
    // with an empty or no longer listed name.
    if (filter_ == AllConnectoids || mapped == filter_) {
        auto known = std::find(Names.begin(), Names.end(), mapped);
        // Taken before push_back, which may invalidate the iterator; for a new name it equals the
        // old size, the place the name then gets. Stored names "" and "Unknown" both map to
        // "Unknown/Other" and share one index.
        index = known - Names.begin();
        if (known == Names.end())
            Names.push_back(std::move(mapped));
    }
    nameIndexes_.emplace(stored, index);
    return static_cast<std::uint32_t>(index);
}

void TCallLogStatistics::Add(std::uint32_t recordNumber, const typCallLogInformation& record)
{
    // Counted before the filter is applied, so deleted_ covers the whole file, as total does in
    // Finish.
    if (record.Deleted) {
        ++deleted_;
        return;
    }
    const std::uint32_t name = NameIndex(record.Connectoid_Name);
    if (name == static_cast<std::uint32_t>(-1))
        return;
    const bool invalid = !IsSoundCallLogRecord(record);

    typCallLogRow row;
    row.Start = record.Start;
    row.Finish = record.Finish;
    row.Cost_Including_Discount = record.Cost_Including_Discount;
    row.Cost_Excluding_Discount = record.Cost_Excluding_Discount;
    row.Mode = record.Mode;
    row.Data_Transferred = record.Data_Transferred;
    row.Connect_Speed = record.Connect_Speed;
    row.Record_Number = recordNumber;
    row.Name = name;
    row.Invalid = invalid;
    Rows.push_back(row);
    // The row is already listed, but nothing below may see its figures: one NaN or huge value
    // would spoil a sum for the whole load.
    if (invalid)
        return;

    ++shown_;
    // A mode outside 0 to 5 still counts as a call, so the six mode counts can add up to less than
    // "Number Of Calls".
    if (record.Mode >= 0 && record.Mode < 6)
        ++modeCounts_[record.Mode];
    minStart_ = std::min(minStart_, record.Start);
    maxFinish_ = std::max(maxFinish_, record.Finish);
    sumInc_ += record.Cost_Including_Discount;
    sumExc_ += record.Cost_Excluding_Discount;
    // Whole seconds, as the Length column shows them: a sum of float lengths can fall a second
    // short of the sum of the shown lengths.
    sumLen_ += static_cast<double>(CallLogLengthSeconds(record.Start, record.Finish));
    sumData_ += static_cast<double>(record.Data_Transferred);
}

// The lists are cleared before the early return, so a load with no sound record shown leaves all
// three empty, even if it held deleted or invalid ones.
void TCallLogStatistics::Finish(double now, std::uint32_t total)
{
    Statistics.clear();
    Projections.clear();
    OtherStatistics.clear();
    if (shown_ == 0)
        return;

    const double lastFinish = maxFinish_;
    // The span runs on to now, so days without calls since the last one lower the averages. With a
    // first start of 45000.5 and now 45009.25, the 8.75 days are cut to 8 and give 9 days below.
    const double spanEnd = std::max(maxFinish_, now);
    const double n = static_cast<double>(shown_);
    const double sumLen = sumLen_ / SecondsPerDay;
    // A record whose finish lies before its start can bring the span below one day: the
    // averages are per day, so a day is the least they divide by.
    const double days = std::max(1.0, std::trunc(spanEnd - minStart_) + 1.0);
    const double avgInc = sumInc_ / days;
    const double avgExc = sumExc_ / days;
    const double avgLen = sumLen / days;
    const double avgData = sumData_ / days;

    auto money = [this](double value) { return FormatCurrencyValue(places_, value); };
    auto size = [this](double bytes) { return FormatCallLogDataSize(places_, bytes); };
    auto length = [](double span) { return FormatDuration(span); };
    const std::string notApplicable = "not applicable";

    Statistics.push_back({"Total (excluding discount)", length(sumLen), money(sumExc_), size(sumData_)});
    Statistics.push_back({"Discount", notApplicable, money(sumExc_ - sumInc_), notApplicable});
    Statistics.push_back({Asterisks(), Asterisks(), Asterisks(), Asterisks()});
    Statistics.push_back({"Total (including discount)", length(sumLen), money(sumInc_), size(sumData_)});

    // Each projection is the daily average times the days of the period: a cost of 18 over 9 days
    // is 2 a day, so 14 weekly and 60 monthly.
    const std::pair<const char*, double> periods[] = {
        {"Weekly", 7.0}, {"Monthly", 30.0}, {"Quarterly", 90.0}, {"Yearly", 365.0}};
    for (const auto& [caption, k] : periods)
        Projections.push_back(
            {caption, length(avgLen * k), money(avgExc * k), money(avgInc * k), size(avgData * k)});

    if (!RefreshesOtherStatistics())
        return;

    // Both ends are cut to whole days before subtracting, unlike the span above: 45000.5 to
    // 45009.25 gives a difference of 9, shown as 10 full days.
    const double firstDay = std::trunc(minStart_);
    const double lastDay = std::trunc(spanEnd);
    // Whole calendar days between the first start and the span's end, at least one: a span
    // that ends before it starts (a finish before its start) must not turn the counts negative.
    const std::int32_t between =
        std::max<std::int32_t>(1, OneIfZero(static_cast<std::int32_t>(lastDay - firstDay)));
    auto perPeriod = [&](double k) {
        // n is a double, so the division keeps its fraction until the final cut: 12 calls over 9
        // days give 9.33 a week, shown as 9.
        return Decimal(static_cast<std::int64_t>(std::trunc(n / between * k)));
    };

    auto add = [this](std::string entry, std::string value) {
        OtherStatistics.push_back({std::move(entry), std::move(value)});
    };
    // Shows the last finish itself, not spanEnd, which may be now.
    add("Call Span", DateTimeToStr(minStart_) + " -> " + DateTimeToStr(lastFinish));
    add("Number Of Full Days", Decimal(static_cast<std::int64_t>(lastDay - firstDay + 1.0)));
    add("Number Of Calls", Decimal(shown_));
    add("Average Length Per Call", length(sumLen / n));
    add("Total Number Of Seconds", FormatNumber(1, sumLen_));
    add("Total Number Of Minutes", FormatNumber(1, sumLen * 24.0 * 60.0));
    add("Total Number Of Hours", FormatNumber(2, sumLen * 24.0));
    add("Projected Number Of Calls Per Week", perPeriod(7.0));
    add("Projected Number Of Calls Per Month", perPeriod(30.0));
    add("Projected Number Of Calls Per Quarter", perPeriod(90.0));
    add("Projected Number Of Calls Per Year", perPeriod(365.0));
    add("Average Cost (without discount) Per Call", money(sumExc_ / n));
    add("Average Cost (with discount) Per Call", money(sumInc_ / n));
    add("Average Data Transferred Per Call", size(sumData_ / n));
    add("Number Of Automatic Log Entries", Decimal(modeCounts_[0]));
    add("Number Of Log Entries Inserted", Decimal(modeCounts_[1]));
    add("Number Of Log Entries Edited", Decimal(modeCounts_[2]));
    add("Number Of Adjustments", Decimal(modeCounts_[3]));
    add("Number Of Recovered Log Entries", Decimal(modeCounts_[4]));
    add("Number Of Auto Disconnected Log Entries", Decimal(modeCounts_[5]));
    add("Number Of Deleted Log Entries", Decimal(deleted_));
    add("Total Number Of Log Entries", Decimal(total));
    // The percentage is cut, not rounded: 3 deleted of 40 records is 7.5, shown as "7%".
    const double wasted = total == 0 ? 0.0 : static_cast<double>(deleted_) / total * 100.0;
    add("Wasted Space", Decimal(static_cast<std::int64_t>(std::trunc(wasted))) + "%");
}
