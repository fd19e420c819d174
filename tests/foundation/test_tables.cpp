/*
 * Checks the program's global record tables: fixed capacity, slots numbered from 1, and a slot
 * free when its key field holds the free mark. A list of probes hides the differences between
 * record types, so one set of cases can fill a table, delete from it and compare the remaining
 * keys and the first free slot. The other tests look at what clearing, deleting, initialising and
 * resetting leave behind in the fields. Since the tables are globals, each fill empties its table
 * before writing.
 */
#include "untTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KlomTestEnv.h"
#include "untServices.h"

namespace {

using klom::test::KlomTest;

// Each table's entries reduced to one text per slot ("" for a free slot), so one table of
// cases checks the delete rule over every kind of record.
struct TableProbe {
    const char* name;
    int capacity;
    void (*fill)(int used);              // slots 1..used hold "e1".."eN", the rest free
    void (*remove)(int index);           // the table's delete routine
    std::vector<std::string> (*slots)(); // key text of every slot, "" when free
    // Gives the number of the first free slot, or 0 when the table is full; 0 is no valid slot
    // number.
    int (*findFree)();
};

template <typename Table, typename Key> std::vector<std::string> keysOf(const Table& t, Key key)
{
    std::vector<std::string> out;
    // SlotKey decides whether a slot is free, not the key text: a freed charge band keeps its
    // name, which would otherwise show up as an entry.
    for (const auto& slot : t)
        out.push_back(SlotKey<typename Table::value_type>::isFree(slot) ? "" : key(slot));
    return out;
}

std::string entry(int i)
{
    return "e" + std::to_string(i);
}

const std::vector<TableProbe>& probes()
{
    // Built once and then shared. The lambdas capture nothing, which is what lets them convert to
    // the plain function pointers of TableProbe.
    static const std::vector<TableProbe> all = {
        {"CostingEntries", 10,
         [](int used) {
             // Clearing sets ChargePerMin to -1, the free mark. The fill below gives 0.01 * i,
             // which is above zero, so slots 1 to used count as taken.
             ClearCostingEntries();
             for (int i = 1; i <= used; ++i)
                 CostingEntries[i] = {entry(i), 0.25, 0.5, 62, 0.01 * i, i};
         },
         DeleteCostingEntry,
         [] {
             return keysOf<typCostingTable>(CostingEntries, [](const auto& r) { return r.Connectoid_Name; });
         },
         FindFreeCostingSlot},
        {"FurtherDetailEntries", 10,
         [](int used) {
             // Value is the key of this table, so the numbered text goes there while the other two
             // fields are the same in each row.
             ClearFurtherDetailEntries();
             for (int i = 1; i <= used; ++i)
                 FurtherDetailEntries[i] = {"Default", "Minimum Charge", entry(i)};
         },
         DeleteFurtherDetailEntry,
         [] {
             return keysOf<typFurtherDetailTable>(FurtherDetailEntries,
                                                  [](const auto& r) { return r.Value; });
         },
         FindFreeFurtherDetailSlot},
        {"AutoWindowEntries", 50,
         [](int used) {
             // Here the free mark is Operation at -1, not an empty Window_String, so the text
             // alone does not tell whether a slot is taken.
             ClearAutoWindowEntries();
             for (int i = 1; i <= used; ++i)
                 AutoWindowEntries[i] = {entry(i), 0, 1, 3};
         },
         DeleteAutoWindowEntry,
         [] {
             return keysOf<typAutoWindowTable>(AutoWindowEntries,
                                               [](const auto& r) { return r.Window_String; });
         },
         FindFreeAutoWindowSlot},
        {"StalledTitles", 10,
         [](int used) {
             ClearStalledTitles();
             for (int i = 1; i <= used; ++i)
                 StalledTitles[i] = entry(i);
         },
         DeleteStalledTitle,
         [] { return keysOf<typTitleTable>(StalledTitles, [](const auto& r) { return r; }); },
         FindFreeStalledTitleSlot},
        {"POP3Entries", 10,
         [](int used) {
             // An empty Server marks a free slot, so blanking it is enough; the other fields may
             // still hold values from an earlier fill.
             for (auto& r : POP3Entries)
                 r.Server.clear();
             for (int i = 1; i <= used; ++i)
                 POP3Entries[i] = {entry(i), "user", "secret", true};
         },
         DeletePOP3Entry,
         [] { return keysOf<typPOP3Table>(POP3Entries, [](const auto& r) { return r.Server; }); },
         FindFreePOP3Slot},
        {"PasswordEntries", 25,
         [](int used) {
             // Company plays the same part here as Server does for the POP3 table.
             for (auto& r : PasswordEntries)
                 r.Company.clear();
             for (int i = 1; i <= used; ++i)
                 PasswordEntries[i] = {entry(i), "user", "pw", "note"};
         },
         DeletePasswordEntry,
         [] { return keysOf<typPasswordTable>(PasswordEntries, [](const auto& r) { return r.Company; }); },
         FindFreePasswordSlot},
    };
    return all;
}

// Expected key texts after deleting index from a table of `used` entries: the entries
// renumbered in order, then free slots.
std::vector<std::string> expectedAfterDelete(int capacity, int used, int index)
{
    std::vector<std::string> out;
    for (int i = 1; i <= used; ++i)
        if (i != index)
            out.push_back(entry(i));
    // Pads with empty texts up to the capacity. With capacity 10, used 5 and index 3 the result is
    // e1, e2, e4, e5 and six empty texts.
    out.resize(static_cast<std::size_t>(capacity));
    return out;
}

class TablesTest : public KlomTest {};

TEST_F(TablesTest, DeleteClosesTheGapInEveryKindOfTable)
{
    struct Case {
        int used; // entries before the delete; -1 means a full table
        int index;
    };
    // Covers the middle, the first and the last entry, a table left empty by the delete, and full
    // tables, where no free slot follows the entries to stop the shifting.
    const Case cases[] = {{5, 3}, {5, 1}, {5, 5}, {1, 1}, {-1, -1}, {-1, 1}, {-1, 4}, {2, 2}};
    for (const auto& probe : probes()) {
        for (const auto& c : cases) {
            const int used = c.used < 0 ? probe.capacity : c.used;
            const int index = c.index < 0 ? probe.capacity : c.index;
            SCOPED_TRACE(std::string(probe.name) + " used " + std::to_string(used) + " delete " +
                         std::to_string(index));
            probe.fill(used);
            probe.remove(index);
            EXPECT_EQ(probe.slots(), expectedAfterDelete(probe.capacity, used, index));
            // One entry fewer leaves used - 1 taken slots, so the first free one is number used: 5
            // after a delete from five entries, 10 after one from a full table of ten.
            EXPECT_EQ(probe.findFree(), used);
        }
    }
}

TEST_F(TablesTest, FindFreeSlotOnEmptyAndFullTables)
{
    for (const auto& probe : probes()) {
        SCOPED_TRACE(probe.name);
        probe.fill(0);
        EXPECT_EQ(probe.findFree(), 1);
        probe.fill(probe.capacity);
        EXPECT_EQ(probe.findFree(), 0);
    }
}

TEST_F(TablesTest, DeleteResetsOnlyTheKeyOfTheFreedSlot)
{
    for (int i = 1; i <= 10; ++i)
        CostingEntries[i] = {entry(i), 0.1 * i, 0.2 * i, i, 0.5 * i, 10 * i};
    // Entries 3 to 10 move down to slots 2 to 9. Slot 9 then holds the former tenth charge, 0.5 *
    // 10 = 5.0.
    DeleteCostingEntry(2);
    EXPECT_EQ(CostingEntries[2].Connectoid_Name, "e3");
    EXPECT_DOUBLE_EQ(CostingEntries[9].ChargePerMin, 5.0);
    // Slot 10 is free but keeps the rest of the entry that was there.
    EXPECT_EQ(CostingEntries[10].ChargePerMin, -1.0);
    EXPECT_EQ(CostingEntries[10].Connectoid_Name, "e10");
    EXPECT_EQ(CostingEntries[10].FreeMinutes, 100);
}

TEST_F(TablesTest, DeletingAnApplicationLeavesItsProcessesInPlace)
{
    ClearApplicationEntries();
    for (int i = 1; i <= 4; ++i) {
        ApplicationEntries[i].Filename = "/usr/bin/app" + std::to_string(i);
        ApplicationProcesses[i] = {1000 + i, 10 + i};
    }
    // Only the entries move down. Slot 2 now names app3 while its process is still 1002, so after
    // a delete the two tables no longer match by index.
    DeleteApplicationEntry(2);
    EXPECT_EQ(ApplicationEntries[2].Filename, "/usr/bin/app3");
    EXPECT_EQ(ApplicationProcesses[3].pid, 1003);
    EXPECT_EQ(ApplicationProcesses[2].pid, 1002);
    EXPECT_EQ(FindFreeApplicationSlot(), 4);
    // A reload of the settings during a call keeps the processes it must end.
    ClearApplicationEntries();
    EXPECT_EQ(ApplicationProcesses[3].pid, 1003);
}

TEST_F(TablesTest, ClearMarksKeysOnly)
{
    FurtherDetailEntries[1] = {"Default", "Minimum Charge", "0.10"};
    // Only Value is blanked, which is enough to free the slot; code that reads a slot must check
    // the key first, as the other fields can be stale.
    ClearFurtherDetailEntries();
    EXPECT_EQ(FurtherDetailEntries[1].Value, "");
    EXPECT_EQ(FurtherDetailEntries[1].Connectoid_Name, "Default");
    EXPECT_EQ(FurtherDetailEntries[1].Option, "Minimum Charge");

    ClearAutoWindowEntries();
    ClearCostingEntries();
    ClearExcludeURLs();
    EXPECT_EQ(AutoWindowEntries[50].Operation, -1);
    EXPECT_EQ(CostingEntries[10].ChargePerMin, -1.0);
    EXPECT_EQ(FindFreeSlot(ExcludeURLs), 1);
}

TEST_F(TablesTest, InitRecordsStartAnInsert)
{
    // Each record starts with values unlike the expected ones, so a checked field that the Init
    // routine left alone would show.
    typAutoWindowInformation rule{"x", -1, 2, 0};
    InitAutoWindowRecord(rule);
    EXPECT_EQ(rule.Window_String, "");
    EXPECT_EQ(rule.Operation, 0); // never the free mark once stored
    EXPECT_EQ(rule.Action, 0);
    EXPECT_EQ(rule.Constraints, 3);

    typCostingInformation band{"Default", 0.5, 0.6, 62, 0.04, 5};
    InitCostingRecord(band);
    EXPECT_EQ(band.Connectoid_Name, "");
    // Unlike the rule above, a new band still carries the free mark: stored without a charge, its
    // slot would count as free.
    EXPECT_EQ(band.ChargePerMin, -1.0);
    EXPECT_EQ(band.Days, 0);
    EXPECT_EQ(band.FreeMinutes, 0);
    EXPECT_EQ(band.StartTime, 0.0);

    typPasswordKeeperInformation entry{"c", "u", "p", "n"};
    InitPasswordRecord(entry);
    EXPECT_TRUE(entry.Company.empty() && entry.UserName.empty() && entry.Password.empty() &&
                entry.Comments.empty());
}

TEST_F(TablesTest, ResetBringsTablesBackToZeroFilled)
{
    ClearCostingEntries();
    PingEntries[1].Host = "localhost";
    InsertMode = true;
    CallLogEntry.Mode = -1;
    PendingAutoWindows.push_back("REMOVE");
    // A reset is not a clear: it leaves ChargePerMin at 0.0, so every band counts as taken and the
    // search reports a full table. ClearCostingEntries has to run before a band can be given a
    // free slot.
    ResetAllGlobals();
    // Zero-filled, which for charge bands is not yet the free mark.
    EXPECT_EQ(CostingEntries[1].ChargePerMin, 0.0);
    EXPECT_EQ(FindFreeCostingSlot(), 0);
    EXPECT_EQ(PingEntries[1].Host, "");
    EXPECT_FALSE(InsertMode);
    EXPECT_EQ(CallLogEntry.Mode, 0);
    EXPECT_TRUE(PendingAutoWindows.empty());
}

} // namespace

TEST_F(TablesTest, IndexOutsideTheTableRaisesInsteadOfTouchingMemory)
{
    // Both ends are tried: 0, just below the first slot, and capacity + 1. The highest valid index
    // must still work, and the local list shows that the check belongs to the table type, not just
    // to the globals.
    EXPECT_THROW(CostingEntries[0], ERangeError);
    EXPECT_THROW(CostingEntries[11], ERangeError);
    EXPECT_THROW(AutoWindowEntries[51], ERangeError);
    EXPECT_NO_THROW(AutoWindowEntries[50]);
    typConnectoidList list;
    EXPECT_THROW(list[0], ERangeError);
    EXPECT_THROW(list[26], ERangeError);
    EXPECT_NO_THROW(list[25]);
}
