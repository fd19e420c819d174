// The favourites of the web page change notification: the scan of the shortcut folder, the
// shortcut reader, the marks and their capacity, the sort, the exclusion writers.
#include "platform/linux/LinuxFolders.h"
#include "untFavourites.h"
#include "untWebNotifyPages.h"

#include "KlomTestEnv.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untTables.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using klom::platform::MessageKind;

// These tests work on real files below the test environment's own root, together with the global
// tables ExcludeURLs and AutoExcludes. A test that depends on table entries has to fill them
// before it scans, collects or writes, because the functions under test read the tables
// themselves.
class Favourites : public klom::test::KlomTest {
protected:
    // Naming the folder does not make it. It comes into being with the first shortcut written
    // below it, which TheDefaultFolderHoldsBeforeItIsMade relies on.
    fs::path folder() const { return env.root / "home" / "Favorites"; }
    // The relative path may lead through subfolders that do not exist yet, and it carries its own
    // extension, so a test can choose the case of ".url" or a name that must not match.
    void shortcut(const std::string& relative, const std::string& url)
    {
        klom::test::KlomTestEnv::writeFile(folder() / relative, "[InternetShortcut]\r\nURL=" + url + "\r\n");
    }
    // Cuts the folder's own path off each result, so that the expected names do not depend on
    // where the test root lies. What is left starts with the slash: "/links/e.url".
    std::vector<std::string> scanned()
    {
        std::vector<std::string> paths;
        ScanShortcutFolder(folder().string(), paths);
        for (auto& p : paths)
            p = p.substr(folder().string().size());
        return paths;
    }
    std::string settingsText() const
    {
        return klom::test::KlomTestEnv::readFile(env.root / "config/Tessivane/KLOM.ini");
    }
};

TEST_F(Favourites, TheScanTakesShortcutsOfAnyCaseDepthFirstInNameOrderAndSkipsHiddenAndLinkedFolders)
{
    // The files are made out of name order, with mixed case in names and extensions, so that the
    // expected order can come only from the scan.
    shortcut("b.url", "http://b/");
    shortcut("A.URL", "http://a/");
    shortcut("c.Url", "http://c/");
    shortcut("d.url.bak", "http://d/");
    shortcut(".hidden.url", "http://h/");
    shortcut("links/e.url", "http://e/");
    shortcut("links/deeper/f.url", "http://f/");
    shortcut(".links/g.url", "http://g/");
    fs::create_directories(folder() / "empty");
    fs::create_directory_symlink(folder(), folder() / "loop");        // would never end
    fs::create_directory_symlink(folder() / "links", folder() / "z"); // a second way in
    fs::create_symlink(folder() / "b.url", folder() / "y.url");       // a linked file counts
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a reader that simply opened the file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder() / "pipe.url").c_str(), 0600), 0);    // listed, but never blocks a read

    // ElementsAre compares count and order as well, so this also proves what is absent: the .bak
    // file, the hidden file and folder, the empty folder and whatever lies behind the links "loop"
    // and "z". Folders and files share one name order, so links/deeper comes before links/e.url.
    EXPECT_THAT(scanned(), testing::ElementsAre("/A.URL", "/b.url", "/c.Url", "/links/deeper/f.url",
                                                "/links/e.url", "/pipe.url", "/y.url"));
    EXPECT_EQ(ReadShortcutURL((folder() / "pipe.url").string()), "");

    // One vector serves both calls, so neither an empty nor a missing folder may add a path, and a
    // missing folder must not throw.
    std::vector<std::string> none;
    ScanShortcutFolder("", none);
    EXPECT_TRUE(none.empty()) << "no folder set scans nothing, not the root";
    ScanShortcutFolder((folder() / "missing").string(), none);
    EXPECT_TRUE(none.empty());
}

TEST_F(Favourites, TheShortcutReaderIsTolerant)
{
    struct Case {
        const char* name;
        std::string text;
        std::string url;
    };
    // The address counts only inside its own section, so both lines under [DEFAULT] are passed
    // over. A lone byte E9 is not valid UTF-8; it is read as Windows-1252 and comes back as the
    // two bytes C3 A9. The last text gives its length, 10, because it starts with a zero byte that
    // would otherwise end it at once.
    const Case cases[] = {
        {"crlf", "[InternetShortcut]\r\nURL=http://a/\r\n", "http://a/"},
        {"case", "[internetshortcut]\nurl=http://b/\n", "http://b/"},
        {"bom and blanks", "\xEF\xBB\xBF[InternetShortcut]\n  URL = http://c/x?y=1 \n", "http://c/x?y=1"},
        {"other section first",
         "[DEFAULT]\nBASEURL=http://no/\nURL=http://no/\n[InternetShortcut]\nURL=http://d/\n", "http://d/"},
        {"no url", "[InternetShortcut]\nIconIndex=0\n", ""},
        {"utf-8", "[InternetShortcut]\nURL=http://e/caf\xC3\xA9\n", "http://e/caf\xC3\xA9"},
        {"windows-1252", "[InternetShortcut]\nURL=http://f/caf\xE9\n", "http://f/caf\xC3\xA9"},
        {"not a shortcut", std::string("\0\x01\x02garbage", 10), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file, so each write has to replace the text of the case before.
        const auto path = folder() / "case.url";
        klom::test::KlomTestEnv::writeFile(path, c.text);
        EXPECT_EQ(ReadShortcutURL(path.string()), c.url);
    }
    // The address stands right at the start and is well formed; the 200000 bytes after it alone
    // make the reader give up with an empty result.
    klom::test::KlomTestEnv::writeFile(folder() / "huge.url",
                                       "[InternetShortcut]\nURL=http://g/\n" + std::string(200000, ';'));
    EXPECT_EQ(ReadShortcutURL((folder() / "huge.url").string()), "");
}

TEST_F(Favourites, RowsCarryTheirCategoryTitleAndMarks)
{
    shortcut("News.url", "http://news/");
    shortcut("News/Local/Town.URL", "http://town/");
    shortcut("Links/Shop.url", "http://shop/");
    // The tables count from 1. This entry matches a row by its address, the one below by a part of
    // its path, with backslashes and in another case than the folder /Links/.
    ExcludeURLs[1] = "http://town/";
    AutoExcludes[1] = "\\links\\";
    const auto rows = ScanFavourites(folder().string());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Category, "/Links");
    EXPECT_EQ(rows[0].Title, "Shop");
    EXPECT_TRUE(rows[0].Excluded()) << "auto-excluded whatever the case of the folder";
    // Depth first in name order: the folder News comes before the file News.url.
    EXPECT_EQ(rows[1].Category, "/News/Local");
    EXPECT_EQ(rows[1].Title, "Town");
    EXPECT_TRUE(rows[1].Excluded());
    EXPECT_EQ(rows[1].Caption, "1");
    EXPECT_EQ(rows[2].Category, "/");
    EXPECT_EQ(rows[2].Title, "News");
    EXPECT_FALSE(rows[2].Excluded());
    EXPECT_EQ(rows[2].Caption, "0");
    // Two of the three rows are excluded, Shop by the auto-exclude and Town by its stored address.
    // Only Town takes a place in the table.
    EXPECT_EQ(CountExcluded(rows), 1) << "auto-excluded rows do not count against the capacity";
}

// Besides the clicked column this pins down the order within ties: by category for "-", by title
// for Category, and the incoming order for URL. Under URL descending the two u1 rows stay as t2,
// t1; a tie broken by title would give t1, t2.
TEST_F(Favourites, TheSortOrdersByTheClickedColumnAndKeepsEqualRowsInPlace)
{
    auto row = [](const char* caption, const char* category, const char* title, const char* url) {
        TFavouriteRow r;
        // The mark goes through SetExcluded rather than into the caption, so that the row's flag
        // and its shown "0" or "1" agree.
        r.SetExcluded(caption[0] == '1');
        r.Category = category;
        r.Title = title;
        r.URL = url;
        return r;
    };
    const std::vector<TFavouriteRow> rows = {row("0", "/b", "t2", "u1"), row("1", "/a", "t1", "u3"),
                                             row("0", "/a", "t3", "u2"), row("1", "/b", "t1", "u1")};
    struct Case {
        const char* column;
        const char* order;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"-", "Ascending", {"t1", "t1", "t3", "t2"}},  // excluded first, then by category
        {"-", "Descending", {"t3", "t2", "t1", "t1"}}, // included first, categories still ascending
        {"Category", "Ascending", {"t1", "t3", "t1", "t2"}},
        {"Category", "Descending", {"t1", "t2", "t1", "t3"}}, // titles still ascending
        {"Title", "Ascending", {"t1", "t1", "t2", "t3"}},
        {"URL", "Descending", {"t1", "t3", "t2", "t1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.order);
        // Each case sorts a fresh copy. Since equal rows keep their places, sorting the result of
        // the case before would carry its order into this one.
        auto sorted = rows;
        SortFavourites(sorted, c.column, c.order);
        std::vector<std::string> titles;
        for (const auto& r : sorted)
            titles.push_back(r.Title);
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(Favourites, StoredExclusionsAreDistinctNonEmptyAndStopAtTheTablesCapacity)
{
    std::vector<TFavouriteRow> rows;
    for (int i = 0; i < 130; ++i) {
        TFavouriteRow r;
        // Rows 0 to 119 bring 120 different addresses and rows 120 to 129 repeat the first ten, so
        // both the duplicates and the limit of 100 come into play.
        r.URL = "http://site/" + std::to_string(i % 120); // ten URLs twice
        r.Filename = "/f/" + std::to_string(i) + ".url";
        r.SetExcluded(true);
        rows.push_back(r);
    }
    rows[3].URL = "";
    rows[4].Filename = "/f/links/4.url";
    // The rule is set after the rows were marked, and row 4 still drops out. The filter therefore
    // works on the file name when the exclusions are collected or written, not when a row is
    // marked.
    AutoExcludes[1] = "/links/";
    CollectExcludeURLs(rows);
    WriteExcludeURLs();
    // Without this the reads below could be met from values still held in memory rather than from
    // what was stored.
    ResetRegistryCache();
    TRegIniFile reg(KLOMRegistryKey);
    // The default of -1 tells a missing count from a stored 0, which matters for the empty table
    // further down.
    EXPECT_EQ(reg.ReadInteger("", "Number_Of_Excludes", -1), 100);
    EXPECT_EQ(reg.ReadString("Exclude", "URL1", ""), "http://site/0");
    EXPECT_EQ(reg.ReadString("Exclude", "URL4", ""), "http://site/5")
        << "the empty and the auto-excluded skipped";
    // Addresses 0, 1 and 2 take places 1 to 3. With 3 and 4 skipped, place n holds address n + 1
    // from place 4 on, so place 100 holds 101. Rows 123 and 124 bring addresses 3 and 4 again, but
    // only after the table is full.
    EXPECT_EQ(reg.ReadString("Exclude", "URL100", ""), "http://site/101");
    EXPECT_FALSE(reg.ValueExists("Exclude", "URL101"));

    // Read back by the program's reader: the same table.
    const auto stored = ExcludeURLs;
    // Loading fills the global table anew, so the copy to compare with has to be taken before this
    // call.
    LoadSettings(env.programFolder() + "Logs/password.bin");
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(ExcludeURLs[i], stored[i]) << i;

    // Nothing excluded: the count 0 and no section.
    CollectExcludeURLs({});
    // The hundred entries written above are still stored at this point, so this write has to
    // remove them and not merely set the count.
    WriteExcludeURLs();
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadInteger("", "Number_Of_Excludes", -1), 0);
    EXPECT_FALSE(TRegIniFile(KLOMRegistryKey).SectionExists("Exclude"));
}

TEST_F(Favourites, AutoExcludesRoundTripAndAnEmptyTableErasesItsSection)
{
    // The entries hold characters with a meaning of their own in an INI file, blanks at both ends
    // and a letter outside ASCII. They fill the table to its last place and must come back byte
    // for byte.
    for (int i = 1; i <= 10; ++i)
        AutoExcludes[i] = " /odd=name;" + std::to_string(i) + "# [x] \xC3\xA9 ";
    WriteAutoExcludes();
    const auto stored = AutoExcludes;
    LoadSettings(env.programFolder() + "Logs/password.bin");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(AutoExcludes[i], stored[i]);
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadInteger("", "Number_Of_Auto_Excludes", -1), 10);

    DeleteAutoExclude(2);
    for (int i = 1; i <= 10; ++i)
        AutoExcludes[i].clear();
    // With no entry left the writer must also take away the ten keys stored before, not just write
    // a count of 0.
    WriteAutoExcludes();
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadInteger("", "Number_Of_Auto_Excludes", -1), 0);
    EXPECT_FALSE(TRegIniFile(KLOMRegistryKey).SectionExists("AutoExclude"));
}

// The pages in a bare window, as the tools window hands them over.
class WebNotifyPage : public Favourites {
protected:
    // The three widgets are children of the form and go with it, so no test frees them. The folder
    // setting has to be in place before a test calls SectionSelected, which scans that folder.
    void SetUp() override
    {
        tabAutoNotify = new QWidget(&form);
        tabAutoNotify->setObjectName("tabAutoNotify");
        tabResults = new QWidget(&form);
        tabResults->setObjectName("tabResultsWebNotify");
        autoExcludeHost = new QWidget(&form);
        autoExcludeHost->setObjectName("autoExcludeHost");
        pages = new TWebNotifyPages(&form, tabAutoNotify, tabResults, autoExcludeHost);
        Settings.URL_Folder_Location = folder().string();
    }
    // Clears first, so that exactly the given rows are selected. The numbers are places in the
    // list as it is shown now, counted from 0, and must exist: topLevelItem gives null beyond the
    // end.
    void select(const std::vector<int>& rows)
    {
        pages->lstvWebNotify->clearSelection();
        for (int r : rows)
            pages->lstvWebNotify->topLevelItem(r)->setSelected(true);
    }
    // Counts what the list shows, auto-excluded rows included. The number may therefore pass 100,
    // unlike that of CountExcluded.
    int excludedShown() const
    {
        int n = 0;
        for (int i = 0; i < pages->lstvWebNotify->topLevelItemCount(); ++i)
            n += pages->lstvWebNotify->topLevelItem(i)->text(0) == "1";
        return n;
    }

    QDialog form;
    QWidget* tabAutoNotify = nullptr;
    QWidget* tabResults = nullptr;
    QWidget* autoExcludeHost = nullptr;
    TWebNotifyPages* pages = nullptr;
};

TEST_F(WebNotifyPage, ExcludeStopsAtTheCapacityAndWarnsOnce)
{
    // Starting at 100 keeps the numbers at three digits, so name order is number order and row i
    // is file s(100 + i).
    for (int i = 0; i < 103; ++i)
        shortcut("s" + std::to_string(100 + i) + ".url", "http://s/" + std::to_string(i));
    // Place i of the table holds the address of row i - 1, so rows 0 to 97 are excluded and 98 to
    // 102 are not. The table must be filled before SectionSelected, which sets the marks from it.
    for (int i = 1; i <= 98; ++i)
        ExcludeURLs[i] = "http://s/" + std::to_string(i - 1);
    pages->SectionSelected();
    ASSERT_EQ(pages->lstvWebNotify->topLevelItemCount(), 103);
    EXPECT_EQ(excludedShown(), 98);

    // Nothing is selected yet. An expected message has to be announced before the call that shows
    // it.
    env.dialogs.expectMessage(MessageKind::Warning, "You must select a Web Notification Entry");
    pages->btnExcludeClick();

    // Five included rows selected while 98 are excluded: the first two are marked, then one
    // warning.
    select({98, 99, 100, 101, 102});
    env.dialogs.expectMessage(MessageKind::Warning, "maximum capacity of 100 exclude entries");
    pages->btnExcludeClick();
    EXPECT_EQ(excludedShown(), 100);
    // Rows 98 and 99 took the last two places, so the limit falls exactly between rows 99 and 100.
    EXPECT_EQ(pages->lstvWebNotify->topLevelItem(99)->text(0), "1");
    EXPECT_EQ(pages->lstvWebNotify->topLevelItem(100)->text(0), "0");

    // Full: a double click on an included row only warns; on an excluded one it includes.
    select({101});
    env.dialogs.expectMessage(MessageKind::Warning, "maximum capacity");
    pages->lstvWebNotifyDblClick();
    // Row 0 is excluded and row 101 is not. The double click includes, so the count falls from 100
    // to 99 and row 101 does not take the freed place.
    select({0, 101});
    pages->lstvWebNotifyDblClick();
    EXPECT_EQ(excludedShown(), 99);
    // One message each for the empty selection, the full table and the double click on row 101.
    // The last double click adds none.
    EXPECT_EQ(env.dialogs.messages().size(), 3u);

    pages->SaveExcludes();
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadInteger("", "Number_Of_Excludes", -1), 99);
}

TEST_F(WebNotifyPage, ASelectionThatMeetsTheCapacityOnAnExcludedRowWarns)
{
    // Rows 2 to 100 excluded (99), rows 0 and 1 included; the selection is row 0, then the
    // excluded row 50: row 0 takes the last place, and row 50 finds the table full.
    for (int i = 0; i < 101; ++i)
        shortcut("s" + std::to_string(100 + i) + ".url", "http://s/" + std::to_string(i));
    // Here place i holds the address of row i + 1, so places 1 to 99 cover rows 2 to 100.
    for (int i = 1; i <= 99; ++i)
        ExcludeURLs[i] = "http://s/" + std::to_string(i + 1);
    pages->SectionSelected();
    ASSERT_EQ(excludedShown(), 99);
    select({0, 50});
    // The limit is checked before the row's own mark: row 50 is already excluded and would need no
    // place, yet the warning comes.
    env.dialogs.expectMessage(MessageKind::Warning, "maximum capacity of 100 exclude entries");
    pages->btnExcludeClick();
    EXPECT_EQ(env.dialogs.messages().size(), 1u);
    EXPECT_EQ(excludedShown(), 100);
    EXPECT_EQ(pages->lstvWebNotify->topLevelItem(1)->text(0), "0");
}

TEST_F(WebNotifyPage, ExcludeOverLargeSelectionsFillsTheCapacityInListOrder)
{
    // 250 favourites, s100 to s349 in list order; rows 50 and 51 carry "-auto" in their names.
    // Rows 0 to k-1 are stored exclusions. With the auto-exclude on, rows 50 and 51 are excluded
    // but take no place, so the stored rows count two less.
    constexpr int Rows = 250;
    // The suffix follows the number, so rows 50 and 51 keep their places in name order while their
    // names can match the auto-exclude.
    const auto name = [](int i) {
        return "s" + std::to_string(100 + i) + (i == 50 || i == 51 ? "-auto" : "") + ".url";
    };
    for (int i = 0; i < Rows; ++i)
        shortcut(name(i), "http://s/" + std::to_string(i));
    const auto range = [](int from, int to) {
        std::vector<int> rows;
        for (int i = from; i < to; ++i)
            rows.push_back(i);
        return rows;
    };
    const auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The field stored is the number of table entries before the scan, includeFirst are rows put
    // back with Include before the selection is made, and excluded are the rows marked at the end.
    struct Case {
        const char* name;
        int stored;
        bool autoExclude;
        std::vector<int> includeFirst;
        std::vector<int> select;
        std::vector<int> excluded;
        int warnings;
    };
    // With 98 stored and the auto-exclude on, 96 rows count, so rows 98 to 101 still fit and 102
    // rows end up marked. With 99 stored, 97 count: row 50 is marked again at no cost, rows 120 to
    // 122 fill the table, and row 123 brings the warning.
    const Case cases[] = {
        {"none stored, all selected", 0, false, {}, range(0, Rows), range(0, 100), 1},
        {"98 stored, all selected", 98, false, {}, range(0, Rows), range(0, 100), 1},
        {"auto-excluded rows take no place", 98, true, {}, range(0, Rows), range(0, 102), 1},
        {"filled exactly: no warning", 97, false, {}, {97, 98, 99}, range(0, 100), 0},
        {"the last place, then full", 99, false, {}, {200, 210, 220}, join(range(0, 99), {200}), 1},
        {"an included auto-excluded row is marked without taking a place",
         99,
         true,
         {50},
         {50, 120, 121, 122, 123},
         join(range(0, 99), {120, 121, 122}),
         1},
        {"full before Exclude: nothing changes", 100, false, {}, range(100, Rows), range(0, 100), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tables are global and outlast a case, so both are emptied before this case's entries
        // go in.
        ClearExcludeURLs();
        for (int i = 1; i <= c.stored; ++i)
            ExcludeURLs[i] = "http://s/" + std::to_string(i - 1);
        for (int i = 1; i <= typAutoExcludeTable::Capacity; ++i)
            AutoExcludes[i].clear();
        if (c.autoExclude)
            AutoExcludes[1] = "-AUTO";
        // Scans anew and sets the marks from the tables, so that the marks left by the case before
        // do not carry over.
        pages->SectionSelected();
        ASSERT_EQ(pages->lstvWebNotify->topLevelItemCount(), Rows);
        if (!c.includeFirst.empty()) {
            select(c.includeFirst);
            pages->btnIncludeClick();
        }
        // The dialogs keep their messages over all cases, so only the growth since this point
        // belongs to this one.
        const std::size_t before = env.dialogs.messages().size();
        for (int i = 0; i < c.warnings; ++i)
            env.dialogs.expectMessage(MessageKind::Warning, "maximum capacity of 100 exclude entries");
        select(c.select);
        pages->btnExcludeClick();
        EXPECT_EQ(env.dialogs.messages().size() - before, static_cast<std::size_t>(c.warnings));

        std::vector<int> marked, shown;
        for (int i = 0; i < Rows; ++i) {
            // The rows and the list items are read separately, since a mark could change in one
            // and not be shown in the other. Both use the same index, so row i must be item i.
            if (pages->Rows()[static_cast<std::size_t>(i)].Excluded())
                marked.push_back(i);
            if (pages->lstvWebNotify->topLevelItem(i)->text(0) == "1")
                shown.push_back(i);
        }
        std::vector<int> expected = c.excluded;
        if (c.autoExclude)
            for (int i : {50, 51})
                if (std::find(expected.begin(), expected.end(), i) == expected.end())
                    expected.push_back(i);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(marked, expected);
        EXPECT_EQ(shown, expected);
        // The selection stays on its rows.
        EXPECT_EQ(pages->lstvWebNotify->selectedItems().size(), static_cast<qsizetype>(c.select.size()));
    }
}

TEST_F(WebNotifyPage, MarksKeepTheListInItsSortOrderAndTheSelectionFollows)
{
    for (const char* name : {"a", "b", "c", "d", "e"})
        shortcut(std::string(name) + ".url", std::string("http://") + name + "/");
    shortcut("f.url", ""); // no address: shown excluded while the table has a free slot
    pages->SectionSelected();
    const auto titles = [&] {
        std::string shown;
        for (int i = 0; i < pages->lstvWebNotify->topLevelItemCount(); ++i)
            shown += pages->lstvWebNotify->topLevelItem(i)->text(2).toStdString();
        return shown;
    };
    const auto selected = [&] {
        std::string shown;
        for (auto* item : pages->lstvWebNotify->selectedItems())
            shown += item->text(2).toStdString();
        return shown;
    };
    // The six files lie in one category, so the title decides and the mark of f does not yet move
    // it.
    EXPECT_EQ(titles(), "abcdef");
    EXPECT_EQ(pages->lstvWebNotify->topLevelItem(5)->text(0), "1") << "a shortcut without an address";
    pages->lstvWebNotifyColumnClick(0); // "-", Ascending: excluded rows first
    EXPECT_EQ(titles(), "fabcde");

    struct Step {
        const char* name;
        int row;
        std::function<void()> command;
        const char* order;
        const char* selection;
    };
    // Each row number refers to the order the step before has left, so the steps cannot be
    // swapped. Rows with equal marks keep the order they had: once f is included it stands ahead
    // of a, giving "defabc", and d, included last, stands ahead of f, giving "edfabc".
    const Step steps[] = {
        {"Exclude d", 4, [&] { pages->btnExcludeClick(); }, "fdabce", "d"},
        {"double click on e excludes it", 5, [&] { pages->lstvWebNotifyDblClick(); }, "fdeabc", "e"},
        {"Include f", 0, [&] { pages->btnIncludeClick(); }, "defabc", "f"},
        {"double click on d includes it", 0, [&] { pages->lstvWebNotifyDblClick(); }, "edfabc", "d"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        select({step.row});
        step.command();
        EXPECT_EQ(titles(), step.order);
        // The row was selected by its place and is checked by its title, so the selection must
        // have moved along with the row and not stayed at the old place.
        EXPECT_EQ(selected(), step.selection);
    }
    EXPECT_TRUE(env.dialogs.messages().empty());
}

TEST_F(WebNotifyPage, AutoExcludeInsertRemoveAndDefaultsRescanAsTheyShould)
{
    shortcut("links/a.url", "http://a/");
    shortcut("b.url", "http://b/");
    pages->SectionSelected();
    pages->FillAutoExcludeList();
    EXPECT_EQ(excludedShown(), 0);

    // The entry differs in case from the folder "links" on disk and must match it all the same.
    env.dialogs.expectInput(std::string("/LINKS/"));
    pages->btnAutoExcludeInsertClick();
    EXPECT_EQ(pages->lstAutoExclude->count(), 1);
    EXPECT_EQ(excludedShown(), 1) << "the list is scanned again after Insert";

    // The list has an entry but no current row, so Remove may only warn.
    env.dialogs.expectMessage(MessageKind::Warning, "You must select an Auto Exclude Entry");
    pages->btnAutoExcludeRemoveClick();
    pages->lstAutoExclude->setCurrentRow(0);
    pages->btnAutoExcludeRemoveClick();
    EXPECT_EQ(pages->lstAutoExclude->count(), 0);
    // Remove scans again as Insert does; otherwise the row would still show its mark.
    EXPECT_EQ(excludedShown(), 0);

    // The last argument is the answer the dialog gives. Refused, the reset leaves the table as it
    // was, here empty.
    env.dialogs.expectMessage(MessageKind::Confirmation, "reset the auto exclude entries", false);
    pages->btnAutoExcludeDefaultsClick();
    EXPECT_EQ(pages->lstAutoExclude->count(), 0);
    env.dialogs.expectMessage(MessageKind::Confirmation, "reset the auto exclude entries", true);
    pages->btnAutoExcludeDefaultsClick();
    EXPECT_EQ(pages->lstAutoExclude->count(), 3);
    EXPECT_EQ(excludedShown(), 0) << "Defaults waits for the next scan";
    pages->btnWebNotifyRefreshClick();
    EXPECT_EQ(excludedShown(), 1) << "the default \\links\\ matches a Linux path";

    // The three defaults hold places 1 to 3, so these seven fill the table of ten. No input is
    // announced below, because a full table has to warn without asking for an entry.
    for (int i = 4; i <= 10; ++i)
        AutoExcludes[i] = "x" + std::to_string(i);
    env.dialogs.expectMessage(MessageKind::Warning, "maximum capacity of 10 entries");
    pages->btnAutoExcludeInsertClick();
}

TEST_F(WebNotifyPage, HeaderClicksSortAndTheFolderChooserSetsTheSetting)
{
    shortcut("b.url", "http://1/");
    shortcut("a.url", "http://2/");
    pages->SectionSelected();
    EXPECT_EQ(pages->lstvWebNotify->topLevelItem(0)->text(2), "a");
    pages->lstvWebNotifyColumnClick(3); // URL, ascending
    EXPECT_EQ(pages->SortColumn(), "URL");
    EXPECT_EQ(pages->lstvWebNotify->topLevelItem(0)->text(2), "b");
    // A second click on the same column turns the order round.
    pages->lstvWebNotifyColumnClick(3);
    EXPECT_EQ(pages->SortOrder(), "Descending");
    EXPECT_EQ(pages->lstvWebNotify->topLevelItem(0)->text(2), "a");
    // Selecting the section again drops the clicked column and goes back to Category.
    pages->SectionSelected();
    EXPECT_EQ(pages->SortColumn(), "Category");

    QLineEdit edit;
    // No folder stands for a cancelled chooser, which must leave the setting alone.
    env.dialogs.expectFolder(std::nullopt);
    pages->ChooseFavouritesFolder(&edit);
    EXPECT_EQ(Settings.URL_Folder_Location, folder().string());
    env.dialogs.expectFolder(std::string("/srv/links"));
    pages->ChooseFavouritesFolder(&edit);
    EXPECT_EQ(Settings.URL_Folder_Location, "/srv/links");
    EXPECT_EQ(edit.text(), "/srv/links");
}

// The favourites folder is ~/Favorites by default also before it exists: made after the first
// start, it shows its shortcuts at the next refresh. A folder the user set stays as set.
TEST_F(WebNotifyPage, TheDefaultFolderHoldsBeforeItIsMade)
{
    // The desktop's own answer, over this test's home folder.
    struct UseDesktopFolders {
        // Takes the current service before the constructor's body replaces it. The destructor puts
        // it back even when an ASSERT leaves the test early; otherwise the services would keep a
        // pointer to a folders object that is gone.
        klom::platform::IFolders* previous = klom::platform::services().folders;
        klom::platform::LinuxFolders folders;
        UseDesktopFolders() { klom::platform::services().folders = &folders; }
        ~UseDesktopFolders() { klom::platform::services().folders = previous; }
    } desktop;
    // Stands for a new start of the program: the settings are read again from what is stored.
    const auto start = [&] {
        ResetRegistryCache();
        LoadSettings(env.programFolder() + "Logs/password.bin");
    };
    const auto titles = [&] {
        std::vector<std::string> shown;
        for (int i = 0; i < pages->lstvWebNotify->topLevelItemCount(); ++i)
            shown.push_back(pages->lstvWebNotify->topLevelItem(i)->text(2).toStdString());
        return shown;
    };

    ASSERT_FALSE(fs::exists(folder()));
    start();
    EXPECT_EQ(Settings.URL_Folder_Location, folder().string());
    pages->SectionSelected();
    EXPECT_TRUE(titles().empty());

    shortcut("News.url", "http://news.example/");
    pages->btnWebNotifyRefreshClick();
    EXPECT_THAT(titles(), testing::ElementsAre("News"));
    // The folder exists by now, and a start must give the same answer as before it was made.
    start();
    EXPECT_EQ(Settings.URL_Folder_Location, folder().string());

    // A folder the user chose, there or not yet there, is not replaced by the default.
    for (const fs::path& chosen : {env.root / "links", env.root / "not yet"}) {
        SCOPED_TRACE(chosen.string());
        klom::test::KlomTestEnv::writeFile(env.root / "links" / "Local.url",
                                           "[InternetShortcut]\r\nURL=http://local/\r\n");
        {
            // The block ends the writer before start() reads the settings again.
            TRegIniFile registry(KLOMRegistryKey);
            registry.WriteString("", "URL_Folder_Location", chosen.string());
        }
        start();
        EXPECT_EQ(Settings.URL_Folder_Location, chosen.string());
        pages->btnWebNotifyRefreshClick();
        // The chosen folder that does not exist must show an empty list. "News" here would mean
        // that the default folder had come back.
        EXPECT_EQ(titles(), chosen == env.root / "links" ? std::vector<std::string>{"Local"}
                                                         : std::vector<std::string>{});
    }
}

TEST_F(WebNotifyPage, ColumnsKeepTheirSharesOnceThePageIsLaidOut)
{
    // The tools window hands the pages over before they have a size: the columns must follow
    // the lists' own resizes, not the window's first one.
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(tabAutoNotify);
    form.resize(800, 500);
    form.show();
    // The layout gives the list its size only when the pending events are handled.
    QApplication::processEvents();
    const int width = pages->lstvWebNotify->width();
    // Makes sure the list was really laid out before its width is used to work out the shares.
    ASSERT_GT(width, 300);
    EXPECT_EQ(pages->lstvWebNotify->columnWidth(0), 20);
    // The share is 40 percent of the width less 41 pixels, in whole numbers: a list 780 wide gives
    // 739 * 40 / 100 = 295.
    EXPECT_EQ(pages->lstvWebNotify->columnWidth(2), (width - 41) * 40 / 100);
    EXPECT_TRUE(pages->lstvWebNotify->isColumnHidden(4));
    // A second size shows that the columns follow later resizes too. The width is read anew below,
    // since the first one no longer holds.
    form.resize(1000, 500);
    QApplication::processEvents();
    EXPECT_EQ(pages->lstvWebNotify->columnWidth(2), (pages->lstvWebNotify->width() - 41) * 40 / 100);
}

} // namespace
