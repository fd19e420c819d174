// The Auto Windows pages: the rule list sorted by title and acted on through its
// Record_Number, the rule dialog with its title list of open windows, the browser and stalled
// titles and the three writers.
#include "ListsFixture.h"
#include "untInsertAutoWindow.h"

#include "KlomHarness.h"
#include "platform/linux/X11Windows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

using klom::platform::MessageKind;
using ::testing::ElementsAre;

namespace {

// Slots are filled from 1 on, each with operation 0, action 0 and constraint 3, which the list
// shows as "Contains", "Close" and "75%". The table has 50 slots, so no more titles than that may
// be passed.
void SetRules(const std::vector<std::string>& titles)
{
    ClearAutoWindowEntries();
    int slot = 1;
    for (const auto& t : titles)
        AutoWindowEntries[slot++] = {t, 0, 0, 3};
}

std::vector<std::string> Titles(const QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

// Reads the table rather than the list, so the titles come in slot order, not sorted. An Operation
// of -1 marks the first free slot and ends the walk.
std::vector<std::string> RuleTitles()
{
    std::vector<std::string> out;
    for (int i = 1; i <= 50 && AutoWindowEntries[i].Operation != -1; ++i)
        out.push_back(AutoWindowEntries[i].Window_String);
    return out;
}

} // namespace

using AutoWindowsPageTest = ListsTest;

TEST_F(AutoWindowsPageTest, RulesAreListedInByteOrderAndActedOnThroughTheirSlot)
{
    // The slots are Zeta 1, alpha 2, Beta 3 and the umlaut title 4. By bytes B (42 hex) sorts
    // before Z (5A), Z before a (61), and the umlaut's C3 comes last, so the rows show slots 3, 1,
    // 2, 4.
    SetRules({"Zeta", "alpha", "Beta", "\xC3\x84pfel"});
    AutoWindowEntries[2].Operation = 3;
    AutoWindowEntries[2].Action = 2;
    AutoWindowEntries[2].Constraints = 5;
    lists->FillLists();
    EXPECT_THAT(Column(lists->lstvAutoWindow, 1), ElementsAre("Beta", "Zeta", "alpha", "\xC3\x84pfel"));
    EXPECT_THAT(Column(lists->lstvAutoWindow, 4), ElementsAre("3", "1", "2", "4"));
    EXPECT_THAT(Column(lists->lstvAutoWindow, 0),
                ElementsAre("Contains", "Contains", "Ends With", "Contains"));
    EXPECT_THAT(Column(lists->lstvAutoWindow, 2), ElementsAre("Close", "Close", "Maximize", "Close"));
    EXPECT_THAT(Column(lists->lstvAutoWindow, 3), ElementsAre("75%", "75%", "100% (always)", "75%"));

    // Row 0 is "Beta" from slot 3. Code that took the row number for a slot would change "Zeta"
    // instead, which the check on slot 1 would catch.
    Select(lists->lstvAutoWindow, 0);
    WhenModal<TfrmInsertAutoWindow>([](TfrmInsertAutoWindow& d) {
        EXPECT_EQ(d.windowTitle(), "Properties");
        EXPECT_EQ(d.cboWindowTitle->currentText(), "Beta");
        EXPECT_TRUE(d.cmdOK->isEnabled());
        d.cboWindowTitle->setEditText("Beta Two");
        d.cboAction->setCurrentIndex(1);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    lists->lstvAutoWindowDblClick();
    EXPECT_EQ(AutoWindowEntries[3].Window_String, "Beta Two");
    EXPECT_EQ(AutoWindowEntries[3].Action, 1);
    EXPECT_EQ(AutoWindowEntries[1].Window_String, "Zeta");

    Select(lists->lstvAutoWindow, 0); // "Beta Two", still slot 3
    KeyUp(lists->lstvAutoWindow, Qt::Key_Delete);
    // The title behind the removed slot moves up from 4 to 3, so the table has no gap at which
    // this walk would stop early.
    EXPECT_THAT(RuleTitles(), ElementsAre("Zeta", "alpha", "\xC3\x84pfel"));
    EXPECT_THAT(Column(lists->lstvAutoWindow, 1), ElementsAre("Zeta", "alpha", "\xC3\x84pfel"));
}

TEST_F(AutoWindowsPageTest, RuleDialogEnablesOkByItsTitleAndStoresANewRule)
{
    env.windows.add("Microsoft Internet Explorer");
    lists->FillLists();
    WhenModal<TfrmInsertAutoWindow>([](TfrmInsertAutoWindow& d) {
        EXPECT_EQ(d.windowTitle(), "Insert Auto Window");
        EXPECT_FALSE(d.cmdOK->isEnabled());
        EXPECT_EQ(d.cboConstraint->currentText(), "75%");
        // The window system hands typed keys to the combo box, the focus widget.
        QComboBox* edit = d.cboWindowTitle;
        edit->setFocus();
        QTest::keyClicks(edit, "ad");
        EXPECT_EQ(d.cboWindowTitle->currentText(), "ad");
        EXPECT_TRUE(d.cmdOK->isEnabled());
        // Two characters were typed, so two backspaces empty the title again and OK has to go back
        // to disabled.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_FALSE(d.cmdOK->isEnabled());
        // Changing the index in code does not send activated, which Qt keeps for a choice by the
        // user, so the test sends it itself.
        d.cboWindowTitle->setCurrentIndex(0);
        emit d.cboWindowTitle->activated(0);
        EXPECT_TRUE(d.cmdOK->isEnabled());
        d.cboOperation->setCurrentIndex(2);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(lists->btnAutoWindowInsert, Qt::LeftButton);
    EXPECT_EQ(AutoWindowEntries[1].Window_String, "Microsoft Internet Explorer");
    EXPECT_EQ(AutoWindowEntries[1].Operation, 2);
    EXPECT_EQ(AutoWindowEntries[1].Constraints, 3);
    EXPECT_EQ(lists->lstvAutoWindow->topLevelItemCount(), 1);
}

TEST_F(AutoWindowsPageTest, TitleListOffersBrowserWindowsOnceSortedAndCut)
{
    // Nine characters plus 91 make a title of 100, well over the 78 at which the list cuts.
    const std::string longTitle = "Netscape " + std::string(91, 'x');
    for (const std::string& t :
         {std::string("Microsoft Word"), std::string("Other"), std::string("MICROSOFT WORD"), longTitle,
          std::string("netscape navigator"), std::string("")})
        env.windows.add(t);
    // Two titles do not qualify, and "MICROSOFT WORD" counts as a repeat of the first one. The
    // order ignores letter case: compared by bytes, the long "Netscape" title would come before
    // "netscape navigator", but here n sorts before x.
    EXPECT_THAT(TfrmInsertAutoWindow::BrowserWindowTitles(),
                ElementsAre("Microsoft Word", "netscape navigator", longTitle.substr(0, 78)));
}

TEST_F(AutoWindowsPageTest, StoredValuesOutsideTheItemsAreKeptUnlessChanged)
{
    AutoWindowEntries[1] = {"Odd", 7, 9, 11};
    lists->FillLists();
    EXPECT_THAT(Column(lists->lstvAutoWindow, 0), ElementsAre("7"));
    Select(lists->lstvAutoWindow, 0);
    // OK without any edit must write the old numbers back, not the index of whatever the combo
    // boxes display.
    WhenModal<TfrmInsertAutoWindow>(
        [](TfrmInsertAutoWindow& d) { QTest::mouseClick(d.cmdOK, Qt::LeftButton); });
    lists->btnAutoWindowPropertiesClick();
    EXPECT_EQ(AutoWindowEntries[1].Operation, 7);
    EXPECT_EQ(AutoWindowEntries[1].Action, 9);
    EXPECT_EQ(AutoWindowEntries[1].Constraints, 11);
}

TEST_F(AutoWindowsPageTest, RemovingSlotTwoOfFiveThenOkStoresFourAndAnEmptyTableNone)
{
    SetRules({"One", "Two", "Three", "Four", "Five"});
    // Saving all five first puts AutoWindow5 on file, so that its absence later shows a deletion.
    lists->SaveAutoWindows();
    lists->FillLists();
    // The list is sorted by title, so slot 2 is not row 1: "Two" comes last, in row 4. The row is
    // therefore looked up through its slot number in column 4.
    for (int row = 0; row < lists->lstvAutoWindow->topLevelItemCount(); ++row)
        if (lists->lstvAutoWindow->topLevelItem(row)->text(4) == "2")
            Select(lists->lstvAutoWindow, row);
    QTest::mouseClick(lists->btnAutoWindowRemove, Qt::LeftButton);
    lists->SaveAutoWindows();
    EXPECT_EQ(Stored("", "Number_Of_AutoWindows"), "4");
    EXPECT_EQ(Stored("AutoWindow2", "Window_String"), "Three");
    EXPECT_EQ(Stored("AutoWindow4", "Window_String"), "Five");
    // The key is read in exactly this spelling, the one the writer uses. Changing it on one side
    // would lose the stored value.
    EXPECT_EQ(Stored("AutoWindow4", "Contraints"), "3");
    EXPECT_FALSE(SectionStored("AutoWindow5"));

    ClearAutoWindowEntries();
    lists->SaveAutoWindows();
    EXPECT_EQ(Stored("", "Number_Of_AutoWindows"), "0");
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(SectionStored("AutoWindow" + std::to_string(i)));
}

TEST_F(AutoWindowsPageTest, TextsRoundTripExactlyThroughTheWritersAndTheNextStart)
{
    // Each text holds something a simple settings parser could misread: outer blanks, the
    // separator, comment signs, a section header, bytes beyond ASCII and a backslash. The word
    // with the umlaut is split into two literals because a hex escape takes in every hex digit
    // that follows, and so would swallow the "e".
    const std::vector<std::string> texts = {" leading",
                                            "trailing ",
                                            "a=b",
                                            "x;y",
                                            "#hash",
                                            "[Browser]",
                                            "Gr\xC3\xBC\xC3\x9F"
                                            "e \xE6\x97\xA5\xE6\x9C\xAC",
                                            "back\\slash"};
    SetRules(texts);
    ClearBrowserTitles();
    ClearStalledTitles();
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        BrowserTitles[i + 1] = texts[static_cast<std::size_t>(i)];
        StalledTitles[i + 1] = texts[static_cast<std::size_t>(i)];
    }
    lists->SaveLists();
    Reload();
    EXPECT_EQ(RuleTitles(), texts);
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        EXPECT_EQ(BrowserTitles[i + 1], texts[static_cast<std::size_t>(i)]);
        EXPECT_EQ(StalledTitles[i + 1], texts[static_cast<std::size_t>(i)]);
    }
    // Eight texts must leave slot 9 as the first free one; a default title added or a text split
    // in two would shift it.
    EXPECT_EQ(FindFreeBrowserTitleSlot(), static_cast<int>(texts.size()) + 1);
}

TEST_F(AutoWindowsPageTest, AllTitlesRemovedStoreNoneAndTheNextStartTakesTheDefaults)
{
    BrowserTitles[1] = "Opera";
    StalledTitles[1] = "Opera";
    lists->SaveLists();
    ClearBrowserTitles();
    ClearStalledTitles();
    lists->SaveLists();
    EXPECT_EQ(Stored("", "Number_Of_Browsers"), "0");
    EXPECT_EQ(Stored("", "Number_Of_Stalled"), "0");
    EXPECT_FALSE(SectionStored("Browser"));
    EXPECT_FALSE(SectionStored("Stalled"));
    // A stored count of 0 is not kept as an empty table: the next start fills in the built-in
    // titles, so removing them all has no lasting effect.
    Reload();
    EXPECT_EQ(BrowserTitles[1], "Microsoft");
    EXPECT_EQ(StalledTitles[1], "Microsoft Internet Explorer");
}

TEST_F(AutoWindowsPageTest, RemovingABuiltInTitleAsksFirst)
{
    // The lower-case spelling still counts as the built-in title, so the question must come.
    BrowserTitles[1] = "netscape";
    BrowserTitles[2] = "Opera";
    StalledTitles[1] = "Netscape Navigator";
    StalledTitles[2] = "microsoft internet explorer";
    lists->FillLists();
    const char* browserQuestion =
        "Deleting the selected browser window may cause the Auto Window facility to "
        "malfunction.\n\r\n\rAre you sure you wish to delete this browser window?";
    const char* stalledQuestion =
        "Deleting the selected stalled window may cause the Auto Window facility to fail "
        "to close certain popup windows.\n\r\n\rAre you sure you wish to delete this "
        "stalled window?";
    // The last argument is the answer given. After a no the title must still be there, and the
    // same question is asked again further down and answered with yes.
    env.dialogs.expectMessage(MessageKind::Confirmation, browserQuestion, false);
    lists->lstBrowserWindows->setCurrentRow(0);
    QTest::mouseClick(lists->btnBrowserRemove, Qt::LeftButton);
    EXPECT_THAT(Titles(lists->lstBrowserWindows), ElementsAre("netscape", "Opera"));
    lists->lstBrowserWindows->setCurrentRow(1); // not built in: no question
    KeyUp(lists->lstBrowserWindows, Qt::Key_Delete);
    EXPECT_THAT(Titles(lists->lstBrowserWindows), ElementsAre("netscape"));
    env.dialogs.expectMessage(MessageKind::Confirmation, browserQuestion, true);
    lists->lstBrowserWindows->setCurrentRow(0);
    QTest::mouseClick(lists->btnBrowserRemove, Qt::LeftButton);
    EXPECT_TRUE(Titles(lists->lstBrowserWindows).empty());

    lists->lstStalledWindows->setCurrentRow(0); // the whole title must equal a built-in one
    QTest::mouseClick(lists->btnStalledRemove, Qt::LeftButton);
    EXPECT_THAT(Titles(lists->lstStalledWindows), ElementsAre("microsoft internet explorer"));
    env.dialogs.expectMessage(MessageKind::Confirmation, stalledQuestion, true);
    lists->lstStalledWindows->setCurrentRow(0);
    KeyUp(lists->lstStalledWindows, Qt::Key_Backspace);
    EXPECT_TRUE(Titles(lists->lstStalledWindows).empty());

    env.dialogs.expectMessage(
        MessageKind::Warning,
        "You must select an Stalled Window Entry from the list above before it can be removed.");
    QTest::mouseClick(lists->btnStalledRemove, Qt::LeftButton);
}

TEST_F(AutoWindowsPageTest, InsertPromptAddsWhatIsTypedAndNothingForEmptyOrCancel)
{
    lists->FillLists();
    // The answers are used up in this order: an empty text and a cancel add nothing, the third
    // click adds "Opera", and the Insert key adds it again, since repeated titles are accepted.
    env.dialogs.expectInput(std::string());
    env.dialogs.expectInput(std::nullopt);
    env.dialogs.expectInput(std::string("Opera"));
    env.dialogs.expectInput(std::string("Opera"));
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(lists->btnBrowserAdd, Qt::LeftButton);
    KeyUp(lists->lstBrowserWindows, Qt::Key_Insert);
    EXPECT_THAT(Titles(lists->lstBrowserWindows), ElementsAre("Opera", "Opera"));
    EXPECT_EQ(env.dialogs.shown.front().caption, "Insert Browser");
    EXPECT_EQ(env.dialogs.shown.front().text, "Window Title");
    EXPECT_EQ(BrowserTitleInput, "Opera");

    env.dialogs.expectInput(std::string("Stuck page"));
    QTest::mouseClick(lists->btnStalledAdd, Qt::LeftButton);
    EXPECT_THAT(Titles(lists->lstStalledWindows), ElementsAre("Stuck page"));
    EXPECT_EQ(env.dialogs.shown.back().caption, "Insert Stalled");
}

TEST_F(AutoWindowsPageTest, FullTablesWarnWithoutAPromptOrDialog)
{
    for (int i = 1; i <= 10; ++i) {
        BrowserTitles[i] = "B" + std::to_string(i);
        StalledTitles[i] = "S" + std::to_string(i);
    }
    for (int i = 1; i <= 50; ++i)
        AutoWindowEntries[i] = {"R" + std::to_string(i), 0, 0, 3};
    lists->FillLists();
    EXPECT_EQ(lists->lstvAutoWindow->topLevelItemCount(), 50);
    // One warning for each table, in the order of the actions below. The limits differ: 50 rules,
    // but 10 browser and 10 stalled titles.
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "The auto window section has a maximum capacity of 50 entries.\n\r\n\rTo add another "
        "auto window entry you will need to remove an existing entry first.");
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "The browser section has a maximum capacity of 10 entries.\n\r\n\rTo add another "
        "browser entry you will need to remove an existing entry first.");
    env.dialogs.expectMessage(
        MessageKind::Warning,
        "The stalled window section has a maximum capacity of 10 entries.\n\r\n\rTo add "
        "another stalled window entry you will need to remove an existing entry first.");
    auto guard = NoDialogGuard();
    KeyUp(lists->lstvAutoWindow, Qt::Key_Insert);
    QTest::mouseClick(lists->btnBrowserAdd, Qt::LeftButton);
    KeyUp(lists->lstStalledWindows, Qt::Key_Insert);
}

TEST_F(AutoWindowsPageTest, DefaultsResetOnlyAfterYes)
{
    SetRules({"Mine"});
    BrowserTitles[1] = "Opera";
    StalledTitles[1] = "Opera";
    lists->FillLists();
    // The first answer is no, so the user's own rule must survive. After the yes, 14 built-in
    // rules replace it instead of being added behind it.
    env.dialogs.expectMessage(MessageKind::Confirmation,
                              "Are you sure you want to reset the auto windows entries?", false);
    QTest::mouseClick(lists->btnAutoWindowDefaults, Qt::LeftButton);
    EXPECT_THAT(RuleTitles(), ElementsAre("Mine"));
    env.dialogs.expectMessage(MessageKind::Confirmation,
                              "Are you sure you want to reset the auto windows entries?", true);
    QTest::mouseClick(lists->btnAutoWindowDefaults, Qt::LeftButton);
    EXPECT_EQ(RuleTitles().size(), 14u);
    EXPECT_EQ(lists->lstvAutoWindow->topLevelItemCount(), 14);

    // This single question covers two tables: the stalled titles are reset together with the
    // browser titles.
    env.dialogs.expectMessage(MessageKind::Confirmation,
                              "Are you sure you want to reset the browser window entries?", true);
    QTest::mouseClick(lists->btnBrowserDefaults, Qt::LeftButton);
    EXPECT_THAT(Titles(lists->lstBrowserWindows), ElementsAre("Microsoft", "Netscape"));
    EXPECT_THAT(Titles(lists->lstStalledWindows), ElementsAre("Microsoft Internet Explorer", "Netscape"));
}

TEST_F(AutoWindowsPageTest, ColumnsKeepTheirSharesOfTheListWidth)
{
    // The page control at the window's laid-out size: lists 508 pixels wide.
    lists->ApplyColumnShares();
    auto widths = [](QTreeWidget* list) {
        std::vector<int> w;
        for (int c = 0; c < list->columnCount(); ++c)
            w.push_back(list->isColumnHidden(c) ? 0 : list->columnWidth(c));
        return w;
    };
    EXPECT_EQ(lists->lstvCostings->width(), 508);
    // The widths fit whole percentages of the list width less 20 pixels, rounded down. For 508
    // that leaves 488: 22% gives 107, 12% gives 58 and 16% gives 78. At 608 it is 588, where 40%
    // gives 235 and 20% gives 117.
    EXPECT_THAT(widths(lists->lstvCostings), ElementsAre(107, 58, 58, 107, 78, 78));
    EXPECT_THAT(widths(lists->lstvCostingFurtherDetails), ElementsAre(122, 292, 73));
    EXPECT_THAT(widths(lists->lstvApplications), ElementsAre(195, 97, 97, 97));
    EXPECT_THAT(widths(lists->lstvAutoWindow), ElementsAre(170, 122, 97, 97, 0));
    // A page that is shown follows its new size at once.
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    tabApplications->resize(640, 453);
    EXPECT_EQ(lists->lstvApplications->width(), 608);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge itself.
    EXPECT_EQ(lists->btnApplicationRemove->geometry().right() + 1, 625 - 8)
        << "8 pixels in from the group's edge";
    EXPECT_THAT(widths(lists->lstvApplications), ElementsAre(235, 117, 117, 117));
}

TEST_F(AutoWindowsPageTest, TitleListAgainstRealWindows)
{
    KLOM_IN_HARNESS(klom::e2e::Harness::X11);
    klom::platform::X11Windows x;
    ASSERT_TRUE(x.available());
    // From here on the titles come from the X server instead of the fake. The service holds a
    // plain pointer to the local object, which must outlive every use below.
    klom::platform::services().windows = &x;
    // 24 characters plus 70 make 94, so the cut at 78 leaves 54 of the y's.
    const std::string longTitle = "Netscape Communicator - " + std::string(70, 'y');
    klom::e2e::XMessage word("Microsoft Word - KLOM"), same("MICROSOFT WORD - KLOM"), other("Unrelated KLOM"),
        navigator("netscape navigator KLOM"), longOne(longTitle);
    // The windows open in their own time; listing them before each one exists would miss some.
    for (const std::string& t :
         {std::string("Microsoft Word - KLOM"), std::string("MICROSOFT WORD - KLOM"),
          std::string("Unrelated KLOM"), std::string("netscape navigator KLOM"), longTitle})
        ASSERT_NE(klom::e2e::waitForWindow(t), 0u) << t;
    // Other windows may be open on the same display, so only titles made here are kept. The long
    // one has no KLOM in it and is recognised by its y's.
    std::vector<std::string> ours;
    for (const std::string& t : TfrmInsertAutoWindow::BrowserWindowTitles())
        if (t.find("KLOM") != std::string::npos || t.find("yyyy") != std::string::npos)
            ours.push_back(t);
    // Five windows give three titles: one is unrelated, and two differ in letter case alone and
    // count once.
    ASSERT_EQ(ours.size(), 3u);
    // One of the two that differ only in letter case, whichever the enumeration gave first.
    EXPECT_THAT(ours[0], ::testing::AnyOf("Microsoft Word - KLOM", "MICROSOFT WORD - KLOM"));
    EXPECT_EQ(ours[1], longTitle.substr(0, 78));
    EXPECT_EQ(ours[2], "netscape navigator KLOM");

    // The dialog takes its caption, record and mode from these globals, so they are set before it
    // is built.
    DialogCaption = "Insert Auto Window";
    InitAutoWindowRecord(AutoWindowEntry);
    InsertMode = true;
    TfrmInsertAutoWindow dialog;
    EXPECT_GE(dialog.cboWindowTitle->count(), 3);
}
