#pragma once
// The general settings of the program, their reader LoadSettings, and the built-in presets and
// default lists of the configuration tables. Each field of typSettings holds the registry value
// of the same name in the key "Software\Tessivane\KLOM" (untRegistry.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "untRecords.h"

// The program's version, stored as the value Version at every load.
inline constexpr const char* KLOMVersion = "0.62 (BETA)";

// Host of the provider's gateway that answers the default finger and ping entries; fixed when
// the program is built.
extern const std::string DefaultGatewayHost;

// A Windows colour value: red in the low byte, then green, then blue.
using typColour = std::int32_t;

struct typSettings {
    std::int32_t Default_Menu = 0;
    std::int32_t Applications_Delay = 0;
    std::int32_t Auto_Idle_Disconnect = 0;
    std::int32_t Auto_Disconnect = 0;
    std::int32_t Data_DTR = 0;
    std::int32_t Data_Log = 0;
    double Auto_At_Disconnect = 0; // date-time
    std::int32_t Window_Left = 0;
    std::int32_t Window_Top = 0;
    std::int32_t Number_Of_Characters = 0;
    std::int32_t Character_Size = 0;
    std::int32_t Character_Shape = 0;

    bool Check_For_Updates = false;
    bool Hide_Tray_Icon = false;
    bool Execute_Mail_Application = false;

    std::int32_t Operation_After_Disconnecting = 0;
    std::int32_t Operation_After_Auto_Disconnecting = 0;
    std::int32_t Intelligent_Display = 0;
    std::int32_t Port_Number = 0;
    std::int32_t Additional_Lines = 0;
    std::int32_t Time_Out = 0;
    std::int32_t Repeat_Ping = 0;
    std::int32_t Show_Digital_Display = 0;
    std::int32_t Proxy_Port = 0;
    std::int32_t Stalled_Delay = 0;
    std::int32_t Standard_Delay = 0;

    bool Auto_Disconnect_Minimum_Period = false;
    bool Auto_Disconnect_Free_Minutes = false;
    bool Recurse_Frame_Pages = false;
    std::int32_t Auto_Disconnect_Connect_Speed = 0;
    double Auto_Disconnect_Exceed_Cost = 0;

    bool Show_Always_Company = false;
    bool Show_Always_Username = false;
    bool Show_Always_Password = false;
    bool Show_Always_Comments = false;
    std::int32_t Web_Notify_Page_Size_Margin = 0;
    std::int32_t Web_Notify_Time_Out = 0;
    std::int32_t Web_Notify_Retries = 0;
    std::int32_t Simultaneous_Connections = 0;

    bool Check_At_Startup = false;
    bool Show_Data_Transferred = false;
    bool Show_CostPerMinute = false;
    bool Show_DTR = false;
    bool Show_Time = false;
    bool Show_Cost = false;
    bool Close_Stalled_Windows = false;
    bool Adjust_Display_After_Resolution_Change = false;
    bool Adjust_Intelligence_After_Resolution_Change = false;
    bool Enable_TransmitReceive = false;
    bool Disable_AutoWindows = false;
    bool Alternative_Detector = false;
    bool Show_Cost_Including_Discount = false;
    bool Indicate_Minimum_Charge = false;
    bool Indicate_Maximum_Charge = false;
    bool Flash_Icon_Minimum = false;
    bool Flash_Icon_Maximum = false;
    bool Compact_Call_Log = false;
    bool Backup_Log = false;

    std::int32_t Sound_Event_WhenConnected = 0;
    std::int32_t Sound_Event_WhenDisconnect = 0;
    std::int32_t Sound_Event_AtMinimumCharge = 0;
    std::int32_t Sound_Event_AutoWindowProcessed = 0;
    std::int32_t Sound_Event_AtMaximumCharge = 0;
    std::int32_t Sound_Event_AtAutoDisconnectStart = 0;
    std::int32_t Sound_Event_NewMailNotification = 0;

    typColour Color_LED_Lights = 0;
    typColour Color_LED_Transferred = 0;
    typColour Color_LED_Idle = 0;
    typColour Color_LED_Minimum = 0;
    typColour Color_LED_Maximum = 0;
    typColour Color_LED_Costs = 0;
    typColour Color_LED_Time = 0;
    typColour Color_LED_Cost_Per_Minute = 0;
    typColour Color_LED_DTR = 0;

    std::string Password; // plain in memory, scrambled in the registry
    std::string Mail_Application_Parameters;
    std::string Mail_Application;
    std::string Proxy;
    std::string Proxy_UserName;
    std::string Proxy_Password; // plain in memory, scrambled in the registry
    std::string URL_Folder_Location;
    std::string Version;

    bool Use_Last_Updated_Only = false;
    bool Web_Notify_Last_Updated_Changes = false;
    bool Web_Notify_Page_Size_Changes = false;

    std::int32_t Decimal_Places_Data_Transferred = 0;
    std::int32_t Decimal_Places_Charge_Bands = 0;
    std::int32_t Decimal_Places_Log_Statistics = 0;
    std::int32_t Decimal_Places_Log_Detail = 0;
    std::int32_t Decimal_Places_Display = 0;
    std::int32_t Decimal_Places_Cost_Per_Minute = 0;
    std::int32_t Decimal_Places_DTR = 0;

    std::int32_t Interval_Transmit_Receive = 0;
    std::int32_t Interval_Call_Checker = 0;
    std::int32_t Interval_Calculate_Cost = 0;
    std::int32_t Interval_Display_Changer = 0;
    std::int32_t Interval_Auto_Window = 0;
    std::int32_t Interval_Auto_Hide = 0;
    std::int32_t Interval_DTR = 0;
};

// The settings in force; all zero before the first load.
extern typSettings Settings;
// The copy taken before the tools window opens; its Cancel copies it back.
extern typSettings SettingsBackup;

// Fills Settings, every table that has a registry list and PasswordEntries from the registry
// and the password keeper's file (the program folder followed by "Logs/password.bin"), and
// stores Version. Raises ERegistryException when the key cannot be read, and the file's read
// error when the password keeper's file exists but cannot be read.
void LoadSettings(const std::string& passwordFileName);

// Reads the password keeper's file into PasswordEntries (cleared first): up to 25 records,
// user names and passwords unscrambled. An absent file leaves the table empty.
void ReadPasswordKeeperFile(const std::string& fileName);

// One 174-byte record of the password keeper's file, field by field: a length byte and the
// field's room of Windows-1252 characters. Nothing is scrambled here: the file holds the user
// name and the password scrambled (ScrambleText). The reader clamps a length byte to its room.
typPasswordKeeperInformation DecodePasswordKeeperRecord(std::string_view bytes);
std::string EncodePasswordKeeperRecord(const typPasswordKeeperInformation& record);

// Replace the charge bands by a preset.
void SetStandardChargeBands();
void SetItaliaChargeBands();

// Replace a table by its built-in default list.
void SetDefaultAutoWindows();
void SetDefaultBrowserTitles();
void SetDefaultStalledTitles();
void SetDefaultAutoExcludes();
void SetDefaultFingerEntries();
void SetDefaultPingEntries();
