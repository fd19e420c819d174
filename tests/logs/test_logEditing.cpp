// The logs window's editing of the call log (Insert, Properties, Remove, Adjuster with their
// dialogs, and the keys of the list) and its auto-window page, on fixture logs, checked in the
// files' bytes.
#include "untAutoWindowLogFurtherDetails.h"
#include "untCallLogModel.h"
#include "untInsertAdjuster.h"
#include "untInsertLog.h"
#include "untLogGUI.h"

#include "KlomTestEnv.h"
#include "X11Keys.h"
#include "untCost.h"
#include "untLogFiles.h"
#include "untTables.h"
#include "untText.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <limits>
#include <sys/stat.h>

using klom::test::KlomTestEnv;
using ::testing::ElementsAre;

namespace {

// As a day count this is 37043.5: 37043 is midnight of 1 June 2001 and the half is noon. The tests
// write 37043.0 + 9 * Hour for nine o'clock on that day. The clock stands still, so times taken
// from it can be compared exactly.
constexpr double Now = klom::fake::FakeClock::kDefaultNow; // 1 June 2001 12:00:00
constexpr double Hour = 1.0 / 24.0;
constexpr double Second = 1.0 / 86400.0;

typCallLogInformation Call(double start, double finish, double cost, std::string name = "ISP One",
                           int mode = 0, std::uint64_t data = 0, std::uint32_t speed = 0)
{
    typCallLogInformation r;
    r.Start = start;
    r.Finish = finish;
    r.Cost_Excluding_Discount = cost;
    r.Cost_Including_Discount = cost;
    r.Connectoid_Name = std::move(name);
    r.Mode = mode;
    r.Data_Transferred = data;
    r.Connect_Speed = speed;
    return r;
}

// Prices a call with the same CalculateCost and CostingEntries that are in force for the window,
// so expected costs can be compared exactly instead of being worked out again in the test.
typCostResult CostOf(const std::string& name, double start, double finish)
{
    typCostResult r;
    CalculateCost(name, r, start, finish);
    return r;
}

// Runs body on the modal dialog of type D that the next action opens, and closes it if the
// body left it open, so that a failing check never leaves the test waiting on it.
template <typename D> void OnDialog(std::function<void(D&)> body, bool* seen = nullptr)
{
    // The timer fires only once an event loop runs, which is the dialog's own modal loop. OnDialog
    // must therefore be called before the action that opens the dialog, because that action does
    // not return until the dialog closes. Whatever the body or seen refers to must still exist at
    // that time.
    QTimer::singleShot(0, [body, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<D*>(modal);
        if (seen)
            *seen = dialog != nullptr;
        // With another dialog in front, the failure is recorded and that dialog is closed, since
        // otherwise its modal loop would keep the triggering call from returning.
        if (!dialog) {
            ADD_FAILURE() << "the expected dialog is not shown";
            if (modal)
                modal->close();
            return;
        }
        body(*dialog);
        // A body that has already confirmed or cancelled leaves the dialog hidden, and then
        // nothing more is done to it.
        if (dialog->isVisible())
            dialog->close();
    });
}

class LogEditing : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        env.dialUp.entries = std::vector<std::string>{"ISP One", "ISP Two"};
        // One charge band for every entry at any time: 0.60 a minute, 10% off; so the two
        // costs of a call differ.
        ClearCostingEntries();
        CostingEntries[1] = {"Default", 0.0, EncodeTime(23, 59, 59, 0), 127, 0.6, 0};
        ClearFurtherDetailEntries();
        FurtherDetailEntries[1] = {"Default", "Discount (%)", "10"};
    }

    std::string LogFile() const { return env.programFolder() + "Logs/log.bin"; }
    std::string AwLogFile() const { return env.programFolder() + "Logs/awlog.bin"; }
    void WriteLog(const std::vector<typCallLogInformation>& records)
    {
        std::filesystem::create_directories(env.programFolder() + "Logs");
        // The order of the vector is the order in the file, so the first element becomes record 1.
        // Call this before Open when the window is to list the records from the start.
        for (const auto& r : records)
            AppendCallRecord(LogFile(), r);
    }
    std::string Bytes() const { return KlomTestEnv::readFile(LogFile()); }
    // Each call builds a new window, which lists what the log holds at that moment. Later changes
    // to the file from outside show up only after the window reloads.
    std::unique_ptr<TfrmLogGUI> Open()
    {
        auto window = std::make_unique<TfrmLogGUI>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Selects the list rows of these record numbers (from 1).
    static void Select(TfrmLogGUI& w, std::initializer_list<std::uint32_t> records)
    {
        // Starts from an empty selection, because the select calls below add rows and do not
        // replace what was selected before.
        w.lstvLog->clearSelection();
        for (std::uint32_t record : records) {
            // The list is sorted by date or by a clicked column, so a record's row has to be
            // searched for by its number. If it is not listed, the assertion leaves only this
            // helper and the calling test goes on.
            int found = -1;
            for (int row = 0; row < w.LogModel()->rowCount(); ++row)
                if (w.LogModel()->Row(row).Record_Number == record)
                    found = row;
            ASSERT_GE(found, 0) << "record " << record << " is not listed";
            w.lstvLog->selectionModel()->select(w.LogModel()->index(found, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Chooses a filter the way a user would. Setting the index from code does not make a combo box
    // emit activated, so the signal is sent by hand after the index is in place.
    static void Pick(TfrmLogGUI& w, const char* filter)
    {
        const int index = w.cboConnectoid->findText(QString::fromUtf8(filter));
        ASSERT_GE(index, 0) << filter;
        w.cboConnectoid->setCurrentIndex(index);
        emit w.cboConnectoid->activated(index);
    }
    // Looks up a statistics value by its caption. A missing caption gives "(none)", which matches
    // no expected number and so shows up plainly in the failure message.
    static std::string Other(const TfrmLogGUI& w, const std::string& entry)
    {
        for (int i = 0; i < w.lstvOtherStatistics->topLevelItemCount(); ++i)
            if (w.lstvOtherStatistics->topLevelItem(i)->text(0).toStdString() == entry)
                return w.lstvOtherStatistics->topLevelItem(i)->text(1).toStdString();
        return "(none)";
    }
};

} // namespace

TEST_F(LogEditing, InsertWritesTheCallOfTheDialogWithTodaysCosts)
{
    auto window = Open();

    // Filter "All": "Unknown/Other" preselected; OK without changes gives a call of no length.
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        EXPECT_EQ(d.windowTitle(), "Insert Log Entry");
        EXPECT_EQ(d.cboConnectoidName->currentText(), "Unknown/Other");
        EXPECT_EQ(d.cboConnectoidName->count(), 3);
        EXPECT_TRUE(d.cmdOK->isEnabled());
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuInsert->trigger();
    std::vector<typCallLogInformation> log = ReadCallLog(LogFile());
    ASSERT_EQ(log.size(), 1u);
    const typCostResult atOnce = CostOf("Unknown/Other", Now, Now);
    EXPECT_EQ(log[0].Start, Now);
    EXPECT_EQ(log[0].Finish, Now);
    EXPECT_EQ(log[0].Mode, 1);
    EXPECT_EQ(log[0].Connectoid_Name, "Unknown/Other");
    EXPECT_EQ(log[0].Cost_Excluding_Discount, atOnce.Cost_Excluding_Discount);
    EXPECT_EQ(log[0].Cost_Including_Discount, atOnce.Cost_Including_Discount);
    // Nothing of an earlier dialog's record leaks into the new one.
    EXPECT_EQ(Bytes().substr(65, 23), std::string(23, '\0'));
    EXPECT_EQ(window->LogModel()->rowCount(), 1);

    // A filter of one entry preselects it; the picked times are priced by today's bands.
    Pick(*window, "ISP Two");
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        EXPECT_EQ(d.cboConnectoidName->currentText(), "ISP Two");
        d.dtPickerStartTime->setTime(QTime(9, 0, 0));
        d.dtPickerFinishTime->setTime(QTime(9, 30, 0));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuInsert->trigger();
    log = ReadCallLog(LogFile());
    ASSERT_EQ(log.size(), 2u);
    const double start = 37043.0 + 9 * Hour;
    EXPECT_EQ(log[1].Start, start);
    EXPECT_EQ(log[1].Finish, start + 0.5 * Hour);
    EXPECT_EQ(log[1].Connectoid_Name, "ISP Two");
    EXPECT_EQ(log[1].Cost_Excluding_Discount,
              CostOf("ISP Two", start, start + 0.5 * Hour).Cost_Excluding_Discount);
    EXPECT_NEAR(log[1].Cost_Excluding_Discount, 18.0, 0.02);
    EXPECT_EQ(log[1].Cost_Including_Discount,
              CostOf("ISP Two", start, start + 0.5 * Hour).Cost_Including_Discount);
    EXPECT_NEAR(log[1].Cost_Including_Discount, 16.2, 0.02);
    EXPECT_EQ(window->LogModel()->rowCount(), 1); // listed under the filter it was inserted with

    // Cancel, Esc and the title bar's close box write nothing.
    const std::string before = Bytes();
    const std::function<void(TfrmInsertLog&)> closings[] = {
        [](TfrmInsertLog& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); },
        [](TfrmInsertLog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](TfrmInsertLog& d) { d.close(); },
    };
    for (const auto& close : closings) {
        OnDialog<TfrmInsertLog>([&close](TfrmInsertLog& d) {
            d.dtPickerFinishTime->setTime(QTime(13, 0, 0));
            close(d);
        });
        window->mnuInsert->trigger();
        EXPECT_EQ(CallLogEntry.Mode, -1);
        EXPECT_EQ(Bytes(), before);
    }
}

// The length limit has to be judged in whole seconds. Day fractions such as 10:00:01 have no exact
// binary form, so a plain comparison of the difference with 5.0 could reject a call of exactly
// five days.
TEST_F(LogEditing, FiveDaysToTheSecondAreAccepted)
{
    auto window = Open();
    const double start = EncodeDate(2001, 5, 20) + EncodeTime(10, 0, 1, 0); // not exact in binary
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        d.dtPickerStartDate->setDate(QDate(2001, 5, 20));
        d.dtPickerStartTime->setTime(QTime(10, 0, 1));
        // Each step is checked against the start of 20 May 10:00:01. The fifth, 26 May 00:00:00,
        // is 5 days 13:59:59 later and must fail although its time of day is before that of the
        // start. The last step returns to a valid finish, as OK has to be enabled for the click
        // that follows.
        struct Step {
            QDate date;
            QTime time;
            bool ok;
        } steps[] = {
            {QDate(2001, 5, 25), QTime(10, 0, 1), true},  // five days exactly
            {QDate(2001, 5, 25), QTime(10, 0, 2), false}, // and one second
            {QDate(2001, 5, 20), QTime(10, 0, 0), false}, // a second before the start
            {QDate(2001, 5, 20), QTime(10, 0, 1), true},  // no length
            {QDate(2001, 5, 26), QTime(0, 0, 0), false},  {QDate(2001, 5, 25), QTime(10, 0, 1), true},
        };
        for (const auto& s : steps) {
            // Date and time are set one after the other, so the dialog passes through a mixed
            // state. The button is checked only when both are in place.
            d.dtPickerFinishDate->setDate(s.date);
            d.dtPickerFinishTime->setTime(s.time);
            EXPECT_EQ(d.cmdOK->isEnabled(), s.ok)
                << s.date.toString().toStdString() << " " << s.time.toString().toStdString();
        }
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuInsert->trigger();
    const auto log = ReadCallLog(LogFile());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Start, start);
    // Rounded to seconds, the stored length must be 432000, whatever the last bits of the two day
    // counts are.
    EXPECT_EQ(std::llround((log[0].Finish - log[0].Start) * 86400.0), 5 * 86400);
    // Disabled, OK cannot confirm: a start after the finish is never written.
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        // A finish one day before the start disables OK. Neither the click nor the Return key may
        // then close the dialog, so it is still visible and is closed by OnDialog, which counts as
        // a cancel.
        d.dtPickerFinishDate->setDate(d.dtPickerStartDate->date().addDays(-1));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
    });
    window->mnuInsert->trigger();
    EXPECT_EQ(ReadCallLog(LogFile()).size(), 1u);
}

TEST_F(LogEditing, TheFiveDayRuleJudgesTheTimesThatOkWrites)
{
    // Stored calls whose pickers show an allowed length although the stored times, which OK
    // writes back while the pickers are unchanged, are not.
    const double start = Now - 6.0;
    struct Case {
        const char* what;
        double start, finish;
        bool ok;
    } cases[] = {
        {"five days and 0.8 s", start, start + 5.0 + 0.8 * Second, false},
        {"five days and 0.4 s", start, start + 5.0 + 0.4 * Second, false},
        {"five days to the second", start, start + 5.0, true},
        {"a finish 0.3 s before the start", start + 0.4 * Second, start + 0.1 * Second, false},
        {"five days less 0.2 s", start + 0.2 * Second, start + 5.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(LogFile());
        WriteLog({Call(c.start, c.finish, 1.0, "ISP One", 0)});
        auto window = Open();
        const std::string before = Bytes();
        Select(*window, {1});
        OnDialog<TfrmInsertLog>([&c](TfrmInsertLog& d) {
            EXPECT_EQ(d.cmdOK->isEnabled(), c.ok);
            // A picker changed and changed back leaves the stored times to be written.
            d.dtPickerStartDate->setDate(d.dtPickerStartDate->date().addDays(1));
            d.dtPickerStartDate->setDate(d.dtPickerStartDate->date().addDays(-1));
            EXPECT_EQ(d.cmdOK->isEnabled(), c.ok);
            // Enter on the dialog and a click on OK alike.
            QTest::keyClick(&d, Qt::Key_Return);
            if (d.isVisible())
                QTest::mouseClick(d.cmdOK, Qt::LeftButton);
            EXPECT_EQ(d.isVisible(), !c.ok);
            if (!c.ok) {
                // Picking the finish anew (the whole seconds shown) makes the call one that can be
                // confirmed when its length then lies within five days.
                d.dtPickerFinishTime->setTime(
                    d.dtPickerFinishTime->time().addSecs(c.finish < c.start ? 1 : -1));
                EXPECT_TRUE(d.cmdOK->isEnabled());
                QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
            }
        });
        window->mnuProperties->trigger();
        if (c.ok) {
            const auto log = ReadCallLog(LogFile());
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].Start, c.start);
            EXPECT_EQ(log[0].Finish, c.finish);
            EXPECT_EQ(log[0].Mode, 2);
        } else {
            EXPECT_EQ(Bytes(), before);
        }
    }
}

TEST_F(LogEditing, PropertiesRewritesTheRecordInPlaceAndKeepsWhatItDoesNotShow)
{
    // The first call moved more than 4 GiB: the high bytes of its count lie in the record's
    // first reserved bytes, and an edit keeps them as it keeps the count's low bytes.
    constexpr std::uint64_t data = (5ull << 30) + 5000;
    WriteLog({Call(Now - 3 * Hour, Now - 2 * Hour, 9.0, "ISP One", 0, data, 33600),
              Call(Now - 5 * Hour, Now - 4 * Hour, 1.0, "Gone ISP", 4),
              Call(Now - 6 * Hour, Now - 6 * Hour, 2.5, "ISP Two", 3),
              Call(Now - 8 * Hour + 0.3 * Second, Now - 7 * Hour, 4.0, "ISP Two", 5)});
    // Reserved bytes that some other tool left in the first record stay.
    std::string bytes = Bytes();
    bytes[70] = 'R';
    KlomTestEnv::writeFile(LogFile(), bytes);
    auto window = Open();

    env.dialogs.expectMessage(
        klom::platform::MessageKind::Warning,
        "You must select a Log Entry from the list before the properties can be displayed.");
    window->mnuProperties->trigger();

    // An automatic call confirmed unchanged becomes "Edit" with costs of today's bands; a call
    // the main window appends while the dialog is open stays in the log.
    const typCallLogInformation appended = Call(Now - Hour, Now, 0.5, "ISP One");
    Select(*window, {1});
    OnDialog<TfrmInsertLog>([&](TfrmInsertLog& d) {
        EXPECT_EQ(d.windowTitle(), "Properties");
        EXPECT_EQ(d.cboConnectoidName->currentText(), "ISP One");
        AppendCallRecord(LogFile(), appended);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuProperties->trigger();
    std::string after = Bytes();
    ASSERT_EQ(after.size(), 5u * 88);
    typCallLogInformation expected = Call(Now - 3 * Hour, Now - 2 * Hour, 0.0, "ISP One", 2, data, 33600);
    const typCostResult costs = CostOf("ISP One", Now - 3 * Hour, Now - 2 * Hour);
    expected.Cost_Including_Discount = costs.Cost_Including_Discount;
    expected.Cost_Excluding_Discount = costs.Cost_Excluding_Discount;
    std::string record = EncodeCallRecord(expected);
    record[70] = 'R';
    EXPECT_EQ(after.substr(0, 88), record);
    EXPECT_EQ(after.substr(65, 4), std::string("\x01\0\0\0", 4));
    EXPECT_NEAR(expected.Cost_Excluding_Discount, 36.0, 0.02);
    EXPECT_NEAR(expected.Cost_Including_Discount, 32.4, 0.02);
    EXPECT_EQ(after.substr(88, 3 * 88), bytes.substr(88, 3 * 88));
    EXPECT_EQ(after.substr(4 * 88), EncodeCallRecord(appended));
    EXPECT_EQ(window->LogModel()->rowCount(), 5); // reloaded

    // Cancel leaves the file as it was, to the byte.
    Select(*window, {4});
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        d.dtPickerStartTime->setTime(QTime(1, 2, 3));
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    window->mnuProperties->trigger();
    EXPECT_EQ(Bytes(), after);

    // A call whose entry has gone is stored under "Unknown/Other"; an unchanged start keeps
    // its fraction of a second.
    Select(*window, {4, 2});
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        // The topmost of the selected rows in the list: the newer call.
        EXPECT_EQ(d.cboConnectoidName->currentText(), "Unknown/Other");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuProperties->trigger();
    auto log = ReadCallLog(LogFile());
    EXPECT_EQ(log[1].Connectoid_Name, "Unknown/Other");
    EXPECT_EQ(log[1].Mode, 2);
    EXPECT_EQ(log[3].Mode, 5);
    Select(*window, {4});
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        d.dtPickerFinishTime->setTime(QTime(6, 0, 0));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuProperties->trigger();
    log = ReadCallLog(LogFile());
    EXPECT_EQ(log[3].Start, Now - 8 * Hour + 0.3 * Second);
    EXPECT_EQ(log[3].Finish, 37043.0 + 6 * Hour);
    EXPECT_EQ(log[3].Connectoid_Name, "ISP Two");

    // An adjustment opens the adjustment dialog and stays an adjustment of its entry.
    after = Bytes();
    Select(*window, {3});
    OnDialog<TfrmInsertAdjuster>([](TfrmInsertAdjuster& d) {
        EXPECT_EQ(d.windowTitle(), "Properties");
        EXPECT_EQ(d.txtCost->text(), "2.50");
        EXPECT_EQ(d.dtPickerStartTime->time(), QTime(6, 0, 0));
        d.txtCost->setText(QStringLiteral("4,75"));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuProperties->trigger();
    log = ReadCallLog(LogFile());
    EXPECT_EQ(log[2].Mode, 3);
    EXPECT_EQ(log[2].Connectoid_Name, "ISP Two");
    EXPECT_EQ(log[2].Cost_Including_Discount, 4.75);
    EXPECT_EQ(log[2].Cost_Excluding_Discount, 4.75);
    EXPECT_EQ(log[2].Start, Now - 6 * Hour);
    EXPECT_EQ(log[2].Finish, Now - 6 * Hour);
    EXPECT_EQ(Bytes().size(), after.size());

    // An Insert after the Properties of a call with data, speed and reserved bytes starts from
    // a new record: none of them reaches it.
    Select(*window, {1});
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) { QTest::mouseClick(d.cmdOK, Qt::LeftButton); });
    window->mnuProperties->trigger();
    ASSERT_EQ(CallLogEntry.Data_Transferred, data);
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        EXPECT_EQ(d.dtPickerStartDate->date(), QDate(2001, 6, 1));
        EXPECT_EQ(d.dtPickerStartTime->time(), QTime(12, 0, 0));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuInsert->trigger();
    const std::string inserted = Bytes().substr(after.size());
    typCallLogInformation fresh = Call(Now, Now, 0.0, "Unknown/Other", 1);
    const typCostResult none = CostOf("Unknown/Other", Now, Now);
    fresh.Cost_Excluding_Discount = none.Cost_Excluding_Discount;
    fresh.Cost_Including_Discount = none.Cost_Including_Discount;
    EXPECT_EQ(inserted, EncodeCallRecord(fresh));
}

TEST_F(LogEditing, AdjusterAmountsAsTypedUnderEachLocale)
{
    // Each case gives the locale, the keys typed, the text after leaving the field and the amount
    // stored. Point and comma both serve as decimal sign in either locale, and the field is then
    // shown with the locale's own. Text that is no number, such as 1.2.3, becomes 0.
    struct Case {
        klom::platform::LocaleInfo locale;
        const char* typed;
        const char* shownAfterLeaving;
        double stored;
    } cases[] = {
        {klom::fake::FakeLocale::uk(), "2,50", "2.50", 2.5},
        {klom::fake::FakeLocale::uk(), "2,5x0", "2.50", 2.5}, // letters are not taken
        {klom::fake::FakeLocale::germany(), "2.5", "2,50", 2.5},
        {klom::fake::FakeLocale::uk(), "1.2.3", "0", 0.0},
        {klom::fake::FakeLocale::uk(), "-7", "7.00", 7.0}, // the sign is not taken
    };
    // Counts across all cases, because they share one log file that keeps growing.
    std::size_t records = 0;
    for (const auto& c : cases) {
        env.locale.set(c.locale);
        auto window = Open();
        // Run once with the field left before OK and once without. The amount stored must not
        // depend on the text having been tidied first.
        for (bool leaveFirst : {true, false}) {
            OnDialog<TfrmInsertAdjuster>([&](TfrmInsertAdjuster& d) {
                EXPECT_EQ(d.windowTitle(), "Insert Adjuster");
                EXPECT_EQ(d.txtCost->text().toStdString(), FormatPlainNumber(0, 0.0));
                d.txtCost->setFocus();
                d.txtCost->selectAll();
                // Real key presses are needed here, since setText would bypass the handling that
                // drops letters and the minus sign. For "2,5x0" the field receives 2,50.
                QTest::keyClicks(d.txtCost, QString::fromUtf8(c.typed));
                if (leaveFirst) {
                    d.txtCostExit();
                    EXPECT_EQ(d.txtCost->text().toStdString(), c.shownAfterLeaving) << c.typed;
                }
                // Called directly, as a mouse click on the button could move the focus out of the
                // field first and blur the two variants.
                d.cmdOKClick();
            });
            window->mnuAdjuster->trigger();
            const auto log = ReadCallLog(LogFile());
            ASSERT_EQ(log.size(), ++records);
            EXPECT_EQ(log.back().Cost_Including_Discount, c.stored) << c.typed;
            EXPECT_EQ(log.back().Cost_Excluding_Discount, c.stored) << c.typed;
            EXPECT_EQ(log.back().Mode, 3);
            EXPECT_EQ(log.back().Start, Now);
            EXPECT_EQ(log.back().Finish, Now);
            EXPECT_EQ(log.back().Connectoid_Name, "Unknown/Other");
        }
    }
    // Closed without OK, nothing is written.
    auto window = Open();
    OnDialog<TfrmInsertAdjuster>([](TfrmInsertAdjuster& d) { d.close(); });
    window->mnuAdjuster->trigger();
    EXPECT_EQ(ReadCallLog(LogFile()).size(), records);
}

TEST_F(LogEditing, RemoveMarksExactlyTheSelectedRecords)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The costs 5, 1, 3 and 2 are deliberately out of step with the dates, so sorting by cost
    // moves the rows away from file order. Record 5 has a valid finish and cost, and only its
    // start is not a number.
    WriteLog({Call(Now - 9 * Hour, Now - 8 * Hour, 5.0), Call(Now - 7 * Hour, Now - 6 * Hour, 1.0),
              Call(Now - 5 * Hour, Now - 4 * Hour, 3.0), Call(Now - 3 * Hour, Now - 2 * Hour, 2.0),
              Call(nan, Now - Hour, 4.0)});
    auto window = Open();
    // A record no date can show is listed as such (after the calls, newest first), counted
    // nowhere, and can be removed.
    ASSERT_EQ(window->LogModel()->rowCount(), 5);
    EXPECT_EQ(window->LogModel()->Text(4, TCallLogModel::colStart), "Invalid");
    EXPECT_EQ(window->LogModel()->Text(4, TCallLogModel::colCostInc), "Invalid");
    EXPECT_EQ(window->LogModel()->Text(4, TCallLogModel::colMode), "Auto");
    EXPECT_EQ(window->LogModel()->Text(4, TCallLogModel::colCostIncNumber), "0");
    // Four of the five records count as calls; the one with the invalid start is left out.
    EXPECT_EQ(Other(*window, "Number Of Calls"), "4");

    env.dialogs.expectMessage(klom::platform::MessageKind::Warning,
                              "You must select a Log Entry from the list before it can be removed.");
    window->mnuRemove->trigger();

    // Sorted by cost, the rows no longer stand in file order.
    window->lstvLogColumnClick(TCallLogModel::colCostInc);
    // These are record numbers and not rows. Taking the row index for the file position would mark
    // the wrong records after the sort.
    Select(*window, {1, 3, 5});
    const std::string before = Bytes();
    // The last argument is the answer given to the question. With No, the file must stay the same
    // to the byte.
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation,
                              "Are you sure you want to delete the selected log entries?", false);
    window->mnuRemove->trigger();
    EXPECT_EQ(Bytes(), before);

    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, "delete the selected log entries",
                              true);
    // The Delete key in the list takes the same path as the menu item, including the question.
    QTest::keyClick(window->lstvLog, Qt::Key_Delete);
    std::string expected = before;
    // Here k counts from 0, so record 3 has its mark at 2 * 88 + 86 = 262. Nothing else in the
    // file may change, as removing marks records and does not shorten the log.
    for (int k : {0, 2, 4})
        expected[static_cast<std::size_t>(k) * 88 + 86] = 1;
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(window->LogModel()->rowCount(), 2);
    // Marked records leave the list but still count in the totals, so two rows are listed while
    // the log has five entries.
    EXPECT_EQ(Other(*window, "Number Of Deleted Log Entries"), "3");
    EXPECT_EQ(Other(*window, "Total Number Of Log Entries"), "5");
}

TEST_F(LogEditing, AnInvalidRecordIsMendedThroughProperties)
{
    // Infinity as the start and not a number as the cost cover the other ways a record can be
    // unusable. The finish is valid and is expected to survive the edit.
    WriteLog({Call(std::numeric_limits<double>::infinity(), Now, std::numeric_limits<double>::quiet_NaN(),
                   "ISP Two", 0, 700, 28800)});
    auto window = Open();
    ASSERT_EQ(window->LogModel()->rowCount(), 1);
    Select(*window, {1});
    // No date to show: the pickers start from now, and OK stores a call that lists again.
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) {
        EXPECT_EQ(d.dtPickerStartDate->date(), QDate(2001, 6, 1));
        d.dtPickerStartTime->setTime(QTime(11, 0, 0));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    window->mnuProperties->trigger();
    const auto log = ReadCallLog(LogFile());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Start, 37043.0 + 11 * Hour);
    EXPECT_EQ(log[0].Finish, Now);
    EXPECT_EQ(log[0].Mode, 2);
    EXPECT_EQ(log[0].Data_Transferred, 700u);
    EXPECT_EQ(log[0].Connect_Speed, 28800u);
    // The unusable cost is replaced by a fresh price for the hour from 11:00 to 12:00.
    EXPECT_EQ(log[0].Cost_Excluding_Discount, CostOf("ISP Two", log[0].Start, Now).Cost_Excluding_Discount);
    EXPECT_EQ(window->LogModel()->Text(0, TCallLogModel::colStart), "01/06/01 11:00:00");
    EXPECT_EQ(Other(*window, "Number Of Log Entries Edited"), "1");
}

TEST_F(LogEditing, TheInsertKeyInsertsAndAVanishedLogReachesTheErrorHandler)
{
    WriteLog({Call(Now - 2 * Hour, Now - Hour, 1.0)});
    auto window = Open();
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) { QTest::mouseClick(d.cmdOK, Qt::LeftButton); });
    QTest::keyClick(window->lstvLog, Qt::Key_Insert);
    EXPECT_EQ(ReadCallLog(LogFile()).size(), 2u);

    // Deleted behind the window's back: Properties and Remove fail to the error handler and
    // write nothing; Insert creates the log anew.
    Select(*window, {1});
    std::filesystem::remove_all(env.programFolder() + "Logs");
    window->mnuProperties->trigger();
    ASSERT_EQ(env.fatalMessages.size(), 1u);
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, "delete the selected log entries",
                              true);
    window->mnuRemove->trigger();
    ASSERT_EQ(env.fatalMessages.size(), 2u);
    env.fatalMessages.clear();
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    OnDialog<TfrmInsertLog>([](TfrmInsertLog& d) { QTest::mouseClick(d.cmdOK, Qt::LeftButton); });
    const mode_t umaskWas = ::umask(022);
    window->mnuInsert->trigger();
    ::umask(umaskWas);
    EXPECT_EQ(ReadCallLog(LogFile()).size(), 1u);
    // The folder made again is the user's alone, as the start makes it.
    EXPECT_EQ(std::filesystem::status(env.programFolder() + "Logs").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// ---- The auto-window page ----

namespace {

// The handle is above 2147483647, so it is shown correctly only as an unsigned number, while the
// style is negative and needs a signed one. The details test checks both as text.
typAutoWindowLogInformation Handled(double when, std::string entry, std::string title, int action,
                                    std::uint8_t deleted = 0)
{
    typAutoWindowLogInformation r;
    r.Date_Time = when;
    r.Entry = std::move(entry);
    r.Title = std::move(title);
    r.Action = action;
    r.HWND = 4000000000u;
    r.ExStyle = 256;
    r.Style = -1798701056;
    r.Instance = 4194304;
    r.Deleted = deleted;
    return r;
}

std::vector<std::string> ListColumn(const QTreeWidget* list, int column)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
}

// The click goes to the header's viewport, which is where it takes its mouse input. The viewport
// position of the section allows for sideways scrolling, and half its size keeps the click away
// from the resize edges.
void ClickHeader(QTreeWidget* list, int column)
{
    QHeaderView* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
}

} // namespace

TEST_F(LogEditing, AutoWindowPageListsCountsAndSortsTheLog)
{
    std::filesystem::create_directories(env.programFolder() + "Logs");
    // In file order the records are from 09:00, 10:00, 08:00 and 11:00. Sorting by date thus gives
    // an order that differs from the file, and the third record is the one to be marked deleted.
    for (const auto& r : {Handled(Now - 3 * Hour, "Welcome", "Welcome - Microsoft Internet Explorer", 0),
                          Handled(Now - 2 * Hour, "Welcome", "Welcome to Netscape", 1),
                          Handled(Now - 4 * Hour, "Gone", "removed", 0, 1),
                          Handled(Now - Hour, "Stalled", "Microsoft Internet Explorer", 7)})
        AppendAutoWindowRecord(AwLogFile(), r);
    // The writer always stores 0; a record marked deleted comes from elsewhere.
    std::string bytes = KlomTestEnv::readFile(AwLogFile());
    // The mark of the third record is at 2 * 184 + 182 = 550. Leaving it 0 would list the record
    // and add "Gone" to the statistics.
    bytes[2 * 184 + 182] = 1;
    KlomTestEnv::writeFile(AwLogFile(), bytes);
    auto window = Open();
    window->listvSections->setCurrentRow(1);
    EXPECT_EQ(window->pageLog->currentWidget(), window->tabAutoWindow);
    EXPECT_FALSE(window->pageLog->isTabVisible(window->pageLog->indexOf(window->tabCall)));

    // After reading the file the caption counts all four records, deleted one included, while the
    // statistics below add up to three.
    EXPECT_EQ(window->groupAWStatistics->title(), "Statistics (4 processed)");
    EXPECT_THAT(ListColumn(window->listvAWStatistics, 0), ElementsAre("Welcome", "Stalled"));
    EXPECT_THAT(ListColumn(window->listvAWStatistics, 1), ElementsAre("2", "1"));
    // Newest first, an action outside 0 to 2 as "ERROR", the record numbers counting the
    // deleted record; the hidden columns stay hidden.
    EXPECT_THAT(ListColumn(window->lstvAutoWindowLog, 0),
                ElementsAre("01/06/01 11:00:00", "01/06/01 10:00:00", "01/06/01 09:00:00"));
    EXPECT_THAT(ListColumn(window->lstvAutoWindowLog, 3), ElementsAre("ERROR", "Minimize", "Close"));
    EXPECT_THAT(ListColumn(window->lstvAutoWindowLog, 5), ElementsAre("4", "2", "1"));
    for (int c = 0; c < AutoWindowLogColumnCount; ++c)
        EXPECT_EQ(window->lstvAutoWindowLog->isColumnHidden(c), c >= AutoWindowLogVisibleColumns) << c;

    // Statistics header clicks: Total once ascending, again descending; Entry first ascending.
    // The caption then counts the detail rows.
    struct Step {
        int column;
        const char* order;
        std::vector<std::string> entries;
    } steps[] = {{1, "Ascending", {"Stalled", "Welcome"}},
                 {1, "Descending", {"Welcome", "Stalled"}},
                 {0, "Ascending", {"Stalled", "Welcome"}},
                 {0, "Descending", {"Welcome", "Stalled"}}};
    for (const auto& s : steps) {
        ClickHeader(window->listvAWStatistics, s.column);
        EXPECT_EQ(window->AWSortOrder(), s.order);
        EXPECT_EQ(ListColumn(window->listvAWStatistics, 0), s.entries) << s.column << " " << s.order;
    }
    EXPECT_EQ(window->groupAWStatistics->title(), "Statistics (3 processed)");

    // Detail header clicks re-sort without reading the file; Refresh reads it, in that order.
    ClickHeader(window->lstvAutoWindowLog, 0);
    EXPECT_EQ(window->SortOrder(), "Ascending");
    EXPECT_THAT(ListColumn(window->lstvAutoWindowLog, 5), ElementsAre("1", "2", "4"));
    // By title the order is "Microsoft...", "Welcome - ..." and "Welcome to ...", which are
    // records 4, 1 and 2.
    ClickHeader(window->lstvAutoWindowLog, 2);
    EXPECT_THAT(ListColumn(window->lstvAutoWindowLog, 5), ElementsAre("4", "1", "2"));
    AppendAutoWindowRecord(AwLogFile(), Handled(Now, "Welcome", "A new window", 2));
    // The record just appended is not listed yet, which shows that sorting and appending do not
    // read the file.
    EXPECT_EQ(window->lstvAutoWindowLog->topLevelItemCount(), 3);
    QTest::mouseClick(window->cmdRefresh, Qt::LeftButton);
    // "A new window" sorts before the other titles, so the fifth record comes first and the chosen
    // order is seen to hold through the refresh.
    EXPECT_THAT(ListColumn(window->lstvAutoWindowLog, 5), ElementsAre("5", "4", "1", "2"));
    EXPECT_EQ(window->groupAWStatistics->title(), "Statistics (5 processed)");
    EXPECT_THAT(ListColumn(window->listvAWStatistics, 1), ElementsAre("3", "1"));

    // Selecting the section again starts from the newest record and the most frequent entry.
    window->listvSections->setCurrentRow(0);
    window->listvSections->setCurrentRow(1);
    EXPECT_EQ(window->SortColumn(), "Date / Time");
    EXPECT_EQ(window->AWSortColumn(), "Total");
    EXPECT_THAT(ListColumn(window->lstvAutoWindowLog, 5), ElementsAre("5", "4", "2", "1"));
}

TEST_F(LogEditing, AutoWindowDetailsShowEachValueInItsOwnBox)
{
    std::filesystem::create_directories(env.programFolder() + "Logs");
    // The title holds markup and an entity, which must be shown as plain characters and not be
    // interpreted.
    AppendAutoWindowRecord(AwLogFile(), Handled(Now, "Welcome", "<b>Welcome</b> &amp; more", 1));
    auto window = Open();
    window->listvSections->setCurrentRow(1);

    env.dialogs.expectMessage(klom::platform::MessageKind::Warning,
                              "You must select an Auto Window Log Entry from the list before further details "
                              "can be displayed.");
    window->mnuAWDetail->trigger();
    // A double click on the empty part of the list with no row selected warns alike.
    env.dialogs.expectMessage(klom::platform::MessageKind::Warning,
                              "before further details can be displayed");
    // The point is 3 pixels above the lower edge, well below the only row, so the double click
    // hits no item.
    QTest::mouseDClick(window->lstvAutoWindowLog->viewport(), Qt::LeftButton, {},
                       QPoint(5, window->lstvAutoWindowLog->viewport()->height() - 3));

    window->lstvAutoWindowLog->setCurrentItem(window->lstvAutoWindowLog->topLevelItem(0));
    std::map<std::string, std::string> shown;
    OnDialog<TfrmAutoWindowLogFurtherDetails>([&](TfrmAutoWindowLogFurtherDetails& d) {
        EXPECT_EQ(d.windowTitle(), "Further Details");
        // Every edit is collected under its object name, so a value in the wrong box, an extra box
        // or a missing one makes the comparison of the maps fail. They are disabled because the
        // dialog only displays.
        for (QLineEdit* edit : d.findChildren<QLineEdit*>()) {
            EXPECT_FALSE(edit->isEnabled());
            shown[edit->objectName().toStdString()] = edit->text().toStdString();
        }
        // Return alone must close the dialog. OnDialog then finds it hidden and leaves it alone.
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    window->mnuAWDetail->trigger();
    EXPECT_EQ(shown, (std::map<std::string, std::string>{{"txtDateTime", "01/06/01 12:00:00"},
                                                         {"txtEntry", "Welcome"},
                                                         {"txtTitle", "<b>Welcome</b> &amp; more"},
                                                         {"txtAction", "Minimize"},
                                                         {"txtHandle", "4000000000"},
                                                         {"txtStyle", "-1798701056"},
                                                         {"txtExtendedStyle", "256"},
                                                         {"txtInstance", "4194304"}}));
    EXPECT_EQ(window->popupAW->defaultAction(), window->mnuAWDetail);
}

TEST_F(LogEditing, AutoWindowResetDeletesTheLogOnlyAfterYes)
{
    std::filesystem::create_directories(env.programFolder() + "Logs");
    AppendAutoWindowRecord(AwLogFile(), Handled(Now, "Welcome", "x", 0));
    auto window = Open();
    window->listvSections->setCurrentRow(1);
    ASSERT_EQ(window->lstvAutoWindowLog->topLevelItemCount(), 1);

    const char* question = "Are you sure you want to reset the auto window log?";
    // With No as the answer, both the file and the list stay as they are.
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, question, false);
    QTest::mouseClick(window->cmdReset, Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::exists(AwLogFile()));
    EXPECT_EQ(window->lstvAutoWindowLog->topLevelItemCount(), 1);

    // The second pass finds no file to delete. It must still ask, and end with the same empty page
    // and no error.
    for (int i = 0; i < 2; ++i) { // the second time without a file
        env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, question, true);
        QTest::mouseClick(window->cmdReset, Qt::LeftButton);
        EXPECT_FALSE(std::filesystem::exists(AwLogFile()));
        EXPECT_EQ(window->lstvAutoWindowLog->topLevelItemCount(), 0);
        EXPECT_EQ(window->listvAWStatistics->topLevelItemCount(), 0);
        EXPECT_EQ(window->groupAWStatistics->title(), "Statistics (0 processed)");
    }
    // The processor's next record makes the log anew.
    AppendAutoWindowLog(AwLogFile());
    // The window does not follow the file by itself, so the new record appears only after Refresh.
    QTest::mouseClick(window->cmdRefresh, Qt::LeftButton);
    EXPECT_EQ(window->lstvAutoWindowLog->topLevelItemCount(), 1);
}

// The call log list acts once per key press, on the key that was pressed: Delete asks and
// removes the selected call, Insert opens the entry dialog, "." and "-" (Qt's 46 and 45) do
// nothing, whatever the release reads and however X11 repeats a held key. No key acts on the
// auto-window log, whose records cannot be removed one by one.
TEST_F(LogEditing, TheListsActOncePerKeyPressOnThePressedKey)
{
    auto window = Open();
    auto callsHeld = [this] {
        int n = 0;
        for (const auto& r : ReadCallLog(LogFile()))
            n += r.Deleted == 0 ? 1 : 0;
        return n;
    };
    klom::test::KeyedList calls{
        "call log", window->lstvLog,
        [&] {
            window->listvSections->setCurrentRow(0);
            std::filesystem::remove(LogFile());
            WriteLog({Call(Now - 4 * Hour, Now - 3 * Hour, 1.0), Call(Now - 2 * Hour, Now - Hour, 2.0)});
            window->btnLogRefreshClick();
            Select(*window, {1});
        },
        callsHeld};
    calls.expectRemove = [this] {
        env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation,
                                  "Are you sure you want to delete the selected log entries?", true);
    };
    klom::test::KeyedList autoWindows{
        "auto-window log", window->lstvAutoWindowLog,
        [&] {
            window->listvSections->setCurrentRow(1);
            std::filesystem::remove(AwLogFile());
            AppendAutoWindowRecord(AwLogFile(), Handled(Now - Hour, "A", "a", 0));
            AppendAutoWindowRecord(AwLogFile(), Handled(Now, "B", "b", 2));
            window->cmdRefreshClick();
            window->lstvAutoWindowLog->setCurrentItem(window->lstvAutoWindowLog->topLevelItem(0));
        },
        [this] { return static_cast<int>(ReadAutoWindowLog(AwLogFile()).size()); }};
    autoWindows.hasKeys = false;
    klom::test::ExpectListKeySequences(env.dialogs, {calls, autoWindows});
}
