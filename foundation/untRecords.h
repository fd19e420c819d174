#pragma once
// The records of the program's lists, the two log records and the process start block.
// Texts are UTF-8 in memory; the record files hold them as Windows-1252 (untCodepage.h),
// cut to their room at that boundary. A time of day is the fraction of the day since
// midnight; a date-time counts days since 30 December 1899.
//
// Every field starts zero or empty: a default-constructed record is the zero-filled record
// the program starts with, which for charge bands and auto-window rules is not yet free.
#include <cstdint>
#include <string>

#include "platform/Processes.h"

// One charge band. ChargePerMin of exactly -1.0 marks the slot free.
struct typCostingInformation {
    std::string Connectoid_Name; // a dial-up entry, or "Default" for every entry
    double StartTime = 0.0;      // time of day, first moment of the band
    double FinishTime = 0.0;     // time of day, last moment; earlier than StartTime over midnight
    std::int32_t Days = 0;       // Sunday 1, Monday 2, ... Saturday 64
    double ChargePerMin = 0.0;
    std::int32_t FreeMinutes = 0;
};

// One further detail of a dial-up entry's costs. An empty Value marks the slot free.
struct typCostingFurtherDetailInformation {
    std::string Connectoid_Name;
    std::string Option; // one of the eight further-detail option texts
    std::string Value;  // a number, or "Yes" / "No"
};

// One application started or ended with a call. An empty Filename marks the slot free.
struct typApplicationInformation {
    std::string Filename;
    std::string Working_Directory;
    std::string Parameters;
    std::int32_t Window_State = 0; // 0 Normal, 1 Minimized, 2 Maximized, 3 Hidden
    std::int32_t Execute = 0;      // 0 Disabled, 1 When Connected, 2 When Disconnected
    std::int32_t Close = 0;        // 0 Disabled, 1 At Disconnection
};

// One auto-window rule. Operation -1 marks the slot free.
struct typAutoWindowInformation {
    std::string Window_String;
    std::int32_t Operation = 0;   // 0 Contains, 1 Equals, 2 Begins With, 3 Ends With
    std::int32_t Action = 0;      // 0 Close, 1 Minimize, 2 Maximize
    std::int32_t Constraints = 0; // 0..5: 0%, 25%, 50%, 75%, 90%, 100% of the screen area
};

// One finger query ("user@host") or ping host. An empty Host marks the slot free.
struct typToolWithDefaultInformation {
    std::string Host;
    std::string Description;
    bool DefaultItem = false;
};

// One POP3 account. An empty Server marks the slot free.
struct typPOP3Information {
    std::string Server;
    std::string User_Name;
    std::string Password; // plain in memory
    bool Include_In_Startup_Check = false;
};

// One password-keeper entry; in the file each field is a length byte and its room of
// Windows-1252 characters (174 bytes in all). An empty Company marks the slot free.
struct typPasswordKeeperInformation {
    static constexpr std::size_t CompanyRoom = 40;
    static constexpr std::size_t UserNameRoom = 40;
    static constexpr std::size_t PasswordRoom = 40;
    static constexpr std::size_t CommentsRoom = 50;
    static constexpr std::size_t RecordSize = 174;
    std::string Company;
    std::string UserName; // plain in memory
    std::string Password; // plain in memory
    std::string Comments;
};

// One call of "Logs/log.bin" (88 bytes in the file). The bytes transferred are kept whole:
// the file holds their low 32 bits in the Data_Transferred field and their high 32 bits in the
// first four reserved bytes, which stay zero for every call under 4 GiB, so such a record is
// byte for byte what it always was. The other reserved bytes are always zero.
struct typCallLogInformation {
    static constexpr std::size_t NameRoom = 20;
    static constexpr std::size_t RecordSize = 88;
    double Start = 0.0;
    double Finish = 0.0;
    double Cost_Including_Discount = 0.0;
    double Cost_Excluding_Discount = 0.0;
    // 0 Auto, 1 Insert, 2 Edit, 3 Adjust, 4 Rcvrd, 5 Discon; -1 marks a cancelled entry dialog.
    std::int32_t Mode = 0;
    std::uint64_t Data_Transferred = 0; // bytes; 0 when there is no figure
    std::uint32_t Connect_Speed = 0;    // 0 when there is no figure
    std::string Connectoid_Name;        // at most 20 characters in the file
    std::uint8_t Deleted = 0;           // any value but 0: removed by the user
};

// One handled window of "Logs/awlog.bin" (184 bytes in the file).
struct typAutoWindowLogInformation {
    static constexpr std::size_t TextRoom = 70;
    static constexpr std::size_t RecordSize = 184;
    double Date_Time = 0.0;
    std::string Entry; // the matching rule's text, or "Stalled"
    std::string Title; // the window's title
    std::uint32_t HWND = 0;
    std::int32_t ExStyle = 0;
    std::int32_t Style = 0;
    std::int32_t Instance = 0;
    std::int32_t Action = 0; // 0 Close, 1 Minimize, 2 Maximize
    std::uint8_t Deleted = 0;
};

// How the last configured application was asked to show itself. Linux has no show
// state; it is kept so that the start routine's choice stays visible.
struct typLaunchStartupInfo {
    bool UseShowState = false;
    std::int32_t ShowState = 0; // 0 system default, 1 minimised, 2 maximised, 3 hidden
};
