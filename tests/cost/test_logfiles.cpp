#include "untLogFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "KlomTestEnv.h"
#include "untCost.h"
#include "untRegistry.h"
#include "untTables.h"
#include "untText.h"

namespace {

namespace fs = std::filesystem;
using klom::platform::MessageKind;
using klom::test::KlomTest;
using klom::test::KlomTestEnv;

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

typCallLogInformation Call(double start, std::string name, std::uint8_t deleted = 0)
{
    typCallLogInformation r;
    r.Start = start;
    r.Finish = start + 0.01;
    r.Cost_Including_Discount = start / 1000.0;
    r.Cost_Excluding_Discount = start / 500.0;
    r.Mode = 1;
    r.Data_Transferred = 1000;
    r.Connect_Speed = 28800;
    r.Connectoid_Name = std::move(name);
    r.Deleted = deleted;
    return r;
}

class LogFilesTest : public KlomTest {
protected:
    LogFilesTest()
    {
        folder = env.programFolder();
        fs::create_directories(folder + "Logs");
        log = folder + "Logs/log.bin";
        awlog = folder + "Logs/awlog.bin";
    }
    std::string folder, log, awlog;
};

// ---- Record images ----

TEST_F(LogFilesTest, CallRecordHasItsEightyEightByteImage)
{
    typCallLogInformation r;
    r.Start = 36229.916666666664; // 10/03/99 22:00:00
    r.Finish = 36230.0625;        // 11/03/99 01:30:00
    r.Cost_Including_Discount = 1.25;
    r.Cost_Excluding_Discount = 1.5;
    r.Mode = 5;
    r.Data_Transferred = 3000000000u;
    r.Connect_Speed = 49333;
    r.Connectoid_Name = "Caf\xC3\xA9 Internet Dialup Line"; // 25 characters, stored as its first 20
    r.Deleted = 1;
    const std::string image = FromHex("55555555bdb0e14000000000c2b0e140000000000000f43f"
                                      "000000000000f83f05000000005ed0b2b5c0000014436166"
                                      "e920496e7465726e6574204469616c757000000000000000"
                                      "00000000000000000000000000000100");
    ASSERT_EQ(image.size(), 88u);
    EXPECT_EQ(EncodeCallRecord(r), image);

    const typCallLogInformation back = DecodeCallRecord(image);
    EXPECT_EQ(back.Start, r.Start);
    EXPECT_EQ(back.Finish, r.Finish);
    EXPECT_EQ(back.Cost_Including_Discount, 1.25);
    EXPECT_EQ(back.Cost_Excluding_Discount, 1.5);
    EXPECT_EQ(back.Mode, 5);
    EXPECT_EQ(back.Data_Transferred, 3000000000u);
    EXPECT_EQ(back.Connect_Speed, 49333u);
    EXPECT_EQ(back.Connectoid_Name, "Caf\xC3\xA9 Internet Dialup");
    EXPECT_EQ(back.Deleted, 1);
}

TEST_F(LogFilesTest, AutoWindowRecordHasItsImageOfOneHundredAndEightyFourBytes)
{
    typAutoWindowLogInformation r;
    r.Date_Time = 37043.5;
    r.Entry = "R\xC3\xA8gle de fen\xC3\xAAtre num\xC3\xA9ro 1"; // 25 characters
    r.Title = "Caf\xC3\xA9 " + std::string(80, 'x');            // cut to 70
    r.HWND = 0x80000001u;
    r.ExStyle = -1;
    r.Style = 0x14CF0000;
    r.Instance = 0x00400000;
    r.Action = 2;
    r.Deleted = 1; // never reaches the file
    const std::string image = FromHex(
        "000000007016e2401952e8676c652064652066656eea747265206e756de9726f20310000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000046436166e9207878787878787878787878"
        "787878787878787878787878787878787878787878787878787878787878787878787878787878787878787878787878"
        "787878787878000001000080ffffffff0000cf140000400002000000000000000000000000000000");
    ASSERT_EQ(image.size(), 184u);
    EXPECT_EQ(EncodeAutoWindowRecord(r), image);

    const typAutoWindowLogInformation back = DecodeAutoWindowRecord(image);
    EXPECT_EQ(back.Date_Time, 37043.5);
    EXPECT_EQ(back.Entry, r.Entry);
    EXPECT_EQ(back.Title, "Caf\xC3\xA9 " + std::string(65, 'x'));
    EXPECT_EQ(back.HWND, 0x80000001u);
    EXPECT_EQ(back.ExStyle, -1);
    EXPECT_EQ(back.Style, 0x14CF0000);
    EXPECT_EQ(back.Instance, 0x00400000);
    EXPECT_EQ(back.Action, 2);
    EXPECT_EQ(back.Deleted, 0);
}

TEST_F(LogFilesTest, ReadersClampLengthBytesAndLeaveATornLastRecordAside)
{
    std::string call = EncodeCallRecord(Call(36000, "isp1"));
    call[44] = '\xFF';
    std::fill(call.begin() + 45, call.begin() + 86, 'A'); // name room and reserved bytes
    std::string aw = EncodeAutoWindowRecord({});
    aw[8] = '\xC8';
    std::fill(aw.begin() + 9, aw.begin() + 79, 'B');
    aw[79] = '\x47';
    std::fill(aw.begin() + 80, aw.begin() + 152, 'C');
    KlomTestEnv::writeFile(log, call + call.substr(0, 50));
    KlomTestEnv::writeFile(awlog, aw + aw + aw.substr(0, 183));

    const auto calls = ReadCallLog(log);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Connectoid_Name, std::string(20, 'A'));
    const auto windows = ReadAutoWindowLog(awlog);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].Entry, std::string(70, 'B'));
    EXPECT_EQ(windows[1].Title, std::string(70, 'C'));
}

TEST_F(LogFilesTest, AnyBytesReadAsRecordsWriteBackToBytesThatReadTheSame)
{
    std::mt19937 rng(1999);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(184, '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng());
        const auto call = DecodeCallRecord(bytes);
        EXPECT_EQ(EncodeCallRecord(DecodeCallRecord(EncodeCallRecord(call))), EncodeCallRecord(call));
        EXPECT_EQ(DecodeCallRecord(EncodeCallRecord(call)).Connectoid_Name, call.Connectoid_Name);
        const auto window = DecodeAutoWindowRecord(bytes);
        EXPECT_EQ(DecodeAutoWindowRecord(EncodeAutoWindowRecord(window)).Title, window.Title);
        EXPECT_EQ(DecodeAutoWindowRecord(EncodeAutoWindowRecord(window)).Entry, window.Entry);
    }
}

// ---- Appending and rewriting ----

TEST_F(LogFilesTest, AnAppendToATornLogLandsAtTheRecordBoundary)
{
    const std::string first = EncodeCallRecord(Call(36000, "isp1"));
    KlomTestEnv::writeFile(log, first + first.substr(0, 30));
    AppendCallRecord(log, Call(36001, "isp2"));
    const std::string bytes = KlomTestEnv::readFile(log);
    ASSERT_EQ(bytes.size(), 176u);
    EXPECT_EQ(bytes.substr(0, 88), first);
    EXPECT_EQ(bytes.substr(88), EncodeCallRecord(Call(36001, "isp2")));
}

TEST_F(LogFilesTest, AppendingToAnAbsentAutoWindowLogCreatesItWithOneRecord)
{
    AutoWindowLogEntry.Date_Time = 37043.5;
    AutoWindowLogEntry.Entry = "Stalled";
    AutoWindowLogEntry.Title = "Page cannot be displayed";
    AutoWindowLogEntry.Action = 0;
    AppendAutoWindowLog(awlog);
    EXPECT_EQ(KlomTestEnv::readFile(awlog), EncodeAutoWindowRecord(AutoWindowLogEntry));
    AppendAutoWindowLog(awlog);
    EXPECT_EQ(ReadAutoWindowLog(awlog).size(), 2u);
}

TEST_F(LogFilesTest, ARecordIsRewrittenInPlace)
{
    for (int i = 0; i < 3; ++i)
        AppendCallRecord(log, Call(36000 + i, "isp" + std::to_string(i)));
    WriteCallRecordAt(log, 1, Call(37000, "edited", 1));
    const auto calls = ReadCallLog(log);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Connectoid_Name, "isp0");
    EXPECT_EQ(calls[1].Connectoid_Name, "edited");
    EXPECT_EQ(calls[1].Deleted, 1);
    EXPECT_EQ(calls[2].Connectoid_Name, "isp2");
    EXPECT_THROW(WriteCallRecordAt(log, 3, Call(37000, "beyond")), EInOutError);
    EXPECT_EQ(ReadCallLog(log).size(), 3u);
}

TEST_F(LogFilesTest, FileErrorsReachTheCaller)
{
    const std::string nowhere = folder + "Missing/log.bin";
    EXPECT_THROW(AppendCallRecord(nowhere, Call(36000, "isp1")), EInOutError);
    EXPECT_THROW(WriteCallRecordAt(nowhere, 0, Call(36000, "isp1")), EInOutError);
    fs::create_directories(folder + "Logs/dir.bin");
    EXPECT_THROW(ReadCallLog(folder + "Logs/dir.bin"), EInOutError);
    EXPECT_TRUE(ReadCallLog(folder + "Logs/none.bin").empty()) << "an absent log holds no calls";
}

// ---- Compaction ----

TEST_F(LogFilesTest, CompactionDropsTheDeletedRecordsAndKeepsACopy)
{
    std::string before;
    for (int i = 0; i < 5; ++i) {
        const auto r = Call(36000 + i, "isp" + std::to_string(i), i == 1 || i == 3 ? 1 : 0);
        AppendCallRecord(log, r);
        before += EncodeCallRecord(r);
    }
    CompactCallLog(folder);
    const auto calls = ReadCallLog(log);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Connectoid_Name, "isp0");
    EXPECT_EQ(calls[1].Connectoid_Name, "isp2");
    EXPECT_EQ(calls[2].Connectoid_Name, "isp4");
    EXPECT_EQ(KlomTestEnv::readFile(folder + "Logs/log.cmp"), before);
    EXPECT_FALSE(fs::exists(folder + "Logs/log.new"));
}

TEST_F(LogFilesTest, CompactingALogOfDeletedRecordsLeavesAnEmptyFile)
{
    AppendCallRecord(log, Call(36000, "isp1", 1));
    AppendCallRecord(log, Call(36001, "isp1", 7));
    CompactCallLog(folder);
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), 0u);
}

TEST_F(LogFilesTest, ACompactionThatFailsOnTheWayLeavesTheLogAsItWas)
{
    AppendCallRecord(log, Call(36000, "isp1", 1));
    AppendCallRecord(log, Call(36001, "isp2"));
    const std::string before = KlomTestEnv::readFile(log);
    env.folders.failSaves = 1;
    EXPECT_THROW(CompactCallLog(folder), EInOutError);
    EXPECT_EQ(KlomTestEnv::readFile(log), before);
    EXPECT_EQ(KlomTestEnv::readFile(folder + "Logs/log.cmp"), before);
}

TEST_F(LogFilesTest, CompactingWithoutALogDoesNothing)
{
    CompactCallLog(folder);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(folder + "Logs/log.cmp"));
}

// ---- Logging the last call ----

struct Checkpoint {
    const char* start;
    const char* finish;
    const char* data;
    const char* name;
    const char* speed;
};

class LastCallTest : public LogFilesTest {
protected:
    LastCallTest()
    {
        ClearCostingEntries();
        ClearFurtherDetailEntries();
        CostingEntries[1] = {"Default", EncodeTime(8, 0, 0, 0), EncodeTime(17, 59, 59, 0), 127, 0.0395, 0};
        CostingEntries[2] = {"Default", EncodeTime(18, 0, 0, 0), EncodeTime(7, 59, 59, 0), 127, 0.0165, 0};
    }
    void write(const Checkpoint& c)
    {
        TRegIniFile reg(KLOMRegistryKey);
        auto put = [&reg](const char* name, const char* value) {
            if (value)
                reg.WriteString("", name, value);
        };
        put(CheckpointCallStart, c.start);
        put(CheckpointCallFinish, c.finish);
        put(CheckpointDataTransfer, c.data);
        put(CheckpointConnectoidName, c.name);
        put(CheckpointConnectSpeed, c.speed);
    }
    bool checkpointLeft()
    {
        TRegIniFile reg(KLOMRegistryKey);
        for (const char* v : CheckpointValues)
            if (reg.ValueExists("", v))
                return true;
        return false;
    }
    std::vector<typCallLogInformation> logged() { return ReadCallLog(log); }
};

TEST_F(LastCallTest, ACallOverMidnightIsLoggedWithItsCosts)
{
    write({"10/03/99 22:00:00", "11/03/99 01:30:00", "123456", "ignored", "9600"});
    LogLastCall(log, false, false, 33600, "isp1");
    const auto calls = logged();
    ASSERT_EQ(calls.size(), 1u);
    const typCallLogInformation& r = calls[0];
    EXPECT_EQ(r.Start, EncodeDate(1999, 3, 10) + EncodeTime(22, 0, 0, 0));
    EXPECT_EQ(r.Finish, EncodeDate(1999, 3, 11) + EncodeTime(1, 30, 0, 0));
    typCostResult expected;
    CalculateCostPlain("isp1", expected, r.Start, r.Finish);
    EXPECT_EQ(r.Cost_Including_Discount, expected.Cost_Including_Discount);
    EXPECT_EQ(r.Cost_Excluding_Discount, expected.Cost_Excluding_Discount);
    EXPECT_NEAR(r.Cost_Excluding_Discount, 3.5 * 60 * 0.0165, 0.0165);
    EXPECT_EQ(r.Mode, 0);
    EXPECT_EQ(r.Data_Transferred, 123456u);
    EXPECT_EQ(r.Connect_Speed, 33600u);
    EXPECT_EQ(r.Connectoid_Name, "isp1");
    EXPECT_EQ(r.Deleted, 0);
    EXPECT_FALSE(checkpointLeft());
}

TEST_F(LastCallTest, CheckpointsAreLoggedOrReportedAsLost)
{
    struct Case {
        const char* what;
        Checkpoint checkpoint;
        bool recovering, autoDisconnected;
        bool logged, lost;
        std::int32_t mode;
        const char* name;
        std::uint32_t speed, data;
    } cases[] = {
        {"five days exactly",
         {"10/03/99 22:00:00", "15/03/99 22:00:00", "0", nullptr, nullptr},
         false,
         false,
         true,
         false,
         0,
         "isp1",
         28800,
         0},
        {"five days and a second",
         {"10/03/99 22:00:00", "15/03/99 22:00:01", "0", nullptr, nullptr},
         false,
         false,
         false,
         true,
         0,
         "",
         0,
         0},
        {"a finish a second before the start",
         {"10/03/99 22:00:00", "10/03/99 21:59:59", "0", nullptr, nullptr},
         false,
         false,
         false,
         true,
         0,
         "",
         0,
         0},
        {"no finish: deleted without a word",
         {"10/03/99 22:00:00", nullptr, "0", "isp9", "1"},
         true,
         false,
         false,
         false,
         0,
         "",
         0,
         0},
        {"no checkpoint at all",
         {nullptr, nullptr, nullptr, nullptr, nullptr},
         true,
         false,
         false,
         false,
         0,
         "",
         0,
         0},
        {"automatic disconnection",
         {"10/03/99 22:00:00", "10/03/99 22:10:00", "7", nullptr, nullptr},
         false,
         true,
         true,
         false,
         5,
         "isp1",
         28800,
         7},
        {"recovered without a name, also after an automatic disconnection",
         {"10/03/99 22:00:00", "10/03/99 22:10:00", "7", nullptr, "14400"},
         true,
         true,
         true,
         false,
         4,
         "Unknown",
         14400,
         7},
        {"recovered with the checkpoint's name and speed",
         {"10/03/99 22:00:00", "10/03/99 22:10:00", "0", "My Very Long Provider Name", "abc"},
         true,
         false,
         true,
         false,
         4,
         "My Very Long Provide",
         0,
         0},
        {"a transfer of 2^31 bytes or more",
         {"10/03/99 22:00:00", "10/03/99 22:10:00", "3000000000", nullptr, nullptr},
         false,
         false,
         true,
         false,
         0,
         "isp1",
         28800,
         3000000000u},
        {"a time that does not convert",
         {"10/03/99 22:00:00", "31/02/99 22:10:00", "0", nullptr, nullptr},
         false,
         false,
         false,
         true,
         0,
         "",
         0,
         0},
        {"a transfer that is not a number",
         {"10/03/99 22:00:00", "10/03/99 22:10:00", "12x", nullptr, nullptr},
         false,
         false,
         false,
         true,
         0,
         "",
         0,
         0},
        {"a negative transfer",
         {"10/03/99 22:00:00", "10/03/99 22:10:00", "-5", nullptr, nullptr},
         false,
         false,
         false,
         true,
         0,
         "",
         0,
         0},
        {"a negative speed when recovering",
         {"10/03/99 22:00:00", "10/03/99 22:10:00", "0", "isp1", "-1"},
         true,
         false,
         false,
         true,
         0,
         "",
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(log);
        write(c.checkpoint);
        if (c.lost)
            env.dialogs.expectMessage(MessageKind::Error,
                                      std::string("Details of log entry lost :-\n\r\n\r") +
                                          c.checkpoint.start + " -> " + c.checkpoint.finish);
        LogLastCall(log, c.recovering, c.autoDisconnected, 28800, "isp1");
        EXPECT_EQ(env.dialogs.pending(), 0u);
        EXPECT_FALSE(checkpointLeft());
        const auto calls = logged();
        ASSERT_EQ(calls.size(), c.logged ? 1u : 0u);
        if (!c.logged)
            continue;
        EXPECT_EQ(calls[0].Mode, c.mode);
        EXPECT_EQ(calls[0].Connectoid_Name, c.name);
        EXPECT_EQ(calls[0].Connect_Speed, c.speed);
        EXPECT_EQ(calls[0].Data_Transferred, c.data);
    }
}

TEST_F(LastCallTest, TheLostCallMessageSaysWhatWasLost)
{
    write({"10/03/99 22:00:00", "10/03/99 21:59:59", "0", nullptr, nullptr});
    env.dialogs.expectMessage(MessageKind::Error, "");
    LogLastCall(log, false, false, 0, "isp1");
    ASSERT_EQ(env.dialogs.messages().size(), 1u);
    EXPECT_EQ(
        env.dialogs.messages()[0],
        "Due to a problem the last session has not been saved to the log.\n\r\n\r"
        "KLOM has attempted to recover these costs but it has been unsuccessful since the time interval "
        "between the two values is too large.\n\r\n\r"
        "Details of log entry lost :-\n\r\n\r"
        "10/03/99 22:00:00 -> 10/03/99 21:59:59");
}

TEST_F(LastCallTest, ALogThatCannotBeWrittenKeepsTheCheckpoint)
{
    write({"10/03/99 22:00:00", "10/03/99 22:10:00", "0", nullptr, nullptr});
    EXPECT_THROW(LogLastCall(folder + "Missing/log.bin", false, false, 0, "isp1"), EInOutError);
    EXPECT_TRUE(checkpointLeft());
}

TEST_F(LastCallTest, TheCheckpointHelpersWriteWhatLogLastCallReads)
{
    const double start = EncodeDate(2001, 6, 1) + EncodeTime(0, 0, 0, 0);
    WriteCallCheckpoint(start, start + EncodeTime(0, 20, 0, 0), 4000000000u, "isp2", 53000);
    {
        TRegIniFile reg(KLOMRegistryKey);
        EXPECT_EQ(reg.ReadString("", CheckpointCallStart, ""), "01/06/01") << "the date alone at midnight";
        EXPECT_EQ(reg.ReadString("", CheckpointCallFinish, ""), "01/06/01 00:20:00");
        EXPECT_EQ(reg.ReadString("", CheckpointDataTransfer, ""), "4000000000");
    }
    LogLastCall(log, true, false, 0, "Unknown");
    const auto calls = logged();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Start, start);
    EXPECT_EQ(calls[0].Data_Transferred, 4000000000u);
    EXPECT_EQ(calls[0].Connectoid_Name, "isp2");
    EXPECT_EQ(calls[0].Connect_Speed, 53000u);
    EXPECT_FALSE(checkpointLeft());

    WriteCallCheckpoint(start, start, 0, "isp2", 0);
    DeleteCallCheckpoint();
    EXPECT_FALSE(checkpointLeft());
}

} // namespace
