#pragma once
// The figures of the call log page, worked out from the records of "Logs/log.bin" without
// any widget: which records the detail list shows (after the connectoid name mapping and the
// filter), and the texts of the Statistics, Projections and Other Statistics lists.
//
// One object serves one load: construct it with the filter and the dial-up entries, hand it
// every record in file order with Add, then call Finish with the clock's now and the file's
// record count. Nothing is kept between loads.
#include "untRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One shown call as the detail list holds it: the stored figures, never their texts (the
// texts are made when a row is drawn, and sorting compares these values).
struct typCallLogRow {
    double Start = 0.0;
    double Finish = 0.0;
    double Cost_Including_Discount = 0.0;
    double Cost_Excluding_Discount = 0.0;
    std::int32_t Mode = 0;
    std::uint64_t Data_Transferred = 0; // whole: a call can pass 4 GiB
    std::uint32_t Connect_Speed = 0;
    std::uint32_t Record_Number = 0; // 1-based position in the file, over all records
    std::uint32_t Name = 0;          // index into the load's connectoid names (after mapping)
    // A record whose dates or costs no text can show (IsSoundCallLogRecord): listed, so that
    // it can be removed, but counted in no figure.
    bool Invalid = false;
};

// The name a record is listed under when its own is empty, "Unknown" or no dial-up entry.
inline constexpr std::string_view UnknownOtherConnectoid = "Unknown/Other";
// The filter that shows every connectoid (and the only one that refreshes Other Statistics).
inline constexpr std::string_view AllConnectoids = "All";

// "Auto", "Insert", "Edit", "Adjust", "Rcvrd", "Discon"; any other mode "ERROR".
std::string_view CallLogModeText(std::int32_t mode);
// The length of a call in whole seconds, as FormatDuration shows the difference of its two
// date-times (and the detail export writes it): rounded to the millisecond, so that a length
// the subtraction leaves a hair short still counts its last second, then cut to the second
// (59.6 s is 59 s).
std::int64_t CallLogLengthSeconds(double start, double finish);
// Whether a record's figures can be shown as a call: dates finite and within the years 100 to
// 9999, money finite and within any call's cost. Any other record is listed as an invalid row
// (its dates and costs shown as "Invalid") and counted in no statistics.
bool IsSoundCallLogRecord(const typCallLogInformation& record);

// FormatDataSize of a count of bytes, a record's or a sum of records' (whole, past 4 GiB); a
// figure beyond 2^63 - 1 bytes, which only damaged records give, shows as that.
std::string FormatCallLogDataSize(int places, double bytes);

// N, or 1 when N is 0.
std::int32_t OneIfZero(std::int32_t n);

class TCallLogStatistics {
public:
    using Row = std::vector<std::string>;

    // filter: "All" or a connectoid name (cut to the 20 characters of a stored name).
    // connectoids: the dial-up entries (without "Unknown/Other"); empty when they could not
    // be listed, so that every record counts as "Unknown/Other".
    // placesStatistics: Decimal_Places_Log_Statistics.
    TCallLogStatistics(std::string filter, std::vector<std::string> connectoids, int placesStatistics);

    // True when Name is none of the dial-up entries (compared exactly, case counts).
    bool IsUnknownConnectoid(const std::string& name) const;
    // The name a record is listed and filtered under.
    std::string MapConnectoidName(const std::string& name) const;

    // One record of the file, in file order; recordNumber counts from 1.
    void Add(std::uint32_t recordNumber, const typCallLogInformation& record);
    // After the last record: now is the current date-time, total the file's record count.
    void Finish(double now, std::uint32_t total);

    bool RefreshesOtherStatistics() const { return filter_ == AllConnectoids; }

    // The shown records in file order, and the mapped names their Name fields index.
    std::vector<typCallLogRow> Rows;
    std::vector<std::string> Names;
    // Filled by Finish when at least one record is shown ("Usage"/"Time"/"Cost"/"Data";
    // "Projection"/"Time"/"Cost (exc.)"/"Cost (inc.)"/"Data"; "Entry"/"Value").
    std::vector<Row> Statistics;
    std::vector<Row> Projections;
    std::vector<Row> OtherStatistics; // only when the filter is "All"

private:
    std::uint32_t NameIndex(const std::string& stored);

    std::string filter_;
    std::vector<std::string> connectoids_;
    int places_;
    // Stored name -> index into Names, or -1 when the filter hides it.
    std::unordered_map<std::string, std::int64_t> nameIndexes_;

    std::int64_t shown_ = 0;
    std::int64_t deleted_ = 0;
    std::int64_t modeCounts_[6] = {};
    double sumInc_ = 0.0, sumExc_ = 0.0, sumLen_ = 0.0, sumData_ = 0.0;
    double minStart_;
    double maxFinish_;
};
