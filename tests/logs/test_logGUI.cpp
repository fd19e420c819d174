// The logs window on fixture call logs: its stored size, what it does to the main window,
// the connectoid filter, Reset, the sorting of the detail list and the call details dialog.
#include "untCallLogFurtherDetails.h"
#include "untCallLogModel.h"
#include "untInsertAdjuster.h"
#include "untInsertLog.h"
#include "untLogGUI.h"

#include "CallLogFixture.h"
#include "KlomTestEnv.h"
#include "X11Keys.h"
#include "untLogFiles.h"
#include "untMainLink.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untText.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Times are doubles counted in days. Call(Now - Hour, Now) is listed below as 01/06/01 11:00:00 to
// 12:00:00, so Now falls at noon on 1 June 2001, and every expected date text relies on it.
constexpr double Now = klom::fake::FakeClock::kDefaultNow;
// One hour as a fraction of a day: 2 * Hour before noon is 10:00.
constexpr double Hour = 1.0 / 24.0;

// The main window as the logs window sees it.
class FakeMainWindow : public IMainWindowLink {
public:
    bool Connected() const override { return connected; }
    void ShowDigitalDisplay() override { ++lcdShown; }
    void SetAutoHideEnabled(bool on) override { autoHide = on; }
    void SetWindowMenuItemsEnabled(bool on) override { menuItems = on; }

    // Set by a test before Open to pretend a call is running.
    bool connected = false;
    // A counter, not a flag, so a second request during one opening would show up as 2.
    int lcdShown = 0;
    // Both flags start true, so a false seen while the window is open must come from the window
    // itself.
    bool autoHide = true;
    bool menuItems = true;
};

// Builds one log record. Record_Number is not filled in: the tests find it in the list as the
// 1-based position in the file, so the order in which records are passed to WriteLog matters.
typCallLogInformation Call(double start, double finish, double exc, double inc, std::string name = "ISP One",
                           std::uint64_t data = 0, int mode = 0)
{
    typCallLogInformation r;
    r.Start = start;
    r.Finish = finish;
    r.Cost_Excluding_Discount = exc;
    r.Cost_Including_Discount = inc;
    r.Connectoid_Name = std::move(name);
    r.Data_Transferred = data;
    r.Mode = mode;
    return r;
}

// Fixture for the tests below. A test writes records with WriteLog, opens the window, drives it
// with real mouse and key events, and then reads the model, the tree lists or the fake main
// window. Dialogs raised on the way are announced beforehand through env.dialogs, or closed by a
// zero timer when they are modal.
class LogWindow : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        // The link is a global pointer to a member of this fixture, so it is valid only while the
        // fixture lives. It has to be set before a window is opened.
        MainWindowLink = &main;
        // The known connectoids. A record with another name, such as "Gone", or with an empty one
        // is listed as "Unknown/Other".
        env.dialUp.entries = std::vector<std::string>{"ISP One", "ISP Two"};
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so nothing that runs there can reach the fake
        // through the global.
        MainWindowLink = nullptr;
        KlomTest::TearDown();
    }

    std::string LogFile() const { return env.programFolder() + "Logs/log.bin"; }
    // Appends to the log and does not replace it, so a second call in one test would add records.
    // Call it before Open when the first load should show the records.
    void WriteLog(const std::vector<typCallLogInformation>& records)
    {
        std::filesystem::create_directories(env.programFolder() + "Logs");
        for (const auto& r : records)
            AppendCallRecord(LogFile(), r);
    }
    // The window shown (not modally), as the main window's Logs command shows it.
    std::unique_ptr<TfrmLogGUI> Open()
    {
        // Waiting for exposure matters because the simulated clicks and the geometry checks need a
        // window that is really laid out on the screen. A timeout is reported, but the window is
        // returned all the same.
        auto window = std::make_unique<TfrmLogGUI>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Reads the model and not the painted view, which makes hidden columns readable too. Rows come
    // in the model's current order, so the result also shows the sorting.
    static std::vector<std::string> Column(const TfrmLogGUI& w, int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < w.LogModel()->rowCount(); ++row)
            texts.push_back(w.LogModel()->Text(row, column));
        return texts;
    }
    // Looks up an entry of the Other Statistics list by its caption in column 0 and returns the
    // value beside it. A missing entry gives "(none)", which makes the comparison fail with a
    // readable text.
    static std::string Other(const TfrmLogGUI& w, const std::string& entry)
    {
        for (int i = 0; i < w.lstvOtherStatistics->topLevelItemCount(); ++i)
            if (w.lstvOtherStatistics->topLevelItem(i)->text(0).toStdString() == entry)
                return w.lstvOtherStatistics->topLevelItem(i)->text(1).toStdString();
        return "(none)";
    }
    // Sends a real click to the header, so the window's own sorting code runs as it does for a
    // user. The column is found by its caption; an unknown caption is a test failure and clicks
    // nothing.
    static void ClickHeader(TfrmLogGUI& w, const char* caption)
    {
        QHeaderView* header = w.lstvLog->horizontalHeader();
        for (int c = 0; c < TCallLogModel::ColumnCount; ++c)
            if (std::string(TCallLogModel::ColumnCaption(c)) == caption) {
                // Aims at the middle of the section, away from the edges where a drag would resize
                // it: a section at 100 with width 80 is clicked at 140. The position is relative
                // to the viewport, so scrolling is allowed for.
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                                         header->height() / 2));
                return;
            }
        ADD_FAILURE() << "no column " << caption;
    }

    FakeMainWindow main;
};

} // namespace

// Width and height are judged separately: a width one pixel too large falls back to 600 while a
// stored height of 500 is still used. The limit is inclusive, so a width equal to the screen's is
// kept. Text that is no number, or empty, counts as unusable.
TEST_F(LogWindow, StoredSizeWithinTheScreenIsUsedElseTheLeastSize)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    struct Case {
        const char* width;
        const char* height;
        int expectedWidth;
        int expectedHeight;
    };
    // These strings must outlive the table below, which keeps only their c_str() pointers.
    const std::string wider = std::to_string(screen.width() + 1);
    const std::string taller = std::to_string(screen.height() + 1);
    const std::string fits = std::to_string(screen.width());
    const Case cases[] = {
        {nullptr, nullptr, 600, 450},
        {"700", "500", 700, 500},
        {fits.c_str(), "460", screen.width(), 460},
        {wider.c_str(), "500", 600, 500},
        {"700", taller.c_str(), 700, 450},
        {"5000", "5000", 600, 450},
        {"wide", "", 600, 450},
    };
    for (const auto& c : cases) {
        {
            // The inner block closes the registry object before the window is built. Both values
            // are deleted first, so the row with null pointers really runs with nothing stored and
            // no row sees the values of the one before.
            TRegIniFile registry(KLOMRegistryKey);
            registry.DeleteKey("", "Log_Window_Width");
            registry.DeleteKey("", "Log_Window_Height");
            // The width decides for both values; a row with a width therefore needs a height as
            // well, even if it is "".
            if (c.width) {
                registry.WriteString("", "Log_Window_Width", c.width);
                registry.WriteString("", "Log_Window_Height", c.height);
            }
        }
        // Never shown: the size has to be right as soon as the constructor is done.
        TfrmLogGUI window;
        EXPECT_EQ(window.size(), QSize(c.expectedWidth, c.expectedHeight)) << (c.width ? c.width : "absent");
    }
}

TEST_F(LogWindow, SizeIsStoredOnEveryWayOfClosing)
{
    // The OK button, the Escape key and close(), which is also what the frame's close button leads
    // to.
    const std::function<void(TfrmLogGUI&)> closings[] = {
        [](TfrmLogGUI& w) { QTest::mouseClick(w.cmdOK, Qt::LeftButton); },
        [](TfrmLogGUI& w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](TfrmLogGUI& w) { w.close(); },
    };
    // Grows by 10 a round (640, 650, 660), so a value left over from the previous closing cannot
    // pass for a newly stored one.
    int width = 640;
    for (const auto& close : closings) {
        auto window = Open();
        // The stored size is the outer one (the frame included).
        window->resize(QSize(width, 470) - (window->frameGeometry().size() - window->size()));
        close(*window);
        // The unique_ptr still owns the window after closing, so it can be asked whether it is
        // visible.
        EXPECT_FALSE(window->isVisible());
        TRegIniFile registry(KLOMRegistryKey);
        EXPECT_EQ(registry.ReadInteger("", "Log_Window_Width", 0), width);
        EXPECT_EQ(registry.ReadInteger("", "Log_Window_Height", 0), 470);
        width += 10;
    }
}

// Opening switches auto hide and the menu items off under every setting. Closing always gives the
// menu items back, but auto hide only when Intelligent_Display is not 0 and Show_Digital_Display
// is not 2; with 1 x 2 it stays off.
TEST_F(LogWindow, MainWindowItemsAndTimerWhileOpenAndAfterClosing)
{
    for (int intelligent : {0, 1, 3}) {
        for (int show : {0, 1, 2}) {
            Settings.Intelligent_Display = intelligent;
            Settings.Show_Digital_Display = show;
            // Put back to true each round, since the round before may have left auto hide off.
            main.autoHide = true;
            main.menuItems = true;
            auto window = Open();
            EXPECT_FALSE(main.autoHide);
            EXPECT_FALSE(main.menuItems);
            QTest::keyClick(window.get(), Qt::Key_Escape);
            EXPECT_TRUE(main.menuItems);
            EXPECT_EQ(main.autoHide, intelligent != 0 && show != 2) << intelligent << " x " << show;
        }
    }
}

// The display is asked for exactly once, and only if a call is running and the setting is not 2.
// Without a call the setting makes no difference.
TEST_F(LogWindow, LcdWindowShownWhenOpenedDuringACall)
{
    struct Case {
        bool connected;
        int show;
        int lcdShown;
    } cases[] = {{true, 0, 1}, {true, 1, 1}, {true, 2, 0}, {false, 0, 0}, {false, 1, 0}};
    for (const auto& c : cases) {
        main.connected = c.connected;
        // The counter runs on across openings, so it starts from zero for each case.
        main.lcdShown = 0;
        Settings.Show_Digital_Display = c.show;
        auto window = Open();
        EXPECT_EQ(main.lcdShown, c.lcdShown) << c.connected << " " << c.show;
    }
}

// Execute returns only when the modal window has been closed, so the checks on the open window
// must run from inside its event loop.
TEST_F(LogWindow, ExecuteShowsTheWindowModallyAndFreesIt)
{
    TfrmLogGUI* seen = nullptr;
    // Queued before Execute, the zero timer fires once the modal loop is running. The Escape at
    // its end is what lets Execute return.
    QTimer::singleShot(0, [&] {
        seen = frmLogGUI;
        ASSERT_NE(frmLogGUI, nullptr);
        EXPECT_TRUE(frmLogGUI->isModal());
        QTest::keyClick(frmLogGUI, Qt::Key_Escape);
    });
    TfrmLogGUI::Execute();
    // Shows that the timer ran while the window existed. The pointer is only compared, never
    // followed, because the window is gone by now.
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(frmLogGUI, nullptr);
    EXPECT_TRUE(main.menuItems);
}

// "All" leads the list. The other items are ordered by character code, so "Zeta" comes before
// "beta", and "Unknown/Other" is sorted in among the names. An empty entry list still offers
// "Unknown/Other"; no list at all (nullopt) leaves only "All".
TEST_F(LogWindow, FilterListsTheDialUpEntries)
{
    struct Case {
        std::optional<std::vector<std::string>> entries;
        std::vector<std::string> items;
    } cases[] = {
        {std::vector<std::string>{"beta", "Alpha", "Zeta"},
         {"All", "Alpha", "Unknown/Other", "Zeta", "beta"}},
        {std::vector<std::string>{}, {"All", "Unknown/Other"}},
        {std::nullopt, {"All"}},
    };
    for (const auto& c : cases) {
        env.dialUp.entries = c.entries;
        auto window = Open();
        std::vector<std::string> items;
        items.reserve(static_cast<std::size_t>(window->cboConnectoid->count()));
        for (int i = 0; i < window->cboConnectoid->count(); ++i)
            items.push_back(window->cboConnectoid->itemText(i).toStdString());
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(window->cboConnectoid->currentText(), "All");
    }
}

TEST_F(LogWindow, FilterShowsOneConnectoidAndKeepsOtherStatistics)
{
    // Four calls with different costs, so a sum or a cost text tells which of them are shown. The
    // last two belong to no known entry.
    WriteLog({Call(Now - 5 * Hour, Now - 4 * Hour, 1, 1, "ISP One"),
              Call(Now - 4 * Hour, Now - 3 * Hour, 2, 2, "ISP Two"),
              Call(Now - 3 * Hour, Now - 2 * Hour, 3, 3, "Gone"),
              Call(Now - 2 * Hour, Now - Hour, 4, 4, "")});
    auto window = Open();
    EXPECT_EQ(window->LogModel()->rowCount(), 4);
    EXPECT_EQ(window->pageLog->tabText(window->pageLog->indexOf(window->tabCall)), "Call - All");
    EXPECT_EQ(Other(*window, "Number Of Calls"), "4");

    // Choosing an item in code does not emit activated, which Qt sends only for a user's choice,
    // so the signal is emitted by hand after the index is set.
    auto pick = [&](const char* filter) {
        const int index = window->cboConnectoid->findText(QString::fromUtf8(filter));
        ASSERT_GE(index, 0) << filter;
        window->cboConnectoid->setCurrentIndex(index);
        emit window->cboConnectoid->activated(index);
    };
    pick("Unknown/Other");
    EXPECT_EQ(Column(*window, TCallLogModel::colConnectoidName),
              std::vector<std::string>(2, "Unknown/Other"));
    EXPECT_EQ(window->pageLog->tabText(window->pageLog->indexOf(window->tabCall)), "Call - Unknown/Other");
    // The sum follows the filter: 3 for "Gone" plus 4 for the empty name.
    EXPECT_EQ(window->lstvStatistics->topLevelItem(0)->text(2).toStdString(), "£7.00");
    // Other Statistics stay as the last load of every connectoid left them.
    EXPECT_EQ(Other(*window, "Number Of Calls"), "4");
    EXPECT_EQ(window->pageLog->tabText(window->pageLog->indexOf(window->tabStatistics)),
              "Other Statistics - All");

    pick("ISP Two");
    EXPECT_EQ(Column(*window, TCallLogModel::colCostInc), std::vector<std::string>{"£2.00"});
    // Refresh keeps the filter.
    QTest::mouseClick(window->btnLogRefresh, Qt::LeftButton);
    // Still one row after the log has been read again, not four.
    EXPECT_EQ(window->LogModel()->rowCount(), 1);
    EXPECT_EQ(Other(*window, "Number Of Calls"), "4");
}

TEST_F(LogWindow, ResetDeletesTheLogOnlyAfterYes)
{
    WriteLog({Call(Now - 2 * Hour, Now - Hour, 1, 1), Call(Now - Hour, Now, 1, 1)});
    auto window = Open();
    ASSERT_EQ(window->LogModel()->rowCount(), 2);

    // The expected message is registered before the click because the question is asked, and
    // answered, while the click is being handled. The last argument is the answer: false is No.
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation,
                              "Are you sure you want to reset the call log?", false);
    QTest::mouseClick(window->btnLogReset, Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::exists(LogFile()));
    EXPECT_EQ(window->LogModel()->rowCount(), 2);

    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation,
                              "Are you sure you want to reset the call log?", true);
    QTest::mouseClick(window->btnLogReset, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
    // After Yes the rows disappear without a Refresh, and the statistics lists lose their items
    // altogether; they do not stay with zero values.
    EXPECT_EQ(window->LogModel()->rowCount(), 0);
    EXPECT_EQ(window->lstvStatistics->topLevelItemCount(), 0);
    EXPECT_EQ(window->lstvOtherStatistics->topLevelItemCount(), 0);

    // Without a file there is nothing to delete; the lists stay empty.
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, "reset the call log", true);
    QTest::mouseClick(window->btnLogReset, Qt::LeftButton);
    EXPECT_EQ(window->LogModel()->rowCount(), 0);
}

TEST_F(LogWindow, ColumnClicksSortByTheStoredValues)
{
    // Start texts in "yy" years: 01/01/00 is later than 31/12/99. Costs and sizes whose texts
    // would sort otherwise.
    const double y2k = EncodeDate(2000, 1, 1);
    // Records 2 and 4 share the cost 2.00 to test ties. As text, "20.00" would come before "9.00"
    // and "300" after "2000000000". Record 3 lasts 100 seconds, which is shown as 00:00:01:40.
    WriteLog({Call(y2k - 1.0 + 10 * Hour, y2k - 1.0 + 11 * Hour, 10.0, 9.0, "ISP One", 2'000'000'000u),
              Call(y2k + 10 * Hour, y2k + 10 * Hour + 0.5 * Hour, 9.5, 2.0, "ISP One", 4'000'000'000u, 4),
              Call(y2k - 30.0, y2k - 30.0 + 100.0 / 86400, 100.0, 20.0, "ISP One", 300, 9),
              Call(y2k - 2.0, y2k - 2.0 + 2 * Hour, 0.0, 2.0, "ISP One", 0, 3)});
    auto window = Open();
    // Newest start first after a load.
    EXPECT_EQ(Column(*window, TCallLogModel::colStart),
              (std::vector<std::string>{"01/01/00 10:00:00", "31/12/99 10:00:00", "30/12/99 00:00:00",
                                        "02/12/99 00:00:00"}));
    // The selected call stays selected where the sorting moves it.
    window->lstvLog->selectRow(2);
    ClickHeader(*window, "Cost (inc.)");
    // Row 2 held the call of 30/12/99, the fourth in the file. Sorted by cost it moves to row 1,
    // and the selection has to follow the record, not the row number.
    const QModelIndexList selected = window->lstvLog->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(window->LogModel()->Row(selected[0].row()).Record_Number, 4u);
    EXPECT_EQ(window->SortColumn(), "Cost (inc.)");
    // A column that was not the sort column starts ascending; clicking it again turns the order
    // round.
    EXPECT_EQ(window->SortOrder(), "Ascending");
    // Equal costs keep file order.
    EXPECT_EQ(Column(*window, TCallLogModel::colRecordNumber),
              (std::vector<std::string>{"2", "4", "1", "3"}));
    // Each click after the last, with the order it leaves, shown by one column.
    struct Step {
        const char* click;
        const char* order;
        // The column to read back, not always the one clicked: record numbers identify the calls
        // where the sorted texts are equal or would say less.
        int column;
        std::vector<std::string> shown;
    } steps[] = {
        {"Cost (inc.)", "Descending", TCallLogModel::colRecordNumber, {"3", "1", "2", "4"}},
        {"Start", "Ascending", TCallLogModel::colRecordNumber, {"3", "4", "1", "2"}},
        {"Data", "Ascending", TCallLogModel::colDataNumber, {"0", "300", "2000000000", "4000000000"}},
        {"Length",
         "Ascending",
         TCallLogModel::colLength,
         {"00:00:01:40", "00:00:30:00", "00:01:00:00", "00:02:00:00"}},
        {"Mode", "Ascending", TCallLogModel::colMode, {"Adjust", "Auto", "ERROR", "Rcvrd"}},
        {"Finish", "Ascending", TCallLogModel::colRecordNumber, {"3", "4", "1", "2"}},
        {"Finish",
         "Descending",
         TCallLogModel::colFinishDate,
         {"01/01/00 10:30:00", "31/12/99 11:00:00", "30/12/99 02:00:00", "02/12/99 00:01:40"}},
    };
    // The steps build on each other and on the click above, so their order matters: the first one
    // gives Descending only because the list is already sorted by that column. Even then the tied
    // records 2 and 4 stay in file order.
    for (const auto& step : steps) {
        ClickHeader(*window, step.click);
        EXPECT_EQ(window->SortColumn(), step.click);
        EXPECT_EQ(window->SortOrder(), step.order) << step.click;
        EXPECT_EQ(Column(*window, step.column), step.shown) << step.click;
    }

    // Choosing the Call section again sorts by start, newest first.
    window->listvSections->setCurrentRow(1);
    // Row 1 has to be visited in between, because setting a row that is already current emits no
    // change signal.
    window->listvSections->setCurrentRow(0);
    EXPECT_EQ(window->SortColumn(), "Start");
    EXPECT_EQ(window->SortOrder(), "Descending");
    EXPECT_EQ(Column(*window, TCallLogModel::colRecordNumber),
              (std::vector<std::string>{"2", "1", "4", "3"}));
}

// A PPPoE or mobile line moves more than 4 GiB in a call: the list, its sorting, the sums and
// the averages take the record's whole count.
TEST_F(LogWindow, ACallPast4GiBIsListedSortedAndSummedWhole)
{
    // 4,000,000,000 still fits in 32 unsigned bits, 5,368,710,120 does not: cut to 32 bits it
    // would be 1,073,742,824 and sort before the other.
    WriteLog({Call(Now - 30.0, Now - 29.0, 1.0, 1.0, "ISP One", 4'000'000'000u),
              Call(Now - 20.0, Now - 14.0, 1.0, 1.0, "ISP One", 5'368'710'120u),
              Call(Now - 10.0, Now - 9.9, 1.0, 1.0, "ISP One", 300)});
    auto window = Open();
    ClickHeader(*window, "Data");
    EXPECT_EQ(Column(*window, TCallLogModel::colDataNumber),
              (std::vector<std::string>{"300", "4000000000", "5368710120"}));
    // Units are powers of 1024: 300 / 1024 gives 0.29KB, and 4,000,000,000 / 1,073,741,824 gives
    // 3.73GB.
    EXPECT_EQ(Column(*window, TCallLogModel::colData),
              (std::vector<std::string>{"0.29KB", "3.73GB", "5.00GB"}));
    // 9,368,710,420 bytes in all, a third of it a call.
    EXPECT_EQ(window->lstvStatistics->topLevelItem(0)->text(3).toStdString(), "8.73GB");
    EXPECT_EQ(window->lstvStatistics->topLevelItem(3)->text(3).toStdString(), "8.73GB");
    // 9,368,710,420 / 3 is about 3,122,903,473 bytes, or 2.91GB.
    EXPECT_EQ(Other(*window, "Average Data Transferred Per Call"), "2.91GB");
}

TEST_F(LogWindow, LongCallsSortByLength)
{
    // 100 days and more: the length text has three digits of days.
    WriteLog({Call(Now - 150.0, Now - 50.0, 0, 0), Call(Now - 2.0, Now - 1.0, 0, 0),
              Call(Now - 30.0, Now - 10.0, 0, 0)});
    auto window = Open();
    ClickHeader(*window, "Length");
    // Compared as text, "100:00:00:00" would come before "20:00:00:00"; the order must come from
    // the length itself.
    EXPECT_EQ(Column(*window, TCallLogModel::colLength),
              (std::vector<std::string>{"01:00:00:00", "20:00:00:00", "100:00:00:00"}));
}

TEST_F(LogWindow, HiddenColumnsAndRowTexts)
{
    WriteLog({Call(Now - Hour, Now, 1.5, 1.25, "Gone", 1536, 5)});
    auto window = Open();
    // The visible columns come first; everything from colRecordNumber on is hidden. A new visible
    // column therefore belongs before it.
    for (int c = 0; c < TCallLogModel::ColumnCount; ++c)
        EXPECT_EQ(window->lstvLog->isColumnHidden(c), c >= TCallLogModel::colRecordNumber) << c;
    std::vector<std::string> texts;
    texts.reserve(TCallLogModel::ColumnCount);
    for (int c = 0; c < TCallLogModel::ColumnCount; ++c)
        texts.push_back(window->LogModel()->Text(0, c));
    // The visible texts are formatted, while hidden columns repeat some values plainly: £1.50 and
    // 1.5, 1.50KB and 1536. ElementsAre also fixes the number of columns, so adding one means
    // extending this list.
    EXPECT_THAT(texts, ElementsAre("01/06/01 11:00:00", "12:00:00", "00:01:00:00", "£1.50", "£1.25", "1.50KB",
                                   "Discon", "1", "1.5", "1.25", "1536", "01/06/01 12:00:00", "Unknown",
                                   "Unknown/Other"));
    // Column widths follow the list's width.
    const int room = window->lstvLog->width() - 20;
    // The share is cut to whole pixels, not rounded: with a room of 480, 0.21 gives 100.8 and a
    // width of 100.
    EXPECT_EQ(window->lstvLog->columnWidth(0), static_cast<int>(0.21 * room));
    EXPECT_EQ(window->lstvLog->columnWidth(6), static_cast<int>(0.10 * room));
}

TEST_F(LogWindow, LayoutFollowsTheWindowSize)
{
    auto window = Open();
    // The layout follows the outer size (the frame included).
    window->resize(QSize(700, 520) - (window->frameGeometry().size() - window->size()));
    // For an outer size of 700 x 520 the pages measure 604 x 429. The checks on the call list and
    // the Refresh button start from the page's size, giving a width of 572 and a y of 372.
    EXPECT_EQ(window->pageLog->size(), QSize(700 - 96, 520 - 91));
    EXPECT_EQ(window->listvSections->height(), 520 - 91);
    EXPECT_EQ(window->cmdOK->pos(), QPoint(700 - 86, 520 - 78));
    EXPECT_EQ(window->lstvLog->width(), window->pageLog->width() - 15 - 17);
    EXPECT_EQ(window->btnLogRefresh->y(), window->pageLog->height() - 57);
}

TEST_F(LogWindow, DetailsOfTheFirstSelectedCall)
{
    // The list shows the newest start first, so the second record is row 0 and the "ISP Two" call
    // is row 1.
    WriteLog({Call(Now - 3 * Hour, Now - 2 * Hour, 10.0, 8.0, "ISP Two", 3u << 20),
              Call(Now - 2 * Hour, Now - Hour, 0, 0)});
    auto window = Open();

    env.dialogs.expectMessage(
        klom::platform::MessageKind::Warning,
        "You must select a Log Entry from the list before further details can be displayed.");
    // Nothing is selected after opening, so the command must answer with the warning and open no
    // dialog.
    window->mnuDetail->trigger();
    // A double click on the empty part of the list asks for a selection too.
    window->resize(600, 600);
    // Makes sure the point really lies below the last row; otherwise the double click would hit a
    // call and the warning would never come.
    ASSERT_EQ(window->lstvLog->indexAt(QPoint(5, window->lstvLog->viewport()->height() - 3)).isValid(),
              false);
    env.dialogs.expectMessage(klom::platform::MessageKind::Warning,
                              "before further details can be displayed");
    QTest::mouseDClick(window->lstvLog->viewport(), Qt::LeftButton, {},
                       QPoint(5, window->lstvLog->viewport()->height() - 3));

    // The discount is the saved part of the full cost in percent: (10 - 8) / 10 is 20.00. A call
    // that cost nothing either way has nothing to divide by and is shown as 100.00.
    struct Case {
        int row;
        const char* discount;
        const char* name;
    } cases[] = {{1, "20.00", "ISP Two"}, {0, "100.00", "ISP One"}};
    // Moves the logs window into the corner, so a dialog centred over it would miss the screen's
    // centre.
    window->move(0, 0);
    for (const auto& c : cases) {
        window->lstvLog->clearSelection();
        // Selects through the selection model, which leaves the current index alone: the details
        // must follow the selection, not the current row.
        window->lstvLog->selectionModel()->select(window->LogModel()->index(c.row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        std::map<std::string, std::string> shown;
        // The trigger below blocks while the dialog is open, so the checks are queued first. They
        // copy the texts out, because the dialog is no longer open when they are compared.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfrmCallLogFurtherDetails*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Further Details");
            // On the screen's centre (give or take a frame), not over the logs window.
            const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
            EXPECT_LE((dialog->geometry().center() - centre).manhattanLength(), 8);
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                EXPECT_FALSE(edit->isEnabled());
                shown[edit->objectName().toStdString()] = edit->text().toStdString();
            }
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        window->mnuDetail->trigger();
        EXPECT_EQ(shown["txtDiscount"], c.discount);
        EXPECT_EQ(shown["txtConnectoidName"], c.name);
        // Every edit field must have its own object name, since two with the same name would share
        // one key and lower the count.
        EXPECT_EQ(shown.size(), 10u);
    }
    EXPECT_EQ(window->popupDetail->defaultAction(), window->mnuDetail);
}

TEST_F(LogWindow, AnUnreadableLogReachesTheErrorHandler)
{
    std::filesystem::create_directories(LogFile()); // a folder where the file should be
    auto window = Open();
    // One failed load gives one message, not one for each list that stays empty.
    ASSERT_EQ(env.fatalMessages.size(), 1u);
    env.fatalMessages.clear();
    EXPECT_EQ(window->LogModel()->rowCount(), 0);
    // Null means that no override cursor is left: a busy cursor has to be taken back on the
    // failing path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Whether a cell's text shows whole in a column of that width (the view's text margins
// included), the way the list draws it.
bool FitsColumn(const QWidget* view, const QString& text, int width)
{
    // The margin applies on both sides. With a focus margin of 2 it is 3, so a text 60 pixels wide
    // needs a column of at least 66.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(text) + 2 * margin <= width;
}

// Five weeks of calls as a user's log holds them, on a desktop whose font is larger than the
// window's: at a common window size every figure of the lists shows whole. With
// KLOM_SCREENSHOT_DIR set, the window's pages are also saved there as pictures, at this size
// and at the least size.
TEST_F(LogWindow, RealisticLogShowsItsFiguresWhole)
{
    // The font belongs to the whole application, so it is kept here and put back at the end; other
    // tests measure with it.
    const QFont desktopFont = QApplication::font();
    QFont large = desktopFont;
    // Set before any window is opened, so the windows are built under the large font.
    large.setPointSize(11);
    QApplication::setFont(large);
    env.dialUp.entries = klom::test::RealisticDialUpEntries();
    klom::test::WriteRealisticCallLog(env.programFolder(), Now);
    // Null when the variable is not set, and then no picture is taken.
    const char* shots = std::getenv("KLOM_SCREENSHOT_DIR");
    for (const QSize size : {QSize(800, 600), QSize(600, 450)}) {
        auto window = Open();
        window->resize(size);
        // Lets the pending resize and layout events run, so that column widths and pictures belong
        // to the new size.
        QApplication::processEvents();
        // Guards against an empty or short log, with which the loops below would check next to
        // nothing.
        ASSERT_GT(window->LogModel()->rowCount(), 30);
        if (shots) {
            const QString name =
                QStringLiteral("%1/logs-%2x%3").arg(shots).arg(size.width()).arg(size.height());
            window->grab().save(name + QStringLiteral("-call.png"));
            window->pageLog->setCurrentWidget(window->tabStatistics);
            QApplication::processEvents();
            window->grab().save(name + QStringLiteral("-other.png"));
            // Back to the call page, where a row is selected for the details picture.
            window->pageLog->setCurrentWidget(window->tabCall);
            window->lstvLog->selectRow(1);
            // Queued before the trigger, which returns only after this has closed the dialog.
            QTimer::singleShot(0, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                ASSERT_NE(dialog, nullptr);
                dialog->grab().save(name + QStringLiteral("-details.png"));
                dialog->close();
            });
            window->mnuDetail->trigger();
        }
        // At the least size texts may be cut off; that round serves the pictures only.
        if (size != QSize(800, 600))
            continue;
        for (int row = 0; row < window->LogModel()->rowCount(); ++row)
            for (int c = 0; c < TCallLogModel::colRecordNumber; ++c) {
                const QString text = QString::fromStdString(window->LogModel()->Text(row, c));
                EXPECT_TRUE(FitsColumn(window->lstvLog, text, window->lstvLog->columnWidth(c)))
                    << text.toStdString() << " in " << TCallLogModel::ColumnCaption(c);
            }
        // The three tree lists are held to the same rule as the call list, cell by cell.
        for (QTreeWidget* list :
             {window->lstvStatistics, window->lstvProjections, window->lstvOtherStatistics})
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                for (int c = 0; c < list->columnCount(); ++c) {
                    const QString text = list->topLevelItem(i)->text(c);
                    if (!text.startsWith(QLatin1Char('*'))) { // the separator row may run out of its cells
                        EXPECT_TRUE(FitsColumn(list, text, list->columnWidth(c)))
                            << text.toStdString() << " in " << list->objectName().toStdString();
                    }
                }
    }
    QApplication::setFont(desktopFont);
}

// Enter as X11 sends it presses the focused button of the window and of its entry dialogs
// (Refresh and Reset never close the window, Cancel never stores a call).
TEST_F(LogWindow, EnterPressesTheFocusedButton)
{
    auto w = Open();
    // Key presses reach a focused button only in the active window.
    QApplication::setActiveWindow(w.get());
    // Has Enter pressed on each button in turn and checks the outcomes. The least count of 4 keeps
    // the check from passing when hardly any button was found.
    auto check = [](QWidget* window, const char* name, const std::function<void(QWidget*)>& show) {
        const auto outcomes = klom::test::EnterOnEachButton(window, show);
        EXPECT_GE(outcomes.size(), 4u) << name;
        klom::test::ExpectEachButtonPressesItself(outcomes, name);
    };
    // A button on a page that is not in front is hidden and cannot take the focus, so its page is
    // brought forward first. A button outside the pages, such as OK, changes nothing here.
    check(w.get(), "logs window", [&w](QWidget* button) {
        for (int i = 0; i < w->pageLog->count(); ++i)
            if (w->pageLog->widget(i)->isAncestorOf(button))
                w->pageLog->setCurrentIndex(i);
        QApplication::processEvents();
    });
    // The table holds functions, not dialogs, so each dialog is built when its turn comes and
    // destroyed before the next one.
    for (const auto& [name, make] :
         std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>>{
             {"call", [&w] { return std::make_unique<TfrmInsertLog>(w.get()); }},
             {"adjustment", [&w] { return std::make_unique<TfrmInsertAdjuster>(w.get()); }}}) {
        const std::unique_ptr<QDialog> dialog = make();
        klom::test::ExpectEnterPressesEachButtonOf(dialog.get(), name);
    }
}
