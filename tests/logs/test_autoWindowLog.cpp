// The auto-window log page's figures: the detail rows of the records, their sorting, and the
// count of handled windows per entry.
#include "untAutoWindowLog.h"

#include "KlomTestEnv.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

constexpr double Now = klom::fake::FakeClock::kDefaultNow;

// Fills the window fields with the same values in every record, so that a test varies just the
// time, the texts, the action and the deleted mark.
typAutoWindowLogInformation Record(double when, std::string entry, std::string title = "Title",
                                   int action = 0, std::uint8_t deleted = 0)
{
    typAutoWindowLogInformation r;
    r.Date_Time = when;
    r.Entry = std::move(entry);
    r.Title = std::move(title);
    r.Action = action;
    // The top bit is set on purpose: the row must show 2147483649, where a signed 32-bit reading
    // would give a negative number. ExStyle is the opposite case and must keep its minus sign.
    r.HWND = 0x80000001u;
    r.ExStyle = -8;
    r.Style = 0x14CF0000;
    r.Instance = 4194304;
    r.Deleted = deleted;
    return r;
}

// Flattens the entries to "text total" in the order Entries() returns them, so one comparison
// checks both the counts and the sorting.
std::vector<std::string> Counts(const TAutoWindowLogStatistics& s)
{
    std::vector<std::string> out;
    for (const auto& e : s.Entries())
        out.push_back(e.Text + " " + std::to_string(e.Total));
    return out;
}

class AutoWindowLog : public klom::test::KlomTest {};

} // namespace

TEST_F(AutoWindowLog, RowsShowEachLiveRecordWithItsTexts)
{
    const auto rows = AutoWindowLogRows({Record(Now, "Welcome", "A", 0), Record(Now, "Gone", "B", 1, 1),
                                         Record(Now, "x", "C", 1), Record(Now + 1.0 / 86400, "y", "D", 2),
                                         Record(Now, "z", "E", 3), Record(Now, "w", "F", -1)});
    // Six records with one deleted leave five rows. This has to be an ASSERT, because the checks
    // below index into rows.
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> numbers, actions;
    for (const auto& r : rows) {
        numbers.push_back(r.Record_Number);
        actions.push_back(r.Action);
    }
    // Record numbers count the deleted record too.
    EXPECT_THAT(numbers, ElementsAre("1", "3", "4", "5", "6"));
    // Actions 0, 1 and 2 have names; a value outside them, whether 3 or -1, reads ERROR and its
    // row is still listed.
    EXPECT_THAT(actions, ElementsAre("Close", "Minimize", "Maximize", "ERROR", "ERROR"));
    EXPECT_EQ(rows[0].DateTime, "01/06/01 12:00:00");
    EXPECT_EQ(rows[0].HWND, "2147483649");
    EXPECT_EQ(rows[0].ExStyle, "-8");
    EXPECT_EQ(rows[0].Style, "349110272");
    EXPECT_EQ(rows[0].Instance, "4194304");
}

TEST_F(AutoWindowLog, RowsSortByTheClickedColumnKeepingTiesInFileOrder)
{
    const double second = 1.0 / 86400;
    // The records are built to tie: 1 and 4 share an entry, 1 and 3 show the same second, and all
    // four have the same HWND. A tie keeps file order in both directions, so Entry gives 2314
    // ascending but 1432 descending, not the plain reverse 4132.
    auto rows =
        AutoWindowLogRows({Record(Now + 2 * second, "b", "Zeta", 1), Record(Now, "B", "alpha", 0),
                           Record(Now + 2.4 * second, "a", "Beta", 2), Record(Now + second, "b", "beta", 3)});
    // Reads rows by reference, so each call gives the order at that moment. Joining the numbers
    // without a gap is clear because each has one digit.
    auto order = [&rows] {
        std::string numbers;
        for (const auto& r : rows)
            numbers += r.Record_Number;
        return numbers;
    };
    // Action sorts by its shown text, not its number: Close (2), ERROR (4), Maximize (3), Minimize
    // (1) gives 2431, where the numbers would give 2134.
    struct Case {
        const char* column;
        const char* order;
        const char* numbers;
    } cases[] = {
        // 2.4 s rounds to the same second as 2 s: equal, file order.
        {"Date / Time", "Descending", "1342"},
        {"Date / Time", "Ascending", "2413"},
        // Byte for byte: capitals before small letters.
        {"Entry", "Ascending", "2314"},
        {"Entry", "Descending", "1432"},
        {"Title", "Ascending", "3124"},
        {"Action", "Ascending", "2431"},
        {"HWND", "Descending", "1234"},
    };
    for (const auto& c : cases) {
        // Puts the rows back in file order first. They are reused from case to case, and ties
        // would otherwise keep the order the previous sort left. Comparing the numbers as text
        // works while they have one digit.
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.Record_Number < b.Record_Number; });
        SortAutoWindowLogRows(rows, c.column, c.order);
        EXPECT_EQ(order(), c.numbers) << c.column << " " << c.order;
    }
    EXPECT_EQ(CompareAutoWindowLogRows(rows[0], rows[0], "Entry", "Descending"), 0);
}

TEST_F(AutoWindowLog, StatisticsCountEachEntryTextApart)
{
    // The same object is loaded twice: the second result holds no trace of "Stalled" or of the
    // earlier two "Welcome", so Load starts its counts afresh.
    TAutoWindowLogStatistics stats;
    stats.Load({Record(Now, "Welcome"), Record(Now, "Welcome"), Record(Now, "Stalled")});
    EXPECT_THAT(Counts(stats), ElementsAre("Welcome 2", "Stalled 1"));

    // Letter case counts; deleted records are not counted.
    stats.Load({Record(Now, "welcome"), Record(Now, "Welcome"), Record(Now, "Welcome", "t", 0, 1),
                Record(Now, "welcome")});
    EXPECT_THAT(Counts(stats), ElementsAre("welcome 2", "Welcome 1"));
}

TEST_F(AutoWindowLog, StatisticsSortWithTiesInTheOrderFirstMet)
{
    // The entries are first met as c, a, b, d, B, with a and b counted twice. Ties fall back to
    // that order in either direction, and so does the whole list for a column name that is not
    // known, as "Other" shows.
    const std::vector<typAutoWindowLogInformation> log = {
        Record(Now, "c"), Record(Now, "a"), Record(Now, "b"), Record(Now, "a"),
        Record(Now, "d"), Record(Now, "b"), Record(Now, "B")};
    struct Case {
        const char* column;
        const char* order;
        std::vector<std::string> counts;
    } cases[] = {
        {"Total", "Descending", {"a 2", "b 2", "c 1", "d 1", "B 1"}},
        {"Total", "Ascending", {"c 1", "d 1", "B 1", "a 2", "b 2"}},
        {"Entry", "Ascending", {"B 1", "a 2", "b 2", "c 1", "d 1"}},
        {"Entry", "Descending", {"d 1", "c 1", "b 2", "a 2", "B 1"}},
        {"Other", "Ascending", {"c 1", "a 2", "b 2", "d 1", "B 1"}},
    };
    for (const auto& c : cases) {
        // Each case needs its own object, because the extra count further down changes the total
        // of "a".
        TAutoWindowLogStatistics stats;
        stats.Load(log);
        stats.Sort(c.column, c.order);
        EXPECT_EQ(Counts(stats), c.counts) << c.column << " " << c.order;
        // Counting goes on after a sort.
        stats.CountAutoWindowEntry("a");
        // The total of "a" must go from 2 to 3 in its existing entry. If sorting upset the lookup,
        // the call would raise another entry or add a new one, and no "a" would reach 3.
        EXPECT_EQ(std::count_if(stats.Entries().begin(), stats.Entries().end(),
                                [](const auto& e) { return e.Text == "a" && e.Total == 3; }),
                  1);
    }
}

// Entries and titles sort by the bytes the file stores (Windows-1252), as the dial-up entries
// do: the euro sign (0x80) and Y with diaeresis (0x9F) come before the accented small letters
// (0xE0 on), though their UTF-8 forms come after.
TEST_F(AutoWindowLog, TextsSortByTheirStoredBytes)
{
    // Stored bytes of the first letters: 5A, 80, 9F, E9, FF. By UTF-8 the order would be Zoo,
    // élan, ÿe, Ÿes, €uro. The literals are split because a hex escape swallows any hex digits
    // after it, such as the e of "es".
    const std::vector<std::string> ascending = {"Zoo",
                                                "\xE2\x82\xAC"
                                                "uro",
                                                "\xC5\xB8"
                                                "es",
                                                "\xC3\xA9"
                                                "lan",
                                                "\xC3\xBF"
                                                "e"};
    const std::vector<typAutoWindowLogInformation> log = {
        Record(Now, ascending[3], ascending[3]), Record(Now, ascending[4], ascending[4]),
        Record(Now, ascending[0], ascending[0]), Record(Now, ascending[2], ascending[2]),
        Record(Now, ascending[1], ascending[1])};
    // A plain reverse is the right expectation here, since the five texts differ and no tie has to
    // keep its order.
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    for (const char* column : {"Entry", "Title"})
        for (const char* order : {"Ascending", "Descending"}) {
            auto rows = AutoWindowLogRows(log);
            SortAutoWindowLogRows(rows, column, order);
            std::vector<std::string> texts;
            for (const auto& row : rows)
                texts.push_back(std::string(column) == "Entry" ? row.Entry : row.Title);
            EXPECT_EQ(texts, std::string(order) == "Ascending" ? ascending : descending)
                << column << " " << order;
        }
    // With no record deleted, rows and log share their indexes: 4 is the euro text (80) and 0 the
    // é text (E9). Comparing UTF-8 bytes would turn the sign round, as E2 comes after C3.
    EXPECT_LT(
        CompareAutoWindowLogRows(AutoWindowLogRows(log)[4], AutoWindowLogRows(log)[0], "Entry", "Ascending"),
        0);

    // The statistics must follow the same byte order as the rows, so that both lists agree on one
    // log. Each text occurs once, which leaves the sort nothing but the text to go by.
    for (const char* order : {"Ascending", "Descending"}) {
        TAutoWindowLogStatistics stats;
        stats.Load(log);
        stats.Sort("Entry", order);
        std::vector<std::string> entries;
        for (const auto& e : stats.Entries())
            entries.push_back(e.Text);
        EXPECT_EQ(entries, std::string(order) == "Ascending" ? ascending : descending) << order;
    }
}
