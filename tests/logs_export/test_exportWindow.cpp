// The Print and Export commands of the logs window's detail list, on the real window over a
// fixture call log: what the save chooser and the print dialog are opened on, the files the
// exports write, the reports printed into PDF files and read back with pdftotext (columns by
// their x positions, pages, no wrapped padding), one report through a private CUPS server
// with a PDF queue, and the errors a user meets.
#include "untCallLogModel.h"
#include "untLogGUI.h"

#include "CallLogFixture.h"
#include "CupsServer.h"
#include "KlomTestEnv.h"
#include "PdfText.h"
#include "WithoutPermissionOverride.h"
#include "platform/qt/QtDialogs.h"
#include "untCodepage.h"
#include "untLogFiles.h"
#include "untMainLink.h"
#include "untText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <limits>

using klom::platform::MessageKind;
using klom::platform::PrintTarget;
using klom::test::PdfLine;
using klom::test::PdfPages;
using klom::test::PdfPageSize;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// A day count held as a double: the tests subtract 1.0 or 300 from it for days, and add minutes as
// n / 1440 and seconds as n / 86400. Because the value is the fake clock's default, the calls in
// the logs lie at the same distance from it on every run.
constexpr double Now = klom::fake::FakeClock::kDefaultNow;

// Stands behind the global MainWindowLink so that the logs window can be opened without the real
// main window. It reports no connection and ignores each request to change the display, the
// auto-hide or the menu items.
class FakeMainWindow : public IMainWindowLink {
public:
    bool Connected() const override { return false; }
    void ShowDigitalDisplay() override {}
    void SetAutoHideEnabled(bool) override {}
    void SetWindowMenuItemsEnabled(bool) override {}
};

// Splits at CR LF alone. Text after the last CR LF is dropped, so "a\r\nb" gives just "a": an
// export whose last line lacks its line end comes out one line short and fails the line counts. A
// bare line feed stays inside its line.
std::vector<std::string> Lines(const std::string& file)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(file.substr(at, end - at));
    return lines;
}

// A list row as an export line: its cells quoted, comma-separated, in the 8-bit code page.
std::string QuotedRow(const QTreeWidgetItem& item, int columns)
{
    // The cell text must be converted before the comparison because the exports hold one byte per
    // character: a pound sign is two bytes in UTF-8 but the single byte A3 in the file. Two cells
    // a and b give "a","b", with no space after the comma.
    std::string line;
    for (int c = 0; c < columns; ++c)
        line += (c ? ",\"" : "\"") + Utf8ToCp1252(item.text(c).toStdString()) + "\"";
    return line;
}

// Drops the positions for tests that compare text alone. A caption with a space in it counts as
// several words, so "Data Transferred" takes two places in an expected list.
std::vector<std::string> Words(const PdfLine& line)
{
    std::vector<std::string> words;
    for (const auto& w : line.words)
        words.push_back(w.text);
    return words;
}

// The character column at which a word starts, counted from the line's left edge.
int CharColumn(const klom::test::PdfWord& word, double left, double charWidth)
{
    // Rounding to the nearest column absorbs the small errors of the positions read back from the
    // PDF: a word 179.9 points right of the left edge, at 6 points a character, is at 29.98 and so
    // in column 30.
    return static_cast<int>(std::lround((word.x - left) / charWidth));
}

// The width of one character of a fixed-pitch line, from a word of it.
double CharWidth(const klom::test::PdfWord& word)
{
    // The length is the divisor, so the word must not be empty. The tests measure the first header
    // word and use the result for the whole page, which holds because the font is fixed-pitch:
    // "Usage" 30 points wide gives 6.
    return (word.right - word.x) / static_cast<double>(Utf8Length(word.text));
}

// Every line's top lies one line spacing below the line before: no empty printed lines.
void ExpectEvenlySpaced(const klom::test::PdfPage& page)
{
    // The first gap is the yardstick for the rest, so a page needs two lines at least. A failed
    // ASSERT ends this helper but not the test that called it.
    ASSERT_GE(page.size(), 2u);
    const double spacing = page[1].y - page[0].y;
    for (std::size_t i = 1; i < page.size(); ++i)
        EXPECT_NEAR(page[i].y - page[i - 1].y, spacing, 0.05) << "line " << i << ": " << page[i].text();
}

// The report's margins: half an inch above and below, the same at both sides.
constexpr double TopMargin = 36.0;

// Every word lies inside its page's printable rectangle (the paper less the margins; the left
// margin is where the lines begin, the right one as wide), and each page but the last holds
// as many lines as the printable height fits, the last no more.
void ExpectInsideThePrintableArea(const std::vector<klom::test::PdfPage>& pages,
                                  const std::vector<PdfPageSize>& sizes)
{
    // Sizes and pages are matched by index below, and the spacing is taken from the first two
    // lines of the first page, so these three checks must come before any element is read.
    ASSERT_EQ(sizes.size(), pages.size());
    ASSERT_FALSE(pages.empty());
    ASSERT_GE(pages[0].size(), 2u);
    // The left margin isn't known beforehand: it is the smallest x at which any line of any page
    // begins. The same distance is then demanded at the right, so a report with unequal side
    // margins would fail if a line ran into the wider one.
    double left = std::numeric_limits<double>::infinity();
    for (const auto& page : pages)
        for (const auto& line : page)
            left = std::min(left, line.words.front().x);
    constexpr double slack = 0.5;
    const double spacing = pages[0][1].y - pages[0][0].y;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const PdfPageSize& paper = sizes[p];
        for (const auto& line : pages[p])
            for (const auto& word : line.words) {
                EXPECT_GE(word.x, left - slack) << "page " << p + 1 << ": " << word.text;
                EXPECT_LE(word.right, paper.width - left + slack) << "page " << p + 1 << ": " << word.text;
                EXPECT_GE(word.y, TopMargin - slack) << "page " << p + 1 << ": " << word.text;
                EXPECT_LE(word.bottom, paper.height - TopMargin + slack)
                    << "page " << p + 1 << ": " << word.text;
            }
        const auto fits =
            static_cast<std::size_t>(std::floor((paper.height - 2 * TopMargin) / spacing + 1e-3));
        // A page that is followed by another must be exactly full, which catches a page break that
        // comes too early. The last page may be full as well, but must not run over.
        if (p + 1 < pages.size())
            EXPECT_EQ(pages[p].size(), fits) << "page " << p + 1;
        else
            EXPECT_LE(pages[p].size(), fits) << "page " << p + 1;
    }
}

class ExportWindow : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        // The link has to be set before a test constructs the logs window. The dial-up entries are
        // the names the system knows; a call under any other name is listed as "Unknown/Other",
        // which the filter test relies on.
        MainWindowLink = &main;
        env.dialUp.entries = klom::test::RealisticDialUpEntries();
        // No printer unless a test starts its own CUPS server.
        ::setenv("CUPS_SERVER", (env.root / "no-cups.sock").c_str(), 1);
    }
    void TearDown() override
    {
        // The link points at a member of this fixture, so it is cleared before the fixture goes.
        // The tests hold their windows in local variables, which are already destroyed when this
        // runs.
        MainWindowLink = nullptr;
        KlomTest::TearDown();
    }

    std::string LogFile() const { return env.programFolder() + "Logs/log.bin"; }
    void WriteLog(const std::vector<typCallLogInformation>& records)
    {
        // AppendCallRecord adds to what is there, so the old file is removed first and the log
        // then holds exactly the given records, in the given order. With an empty list no log file
        // is left at all.
        fs::create_directories(env.programFolder() + "Logs");
        fs::remove(LogFile());
        for (const auto& r : records)
            AppendCallRecord(LogFile(), r);
    }
    std::unique_ptr<TfrmLogGUI> Open()
    {
        // Waits until the window is really on screen before a test triggers its commands. The
        // check is an EXPECT because a fatal ASSERT can't be used in a function that returns a
        // value.
        auto window = std::make_unique<TfrmLogGUI>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    std::string Export(QAction* command, const fs::path& path)
    {
        // The chooser's answer must be queued before the trigger, since the command asks for it
        // while trigger() runs. The file is read right afterwards, so the command has to have
        // finished writing by the time trigger() returns.
        env.dialogs.expectSaveFile(path.string());
        command->trigger();
        return klom::test::KlomTestEnv::readFile(path);
    }
    // Prints through the print dialog into a PDF file (no printer installed) and reads it.
    std::vector<klom::test::PdfPage> PrintToPdf(QAction* command, const char* report, PrintTarget target)
    {
        // Queues the answers for the whole conversation in advance: yes to the question, the
        // notice that no printer is installed, then the target that the print dialog hands back.
        // The notice belongs to a system without a printer, so the CUPS test can't use this helper
        // and queues its own answers.
        env.dialogs.expectMessage(MessageKind::Confirmation, std::string("print the ") + report + " report?",
                                  true);
        env.dialogs.expectMessage(MessageKind::Information, "No printer is installed.");
        env.dialogs.expectPrint(target);
        command->trigger();
        return PdfPages(target.outputFile);
    }
    // The default paper is A4 in millimetres, while the sizes read back from a PDF are in points:
    // 210 by 297 mm is about 595 by 842 points. The page range is left as PrintTarget sets it, and
    // the whole report is printed.
    static PrintTarget PdfFile(const fs::path& path, double widthMm = 210, double heightMm = 297)
    {
        PrintTarget target;
        target.outputFile = path.string();
        target.paperWidthMm = widthMm;
        target.paperHeightMm = heightMm;
        return target;
    }
    std::vector<typCallLogInformation> LiveRecords() const
    {
        // Gives the records that the detail export should contain: the file's order is kept and
        // those marked deleted are passed over. It reads the log itself, so the expectation
        // doesn't depend on the list or its sorting.
        std::vector<typCallLogInformation> live;
        for (const auto& r : ReadCallLog(LogFile()))
            if (!r.Deleted)
                live.push_back(r);
        return live;
    }

    // A member of the fixture, so it outlives the windows that the test bodies open and that may
    // still call it while they close.
    FakeMainWindow main;
};

} // namespace

TEST_F(ExportWindow, CommandsAreOfferedAndCancelDoesNothing)
{
    klom::test::WriteRealisticCallLog(env.programFolder(), Now);
    auto window = Open();
    for (QAction* command : {window->mnuPrintUsage, window->mnuPrintStatistics, window->mnuPrintDetail,
                             window->mnuExportUsage, window->mnuExportProjections, window->mnuExportDetail})
        EXPECT_TRUE(command->isEnabled()) << command->objectName().toStdString();

    const std::pair<QAction*, const char*> exports[] = {
        {window->mnuExportUsage, "klom export usage"},
        {window->mnuExportProjections, "klom export projections"},
        {window->mnuExportDetail, "klom export detail"}};
    // An answer of nullopt stands for Cancel. The request is recorded all the same, so the folder,
    // name and filter that the chooser was opened on can be checked although nothing is written.
    for (const auto& [command, name] : exports) {
        env.dialogs.expectSaveFile(std::nullopt);
        command->trigger();
        ASSERT_FALSE(env.dialogs.saveRequests.empty());
        const auto& asked = env.dialogs.saveRequests.back();
        EXPECT_EQ(asked.folder, env.folders.desktopFolder());
        EXPECT_EQ(asked.fileName, name);
        EXPECT_EQ(asked.filter, "Text Files (*.txt)");
        EXPECT_EQ(asked.defaultSuffix, "txt");
    }
    const std::pair<QAction*, const char*> reports[] = {{window->mnuPrintUsage, "usage"},
                                                        {window->mnuPrintStatistics, "statistics"},
                                                        {window->mnuPrintDetail, "detail"}};
    for (const auto& [command, report] : reports) {
        // Here the question is answered with no, which must end the command before the print
        // dialog; the empty list of print requests below shows that it did.
        env.dialogs.expectMessage(MessageKind::Confirmation,
                                  std::string("Are you sure you want to print the ") + report + " report?",
                                  false);
        command->trigger();
    }
    EXPECT_TRUE(env.dialogs.printRequests.empty());
    // Offering the desktop folder in the chooser must not create it: after three cancelled exports
    // and three refused reports it still doesn't exist.
    EXPECT_FALSE(fs::exists(env.folders.desktopFolder()));
}

TEST_F(ExportWindow, ListExportsWriteTheRowsAsShown)
{
    klom::test::WriteRealisticCallLog(env.programFolder(), Now);
    auto window = Open();
    const auto usage = Lines(Export(window->mnuExportUsage, env.root / "usage.txt"));
    const auto projections = Lines(Export(window->mnuExportProjections, env.root / "projections.txt"));

    const QTreeWidget& statistics = *window->lstvStatistics;
    // The statistics list has four rows, but row 2 is the separator of asterisks, which the export
    // leaves out. The expected lines are therefore the header and rows 0, 1 and 3.
    ASSERT_EQ(statistics.topLevelItemCount(), 4);
    EXPECT_THAT(usage, ElementsAre("\"Usage\",\"Time\",\"Cost\",\"Data Transferred\"",
                                   QuotedRow(*statistics.topLevelItem(0), 4),
                                   QuotedRow(*statistics.topLevelItem(1), 4),
                                   QuotedRow(*statistics.topLevelItem(3), 4)));
    // The currency symbol is the code page's byte.
    EXPECT_THAT(usage[1], HasSubstr("\"\xA3"));
    ASSERT_EQ(projections.size(), 5u);
    EXPECT_EQ(projections[0], "\"Projection\",\"Time\",\"Cost (exc)\",\"Cost (inc)\",\"Data Transferred\"");
    // The projections have no separator, so list row n is export line n + 1, after the header.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(projections[static_cast<std::size_t>(row) + 1],
                  QuotedRow(*window->lstvProjections->topLevelItem(row), 5));
}

TEST_F(ExportWindow, DetailExportReadsTheLogInFileOrderUnderTheFilter)
{
    klom::test::WriteRealisticCallLog(env.programFolder(), Now);
    auto window = Open();
    // The list shows the newest call first; the export keeps the file's order.
    ASSERT_EQ(window->SortColumn(), "Start");
    ASSERT_EQ(window->SortOrder(), "Descending");
    const auto live = LiveRecords();
    const auto all = Lines(Export(window->mnuExportDetail, env.root / "all.txt"));
    // One line for each call that isn't deleted, and the header; line i + 1 is therefore the
    // record at index i in file order.
    ASSERT_EQ(all.size(), live.size() + 1);
    // The export splits the start into a date cell and a time cell. Both are matched as one piece
    // with the quotes and comma between them, so they must stand side by side.
    for (std::size_t i = 0; i < live.size(); ++i)
        EXPECT_THAT(all[i + 1],
                    HasSubstr("\"" + DateToStr(live[i].Start) + "\",\"" + TimeToStr(live[i].Start) + "\""))
            << i;
    // Shows that the two orders really differ in this fixture. If the list's top row were also the
    // first call in the file, the loop above would pass for an export that followed the list.
    EXPECT_NE(window->LogModel()->Text(0, TCallLogModel::colStart), DateTimeToStrFull(live.front().Start));

    // The filter as the combo shows it: the removed provider and the nameless call.
    window->cboConnectoid->setCurrentIndex(window->cboConnectoid->findText(QStringLiteral("Unknown/Other")));
    // The filter's handler is called directly after the index is set, so the filter applies
    // whichever signal of the combo box it is connected to.
    window->cboConnectoidClick();
    const auto unknown = Lines(Export(window->mnuExportDetail, env.root / "unknown.txt"));
    ASSERT_EQ(unknown.size(), 3u);
    EXPECT_EQ(unknown[1].rfind("\"Unknown/Other\",", 0), 0u);
    EXPECT_EQ(unknown[2].rfind("\"Unknown/Other\",", 0), 0u);
}

// A call's length is one text in the list, the statistics and the detail export: to the
// millisecond, then the whole seconds (59.6 s is 00:00:00:59 in all three).
TEST_F(ExportWindow, TheListAndTheExportShowOneLength)
{
    typCallLogInformation call;
    // The .6 tells cutting from rounding: 59.6 s becomes 59.600 s and is cut to 59 whole seconds,
    // where rounding to the nearest second would show 00:00:01:00.
    call.Start = Now - 1.0;
    call.Finish = call.Start + 59.6 / 86400.0;
    call.Connectoid_Name = "Freeserve";
    WriteLog({call});
    auto window = Open();
    ASSERT_EQ(window->LogModel()->rowCount(), 1);
    EXPECT_EQ(window->LogModel()->Text(0, TCallLogModel::colLength), "00:00:00:59");
    // With a single call in the log, the total in the first statistics row is that call's own
    // length, so all three places can be compared with one text.
    EXPECT_EQ(window->lstvStatistics->topLevelItem(0)->text(1).toStdString(), "00:00:00:59");
    const auto lines = Lines(Export(window->mnuExportDetail, env.root / "detail.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[1], HasSubstr(",\"00:00:00:59\","));
}

TEST_F(ExportWindow, WithoutACallLogTheDetailCommandsMakeNothing)
{
    // No log was written, so there is nothing to read. The chooser still gets a path and the
    // question a yes: the command goes as far as the user's answers and then stops without a file
    // or a print dialog.
    auto window = Open();
    env.dialogs.expectSaveFile((env.root / "detail.txt").string());
    window->mnuExportDetail->trigger();
    EXPECT_FALSE(fs::exists(env.root / "detail.txt"));
    env.dialogs.expectMessage(MessageKind::Confirmation, "print the detail report?", true);
    window->mnuPrintDetail->trigger();
    EXPECT_TRUE(env.dialogs.printRequests.empty());
    // The lists' exports still write their header line.
    EXPECT_EQ(Export(window->mnuExportUsage, env.root / "usage.txt"),
              "\"Usage\",\"Time\",\"Cost\",\"Data Transferred\"\r\n");
}

TEST_F(ExportWindow, ExportIntoAReadOnlyFolderIsReportedAndLeavesNoFile)
{
    klom::test::WriteRealisticCallLog(env.programFolder(), Now);
    auto window = Open();
    const fs::path locked = env.root / "locked";
    fs::create_directories(locked);
    // Read and execute permission let the folder be listed and entered, but no file can be created
    // in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Permission bits don't stop a privileged user, so the writes are tried while this object
        // is alive. It lives for this block alone: the permissions are put back and the folder is
        // examined after it has gone.
        klom::test::WithoutPermissionOverride asAUser;
        env.dialogs.expectSaveFile((locked / "klom export detail.txt").string());
        env.dialogs.expectMessage(MessageKind::Error, "The export could not be written to " +
                                                          (locked / "klom export detail.txt").string());
        window->mnuExportDetail->trigger();
        env.dialogs.expectMessage(MessageKind::Confirmation, "print the usage report?", true);
        env.dialogs.expectMessage(MessageKind::Information, "No printer is installed.");
        env.dialogs.expectPrint(PdfFile(locked / "usage.pdf"));
        env.dialogs.expectMessage(MessageKind::Error, "The report could not be printed.");
        window->mnuPrintUsage->trigger();
    }
    // Restored before the folder is read and, later, removed; a file left half written by the
    // export or the printing would show up in the next check.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(locked));
    // The first message shown is the export's error. Its second paragraph, after the two "\n\r"
    // pairs, carries the system's own reason for the failure.
    const auto messages = env.dialogs.messages();
    EXPECT_THAT(messages[0], HasSubstr("\n\r\n\rPermission denied"));
}

TEST_F(ExportWindow, UsageReportPrintsItsColumnsOnAPdfFile)
{
    klom::test::WriteRealisticCallLog(env.programFolder(), Now);
    auto window = Open();
    const fs::path pdf = env.root / "usage.pdf";
    fs::create_directories(env.folders.desktopFolder());
    const auto pages = PrintToPdf(window->mnuPrintUsage, "usage", PdfFile(pdf));
    // With no printer the dialog opens on a PDF file on the desktop.
    ASSERT_EQ(env.dialogs.printRequests.size(), 1u);
    EXPECT_EQ(env.dialogs.printRequests[0].outputFile,
              env.folders.desktopFolder() + "/klom usage report.pdf");
    EXPECT_TRUE(env.dialogs.printRequests[0].printerName.empty());

    // Without a desktop folder the file is offered in the folder above it, which the print
    // dialog accepts; a file in a missing folder it refuses as not writable.
    fs::remove_all(env.folders.desktopFolder());
    // Prints into the same file again. The pages checked below were read from the first printing
    // and are held in memory, so this run doesn't change them.
    PrintToPdf(window->mnuPrintUsage, "usage", PdfFile(pdf));
    ASSERT_EQ(env.dialogs.printRequests.size(), 2u);
    EXPECT_EQ(env.dialogs.printRequests[1].outputFile,
              fs::path(env.folders.desktopFolder()).parent_path().string() + "/klom usage report.pdf");

    ASSERT_EQ(pages.size(), 1u);
    const auto& lines = pages[0];
    // The header and three rows: the separator row of asterisks is not printed.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(Words(lines[0]), ElementsAre("Usage", "Time", "Cost", "Data", "Transferred"));
    const double left = lines[0].words[0].x;
    const double c = CharWidth(lines[0].words[0]);
    EXPECT_NEAR(c, 6.0, 0.1); // 10 points of a fixed-pitch font
    std::vector<int> columns;
    for (const auto& w : lines[0].words)
        columns.push_back(CharColumn(w, left, c));
    // Four captions give five positions because "Data Transferred" is two words: "Data" starts at
    // 62, and four letters and a space later "Transferred" starts at 67. The columns themselves
    // begin at 0, 30, 48 and 62.
    EXPECT_THAT(columns, ElementsAre(0, 30, 48, 62, 67));
    EXPECT_EQ(lines[1].text(), window->lstvStatistics->topLevelItem(0)->text(0).toStdString() + " " +
                                   window->lstvStatistics->topLevelItem(0)->text(1).toStdString() + " " +
                                   window->lstvStatistics->topLevelItem(0)->text(2).toStdString() + " " +
                                   window->lstvStatistics->topLevelItem(0)->text(3).toStdString());
    // The first cell of this row is three words long, so the fourth word, index 3, is the time.
    EXPECT_EQ(CharColumn(lines[1].words[3], left, c), 30); // the time under "Time"
    EXPECT_THAT(Words(lines[2]), ElementsAre("Discount", "not", "applicable",
                                             window->lstvStatistics->topLevelItem(1)->text(2).toStdString(),
                                             "not", "applicable"));
    ExpectEvenlySpaced(lines);
}

TEST_F(ExportWindow, DetailReportRunsOverPagesInTheListsOrder)
{
    std::vector<typCallLogInformation> log;
    // One call a day, from 299.5 days to half a day before Now, each 10 to 59 minutes long. Every
    // third has no speed and every seventh a name of exactly 20 characters, so empty and wide
    // cells both test the column positions. The largest transfer, 29,900,000, fits in 32 bits.
    for (int i = 0; i < 300; ++i) {
        typCallLogInformation r;
        r.Start = Now - 300 + i + 0.5;
        r.Finish = r.Start + (10 + i % 50) / 1440.0;
        r.Cost_Excluding_Discount = 0.1 * i;
        r.Cost_Including_Discount = 0.09 * i;
        r.Data_Transferred = 100000u * static_cast<std::uint32_t>(i);
        r.Connect_Speed = i % 3 == 0 ? 0 : 50666;
        r.Connectoid_Name = i % 7 == 0 ? "Twenty characters 20" : "Freeserve";
        log.push_back(r);
    }
    WriteLog(log);
    // Both names must be known entries, or their calls would be listed as "Unknown/Other" and the
    // long name would not be printed.
    env.dialUp.entries = std::vector<std::string>{"Freeserve", "Twenty characters 20"};
    auto window = Open();
    const auto pages = PrintToPdf(window->mnuPrintDetail, "detail", PdfFile(env.root / "detail.pdf"));
    ASSERT_GE(pages.size(), 2u);
    std::vector<PdfPageSize> sizes;
    PdfPages((env.root / "detail.pdf").string(), &sizes);
    ExpectInsideThePrintableArea(pages, sizes);

    std::vector<PdfLine> lines;
    for (const auto& page : pages) {
        ExpectEvenlySpaced(page);
        lines.insert(lines.end(), page.begin(), page.end());
    }
    // Full pages hold the same number of lines; the last takes the rest; nothing wrapped.
    for (std::size_t p = 1; p + 1 < pages.size(); ++p)
        EXPECT_EQ(pages[p].size(), pages[0].size());
    // The header and 300 calls. A line that wrapped would add to this count, so it also proves
    // that each call fits on one printed line of A4.
    ASSERT_EQ(lines.size(), 301u);

    const double left = lines[0].words[0].x;
    const double c = CharWidth(lines[0].words[0]);
    EXPECT_NEAR(c, 3.6, 0.1); // 6 points
    std::vector<int> columns;
    // Picks out the words that begin a caption: those with a capital, except the words listed,
    // which come second in theirs. The ten positions left are the starts of the ten columns. The
    // cast keeps isupper from getting a negative value for a byte above 127.
    for (const auto& w : lines[0].words)
        if (std::isupper(static_cast<unsigned char>(w.text[0])) && w.text != "Name" && w.text != "Date" &&
            w.text != "Time" && w.text != "Transferred" && w.text != "Speed")
            columns.push_back(CharColumn(w, left, c));
    EXPECT_THAT(columns, ElementsAre(0, 25, 38, 51, 64, 79, 94, 109, 129, 144));

    const TCallLogModel& model = *window->LogModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto& line = lines[static_cast<std::size_t>(row) + 1];
        EXPECT_EQ(line.words[0].x, left) << row;
        const std::string start = model.Text(row, TCallLogModel::colStart);
        const std::string name = model.Text(row, TCallLogModel::colConnectoidName);
        // rfind with position 0 can match at the start alone, so this asks whether the line begins
        // with the name, start and finish. text() joins the words with single spaces, so the
        // padding between columns doesn't matter here.
        EXPECT_EQ(line.text().rfind(name + " " + start + " " + model.Text(row, TCallLogModel::colFinish), 0),
                  0u)
            << row << ": " << line.text();
        // The last column, the mode, at character 144.
        EXPECT_EQ(CharColumn(line.words.back(), left, c), 144) << row;
    }
}

TEST_F(ExportWindow, DetailReportOnNarrowPaperContinuesEachLineOnTheNext)
{
    WriteLog({klom::test::RealisticCallLog(Now)[0], klom::test::RealisticCallLog(Now)[1]});
    auto window = Open();
    // A5: 420 points across, too narrow for 152 characters of 3.6 points.
    const auto pages =
        PrintToPdf(window->mnuPrintDetail, "detail", PdfFile(env.root / "narrow.pdf", 148, 210));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 6u); // three report lines, each on two printed lines
    ExpectEvenlySpaced(pages[0]);
    std::vector<PdfPageSize> sizes;
    PdfPages((env.root / "narrow.pdf").string(), &sizes);
    ExpectInsideThePrintableArea(pages, sizes);
    // 152 characters take 152 * 3.6 = 547 points, more than the whole sheet's 420. The header's
    // start is therefore on the first printed line and its last caption, "Mode", at the end of the
    // second.
    EXPECT_EQ(pages[0][0].words[0].text, "Connectoid");
    EXPECT_EQ(pages[0][1].words.back().text, "Mode");
}

TEST_F(ExportWindow, DetailReportPrintsThePagesChosen)
{
    std::vector<typCallLogInformation> log;
    for (int i = 0; i < 300; ++i) {
        typCallLogInformation r;
        r.Start = Now - 300 + i + 0.5;
        r.Finish = r.Start + (10 + i % 50) / 1440.0;
        r.Connectoid_Name = "Freeserve";
        log.push_back(r);
    }
    WriteLog(log);
    auto window = Open();
    const auto whole = PrintToPdf(window->mnuPrintDetail, "detail", PdfFile(env.root / "whole.pdf"));
    // The cases below depend on this count: 2 to 3 is the end of the report, 3 to 9 runs past it,
    // and 4 to 6 lies wholly beyond it.
    ASSERT_EQ(whole.size(), 3u);
    auto texts = [](const klom::test::PdfPage& page) {
        std::vector<std::string> lines;
        for (const auto& line : page)
            lines.push_back(line.text());
        return lines;
    };
    struct Case {
        int from, to;
        std::vector<std::size_t> pages; // of the whole report, from 0
    } cases[] = {
        {2, 3, {1, 2}}, {1, 1, {0}}, {3, 9, {2}}, {2, 1, {1}}, {0, 0, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        // Each range gets a file of its own, so a print that wrote nothing can't pass by being
        // read from the file of the case before.
        const fs::path pdf =
            env.root / ("pages " + std::to_string(c.from) + "-" + std::to_string(c.to) + ".pdf");
        PrintTarget target = PdfFile(pdf);
        target.fromPage = c.from;
        target.toPage = c.to;
        const auto printed = PrintToPdf(window->mnuPrintDetail, "detail", target);
        ASSERT_EQ(printed.size(), c.pages.size()) << c.from << " to " << c.to;
        for (std::size_t i = 0; i < printed.size(); ++i)
            EXPECT_EQ(texts(printed[i]), texts(whole[c.pages[i]]))
                << c.from << " to " << c.to << ", page " << i;
    }
    // A range beyond the report prints nothing and says so.
    PrintTarget beyond = PdfFile(env.root / "beyond.pdf");
    beyond.fromPage = 4;
    beyond.toPage = 6;
    env.dialogs.expectMessage(MessageKind::Confirmation, "print the detail report?", true);
    env.dialogs.expectMessage(MessageKind::Information, "No printer is installed.");
    env.dialogs.expectPrint(beyond);
    env.dialogs.expectMessage(MessageKind::Error, "The report could not be printed.");
    window->mnuPrintDetail->trigger();
    EXPECT_FALSE(fs::exists(env.root / "beyond.pdf"));
    EXPECT_THAT(env.dialogs.messages().back(),
                HasSubstr("The report has 3 pages: there is no page 4 to print."));
}

// The print dialog itself: "Pages from ... to" reaches the job; the print server's own page
// list, which a job printed afresh would not carry, is not offered.
TEST_F(ExportWindow, ThePrintDialogsPageRangeIsTheOneChosen)
{
    // The real Qt dialogs are used here and not the fixture's double, because what is tested is
    // how the dialog's own controls become a PrintTarget.
    klom::qt::QtDialogs dialogs;
    PrintTarget initial;
    initial.outputFile = (env.root / "range.pdf").string();
    initial.documentName = "klom detail report";
    struct Case {
        bool range;
        int from, to;
    } cases[] = {{true, 2, 3}, {false, 0, 0}, {true, 4, 4}};
    for (const auto& c : cases) {
        bool seen = false;
        // printDialog blocks until the dialog closes, so the timer is set first and fires inside
        // the dialog's event loop. It fills in the controls and accepts, which lets the call below
        // return.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (!dialog) {
                // If another modal window came up instead, it is closed so that the blocked call
                // returns; the check of seen then fails the test and it doesn't hang.
                if (QApplication::activeModalWidget())
                    QApplication::activeModalWidget()->close();
                return;
            }
            for (const char* serverRange : {"pagesRadioButton", "pagesLineEdit"})
                if (auto* widget = dialog->findChild<QWidget*>(QLatin1String(serverRange)))
                    EXPECT_TRUE(widget->isHidden()) << serverRange;
            auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
            auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
            auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
            EXPECT_TRUE(range && from && to);
            if (range && from && to && c.range) {
                EXPECT_TRUE(range->isEnabled());
                range->setChecked(true);
                // The end is raised before the start, so the range doesn't pass through a state in
                // which it starts at 2 but still ends at its old value.
                to->setValue(c.to);
                from->setValue(c.from);
            }
            dialog->accept();
        });
        const auto chosen = dialogs.printDialog("Print", initial);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->outputFile, initial.outputFile);
        // Without the range option both numbers must come back as 0, which is how a PrintTarget
        // asks for the whole report.
        EXPECT_EQ(chosen->fromPage, c.from);
        EXPECT_EQ(chosen->toPage, c.to);
    }
}

TEST_F(ExportWindow, StatisticsReportThroughACupsQueue)
{
    // Where the parts needed for a private CUPS server are lacking, the test is skipped with the
    // reason and not failed.
    if (const auto lacking = klom::test::CupsServer::missing(); !lacking.empty())
        GTEST_SKIP() << lacking;
    klom::test::CupsServer cups;
    std::string error;
    ASSERT_TRUE(cups.start(error)) << error;

    klom::test::WriteRealisticCallLog(env.programFolder(), Now);
    auto window = Open();
    PrintTarget queue;
    // Naming a printer and leaving outputFile empty sends the job to the queue and not to a file.
    queue.printerName = cups.queue();
    env.dialogs.expectMessage(MessageKind::Confirmation, "print the statistics report?", true);
    env.dialogs.expectPrint(queue);
    window->mnuPrintStatistics->trigger();
    // A printer is installed: no message, and the dialog opens on it.
    ASSERT_EQ(env.dialogs.printRequests.size(), 1u);
    EXPECT_EQ(env.dialogs.printRequests[0].printerName, cups.queue());
    EXPECT_TRUE(env.dialogs.printRequests[0].outputFile.empty());

    // The queue works on the job after the command has returned, so the test waits for the PDF. An
    // empty path means that none came, and the server's log is then printed with the failure.
    const std::string pdf = cups.waitForPdf();
    ASSERT_FALSE(pdf.empty()) << cups.log();
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const auto& lines = pages[0];
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_THAT(Words(lines[0]),
                ElementsAre("Projection", "Time", "Cost", "(exc)", "Cost", "(inc)", "Data", "Transferred"));
    const double left = lines[0].words[0].x;
    const double c = CharWidth(lines[0].words[0]);
    std::vector<int> columns;
    for (const auto& w : lines[0].words)
        columns.push_back(CharColumn(w, left, c));
    // The columns start at 0, 20, 38, 52 and 70. The other positions are the second words of
    // captions: "(exc)" at 38 + 5 = 43, "(inc)" at 52 + 5 = 57 and "Transferred" at 70 + 5 = 75.
    EXPECT_THAT(columns, ElementsAre(0, 20, 38, 43, 52, 57, 70, 75));
    const char* captions[] = {"Weekly", "Monthly", "Quarterly", "Yearly"};
    for (int row = 0; row < 4; ++row) {
        const auto& line = lines[static_cast<std::size_t>(row) + 1];
        EXPECT_EQ(line.words[0].text, captions[row]);
        EXPECT_EQ(line.words[1].text, window->lstvProjections->topLevelItem(row)->text(1).toStdString());
        EXPECT_EQ(CharColumn(line.words[1], left, c), 20);
    }
}
