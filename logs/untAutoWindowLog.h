#pragma once
// The auto-window log page's figures without any widget: the detail rows of the records of
// "Logs/awlog.bin" with their texts, their sorting by a column caption, and the count of
// handled windows per auto-window entry.
#include "untRecords.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One live record of the auto-window log as the detail list shows it.
struct typAutoWindowLogRow {
    double Date_Time = 0.0;
    std::string DateTime; // "dd/MM/yy hh:mm:ss" with the locale's separators
    std::string Entry;
    std::string Title;
    std::string Action; // "Close", "Minimize", "Maximize" or "ERROR"
    std::string HWND;   // unsigned decimal
    std::string Record_Number;
    std::string ExStyle; // signed decimal
    std::string Style;
    std::string Instance;
};

// The detail list's columns in order; the last five are hidden.
inline constexpr const char* AutoWindowLogColumns[] = {"Date / Time",   "Entry",   "Title", "Action",  "HWND",
                                                       "Record_Number", "ExStyle", "Style", "Instance"};
inline constexpr int AutoWindowLogColumnCount = 9;
inline constexpr int AutoWindowLogVisibleColumns = 4;

// "Close", "Minimize", "Maximize"; any other action "ERROR".
std::string AutoWindowActionText(std::int32_t action);

// The rows of a log's records (element k is record k + 1 of the file); records marked
// Deleted are passed over but counted in the record numbers.
std::vector<typAutoWindowLogRow> AutoWindowLogRows(const std::vector<typAutoWindowLogInformation>& records);

// -1, 0 or 1: the order of two rows by the column of that caption, in ascending order, the
// sign reversed when order is anything but "Ascending". "Date / Time" compares the moments to
// the second; "Entry" and "Title" their texts byte for byte as the file stores them
// (Windows-1252), "Action" its text; any other column finds the rows equal.
int CompareAutoWindowLogRows(const typAutoWindowLogRow& a, const typAutoWindowLogRow& b,
                             const std::string& column, const std::string& order);
// Sorts the rows by the column; rows that compare equal keep their order.
void SortAutoWindowLogRows(std::vector<typAutoWindowLogRow>& rows, const std::string& column,
                           const std::string& order);

// The count of handled windows of each entry, the entries in the order first met.
class TAutoWindowLogStatistics {
public:
    struct Entry {
        std::string Text;
        std::int64_t Total = 0;
    };

    // Counts the live records (Deleted 0) of the log.
    void Load(const std::vector<typAutoWindowLogInformation>& records);
    // Adds one to the count of the entry, telling entries apart by their exact text.
    void CountAutoWindowEntry(const std::string& entry);
    // Orders the entries by "Entry" (texts byte for byte as the file stores them) or "Total"
    // (counts); any other column
    // leaves them in the order first met, as do ties in either direction.
    void Sort(const std::string& column, const std::string& order);

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> indexes_; // entry text -> position in entries_
};
