/*
 * Turns auto-window log records into display rows, sorts those rows by caption and keeps a total
 * per entry. AutoWindowLogRows makes the texts once, and row sorting then works on the stored date
 * or on those texts. The text sorts of rows and of statistics share one keyed stable sort, and the
 * direction is applied through Directed throughout. The statistics pair a vector with a map from
 * text to position, and the two must change together.
 */
#include "untAutoWindowLog.h"

#include "untCodepage.h"
#include "untText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace {

// The moment to the second, as the row's date and time text shows it. A stored value that
// is no date-time at all sorts before every real one.
double SecondsKey(double dateTime)
{
    // NaN compares false with everything, which would break the ordering that std::stable_sort
    // requires; minus infinity gives it a fixed place.
    if (!std::isfinite(dateTime))
        return -std::numeric_limits<double>::infinity();
    // A time of day is rarely an exact binary fraction, so rounding lets values that differ only
    // by a tiny error tie: 0.25 gives 21600.
    return std::round(dateTime * 86400.0);
}

template <typename T> int Sign(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int Directed(int ascending, const std::string& order)
{
    // Negating leaves 0 at 0, so equal items stay equal in both directions and a stable sort keeps
    // their order.
    return order == "Ascending" ? ascending : -ascending;
}

// The order of the log's texts: their bytes as the file stores them (Windows-1252), as the
// dial-up entries are sorted; UTF-8 would put "\x80" (the euro sign) after the accented letters.
std::string SortKey(const std::string& text)
{
    return Utf8ToCp1252(text);
}

// Sorts items stably by their keys, each key made once.
template <typename T, typename KeyOf>
void SortByKeys(std::vector<T>& items, KeyOf keyOf, const std::string& order)
{
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const T& item : items)
        keys.push_back(SortKey(keyOf(item)));
    // Positions are sorted instead of the items because keys[i] belongs to the item at i: keys b,
    // a, c give positions 1, 0, 2.
    std::vector<std::size_t> positions(items.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        return Directed(Sign(keys[a], keys[b]), order) < 0;
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    // Each position occurs once, so no item is moved from twice.
    for (std::size_t p : positions)
        sorted.push_back(std::move(items[p]));
    items = std::move(sorted);
}

} // namespace

std::string AutoWindowActionText(std::int32_t action)
{
    switch (action) {
    case 0:
        return "Close";
    case 1:
        return "Minimize";
    case 2:
        return "Maximize";
    default:
        return "ERROR";
    }
}

std::vector<typAutoWindowLogRow> AutoWindowLogRows(const std::vector<typAutoWindowLogInformation>& records)
{
    std::vector<typAutoWindowLogRow> rows;
    rows.reserve(records.size());
    std::int64_t number = 0;
    for (const auto& record : records) {
        // Counting before the Deleted test ties numbers to file positions: with the second of
        // three records deleted, the rows get 1 and 3.
        ++number;
        if (record.Deleted != 0)
            continue;
        typAutoWindowLogRow row;
        row.Date_Time = record.Date_Time;
        row.DateTime = DateTimeToStrFull(record.Date_Time);
        row.Entry = record.Entry;
        row.Title = record.Title;
        row.Action = AutoWindowActionText(record.Action);
        row.HWND = IntToStr(record.HWND);
        row.Record_Number = IntToStr(number);
        row.ExStyle = IntToStr(record.ExStyle);
        row.Style = IntToStr(record.Style);
        row.Instance = IntToStr(record.Instance);
        rows.push_back(std::move(row));
    }
    return rows;
}

int CompareAutoWindowLogRows(const typAutoWindowLogRow& a, const typAutoWindowLogRow& b,
                             const std::string& column, const std::string& order)
{
    // Stays 0 for an unknown caption. Actions compare as texts, so "Close" comes first, then
    // "ERROR", "Maximize" and "Minimize".
    int result = 0;
    if (column == "Date / Time")
        result = Sign(SecondsKey(a.Date_Time), SecondsKey(b.Date_Time));
    else if (column == "Entry")
        result = Sign(SortKey(a.Entry), SortKey(b.Entry));
    else if (column == "Title")
        result = Sign(SortKey(a.Title), SortKey(b.Title));
    else if (column == "Action")
        result = Sign(a.Action, b.Action);
    return Directed(result, order);
}

void SortAutoWindowLogRows(std::vector<typAutoWindowLogRow>& rows, const std::string& column,
                           const std::string& order)
{
    // CompareAutoWindowLogRows would convert both texts again at every comparison. The two paths
    // must keep the same key and direction rules to agree on the order.
    if (column == "Entry" || column == "Title") {
        const bool entry = column == "Entry";
        SortByKeys(
            rows,
            [entry](const typAutoWindowLogRow& row) -> const std::string& {
                return entry ? row.Entry : row.Title;
            },
            order);
        return;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const typAutoWindowLogRow& a, const typAutoWindowLogRow& b) {
                         return CompareAutoWindowLogRows(a, b, column, order) < 0;
                     });
}

void TAutoWindowLogStatistics::Load(const std::vector<typAutoWindowLogInformation>& records)
{
    entries_.clear();
    indexes_.clear();
    for (const auto& record : records)
        if (record.Deleted == 0)
            CountAutoWindowEntry(record.Entry);
}

void TAutoWindowLogStatistics::CountAutoWindowEntry(const std::string& entry)
{
    // The size is read before the push, so it is the position the new entry is about to get; for a
    // known text the map stays as it is and yields the stored position.
    const auto [it, added] = indexes_.try_emplace(entry, entries_.size());
    if (added)
        entries_.push_back({entry, 1});
    else
        ++entries_[it->second].Total;
}

void TAutoWindowLogStatistics::Sort(const std::string& column, const std::string& order)
{
    if (column == "Entry")
        SortByKeys(
            entries_, [](const Entry& e) -> const std::string& { return e.Text; }, order);
    else if (column == "Total")
        std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
            return Directed(Sign(a.Total, b.Total), order) < 0;
        });
    // Sorting may have moved the entries; with stale positions a later CountAutoWindowEntry would
    // raise another entry's total.
    indexes_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        indexes_.emplace(entries_[i].Text, i);
}
