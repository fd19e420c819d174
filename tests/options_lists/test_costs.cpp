// The Costs page: the charge-band and further-detail lists, their entry dialogs, the
// predefined rates and the two writers, read back from the settings file.
#include "ListsFixture.h"
#include "untInsertCosting.h"
#include "untInsertCostingFurtherDetail.h"

#include "untCost.h"
#include "untServices.h"
#include "untText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

using klom::platform::MessageKind;
using ::testing::ElementsAre;

namespace {

// The defaults make a band that covers the whole day on all days. Days is a sum of one bit per
// day, Sunday 1, Monday 2, up to Saturday 64: 127 is the full week, 62 is Monday to Friday
// (2+4+8+16+32) and 65 the weekend. A charge of -1 marks the slot as free.
typCostingInformation Band(const std::string& name, double charge, const char* start = "00:00:00",
                           const char* finish = "23:59:59", int days = 127, int freeMinutes = 0)
{
    return {name, StrToTime(start), StrToTime(finish), days, charge, freeMinutes};
}

// Slots count from 1. The table is cleared first, so the slots after the given bands are free;
// pass at most ten, the table's capacity.
void SetBands(const std::vector<typCostingInformation>& bands)
{
    ClearCostingEntries();
    int slot = 1;
    for (const auto& b : bands)
        CostingEntries[slot++] = b;
}

// Reads the bands through Stored(), which drops the registry cache each time, so the result shows
// the file and not the table in memory. A band named "ISP B" at 2 per minute comes back as "ISP B
// 2".
class CostsTest : public ListsTest {
protected:
    // The charge bands as the next start reads them: "name charge" per slot.
    std::vector<std::string> StoredBands()
    {
        std::vector<std::string> out;
        // stoi() throws on the "(absent)" that Stored() gives for a missing value, so call this
        // only after the count has been saved at least once.
        const int count = std::stoi(Stored("", "Number_Of_Costings"));
        for (int i = 1; i <= count; ++i)
            out.push_back(Stored("Costing" + std::to_string(i), "Connectoid_Name") + " " +
                          Stored("Costing" + std::to_string(i), "ChargePerMin"));
        return out;
    }
};

} // namespace

// The order expected is a stable split: bands with a connection's name first, "Default" ones after
// them, each group in its old order. A, B, C, D with A and C as "Default" becomes B, D, A, C.
TEST_F(CostsTest, WriterPutsNamedBandsFirstKeepingEachGroupsOrderAndClosesGaps)
{
    const typCostingInformation A = Band("Default", 1), B = Band("ISP B", 2), C = Band("Default", 3),
                                D = Band("ISP D", 4);
    // The charge of -1 alone makes the slot free; the name left in it must not bring it into the
    // file.
    typCostingInformation freeSlot = Band("ISP X", -1);
    struct Case {
        std::vector<typCostingInformation> bands;
        std::vector<std::string> stored;
    } cases[] = {
        {{A, B, C, D}, {"ISP B 2", "ISP D 4", "Default 1", "Default 3"}},
        {{A, C, B}, {"ISP B 2", "Default 1", "Default 3"}},
        {{B, freeSlot, D}, {"ISP B 2", "ISP D 4"}},
        {{A}, {"Default 1"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // The cases share one settings file, so each save also has to clean up after the one
        // before. The second case stores three bands over the first one's four, and Costing4 must
        // be gone afterwards.
        SetBands(c.bands);
        lists->SaveCostings();
        EXPECT_EQ(StoredBands(), c.stored);
        // Saved again (the reload after OK brings the stored order into memory): the same order.
        lists->SaveCostings();
        EXPECT_EQ(StoredBands(), c.stored);
        for (std::size_t i = c.stored.size() + 1; i <= 10; ++i)
            EXPECT_FALSE(SectionStored("Costing" + std::to_string(i))) << i;
        // The writer closes the gaps in memory too. After B, a free slot and D the first free slot
        // is 3; with the table left as it was it would still be 2.
        EXPECT_EQ(FindFreeCostingSlot(), static_cast<int>(c.stored.size()) + 1);
    }
}

TEST_F(CostsTest, WriterStoresEachValueOfABandAndTheNextStartReadsItBack)
{
    // No value here is a default of Band(), so a field that was skipped or mixed up with another
    // shows in the comparisons.
    SetBands({Band("ISP One", 0.0395, "08:30:00", "17:59:59", 62, 15)});
    lists->SaveCostings();
    EXPECT_EQ(Stored("Costing1", "StartTime"), "08:30:00");
    EXPECT_EQ(Stored("Costing1", "FinishTime"), "17:59:59");
    EXPECT_EQ(Stored("Costing1", "Days"), "62");
    EXPECT_EQ(Stored("Costing1", "FreeMinutes"), "15");
    // The file keeps all the decimals; rounding to the decimal places of the settings belongs to
    // the list's display.
    EXPECT_EQ(Stored("Costing1", "ChargePerMin"), "0.0395");
    // From here the values come from the file, since Reload() loads the settings anew. The charge
    // can be compared exactly because its text and the literal below parse to the same double.
    Reload();
    EXPECT_EQ(TimeToStr(CostingEntries[1].StartTime), "08:30:00");
    EXPECT_EQ(CostingEntries[1].ChargePerMin, 0.0395);
    EXPECT_EQ(CostingEntries[1].Days, 62);
    EXPECT_EQ(CostingEntries[1].FreeMinutes, 15);
    EXPECT_EQ(FindFreeCostingSlot(), 2);
}

// The named entry in slot 2 moves to the front and the two "Default" ones follow in their order,
// so section 2 holds what was in slot 1 and section 3 what was in slot 3.
TEST_F(CostsTest, FurtherDetailWriterOrdersAndStoresTheSameWay)
{
    FurtherDetailEntries[1] = {"Default", "Minimum Charge", "0.05"};
    FurtherDetailEntries[2] = {"ISP One", "Discount (%)", "10"};
    FurtherDetailEntries[3] = {"Default", "Apply Discount Percent To Minimum Charge", "Yes"};
    lists->SaveCostingFurtherDetails();
    EXPECT_EQ(Stored("", "Number_Of_Costing_Further_Details"), "3");
    EXPECT_EQ(Stored("Costing_Further_Details1", "Connectoid_Name"), "ISP One");
    EXPECT_EQ(Stored("Costing_Further_Details2", "Option"), "Minimum Charge");
    EXPECT_EQ(Stored("Costing_Further_Details3", "Value"), "Yes");
    // Saving an empty table has to store a count of 0 and also remove the sections of the save
    // before.
    ClearFurtherDetailEntries();
    lists->SaveCostingFurtherDetails();
    EXPECT_EQ(Stored("", "Number_Of_Costing_Further_Details"), "0");
    EXPECT_FALSE(SectionStored("Costing_Further_Details1"));
}

TEST_F(CostsTest, ListsShowTheirTablesUpToTheFirstFreeSlot)
{
    Settings.Decimal_Places_Charge_Bands = 3; // two decimals
    // With two decimals 0.0395 is shown as 0.04. The day sums 62 and 65 are chosen to give five
    // weekdays and a weekend that spans the lowest and the highest bit.
    SetBands({Band("ISP One", 0.0395, "08:00:00", "17:59:59", 62, 5),
              Band("Default", 0.01, "00:00:00", "23:59:59", 65)});
    FurtherDetailEntries[1] = {"Default", "Discount (%)", "10"};
    FurtherDetailEntries[2] = {"Default", "Apply Discount Percent To Maximum Charge", "No"};
    FurtherDetailEntries[3] = {"Default", "Minimum Charge", "abc"};
    FurtherDetailEntries[5] = {"Default", "Minimum Charge", "9"}; // behind a free slot
    lists->FillLists();
    EXPECT_THAT(Column(lists->lstvCostings, 0), ElementsAre("ISP One", "Default"));
    EXPECT_THAT(Column(lists->lstvCostings, 1), ElementsAre("08:00:00", "00:00:00"));
    EXPECT_THAT(Column(lists->lstvCostings, 3), ElementsAre("M, Tu, W, Th, F", "Sa, Su"));
    EXPECT_THAT(Column(lists->lstvCostings, 4), ElementsAre("5", "0"));
    // The literals are split after the pound sign because a \x escape takes in as many hex digits
    // as follow; joined to the "0" it would no longer end at A3.
    EXPECT_THAT(Column(lists->lstvCostings, 5), ElementsAre("\xC2\xA3"
                                                            "0.04",
                                                            "\xC2\xA3"
                                                            "0.01"));
    // A number is shown with two decimals, a switch as its own word, and a text that is no number
    // as 0.00. The entry in slot 5 does not appear, as the list ends at the free slot 4.
    EXPECT_THAT(Column(lists->lstvCostingFurtherDetails, 2), ElementsAre("10.00", "No", "0.00"));
}

// OK depends on two conditions together, at least one day checked and at least one time part other
// than "0". The steps below meet first one, then the other, then both.
TEST_F(CostsTest, NewBandDialogStartsEmptyAndOkNeedsADayAndATime)
{
    env.dialUp.entries = std::vector<std::string>{"ISP One"};
    DialogCaption = "Insert Charge Band";
    InitCostingRecord(CostingEntry);
    InsertMode = true;
    TfrmInsertCosting dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Insert Charge Band");
    EXPECT_EQ(dialog.cboConnectoidName->currentText(), "Default");
    // "Default" plus the one dial-up entry set above.
    EXPECT_EQ(dialog.cboConnectoidName->count(), 2);
    for (QLineEdit* e :
         {dialog.txtStartHours, dialog.txtStartMinutes, dialog.txtStartSeconds, dialog.txtFinishHours,
          dialog.txtFinishMinutes, dialog.txtFinishSeconds, dialog.txtFreeMinutes, dialog.txtCharge})
        EXPECT_EQ(e->text(), "0") << e->objectName().toStdString();
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
    QTest::mouseClick(dialog.chkMonday, Qt::LeftButton);
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
    // The second click unchecks Monday again, so that the next step tries a time without a day.
    QTest::mouseClick(dialog.chkMonday, Qt::LeftButton);
    dialog.txtFinishSeconds->setFocus();
    dialog.txtFinishSeconds->selectAll();
    // Typed keys and not setText(), because only an edit by the user emits textEdited. The
    // selected "0" is replaced, which leaves "1" and not "01".
    QTest::keyClicks(dialog.txtFinishSeconds, "1");
    EXPECT_FALSE(dialog.cmdOK->isEnabled()); // no day
    QTest::mouseClick(dialog.chkSunday, Qt::LeftButton);
    EXPECT_TRUE(dialog.cmdOK->isEnabled());
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    // In insert mode OK itself puts the band into the first free slot, here slot 1 of a table the
    // fixture has cleared.
    EXPECT_EQ(CostingEntries[1].Connectoid_Name, "Default");
    EXPECT_EQ(TimeToStr(CostingEntries[1].FinishTime), "00:00:01");
    EXPECT_EQ(CostingEntries[1].Days, 1);
    EXPECT_EQ(CostingEntries[1].ChargePerMin, 0.0);
    // A charge of 0 is a real band; only -1 would leave slot 1 counted as free.
    EXPECT_EQ(FindFreeCostingSlot(), 2);
}

TEST_F(CostsTest, TimeEditsKeepTheirPartsInRange)
{
    InitCostingRecord(CostingEntry);
    InsertMode = false;
    TfrmInsertCosting dialog;
    dialog.show();
    // Empties the edit, types the keys one by one as a user would, and returns what the edit's
    // rules left of them.
    auto type = [](QLineEdit* edit, const char* keys) {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, keys);
        return edit->text().toStdString();
    };
    // A part beyond its range is pulled back to the highest value, 59 for minutes and seconds and
    // 23 for hours. Characters that are not digits are dropped while the digits stay.
    EXPECT_EQ(type(dialog.txtStartMinutes, "75"), "59");
    EXPECT_EQ(type(dialog.txtStartHours, "30"), "23");
    EXPECT_EQ(type(dialog.txtStartSeconds, "4x."), "4");
    // Backspace over the last digit leaves "0", not an empty field.
    EXPECT_EQ(type(dialog.txtFinishHours, "5\b"), "0");

    // The arrows wrap around at both ends: up from 23 gives 0, and down from 0 gives 23 again; for
    // seconds the turn is at 59.
    dialog.txtStartHours->setText("23");
    QTest::mouseClick(dialog.udStartHours->btnUp, Qt::LeftButton);
    EXPECT_EQ(dialog.txtStartHours->text(), "0");
    QTest::mouseClick(dialog.udStartHours->btnDown, Qt::LeftButton);
    EXPECT_EQ(dialog.txtStartHours->text(), "23");
    dialog.txtFinishSeconds->setText("59");
    QTest::mouseClick(dialog.udFinishSeconds->btnUp, Qt::LeftButton);
    EXPECT_EQ(dialog.txtFinishSeconds->text(), "0");
    QTest::mouseClick(dialog.udFinishSeconds->btnDown, Qt::LeftButton);
    EXPECT_EQ(dialog.txtFinishSeconds->text(), "59");
}

TEST_F(CostsTest, OkReadsEachFieldAsItsRulesWouldLeaveIt)
{
    // Enter presses OK while the focus is still in an edit, so nothing ran the rule of leaving.
    struct Case {
        const char* hours;
        const char* freeMinutes;
        const char* charge;
        const char* start;
        int storedFree;
        double storedCharge;
    } cases[] = {
        {"", "", "", "00:30:00", 0, 0.0},
        {"99", "12", "0,5", "23:30:00", 12, 0.5},
        {"7", "x", "abc", "07:30:00", 0, 0.0},
        {"7", "3", "-1", "07:30:00", 3, 0.0}, // a pasted -1 must not free the slot
    };
    for (const auto& c : cases) {
        // The band has a day (2, Monday) and a finish other than zero, so OK is enabled in all the
        // cases, even where the hours are emptied. Its minutes, 30, reappear in each expected
        // start: hours of "99" give 23:30:00 and empty hours 00:30:00.
        SetBands({Band("Default", 1, "08:30:00", "09:00:00", 2)});
        CostingEntry = CostingEntries[1];
        InsertMode = false;
        TfrmInsertCosting dialog;
        dialog.show();
        dialog.txtStartHours->setText(c.hours);
        // setText() does not emit textEdited, so the signal is sent by hand to run what typing
        // would have run.
        emit dialog.txtStartHours->textEdited(c.hours);
        dialog.txtFreeMinutes->setText(c.freeMinutes);
        dialog.txtCharge->setText(c.charge);
        dialog.txtCharge->setFocus();
        // Return is pressed in the last edit that was filled in, so OK has to read and correct the
        // texts itself. The comma in "0,5" is taken as a decimal separator, giving 0.5.
        QTest::keyClick(dialog.txtCharge, Qt::Key_Return);
        // With InsertMode off the result is read from CostingEntry; putting it back into the table
        // is the job of the list page, which this test leaves out.
        EXPECT_EQ(TimeToStr(CostingEntry.StartTime), c.start) << c.hours;
        EXPECT_EQ(CostingEntry.FreeMinutes, c.storedFree) << c.freeMinutes;
        EXPECT_EQ(CostingEntry.ChargePerMin, c.storedCharge) << c.charge;
    }
}

TEST_F(CostsTest, BandTimesGoThroughPropertiesAndTheWriterUnchanged)
{
    // Eleven seconds as a sum of seconds can lie just below the exact fraction.
    const double eleven = 11.0 / 86400.0 - 1e-13;
    // A time is a fraction of a day. Cutting this one off to whole seconds would give 10, so the
    // dialog has to round to show the 11 expected below.
    SetBands({{"Default", eleven, StrToTime("08:30:00"), 2, 1.0, 0}});
    lists->FillLists();
    Select(lists->lstvCostings, 0);
    // The action has to be queued before the click handler is called, because that call blocks in
    // the modal dialog until the action closes it.
    WhenModal<TfrmInsertCosting>([](TfrmInsertCosting& d) {
        EXPECT_EQ(d.windowTitle(), "Properties");
        EXPECT_EQ(d.txtStartSeconds->text(), "11");
        EXPECT_EQ(d.txtFinishHours->text(), "8");
        EXPECT_EQ(d.txtFinishMinutes->text(), "30");
        EXPECT_EQ(d.txtFinishSeconds->text(), "0");
        // A later activation (a countdown dialog took the focus) keeps what was typed.
        d.txtFinishHours->setText("9");
        d.FormActivate();
        EXPECT_EQ(d.txtFinishHours->text(), "9");
        // The finish is set back to its old hour, so that only a change made by the dialog itself
        // could alter the band.
        d.txtFinishHours->setText("8");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    lists->btnCostingsPropertiesClick();
    // Compared exactly: had the start been put together again from the hours, minutes and seconds
    // shown, the tiny difference would be lost.
    EXPECT_EQ(CostingEntries[1].StartTime, eleven); // the row was not edited: kept as it was
    lists->SaveCostings();
    EXPECT_EQ(Stored("Costing1", "StartTime"), "00:00:11");
    EXPECT_EQ(Stored("Costing1", "FinishTime"), "08:30:00");
}

TEST_F(CostsTest, PropertiesCancelLeavesTheBandAndOkWritesTheSlotThatWasOpened)
{
    SetBands({Band("Default", 1), Band("Default", 2)});
    lists->FillLists();
    // Row 1 is slot 2: rows count from 0 and slots from 1.
    Select(lists->lstvCostings, 1);
    WhenModal<TfrmInsertCosting>([](TfrmInsertCosting& d) {
        d.txtCharge->setText("9");
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    lists->btnCostingsPropertiesClick();
    EXPECT_EQ(CostingEntries[2].ChargePerMin, 2.0);

    Select(lists->lstvCostings, 1);
    WhenModal<TfrmInsertCosting>([this](TfrmInsertCosting& d) {
        // The slot has to be fixed when the dialog opens. If it were taken from the selection
        // after OK, the 9 would land in slot 1 and overwrite the wrong band.
        Select(lists->lstvCostings, 0); // the selection moves while the dialog is open
        d.txtCharge->setText("9");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    // The double click leads to the same dialog as the Properties button, which the first half of
    // the test used.
    lists->lstvCostingsDblClick();
    EXPECT_EQ(CostingEntries[1].ChargePerMin, 1.0);
    EXPECT_EQ(CostingEntries[2].ChargePerMin, 9.0);
    EXPECT_THAT(Column(lists->lstvCostings, 5), ElementsAre("\xC2\xA3"
                                                            "1.00",
                                                            "\xC2\xA3"
                                                            "9.00"));
}

TEST_F(CostsTest, FullTablesWarnInsteadOfOpeningADialogFromTheButtonAndTheInsertKey)
{
    // Ten used slots fill each table: the charges run from 1 to 10, so none is the -1 of a free
    // slot, and each detail has a value that is not empty.
    for (int i = 1; i <= 10; ++i) {
        CostingEntries[i] = Band("Default", i);
        FurtherDetailEntries[i] = {"Default", "Minimum Charge", "1"};
    }
    lists->FillLists();
    const std::string bands =
        "The costing section has a maximum capacity of 10 entries.\n\r\n\rTo add another "
        "costing entry you will need to remove an existing entry first.";
    const std::string details =
        "The costing further details section has a maximum capacity of 10 entries.\n\r\n\r"
        "To add another costing entry you will need to remove an existing entry first.";
    // Each text is expected twice, once for the button and once for the Insert key in the list.
    env.dialogs.expectMessage(MessageKind::Warning, bands);
    env.dialogs.expectMessage(MessageKind::Warning, bands);
    env.dialogs.expectMessage(MessageKind::Warning, details);
    env.dialogs.expectMessage(MessageKind::Warning, details);
    // Keep the guard alive to the end of the test. Its timer also runs inside a modal dialog's
    // event loop, so a dialog opened by mistake is reported and closed where it would otherwise
    // block.
    auto guard = NoDialogGuard();
    QTest::mouseClick(lists->btnInsert, Qt::LeftButton);
    KeyUp(lists->lstvCostings, Qt::Key_Insert);
    QTest::mouseClick(lists->btnFurtherDetailsInsert, Qt::LeftButton);
    KeyUp(lists->lstvCostingFurtherDetails, Qt::Key_Insert);
    EXPECT_EQ(env.dialogs.messages().size(), 4u);
}

TEST_F(CostsTest, RemoveByButtonAndKeysWithoutAQuestionAndWarnsWithoutASelection)
{
    SetBands({Band("Default", 1), Band("Default", 2), Band("Default", 3)});
    FurtherDetailEntries[1] = {"Default", "Minimum Charge", "1"};
    lists->FillLists();
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "You must select a Charge Band Entry from the list above before it can be removed.");
    env.dialogs.expectMessage(MessageKind::Warning,
                              "You must select a Charge Band Entry from the list above before "
                              "the properties can be displayed.");
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "You must select a Further Detail Entry from the list above before it can be removed.");
    // Filling the lists selects no row, so these three actions find no selection and bring up one
    // warning each.
    QTest::mouseClick(lists->btnRemove, Qt::LeftButton);
    QTest::mouseClick(lists->btnProperties, Qt::LeftButton);
    KeyUp(lists->lstvCostingFurtherDetails, Qt::Key_Backspace);

    Select(lists->lstvCostings, 0);
    // Removal asks nothing: no confirmation is expected here. The bands behind the removed one
    // move up, so 2 and 3 are now in rows 0 and 1.
    KeyUp(lists->lstvCostings, Qt::Key_Delete);
    EXPECT_THAT(Column(lists->lstvCostings, 5), ElementsAre("\xC2\xA3"
                                                            "2.00",
                                                            "\xC2\xA3"
                                                            "3.00"));
    // Row 1 now holds the band charged 3, which leaves the one charged 2.
    Select(lists->lstvCostings, 1);
    KeyUp(lists->lstvCostings, Qt::Key_Backspace);
    EXPECT_THAT(Column(lists->lstvCostings, 5), ElementsAre("\xC2\xA3"
                                                            "2.00"));
    Select(lists->lstvCostings, 0);
    QTest::mouseClick(lists->btnRemove, Qt::LeftButton);
    EXPECT_EQ(lists->lstvCostings->topLevelItemCount(), 0);
    // The table itself is empty again, not just the list that shows it.
    EXPECT_EQ(FindFreeCostingSlot(), 1);
}

TEST_F(CostsTest, FurtherDetailDialogEditsNumbersAndSwitches)
{
    lists->FillLists();
    WhenModal<TfrmInsertCostingFurtherDetail>([](TfrmInsertCostingFurtherDetail& d) {
        EXPECT_EQ(d.windowTitle(), "Insert Further Detail");
        EXPECT_EQ(d.cboOption->currentText(), "Minimum Charge");
        EXPECT_EQ(d.txtValue->text(), "0");
        EXPECT_TRUE(d.txtValue->isEnabled());
        EXPECT_FALSE(d.chkValue->isEnabled());
        // The option decides which control is in use: a switch option takes its value from the
        // check box, a number option from the edit, and the other one is disabled.
        d.cboOption->setCurrentText("Apply Discount Percent To Maximum Charge");
        EXPECT_FALSE(d.txtValue->isEnabled());
        EXPECT_FALSE(d.lblValue->isEnabled());
        EXPECT_TRUE(d.chkValue->isEnabled());
        d.chkValue->setChecked(true);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    lists->btnFurtherDetailsInsertClick();
    WhenModal<TfrmInsertCostingFurtherDetail>([](TfrmInsertCostingFurtherDetail& d) {
        d.cboOption->setCurrentText("Discount (%)");
        d.txtValue->clear(); // Enter with an emptied value: stored as "0", never as a free slot
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    lists->btnFurtherDetailsInsertClick();
    EXPECT_EQ(FurtherDetailEntries[1].Option, "Apply Discount Percent To Maximum Charge");
    // The check box is stored as a word, "Yes" or "No". Unchecking it below therefore gives "No"
    // and not an empty value, which would mean a free slot.
    EXPECT_EQ(FurtherDetailEntries[1].Value, "Yes");
    EXPECT_EQ(FurtherDetailEntries[2].Option, "Discount (%)");
    EXPECT_EQ(FurtherDetailEntries[2].Value, "0");

    // Inserting does not sort the table; the named-first order is made by the writer. Row 0 is
    // still the first entry inserted.
    Select(lists->lstvCostingFurtherDetails, 0);
    WhenModal<TfrmInsertCostingFurtherDetail>([](TfrmInsertCostingFurtherDetail& d) {
        EXPECT_TRUE(d.chkValue->isChecked());
        EXPECT_TRUE(d.chkValue->isEnabled());
        d.chkValue->setChecked(false);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    lists->lstvCostingFurtherDetailsDblClick();
    EXPECT_EQ(FurtherDetailEntries[1].Value, "No");
    // The second entry holds "0" and is shown as 0.00, while the switch is shown as its word.
    EXPECT_THAT(Column(lists->lstvCostingFurtherDetails, 2), ElementsAre("No", "0.00"));
}

// A name that is no longer among the dial-up entries falls back to "Default"; one that still
// exists is kept. Neither dialog is shown, so the choice is already made when the dialog is
// constructed.
TEST_F(CostsTest, BandOfADeletedDialUpEntryOpensAsDefault)
{
    env.dialUp.entries = std::vector<std::string>{"ISP One", "ISP Two"};
    CostingEntry = Band("ISP Gone", 1);
    InsertMode = false;
    TfrmInsertCosting gone;
    EXPECT_EQ(gone.cboConnectoidName->currentText(), "Default");
    CostingEntry = Band("ISP Two", 1);
    TfrmInsertCosting known;
    EXPECT_EQ(known.cboConnectoidName->currentText(), "ISP Two");
}

TEST_F(CostsTest, ZeroTimePartsAreTheTextZeroAlone)
{
    // OK stays disabled only while all six time parts read "0" exactly: "00" is a time part
    // typed by hand, and a band from 00 to 0 on Monday can be confirmed.
    const std::pair<QLineEdit * TfrmInsertCosting::*, const char*> edits[] = {
        {&TfrmInsertCosting::txtStartHours, "txtStartHours"},
        {&TfrmInsertCosting::txtStartMinutes, "txtStartMinutes"},
        {&TfrmInsertCosting::txtStartSeconds, "txtStartSeconds"},
        {&TfrmInsertCosting::txtFinishHours, "txtFinishHours"},
        {&TfrmInsertCosting::txtFinishMinutes, "txtFinishMinutes"},
        {&TfrmInsertCosting::txtFinishSeconds, "txtFinishSeconds"},
    };
    for (const auto& [member, name] : edits) {
        // The reset record shows all six parts as "0", and each round gets a new dialog, so the
        // one edit under test is the only thing that differs.
        InitCostingRecord(CostingEntry);
        InsertMode = false;
        TfrmInsertCosting dialog;
        dialog.show();
        // With a day checked, the time parts alone decide whether OK is enabled.
        QTest::mouseClick(dialog.chkMonday, Qt::LeftButton);
        ASSERT_FALSE(dialog.cmdOK->isEnabled()) << name;
        QLineEdit* edit = dialog.*member;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "00");
        EXPECT_EQ(edit->text(), "00") << name;
        EXPECT_TRUE(dialog.cmdOK->isEnabled()) << name;
        // Backspace turns "00" back into the exact text "0", and OK has to follow in this
        // direction as well.
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), "0") << name;
        EXPECT_FALSE(dialog.cmdOK->isEnabled()) << name;
    }
}

TEST_F(CostsTest, EachPredefinedRateGivesItsBandsAndFurtherDetailsOnlyAfterYes)
{
    using Details = std::vector<std::string>;
    // "start finish days charge" of every band, in slot order.
    using Bands = std::vector<std::string>;
    // The first band covers the weekend (65). The two weekday bands share the day between them,
    // and the last one runs past midnight, its finish being earlier than its start.
    const Bands standard = {"00:00:00 23:59:59 65 0.01", "08:00:00 17:59:59 62 0.0395",
                            "18:00:00 07:59:59 62 0.0149"};
    // Here Saturday (64) and Sunday (1) have bands of their own, Saturday being split into three
    // parts.
    const Bands italia = {"08:00:00 18:29:59 62 41.5636", "18:30:00 07:59:59 62 22.86",
                          "00:00:00 07:59:59 64 22.86",   "08:00:00 12:59:59 64 41.5636",
                          "13:00:00 23:59:59 64 22.86",   "00:00:00 23:59:59 1 22.86"};
    auto friendsAndFamily = [](const char* discount) {
        return Details{"Minimum Charge=0.05", "Apply Discount Percent To Minimum Charge=Yes",
                       std::string("Discount (%)=") + discount};
    };
    struct Case {
        // A pointer to member, so that the table can be written before the action is looked up in
        // the lists object of the running test.
        QAction* TConfigurationLists::*item;
        const Bands& bands;
        Details details;
    } cases[] = {
        {&TConfigurationLists::mnuStandard, standard, {"Minimum Charge=0.05"}},
        {&TConfigurationLists::mnuFF, standard, friendsAndFamily("10")},
        {&TConfigurationLists::mnuFFBF, standard, friendsAndFamily("20")},
        {&TConfigurationLists::mnuFFPrem, standard, friendsAndFamily("25")},
        {&TConfigurationLists::mnuFFBFPrem, standard, friendsAndFamily("35")},
        {&TConfigurationLists::mnuItaliaStandard, italia, {"Connection Charge=153"}},
        {&TConfigurationLists::mnuItaliaDiscounted, italia, {"Connection Charge=153", "Discount (%)=50"}},
    };
    const std::string question =
        "This operation will remove all your existing charge bands and further details.\n\r\n\rAre you sure?";
    for (const auto& c : cases) {
        const std::string item = (lists->*c.item)->text().toStdString();
        // Each case starts with a band and a detail that no predefined rate contains. They show
        // that No changes nothing and that Yes removes what was there.
        SetBands({Band("ISP One", 7)});
        ClearFurtherDetailEntries();
        FurtherDetailEntries[1] = {"ISP One", "Maximum Charge", "5"};
        env.dialogs.expectMessage(MessageKind::Confirmation, question, false);
        (lists->*c.item)->trigger();
        EXPECT_EQ(CostingEntries[1].ChargePerMin, 7.0) << item;
        EXPECT_EQ(FurtherDetailEntries[1].Option, "Maximum Charge") << item;

        env.dialogs.expectMessage(MessageKind::Confirmation, question, true);
        (lists->*c.item)->trigger();
        Bands bands;
        // Stops at the first free slot, as the lists do, so a gap between the bands would cut the
        // result short and fail the comparison.
        for (int i = 1; i <= 10 && CostingEntries[i].ChargePerMin != -1.0; ++i) {
            const typCostingInformation& b = CostingEntries[i];
            EXPECT_EQ(b.Connectoid_Name, "Default") << item;
            EXPECT_EQ(b.FreeMinutes, 0) << item;
            bands.push_back(TimeToStr(b.StartTime) + " " + TimeToStr(b.FinishTime) + " " +
                            std::to_string(b.Days) + " " + FloatToStr(b.ChargePerMin));
        }
        EXPECT_EQ(bands, c.bands) << item;
        Details details;
        // For a further detail the mark of a free slot is an empty value, not a charge of -1.
        for (int i = 1; i <= 10 && !FurtherDetailEntries[i].Value.empty(); ++i) {
            EXPECT_EQ(FurtherDetailEntries[i].Connectoid_Name, "Default");
            details.push_back(FurtherDetailEntries[i].Option + "=" + FurtherDetailEntries[i].Value);
        }
        EXPECT_EQ(details, c.details) << item;
        // The list on the page must have been filled again too, not just the table behind it.
        EXPECT_EQ(lists->lstvCostingFurtherDetails->topLevelItemCount(), static_cast<int>(c.details.size()));
        EXPECT_EQ(lists->lstvCostings->topLevelItemCount(), static_cast<int>(c.bands.size()));
    }
}

TEST_F(CostsTest, ABandInsertedAndSavedPricesTheNextCall)
{
    lists->FillLists();
    // Builds a band for all seven days from 00:00:00 to 23:59:59 at 0.6 a minute, entered with a
    // decimal comma. The time of the call below then cannot fall outside it.
    WhenModal<TfrmInsertCosting>([](TfrmInsertCosting& d) {
        for (QCheckBox* day : {d.chkMonday, d.chkTuesday, d.chkWednesday, d.chkThursday, d.chkFriday,
                               d.chkSaturday, d.chkSunday})
            QTest::mouseClick(day, Qt::LeftButton);
        d.txtFinishHours->setText("23");
        d.txtFinishMinutes->setText("59");
        d.txtFinishSeconds->setText("59");
        // One signal after all three finish parts are set is enough for the dialog to take note of
        // the edited time.
        emit d.txtFinishSeconds->textEdited("59");
        d.txtCharge->setText("0,6");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(lists->btnInsert, Qt::LeftButton);
    ASSERT_EQ(lists->lstvCostings->topLevelItemCount(), 1);
    lists->SaveLists();
    // The table is loaded again from the file, so the price below rests on what was stored and not
    // on what the dialog left in memory.
    Reload();
    typCostResult cost;
    const double start = EncodeDate(2026, 12, 23) + StrToTime("10:00:00");
    // The call is made through "ISP One", which has no band of its own, so the "Default" band must
    // apply.
    CalculateCost("ISP One", cost, start, start + 59.5 / 86400.0);
    // A whole minute is expected for 59.5 seconds. Charged by the exact second the call would cost
    // 0.595, far outside the tolerance of 1e-9.
    EXPECT_NEAR(cost.Cost_Excluding_Discount, 0.6, 1e-9);
}

TEST_F(CostsTest, EachWriterStoresInOneSaveAndAFailedSaveReachesTheCaller)
{
    SetBands({Band("Default", 1), Band("Default", 2)});
    // A first save with two bands, so that the next one has both to shrink the count and to remove
    // a section.
    lists->SaveCostings();
    // The sections and the count in one replacement of the file: a program that dies between
    // two saves never leaves a count that disagrees with the sections.
    const int before = env.folders.saves;
    SetBands({Band("Default", 3)});
    lists->SaveLists();
    // SaveLists() as a whole may replace the file six times. A writer that saved its sections and
    // its count apart would raise the number.
    EXPECT_EQ(env.folders.saves - before, 6);
    EXPECT_EQ(StoredBands(), std::vector<std::string>{"Default 3"});

    SetBands({Band("Default", 4), Band("Default", 5)});
    env.folders.failSaves = 1000;
    // The writer must not swallow the error: the caller has to learn that the settings were not
    // stored.
    EXPECT_THROW(lists->SaveCostings(), ERegistryException);
    // The file still holds the single band of the last good save, with neither the new sections
    // nor the new count.
    EXPECT_EQ(StoredBands(), std::vector<std::string>{"Default 3"});
    env.folders.failSaves = 0;
}

TEST_F(CostsTest, CommaDecimalLocaleShowsAndStoresItsOwnSeparator)
{
    // The locale is set before the lists are filled and the dialog is built, as both format their
    // numbers with it.
    env.locale.set(klom::fake::FakeLocale::germany());
    SetBands({Band("Default", 0.0395, "08:00:00", "17:59:59", 62)});
    lists->FillLists();
    EXPECT_THAT(Column(lists->lstvCostings, 5), ElementsAre("0,04 \xE2\x82\xAC"));
    CostingEntry = CostingEntries[1];
    InsertMode = false;
    TfrmInsertCosting dialog;
    // The dialog shows the charge with all its decimals. The rounded 0,04 of the list would
    // otherwise be stored on the next OK.
    EXPECT_EQ(dialog.txtCharge->text(), "0,0395");
    lists->SaveCostings();
    EXPECT_EQ(Stored("Costing1", "ChargePerMin"), "0,0395");
    Reload();
    // The comma text from the file is read back to the same number, so storing and loading agree
    // on the separator.
    EXPECT_EQ(CostingEntries[1].ChargePerMin, 0.0395);
}
