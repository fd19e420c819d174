// The options window's general settings: a round trip of a full settings file, the edit of
// each setting as it reaches the file, the closing paths, the rules of the controls.
#include "OptionsFixture.h"

#include "untConfigurationLists.h"
#include "untTables.h"
#include "untText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <gmock/gmock.h>
#include <set>

using klom::platform::MessageKind;
using options_test::OptionsTest;
using options_test::Values;

namespace {

// Only the opening words of the question, handed to the fake dialogs as the message to expect. The
// full wording is compared separately, in HideTrayIconAsksWhenSwitchedOn.
const char* const HideTrayQuestion = "Enabling this option will hide the tray icon";

// Every value the window owns, each unlike its default; separators as the locale writes them.
std::vector<std::pair<std::string, std::string>> OwnedValues(const klom::platform::LocaleInfo& l)
{
    // These separators go into the two values whose text depends on the locale. With a comma as
    // the decimal separator the cost limit is written 12,75, and with points between the date
    // parts the hang-up moment begins 24.12.26.
    const std::string d = l.decimalSeparator, ds = l.dateSeparator, ts = l.timeSeparator;
    // Names and texts exactly as they stand in the file. The round trip ends by counting keys, so
    // a setting that OK writes but this table lacks makes that test fail; a new setting of the
    // window needs a row here. Colours are decimal texts of a number whose low byte is red: 255 is
    // pure red, 65535 (0x00FFFF) yellow and 16711680 (0xFF0000) blue.
    return {
        {"Show_Time", "0"},
        {"Show_Cost", "0"},
        {"Show_CostPerMinute", "1"},
        {"Show_DTR", "1"},
        {"Show_Data_Transferred", "0"},
        {"Intelligent_Display", "4"},
        {"Data_Log", "0"},
        {"Data_DTR", "1"},
        {"Default_Menu", "5"},
        {"Show_Digital_Display", "1"},
        {"Number_Of_Characters", "6"},
        {"Character_Size", "2"},
        {"Character_Shape", "1"},
        {"Show_Cost_Including_Discount", "1"},
        {"Indicate_Minimum_Charge", "0"},
        {"Indicate_Maximum_Charge", "0"},
        {"Hide_Tray_Icon", "1"},
        {"Decimal_Places_Charge_Bands", "1"},
        {"Decimal_Places_Log_Statistics", "2"},
        {"Decimal_Places_Log_Detail", "3"},
        {"Decimal_Places_Display", "4"},
        {"Decimal_Places_Cost_Per_Minute", "5"},
        {"Decimal_Places_DTR", "2"},
        {"Decimal_Places_Data_Transferred", "3"},
        {"Sound_Event_WhenConnected", "1"},
        {"Sound_Event_WhenDisconnect", "2"},
        {"Sound_Event_AtMinimumCharge", "3"},
        {"Sound_Event_AutoWindowProcessed", "2"},
        {"Sound_Event_AtMaximumCharge", "1"},
        {"Sound_Event_AtAutoDisconnectStart", "3"},
        {"Sound_Event_NewMailNotification", "2"},
        {"Color_LED_Idle", "255"},
        {"Color_LED_Minimum", "65535"},
        {"Color_LED_Maximum", "16711680"},
        {"Color_LED_Time", "1193046"},
        {"Color_LED_Costs", "3355443"},
        {"Color_LED_Cost_Per_Minute", "8421504"},
        {"Color_LED_DTR", "4210752"},
        {"Color_LED_Transferred", "12345678"},
        {"Color_LED_Lights", "7654321"},
        {"Flash_Icon_Minimum", "1"},
        {"Flash_Icon_Maximum", "1"},
        {"Backup_Log", "0"},
        {"Check_For_Updates", "1"},
        {"Compact_Call_Log", "0"},
        {"Disable_AutoWindows", "1"},
        {"Close_Stalled_Windows", "1"},
        {"Standard_Delay", "4"},
        {"Stalled_Delay", "3"},
        {"Enable_TransmitReceive", "0"},
        {"Adjust_Display_After_Resolution_Change", "1"},
        {"Adjust_Intelligence_After_Resolution_Change", "1"},
        {"Alternative_Detector", "1"},
        {"Applications_Delay", "21"},
        {"Operation_After_Auto_Disconnecting", "2"},
        {"Operation_After_Disconnecting", "1"},
        {"Auto_Disconnect", "120"},
        {"Auto_Idle_Disconnect", "17"},
        {"Auto_At_Disconnect", "24" + ds + "12" + ds + "26 23" + ts + "59" + ts + "58"},
        {"Auto_Disconnect_Connect_Speed", "28800"},
        {"Auto_Disconnect_Exceed_Cost", "12" + d + "75"},
        {"Auto_Disconnect_Minimum_Period", "1"},
        {"Auto_Disconnect_Free_Minutes", "1"},
        {"Interval_Call_Checker", "3500"},
        {"Interval_Calculate_Cost", "4500"},
        {"Interval_Display_Changer", "2500"},
        {"Interval_Auto_Window", "1250"},
        {"Interval_Auto_Hide", "350"},
        {"Interval_DTR", "9500"},
        {"Interval_Transmit_Receive", "650"},
        {"Options_Window_Width", "700"},
        {"Options_Window_Height", "500"},
    };
}

// Values and sections that are not the window's, which it must leave exactly as they are.
const char* const OthersText = "Window_Left=123\n"
                               "Window_Top=45\n"
                               "Tools_Window_Width=640\n"
                               "Log_Window_Height=480\n"
                               "Last_Call_Start=01/06/01 10:00:00\n"
                               "Port_Number=995\n"
                               "Proxy=proxy.example\n"
                               "Number_Of_Pings=1\n"
                               "[Ping1]\n"
                               "Host=gateway.example\n"
                               "Description=Gateway\n"
                               "DefaultItem=1\n"
                               "[Notify3]\n"
                               "URL=http://example.org/\n";

// The window's lists, each with entries of its own (the titles unlike their defaults), as
// their writers store them: the counts among the key's own values, then the sections.
struct ListValue {
    // An empty section means the value stands before the first section header, where the counts
    // are kept. That is the same key form that fileValues gives, so a row can be looked up there
    // directly.
    std::string section, name, value;
};
// Rows of one section must stay together, because FixtureText writes a new header whenever the
// section changes. The named entry is Costing1 and "Default" is Costing2 because the writers store
// named entries first; the other way round, OK would swap the two and the comparison by section
// would fail.
std::vector<ListValue> ListValues(const klom::platform::LocaleInfo& l)
{
    // Times and charges per minute also follow the locale: 08:00:00 and 0.0395 under a locale with
    // colon and point, 0,0395 where the decimal separator is a comma.
    const std::string d = l.decimalSeparator, ts = l.timeSeparator;
    return {
        {"", "Number_Of_Costings", "2"},
        {"", "Number_Of_Costing_Further_Details", "1"},
        {"", "Number_Of_Applications", "1"},
        {"", "Number_Of_AutoWindows", "1"},
        {"", "Number_Of_Browsers", "1"},
        {"", "Number_Of_Stalled", "1"},
        {"Costing1", "Connectoid_Name", "ISP One"},
        {"Costing1", "StartTime", "08" + ts + "00" + ts + "00"},
        {"Costing1", "FinishTime", "17" + ts + "59" + ts + "59"},
        {"Costing1", "Days", "62"},
        {"Costing1", "FreeMinutes", "5"},
        {"Costing1", "ChargePerMin", "0" + d + "0395"},
        {"Costing2", "Connectoid_Name", "Default"},
        {"Costing2", "StartTime", "00" + ts + "00" + ts + "00"},
        {"Costing2", "FinishTime", "23" + ts + "59" + ts + "59"},
        {"Costing2", "Days", "127"},
        {"Costing2", "FreeMinutes", "0"},
        {"Costing2", "ChargePerMin", "0" + d + "01"},
        {"Costing_Further_Details1", "Connectoid_Name", "ISP One"},
        {"Costing_Further_Details1", "Option", "Minimum Charge"},
        {"Costing_Further_Details1", "Value", "0" + d + "05"},
        {"Application1", "Filename", "/usr/bin/xterm"},
        {"Application1", "Working_Directory", "/tmp"},
        {"Application1", "Parameters", "-e top"},
        {"Application1", "Window_State", "2"},
        {"Application1", "Execute", "1"},
        {"Application1", "Close", "1"},
        {"AutoWindow1", "Operation", "1"},
        {"AutoWindow1", "Window_String", "Connect To"},
        {"AutoWindow1", "Action", "2"},
        {"AutoWindow1", "Contraints", "3"},
        {"Browser", "Title1", "Opera"},
        {"Stalled", "Title1", "Page Not Found"},
    };
}

// Sections and values of the lists beyond their counts, which OK erases.
const char* const StaleListText = "[Costing4]\n"
                                  "Connectoid_Name=Stale\n"
                                  "[Application3]\n"
                                  "Filename=/bin/stale\n"
                                  "[AutoWindow2]\n"
                                  "Window_String=Stale\n"
                                  "[Browser]\n"
                                  "Title3=Stale\n";

// Puts together the full settings file: the window's own values, the values of others, the list
// sections and last the stale ones. A line after a header belongs to that section, so each value
// without a section has to come before the first header. OthersText keeps to this too, with its
// plain values ahead of its [Ping1].
std::string FixtureText(const klom::platform::LocaleInfo& locale)
{
    std::string text;
    for (const auto& [name, value] : OwnedValues(locale))
        text += name + "=" + value + "\n";
    // Remembers the section whose header was written last. The sections are gathered in a text of
    // their own so that the counts can still be added to the plain values in front of them.
    std::string section;
    std::string sections;
    for (const auto& v : ListValues(locale)) {
        // Counts such as Number_Of_Costings go with the plain values. Added to the sections text,
        // they would be read as values of whatever section came before.
        if (v.section.empty()) {
            text += v.name + "=" + v.value + "\n";
            continue;
        }
        // The assignment inside the expression both writes the header and remembers it, so the six
        // rows of Costing1 give one [Costing1] line followed by six values.
        if (v.section != section)
            sections += "[" + (section = v.section) + "]\n";
        sections += v.name + "=" + v.value + "\n";
    }
    // The Browser header occurs twice in the result, once with Title1 from the lists and once with
    // the stale Title3. The tests look values up by section and name, so both count as values of
    // the one section Browser.
    return text + OthersText + sections + StaleListText;
}

// One run of the round trip: the locale that the fixture text is written and read under, and a
// short name for the test's output.
struct LocaleCase {
    const char* name;
    klom::platform::LocaleInfo info;
};

// GoogleTest finds this function by the type of its argument and uses it to print the parameter.
// Without it a failing test would show the structure as raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the options fixture with a locale parameter, so every TEST_P of this suite runs once for
// each locale listed in INSTANTIATE_TEST_SUITE_P.
class RoundTrip : public OptionsTest, public ::testing::WithParamInterface<LocaleCase> {};

} // namespace

// Opens the window on the full file, presses OK and compares the file before and after. Together
// the checks below say that the stale list values are gone, each other value is unchanged and
// nothing has been added.
TEST_P(RoundTrip, OkWithoutEditsStoresEveryValueAsItWasAndLeavesOthersAlone)
{
    // The locale comes first because start both writes the text and loads it, and the text already
    // carries this locale's separators.
    env.locale.set(GetParam().info);
    start(FixtureText(GetParam().info));
    const Values before = fileValues();
    open();
    // The stored 1 of Hide Tray Icon asks nothing: only the user's switching on asks.
    clickOK();
    // A failed save leaves the window open, and the comparisons below would then look at a file
    // that OK had not written. The test stops here in that case.
    ASSERT_FALSE(window->isVisible());
    const Values after = fileValues();
    for (const auto& [name, value] : OwnedValues(GetParam().info))
        EXPECT_EQ(stored(name), value) << name;
    // The keys OK must erase, written as section/name and cut at the slash:
    // "Costing4/Connectoid_Name" becomes the pair Costing4 and Connectoid_Name. They have to match
    // StaleListText one for one, since the final count subtracts the size of this set.
    std::set<std::pair<std::string, std::string>> stale;
    for (const char* key : {"Costing4/Connectoid_Name", "Application3/Filename", "AutoWindow2/Window_String",
                            "Browser/Title3"}) {
        const std::string k = key;
        stale.insert({k.substr(0, k.find('/')), k.substr(k.find('/') + 1)});
    }
    for (const auto& key : stale)
        EXPECT_EQ(after.count(key), 0u) << "stale [" << key.first << "] " << key.second;
    // Checked against the table rather than the earlier snapshot, so that a missing value is
    // reported as <absent> together with its section and name.
    for (const auto& v : ListValues(GetParam().info)) {
        const auto it = after.find({v.section, v.name});
        EXPECT_EQ(it == after.end() ? "<absent>" : it->second, v.value) << "[" << v.section << "] " << v.name;
    }
    // Covers whatever the two tables leave out, such as the Version line that start puts in front
    // and the values in OthersText. The stale keys are passed over because their absence has been
    // checked already.
    for (const auto& [key, value] : before) {
        if (stale.count(key))
            continue;
        const auto it = after.find(key);
        EXPECT_TRUE(it != after.end() && it->second == value) << "[" << key.first << "] " << key.second;
    }
    // The loop above has found every key that should remain, so an equal count leaves no room for
    // a new one. With four stale keys the file must have exactly four values fewer than before.
    EXPECT_EQ(after.size(), before.size() - stale.size()) << "OK adds no value of its own";
}

// Edits two settings and leaves the window without OK. Comparing the raw text is stricter than
// comparing values: a rewrite that kept the values but changed their order or form would fail as
// well.
TEST_P(RoundTrip, CancelAndEscapeLeaveTheFileByteForByte)
{
    env.locale.set(GetParam().info);
    start(FixtureText(GetParam().info));
    const std::string before = fileText();
    // Both passes work on the file written once above. The first pass must therefore leave it
    // untouched for the second to begin from the same text.
    for (int way = 0; way < 2; ++way) {
        TfrmConfiguration& w = open();
        w.chkBackup->click();
        w.trackDTR->setValue(1000);
        if (way == 0)
            QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        else
            QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        // Escape has to count as Cancel here too, not merely close the window.
        EXPECT_TRUE(w.CancelWasPressed());
        EXPECT_EQ(fileText(), before) << (way == 0 ? "Cancel" : "Escape");
    }
}

// The names become the end of the test names, so they may hold only letters, digits and
// underscores. Germany differs from the C locale in its decimal and date separators, which is what
// exposes a value written with a fixed separator.
INSTANTIATE_TEST_SUITE_P(Locales, RoundTrip,
                         ::testing::Values(LocaleCase{"C", klom::fake::FakeLocale::cLocale()},
                                           LocaleCase{"Germany", klom::fake::FakeLocale::germany()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs one edit per case on a window opened over default settings, presses OK and compares the
// stored text. The expected text thus shows the stored form: an index for combo boxes and radio
// groups, 0 or 1 for check boxes, the position for sliders and the typed text for edits.
TEST_F(OptionsTest, EachEditReachesItsValueInItsStoredForm)
{
    // The field value holds the name of the setting in the file, edit makes the change in the
    // window and text is what must be stored afterwards.
    struct Case {
        const char* value;
        std::function<void(TfrmConfiguration&)> edit;
        const char* text;
    };
    // The helpers take pointers to members instead of controls because the table is built before
    // any window exists. Each returned function applies its pointer to the window that is open
    // when the case runs.
    auto combo = [](QComboBox* TfrmConfiguration::*c, int index) {
        return [c, index](TfrmConfiguration& w) { (w.*c)->setCurrentIndex(index); };
    };
    // A click flips the box from its default, so the expected text tells the default as well: a
    // case ending in "0" starts ticked, one ending in "1" starts unticked.
    auto check = [](QCheckBox* TfrmConfiguration::*c) {
        return [c](TfrmConfiguration& w) { (w.*c)->click(); };
    };
    auto radio = [](TRadioGroup* TfrmConfiguration::*g, int index) {
        return
            [g, index](TfrmConfiguration& w) { (w.*g)->buttons[static_cast<std::size_t>(index)]->click(); };
    };
    auto track = [](QSlider* TfrmConfiguration::*t, int value) {
        return [t, value](TfrmConfiguration& w) { (w.*t)->setValue(value); };
    };
    // Sends real key presses, because setText would bypass the filtering of keys that some cases
    // are about: "33x600" must arrive as 33600 and "1-2" as 12. The old text is selected first so
    // that the typing replaces it.
    auto type = [](QLineEdit* TfrmConfiguration::*e, const char* keys) {
        return [e, keys](TfrmConfiguration& w) {
            (w.*e)->setFocus();
            (w.*e)->selectAll();
            QTest::keyClicks(w.*e, keys);
        };
    };
    using W = TfrmConfiguration;
    // The show boxes can be tested one at a time because time and cost both start ticked. With
    // Show_Time cleared the cost is still on, so the rule that forces the time back on does not
    // apply. Both 3,5 and 2.25 are stored as typed, without change to one separator.
    // Hide_Tray_Icon is missing here because switching it on asks a question, which has a test of
    // its own.
    const Case cases[] = {
        {"Show_Digital_Display", combo(&W::cboShowDigitalDisplay, 2), "2"},
        {"Number_Of_Characters", combo(&W::cboNumberOfCharacters, 0), "0"},
        {"Character_Size", combo(&W::cboCharacterSize, 2), "2"},
        {"Character_Shape", combo(&W::cboCharacterShape, 1), "1"},
        {"Indicate_Minimum_Charge", check(&W::chkIndicateMinimumCharge), "0"},
        {"Indicate_Maximum_Charge", check(&W::chkIndicateMaximumCharge), "0"},
        {"Intelligent_Display", radio(&W::radioIntelligentDisplay, 6), "6"},
        {"Show_Cost_Including_Discount", check(&W::chkShowCostIncludingDiscount), "1"},
        {"Flash_Icon_Minimum", check(&W::chkFlashMinimum), "1"},
        {"Flash_Icon_Maximum", check(&W::chkFlashMaximum), "1"},
        {"Show_Time", check(&W::chkShowTime), "0"},
        {"Show_Cost", check(&W::chkShowCost), "0"},
        {"Show_CostPerMinute", check(&W::chkShowCostPerMinute), "1"},
        {"Show_DTR", check(&W::chkShowDTR), "0"},
        {"Show_Data_Transferred", check(&W::chkShowDataTransferred), "0"},
        {"Data_DTR", combo(&W::cboDTR, 0), "0"},
        {"Data_Log", combo(&W::cboDataLog, 1), "1"},
        {"Default_Menu", radio(&W::radioDefaultMenu, 3), "3"},
        {"Adjust_Display_After_Resolution_Change", check(&W::chkAdjustAfterResolutionChange), "1"},
        {"Adjust_Intelligence_After_Resolution_Change", check(&W::chkAdjustIntelligenceAfterResolutionChange),
         "1"},
        {"Enable_TransmitReceive", check(&W::chkEnableTransmitReceive), "0"},
        {"Compact_Call_Log", check(&W::chkCallLogCompact), "0"},
        {"Backup_Log", check(&W::chkBackup), "0"},
        {"Check_For_Updates", check(&W::chkCheckForUpdates), "1"},
        {"Applications_Delay", combo(&W::cboApplicationsDelay, 29), "29"},
        {"Standard_Delay", combo(&W::cboStandardDelay, 6), "6"},
        {"Stalled_Delay", combo(&W::cboStalledDelay, 0), "0"},
        {"Close_Stalled_Windows", check(&W::chkCloseStalledWindows), "1"},
        {"Disable_AutoWindows", check(&W::chkDisableAutoWindows), "1"},
        {"Auto_Disconnect", type(&W::txtDisconnect, "45"), "45"},
        {"Auto_Disconnect_Exceed_Cost", type(&W::txtDisconnectExceedCost, "3,5"), "3,5"},
        {"Auto_Disconnect_Exceed_Cost", type(&W::txtDisconnectExceedCost, "2.25"), "2.25"},
        {"Auto_Disconnect_Connect_Speed", type(&W::txtConnectSpeed, "33x600"), "33600"},
        {"Auto_Idle_Disconnect", type(&W::txtIdleDisconnect, "1-2"), "12"},
        {"Auto_Disconnect_Free_Minutes", check(&W::chkDisconnectAfterFreeMinutesExpired), "1"},
        {"Auto_Disconnect_Minimum_Period", check(&W::chkDisconnectAfterMinimumPeriod), "1"},
        {"Operation_After_Auto_Disconnecting", combo(&W::cboOperationAfterAutoDisconnecting, 1), "1"},
        {"Operation_After_Disconnecting", combo(&W::cboOperationAfterDisconnecting, 2), "2"},
        {"Decimal_Places_Charge_Bands", combo(&W::cboPlacesChargeBands, 5), "5"},
        {"Decimal_Places_Log_Statistics", combo(&W::cboPlacesLogStatistics, 4), "4"},
        {"Decimal_Places_Log_Detail", combo(&W::cboPlacesLogDetail, 3), "3"},
        {"Decimal_Places_Display", combo(&W::cboPlacesDisplay, 2), "2"},
        {"Decimal_Places_Cost_Per_Minute", combo(&W::cboPlacesCostPerMinute, 1), "1"},
        {"Decimal_Places_DTR", combo(&W::cboPlacesDTR, 5), "5"},
        {"Decimal_Places_Data_Transferred", combo(&W::cboPlacesDataTransferred, 4), "4"},
        {"Interval_Call_Checker", track(&W::trackCallChecker, 4500), "4500"},
        {"Interval_Auto_Window", track(&W::trackAutoWindow, 2500), "2500"},
        {"Interval_Transmit_Receive", track(&W::trackTransmitReceive, 100), "100"},
        {"Interval_Display_Changer", track(&W::trackDisplayChanger, 5000), "5000"},
        {"Interval_Auto_Hide", track(&W::trackAutoHide, 450), "450"},
        {"Interval_Calculate_Cost", track(&W::trackCalculateCost, 1000), "1000"},
        {"Interval_DTR", track(&W::trackDTR, 10000), "10000"},
        {"Sound_Event_WhenConnected", radio(&W::radioWhenConnected, 3), "3"},
        {"Sound_Event_WhenDisconnect", radio(&W::radioWhenDisconnect, 2), "2"},
        {"Sound_Event_AtMinimumCharge", radio(&W::radioAtMinimumCharge, 1), "1"},
        {"Sound_Event_AtMaximumCharge", radio(&W::radioAtMaximumCharge, 3), "3"},
        {"Sound_Event_AtAutoDisconnectStart", radio(&W::radioAtAutoDisconnectStart, 2), "2"},
        {"Sound_Event_NewMailNotification", radio(&W::radioNewMailNotification, 1), "1"},
        {"Sound_Event_AutoWindowProcessed", radio(&W::radioAutoWindowProcessed, 3), "3"},
        {"Auto_At_Disconnect",
         [](TfrmConfiguration& w) {
             // Date and time are two controls that are stored as one value with a space between.
             // Midnight shows that a time of zero is still written out in full, and 4 July shows
             // that the day comes before the month.
             w.dtAtDate->setDate(QDate(2001, 7, 4));
             w.dtAtTime->setTime(QTime(0, 0, 0));
         },
         "04/07/01 00:00:00"},
    };
    // Each case gets a fresh file, fresh settings and a new window, so an edit cannot carry over
    // into the next one. That also lets the cost limit appear twice in the table.
    for (const auto& c : cases) {
        start("");
        TfrmConfiguration& w = open();
        c.edit(w);
        clickOK();
        EXPECT_FALSE(w.isVisible()) << c.value;
        EXPECT_EQ(stored(c.value), c.text) << c.value;
    }
}

// Opens a stored hang-up moment under three locales and expects the date and time controls to show
// it with that locale's separators, and OK to write it back unchanged. In the third locale the
// separators are "-" for dates and "." for times, which would reveal a mix-up of the two or a
// fixed colon.
TEST_F(OptionsTest, HangUpAtShowsTheLocalesSeparators)
{
    struct Case {
        klom::platform::LocaleInfo info;
        const char* stored;
        const char* date;
        const char* time;
    } cases[] = {
        {klom::fake::FakeLocale::uk(), "04/07/01 12:30:05", "04/07/01", "12:30:05"},
        {klom::fake::FakeLocale::germany(), "04.07.01 12:30:05", "04.07.01", "12:30:05"},
        {{2, "\xE2\x82\xAC", 3, ",", " ", "-", "."}, "04-07-01 12.30.05", "04-07-01", "12.30.05"},
    };
    for (const auto& c : cases) {
        env.locale.set(c.info);
        start(std::string("Auto_At_Disconnect=") + c.stored + "\n");
        TfrmConfiguration& w = open();
        EXPECT_EQ(w.dtAtDate->text().toStdString(), c.date);
        EXPECT_EQ(w.dtAtTime->text().toStdString(), c.time);
        // The text alone would look right even if day and month were swapped inside the control or
        // the year fell in another century. 04/07/01 has to mean 4 July 2001.
        EXPECT_EQ(w.dtAtDate->date(), QDate(2001, 7, 4)) << c.stored;
        clickOK();
        EXPECT_EQ(stored("Auto_At_Disconnect"), c.stored);
    }
    env.locale.set(klom::fake::FakeLocale::uk());
}

// Settings and window size follow different rules: OK writes both, the close box writes just the
// size, and Cancel and Escape write neither. However the window closes, it must give the main
// window its menu items and auto-hide back.
TEST_F(OptionsTest, ClosingPaths)
{
    struct Case {
        const char* way;
        bool settingsWritten;
        bool sizeWritten;
    };
    const Case cases[] = {
        {"OK", true, true},       {"Cancel", false, false},   {"Enter on Cancel", false, false},
        {"Escape", false, false}, {"close box", false, true},
    };
    for (const auto& c : cases) {
        // Intelligent_Display must be other than 0 here, otherwise the fake main window would
        // refuse to turn auto-hide back on and the last check of autoHide would fail. The size of
        // 650 by 460 differs from the 720 by 520 set below, so a written size can be told from the
        // old one.
        start("Intelligent_Display=2\nOptions_Window_Width=650\nOptions_Window_Height=460\n");
        TfrmConfiguration& w = open();
        // The main window's items and auto-hide are suspended for as long as the options are open.
        // Both flags are on before each pass, so finding them off is the work of opening the
        // window.
        EXPECT_FALSE(main.menuItems) << c.way;
        EXPECT_FALSE(main.autoHide) << c.way;
        // The stored size is the outer one, the frame included.
        w.resize(QSize(720, 520) - (w.frameGeometry().size() - w.size()));
        // Backup_Log is ticked by default and missing from the file. After OK it therefore reads
        // "0", and after the other ways out it is still absent.
        w.chkBackup->setChecked(false);
        const std::string way = c.way;
        if (way == "OK")
            clickOK();
        else if (way == "Cancel")
            QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        else if (way == "Enter on Cancel") {
            // Enter pressed in an edit or a check box means OK, as other tests here show. With the
            // focus on Cancel it must press that button instead and store nothing.
            w.btnCancel->setFocus();
            QTest::keyClick(w.btnCancel, Qt::Key_Return);
        } else if (way == "Escape")
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape);
        else
            w.close();
        EXPECT_FALSE(w.isVisible()) << c.way;
        EXPECT_EQ(stored("Backup_Log"), c.settingsWritten ? "0" : "<absent>") << c.way;
        // The close box is the case to watch: the new width is stored although the edit of
        // Backup_Log is dropped.
        EXPECT_EQ(stored("Options_Window_Width"), c.sizeWritten ? "720" : "650") << c.way;
        EXPECT_EQ(stored("Options_Window_Height"), c.sizeWritten ? "520" : "460") << c.way;
        EXPECT_TRUE(main.menuItems) << c.way;
        EXPECT_TRUE(main.autoHide) << c.way;
        // Freed after closing: the main window's items are not touched twice.
        main.menuItems = false;
        window.reset();
        EXPECT_FALSE(main.menuItems) << c.way;
        // Turned on again so that the next pass, which expects opening the window to switch the
        // items off, begins with them on.
        main.menuItems = true;
    }
}

// Giving auto-hide back is judged by the settings in memory, which are those from before the
// window opened, and not by what OK has just written to the file.
TEST_F(OptionsTest, AutoHideComesBackOnlyWhenTheRecordFromBeforeWantsIt)
{
    // Each text fails a different half of the fake main window's condition. The first has the
    // intelligent display off, with the LCD window at its default of 0; the second has
    // intelligence at 3 but the LCD window at 2, which is "Never".
    for (const char* text : {"Intelligent_Display=0\n", "Intelligent_Display=3\nShow_Digital_Display=2\n"}) {
        start(text);
        TfrmConfiguration& w = open();
        // OK stores intelligence on; memory still holds the old record until the reload.
        w.radioIntelligentDisplay->buttons[1]->click();
        // Together with the radio button this makes the newly stored settings meet the condition
        // fully. If closing went by the new values, autoHide would come out true and the check
        // would fail.
        w.cboShowDigitalDisplay->setCurrentIndex(1);
        clickOK();
        EXPECT_FALSE(main.autoHide) << text;
        EXPECT_TRUE(main.menuItems) << text;
    }
}

// Enter closes the window while the focus is still in the empty edit, so the correction made on
// leaving an edit cannot be relied on. OK itself has to turn the empty text into 0.
TEST_F(OptionsTest, EnterInAClearedEditStoresZero)
{
    struct Case {
        QLineEdit* TfrmConfiguration::*edit;
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {&TfrmConfiguration::txtDisconnect, "Auto_Disconnect", "0"},
        {&TfrmConfiguration::txtIdleDisconnect, "Auto_Idle_Disconnect", "0"},
        {&TfrmConfiguration::txtConnectSpeed, "Auto_Disconnect_Connect_Speed", "0"},
        {&TfrmConfiguration::txtDisconnectExceedCost, "Auto_Disconnect_Exceed_Cost", "0"},
    };
    for (const auto& c : cases) {
        // All four start with a value other than 0, so a stored "0" must come from the cleared
        // edit and not from a default or an earlier value.
        start("Auto_Disconnect=30\nAuto_Idle_Disconnect=9\nAuto_Disconnect_Connect_Speed=9600\n"
              "Auto_Disconnect_Exceed_Cost=4.5\n");
        TfrmConfiguration& w = open();
        QLineEdit* edit = w.*c.edit;
        // A control on a hidden page cannot take the keyboard focus, so its page is brought up
        // first.
        showPage(edit);
        edit->setFocus();
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(w.isVisible()) << c.value;
        EXPECT_EQ(stored(c.value), c.text) << c.value;
        // An empty text must not end in a conversion error either: closing with the right value is
        // not enough if a fatal message was raised on the way.
        EXPECT_TRUE(env.fatalMessages.empty());
    }
}

TEST_F(OptionsTest, NumericEditsDropOtherCharactersAndZeroBadTextOnLeaving)
{
    start("");
    TfrmConfiguration& w = open();
    showPage(w.txtConnectSpeed);
    w.txtConnectSpeed->setFocus();
    w.txtConnectSpeed->clear();
    // A whole-number edit loses the separators along with the letters, so "a1,b2." leaves 12. The
    // cost edit below keeps its comma and drops just the letter, so "1,5e" leaves 1,5.
    QTest::keyClicks(w.txtConnectSpeed, "a1,b2.");
    EXPECT_EQ(w.txtConnectSpeed->text().toStdString(), "12");
    w.txtDisconnectExceedCost->setFocus();
    w.txtDisconnectExceedCost->clear();
    QTest::keyClicks(w.txtDisconnectExceedCost, "1,5e");
    EXPECT_EQ(w.txtDisconnectExceedCost->text().toStdString(), "1,5");

    // Pasted or emptied text: leaving the edit puts "0" in its place.
    for (QLineEdit* edit :
         {w.txtDisconnect, w.txtIdleDisconnect, w.txtConnectSpeed, w.txtDisconnectExceedCost}) {
        edit->setFocus();
        // setText gets past the filter on typed keys, as pasting would. "1,2,3" consists of
        // permitted characters yet is no number, so it tests the check of the whole text, while
        // the other edits are tested with nothing in them.
        edit->setText(edit == w.txtDisconnectExceedCost ? "1,2,3" : "");
        w.chkDisconnectAfterMinimumPeriod->setFocus();
        EXPECT_EQ(edit->text().toStdString(), "0") << edit->objectName().toStdString();
    }
    // The counterpart to the loop: a proper number with a comma must survive leaving the edit,
    // neither zeroed nor rewritten with a point.
    w.txtDisconnectExceedCost->setText("7,25");
    w.txtDisconnectExceedCost->setFocus();
    w.chkDisconnectAfterMinimumPeriod->setFocus();
    EXPECT_EQ(w.txtDisconnectExceedCost->text().toStdString(), "7,25");
}

TEST_F(OptionsTest, LongerStoredNumbersAreShownWholeAndWrittenBack)
{
    // A number beyond its edit's room is out of its range and reads as its default; one that
    // fits the range but not the edit's width is shown whole.
    start("Auto_Disconnect=123456\nAuto_Disconnect_Exceed_Cost=1234.56789\n");
    TfrmConfiguration& w = open();
    EXPECT_EQ(w.txtDisconnect->text().toStdString(), "0");
    EXPECT_EQ(w.txtDisconnectExceedCost->text().toStdString(), "1234.56789");
    // OK writes back what the edits show, even without an edit by the user. The out-of-range
    // 123456 is thereby replaced by 0 in the file, while 1234.56789 keeps all its decimals.
    clickOK();
    EXPECT_EQ(stored("Auto_Disconnect"), "0");
    EXPECT_EQ(stored("Auto_Disconnect_Exceed_Cost"), "1234.56789");
}

TEST_F(OptionsTest, StoredIndexesOutsideTheItemsShowAndStoreTheDefaults)
{
    // The indexes lie below the first item or past the last. Applications_Delay=30 is just one too
    // high, since 29 is accepted in the edit test, and the same goes for 6 decimal places against
    // 5. Several defaults are not 0, so falling back to the first item would not pass.
    start(
        "Show_Digital_Display=7\nNumber_Of_Characters=-1\nApplications_Delay=30\nIntelligent_Display=9\n"
        "Sound_Event_WhenConnected=4\nDefault_Menu=7\nData_Log=3\nStalled_Delay=-2\nDecimal_Places_DTR=6\n");
    TfrmConfiguration& w = open();
    // The setting holds the position in the list and not the number shown: the item reading "9
    // (default)" is stored as 3.
    EXPECT_EQ(w.cboNumberOfCharacters->currentText().toStdString(), "9 (default)");
    clickOK();
    const std::pair<const char*, const char*> expected[] = {
        {"Show_Digital_Display", "0"},
        {"Number_Of_Characters", "3"},
        {"Applications_Delay", "9"},
        {"Intelligent_Display", "0"},
        {"Sound_Event_WhenConnected", "0"},
        {"Default_Menu", "0"},
        {"Data_Log", "2"},
        {"Stalled_Delay", "1"},
        {"Decimal_Places_DTR", "0"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(stored(name), text) << name;
}

TEST_F(OptionsTest, WithoutDialUpStatisticsTheRateAndDataAreOffAndGreyed)
{
    // Set before the window opens, because the state of the controls is checked right after
    // opening. Both settings are stored as 1, so the test shows that missing statistics override
    // what the file says.
    env.dialUp.statistics = false;
    start("Show_DTR=1\nShow_Data_Transferred=1\n");
    TfrmConfiguration& w = open();
    for (QWidget* c : std::initializer_list<QWidget*>{w.chkShowDTR, w.chkShowDataTransferred, w.cboDataLog,
                                                      w.cboDTR, w.lblDTRData, w.lblDataLog})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w.chkShowDTR->isChecked());
    EXPECT_FALSE(w.chkShowDataTransferred->isChecked());
    // The greyed boxes are still written, as unticked. Pressing OK on a system without the
    // statistics therefore replaces a stored 1 by 0 in both settings.
    clickOK();
    EXPECT_EQ(stored("Show_DTR"), "0");
    EXPECT_EQ(stored("Show_Data_Transferred"), "0");
}

TEST_F(OptionsTest, AlternativeDetectorIsShownGreyedAndWrittenBack)
{
    // Both values are tried because one of them must equal the default, and with that one alone a
    // setting that was ignored and reset would go unnoticed. The user cannot change the box, but
    // OK must not lose its state.
    for (const char* value : {"1", "0"}) {
        start(std::string("Alternative_Detector=") + value + "\n");
        TfrmConfiguration& w = open();
        EXPECT_FALSE(w.chkAlternativeDetector->isEnabled());
        EXPECT_EQ(w.chkAlternativeDetector->isChecked(), std::string(value) == "1");
        clickOK();
        EXPECT_EQ(stored("Alternative_Detector"), value);
    }
}

// The smallest size, index 0, forces the shape to index 0 and greys its list and label. Choosing a
// larger size frees them again but does not bring back the shape of 1 that was stored before.
TEST_F(OptionsTest, SmallCharactersAreAlwaysSquare)
{
    start("Character_Shape=1\n");
    TfrmConfiguration& w = open();
    w.cboCharacterSize->setCurrentIndex(0);
    EXPECT_EQ(w.cboCharacterShape->currentIndex(), 0);
    EXPECT_FALSE(w.cboCharacterShape->isEnabled());
    EXPECT_FALSE(w.lblCharacterShape->isEnabled());
    w.cboCharacterSize->setCurrentIndex(2);
    EXPECT_TRUE(w.cboCharacterShape->isEnabled());
    EXPECT_TRUE(w.lblCharacterShape->isEnabled());
    EXPECT_EQ(w.cboCharacterShape->currentIndex(), 0) << "enabling changes no shape";
    w.cboCharacterSize->setCurrentIndex(0);
    clickOK();
    EXPECT_EQ(stored("Character_Size"), "0");
    EXPECT_EQ(stored("Character_Shape"), "0");

    // Stored small: shown square and greyed from the start.
    start("Character_Size=0\nCharacter_Shape=2\n");
    // A new reference is needed: start has freed the window that w refers to, so w must not be
    // used from here on.
    TfrmConfiguration& s = open();
    EXPECT_EQ(s.cboCharacterShape->currentIndex(), 0);
    EXPECT_FALSE(s.cboCharacterShape->isEnabled());
}

// At least one of time, cost, cost per minute and rate has to stay shown. The data transferred
// does not count: with that box alone ticked, the time is still switched on. The rule takes effect
// when the focus leaves the group or when OK is pressed, so boxes can be cleared in any order
// meanwhile.
TEST_F(OptionsTest, LeavingTheShowGroupOrOkKeepsTimeOnWhenNothingElseIs)
{
    start("");
    TfrmConfiguration& w = open();
    showPage(w.groupShow);
    for (QCheckBox* c : {w.chkShowTime, w.chkShowCost, w.chkShowCostPerMinute, w.chkShowDTR})
        c->setChecked(false);
    w.chkShowDataTransferred->setChecked(true);
    w.chkShowDataTransferred->setFocus();
    EXPECT_FALSE(w.chkShowTime->isChecked()) << "inside the group nothing changes";
    // Moves the focus to a control outside the group, which is what sets the rule off. Changing
    // the boxes with setChecked does not move the focus and so does not trigger it.
    w.cboShowDigitalDisplay->setFocus();
    EXPECT_TRUE(w.chkShowTime->isChecked());

    // Enter with the focus still in the group: OK applies the rule itself.
    for (QCheckBox* c : {w.chkShowTime, w.chkShowCost, w.chkShowCostPerMinute, w.chkShowDTR})
        c->setChecked(false);
    // The focus stays in the group up to the key press, so the time that ends up in the file can
    // only have been switched on by the closing itself.
    w.chkShowCost->setFocus();
    QTest::keyClick(w.chkShowCost, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored("Show_Time"), "1");
    EXPECT_EQ(stored("Show_Cost"), "0");
}

// Answering No must untick the box again, and answering Yes must leave it ticked. The first pass
// answers No, the second Yes.
TEST_F(OptionsTest, HideTrayIconAsksWhenSwitchedOn)
{
    for (const bool yes : {false, true}) {
        start("");
        TfrmConfiguration& w = open();
        showPage(w.chkHideTrayIcon);
        env.dialogs.expectMessage(MessageKind::Confirmation, HideTrayQuestion, yes);
        // The click is aimed at the box near the left edge. A check box reacts to its box and
        // label, and the middle of a wide control may lie beyond both.
        QTest::mouseClick(w.chkHideTrayIcon, Qt::LeftButton, {}, QPoint(4, w.chkHideTrayIcon->height() / 2));
        EXPECT_EQ(w.chkHideTrayIcon->isChecked(), yes);
        const auto texts = env.dialogs.messages();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(
            texts.back(),
            "Enabling this option will hide the tray icon causing you to have no access to any KLOM options "
            "whilst you are not connected to your Internet Service Provider.\n\r\n\rAre you sure you want to "
            "enable this option?");
        // Switching it off asks nothing.
        if (yes)
            QTest::mouseClick(w.chkHideTrayIcon, Qt::LeftButton, {},
                              QPoint(4, w.chkHideTrayIcon->height() / 2));
        // Both passes end with 0 in the file: after No the box went back by itself, and after Yes
        // the second click has switched it off again.
        clickOK();
        EXPECT_EQ(stored("Hide_Tray_Icon"), "0");
    }
}

TEST_F(OptionsTest, ColoursChangeMemoryAtOnceAndReachTheFileOnlyOnOk)
{
    start("Color_LED_Time=33023\n");
    TfrmConfiguration& w = open();
    // No colour stands for a dialog that was dismissed, which must leave the setting at 33023.
    env.dialogs.expectColour(std::nullopt);
    w.btnColorTime->click();
    EXPECT_EQ(Settings.Color_LED_Time, 33023);
    // A chosen colour is put into the settings in memory at once, while the window is still open,
    // but the file keeps 33023 unless OK follows.
    env.dialogs.expectColour(0x123456u);
    w.btnColorTime->click();
    EXPECT_EQ(Settings.Color_LED_Time, 0x123456);
    // The swatch is a filled rectangle of 53 by 21 pixels with a black border one pixel wide. The
    // corners checked are the outermost pixels, 0,0 and 52,20, and the first ones inside, 1,1 and
    // 51,19.
    const QImage swatch = w.imgTime->pixmap().toImage();
    EXPECT_EQ(swatch.size(), QSize(53, 21));
    EXPECT_EQ(swatch.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(swatch.pixelColor(52, 20), QColor(Qt::black));
    // The low byte of the number is red and the third byte blue, the reverse of the usual way of
    // writing a colour: 0x123456 has red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(swatch.pixelColor(1, 1), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(swatch.pixelColor(51, 19), QColor(0x56, 0x34, 0x12));
    QTest::mouseClick(w.btnCancel, Qt::LeftButton);
    EXPECT_EQ(stored("Color_LED_Time"), "33023");
    LoadSettings(env.programFolder() + "Logs/password.bin");
    EXPECT_EQ(Settings.Color_LED_Time, 33023) << "the reload brings the stored colour back";

    // Every button edits its own colour; OK stores the decimal texts.
    TfrmConfiguration& o = open();
    // Buttons and setting names are matched by position, so the two arrays must keep the same
    // order.
    QAbstractButton* buttons[] = {o.btnColorIdle, o.btnColorMinimum,      o.btnColorMaximum,
                                  o.btnColorTime, o.btnColorCosts,        o.btnColourCostPerMin,
                                  o.btnColourDTR, o.btnColourTransferred, o.btnColorLights};
    const char* names[] = {"Color_LED_Idle", "Color_LED_Minimum",     "Color_LED_Maximum",
                           "Color_LED_Time", "Color_LED_Costs",       "Color_LED_Cost_Per_Minute",
                           "Color_LED_DTR",  "Color_LED_Transferred", "Color_LED_Lights"};
    // Each button gets a colour of its own, 1000 to 1008, so two buttons that changed each other's
    // setting would show up in the stored numbers.
    for (unsigned i = 0; i < 9; ++i) {
        env.dialogs.expectColour(1000u + i);
        buttons[i]->click();
    }
    clickOK();
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(stored(names[i]), std::to_string(1000 + i)) << names[i];
}

TEST_F(OptionsTest, SensitivityLabelsAndDefaults)
{
    // The position is in milliseconds and the label in seconds: 2000 gives 2.0s and 10000 gives
    // 10.0s. Two decimals are asked for where one would not show the value, as with 250, which
    // gives 0.25s.
    struct Case {
        int position;
        bool twoDecimals;
        const char* uk;
        const char* germany;
    };
    const Case cases[] = {
        {2000, false, "2.0s", "2,0s"}, {500, false, "0.5s", "0,5s"}, {10000, false, "10.0s", "10,0s"},
        {250, true, "0.25s", "0,25s"}, {100, false, "0.1s", "0,1s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmConfiguration::SensitivityText(c.position, c.twoDecimals), c.uk);
    // SensitivityText needs no window and takes the decimal separator at the time of the call, so
    // changing the locale between the two loops is enough.
    env.locale.set(klom::fake::FakeLocale::germany());
    for (const auto& c : cases)
        EXPECT_EQ(TfrmConfiguration::SensitivityText(c.position, c.twoDecimals), c.germany);
    env.locale.set(klom::fake::FakeLocale::uk());

    // Stored intervals outside a bar's range read as their defaults.
    start("Interval_Call_Checker=100000\nInterval_Transmit_Receive=10\n");
    TfrmConfiguration& w = open();
    // The stored 100000 is not cut to the end of the bar but replaced by the default of 2000, and
    // likewise 10 for the transmit and receive interval becomes 250.
    EXPECT_EQ(w.trackCallChecker->value(), 2000);
    EXPECT_EQ(w.lblCallChecker->text().toStdString(), "2.0s");
    EXPECT_EQ(w.lblTransmitReceive->text().toStdString(), "0.25s");
    w.trackDTR->setValue(7500);
    EXPECT_EQ(w.lblDTRSensitivity->text().toStdString(), "7.5s");
    // This bar moves in steps of 50 milliseconds, which is why its label has two decimals.
    EXPECT_EQ(w.trackTransmitReceive->singleStep(), 50);
    EXPECT_EQ(w.trackTransmitReceive->pageStep(), 50);
    EXPECT_EQ(w.trackTransmitReceive->tickInterval(), 50);
    // Defaults moves the bars and their labels but leaves the file alone. The out-of-range 100000
    // is still stored until OK replaces it, as the next checks show.
    w.btnDefaults->click();
    EXPECT_EQ(w.lblCallChecker->text().toStdString(), "2.0s");
    EXPECT_EQ(w.lblAutoHide->text().toStdString(), "0.1s");
    EXPECT_EQ(stored("Interval_Call_Checker"), "100000") << "nothing is stored before OK";
    clickOK();
    const std::pair<const char*, const char*> expected[] = {
        {"Interval_Call_Checker", "2000"},    {"Interval_Calculate_Cost", "2000"},
        {"Interval_Display_Changer", "1500"}, {"Interval_Auto_Window", "500"},
        {"Interval_Auto_Hide", "100"},        {"Interval_DTR", "5000"},
        {"Interval_Transmit_Receive", "250"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(stored(name), text) << name;
}

// The count of showings runs on through both parts, because start does not reset the fake main
// window. The second part expects it to stay at 2.
TEST_F(OptionsTest, TheLcdWindowIsShownDuringACallAndByOkAtAlways)
{
    start("Show_Digital_Display=1\n");
    main.connected = true;
    open();
    EXPECT_EQ(main.lcdShown, 1) << "shown beside the options during a call";
    // Index 0 is "Always". The call is ended before OK, so the second showing has to come from
    // this choice and not from the connection.
    window->cboShowDigitalDisplay->setCurrentIndex(0);
    main.connected = false;
    clickOK();
    EXPECT_EQ(main.lcdShown, 2) << "Always shows it at once, also without a call";

    start("Show_Digital_Display=2\n");
    main.connected = true;
    open();
    EXPECT_EQ(main.lcdShown, 2) << "Never";
    clickOK();
    EXPECT_EQ(main.lcdShown, 2);
}

TEST_F(OptionsTest, SectionsShowTheirOwnPages)
{
    start("");
    TfrmConfiguration& w = open();
    EXPECT_EQ(w.windowTitle().toStdString(), "Options");
    // Describes the state of the pages as one text: the visible tabs joined by "|", then " > " and
    // the current one. A wrong tab, a wrong order and a wrong current page therefore all fail the
    // same comparison.
    auto visibleTabs = [&w] {
        std::string tabs;
        for (int i = 0; i < w.pageConfiguration->count(); ++i)
            if (w.pageConfiguration->isTabVisible(i))
                tabs += (tabs.empty() ? "" : "|") + w.pageConfiguration->tabText(i).toStdString();
        return tabs + " > " + w.pageConfiguration->tabText(w.pageConfiguration->currentIndex()).toStdString();
    };
    EXPECT_EQ(visibleTabs(), "Display|Decimal Places and Colours > Display") << "Display is selected first";
    struct Case {
        const char* section;
        const char* tabs;
    };
    // Display comes last because it is already selected at the start; here it is reached again
    // from another section, which shows that its pages come back. In each case the first visible
    // page must become the current one.
    const Case cases[] = {
        {"Costs", "Costs > Costs"},
        {"Miscellaneous", "General|Disconnect|Sensitivity|Sound > General"},
        {"Auto Windows", "Auto Windows|Options > Auto Windows"},
        {"Applications", "Applications > Applications"},
        {"Display", "Display|Decimal Places and Colours > Display"},
    };
    for (const auto& c : cases) {
        const auto items = w.listvSections->findItems(QString::fromUtf8(c.section), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << c.section;
        // A list receives its mouse events through its viewport, and visualItemRect gives
        // coordinates of that viewport, so the click goes there and not to the list itself.
        QTest::mouseClick(w.listvSections->viewport(), Qt::LeftButton, {},
                          w.listvSections->visualItemRect(items.first()).center());
        EXPECT_EQ(visibleTabs(), c.tabs) << c.section;
    }
    QStringList sections;
    for (int i = 0; i < w.listvSections->count(); ++i)
        sections << w.listvSections->item(i)->text();
    EXPECT_EQ(sections.join("|").toStdString(), "Display|Costs|Auto Windows|Applications|Miscellaneous");
    EXPECT_EQ(w.listvSections->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(w.listvSectionsEditing());
}

TEST_F(OptionsTest, AFailedSaveSaysSoAndKeepsTheWindowOpen)
{
    start("");
    TfrmConfiguration& w = open();
    w.chkBackup->setChecked(false);
    const std::string before = fileText();
    // The disk stays full through the whole of OK: the general settings' save, the list
    // writers' and the store's own retries when their wrappers close all fail.
    env.folders.failSaves = 1000;
    env.dialogs.expectMessage(MessageKind::Error, "The options could not be saved.");
    clickOK();
    // After a failed save the window must stay open with the edit still in it and the file
    // unchanged. Once saving works again, a second OK stores the same edit without the user
    // repeating it.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(fileText(), before);
    env.folders.failSaves = 0;
    clickOK();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored("Backup_Log"), "0");
}

// The writers store the named dial-up entries before "Default"; after a save that failed the
// window stays open, and each row of the list must still select the entry it shows.
TEST_F(OptionsTest, AfterAFailedSaveEachRowStillSelectsItsOwnChargeBand)
{
    // "Default" stands first in this file although the writers put it last. The save attempted by
    // OK therefore has to reorder the entries, which is the situation where rows and entries could
    // come apart.
    start("Number_Of_Costings=2\n[Costing1]\nConnectoid_Name=Default\nChargePerMin=0.01\n"
          "[Costing2]\nConnectoid_Name=ISP One\nChargePerMin=0.02\n");
    open();
    auto* list = find<QTreeWidget>("lstvCostings");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "Default");
    env.folders.failSaves = 1000;
    env.dialogs.expectMessage(MessageKind::Error, "The options could not be saved.");
    clickOK();
    env.folders.failSaves = 0;
    ASSERT_TRUE(window->isVisible());
    // The entries are numbered from 1, so row 0 belongs to entry 1. The check does not ask for a
    // particular order, just that row and entry carry the same name.
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(list->topLevelItem(row)->text(0).toStdString(), CostingEntries[row + 1].Connectoid_Name)
            << "row " << row;
}

TEST_F(OptionsTest, OkErasesListSectionsBeyondTheirCounts)
{
    // The numbers have gaps: there is no Costing2 in front of Costing7 and no AutoWindow1 in front
    // of AutoWindow3. Erasing must not stop at the first number it fails to find.
    start(
        "Number_Of_Costings=1\n[Costing1]\nConnectoid_Name=ISP One\nStartTime=08:00:00\nFinishTime=17:59:59\n"
        "Days=62\nFreeMinutes=0\nChargePerMin=0.0395\n[Costing7]\nConnectoid_Name=Stale\n"
        "Number_Of_AutoWindows=0\n[AutoWindow3]\nWindow_String=Stale\n");
    open();
    clickOK();
    const Values after = fileValues();
    // A section counts as kept as long as one value is left in it. A bare header would not be
    // noticed, since fileValues lists values and not sections.
    auto sectionKept = [&after](const std::string& section) {
        for (const auto& [key, value] : after)
            if (key.first == section)
                return true;
        return false;
    };
    EXPECT_TRUE(sectionKept("Costing1"));
    EXPECT_FALSE(sectionKept("Costing7"));
    EXPECT_FALSE(sectionKept("AutoWindow3"));
    EXPECT_EQ(stored("Number_Of_Costings"), "1");
}

// A removal in the applications list takes the running application's process record along;
// Cancel puts every record back beside its stored application before the settings reload.
TEST_F(OptionsTest, CancelPutsTheApplicationProcessesBackForTheReload)
{
    const std::string apps = "Number_Of_Applications=3\n[Application1]\nFilename=/opt/app1\n"
                             "[Application2]\nFilename=/opt/app2\n[Application3]\nFilename=/opt/app3\n";
    // The first pass leaves by Cancel and the second by OK. The order matters for the list of
    // released processes: nothing here empties it between the passes, and it must still be empty
    // after Cancel.
    for (int way = 0; way < 2; ++way) {
        start(apps);
        // Gives the three applications the process numbers 11, 12 and 13, so each record can be
        // recognised by its number when it moves to another slot.
        for (int i = 1; i <= 3; ++i)
            ApplicationProcesses[i] = {10 + i, 100 + i};
        TfrmConfiguration& w = open();
        QTreeWidget* list = find<QTreeWidget>("lstvApplications");
        ASSERT_EQ(list->topLevelItemCount(), 3);
        list->setCurrentItem(list->topLevelItem(0));
        QTest::mouseClick(find<QPushButton>("btnApplicationRemove"), Qt::LeftButton);
        EXPECT_EQ(ApplicationProcesses[1].pid, 12) << "the records move up with their applications";
        QTest::mouseClick(way == 0 ? w.btnCancel : w.btnOK, Qt::LeftButton);
        // The window is freed before the settings are loaded again, and the reload reads what the
        // closing left in the file. Application and process in the same slot must then still
        // belong together.
        window.reset();
        ResetRegistryCache();
        LoadSettings(env.programFolder() + "Logs/password.bin");
        if (way == 0) {
            for (int i = 1; i <= 3; ++i) {
                EXPECT_EQ(ApplicationEntries[i].Filename, "/opt/app" + std::to_string(i)) << i;
                EXPECT_EQ(ApplicationProcesses[i].pid, 10 + i) << "after Cancel, slot " << i;
            }
            // Cancel undoes the removal, so the process of the first application must not have
            // been let go in the meantime.
            EXPECT_TRUE(env.processes.released.empty());
        } else {
            // After OK the second application has taken slot 1 and its process 12 has come with
            // it. Slot 3 is empty, and process 11 of the removed application is the one released.
            EXPECT_EQ(ApplicationEntries[1].Filename, "/opt/app2");
            EXPECT_EQ(ApplicationProcesses[1].pid, 12) << "after OK";
            EXPECT_EQ(ApplicationProcesses[2].pid, 13) << "after OK";
            EXPECT_TRUE(ApplicationProcesses[3].empty());
            EXPECT_THAT(env.processes.released, ::testing::ElementsAre(11)) << "the removed one is let go";
        }
        // The process records are global and outlive the test's window, so the slots are emptied
        // for the next pass and for later tests.
        for (int i = 1; i <= 10; ++i)
            ApplicationProcesses[i] = {};
    }
}
