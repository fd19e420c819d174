// The texts of the call-log exports and printed reports without a window: golden files of the
// three exports (byte for byte, under a point and a comma-decimal locale), the detail
// export's filter, the report columns, how report lines fall onto pages, and the writing of
// an export file when its place cannot take it.
#include "untCallLogExport.h"
#include "untCallLogReports.h"
#include "untCodepage.h"

#include "KlomTestEnv.h"
#include "WithoutPermissionOverride.h"
#include "platform/qt/QtDialogs.h"
#include "untLogFiles.h"
#include "untText.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Expected bytes come straight from the source tree, so an edited golden file counts at the next
// run; nothing here normalizes line ends or encoding.
std::string Golden(const char* name)
{
    return klom::test::KlomTestEnv::readFile(fs::path(KLOM_SOURCE_DIR) / "tests/logs_export/golden" / name);
}

// The date's value plus the time's, as the records store a moment: At(10, 21, 15, 30) to At(10,
// 21, 45, 0) is a call of 29 min 30 s.
double At(int day, int hour, int minute, int second)
{
    return EncodeDate(1999, 3, day) + EncodeTime(hour, minute, second, 0);
}

// The cost without the discount comes before the one with it. Deleted is not set here and keeps
// its default; a removed record has to set it afterwards.
typCallLogInformation Call(std::string name, double start, double finish, double exc, double inc,
                           std::uint64_t data, std::uint32_t speed, int mode)
{
    typCallLogInformation r;
    r.Connectoid_Name = std::move(name);
    r.Start = start;
    r.Finish = finish;
    r.Cost_Excluding_Discount = exc;
    r.Cost_Including_Discount = inc;
    r.Data_Transferred = data;
    r.Connect_Speed = speed;
    r.Mode = mode;
    return r;
}

// A call log whose records show every rule of the detail export once: a name that is no
// longer a dial-up entry, an empty one and "Unknown" (all exported as "Unknown/Other"), a
// name with a double quote and a comma, one outside ASCII, a removed record, an unknown
// speed, an unknown mode, 3,000,000,000 bytes, a call of 1 day 2 h 3 min 4 s, tiny, huge and
// negative costs.
std::vector<typCallLogInformation> DetailFixture()
{
    // The name is one of Entries, so only the Deleted mark can keep this record out of an export.
    typCallLogInformation removed = Call("ISP One", At(12, 9, 0, 0), At(12, 10, 0, 0), 9, 9, 9, 9, 0);
    removed.Deleted = 1;
    return {
        Call("ISP One", At(10, 21, 15, 30), At(10, 21, 45, 0), 1.185, 1.0665, 1536000, 50666, 0),
        Call("Gone ISP", At(11, 0, 0, 0), At(12, 2, 3, 4), 12.5, 11.25, 3000000000u, 0, 4),
        removed,
        Call("Say \"Hi\", Ltd", At(13, 8, 0, 0), At(13, 8, 0, 1), 0, 0, 0, 33600, 7),
        Call("", At(14, 12, 0, 0), At(14, 12, 0, 0), 1e-6, 1.5e20, 0, 0, 3),
        Call("Caf\xC3\xA9 Net", At(15, 19, 0, 0), At(15, 19, 10, 0), 0.4, 0.36, 2048, 28800, 5),
        Call("Unknown", At(16, 7, 30, 0), At(16, 7, 30, 0), -1.5, -1.5, 0, 0, 1),
    };
}

// The dial-up entries that exist as far as the export knows. "Gone ISP" and "Unknown" are absent
// on purpose, so their calls fall under "Unknown/Other".
const std::vector<std::string> Entries = {"ISP One", "Say \"Hi\", Ltd", "Caf\xC3\xA9 Net"};

// Splits at CR LF and drops the terminators: "a\r\nb\r\n" gives "a" and "b" and leaves at on 6,
// the file's size. Text after the last CR LF is not returned; it fails the expectation instead.
std::vector<std::string> Lines(const std::string& file)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(file.substr(at, end - at));
    EXPECT_EQ(at, file.size()) << "the last line must end with CR LF";
    return lines;
}

class ExportTexts : public klom::test::KlomTest {
protected:
    // Appends to the log, so a second call in the same test adds to the first one's records. With
    // no records it creates the Logs folder but no file.
    std::string WriteLog(const std::vector<typCallLogInformation>& records)
    {
        const std::string file = env.programFolder() + "Logs/log.bin";
        fs::create_directories(env.programFolder() + "Logs");
        for (const auto& r : records)
            AppendCallRecord(file, r);
        return file;
    }
};

} // namespace

TEST_F(ExportTexts, DetailExportMatchesTheGoldenFilesUnderBothLocales)
{
    const std::string log = WriteLog(DetailFixture());
    EXPECT_EQ(DetailExportText(log, "All", Entries), Golden("detail-uk.txt"));
    // The log stays as written; only the locale changes between the two exports, so a difference
    // in the texts arises while exporting.
    env.locale.set(klom::fake::FakeLocale::germany());
    EXPECT_EQ(DetailExportText(log, "All", Entries), Golden("detail-de.txt"));
}

TEST_F(ExportTexts, DetailExportFilterComparesTheMappedNameExactly)
{
    const std::string log = WriteLog(DetailFixture());
    const auto golden = Lines(Golden("detail-uk.txt"));
    struct Case {
        const char* filter;
        std::vector<std::size_t> goldenLines; // after the header
    };
    const Case cases[] = {
        {"All", {1, 2, 3, 4, 5, 6}}, {"ISP One", {1}}, {"Unknown/Other", {2, 4, 6}},
        {"Say \"Hi\", Ltd", {3}},    {"isp one", {}},  {"Gone ISP", {}},
    };
    for (const auto& c : cases) {
        // The header is expected even where no call matches.
        std::vector<std::string> expected{golden[0]};
        for (std::size_t i : c.goldenLines)
            expected.push_back(golden[i]);
        EXPECT_EQ(Lines(DetailExportText(log, c.filter, Entries).value()), expected) << c.filter;
    }
}

TEST_F(ExportTexts, DetailExportWritesACallPast4GiBWhole)
{
    // 5368710120 is 5 GiB and 1000 bytes; held in 32 bits it would come out as 1073742824.
    // 4294967295 is the largest 32-bit value and must not be taken for a marker. The first call
    // lasts from the 10th at 21:00 to the 16th at 22:00, hence "06:01:00:00".
    const std::string log =
        WriteLog({Call("ISP One", At(10, 21, 0, 0), At(16, 22, 0, 0), 2, 2, 5368710120u, 0, 0),
                  Call("ISP One", At(17, 8, 0, 0), At(17, 9, 0, 0), 1, 1, 4294967295u, 0, 0)});
    const auto lines = Lines(DetailExportText(log, "All", Entries).value());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[1], HasSubstr(R"("06:01:00:00","2","2","5368710120","Unknown","Auto")"));
    EXPECT_THAT(lines[2], HasSubstr(R"("4294967295","Unknown","Auto")"));
}

TEST_F(ExportTexts, DetailExportWithoutDialUpEntriesListsEveryCallAsUnknownOther)
{
    const std::string log = WriteLog(DetailFixture());
    const auto lines = Lines(DetailExportText(log, "All", {}).value());
    // The header and the six records that are not removed; with no entries even "ISP One" has
    // nothing to match.
    ASSERT_EQ(lines.size(), 7u);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("\"Unknown/Other\",", 0), 0u) << lines[i];
}

TEST_F(ExportTexts, DetailExportOfNoCallLogIsNothingAndOfAnEmptyOneTheHeaderAlone)
{
    const std::string log = env.programFolder() + "Logs/log.bin";
    // A log that does not exist gives no text at all, which a caller can tell from a log without
    // calls.
    EXPECT_EQ(DetailExportText(log, "All", Entries), std::nullopt);
    // Makes only the folder; the empty log itself is written next.
    WriteLog({});
    klom::test::KlomTestEnv::writeFile(log, "");
    EXPECT_EQ(DetailExportText(log, "All", Entries), Lines(Golden("detail-uk.txt"))[0] + "\r\n");
}

TEST_F(ExportTexts, UsageAndProjectionsExportsMatchTheGoldenFiles)
{
    const std::string stars(26, '*');
    // The usage list as a load fills it, and a row with an empty caption, which is written.
    const std::vector<typExportRow> usage = {
        {"Total (excluding discount)", "00:03:30:00",
         "\xC2\xA3"
         "7.00",
         "1.50MB"},
        {"Discount", "not applicable",
         "\xC2\xA3"
         "0.70",
         "not applicable"},
        {stars, stars, stars, stars},
        {"Total (including discount)", "00:03:30:00",
         "\xC2\xA3"
         "6.30",
         "1.50MB"},
        {"", "Say \"Hi\", all",
         "\xE2\x82\xAC"
         "1,00"},
    };
    EXPECT_EQ(UsageExportText(usage), Golden("usage.txt"));

    // The currency sign and the amount are separate literals because a hex escape takes in every
    // hex digit that follows: "\xA37.00" would be read as the escape \xA37.
    const std::vector<typExportRow> projections = {
        {"Weekly", "00:03:30:00",
         "\xC2\xA3"
         "7.00",
         "\xC2\xA3"
         "6.30",
         "10.50MB"},
        {"Monthly", "00:15:00:00",
         "\xC2\xA3"
         "30.00",
         "\xC2\xA3"
         "27.00",
         "45.00MB"},
        {"Quarterly", "01:21:00:00",
         "\xC2\xA3"
         "90.00",
         "\xC2\xA3"
         "81.00",
         "135.00MB"},
        {"Yearly", "07:14:30:00",
         "\xC2\xA3"
         "365.00",
         "\xC2\xA3"
         "328.50",
         "547.50MB"},
    };
    EXPECT_EQ(ProjectionsExportText(projections), Golden("projections.txt"));
    // Empty lists: the header line alone.
    EXPECT_EQ(UsageExportText({}), Lines(Golden("usage.txt"))[0] + "\r\n");
    EXPECT_EQ(ProjectionsExportText({}), Lines(Golden("projections.txt"))[0] + "\r\n");
}

TEST_F(ExportTexts, ReportColumnsArePaddedOrCutToTheirWidths)
{
    const std::string stars(26, '*');
    // The row of stars, a separator in the list on screen, yields no report line: two rows go in,
    // and the header and one line come out.
    const auto usage = UsageReportLines(
        {{stars, stars, stars, stars}, {"Total (excluding discount)", "00:03:30:00", "7.00", "1.50MB"}});
    // The columns are 30, 18, 14 and 18 characters wide, 80 in all. The 26 characters of "Total
    // (excluding discount)" therefore get 4 blanks and "00:03:30:00" gets 7.
    EXPECT_THAT(
        usage,
        ElementsAre("Usage" + std::string(25, ' ') + "Time" + std::string(14, ' ') + "Cost" +
                        std::string(10, ' ') + "Data Transferred  ",
                    "Total (excluding discount)    00:03:30:00       7.00          1.50MB            "));

    // The caption has 23 characters for a column of 20 and loses " 20"; the time has 20 digits for
    // a column of 18 and loses "90". The row also has three of five fields, and the absent two
    // must still fill their columns with blanks.
    const auto statistics = StatisticsReportLines({{"A caption of exactly 20", "12345678901234567890", "x"}});
    ASSERT_EQ(statistics.size(), 2u);
    EXPECT_EQ(statistics[0],
              "Projection          Time              Cost (exc)    Cost (inc)        Data Transferred  ");
    // A text of the column's width touches the next column; a longer one is cut.
    EXPECT_EQ(statistics[1], "A caption of exactly123456789012345678x" + std::string(13 + 18 + 18, ' '));

    // The start is a single field with date and time, which the report spreads over two columns;
    // the finish brings its time alone.
    typDetailReportRow row{"Twenty characters!!!",
                           "10/03/99 21:15:30",
                           "21:45:00",
                           "00:00:29:30",
                           "\xC2\xA3"
                           "1.19",
                           "\xC2\xA3"
                           "1.07",
                           "1,500.00KB",
                           "Unknown",
                           "Auto"};
    const std::string line = DetailReportLine(row);
    // Widths count characters, not bytes: each of the two pound signs takes two bytes, so this
    // line is 154 bytes long. Padding by bytes would shift the columns after a cost to the left.
    EXPECT_EQ(Utf8Length(line), 152u);
    EXPECT_EQ(Utf8Length(DetailReportHeader()), 152u);
    EXPECT_EQ(DetailReportHeader(),
              "Connectoid Name          Start Date   Start Time   Finish Time  Length         "
              "Cost (exc.)    Cost (inc.)    Data Transferred    Connect Speed  Mode    ");
    EXPECT_EQ(line, "Twenty characters!!!     10/03/99     21:15:30     21:45:00     00:00:29:30    \xC2\xA3"
                    "1.19          \xC2\xA3"
                    "1.07          1,500.00KB          Unknown        Auto    ");
}

TEST_F(ExportTexts, ReportLinesLoseTheirPaddingThenWrapAndFillPages)
{
    // Blanks between the words are content and survive, unlike the padding at the end of "head".
    // Were that line wrapped before losing its 40 blanks, its 44 characters would take 8 lines
    // instead of one.
    const std::string wide = std::string(10, 'a') + std::string(5, ' ') + "b";
    // 16 characters at 6 a line: "aaaaaa" "aaaa  " "   b"; blanks at the end never wrap.
    const auto pages = ReportPages({"head" + std::string(40, ' '), wide, "",
                                    "caf\xC3\xA9"
                                    "xyz"},
                                   6, 4);
    // Seven printed lines at four a page: one for "head", three for wide, one empty and two for
    // the last text.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_THAT(pages[0], ElementsAre("head", "aaaaaa", "aaaa  ", "   b"));
    // An empty line stays a line; a character is never cut inside.
    EXPECT_THAT(pages[1], ElementsAre("", "caf\xC3\xA9xy", "z"));
    EXPECT_TRUE(ReportPages({}, 80, 60).empty());
}

namespace {

// Sorted because directory_iterator promises no order and ElementsAre compares in order. Names
// with a leading dot are listed too, so a hidden leftover would show.
std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(ExportTexts, ExportFileThatCannotBeWrittenLeavesNoPartialFile)
{
    const fs::path folder = env.root / "exports";
    fs::create_directories(folder);
    const std::string bytes = Golden("detail-uk.txt");

    const fs::path pipe = folder / "pipe.txt";
    // Opening a FIFO for writing normally waits for a reader, and this one has none; the export
    // has to refuse it by its kind, before such an open.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(folder / "folder.txt");
    struct Case {
        fs::path path;
        const char* reason;
    };
    // Each place must be refused for its own reason, so the message is checked along with the
    // result.
    const Case cases[] = {
        {folder / "missing" / "export.txt", "does not exist"},
        {folder / "folder.txt", "is not a file"},
        {pipe, "is not a file"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteExportFile(c.path.string(), bytes, error)) << c.path;
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.path;
    }
    // The refused exports changed nothing: the missing folder was not created and the pipe was not
    // replaced by a file.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_THAT(FolderEntries(folder), ElementsAre("folder.txt", "pipe.txt"));

    // A folder the user may not write to.
    const fs::path locked = env.root / "locked";
    fs::create_directories(locked);
    // Readable and enterable but not writable, so the export can look into the folder and fails
    // when it tries to create a file.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Confined to this block, so that the capability is back before the folder is unlocked and
        // listed.
        klom::test::WithoutPermissionOverride asAUser;
        std::string error;
        EXPECT_FALSE(WriteExportFile((locked / "export.txt").string(), bytes, error));
        EXPECT_THAT(error, HasSubstr("Permission denied"));
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(FolderEntries(locked).empty());
}

TEST_F(ExportTexts, ExportThatFailsHalfWayKeepsTheOlderFileWhole)
{
    const fs::path folder = env.root / "exports";
    const fs::path target = folder / "klom export detail.txt";
    klom::test::KlomTestEnv::writeFile(target, "the older export\r\n");
    // Four times the limit set below, so the export fails after part of its bytes have been
    // written.
    const std::string bytes(256 * 1024, 'x');

    // The disk fills up after 64 KB of the new file.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG, "File too large", which
    // the export can report; by default the signal would end the test program.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit goes down. A process may raise that again up to the hard limit, so the
    // saved value can be put back.
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    // The result is kept and checked after the limit is restored, so that only the export runs
    // under it.
    const bool written = WriteExportFile(target.string(), bytes, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_THAT(error, HasSubstr("too large"));
    EXPECT_EQ(klom::test::KlomTestEnv::readFile(target), "the older export\r\n");
    // The half-written copy must be gone as well, not just the older file intact.
    EXPECT_THAT(FolderEntries(folder), ElementsAre("klom export detail.txt"));

    // The same export where it fits replaces the file whole.
    ASSERT_TRUE(WriteExportFile(target.string(), bytes, error)) << error;
    EXPECT_EQ(klom::test::KlomTestEnv::readFile(target), bytes);
    EXPECT_THAT(FolderEntries(folder), ElementsAre("klom export detail.txt"));
}

TEST_F(ExportTexts, ExportThroughALinkReplacesTheFileItNames)
{
    const fs::path folder = env.root / "exports";
    klom::test::KlomTestEnv::writeFile(folder / "real.txt", "old");
    fs::create_symlink(folder / "real.txt", folder / "link.txt");
    std::string error;
    ASSERT_TRUE(WriteExportFile((folder / "link.txt").string(), "new", error)) << error;
    // A rename onto the link's own path would turn it into a plain file and leave real.txt with
    // "old"; the export has to find the link's target first.
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(klom::test::KlomTestEnv::readFile(folder / "real.txt"), "new");
}

namespace {

// The child passes this path to access() just before its export. Whether it exists does not
// matter: the call is there to show up in the trace as the line where the export begins.
const char* kKillMark = "/klom-export-kill-mark";

// Quotes for the shell that std::system starts, since the target's name has blanks. A single quote
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One run of the child below writing the export to target, under strace with the given options.
int RunExportChild(const fs::path& target, const std::string& strace)
{
    // The link /proc/self/exe is read here, in the test program; read by a process of the command
    // it would name that process's program instead. The filter picks the one disabled test, so the
    // child does not run this whole suite again.
    const std::string command = "env KLOM_EXPORT_TARGET=" + Quote(target.string()) + " strace -f -qq " +
                                strace + " " + Quote(fs::read_symlink("/proc/self/exe").string()) +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=ExportKillChild.DISABLED_WriteTheExport >/dev/null 2>&1";
    // This is a wait status, not an exit code: callers take it apart with WIFEXITED and
    // WIFSIGNALED.
    return std::system(command.c_str());
}

// 65538 bytes of a content unlike the older export's, so a cut or mixed file equals neither.
const std::string kNewExport = std::string(64 * 1024, 'n') + "\r\n";

} // namespace

// The program's side: one export of the detail list, nothing else after the mark.
TEST(ExportKillChild, DISABLED_WriteTheExport)
{
    // Set only by RunExportChild; the test is disabled because it ends the whole process and so
    // must not run among the others.
    const char* target = std::getenv("KLOM_EXPORT_TARGET");
    ASSERT_NE(target, nullptr);
    // A local object may serve here because _exit ends the process before this function returns.
    klom::fake::FakeFolders folders;
    klom::platform::services().folders = &folders;
    ::access(kKillMark, F_OK);
    std::string error;
    // The _exit that follows skips static destructors and the test framework's own closing work,
    // so their system calls are not among those killed. Its status tells the parent whether the
    // export succeeded.
    const bool written = WriteExportFile(target, kNewExport, error);
    ::_exit(written ? 0 : 1);
}

// The export killed at every call that changes the disk, as a new file and over an older one:
// the file is the older one or the new one, whole, and nothing else is left in the folder. The
// one exception is a kill between linking the new file in under a temporary name and its
// rename over the older file; the next export of the file removes that copy.
TEST_F(ExportTexts, AnExportKilledAnywhereLeavesNothingBehind)
{
    // A trial run of strace, because it can be installed and still be forbidden to trace, as in
    // some containers.
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is needed, and it must be allowed to trace";
    const fs::path folder = env.root / "Desktop";
    const fs::path target = folder / "klom export detail.txt";
    // Several names stand for one operation because the C library chooses between them. One that
    // the export does not use costs a single run without a kill.
    const char* syscalls[] = {"openat",   "write",     "fchmod", "fsync",    "linkat", "rename",
                              "renameat", "renameat2", "unlink", "unlinkat", "close"};

    // How many of each call the child makes before the export begins.
    fs::create_directories(folder);
    // Kept outside the export's folder, whose entries are compared later.
    const fs::path trace = env.root / "trace";
    ASSERT_EQ(RunExportChild(target, "-o " + Quote(trace.string())), 0);
    ASSERT_EQ(klom::test::KlomTestEnv::readFile(target), kNewExport);
    std::map<std::string, int> before;
    {
        std::istringstream lines(klom::test::KlomTestEnv::readFile(trace));
        for (std::string line; std::getline(lines, line);) {
            if (line.find(kKillMark) != std::string::npos)
                break;
            // With -f the lines of the trace start with a process number: in "4711
            // openat(AT_FDCWD, ..." the digits and blanks are skipped, and the name runs up to the
            // parenthesis.
            std::size_t at = line.find_first_not_of("0123456789 ");
            const std::size_t paren = line.find('(', at);
            if (at != std::string::npos && paren != std::string::npos)
                ++before[line.substr(at, paren - at)];
        }
    }

    int kills = 0, copiesLeft = 0;
    for (const bool replacing : {false, true}) {
        for (const char* syscall : syscalls) {
            // n counts calls from the mark on. If openat came 40 times before it, n = 1 kills at
            // the 41st. The loop normally ends at the first run that finishes unharmed; 50 is only
            // a bound.
            for (int n = 1; n <= 50; ++n) {
                SCOPED_TRACE(std::string(replacing ? "replacing" : "new") + ": SIGKILL at " + syscall + " " +
                             std::to_string(n));
                // Every run starts from a fresh folder, or a copy left by the previous kill would
                // be counted again.
                fs::remove_all(folder);
                fs::create_directories(folder);
                if (replacing)
                    klom::test::KlomTestEnv::writeFile(target, "the older export\r\n");
                // For a call that was not seen before the mark, the map supplies 0.
                const int status =
                    RunExportChild(target, "-o /dev/null -e inject=" + std::string(syscall) +
                                               ":signal=KILL:when=" + std::to_string(before[syscall] + n));
                // strace ends by the signal that ended its child. That arrives here as a signal,
                // or as 128 + 9 = 137 when a shell stands in between and reports it.
                const bool killed = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 137);
                // The export made fewer than n of these calls, so nothing was injected; it must
                // then have succeeded, and the next call is tried.
                if (!killed) {
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
                    break;
                }
                ++kills;
                const std::string name = target.filename().string();
                std::vector<std::string> others;
                for (const auto& entry : FolderEntries(folder))
                    if (entry != name)
                        others.push_back(entry);
                const std::string held =
                    fs::exists(target) ? klom::test::KlomTestEnv::readFile(target) : std::string("(none)");
                // A new export may be absent or whole; a replacing one must leave a whole file,
                // older or new, since at no moment may the name be without one.
                EXPECT_TRUE(held == kNewExport || held == (replacing ? "the older export\r\n" : "(none)"))
                    << held.size() << " bytes";
                if (!others.empty()) {
                    // A new file needs no rename over an older one, so there a leftover is an
                    // error.
                    EXPECT_TRUE(replacing) << others[0];
                    EXPECT_EQ(others.size(), 1u);
                    ++copiesLeft;
                    // The next export of the file takes it away.
                    ASSERT_EQ(RunExportChild(target, "-o /dev/null"), 0);
                    EXPECT_THAT(FolderEntries(folder), ElementsAre(name));
                }
                // Stops at the first failing kill, which the trace above names, instead of
                // repeating the failure over the remaining runs.
                if (HasFailure())
                    return;
            }
        }
    }
    // Without this the test would pass even if no signal were ever injected, as each run would
    // then simply finish.
    EXPECT_GT(kills, 10);
    // Only the kill between the link and the rename.
    EXPECT_LE(copiesLeft, 1);
}

TEST_F(ExportTexts, AnExportRemovesOnlyTheCopiesThatAnEarlierOneLeft)
{
    const fs::path folder = env.root / "Desktop";
    const fs::path target = folder / "usage.txt";
    // Marked files carry the extended attribute user.klom.copy; the rest of a file is the same
    // either way, so only name and mark can decide.
    const auto make = [&](const char* name, bool marked) {
        klom::test::KlomTestEnv::writeFile(folder / name, "x");
        ::chmod((folder / name).c_str(), 0600);
        if (marked) {
            ASSERT_EQ(::setxattr((folder / name).c_str(), "user.klom.copy", "1", 1, 0), 0)
                << std::strerror(errno);
        }
    };
    // Removal takes both the mark and the name, the target's followed by a dot and six characters.
    // "backup" has six but no mark, "abc" is marked but too short, and the last belongs to another
    // export.
    make("usage.txt.a1B2c3", true);  // a copy left by a kill
    make("usage.txt.backup", false); // the user's own files
    make("usage.txt.Zz9Zz9", false);
    make("usage.txt.abc", true);
    make("other.txt.a1B2c3", true);
    std::string error;
    ASSERT_TRUE(WriteExportFile(target.string(), "new\r\n", error)) << error;
    // The order is by bytes: the capital Z sorts before the small letters.
    EXPECT_THAT(FolderEntries(folder), ElementsAre("other.txt.a1B2c3", "usage.txt", "usage.txt.Zz9Zz9",
                                                   "usage.txt.abc", "usage.txt.backup"));
    // The mark goes with the copy's own name: the export carries none.
    char mark = 0;
    // A negative result means that the attribute is absent. The second export checks the same
    // where the target already exists and is replaced.
    EXPECT_LT(::getxattr(target.c_str(), "user.klom.copy", &mark, 1), 0);
    ASSERT_TRUE(WriteExportFile(target.string(), "newer\r\n", error)) << error;
    EXPECT_LT(::getxattr(target.c_str(), "user.klom.copy", &mark, 1), 0);
}

TEST(SaveChooser, AddsTheDefaultSuffixOnlyToANameWithoutOne)
{
    struct Case {
        const char* chosen;
        const char* saved;
    };
    // Only the last part of the path counts, so the dot in "my.folder" is no suffix. A dot at the
    // end of the name does count as one, and "calls." stays as chosen.
    const Case cases[] = {
        {"/home/u/Desktop/klom export usage", "/home/u/Desktop/klom export usage.txt"},
        {"/home/u/Desktop/calls.csv", "/home/u/Desktop/calls.csv"},
        {"/home/u/my.folder/calls", "/home/u/my.folder/calls.txt"},
        {"/home/u/calls.", "/home/u/calls."},
        {"calls", "calls.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(klom::qt::WithDefaultSuffix(c.chosen, "txt"), c.saved) << c.chosen;
    // With no default suffix the name gets no lone dot either.
    EXPECT_EQ(klom::qt::WithDefaultSuffix("/home/u/calls", ""), "/home/u/calls");
}
