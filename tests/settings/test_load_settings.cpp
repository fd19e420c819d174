// LoadSettings: the defaults of a first run, the read rules of each kind of value, the list
// counts, the password keeper's file and the presets.
#include "SettingsTestEnv.h"
#include "untCodepage.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"
#include "untText.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class LoadSettingsTest : public SettingsTestEnv {
protected:
    // The folder name is joined as plain text, so it has to end in a slash already.
    std::string passwordFile() const { return env.programFolder() + "Logs/password.bin"; }
    void load() { LoadSettings(passwordFile()); }
    // Stores values as the windows would, then starts afresh from the file.
    void store(const std::vector<std::tuple<std::string, std::string, std::string>>& values)
    {
        {
            // The writer is closed at the end of this block, before the cache is dropped; the next
            // load then reads what was really stored and not what is still in memory.
            TRegIniFile reg(KLOMRegistryKey);
            for (const auto& [section, name, value] : values)
                reg.WriteString(section, name, value);
        }
        ResetRegistryCache();
    }
    // Counts the used slots from 1 up to the first free one, so entries behind a gap are not
    // counted. The capacity is tested first, which keeps a full table from being read past its
    // end: it simply gives Capacity.
    template <typename Table> static int used(const Table& table)
    {
        int n = 0;
        while (n < Table::Capacity && !SlotKey<typename Table::value_type>::isFree(table[n + 1]))
            ++n;
        return n;
    }
};

// Times are fractions of a day, so a second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;

TEST_F(LoadSettingsTest, AFirstRunGivesEveryDefaultAndTheDefaultListsAndStoresTheVersion)
{
    // Set before the load, because the default of URL_Folder_Location is taken from this folder.
    folders.favorites = "/home/user/Favorites";
    load();
    const typSettings& s = Settings;

    // Each entry is reduced by its default, so that one loop can compare them all with 0:
    // Port_Number is 110 by default and 110 - 110 gives 0. Groups that share the default 0 are
    // joined with a bitwise or, which is 0 only if every member is.
    const std::pair<const char*, std::int32_t> integers[] = {
        {"Window_Left", s.Window_Left},
        {"Window_Top", s.Window_Top},
        {"Intelligent_Display", s.Intelligent_Display},
        {"Data_Log", s.Data_Log - 2},
        {"Data_DTR", s.Data_DTR - 2},
        {"Default_Menu", s.Default_Menu},
        {"Show_Digital_Display", s.Show_Digital_Display},
        {"Number_Of_Characters", s.Number_Of_Characters - 3},
        {"Character_Size", s.Character_Size - 1},
        {"Character_Shape", s.Character_Shape - 2},
        {"Decimal_Places_*", s.Decimal_Places_Charge_Bands | s.Decimal_Places_Log_Statistics |
                                 s.Decimal_Places_Log_Detail | s.Decimal_Places_Display |
                                 s.Decimal_Places_Cost_Per_Minute | s.Decimal_Places_DTR |
                                 s.Decimal_Places_Data_Transferred},
        {"Sound_Event_*", s.Sound_Event_WhenConnected | s.Sound_Event_WhenDisconnect |
                              s.Sound_Event_AtMinimumCharge | s.Sound_Event_AutoWindowProcessed |
                              s.Sound_Event_AtMaximumCharge | s.Sound_Event_AtAutoDisconnectStart |
                              s.Sound_Event_NewMailNotification},
        {"Repeat_Ping", s.Repeat_Ping - 4},
        {"Time_Out", s.Time_Out - 1},
        {"Additional_Lines", s.Additional_Lines},
        {"Port_Number", s.Port_Number - 110},
        {"Proxy_Port", s.Proxy_Port},
        {"Simultaneous_Connections", s.Simultaneous_Connections},
        {"Web_Notify_Retries", s.Web_Notify_Retries - 3},
        {"Web_Notify_Time_Out", s.Web_Notify_Time_Out - 1},
        {"Web_Notify_Page_Size_Margin", s.Web_Notify_Page_Size_Margin - 1},
        {"Standard_Delay", s.Standard_Delay - 1},
        {"Stalled_Delay", s.Stalled_Delay - 1},
        {"Applications_Delay", s.Applications_Delay - 9},
        {"Operation_After_*", s.Operation_After_Auto_Disconnecting | s.Operation_After_Disconnecting},
        {"Auto_Disconnect", s.Auto_Disconnect},
        {"Auto_Idle_Disconnect", s.Auto_Idle_Disconnect - 5},
        {"Auto_Disconnect_Connect_Speed", s.Auto_Disconnect_Connect_Speed},
        {"Interval_Call_Checker", s.Interval_Call_Checker - 2000},
        {"Interval_Calculate_Cost", s.Interval_Calculate_Cost - 2000},
        {"Interval_Display_Changer", s.Interval_Display_Changer - 1500},
        {"Interval_Auto_Window", s.Interval_Auto_Window - 500},
        {"Interval_Auto_Hide", s.Interval_Auto_Hide - 100},
        {"Interval_DTR", s.Interval_DTR - 5000},
        {"Interval_Transmit_Receive", s.Interval_Transmit_Receive - 250},
    };
    for (const auto& [name, offDefault] : integers)
        EXPECT_EQ(offDefault, 0) << name;

    // The switches are listed by their default, so a new one belongs in this list or in the next,
    // and its name is printed when it fails.
    const std::pair<const char*, bool> trueByDefault[] = {
        {"Show_Time", s.Show_Time},
        {"Show_Cost", s.Show_Cost},
        {"Show_DTR", s.Show_DTR},
        {"Show_Data_Transferred", s.Show_Data_Transferred},
        {"Indicate_Minimum_Charge", s.Indicate_Minimum_Charge},
        {"Indicate_Maximum_Charge", s.Indicate_Maximum_Charge},
        {"Show_Always_Company", s.Show_Always_Company},
        {"Show_Always_Comments", s.Show_Always_Comments},
        {"Web_Notify_Page_Size_Changes", s.Web_Notify_Page_Size_Changes},
        {"Web_Notify_Last_Updated_Changes", s.Web_Notify_Last_Updated_Changes},
        {"Backup_Log", s.Backup_Log},
        {"Compact_Call_Log", s.Compact_Call_Log},
        {"Enable_TransmitReceive", s.Enable_TransmitReceive},
    };
    for (const auto& [name, value] : trueByDefault)
        EXPECT_TRUE(value) << name;
    const std::pair<const char*, bool> falseByDefault[] = {
        {"Show_CostPerMinute", s.Show_CostPerMinute},
        {"Show_Cost_Including_Discount", s.Show_Cost_Including_Discount},
        {"Hide_Tray_Icon", s.Hide_Tray_Icon},
        {"Check_At_Startup", s.Check_At_Startup},
        {"Execute_Mail_Application", s.Execute_Mail_Application},
        {"Show_Always_Username", s.Show_Always_Username},
        {"Show_Always_Password", s.Show_Always_Password},
        {"Recurse_Frame_Pages", s.Recurse_Frame_Pages},
        {"Use_Last_Updated_Only", s.Use_Last_Updated_Only},
        {"Flash_Icon_Minimum", s.Flash_Icon_Minimum},
        {"Flash_Icon_Maximum", s.Flash_Icon_Maximum},
        {"Check_For_Updates", s.Check_For_Updates},
        {"Disable_AutoWindows", s.Disable_AutoWindows},
        {"Close_Stalled_Windows", s.Close_Stalled_Windows},
        {"Adjust_Display_After_Resolution_Change", s.Adjust_Display_After_Resolution_Change},
        {"Adjust_Intelligence_After_Resolution_Change", s.Adjust_Intelligence_After_Resolution_Change},
        {"Alternative_Detector", s.Alternative_Detector},
        {"Auto_Disconnect_Free_Minutes", s.Auto_Disconnect_Free_Minutes},
        {"Auto_Disconnect_Minimum_Period", s.Auto_Disconnect_Minimum_Period},
    };
    for (const auto& [name, value] : falseByDefault)
        EXPECT_FALSE(value) << name;

    const std::pair<typColour, typColour> colours[] = {
        {s.Color_LED_Idle, 16777215}, {s.Color_LED_Minimum, 16777088},
        {s.Color_LED_Maximum, 65280}, {s.Color_LED_Time, 33023},
        {s.Color_LED_Costs, 8454143}, {s.Color_LED_Cost_Per_Minute, 16744703},
        {s.Color_LED_DTR, 12632256},  {s.Color_LED_Transferred, 16744576},
        {s.Color_LED_Lights, 65280},
    };
    for (const auto& [value, expected] : colours)
        EXPECT_EQ(value, expected);

    EXPECT_EQ(s.Auto_Disconnect_Exceed_Cost, 0.0);
    // The default is one day ahead of the clock. The tolerance of a second allows for the rounding
    // of a stored or converted time.
    EXPECT_NEAR(s.Auto_At_Disconnect, env.clock.now() + 1.0, kSecond);
    EXPECT_EQ(s.URL_Folder_Location, "/home/user/Favorites");
    for (const std::string* text : {&s.Password, &s.Mail_Application_Parameters, &s.Mail_Application,
                                    &s.Proxy, &s.Proxy_UserName, &s.Proxy_Password})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(s.Version, "0.62 (BETA)");

    // These lists have no built-in entries and stay empty when no count is stored, unlike the
    // finger, ping, browser and stalled title lists checked after them.
    EXPECT_EQ(used(CostingEntries), 0);
    EXPECT_EQ(used(FurtherDetailEntries), 0);
    EXPECT_EQ(used(ApplicationEntries), 0);
    EXPECT_EQ(used(AutoWindowEntries), 0);
    EXPECT_EQ(used(POP3Entries), 0);
    EXPECT_EQ(used(AutoExcludes), 0);
    EXPECT_EQ(used(ExcludeURLs), 0);
    EXPECT_EQ(used(PasswordEntries), 0);
    ASSERT_EQ(used(FingerEntries), 3);
    EXPECT_EQ(FingerEntries[1].Host, "report@" + DefaultGatewayHost);
    EXPECT_TRUE(FingerEntries[1].DefaultItem);
    EXPECT_EQ(FingerEntries[3].Description, "Message Of The Day");
    ASSERT_EQ(used(PingEntries), 1);
    EXPECT_EQ(PingEntries[1].Host, DefaultGatewayHost);
    EXPECT_EQ(PingEntries[1].Description, "Gateway");
    EXPECT_EQ(used(BrowserTitles), 2);
    EXPECT_EQ(BrowserTitles[2], "Netscape");
    EXPECT_EQ(used(StalledTitles), 2);
    EXPECT_EQ(StalledTitles[1], "Microsoft Internet Explorer");

    // Stored at once: the key exists with its Version after the first run.
    EXPECT_EQ(readFile(settingsFile()), "Version=0.62 (BETA)\n");
}

// One stored text and what four settings must make of it, since each kind of setting treats a bad
// text in its own way.
struct ValueRuleCase {
    const char* stored; // nullptr: absent
    std::int32_t portNumber, autoIdle, autoDisconnect;
    bool showTime;
};

TEST_F(LoadSettingsTest, IntegerBooleanAndValidatedValuesFollowTheirReadRules)
{
    // The port falls back to 110 for anything but a whole number. The idle limit reads text that
    // is no number as 0, yet a fraction such as 2.5 or 1,5 as its default 5. The switch is off
    // only for 0: empty or unreadable text leaves it on.
    const ValueRuleCase cases[] = {
        {nullptr, 110, 5, 0, true}, {"", 110, 0, 0, true}, {"abc", 110, 0, 0, true}, {"2.5", 110, 5, 0, true},
        {"1,5", 110, 5, 0, true},   {"7", 7, 7, 7, true},  {"0", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        // The key is deleted and the cache dropped in every pass, or the values of the previous
        // case would still be found, above all in the case where nothing is stored.
        DeleteRegistryKey(KLOMRegistryKey);
        ResetRegistryCache();
        if (c.stored)
            store({{"", "Port_Number", c.stored},
                   {"", "Auto_Idle_Disconnect", c.stored},
                   {"", "Auto_Disconnect", c.stored},
                   {"", "Show_Time", c.stored}});
        load();
        EXPECT_EQ(Settings.Port_Number, c.portNumber);
        EXPECT_EQ(Settings.Auto_Idle_Disconnect, c.autoIdle);
        EXPECT_EQ(Settings.Auto_Disconnect, c.autoDisconnect);
        EXPECT_EQ(Settings.Show_Time, c.showTime);
    }
}

TEST_F(LoadSettingsTest, EveryNumberOutsideTheRangeOfItsMeaningReadsAsItsDefault)
{
    // Each number at both ends of its range, one beyond either end and at the extremes of
    // 32 bits: the arithmetic built on them (window sizes, timer intervals, delays) never
    // overflows, and no timer is switched off by a hand edit.
    struct Range {
        // The name of the value in the settings file, which is also shown when a probe fails.
        const char* name;
        // A pointer to the member lets one loop store a value by its name and check the matching
        // field of Settings.
        std::int32_t typSettings::*field;
        // Both limits are allowed values themselves; a value beyond them becomes def and is not
        // moved to the nearest limit.
        std::int32_t def, lowest, highest;
    } ranges[] = {
        {"Window_Left", &typSettings::Window_Left, 0, -32768, 32767},
        {"Window_Top", &typSettings::Window_Top, 0, -32768, 32767},
        {"Intelligent_Display", &typSettings::Intelligent_Display, 0, 0, 6},
        {"Data_Log", &typSettings::Data_Log, 2, 0, 2},
        {"Data_DTR", &typSettings::Data_DTR, 2, 0, 2},
        {"Default_Menu", &typSettings::Default_Menu, 0, 0, 6},
        {"Show_Digital_Display", &typSettings::Show_Digital_Display, 0, 0, 2},
        {"Number_Of_Characters", &typSettings::Number_Of_Characters, 3, 0, 6},
        {"Character_Size", &typSettings::Character_Size, 1, 0, 2},
        {"Character_Shape", &typSettings::Character_Shape, 2, 0, 2},
        {"Decimal_Places_Charge_Bands", &typSettings::Decimal_Places_Charge_Bands, 0, 0, 5},
        {"Decimal_Places_Log_Statistics", &typSettings::Decimal_Places_Log_Statistics, 0, 0, 5},
        {"Decimal_Places_Log_Detail", &typSettings::Decimal_Places_Log_Detail, 0, 0, 5},
        {"Decimal_Places_Display", &typSettings::Decimal_Places_Display, 0, 0, 5},
        {"Decimal_Places_Cost_Per_Minute", &typSettings::Decimal_Places_Cost_Per_Minute, 0, 0, 5},
        {"Decimal_Places_DTR", &typSettings::Decimal_Places_DTR, 0, 0, 5},
        {"Decimal_Places_Data_Transferred", &typSettings::Decimal_Places_Data_Transferred, 0, 0, 5},
        {"Sound_Event_WhenConnected", &typSettings::Sound_Event_WhenConnected, 0, 0, 3},
        {"Sound_Event_WhenDisconnect", &typSettings::Sound_Event_WhenDisconnect, 0, 0, 3},
        {"Sound_Event_AtMinimumCharge", &typSettings::Sound_Event_AtMinimumCharge, 0, 0, 3},
        {"Sound_Event_AutoWindowProcessed", &typSettings::Sound_Event_AutoWindowProcessed, 0, 0, 3},
        {"Sound_Event_AtMaximumCharge", &typSettings::Sound_Event_AtMaximumCharge, 0, 0, 3},
        {"Sound_Event_AtAutoDisconnectStart", &typSettings::Sound_Event_AtAutoDisconnectStart, 0, 0, 3},
        {"Sound_Event_NewMailNotification", &typSettings::Sound_Event_NewMailNotification, 0, 0, 3},
        {"Repeat_Ping", &typSettings::Repeat_Ping, 4, 0, 5},
        {"Time_Out", &typSettings::Time_Out, 1, 0, 5},
        {"Additional_Lines", &typSettings::Additional_Lines, 0, 0, 5},
        {"Port_Number", &typSettings::Port_Number, 110, 0, 65535},
        {"Proxy_Port", &typSettings::Proxy_Port, 0, 0, 65535},
        {"Simultaneous_Connections", &typSettings::Simultaneous_Connections, 0, 0, 9},
        {"Web_Notify_Retries", &typSettings::Web_Notify_Retries, 3, 0, 5},
        {"Web_Notify_Time_Out", &typSettings::Web_Notify_Time_Out, 1, 0, 5},
        {"Web_Notify_Page_Size_Margin", &typSettings::Web_Notify_Page_Size_Margin, 1, 0, 10},
        {"Standard_Delay", &typSettings::Standard_Delay, 1, 0, 6},
        {"Stalled_Delay", &typSettings::Stalled_Delay, 1, 0, 3},
        {"Applications_Delay", &typSettings::Applications_Delay, 9, 0, 29},
        {"Operation_After_Auto_Disconnecting", &typSettings::Operation_After_Auto_Disconnecting, 0, 0, 2},
        {"Operation_After_Disconnecting", &typSettings::Operation_After_Disconnecting, 0, 0, 2},
        {"Auto_Disconnect", &typSettings::Auto_Disconnect, 0, 0, 9999},
        {"Auto_Idle_Disconnect", &typSettings::Auto_Idle_Disconnect, 5, 0, 9999},
        {"Auto_Disconnect_Connect_Speed", &typSettings::Auto_Disconnect_Connect_Speed, 0, 0, 99999999},
        {"Interval_Call_Checker", &typSettings::Interval_Call_Checker, 2000, 500, 5000},
        {"Interval_Calculate_Cost", &typSettings::Interval_Calculate_Cost, 2000, 500, 5000},
        {"Interval_Display_Changer", &typSettings::Interval_Display_Changer, 1500, 500, 5000},
        {"Interval_Auto_Window", &typSettings::Interval_Auto_Window, 500, 250, 2500},
        {"Interval_Auto_Hide", &typSettings::Interval_Auto_Hide, 100, 50, 500},
        {"Interval_DTR", &typSettings::Interval_DTR, 5000, 500, 10000},
        {"Interval_Transmit_Receive", &typSettings::Interval_Transmit_Receive, 250, 100, 1000},
    };
    const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    const std::int32_t smallest = std::numeric_limits<std::int32_t>::min();
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.name);
        // For Interval_Auto_Hide, 50 and 500 are kept, while 49 and 501 give the default 100, as
        // do the two extremes of 32 bits. The steps beyond the limits are computed in 64 bits, so
        // they cannot overflow whatever range is entered in the table.
        const std::pair<std::int64_t, std::int32_t> probes[] = {
            {r.lowest, r.lowest},
            {r.highest, r.highest},
            {std::int64_t(r.lowest) - 1, r.def},
            {std::int64_t(r.highest) + 1, r.def},
            {largest, r.def},
            {smallest, r.def},
        };
        for (const auto& [stored, expected] : probes) {
            SCOPED_TRACE(stored);
            // Each probe starts from an empty key, so the value read can come only from this probe
            // or from the default.
            DeleteRegistryKey(KLOMRegistryKey);
            ResetRegistryCache();
            store({{"", r.name, std::to_string(stored)}});
            load();
            EXPECT_EQ(Settings.*(r.field), expected);
        }
    }
    // Every numeric field of the record is in the table.
    EXPECT_EQ(std::size(ranges), 48u);

    // The cost limit: a negative amount is no limit.
    store({{"", "Auto_Disconnect_Exceed_Cost", "-5"}});
    load();
    EXPECT_EQ(Settings.Auto_Disconnect_Exceed_Cost, 0.0);
}

TEST_F(LoadSettingsTest, DependentSettingsAreForced)
{
    // Shape 2 is within its range by itself; it is the size 0 stored with it that forces the shape
    // to 0.
    store({{"", "Character_Size", "0"},
           {"", "Character_Shape", "2"},
           {"", "Show_DTR", "1"},
           {"", "Show_Data_Transferred", "1"}});
    // Without connection statistics there is nothing to show for these two displays, so both are
    // switched off although the file says 1. The flag is read during the load and has to be set
    // before it.
    env.dialUp.statistics = false;
    load();
    EXPECT_EQ(Settings.Character_Shape, 0);
    EXPECT_FALSE(Settings.Show_DTR);
    EXPECT_FALSE(Settings.Show_Data_Transferred);

    // Nothing is stored in between, so the switches coming back shows that the forced values were
    // not written over the stored ones.
    env.dialUp.statistics = true;
    load();
    EXPECT_TRUE(Settings.Show_DTR);
    EXPECT_TRUE(Settings.Show_Data_Transferred);
}

TEST_F(LoadSettingsTest, TextsStoredWithoutATestReadTolerantlyAndFallBackToTheirDefaults)
{
    // Each text meets one rule: "abc" is no number and 4294967296 is 2 to the power of 32, too
    // large for 32 bits, so both colours take their defaults; "65280,7" loses its fraction and is
    // not rounded up to 65281. Amounts accept a comma, and dates and times accept other
    // separators.
    store({{"", "Color_LED_Idle", "255"},
           {"", "Color_LED_Time", "abc"},
           {"", "Color_LED_Costs", "4294967296"},
           {"", "Color_LED_DTR", "65280,7"},
           {"", "Auto_Disconnect_Exceed_Cost", "2,75"},
           {"", "Auto_At_Disconnect", "02.06.01 13-30-15"},
           {"", "Number_Of_Costings", "3"},
           {"Costing1", "StartTime", "08.30.00"},
           {"Costing1", "FinishTime", "17:59:59"},
           {"Costing2", "StartTime", "tea time"},
           {"Costing2", "FinishTime", ""},
           {"Costing3", "StartTime", "25:00:00"}});
    load();
    EXPECT_EQ(Settings.Color_LED_Idle, 255);
    EXPECT_EQ(Settings.Color_LED_Time, 33023);
    EXPECT_EQ(Settings.Color_LED_Costs, 8454143);
    EXPECT_EQ(Settings.Color_LED_DTR, 65280);
    EXPECT_DOUBLE_EQ(Settings.Auto_Disconnect_Exceed_Cost, 2.75);
    // The text is read with the day first and a two-digit year: 02.06.01 is 2 June 2001. The
    // dashes in the time count as separators.
    EXPECT_NEAR(Settings.Auto_At_Disconnect, EncodeDate(2001, 6, 2) + EncodeTime(13, 30, 15, 0), 1e-9);
    EXPECT_NEAR(CostingEntries[1].StartTime, EncodeTime(8, 30, 0, 0), 1e-9);
    EXPECT_NEAR(CostingEntries[1].FinishTime, EncodeTime(17, 59, 59, 0), 1e-9);
    // Words, an empty text and an hour beyond the day all give 0, which is midnight, and do not
    // stop the load.
    EXPECT_EQ(CostingEntries[2].StartTime, 0.0);
    EXPECT_EQ(CostingEntries[2].FinishTime, 0.0);
    EXPECT_EQ(CostingEntries[3].StartTime, 0.0);

    // These replace only the two values named; the rest of the file stays. An unreadable date
    // gives the same day-ahead default as a missing one, and an unreadable amount means no limit.
    store({{"", "Auto_At_Disconnect", "never"}, {"", "Auto_Disconnect_Exceed_Cost", "lots"}});
    load();
    EXPECT_NEAR(Settings.Auto_At_Disconnect, env.clock.now() + 1.0, kSecond);
    EXPECT_EQ(Settings.Auto_Disconnect_Exceed_Cost, 0.0);
}

TEST_F(LoadSettingsTest, ListCountsReadWhatTheySayUpToTheTablesRoom)
{
    // 0 with a stale section: the built-in entries.
    store({{"", "Number_Of_Fingers", "0"},
           {"Finger1", "Host", "stale@host"},
           {"", "Number_Of_Browsers", "-1"},
           {"Browser", "Title1", "Opera"},
           {"", "Number_Of_Excludes", "101"},
           {"", "Number_Of_Pings", "11"}});
    {
        // One entry more than the table can hold is really stored, 101 addresses for 100 slots and
        // 11 hosts for 10, so that a read beyond the room would have something to fetch.
        TRegIniFile reg(KLOMRegistryKey);
        for (int i = 1; i <= 101; ++i)
            reg.WriteString("Exclude", "URL" + IntToStr(i), "http://site" + IntToStr(i) + "/");
        for (int i = 1; i <= 11; ++i)
            reg.WriteString("Ping" + IntToStr(i), "Host", "host" + IntToStr(i));
    }
    ResetRegistryCache();
    load();
    // A count of 0 reads the same as no count at all: the stored Finger1 is ignored and the three
    // built-in entries appear.
    EXPECT_EQ(used(FingerEntries), 3);
    EXPECT_EQ(FingerEntries[1].Host, "report@" + DefaultGatewayHost);
    // A negative count reads nothing, not even the built-in titles.
    EXPECT_EQ(used(BrowserTitles), 0);
    // Above the room: the table is filled and nothing is written past it.
    EXPECT_EQ(used(ExcludeURLs), 100);
    // The last slot holds the entry of its own number, so the surplus one neither replaced it nor
    // moved the others.
    EXPECT_EQ(ExcludeURLs[100], "http://site100/");
    EXPECT_EQ(used(PingEntries), 10);
    EXPECT_EQ(PingEntries[10].Host, "host10");
}

TEST_F(LoadSettingsTest, ListEntriesReadTheirValuesWithDefaultsForTheMissingOnes)
{
    // Costing2 has no section at all and Costing3 only an unreadable charge, so both show the
    // defaults within a count of 3. The value name Contraints has to keep this spelling: it is the
    // one that reaches the Constraints field. The mail password contains an equals sign, a
    // semicolon and a letter outside ASCII, to show that it survives the file after scrambling.
    store({{"", "Number_Of_Costings", "3"},
           {"Costing1", "Connectoid_Name", "ISP One"},
           {"Costing1", "StartTime", "08:00:00"},
           {"Costing1", "FinishTime", "17:59:59"},
           {"Costing1", "Days", "62"},
           {"Costing1", "FreeMinutes", "10"},
           {"Costing1", "ChargePerMin", "0,0395"},
           {"Costing3", "ChargePerMin", "cheap"},
           {"", "Number_Of_AutoWindows", "1"},
           {"AutoWindow1", "Window_String", "Sponsor"},
           {"AutoWindow1", "Contraints", "4"},
           {"", "Number_Of_POP3", "1"},
           {"POP3"
            "1",
            "Server", "pop.example.net"},
           {"POP3"
            "1",
            "Password", ScrambleText("p=ss;w\xC3\xB6rd")},
           {"POP3"
            "1",
            "Include_In_Startup_Check", "1"},
           {"", "Password", ScrambleText("master")},
           {"", "Proxy_Password", ScrambleText("proxy")},
           {"", "Number_Of_Costing_Further_Details", "1"},
           {"", "Number_Of_Auto_Excludes", "2"},
           {"AutoExclude", "Entry1", "\\links\\"}});
    load();
    EXPECT_EQ(CostingEntries[1].Connectoid_Name, "ISP One");
    EXPECT_EQ(CostingEntries[1].Days, 62);
    EXPECT_EQ(CostingEntries[1].FreeMinutes, 10);
    EXPECT_DOUBLE_EQ(CostingEntries[1].ChargePerMin, 0.0395);
    // A band read wholly from defaults is used and never matches.
    EXPECT_EQ(CostingEntries[2].Connectoid_Name, "Default");
    // With no days set the band applies on no day, although its name is filled in.
    EXPECT_EQ(CostingEntries[2].Days, 0);
    EXPECT_EQ(CostingEntries[2].ChargePerMin, 0.0);
    EXPECT_EQ(CostingEntries[3].ChargePerMin, 0.0);
    // The default name is what keeps bands 2 and 3 from reading as free, so all three count as
    // used.
    EXPECT_EQ(used(CostingEntries), 3);
    EXPECT_EQ(AutoWindowEntries[1].Operation, -1); // absent Operation: the slot reads free
    EXPECT_EQ(AutoWindowEntries[1].Constraints, 4);
    // Passwords are stored scrambled and are plain text in memory after the load.
    EXPECT_EQ(POP3Entries[1].Password, "p=ss;w\xC3\xB6rd");
    EXPECT_TRUE(POP3Entries[1].Include_In_Startup_Check);
    EXPECT_EQ(Settings.Password, "master");
    EXPECT_EQ(Settings.Proxy_Password, "proxy");
    // Only the count was stored for this list, so both the option and its value are defaults.
    EXPECT_EQ(FurtherDetailEntries[1].Option, "Minimum Charge");
    EXPECT_EQ(FurtherDetailEntries[1].Value, "0");
    EXPECT_EQ(AutoExcludes[1], "\\links\\");
    // The second exclude was counted but never stored, and is read as an empty text.
    EXPECT_EQ(AutoExcludes[2], "");
}

TEST_F(LoadSettingsTest, ChargesReadWithEitherDecimalMarkUnderACommaLocale)
{
    // In this locale the comma is the decimal mark. The locale must be in place before the load,
    // which has to read a file written under either convention alike.
    env.locale.set(klom::fake::FakeLocale::germany());
    store({{"", "Number_Of_Costings", "2"},
           {"Costing1", "ChargePerMin", "0,0395"},
           {"Costing1", "StartTime", "08:00:00"},
           {"Costing2", "ChargePerMin", "0.0395"}});
    load();
    EXPECT_DOUBLE_EQ(CostingEntries[1].ChargePerMin, 0.0395);
    EXPECT_DOUBLE_EQ(CostingEntries[2].ChargePerMin, 0.0395);
    // Eight o'clock is 8/24 of a day; the colons are understood although the locale has changed.
    EXPECT_NEAR(CostingEntries[1].StartTime, 8.0 / 24, 1e-9);
}

TEST_F(LoadSettingsTest, AReloadDropsUnsavedEditsButKeepsTheProcessesStartedForTheCall)
{
    load();
    // Changed in memory only, so the next load has to empty the slot again.
    POP3Entries[1].Server = "unsaved.example.net";
    // A process record is not a setting and exists nowhere in the file. If a reload cleared it,
    // the application started for the call could no longer be reached through it.
    ApplicationProcesses[2] = klom::platform::ProcessRecord{4242, 17};
    load();
    EXPECT_EQ(used(POP3Entries), 0);
    EXPECT_EQ(ApplicationProcesses[2].pid, 4242);
}

// ---- The password keeper's file ----

std::string field(const std::string& bytes, std::size_t room, int lengthByte = -1)
{
    // Builds a text field as the file holds it: one length byte, the bytes, then zeros up to the
    // room. For "c" with a room of 50 that is 1, the letter and 49 zeros, 51 bytes in all. The
    // text must not be longer than the room, as the unsigned difference below would wrap round. A
    // lengthByte of 0 or more replaces the true length, to build damaged fields.
    std::string out(1, static_cast<char>(lengthByte < 0 ? bytes.size() : lengthByte));
    out += bytes;
    out.append(room - bytes.size(), '\0');
    return out;
}

std::string scrambledBytes(const std::string& plain)
{
    // Scrambling comes first and the conversion to code page 1252 second, so the file holds one
    // byte for a character that takes two in UTF-8.
    return Utf8ToCp1252(ScrambleText(plain));
}

std::string passwordRecord(const std::string& company, const std::string& user, const std::string& password,
                           const std::string& comments)
{
    // The fields take 41 + 41 + 41 + 51 = 174 bytes and start at 0, 41, 82 and 123. Only the user
    // name and the password are scrambled. The company and the comments go in as they are, so
    // callers here pass plain ASCII.
    return field(company, 40) + field(scrambledBytes(user), 40) + field(scrambledBytes(password), 40) +
           field(comments, 50);
}

TEST_F(LoadSettingsTest, ThePasswordFileIsReadRecordByRecordAndUnscrambled)
{
    std::string file;
    // Every record gets texts of its own, so a reader that loses its place by even one byte shows
    // up in the second or third.
    for (int i = 1; i <= 3; ++i)
        file +=
            passwordRecord("Company" + IntToStr(i), "user" + IntToStr(i), "pw\xC3\xA9" + IntToStr(i), "note");
    file += std::string(100, 'x'); // a torn last record
    writeFile(passwordFile(), file);
    load();
    // The 100 bytes at the end are fewer than the 174 of a record and must not become a fourth
    // entry.
    ASSERT_EQ(used(PasswordEntries), 3);
    EXPECT_EQ(PasswordEntries[2].Company, "Company2");
    EXPECT_EQ(PasswordEntries[2].UserName, "user2");
    EXPECT_EQ(PasswordEntries[2].Password, "pw\xC3\xA9"
                                           "2");
    EXPECT_EQ(PasswordEntries[3].Comments, "note");

    // A missing file is no error: the load succeeds and leaves the table empty instead of keeping
    // the entries read before.
    std::filesystem::remove(passwordFile());
    load();
    EXPECT_EQ(used(PasswordEntries), 0);
}

TEST_F(LoadSettingsTest, APasswordFileBeyondTheTableOrWithBadLengthsStaysWithinItsRoom)
{
    std::string file;
    // Thirty records for a table of 25 slots; the last five have to be left out.
    for (int i = 1; i <= 30; ++i)
        file += passwordRecord("C" + IntToStr(i), "u", "p", "");
    // Record 1 claims 255 characters of company: clamped to its 40.
    file[0] = static_cast<char>(255);
    // This fills the whole room of the company, bytes 1 to 40, and stops short of byte 41, the
    // length of the user name. Had the reader followed the claimed 255, the fields after it would
    // have been misread; the user name "u" shows that they keep their fixed places.
    std::fill(file.begin() + 1, file.begin() + 41, 'A');
    writeFile(passwordFile(), file);
    load();
    EXPECT_EQ(used(PasswordEntries), 25);
    EXPECT_EQ(PasswordEntries[1].Company, std::string(40, 'A'));
    EXPECT_EQ(PasswordEntries[1].UserName, "u");
    EXPECT_EQ(PasswordEntries[25].Company, "C25");
}

TEST_F(LoadSettingsTest, APasswordFileOfTheWrongKindIsRefusedWithoutWaiting)
{
    // A FIFO would hold the start in open() for ever, waiting for a writer: the alarm ends a
    // test that hangs.
    std::filesystem::create_directories(std::filesystem::path(passwordFile()).parent_path());
    ASSERT_EQ(::mkfifo(passwordFile().c_str(), 0600), 0);
    ::alarm(20);
    // The load has to look at the kind of file and report it with an exception, before any read
    // that could block.
    EXPECT_THROW(load(), std::runtime_error);
    ::alarm(0);
    // The refusal leaves no entries behind.
    EXPECT_EQ(used(PasswordEntries), 0);
    std::filesystem::remove(passwordFile());
    // Linux lets a folder be opened for reading, so a successful open alone does not show that
    // there is a file to read.
    std::filesystem::create_directory(passwordFile());
    EXPECT_THROW(load(), std::runtime_error);
}

TEST_F(LoadSettingsTest, PasswordRecordsEncodeToTheFilesLayout)
{
    typPasswordKeeperInformation entry;
    entry.Company = "Caf\xC3\xA9";
    // Five characters more than the field has room for, to show that a long text is cut and does
    // not run into the next field.
    entry.UserName = std::string(45, 'u');
    entry.Password = "pw";
    entry.Comments = "c";
    const std::string bytes = EncodePasswordKeeperRecord(entry);
    // Four length bytes and the rooms of 40, 40, 40 and 50 make 174; a different size would shift
    // every later record in the file.
    ASSERT_EQ(bytes.size(), 174u);
    // The accented letter takes two bytes in UTF-8 but one in the file, and the length byte counts
    // the bytes in the file: 4 and not 5.
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x04"
                                              "Caf\xE9"));
    // Byte 41 is the length of the user name, which gives the shortened 40 and not the 45 that
    // were passed in.
    EXPECT_EQ(static_cast<unsigned char>(bytes[41]), 40u);
    // The password appears here as it was given, so encoding a record does not scramble it; that
    // has to be done before.
    EXPECT_EQ(bytes.substr(82, 3), "\x02pw");
    EXPECT_EQ(bytes.substr(123, 2), "\x01"
                                    "c");
    // Decoding restores the UTF-8 form of the company, but what was cut from the user name stays
    // lost.
    const typPasswordKeeperInformation back = DecodePasswordKeeperRecord(bytes);
    EXPECT_EQ(back.Company, entry.Company);
    EXPECT_EQ(back.UserName, std::string(40, 'u'));
    EXPECT_EQ(back.Comments, "c");
}

// ---- Presets ----

TEST_F(LoadSettingsTest, ChargeBandPresetsReplaceEveryBand)
{
    // The presets must give the same charges where the comma is the decimal mark, or 0.0395 would
    // be misread.
    env.locale.set(klom::fake::FakeLocale::germany());
    // Every band gets an old charge first, so that the presets start from a table that is not
    // empty.
    for (int i = 1; i <= 10; ++i)
        CostingEntries[i].ChargePerMin = 1.0;
    SetStandardChargeBands();
    EXPECT_EQ(used(CostingEntries), 3);
    // The band ends one second before midnight, at 23:59:59, since 1.0 would already be the next
    // day.
    EXPECT_NEAR(CostingEntries[1].FinishTime, 1.0 - kSecond, 1e-12);
    EXPECT_EQ(CostingEntries[1].Days, 65);
    EXPECT_DOUBLE_EQ(CostingEntries[2].ChargePerMin, 0.0395);
    // This band runs over midnight: it starts at 18:00, which is 0.75, and finishes at 07:59:59,
    // so its start is greater than its finish. Code that uses the bands has to allow for that.
    EXPECT_NEAR(CostingEntries[3].StartTime, 0.75, 1e-12);
    EXPECT_NEAR(CostingEntries[3].FinishTime, 8.0 / 24 - kSecond, 1e-12);

    // Called straight after the first preset, so its six bands have to replace the three that are
    // there and not follow them.
    SetItaliaChargeBands();
    EXPECT_EQ(used(CostingEntries), 6);
    // Half past six in the evening, 18.5 hours out of 24.
    EXPECT_NEAR(CostingEntries[2].StartTime, 18.5 / 24, 1e-12);
    EXPECT_DOUBLE_EQ(CostingEntries[1].ChargePerMin, 41.5636);
    EXPECT_EQ(CostingEntries[6].Days, 1);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(CostingEntries[i].Connectoid_Name, "Default");
        EXPECT_EQ(CostingEntries[i].FreeMinutes, 0);
    }
}

TEST_F(LoadSettingsTest, DefaultListsReplaceTheirTables)
{
    // All 50 slots are marked as used beforehand. A count of 14 afterwards is possible only if the
    // slot behind the new entries was freed as well.
    for (int i = 1; i <= 50; ++i)
        AutoWindowEntries[i].Operation = 1;
    SetDefaultAutoWindows();
    EXPECT_EQ(used(AutoWindowEntries), 14);
    EXPECT_EQ(AutoWindowEntries[14].Window_String, "Refresh");
    // An entry in the middle is checked with its other fields, so that a list with the right
    // length but shifted columns does not pass.
    EXPECT_EQ(AutoWindowEntries[7].Window_String, "404");
    EXPECT_EQ(AutoWindowEntries[7].Constraints, 3);
    EXPECT_EQ(AutoWindowEntries[7].Action, 0);

    // The same test for the excludes: ten old texts go in, and the fourth slot has to be free
    // again once the three defaults are set.
    for (int i = 1; i <= 10; ++i)
        AutoExcludes[i] = "x";
    SetDefaultAutoExcludes();
    EXPECT_EQ(used(AutoExcludes), 3);
    EXPECT_EQ(AutoExcludes[3], "\\media\\");
}

} // namespace
