/*
 * Loads the program's configuration from the registry and the password keeper's file into global
 * state, and refills single tables with presets or default lists. LoadSettings drives the whole
 * load: it empties the tables, reads the general values into Settings through SettingsReader, then
 * the numbered list entries, and the password file after them. General numbers, colours and times
 * that do not convert or do not fit are replaced while they are read. Four of the lists call their
 * SetDefault function when the stored count is 0. Table slots are numbered from 1 throughout, and
 * the record encoder and decoder share one field layout.
 */
#include "untSettings.h"

#include "platform/Services.h"
#include "untCodepage.h"
#include "untRegistry.h"
#include "untReset.h"
#include "untServices.h"
#include "untTables.h"
#include "untText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#ifndef KLOM_DEFAULT_GATEWAY_HOST
// Used only when the build defines no host of its own; a definition from the build must be a
// string literal, as it initialises a std::string.
#define KLOM_DEFAULT_GATEWAY_HOST "gateway.example.net"
#endif

// The extern declaration in the header gives this constant its external linkage; a namespace-scope
// const would otherwise be private to this unit. It is built during static initialisation, so
// initialisers in other units cannot rely on it.
const std::string DefaultGatewayHost = KLOM_DEFAULT_GATEWAY_HOST;

typSettings Settings;
typSettings SettingsBackup;

namespace {

// The bool exists so that the registration runs during static initialisation. It stands after
// Settings and SettingsBackup, which are therefore constructed before the lambda that assigns them
// is registered.
const bool registered = RegisterGlobalReset([] {
    Settings = typSettings{};
    SettingsBackup = typSettings{};
});

// ---- Tolerant conversions of the texts stored without a test ----
//
// Times, date-times, colours and the cost limit were written with the locale's separators of
// their day; after a change of the regional settings, or a hand edit, they may no longer
// convert. Any single non-digit character is then taken as the separator, and a text that
// still does not convert reads as its default, so that a bad value never stops the program
// at every start.

// The runs of digits of a text whose runs are joined by single non-digit characters; empty
// when the text has another shape.
std::vector<std::string> digitGroups(const std::string& text)
{
    // "12:30.45" gives the groups 12, 30 and 45. A leading, doubled or trailing separator leaves
    // an empty group and so refuses the whole text, as do a minus sign in front and an empty text.
    // A separator of several bytes counts as several characters and is refused too.
    std::vector<std::string> groups;
    std::string current;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            current += c;
            continue;
        }
        if (current.empty())
            return {};
        groups.push_back(current);
        current.clear();
    }
    // Catches the trailing separator and the empty text, which the loop itself lets through.
    if (current.empty())
        return {};
    groups.push_back(current);
    return groups;
}

// Joins the groups from index from up to, but not including, index to; the separator goes between
// groups only. The caller must keep to within the number of groups.
std::string join(const std::vector<std::string>& groups, std::size_t from, std::size_t to,
                 const std::string& separator)
{
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from)
            text += separator;
        text += groups[i];
    }
    return text;
}

const klom::platform::LocaleInfo& localeInfo()
{
    // Static, so that the returned reference stays valid after the call; it serves when the
    // platform offers no locale service.
    static const klom::platform::LocaleInfo fallback;
    const auto* service = klom::platform::services().locale;
    return service ? service->info() : fallback;
}

double timeFromText(const std::string& text, double def)
{
    // The text is first tried as it stands, so one that already suits the locale is never rebuilt.
    try {
        return StrToTime(text);
    } catch (const EConvertError&) {
    }
    const auto groups = digitGroups(text);
    // One to three groups can be hours, minutes and seconds. With ":" as the locale's separator, a
    // stored "18.30.00" is retried as "18:30:00". The second conversion may still fail, for
    // instance on an hour that does not exist, and then the default is returned.
    if (groups.size() >= 1 && groups.size() <= 3) {
        try {
            return StrToTime(join(groups, 0, groups.size(), localeInfo().timeSeparator));
        } catch (const EConvertError&) {
        }
    }
    return def;
}

double dateTimeFromText(const std::string& text, double def)
{
    try {
        return StrToDateTime(text);
    } catch (const EConvertError&) {
    }
    const auto groups = digitGroups(text);
    // Three groups are a date alone, five add hours and minutes, six add seconds; four would leave
    // an hour by itself and are refused. The groups keep their order, so this repairs separators
    // but not a changed order of day, month and year.
    if (groups.size() == 3 || groups.size() == 5 || groups.size() == 6) {
        // With "/" and ":" as separators, "12-05-2001 10.30" gives five groups and becomes
        // "12/05/2001 10:30": the first three form the date, the rest the time.
        std::string normal = join(groups, 0, 3, localeInfo().dateSeparator);
        if (groups.size() > 3)
            normal += " " + join(groups, 3, groups.size(), localeInfo().timeSeparator);
        try {
            return StrToDateTime(normal);
        } catch (const EConvertError&) {
        }
    }
    return def;
}

// The caller may use value only when the result is true: on an infinite or undefined number it has
// already been overwritten although the result is false.
bool floatFromText(const std::string& text, double& value)
{
    try {
        value = StrToFloatLocal(text);
        return std::isfinite(value);
    } catch (const EConvertError&) {
        return false;
    }
}

// ---- The reads of the value table ----

class SettingsReader {
public:
    // Keeps only a reference, so the registry object must outlive the reader.
    explicit SettingsReader(TRegIniFile& reg) : reg_(reg) {}

    std::int32_t integer(const char* name, int def) { return reg_.ReadInteger("", name, def); }
    bool boolean(const char* name, bool def) { return reg_.ReadBool("", name, def); }
    std::string text(const char* name, const std::string& def = {}) { return reg_.ReadString("", name, def); }
    // Applying ScrambleText to the stored text gives the plain one, which is what Settings holds
    // in memory.
    std::string scrambled(const char* name) { return ScrambleText(text(name)); }

    // A number outside the range its meaning allows (the items of its list, the range of its
    // control in the options or tools window) reads as its default, so that no hand-edited
    // value overflows the arithmetic built on it or switches a timer off.
    std::int32_t ranged(const char* name, int def, int lowest, int highest)
    {
        // The value is not clamped to the nearest bound. With default 2000 and range 500 to 5000,
        // a stored 0 reads as 2000, not 500, and so does 6000. Both bounds themselves are
        // accepted.
        const std::int32_t value = integer(name, def);
        return value < lowest || value > highest ? def : value;
    }

    // The text must be a number first; a number that is no integer gives the default.
    std::int32_t validated(const char* name, int def, int highest)
    {
        // The default is passed as text, so a missing value passes the number test and the second
        // read returns the default. Text that is no number gives 0 whatever the default is.
        const std::string stored = reg_.ReadString("", name, IntToStr(def));
        if (!IsValidNumber(stored))
            return 0;
        // Read again as an integer, after the text has passed the test; negative numbers and those
        // above highest give the default.
        const std::int32_t value = reg_.ReadInteger("", name, def);
        return value < 0 || value > highest ? def : value;
    }

    typColour colour(const char* name, typColour def)
    {
        // The default also travels as text, so a missing value and a stored one take the same
        // path.
        double value = 0;
        if (floatFromText(reg_.ReadString("", name, IntToStr(def)), value)) {
            // The fraction is dropped before the range test, so 255.9 reads as 255. The test must
            // come before the cast, because converting a double that does not fit the integer type
            // is undefined behaviour in C++.
            value = std::trunc(value);
            if (value >= std::numeric_limits<typColour>::min() &&
                value <= std::numeric_limits<typColour>::max())
                return static_cast<typColour>(value);
        }
        return def;
    }

    double money(const char* name)
    {
        // The conversion must succeed before value is compared, which the order of the two tests
        // ensures; a negative amount reads as 0.
        double value = 0;
        return floatFromText(reg_.ReadString("", name, "0"), value) && value >= 0 ? value : 0.0;
    }

    double dateTime(const char* name, double now)
    {
        // The default is turned into text and back, so that it has the same precision as a
        // date-time that was stored as text.
        const std::string def = DateTimeToStr(now);
        return dateTimeFromText(reg_.ReadString("", name, def), StrToDateTime(def));
    }

private:
    TRegIniFile& reg_;
};

// The signed 16-bit range; negative positions are valid here and must not be treated as missing.
constexpr int kFirstCoordinate = -32768;
constexpr int kLastCoordinate = 32767;

// Writes straight into the global Settings. Values are found by name, so their order is mostly
// free, but the two adjustments below must follow the reads they override. Version is left to
// LoadSettings.
void readGeneralValues(TRegIniFile& reg)
{
    SettingsReader r(reg);
    typSettings& s = Settings;
    // A position on the X11 screen's coordinate range (the window may be dragged partly off
    // it); one beyond the screen itself sends the window home at start.
    s.Window_Left = r.ranged("Window_Left", 0, kFirstCoordinate, kLastCoordinate);
    s.Window_Top = r.ranged("Window_Top", 0, kFirstCoordinate, kLastCoordinate);
    s.Show_Time = r.boolean("Show_Time", true);
    s.Show_Cost = r.boolean("Show_Cost", true);
    s.Show_CostPerMinute = r.boolean("Show_CostPerMinute", false);
    s.Show_DTR = r.boolean("Show_DTR", true);
    s.Show_Data_Transferred = r.boolean("Show_Data_Transferred", true);
    // Without byte counters there is nothing to show.
    if (!HasDialUpStatistics()) {
        // Changes the value in memory only; what the registry holds for the two options is not
        // touched here.
        s.Show_DTR = false;
        s.Show_Data_Transferred = false;
    }
    s.Intelligent_Display = r.ranged("Intelligent_Display", 0, 0, 6);
    s.Data_Log = r.ranged("Data_Log", 2, 0, 2);
    s.Data_DTR = r.ranged("Data_DTR", 2, 0, 2);
    s.Default_Menu = r.ranged("Default_Menu", 0, 0, 6);
    s.Show_Digital_Display = r.ranged("Show_Digital_Display", 0, 0, 2);
    s.Number_Of_Characters = r.ranged("Number_Of_Characters", 3, 0, 6);
    s.Character_Size = r.ranged("Character_Size", 1, 0, 2);
    s.Character_Shape = r.ranged("Character_Shape", 2, 0, 2);
    // Single dots have no shape.
    if (s.Character_Size == 0)
        s.Character_Shape = 0;
    s.Show_Cost_Including_Discount = r.boolean("Show_Cost_Including_Discount", false);
    s.Indicate_Minimum_Charge = r.boolean("Indicate_Minimum_Charge", true);
    s.Indicate_Maximum_Charge = r.boolean("Indicate_Maximum_Charge", true);
    s.Hide_Tray_Icon = r.boolean("Hide_Tray_Icon", false);
    s.Decimal_Places_Charge_Bands = r.ranged("Decimal_Places_Charge_Bands", 0, 0, 5);
    s.Decimal_Places_Log_Statistics = r.ranged("Decimal_Places_Log_Statistics", 0, 0, 5);
    s.Decimal_Places_Log_Detail = r.ranged("Decimal_Places_Log_Detail", 0, 0, 5);
    s.Decimal_Places_Display = r.ranged("Decimal_Places_Display", 0, 0, 5);
    s.Decimal_Places_Cost_Per_Minute = r.ranged("Decimal_Places_Cost_Per_Minute", 0, 0, 5);
    s.Decimal_Places_DTR = r.ranged("Decimal_Places_DTR", 0, 0, 5);
    s.Decimal_Places_Data_Transferred = r.ranged("Decimal_Places_Data_Transferred", 0, 0, 5);
    s.Sound_Event_WhenConnected = r.ranged("Sound_Event_WhenConnected", 0, 0, 3);
    s.Sound_Event_WhenDisconnect = r.ranged("Sound_Event_WhenDisconnect", 0, 0, 3);
    s.Sound_Event_AtMinimumCharge = r.ranged("Sound_Event_AtMinimumCharge", 0, 0, 3);
    s.Sound_Event_AutoWindowProcessed = r.ranged("Sound_Event_AutoWindowProcessed", 0, 0, 3);
    s.Sound_Event_AtMaximumCharge = r.ranged("Sound_Event_AtMaximumCharge", 0, 0, 3);
    s.Sound_Event_AtAutoDisconnectStart = r.ranged("Sound_Event_AtAutoDisconnectStart", 0, 0, 3);
    s.Sound_Event_NewMailNotification = r.ranged("Sound_Event_NewMailNotification", 0, 0, 3);
    s.Color_LED_Idle = r.colour("Color_LED_Idle", 16777215);
    s.Color_LED_Minimum = r.colour("Color_LED_Minimum", 16777088);
    s.Color_LED_Maximum = r.colour("Color_LED_Maximum", 65280);
    s.Color_LED_Time = r.colour("Color_LED_Time", 33023);
    s.Color_LED_Costs = r.colour("Color_LED_Costs", 8454143);
    s.Color_LED_Cost_Per_Minute = r.colour("Color_LED_Cost_Per_Minute", 16744703);
    s.Color_LED_DTR = r.colour("Color_LED_DTR", 12632256);
    s.Color_LED_Transferred = r.colour("Color_LED_Transferred", 16744576);
    s.Color_LED_Lights = r.colour("Color_LED_Lights", 65280);
    s.Repeat_Ping = r.ranged("Repeat_Ping", 4, 0, 5);
    s.Time_Out = r.ranged("Time_Out", 1, 0, 5);
    s.Additional_Lines = r.ranged("Additional_Lines", 0, 0, 5);
    s.Check_At_Startup = r.boolean("Check_At_Startup", false);
    s.Execute_Mail_Application = r.boolean("Execute_Mail_Application", false);
    s.Mail_Application = r.text("Mail_Application");
    s.Mail_Application_Parameters = r.text("Mail_Application_Parameters");
    // A stored 70000 is outside the range and reads as 110, not as 65535.
    s.Port_Number = r.ranged("Port_Number", 110, 0, 65535);
    s.Proxy = r.text("Proxy");
    s.Proxy_UserName = r.text("Proxy_UserName");
    s.Proxy_Password = r.scrambled("Proxy_Password");
    s.Proxy_Port = r.ranged("Proxy_Port", 0, 0, 65535);
    s.Show_Always_Company = r.boolean("Show_Always_Company", true);
    s.Show_Always_Username = r.boolean("Show_Always_Username", false);
    s.Show_Always_Password = r.boolean("Show_Always_Password", false);
    s.Show_Always_Comments = r.boolean("Show_Always_Comments", true);
    s.Password = r.scrambled("Password");
    s.Simultaneous_Connections = r.ranged("Simultaneous_Connections", 0, 0, 9);
    s.Web_Notify_Retries = r.ranged("Web_Notify_Retries", 3, 0, 5);
    s.Web_Notify_Time_Out = r.ranged("Web_Notify_Time_Out", 1, 0, 5);
    s.URL_Folder_Location = r.text("URL_Folder_Location", GetFavoritesFolder());
    s.Recurse_Frame_Pages = r.boolean("Recurse_Frame_Pages", false);
    s.Use_Last_Updated_Only = r.boolean("Use_Last_Updated_Only", false);
    s.Web_Notify_Page_Size_Changes = r.boolean("Web_Notify_Page_Size_Changes", true);
    s.Web_Notify_Last_Updated_Changes = r.boolean("Web_Notify_Last_Updated_Changes", true);
    s.Web_Notify_Page_Size_Margin = r.ranged("Web_Notify_Page_Size_Margin", 1, 0, 10);
    s.Flash_Icon_Minimum = r.boolean("Flash_Icon_Minimum", false);
    s.Flash_Icon_Maximum = r.boolean("Flash_Icon_Maximum", false);
    s.Backup_Log = r.boolean("Backup_Log", true);
    s.Check_For_Updates = r.boolean("Check_For_Updates", false);
    s.Compact_Call_Log = r.boolean("Compact_Call_Log", true);
    s.Disable_AutoWindows = r.boolean("Disable_AutoWindows", false);
    s.Close_Stalled_Windows = r.boolean("Close_Stalled_Windows", false);
    s.Standard_Delay = r.ranged("Standard_Delay", 1, 0, 6);
    s.Stalled_Delay = r.ranged("Stalled_Delay", 1, 0, 3);
    s.Enable_TransmitReceive = r.boolean("Enable_TransmitReceive", true);
    s.Adjust_Display_After_Resolution_Change = r.boolean("Adjust_Display_After_Resolution_Change", false);
    s.Adjust_Intelligence_After_Resolution_Change =
        r.boolean("Adjust_Intelligence_After_Resolution_Change", false);
    s.Alternative_Detector = r.boolean("Alternative_Detector", false);
    s.Applications_Delay = r.ranged("Applications_Delay", 9, 0, 29);
    s.Operation_After_Auto_Disconnecting = r.ranged("Operation_After_Auto_Disconnecting", 0, 0, 2);
    s.Operation_After_Disconnecting = r.ranged("Operation_After_Disconnecting", 0, 0, 2);
    s.Auto_Disconnect = r.validated("Auto_Disconnect", 0, 9999);
    // Here the two fallbacks of validated differ: "abc" gives 0, while 12000 gives the default 5.
    s.Auto_Idle_Disconnect = r.validated("Auto_Idle_Disconnect", 5, 9999);
    // The default is taken from the clock at each load, so as long as no usable value is stored it
    // moves forward with every load.
    s.Auto_At_Disconnect = r.dateTime("Auto_At_Disconnect", klom::platform::services().clock->now() + 1.0);
    s.Auto_Disconnect_Connect_Speed = r.ranged("Auto_Disconnect_Connect_Speed", 0, 0, 99999999);
    s.Auto_Disconnect_Exceed_Cost = r.money("Auto_Disconnect_Exceed_Cost");
    s.Auto_Disconnect_Free_Minutes = r.boolean("Auto_Disconnect_Free_Minutes", false);
    s.Auto_Disconnect_Minimum_Period = r.boolean("Auto_Disconnect_Minimum_Period", false);
    s.Interval_Call_Checker = r.ranged("Interval_Call_Checker", 2000, 500, 5000);
    s.Interval_Calculate_Cost = r.ranged("Interval_Calculate_Cost", 2000, 500, 5000);
    s.Interval_Display_Changer = r.ranged("Interval_Display_Changer", 1500, 500, 5000);
    s.Interval_Auto_Window = r.ranged("Interval_Auto_Window", 500, 250, 2500);
    s.Interval_Auto_Hide = r.ranged("Interval_Auto_Hide", 100, 50, 500);
    s.Interval_DTR = r.ranged("Interval_DTR", 5000, 500, 10000);
    s.Interval_Transmit_Receive = r.ranged("Interval_Transmit_Receive", 250, 100, 1000);
}

// ---- The list sections ----

std::string numbered(const char* name, int i)
{
    // Entry names end in their number: "Costing" and 3 give "Costing3".
    return name + IntToStr(i);
}

// The stored count, read up to the table's capacity; a negative count reads nothing.
template <typename Table> int storedCount(TRegIniFile& reg, const char* countName, const Table&)
{
    // The limit keeps a hand-edited count from leading the loops past the table's last slot.
    return std::min(reg.ReadInteger("", countName, 0), Table::Capacity);
}

// Each entry has a section of its own, such as "Ping1" and "Ping2", and readEntry fills the slot
// with the same number. Slots above the count are not written, so the table must have been cleared
// before.
template <typename Table, typename ReadEntry>
void readRecordList(TRegIniFile& reg, const char* countName, const char* sectionName, Table& table,
                    ReadEntry readEntry, void (*whenEmpty)() = nullptr)
{
    const int count = storedCount(reg, countName, table);
    // Only a count of exactly 0, which a missing count also reads as, brings the default list. A
    // negative count skips this test and the loop, and leaves the table as it was.
    if (count == 0 && whenEmpty) {
        whenEmpty();
        return;
    }
    for (int i = 1; i <= count; ++i)
        readEntry(numbered(sectionName, i), table[i]);
}

// Unlike readRecordList, all entries share one section and differ by value name: "Title1",
// "Title2" and so on in the section "Browser".
template <typename Table>
void readTextList(TRegIniFile& reg, const char* countName, const char* sectionName, const char* valueName,
                  Table& table, void (*whenEmpty)() = nullptr)
{
    const int count = storedCount(reg, countName, table);
    if (count == 0 && whenEmpty) {
        whenEmpty();
        return;
    }
    for (int i = 1; i <= count; ++i)
        table[i] = reg.ReadString(sectionName, numbered(valueName, i), "");
}

// Fingers, pings, browser titles and stalled titles pass a default list for a count of 0. The
// other tables then stay empty, including AutoWindowEntries and AutoExcludes, although default
// lists for these two exist below.
void readLists(TRegIniFile& reg)
{
    readRecordList(reg, "Number_Of_Costings", "Costing", CostingEntries,
                   [&](const std::string& section, typCostingInformation& e) {
                       e.Connectoid_Name = reg.ReadString(section, "Connectoid_Name", "Default");
                       // Stored as text in the locale's form, hence the tolerant conversion; a
                       // time that cannot be read becomes 0.
                       e.StartTime = timeFromText(reg.ReadString(section, "StartTime", "0"), 0.0);
                       e.FinishTime = timeFromText(reg.ReadString(section, "FinishTime", "0"), 0.0);
                       e.Days = reg.ReadInteger(section, "Days", 0);
                       e.FreeMinutes = reg.ReadInteger(section, "FreeMinutes", 0);
                       double charge = 0;
                       const std::string text = reg.ReadString(section, "ChargePerMin", "0");
                       // IsValidNumber is asked first and the conversion runs only if it agrees;
                       // when either refuses, the charge is 0.
                       e.ChargePerMin = IsValidNumber(text) && floatFromText(text, charge) ? charge : 0.0;
                   });
    readRecordList(reg, "Number_Of_Costing_Further_Details", "Costing_Further_Details", FurtherDetailEntries,
                   [&](const std::string& section, typCostingFurtherDetailInformation& e) {
                       e.Connectoid_Name = reg.ReadString(section, "Connectoid_Name", "Default");
                       e.Option = reg.ReadString(section, "Option", "Minimum Charge");
                       e.Value = reg.ReadString(section, "Value", "0");
                   });
    readRecordList(reg, "Number_Of_Applications", "Application", ApplicationEntries,
                   [&](const std::string& section, typApplicationInformation& e) {
                       e.Filename = reg.ReadString(section, "Filename", "");
                       e.Working_Directory = reg.ReadString(section, "Working_Directory", "");
                       e.Parameters = reg.ReadString(section, "Parameters", "");
                       e.Window_State = reg.ReadInteger(section, "Window_State", 0);
                       e.Execute = reg.ReadInteger(section, "Execute", 0);
                       e.Close = reg.ReadInteger(section, "Close", 0);
                   });
    readRecordList(reg, "Number_Of_AutoWindows", "AutoWindow", AutoWindowEntries,
                   [&](const std::string& section, typAutoWindowInformation& e) {
                       // The default -1 keeps a missing operation apart from 0, which the built-in
                       // rules use.
                       e.Operation = reg.ReadInteger(section, "Operation", -1);
                       e.Window_String = reg.ReadString(section, "Window_String", "");
                       e.Action = reg.ReadInteger(section, "Action", 0);
                       // The value is looked up under exactly this spelling; with another one,
                       // entries stored under it would read as 0.
                       e.Constraints = reg.ReadInteger(section, "Contraints", 0);
                   });
    // Shared by the finger and ping lists, whose entries have the same type and the same value
    // names.
    auto readTool = [&](const std::string& section, typToolWithDefaultInformation& e) {
        e.Host = reg.ReadString(section, "Host", "");
        e.Description = reg.ReadString(section, "Description", "");
        e.DefaultItem = reg.ReadBool(section, "DefaultItem", false);
    };
    readRecordList(reg, "Number_Of_Fingers", "Finger", FingerEntries, readTool, SetDefaultFingerEntries);
    readRecordList(reg, "Number_Of_Pings", "Ping", PingEntries, readTool, SetDefaultPingEntries);
    readRecordList(reg, "Number_Of_POP3", "POP3", POP3Entries,
                   [&](const std::string& section, typPOP3Information& e) {
                       e.Server = reg.ReadString(section, "Server", "");
                       e.Password = ScrambleText(reg.ReadString(section, "Password", ""));
                       e.User_Name = reg.ReadString(section, "User_Name", "");
                       e.Include_In_Startup_Check = reg.ReadBool(section, "Include_In_Startup_Check", false);
                   });
    readTextList(reg, "Number_Of_Browsers", "Browser", "Title", BrowserTitles, SetDefaultBrowserTitles);
    readTextList(reg, "Number_Of_Stalled", "Stalled", "Title", StalledTitles, SetDefaultStalledTitles);
    readTextList(reg, "Number_Of_Auto_Excludes", "AutoExclude", "Entry", AutoExcludes);
    readTextList(reg, "Number_Of_Excludes", "Exclude", "URL", ExcludeURLs);
}

// ---- The password keeper's record ----

constexpr std::size_t kPasswordFields[] = {
    typPasswordKeeperInformation::CompanyRoom, typPasswordKeeperInformation::UserNameRoom,
    typPasswordKeeperInformation::PasswordRoom, typPasswordKeeperInformation::CommentsRoom};

// A template so that the decoder gets pointers to modifiable strings and the encoder, from a const
// record, pointers to const ones. The order of the fields must match kPasswordFields, since k
// indexes both; k must be 0 to 3.
template <typename Record> auto* passwordField(Record& record, int k)
{
    decltype(&record.Company) fields[] = {&record.Company, &record.UserName, &record.Password,
                                          &record.Comments};
    return fields[k];
}

// A preset band; every time is built as a text with the locale's time separator.
void setBand(int slot, const char* start, const char* finish, int days, double charge)
{
    // Expects exactly the form "HH:MM:SS", as the digits are taken from positions 0, 3 and 6. With
    // "." as the locale's separator, "08:00:00" is converted as "08.00.00".
    auto time = [](const char* hms) {
        const std::string sep = localeInfo().timeSeparator;
        const std::string text =
            std::string(hms, 2) + sep + std::string(hms + 3, 2) + sep + std::string(hms + 6, 2);
        return StrToTime(text);
    };
    // Writes every field that readLists reads for a band, so nothing of an earlier entry in the
    // slot remains among them.
    typCostingInformation& band = CostingEntries[slot];
    band.Connectoid_Name = "Default";
    band.StartTime = time(start);
    band.FinishTime = time(finish);
    band.Days = days;
    band.ChargePerMin = charge;
    band.FreeMinutes = 0;
}

// Clearing first removes old titles beyond the new list's end. The list must fit the table, as
// nothing here limits the slot.
template <typename Table> void fillTitles(Table& table, std::initializer_list<const char*> titles)
{
    ClearSlots(table);
    int slot = 1;
    for (const char* title : titles)
        table[slot++] = title;
}

void setTool(typToolWithDefaultInformation& tool, std::string host, const char* description, bool defaultItem)
{
    tool.Host = std::move(host);
    tool.Description = description;
    tool.DefaultItem = defaultItem;
}

} // namespace

// Walks the four fields at fixed distances. Bytes that are too few give empty or shortened fields
// instead of an exception: a length byte past the end counts as 0, and the start given to substr
// never exceeds the size.
typPasswordKeeperInformation DecodePasswordKeeperRecord(std::string_view bytes)
{
    typPasswordKeeperInformation record;
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t room = kPasswordFields[k];
        // The cast to unsigned char matters where char is signed: a byte of 200 would otherwise
        // become negative and then a huge length. With a room of 20, say, a length byte of 25 is
        // read as 20.
        const std::size_t length =
            std::min<std::size_t>(at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0, room);
        *passwordField(record, k) = Cp1252ToUtf8(bytes.substr(std::min(at + 1, bytes.size()), length));
        // Advances by the whole room, not by the length used, because short fields are padded.
        at += 1 + room;
    }
    return record;
}

std::string EncodePasswordKeeperRecord(const typPasswordKeeperInformation& record)
{
    std::string bytes;
    bytes.reserve(typPasswordKeeperInformation::RecordSize);
    for (int k = 0; k < 4; ++k) {
        const std::size_t room = kPasswordFields[k];
        // The cut must come before the size is used: a field longer than its room would make the
        // unsigned room - field.size() below wrap round to a huge padding.
        const std::string field = Utf8ToCp1252(CutToCp1252Chars(*passwordField(record, k), room));
        bytes += static_cast<char>(field.size());
        bytes += field;
        // Padding gives every field the same space whatever its text, which the decoder's fixed
        // steps depend on.
        bytes.append(room - field.size(), '\0');
    }
    return bytes;
}

void ReadPasswordKeeperFile(const std::string& fileName)
{
    // Done before the file is looked at, so that both an absent file and a failed read leave an
    // empty table, not the previous entries.
    ClearSlots(PasswordEntries);
    constexpr std::size_t size = typPasswordKeeperInformation::RecordSize;
    // Records beyond the table's room are not read; the file is opened without waiting and
    // read only when it is a regular file, so a FIFO in its place cannot hold up the start.
    std::string bytes, error;
    std::uint64_t fileSize = 0;
    switch (klom::platform::services().folders->readFilePart(fileName, 0, size * typPasswordTable::Capacity,
                                                             bytes, fileSize, error)) {
    case klom::platform::FileRead::Absent:
        return;
    case klom::platform::FileRead::Read:
        break;
    case klom::platform::FileRead::NotRegular:
    case klom::platform::FileRead::Failed:
        throw std::runtime_error("The password database " + fileName + " cannot be read.");
    }
    // A torn last record is left aside.
    for (int k = 1; k <= typPasswordTable::Capacity; ++k) {
        // Slot k starts at (k - 1) * size. With records of 174 bytes, a file of 400 holds slots 1
        // and 2; slot 3 starts at 348 and would need 522 bytes, so the loop ends there.
        const std::size_t at = static_cast<std::size_t>(k - 1) * size;
        if (at + size > bytes.size())
            break;
        typPasswordKeeperInformation entry =
            DecodePasswordKeeperRecord(std::string_view(bytes).substr(at, size));
        // Only the user name and the password are unscrambled; company and comments are kept as
        // decoded. The cut comes after unscrambling, so that the plain text is held to the field's
        // room.
        entry.UserName =
            CutToCp1252Chars(ScrambleText(entry.UserName), typPasswordKeeperInformation::UserNameRoom);
        entry.Password =
            CutToCp1252Chars(ScrambleText(entry.Password), typPasswordKeeperInformation::PasswordRoom);
        PasswordEntries[k] = std::move(entry);
    }
}

// All tables are emptied first, because the list reads write only the slots they count and a
// second load would otherwise keep old entries. This happens before the key is opened, so a
// registry failure leaves the tables empty.
void LoadSettings(const std::string& passwordFileName)
{
    ClearCostingEntries();
    ClearApplicationEntries();
    ClearAutoWindowEntries();
    ClearFingerEntries();
    ClearPingEntries();
    ClearStalledTitles();
    ClearBrowserTitles();
    ClearExcludeURLs();
    ClearFurtherDetailEntries();
    ClearAutoExcludes();
    ClearSlots(POP3Entries);
    ClearSlots(PasswordEntries);

    TRegIniFile reg(KLOMRegistryKey);
    readGeneralValues(reg);
    readLists(reg);
    // An unreadable file throws from here, with Settings and the lists already filled but Version
    // not yet stored.
    ReadPasswordKeeperFile(passwordFileName);
    // The version is always the running program's; a stored one is not read but overwritten.
    Settings.Version = KLOMVersion;
    reg.WriteString("", "Version", KLOMVersion);
}

// Each band finishes one second before the next may start. Band 3 runs past midnight, so its
// finish, 07:59:59, is smaller than its start, 18:00:00; code that tests a time against a band has
// to allow for that.
void SetStandardChargeBands()
{
    ClearCostingEntries();
    setBand(1, "00:00:00", "23:59:59", 65, 0.01);
    setBand(2, "08:00:00", "17:59:59", 62, 0.0395);
    setBand(3, "18:00:00", "07:59:59", 62, 0.0149);
}

// Band 2 runs past midnight, whereas the bands with the day value 64 are split there: 3, 4 and 5
// together cover 00:00:00 to 23:59:59 without a gap.
void SetItaliaChargeBands()
{
    ClearCostingEntries();
    setBand(1, "08:00:00", "18:29:59", 62, 41.5636);
    setBand(2, "18:30:00", "07:59:59", 62, 22.86);
    setBand(3, "00:00:00", "07:59:59", 64, 22.86);
    setBand(4, "08:00:00", "12:59:59", 64, 41.5636);
    setBand(5, "13:00:00", "23:59:59", 64, 22.86);
    setBand(6, "00:00:00", "23:59:59", 1, 22.86);
}

// Fills slots 1 to 14, one rule for each text, alike in everything but the text. LoadSettings does
// not call this, so an empty stored list stays empty.
void SetDefaultAutoWindows()
{
    ClearAutoWindowEntries();
    int slot = 1;
    for (const char* text : {"Best", "Top", "Site", "Welcome", "Http", "Sponsor", "404", "Cancel", "Free",
                             "Forbidden", "Error", "Click", "Enter", "Refresh"}) {
        typAutoWindowInformation& rule = AutoWindowEntries[slot++];
        rule.Window_String = text;
        rule.Operation = 0;
        rule.Action = 0;
        rule.Constraints = 3;
    }
}

// Also passed to readTextList, which calls it when no browser titles are stored; it must therefore
// keep its signature without parameters.
void SetDefaultBrowserTitles()
{
    fillTitles(BrowserTitles, {"Microsoft", "Netscape"});
}

// Used by readLists in the same way, when the count of stalled titles is 0.
void SetDefaultStalledTitles()
{
    fillTitles(StalledTitles, {"Microsoft Internet Explorer", "Netscape"});
}

void SetDefaultAutoExcludes()
{
    fillTitles(AutoExcludes, {"\\channels\\", "\\links\\", "\\media\\"});
}

// Called by readLists when no finger entries are stored. Each host has the form user@host, built
// on the gateway fixed at build time, and just the first entry is marked as the default.
void SetDefaultFingerEntries()
{
    ClearFingerEntries();
    setTool(FingerEntries[1], "report@" + DefaultGatewayHost, "Summarized Operational Status", true);
    setTool(FingerEntries[2], "status@" + DefaultGatewayHost, "Detailed Operational Status", false);
    setTool(FingerEntries[3], "motd@" + DefaultGatewayHost, "Message Of The Day", false);
}

// The ping counterpart, with the bare host name and a single entry, which is therefore the
// default.
void SetDefaultPingEntries()
{
    ClearPingEntries();
    setTool(PingEntries[1], DefaultGatewayHost, "Gateway", true);
}
