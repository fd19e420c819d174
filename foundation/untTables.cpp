#include "untTables.h"

#include "untMainLink.h"
#include "untReset.h"

typCostingTable CostingEntries;
typFurtherDetailTable FurtherDetailEntries;
typApplicationTable ApplicationEntries;
typApplicationProcessTable ApplicationProcesses;
typAutoWindowTable AutoWindowEntries;
typTitleTable BrowserTitles;
typTitleTable StalledTitles;
typToolTable FingerEntries;
typToolTable PingEntries;
typPOP3Table POP3Entries;
typAutoExcludeTable AutoExcludes;
typExcludeURLTable ExcludeURLs;
typPasswordTable PasswordEntries;

std::string DialogCaption;
bool InsertMode = false;
typCostingInformation CostingEntry;
typCostingFurtherDetailInformation FurtherDetailEntry;
typApplicationInformation ApplicationEntry;
typAutoWindowInformation AutoWindowEntry;
std::string BrowserTitleInput;
std::string StalledTitleInput;
typToolWithDefaultInformation ToolEntry;
std::string ToolName;
typPOP3Information POP3Entry;
typPasswordKeeperInformation PasswordEntry;
std::string AutoExcludeInput;
std::string EnteredPassword;
typCallLogInformation CallLogEntry;

typAutoWindowLogInformation AutoWindowLogEntry;
std::uint64_t BytesSentAtConnect = 0;
std::uint64_t BytesReceivedAtConnect = 0;
std::string ConnectoidName;
bool IconFlashToggle = false;
std::vector<std::string> PendingAutoWindows;
typLaunchStartupInfo LaunchStartupInfo;
klom::platform::ProcessRecord LaunchProcessInfo;

// A slot counts as used until ChargePerMin is -1. In the zero start state this table therefore
// looks full and the result is 0 until ClearCostingEntries has run.
int FindFreeCostingSlot()
{
    return FindFreeSlot(CostingEntries);
}
int FindFreeFurtherDetailSlot()
{
    return FindFreeSlot(FurtherDetailEntries);
}
int FindFreeApplicationSlot()
{
    return FindFreeSlot(ApplicationEntries);
}
// Free means Operation is -1, since 0 is a real operation. As with the costing table,
// ClearAutoWindowEntries has to run before a zero-filled table offers a slot.
int FindFreeAutoWindowSlot()
{
    return FindFreeSlot(AutoWindowEntries);
}
int FindFreeBrowserTitleSlot()
{
    return FindFreeSlot(BrowserTitles);
}
int FindFreeStalledTitleSlot()
{
    return FindFreeSlot(StalledTitles);
}
int FindFreeFingerSlot()
{
    return FindFreeSlot(FingerEntries);
}
int FindFreePingSlot()
{
    return FindFreeSlot(PingEntries);
}
int FindFreePOP3Slot()
{
    return FindFreeSlot(POP3Entries);
}
int FindFreeAutoExcludeSlot()
{
    return FindFreeSlot(AutoExcludes);
}
int FindFreePasswordSlot()
{
    return FindFreeSlot(PasswordEntries);
}

void ClearCostingEntries()
{
    ClearSlots(CostingEntries);
}
void ClearFurtherDetailEntries()
{
    ClearSlots(FurtherDetailEntries);
}
void ClearApplicationEntries()
{
    ClearSlots(ApplicationEntries);
}
void ClearAutoWindowEntries()
{
    ClearSlots(AutoWindowEntries);
}
// Here the text is the whole slot, so marking it free leaves no stale data behind, unlike in the
// record tables.
void ClearBrowserTitles()
{
    ClearSlots(BrowserTitles);
}
void ClearStalledTitles()
{
    ClearSlots(StalledTitles);
}
void ClearFingerEntries()
{
    ClearSlots(FingerEntries);
}
void ClearPingEntries()
{
    ClearSlots(PingEntries);
}
void ClearAutoExcludes()
{
    ClearSlots(AutoExcludes);
}
void ClearExcludeURLs()
{
    ClearSlots(ExcludeURLs);
}

void InitCostingRecord(typCostingInformation& record)
{
    record = typCostingInformation{};
    // Equal to the free mark, so the record reads as a free slot until a charge is filled in. A
    // charge of 0 is a real entry.
    record.ChargePerMin = -1.0;
}

// An empty Value is the free mark, so storing the record unchanged leaves its slot free. The
// application, tool, POP3 and password records behave the same way through their own key texts.
void InitFurtherDetailRecord(typCostingFurtherDetailInformation& record)
{
    record = {};
}
void InitApplicationRecord(typApplicationInformation& record)
{
    record = {};
}

void InitAutoWindowRecord(typAutoWindowInformation& record)
{
    // Operation 0 ("Contains"), so that a stored transfer record is never taken for a free slot.
    record = typAutoWindowInformation{};
    record.Constraints = 3;
}

void InitToolRecord(typToolWithDefaultInformation& record)
{
    record = {};
}
void InitPOP3Record(typPOP3Information& record)
{
    record = {};
}
void InitPasswordRecord(typPasswordKeeperInformation& record)
{
    record = {};
}

// With slots 1 to 4 used, deleting 2 moves 3 and 4 down and leaves slot 4 free. With all ten used,
// slot 10 still holds a copy after the move and is then marked free. Indexes a caller remembered
// beyond the deleted one are off by one afterwards.
void DeleteCostingEntry(int index)
{
    DeleteSlot(CostingEntries, index);
}
void DeleteFurtherDetailEntry(int index)
{
    DeleteSlot(FurtherDetailEntries, index);
}
void DeleteApplicationEntry(int index)
{
    DeleteSlot(ApplicationEntries, index);
}
void DeleteAutoWindowEntry(int index)
{
    DeleteSlot(AutoWindowEntries, index);
}
void DeleteBrowserTitle(int index)
{
    DeleteSlot(BrowserTitles, index);
}
void DeleteStalledTitle(int index)
{
    DeleteSlot(StalledTitles, index);
}
void DeleteFingerEntry(int index)
{
    DeleteSlot(FingerEntries, index);
}
void DeletePingEntry(int index)
{
    DeleteSlot(PingEntries, index);
}
void DeletePOP3Entry(int index)
{
    DeleteSlot(POP3Entries, index);
}
void DeleteAutoExclude(int index)
{
    DeleteSlot(AutoExcludes, index);
}
void DeletePasswordEntry(int index)
{
    DeleteSlot(PasswordEntries, index);
}

namespace {

// Resetting is not clearing: tables keyed by a text are free at once, but costing and auto-window
// slots hold zero, which is not their free mark.
void resetOwnGlobals()
{
    CostingEntries.reset();
    FurtherDetailEntries.reset();
    ApplicationEntries.reset();
    ApplicationProcesses.reset();
    AutoWindowEntries.reset();
    BrowserTitles.reset();
    StalledTitles.reset();
    FingerEntries.reset();
    PingEntries.reset();
    POP3Entries.reset();
    AutoExcludes.reset();
    ExcludeURLs.reset();
    PasswordEntries.reset();

    DialogCaption.clear();
    InsertMode = false;
    CostingEntry = {};
    FurtherDetailEntry = {};
    ApplicationEntry = {};
    AutoWindowEntry = {};
    BrowserTitleInput.clear();
    StalledTitleInput.clear();
    ToolEntry = {};
    ToolName.clear();
    POP3Entry = {};
    PasswordEntry = {};
    AutoExcludeInput.clear();
    EnteredPassword.clear();
    CallLogEntry = {};

    AutoWindowLogEntry = {};
    BytesSentAtConnect = 0;
    BytesReceivedAtConnect = 0;
    ConnectoidName.clear();
    IconFlashToggle = false;
    PendingAutoWindows.clear();
    LaunchStartupInfo = {};
    LaunchProcessInfo = {};

    // Declared outside untTables.h but dropped together with these globals, so the link is null
    // until it is set again.
    MainWindowLink = nullptr;
}

// The initialiser makes the call, so no start-up code has to name this function. The tables above
// are constructed first, because objects in one file are initialised in the order of their
// definitions.
const bool registered = RegisterGlobalReset(resetOwnGlobals);

} // namespace
