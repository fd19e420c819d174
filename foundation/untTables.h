#pragma once
// The configuration tables: fixed-capacity, 1-based, used slots in an unbroken run from
// slot 1. A slot is free when its key field holds the table's free mark; the other fields
// of a free slot may hold stale values. Beside them live the entry-dialog hand-over
// records and the few other globals the windows share.
#include <array>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Processes.h"
#include "untRecords.h"
#include "untReset.h"

// Every index into a table is tested: one outside 1..N raises ERangeError, which reaches
// the application-wide error handler instead of touching memory beyond the table.
class ERangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A table of N slots numbered 1..N.
template <typename T, int N> class FixedTable {
public:
    using value_type = T;
    static constexpr int Capacity = N;

    T& operator[](int index)
    {
        check(index);
        return slots_[static_cast<std::size_t>(index - 1)];
    }
    const T& operator[](int index) const
    {
        check(index);
        return slots_[static_cast<std::size_t>(index - 1)];
    }
    static constexpr int capacity() { return N; }

    // All N slots in order, free ones included.
    auto begin() { return slots_.begin(); }
    auto end() { return slots_.end(); }
    auto begin() const { return slots_.begin(); }
    auto end() const { return slots_.end(); }

    // Back to the zero-filled start state (not the free mark).
    void reset() { slots_.fill(T{}); }

private:
    static void check(int index)
    {
        if (index < 1 || index > N)
            throw ERangeError("Range check error");
    }
    std::array<T, static_cast<std::size_t>(N)> slots_{};
};

// The key field of each kind of entry: what marks a slot free.
template <typename T> struct SlotKey;
template <> struct SlotKey<typCostingInformation> {
    static bool isFree(const typCostingInformation& r) { return r.ChargePerMin == -1.0; }
    static void markFree(typCostingInformation& r) { r.ChargePerMin = -1.0; }
};
template <> struct SlotKey<typCostingFurtherDetailInformation> {
    static bool isFree(const typCostingFurtherDetailInformation& r) { return r.Value.empty(); }
    static void markFree(typCostingFurtherDetailInformation& r) { r.Value.clear(); }
};
template <> struct SlotKey<typApplicationInformation> {
    static bool isFree(const typApplicationInformation& r) { return r.Filename.empty(); }
    static void markFree(typApplicationInformation& r) { r.Filename.clear(); }
};
template <> struct SlotKey<typAutoWindowInformation> {
    static bool isFree(const typAutoWindowInformation& r) { return r.Operation == -1; }
    static void markFree(typAutoWindowInformation& r) { r.Operation = -1; }
};
template <> struct SlotKey<typToolWithDefaultInformation> {
    static bool isFree(const typToolWithDefaultInformation& r) { return r.Host.empty(); }
    static void markFree(typToolWithDefaultInformation& r) { r.Host.clear(); }
};
template <> struct SlotKey<typPOP3Information> {
    static bool isFree(const typPOP3Information& r) { return r.Server.empty(); }
    static void markFree(typPOP3Information& r) { r.Server.clear(); }
};
template <> struct SlotKey<typPasswordKeeperInformation> {
    static bool isFree(const typPasswordKeeperInformation& r) { return r.Company.empty(); }
    static void markFree(typPasswordKeeperInformation& r) { r.Company.clear(); }
};
template <> struct SlotKey<std::string> {
    static bool isFree(const std::string& r) { return r.empty(); }
    static void markFree(std::string& r) { r.clear(); }
};

// The generic slot routines behind every table's named ones.

// 1-based index of the first free slot, or 0 when every slot is used.
template <typename T, int N> int FindFreeSlot(const FixedTable<T, N>& table)
{
    for (int i = 1; i <= N; ++i)
        if (SlotKey<T>::isFree(table[i]))
            return i;
    return 0;
}

// Writes the free mark into every slot's key; the other fields stay as they are.
template <typename T, int N> void ClearSlots(FixedTable<T, N>& table)
{
    for (T& slot : table)
        SlotKey<T>::markFree(slot);
}

// Removes the entry at index: the entries behind it move up one slot in their order and the
// slot after the last used one becomes free. Only the freed slot's key is reset; its other
// fields keep the values of the entry that was there. An index outside 1..N changes nothing.
template <typename T, int N> void DeleteSlot(FixedTable<T, N>& table, int index)
{
    if (index < 1 || index > N)
        return;
    if (index == N) {
        SlotKey<T>::markFree(table[N]);
        return;
    }
    for (int j = index; j <= N - 1; ++j)
        table[j] = table[j + 1];
    int last = N;
    while (last > 1 && SlotKey<T>::isFree(table[last]))
        --last;
    SlotKey<T>::markFree(table[last == N ? N : last + 1]);
}

// The tables.
using typCostingTable = FixedTable<typCostingInformation, 10>;
using typFurtherDetailTable = FixedTable<typCostingFurtherDetailInformation, 10>;
using typApplicationTable = FixedTable<typApplicationInformation, 10>;
using typApplicationProcessTable = FixedTable<klom::platform::ProcessRecord, 10>;
using typAutoWindowTable = FixedTable<typAutoWindowInformation, 50>;
using typTitleTable = FixedTable<std::string, 10>;
using typToolTable = FixedTable<typToolWithDefaultInformation, 10>;
using typPOP3Table = FixedTable<typPOP3Information, 10>;
using typAutoExcludeTable = FixedTable<std::string, 10>;
using typExcludeURLTable = FixedTable<std::string, 100>;
using typPasswordTable = FixedTable<typPasswordKeeperInformation, 25>;

extern typCostingTable CostingEntries;
extern typFurtherDetailTable FurtherDetailEntries;
extern typApplicationTable ApplicationEntries;
// Slot i holds the process started for ApplicationEntries slot i; an empty record means none.
// Deleting an application does not move these records.
extern typApplicationProcessTable ApplicationProcesses;
extern typAutoWindowTable AutoWindowEntries;
extern typTitleTable BrowserTitles;
extern typTitleTable StalledTitles;
extern typToolTable FingerEntries;
extern typToolTable PingEntries;
extern typPOP3Table POP3Entries;
extern typAutoExcludeTable AutoExcludes;
extern typExcludeURLTable ExcludeURLs;
extern typPasswordTable PasswordEntries;

// Find the first free slot (0 when full).
int FindFreeCostingSlot();
int FindFreeFurtherDetailSlot();
int FindFreeApplicationSlot();
int FindFreeAutoWindowSlot();
int FindFreeBrowserTitleSlot();
int FindFreeStalledTitleSlot();
int FindFreeFingerSlot();
int FindFreePingSlot();
int FindFreePOP3Slot();
int FindFreeAutoExcludeSlot();
int FindFreePasswordSlot();

// Mark every slot free.
void ClearCostingEntries();
void ClearFurtherDetailEntries();
// Leaves ApplicationProcesses alone, so that a reload of the settings during a call still
// ends the applications started at its connection.
void ClearApplicationEntries();
void ClearAutoWindowEntries();
void ClearBrowserTitles();
void ClearStalledTitles();
void ClearFingerEntries();
void ClearPingEntries();
void ClearAutoExcludes();
void ClearExcludeURLs();

// Set a record (normally the transfer record) to the state an insert starts from.
void InitCostingRecord(typCostingInformation& record);
void InitFurtherDetailRecord(typCostingFurtherDetailInformation& record);
void InitApplicationRecord(typApplicationInformation& record);
void InitAutoWindowRecord(typAutoWindowInformation& record);
void InitToolRecord(typToolWithDefaultInformation& record);
void InitPOP3Record(typPOP3Information& record);
void InitPasswordRecord(typPasswordKeeperInformation& record);

// Remove the entry at a 1-based index, closing the gap.
void DeleteCostingEntry(int index);
void DeleteFurtherDetailEntry(int index);
// Moves only ApplicationEntries: the records of ApplicationProcesses stay at their indexes.
void DeleteApplicationEntry(int index);
void DeleteAutoWindowEntry(int index);
void DeleteBrowserTitle(int index);
void DeleteStalledTitle(int index);
void DeleteFingerEntry(int index);
void DeletePingEntry(int index);
void DeletePOP3Entry(int index);
void DeleteAutoExclude(int index);
void DeletePasswordEntry(int index);

// Entry-dialog hand-over: set by the calling window, read and written by the dialog.
extern std::string DialogCaption; // the caller's insert caption, or "Properties"
extern bool InsertMode;           // true: insert a new entry; false: edit the transfer record
extern typCostingInformation CostingEntry;
extern typCostingFurtherDetailInformation FurtherDetailEntry;
extern typApplicationInformation ApplicationEntry;
extern typAutoWindowInformation AutoWindowEntry;
extern std::string BrowserTitleInput;
extern std::string StalledTitleInput;
extern typToolWithDefaultInformation ToolEntry;
extern std::string ToolName; // "Finger", "Ping" or "POP3"
extern typPOP3Information POP3Entry;
extern typPasswordKeeperInformation PasswordEntry;
extern std::string AutoExcludeInput;
extern std::string EnteredPassword; // the master password typed in the password prompt
extern typCallLogInformation CallLogEntry;

// Other shared globals.
extern typAutoWindowLogInformation AutoWindowLogEntry; // the auto-window record being written
extern std::uint64_t BytesSentAtConnect;               // adapter counters at connection
extern std::uint64_t BytesReceivedAtConnect;
extern std::string ConnectoidName; // dial-up entry of the current call
extern bool IconFlashToggle;
extern std::vector<std::string> PendingAutoWindows;
extern typLaunchStartupInfo LaunchStartupInfo;          // start block of the last start
extern klom::platform::ProcessRecord LaunchProcessInfo; // process of the last start

// ResetAllGlobals() (untReset.h) brings every global declared here back to its start state:
// zero, empty, not yet the free mark.
