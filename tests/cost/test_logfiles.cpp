/*
 * Checks how call, auto-window and password records turn into bytes and back, how their files are
 * appended to, compacted, backed up, merged and kept to their owner, and how a call's checkpoint
 * becomes a log record. LogFilesTest gives a test its own program folder with a Logs folder in it;
 * LastCallTest builds on that with two costing entries and helpers that write the checkpoint
 * values and look for them. A typical test writes exact bytes, runs one step of the program and
 * compares the resulting files byte for byte. Dialogs are announced to the test environment before
 * the call that shows them. Two orders run through the tests: the backup comes before the
 * compaction, and a record is appended before its checkpoint is deleted.
 */
#include "untLogFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "KlomTestEnv.h"
#include "untCost.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untTables.h"
#include "untText.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using klom::platform::MessageKind;
using klom::test::KlomTest;
using klom::test::KlomTestEnv;

// Reads two hex digits per byte, in file order, so f43f gives the bytes F4 and 3F. An odd digit at
// the end is dropped because the loop needs a whole pair, and std::stoi throws on a pair that
// starts with no hex digit. The callers check the size of the image before they compare it, which
// catches a lost pair.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Builds a record whose finish and costs all follow from the start, so records with different
// starts differ in several fields. The starts used here lie around 36000, a day in 1998:
// compaction judges a file by whether its dates are plausible, and a start such as 5 would make
// the file look foreign.
typCallLogInformation Call(double start, std::string name, std::uint8_t deleted = 0)
{
    typCallLogInformation r;
    r.Start = start;
    // Times count in days, so 0.01 is 14.4 minutes.
    r.Finish = start + 0.01;
    // A start of 36000 gives costs of 36 and 72, two different values, so a mix-up of the two
    // fields would change the image.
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
    // Makes the Logs folder but neither log file, so a test starts with absent logs and writes the
    // ones it needs. The program folder's path ends in a slash, which is why names are simply
    // added to it.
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
    // Each field gets a value that shows its place and width: the count lies above 2^31 to catch a
    // signed read, the name holds a letter beyond ASCII, and it is longer than its room.
    typCallLogInformation r;
    r.Start = 36229.916666666664; // 10/03/99 22:00:00
    r.Finish = 36230.0625;        // 11/03/99 01:30:00
    r.Cost_Including_Discount = 1.25;
    r.Cost_Excluding_Discount = 1.5;
    r.Mode = 5;
    r.Data_Transferred = 3000000000u;
    r.Connect_Speed = 49333;
    // In memory the name is UTF-8 and the accented letter takes two bytes; in the file it is the
    // single byte E9. The cut to 20 therefore has to count characters after the conversion, since
    // cutting the UTF-8 text at 20 bytes would lose the final p of Dialup.
    r.Connectoid_Name = "Caf\xC3\xA9 Internet Dialup Line"; // 25 characters, stored as its first 20
    r.Deleted = 1;
    // Numbers are little-endian: 3000000000 is B2D05E00 in hex and stands as 005ed0b2 at byte 36.
    // The speed follows at byte 40, the name's length byte (14 hex, 20) at 44, the name at 45 to
    // 64, reserved bytes up to 85 and the deletion mark at 86.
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
    // The five characters cut off are gone for good, so a decoded record equals the one encoded
    // only when its name fits in 20 characters.
    EXPECT_EQ(back.Connectoid_Name, "Caf\xC3\xA9 Internet Dialup");
    EXPECT_EQ(back.Deleted, 1);
}

TEST_F(LogFilesTest, ACallPast4GiBKeepsTheHighBytesOfItsCountInTheFirstReservedBytes)
{
    typCallLogInformation r;
    r.Start = 36229.916666666664;
    r.Finish = 36230.0625;
    r.Cost_Including_Discount = 1.25;
    r.Cost_Excluding_Discount = 1.5;
    r.Mode = 5;
    r.Connect_Speed = 49333;
    r.Connectoid_Name = "Caf\xC3\xA9 Internet Dialup";
    r.Deleted = 1;
    // The count is split in two: its low 32 bits stay at bytes 36 to 39 and its high 32 bits go to
    // bytes 65 to 68. For 5368710120, hex 1400003E8, the low part is e8030040 and the high part
    // 01000000. Counts below 2^32 leave the high part zero.
    struct Case {
        const char* what;
        std::uint64_t data;
        const char* hex; // bytes 36..39, then 65..68
    } cases[] = {
        {"under 4 GiB: the record as it always was", 4294967295u, "ffffffff00000000"},
        {"exactly 4 GiB", 4294967296u, "0000000001000000"},
        {"5 GiB and 1000 bytes", 5368710120u, "e803004001000000"},
        {"the largest count", 18446744073709551615u, "ffffffffffffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.Data_Transferred = c.data;
        const std::string parts = FromHex(c.hex);
        // The image is put together around the two parts of the count: 36 bytes before it, 4 low
        // bytes, 25 bytes of speed, length and name, 4 high bytes, 17 zero bytes, then the mark
        // and a last byte, which makes 88.
        const std::string image =
            FromHex("55555555bdb0e14000000000c2b0e140000000000000f43f000000000000f83f05000000") +
            parts.substr(0, 4) + FromHex("b5c0000014436166e920496e7465726e6574204469616c7570") +
            parts.substr(4, 4) + std::string(17, '\0') + FromHex("0100");
        ASSERT_EQ(image.size(), 88u);
        EXPECT_EQ(EncodeCallRecord(r), image);
        EXPECT_EQ(DecodeCallRecord(image).Data_Transferred, c.data);
    }
}

TEST_F(LogFilesTest, AutoWindowRecordHasItsImageOfOneHundredAndEightyFourBytes)
{
    typAutoWindowLogInformation r;
    r.Date_Time = 37043.5;
    r.Entry = "R\xC3\xA8gle de fen\xC3\xAAtre num\xC3\xA9ro 1"; // 25 characters
    // Five characters and 80 x make 85, so the cut to 70 leaves 65 x, as the decoded title shows
    // further down.
    r.Title = "Caf\xC3\xA9 " + std::string(80, 'x');            // cut to 70
    r.HWND = 0x80000001u;
    r.ExStyle = -1;
    r.Style = 0x14CF0000;
    r.Instance = 0x00400000;
    r.Action = 2;
    r.Deleted = 1; // never reaches the file
    // The date fills bytes 0 to 7. The entry has its length at byte 8 and room for 70 characters
    // from 9, the title its length at 79 and its room from 80. Two zero bytes follow, then from
    // byte 152 on the five 4-byte numbers HWND, ExStyle, Style, Instance and Action. The remaining
    // 12 bytes are zero even though Deleted was set to 1.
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
    // The decoder gives 0 although the record encoded had 1, because the mark was not written: a
    // deletion in this log cannot be kept by setting the field and rewriting the record.
    EXPECT_EQ(back.Deleted, 0);
}

TEST_F(LogFilesTest, ReadersClampLengthBytesAndLeaveATornLastRecordAside)
{
    // The length bytes claim more than the rooms hold: 255 for a room of 20, 200 and 71 for rooms
    // of 70. The bytes behind each room are filled with the same letter, so a reader that trusted
    // the length would return a longer name and fail the comparison.
    std::string call = EncodeCallRecord(Call(36000, "isp1"));
    call[44] = '\xFF';
    std::fill(call.begin() + 45, call.begin() + 86, 'A'); // name room and reserved bytes
    std::string aw = EncodeAutoWindowRecord({});
    aw[8] = '\xC8';
    std::fill(aw.begin() + 9, aw.begin() + 79, 'B');
    aw[79] = '\x47';
    std::fill(aw.begin() + 80, aw.begin() + 152, 'C');
    // One whole record and 50 bytes of the next: the size divided by 88, rounded down, gives the
    // number of records. The auto-window log below ends one byte short of a third record, the
    // tightest case.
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
    // The fixed seed makes the 200 rounds the same in each run, so a failure can be repeated.
    std::mt19937 rng(1999);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(184, '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng());
        // The buffer has the size of an auto-window record, so the call decoder gets 184 bytes and
        // must take its record from the front of them.
        const auto call = DecodeCallRecord(bytes);
        // Images are compared, not fields, because random bytes can decode to a NaN, which does
        // not equal itself. The first decode may also drop what the record does not keep, such as
        // bytes behind a clamped name, so the comparison starts from the first encoding and not
        // from the raw bytes.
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
    // The file holds 118 bytes. Appending at its end would put the new record at 118 and shift it
    // against the 88-byte grid, so readers would decode garbage from there on; the append goes to
    // byte 88 instead and writes over the torn 30 bytes, giving 176.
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
    // AppendAutoWindowLog takes no record: it writes what the global AutoWindowLogEntry holds at
    // the time, so the fields have to be filled in first. A second call without a change writes
    // the same entry again.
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
    // The position counts from 0. Only the 88 bytes of that record change, which lets the user's
    // removal mark be set without touching the calls around it.
    WriteCallRecordAt(log, 1, Call(37000, "edited", 1));
    const auto calls = ReadCallLog(log);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Connectoid_Name, "isp0");
    EXPECT_EQ(calls[1].Connectoid_Name, "edited");
    EXPECT_EQ(calls[1].Deleted, 1);
    EXPECT_EQ(calls[2].Connectoid_Name, "isp2");
    // With three records, position 3 would be the first one past the end. It is refused and not
    // treated as an append, and the size check after it shows that nothing was written before the
    // throw.
    EXPECT_THROW(WriteCallRecordAt(log, 3, Call(37000, "beyond")), EInOutError);
    EXPECT_EQ(ReadCallLog(log).size(), 3u);
}

TEST_F(LogFilesTest, FileErrorsReachTheCaller)
{
    // The folder itself is missing here. The append creates a missing file but not a missing
    // folder.
    const std::string nowhere = folder + "Missing/log.bin";
    EXPECT_THROW(AppendCallRecord(nowhere, Call(36000, "isp1")), EInOutError);
    EXPECT_THROW(WriteCallRecordAt(nowhere, 0, Call(36000, "isp1")), EInOutError);
    fs::create_directories(folder + "Logs/dir.bin");
    EXPECT_THROW(ReadCallLog(folder + "Logs/dir.bin"), EInOutError);
    // A missing file is the normal state before the first call and reads as empty, while a folder
    // in the file's place throws. Callers can thus tell no calls yet from calls that could not be
    // read.
    EXPECT_TRUE(ReadCallLog(folder + "Logs/none.bin").empty()) << "an absent log holds no calls";
}

// ---- Compaction ----

TEST_F(LogFilesTest, CompactionDropsTheDeletedRecordsAndKeepsACopy)
{
    // Collects the log's bytes as they stood before the compaction, removed records included,
    // because log.cmp must be a copy of the whole file and not just of what was dropped.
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

TEST_F(LogFilesTest, CompactingALinkedLogCompactsTheFileItNamesAndKeepsTheLink)
{
    const std::string elsewhere = folder + "kept/calls.bin";
    fs::create_directories(folder + "kept");
    const auto live = Call(36000, "isp0");
    KlomTestEnv::writeFile(elsewhere, EncodeCallRecord(live) + EncodeCallRecord(Call(36001, "isp1", 1)));
    fs::remove(log);
    fs::create_symlink(elsewhere, log);
    // Putting a new file in place by renaming it over the link would replace the link and leave
    // the full log behind under its real name. The link has to be resolved first and the file it
    // names replaced.
    CompactCallLog(folder);
    EXPECT_TRUE(fs::is_symlink(log));
    EXPECT_EQ(KlomTestEnv::readFile(elsewhere), EncodeCallRecord(live));
}

TEST_F(LogFilesTest, CompactingALogOfDeletedRecordsLeavesAnEmptyFile)
{
    AppendCallRecord(log, Call(36000, "isp1", DeletedMark));
    AppendCallRecord(log, Call(36001, "isp1", DeletedMark));
    CompactCallLog(folder);
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), 0u);
    // The empty file that replaces the log is readable and writable by its owner only, since it
    // goes on serving as the log for later calls.
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogFilesTest, CompactionDropsExactlyTheMarkedRecordsAndKeepsEverythingElse)
{
    std::string kept;
    // Only the value 1 marks a removal. The values 0, 7, 255 and 0 stay, so four of the six
    // records are kept, in their order; a test for non-zero would wrongly drop two more calls.
    for (std::uint8_t deleted : {0, 1, 7, 1, 255, 0}) {
        const auto r = Call(36000 + deleted, "isp" + std::to_string(deleted), deleted);
        AppendCallRecord(log, r);
        if (deleted != DeletedMark)
            kept += EncodeCallRecord(r);
    }
    const std::string tail = EncodeCallRecord(Call(37000, "torn")).substr(0, 40);
    // The 40 torn bytes are carried over behind the kept records, so the new log has 4 times 88
    // plus 40 bytes, 392. Compaction removes marked records and nothing else, and the next append
    // writes over the tail.
    KlomTestEnv::writeFile(log, KlomTestEnv::readFile(log) + tail);
    CompactCallLog(folder);
    EXPECT_EQ(KlomTestEnv::readFile(log), kept + tail) << "another value than the mark is no removal";
}

TEST_F(LogFilesTest, ACompactionThatFailsOnTheWayLeavesTheLogAsItWas)
{
    const std::string copy = folder + "Logs/log.cmp";
    const std::string fresh = folder + "Logs/log.new";
    AppendCallRecord(log, Call(36000, "isp1", 1));
    AppendCallRecord(log, Call(36001, "isp2"));
    const std::string before = KlomTestEnv::readFile(log);
    const std::string earlierCopy = EncodeCallRecord(Call(35000, "earlier", 1));

    // The copy log.cmp cannot be made: nothing is dropped, and the start says so.
    KlomTestEnv::writeFile(copy, earlierCopy);
    // Makes the next save fail. The first save of a compaction is the copy log.cmp, so the failure
    // comes before anything has been dropped, and CompactCallLog reports it in a dialog and
    // returns without throwing.
    env.folders.failSaves = 1;
    env.dialogs.expectMessage(MessageKind::Warning, "could not be copied to " + copy);
    CompactCallLog(folder);
    EXPECT_EQ(env.dialogs.pending(), 0u);
    EXPECT_NE(env.dialogs.shown.back().text.find("has not been compacted"), std::string::npos);
    EXPECT_EQ(KlomTestEnv::readFile(log), before);
    EXPECT_EQ(KlomTestEnv::readFile(copy), earlierCopy);
    EXPECT_FALSE(fs::exists(fresh));

    // log.new cannot be written (a folder stands in its place): the copy is made, the log stays.
    fs::create_directory(fresh);
    // Here the copy succeeds and the step after it fails, which reaches the caller as an
    // exception. The log still has its old bytes because the shorter version is built under the
    // name log.new and takes the log's place only once it is complete.
    EXPECT_THROW(CompactCallLog(folder), EInOutError);
    EXPECT_EQ(KlomTestEnv::readFile(log), before);
    EXPECT_EQ(KlomTestEnv::readFile(copy), before);
    EXPECT_TRUE(fs::is_empty(fresh));
}

TEST_F(LogFilesTest, AFileThatHoldsNoCallsIsLeftAsItIsWithOneWarning)
{
    // A damaged or foreign file: 8,800 random bytes, a hundred "records" of no plausible date.
    std::mt19937 rng(2026);
    std::string bytes(8800, '\0');
    for (char& b : bytes)
        b = static_cast<char>(rng());
    // A few plausible calls among them do not make it a call log.
    for (int k = 0; k < 40; ++k)
        bytes.replace(static_cast<std::size_t>(k) * 88, 88, EncodeCallRecord(Call(36000 + k, "isp1", k % 2)));
    KlomTestEnv::writeFile(log, bytes);
    for (int start = 0; start < 2; ++start) {
        env.dialogs.expectMessage(MessageKind::Warning, "does not look like a call log");
        CompactCallLog(folder);
        EXPECT_EQ(env.dialogs.pending(), 0u);
        EXPECT_EQ(KlomTestEnv::readFile(log), bytes);
        // The check comes before the copy: a foreign file must not replace a log.cmp that may hold
        // the last good state.
        EXPECT_FALSE(fs::exists(folder + "Logs/log.cmp"));
    }
    EXPECT_EQ(env.dialogs.shown.size(), 2u) << "one warning at each start";

    // Dates outside 1980 to 2100, or not finite, are not plausible; half of them is not most.
    std::string half;
    // Three of the six starts are implausible: 29220 is the last day of 1979, 73051 the first day
    // of 2100, and the third is not a number. Exactly half is still accepted, so the file is
    // compacted and only the marked record at 36001 goes, leaving five.
    for (double start : {29220.0, 36000.0, 73051.0, 36001.0, std::nan(""), 36002.0})
        half += EncodeCallRecord(Call(start, "isp1", start == 36001.0 ? DeletedMark : 0));
    KlomTestEnv::writeFile(log, half);
    CompactCallLog(folder);
    EXPECT_EQ(ReadCallLog(log).size(), 5u) << "compacted: three of six implausible is no majority";
}

TEST_F(LogFilesTest, TheBackupAndTheCompactionCopyFollowTheUsersChangesFromStartToStart)
{
    const std::string backup = folder + "Logs/log.bak";
    const std::string copy = folder + "Logs/log.cmp";
    // The start's two steps on the call log, in their order.
    const auto startProgram = [&] {
        // The backup must run first. After the compaction the marked records are gone from the
        // log, and a backup taken then could not bring back a call removed by mistake.
        BackUpCallLog(log, backup);
        CompactCallLog(folder);
    };
    const auto image = [](std::initializer_list<typCallLogInformation> calls) {
        std::string bytes;
        for (const auto& c : calls)
            bytes += EncodeCallRecord(c);
        return bytes;
    };
    const auto A = Call(36000, "A"), B = Call(36001, "B"), C = Call(36002, "C"), D = Call(36003, "D"),
               E = Call(36004, "E"), G = Call(36005, "G"), X = Call(36100, "X"), Y = Call(36101, "Y");
    const auto removed = [](typCallLogInformation c) {
        c.Deleted = DeletedMark;
        return c;
    };

    // B and D removed: the start compacts, log.cmp and log.bak hold the log as it was.
    const std::string first = image({A, removed(B), C, removed(D), E});
    KlomTestEnv::writeFile(log, first);
    startProgram();
    EXPECT_EQ(KlomTestEnv::readFile(log), image({A, C, E}));
    EXPECT_EQ(KlomTestEnv::readFile(copy), first);
    EXPECT_EQ(KlomTestEnv::readFile(backup), first);

    // A new call G, then G and C removed, as the logs window marks them.
    AppendCallRecord(log, G);
    // After the first start the log holds A, C and E, and G was appended as the fourth, so C is at
    // position 1 and G at 3. Positions change with each compaction and cannot be kept across a
    // start.
    WriteCallRecordAt(log, 1, removed(C));
    WriteCallRecordAt(log, 3, removed(G));
    const std::string second = image({A, removed(C), E, removed(G)});
    ASSERT_EQ(KlomTestEnv::readFile(log), second);
    startProgram();
    EXPECT_EQ(KlomTestEnv::readFile(log), image({A, E}));
    EXPECT_EQ(KlomTestEnv::readFile(copy), second) << "G was in no file";
    EXPECT_EQ(KlomTestEnv::readFile(backup), second);

    // The log reset (its file deleted), two new calls, then two starts.
    fs::remove(log);
    startProgram();
    EXPECT_EQ(KlomTestEnv::readFile(backup), second) << "no log: the backup stays";
    AppendCallRecord(log, X);
    AppendCallRecord(log, Y);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        startProgram();
        EXPECT_EQ(KlomTestEnv::readFile(log), image({X, Y}));
        EXPECT_EQ(KlomTestEnv::readFile(backup), image({X, Y})) << "the new calls have a backup";
        // Nothing was marked this time, yet log.cmp follows the log as well. Without that it would
        // still hold the calls of the log that was reset.
        EXPECT_EQ(KlomTestEnv::readFile(copy), image({X, Y}));
    }

    // Every call removed and compacted away: the backup, which holds no live call, follows the
    // empty log; log.cmp keeps the removed calls, as there is nothing left to compact.
    WriteCallRecordAt(log, 0, removed(X));
    WriteCallRecordAt(log, 1, removed(Y));
    const std::string allRemoved = image({removed(X), removed(Y)});
    // Two starts are needed to empty the backup. The first one copies the log with its two marked
    // calls and then compacts it to nothing; the second finds an empty log and a backup with only
    // removed calls, so replacing it loses no live call.
    startProgram();
    EXPECT_EQ(fs::file_size(log), 0u);
    EXPECT_EQ(KlomTestEnv::readFile(backup), allRemoved);
    startProgram();
    EXPECT_EQ(KlomTestEnv::readFile(backup), "");
    EXPECT_EQ(KlomTestEnv::readFile(copy), allRemoved);

    // A backup made anew is the user's alone; a log that is not there backs up nothing.
    fs::remove(backup);
    KlomTestEnv::writeFile(log, first);
    fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    EXPECT_TRUE(BackUpCallLog(log, backup));
    EXPECT_EQ(KlomTestEnv::readFile(backup), first);
    // The log was readable by others at this point, but its rights are not copied: the new backup
    // gets 0600.
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(BackUpCallLog(folder + "Logs/none.bin", backup));
}

TEST_F(LogFilesTest, ABackupTakesEveryWholeCopyAndNoDamagedOne)
{
    // n entries of each kind of file; salt makes other entries of the same count.
    const auto calls = [](int n, const char* salt) {
        std::string bytes;
        for (int i = 0; i < n; ++i)
            bytes += EncodeCallRecord(Call(36000 + i, salt));
        return bytes;
    };
    // Each of the three makers returns n whole records. The salt goes into a text field, so two
    // files can have equal size and count and still differ, which shows whether the copy was
    // really taken.
    const auto windows = [](int n, const char* salt) {
        std::string bytes;
        for (int i = 0; i < n; ++i) {
            typAutoWindowLogInformation r;
            r.Date_Time = 36000 + i;
            r.Entry = salt;
            r.Title = "Connect To";
            bytes += EncodeAutoWindowRecord(r);
        }
        return bytes;
    };
    const auto passwords = [](int n, const char* salt) {
        std::string bytes;
        for (int i = 0; i < n; ++i) {
            typPasswordKeeperInformation e;
            e.Company = std::string(salt) + std::to_string(i);
            e.UserName = "user";
            e.Password = "secret";
            bytes += EncodePasswordKeeperRecord(e);
        }
        return bytes;
    };
    // Ties a kind of file to its name, a maker of valid entries and its record size, so that each
    // case below runs against all three formats.
    struct Kind {
        BackedUpFile kind;
        const char* file;
        std::function<std::string(int, const char*)> entries;
        std::size_t recordSize;
    };
    const Kind kinds[] = {{BackedUpFile::CallLog, "log", calls, 88},
                          {BackedUpFile::AutoWindowLog, "awlog", windows, 184},
                          {BackedUpFile::PasswordKeeper, "password", passwords, 174}};
    // Each case builds the state of the file from its kind and says for each kind, in the order of
    // kinds, whether the backup must follow it. The backup starts out with two valid entries each
    // time, so false means that those two must survive.
    struct Case {
        const char* what;
        std::function<std::string(const Kind&)> copy;
        bool replaced[3]; // call log, auto-window log, password keeper's file
    };
    // Records of the right size but filled with FF bytes. In the two logs the date at the front
    // then reads as not a number, so the size alone cannot make such a file pass.
    const auto noSuchRecords = [](const Kind& k, int n) { return std::string(n * k.recordSize, '\xFF'); };
    // A smaller file is not damage by itself, since the user may have removed entries; what counts
    // is whether its whole records are plausible. In the case with one entry among three records,
    // two of three are not, so the file is refused although it holds a valid entry.
    const Case cases[] = {
        // The user's own changes.
        {"one entry of two (one removed)",
         [](const Kind& k) { return k.entries(1, "A"); },
         {true, true, true}},
        {"as many entries, changed", [](const Kind& k) { return k.entries(2, "B"); }, {true, true, true}},
        {"more entries", [](const Kind& k) { return k.entries(3, "A"); }, {true, true, true}},
        // A log's append cut short leaves a torn tail that readers leave aside; the password
        // keeper's file is written whole, so a torn record there is damage.
        {"a whole entry and a torn one",
         [](const Kind& k) { return k.entries(2, "A").substr(0, 2 * k.recordSize - 10); },
         {true, true, false}},
        // Damaged copies.
        {"an emptied file", [](const Kind&) { return std::string(); }, {false, false, false}},
        {"a file cut inside its first record",
         [](const Kind& k) { return k.entries(2, "A").substr(0, 40); },
         {false, false, false}},
        {"records that hold no entries",
         [=](const Kind& k) { return noSuchRecords(k, 2); },
         {false, false, false}},
        {"one entry among three records of no such file",
         [=](const Kind& k) { return noSuchRecords(k, 1) + k.entries(1, "A") + noSuchRecords(k, 1); },
         {false, false, false}},
    };
    for (std::size_t kindAt = 0; kindAt < std::size(kinds); ++kindAt) {
        const Kind& k = kinds[kindAt];
        const std::string from = folder + "Logs/" + k.file + ".bin";
        const std::string backup = folder + "Logs/" + k.file + ".bak";
        const std::string two = k.entries(2, "A");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.file) + ": " + c.what);
            KlomTestEnv::writeFile(backup, two);
            const std::string copy = c.copy(k);
            KlomTestEnv::writeFile(from, copy);
            EXPECT_EQ(BackUpLogFile(k.kind, from, backup), c.replaced[kindAt]);
            // A refusal has to leave the old bytes, and an acceptance has to copy the file
            // exactly, torn tail included.
            EXPECT_EQ(KlomTestEnv::readFile(backup), c.replaced[kindAt] ? copy : two);
        }
        // An empty file over a backup that holds no entry either is no loss.
        KlomTestEnv::writeFile(backup, "");
        KlomTestEnv::writeFile(from, "");
        EXPECT_TRUE(BackUpLogFile(k.kind, from, backup)) << k.file;
        // A file that cannot be read whole: a FIFO in its place (never waited on).
        ::alarm(20);
        KlomTestEnv::writeFile(backup, two);
        fs::remove(from);
        ASSERT_EQ(::mkfifo(from.c_str(), 0600), 0);
        // If opening the FIFO waited for a writer, the alarm set above would end the test program
        // after 20 seconds. The backup has to refuse the file by its type, and the entries it
        // already holds stay.
        EXPECT_FALSE(BackUpLogFile(k.kind, from, backup));
        ::alarm(0);
        EXPECT_EQ(KlomTestEnv::readFile(backup), two);
        fs::remove(from);
    }
}

TEST_F(LogFilesTest, KeepingToTheOwnerTakesTheOthersRightsAndNeverFollowsALink)
{
    const fs::path root = env.root / "modes";
    fs::create_directories(root / "folder");
    // Uses symlink_status so that a link shows its own mode, and the full mask so that the special
    // bits beyond the nine rights, such as the 2000 in 02775, are compared too.
    const auto mode = [](const fs::path& path) {
        return fs::symlink_status(path).permissions() & fs::perms::mask;
    };
    const auto set = [](const fs::path& path, unsigned m) { ::chmod(path.c_str(), m); };
    // The rows show that rights are only taken away. A file at 0755 loses its execute bit as well
    // and ends at 0600, but one at 0444 becomes 0400 and not 0600, so a file the user made
    // read-only stays so. A folder keeps its owner's execute bit, without which it could not be
    // entered.
    struct Case {
        const char* name;
        unsigned before, after;
    } cases[] = {
        {"folder", 0755, 0700}, {"folder", 02775, 0700}, {"file", 0644, 0600},
        {"file", 0755, 0600},   {"file", 0444, 0400},    {"file", 0600, 0600},
    };
    KlomTestEnv::writeFile(root / "file", "Password=x\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.before));
        set(root / c.name, c.before);
        // A folder is passed with a slash at its end, a file without one. The second letter of the
        // name tells them apart: o in folder, i in file.
        EXPECT_TRUE(KeepToOwner((root / c.name).string() + (c.name[1] == 'o' ? "/" : "")));
        EXPECT_EQ(static_cast<unsigned>(mode(root / c.name)), c.after);
    }
    // A link in the place: the file and the folder it names are left as they are.
    KlomTestEnv::writeFile(root / "elsewhere", "x");
    set(root / "elsewhere", 0644);
    set(root / "folder", 0755);
    fs::create_symlink(root / "elsewhere", root / "link");
    fs::create_symlink(root / "folder", root / "folderlink");
    EXPECT_FALSE(KeepToOwner((root / "link").string()));
    // The slash is the hard part: the system follows a link when the path ends in one, so a plain
    // check of this path would look at the folder behind the link. The link itself must be noticed
    // and refused.
    EXPECT_FALSE(KeepToOwner((root / "folderlink").string() + "/"));
    EXPECT_EQ(static_cast<unsigned>(mode(root / "elsewhere")), 0644u);
    EXPECT_EQ(static_cast<unsigned>(mode(root / "folder")), 0755u);
    // A FIFO is not opened (that would wait for a writer) nor changed; nothing there is fine.
    ::alarm(20);
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
    EXPECT_FALSE(KeepToOwner((root / "fifo").string()));
    ::alarm(0);
    EXPECT_EQ(static_cast<unsigned>(mode(root / "fifo")), 0644u);
    // An absent file has no rights to take away, so this counts as success, unlike the link and
    // the FIFO, which exist and were left alone.
    EXPECT_TRUE(KeepToOwner((root / "absent").string()));
}

TEST_F(LogFilesTest, TheLogsFolderIsMadeForTheUserAlone)
{
    // With this umask a folder made in the ordinary way would get 0755, so the test fails unless
    // the function asks for 0700 itself. The mask belongs to the whole process and is put back
    // before the checks, so that a failing check cannot leave it changed for other tests.
    const mode_t umaskWas = ::umask(022);
    // Neither this folder nor its parent fresh exists yet, so the function has to make the whole
    // path and not just Logs.
    const std::string program = (env.root / "fresh/KLOM/").string();
    EXPECT_TRUE(MakeLogsFolder(program));
    ::umask(umaskWas);
    for (const std::string& made : {program, program + "Logs"})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    // One that exists is left as it is (the start tightens it).
    fs::permissions(program + "Logs", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_TRUE(MakeLogsFolder(program));
    EXPECT_EQ(fs::status(program + "Logs").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(LogFilesTest, AnOldPasswordFileIsKeptAsideOnceAndNeverReplacesTheCurrentOne)
{
    const std::string old = folder + "password.bin";
    const std::string current = folder + "Logs/password.bin";
    const std::string aside = folder + "Logs/password.bin.old";
    KlomTestEnv::writeFile(old, "old entries");
    KlomTestEnv::writeFile(current, "new entries");
    env.dialogs.expectMessage(MessageKind::Information, "has been kept as " + aside);
    // The current file wins without being touched, and the old one is moved under a free name
    // beside it. Both hold the user's entries and neither can be rebuilt from the other, so
    // nothing is merged or deleted.
    EXPECT_TRUE(KeepOldPasswordFileAside(old, current));
    EXPECT_EQ(KlomTestEnv::readFile(current), "new entries");
    EXPECT_EQ(KlomTestEnv::readFile(aside), "old entries");
    EXPECT_FALSE(fs::exists(old));
    // Nothing more to say at the next start.
    EXPECT_TRUE(KeepOldPasswordFileAside(old, current));
    EXPECT_EQ(env.dialogs.shown.size(), 1u);

    // Another one later: the first one kept aside stays.
    KlomTestEnv::writeFile(old, "older still");
    // The first name is taken, so a 2 is added to it. Overwriting the first file would lose
    // entries that exist nowhere else.
    env.dialogs.expectMessage(MessageKind::Information, "has been kept as " + aside + "2.");
    EXPECT_TRUE(KeepOldPasswordFileAside(old, current));
    EXPECT_EQ(KlomTestEnv::readFile(aside), "old entries");
    EXPECT_EQ(KlomTestEnv::readFile(aside + "2"), "older still");

    // The same bytes as the current file: just removed, nothing said.
    KlomTestEnv::writeFile(old, "new entries");
    // Equal bytes mean that the old file holds nothing new, so this is the one case in which it is
    // deleted without a copy. No dialog was announced, and the count of two at the end confirms
    // that none was shown.
    EXPECT_TRUE(KeepOldPasswordFileAside(old, current));
    EXPECT_FALSE(fs::exists(old));
    // Only the old one: left for the move.
    fs::remove(current);
    KlomTestEnv::writeFile(old, "old entries");
    EXPECT_TRUE(KeepOldPasswordFileAside(old, current));
    EXPECT_EQ(KlomTestEnv::readFile(old), "old entries");
    EXPECT_EQ(env.dialogs.shown.size(), 2u);
}

TEST_F(LogFilesTest, AReadOnlyLogIsNotReplacedByAWritableCopy)
{
    AppendCallRecord(log, Call(36000, "isp1"));
    // The marked record gives the compaction a reason to rewrite the log; without it the file
    // might stay the same for want of work.
    AppendCallRecord(log, Call(36001, "isp2", DeletedMark));
    const std::string before = KlomTestEnv::readFile(log);
    // Identifies the file itself and not its content. A rename over the log would need write
    // rights on the folder only, so it could succeed on a read-only log; a new inode number would
    // give that away even if bytes and rights were the same.
    const auto inode = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    };
    const auto was = inode(log);
    fs::permissions(log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    env.dialogs.expectMessage(MessageKind::Warning, "is read-only");
    CompactCallLog(folder);
    EXPECT_EQ(KlomTestEnv::readFile(log), before);
    EXPECT_EQ(inode(log), was);
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(LogFilesTest, FilesOfTheWrongKindAreRefusedWithoutWaiting)
{
    // Opening a FIFO for reading would wait for a writer for ever: the alarm ends a test that
    // hangs.
    ::alarm(20);
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    EXPECT_THROW(ReadCallLog(log), EInOutError);
    EXPECT_THROW(ForEachCallRecord(log, [](std::size_t, const typCallLogInformation&) {}), EInOutError);
    EXPECT_THROW(CompactCallLog(folder), EInOutError);
    EXPECT_FALSE(BackUpCallLog(log, folder + "Logs/log.bak"));
    EXPECT_FALSE(fs::exists(folder + "Logs/log.bak"));
    ::alarm(0);
}

TEST_F(LogFilesTest, OnlyTheLeftoversOfAnInterruptedSaveAreRemoved)
{
    const std::string logs = folder + "Logs/";
    // A leftover is one of the names the program saves under, followed by a dot and exactly six
    // letters or digits, the form mkstemp gives its files.
    const char* leftovers[] = {"log.new.a1B2c3", "log.new.XXXXXX",     "log.bin.Zq09Aa",
                               "log.bak.abcdef", "awlog.bak.123456",   "password.bak.QwErTy",
                               "log.cmp.000000", "password.bin.a0a0a0"};
    // Near misses: no ending, five or seven characters, a character that is neither letter nor
    // digit, and base names outside the known set. A looser match would delete the log itself or
    // files that belong to something else.
    const char* others[] = {"log.new",          "log.new.a1B2c",     "log.new.a1B2c34", "log.new.a1-2c3",
                            "log.newer.abcdef", "notify.bin.abcdef", "log.bin",         "KLOM.ini.abcdef"};
    for (const char* name : leftovers)
        KlomTestEnv::writeFile(logs + name, "copy");
    for (const char* name : others)
        KlomTestEnv::writeFile(logs + name, "keep");
    // The ending folder has six letters, so the name alone fits the pattern. The entry stays
    // because it is a directory and not a file.
    fs::create_directory(logs + "log.new.folder");
    RemoveSaveLeftovers(folder);
    for (const char* name : leftovers)
        EXPECT_FALSE(fs::exists(logs + name)) << name;
    for (const char* name : others)
        EXPECT_TRUE(fs::exists(logs + name)) << name;
    EXPECT_TRUE(fs::is_directory(logs + "log.new.folder"));
}

TEST_F(LogFilesTest, AnOldLayoutLogIsAddedToTheCurrentOneOnce)
{
    const std::string old = folder + "log.bin";
    const std::string backup = folder + "Logs/log.bak";
    const std::string current = EncodeCallRecord(Call(36100, "new1")) + EncodeCallRecord(Call(36101, "new2"));
    const std::string earlier = EncodeCallRecord(Call(36000, "old1")) + EncodeCallRecord(Call(36001, "old2"));
    KlomTestEnv::writeFile(log, current);
    // The four extra bytes stand for a torn last record. Only the whole records are added, as the
    // torn bytes would otherwise end up in the current log.
    KlomTestEnv::writeFile(old, earlier + "torn");
    EXPECT_TRUE(MergeOldCallLog(old, log, backup));
    // The old calls go behind the current ones although they are earlier. The log is thus not
    // sorted by start after a merge, and code that reads it must not count on that order.
    EXPECT_EQ(KlomTestEnv::readFile(log), current + earlier);
    EXPECT_EQ(KlomTestEnv::readFile(backup), current) << "the backup is taken first";
    EXPECT_FALSE(fs::exists(old));

    // A start that died after the append but before the old log was deleted.
    KlomTestEnv::writeFile(old, earlier);
    EXPECT_TRUE(MergeOldCallLog(old, log, backup));
    EXPECT_EQ(KlomTestEnv::readFile(log), current + earlier) << "added once";
    EXPECT_FALSE(fs::exists(old));

    // An old log that could not be deleted (a program folder the user may not write), with
    // calls logged since: its calls are in the log already and are not added again.
    KlomTestEnv::writeFile(old, earlier);
    // With a newer call behind them the old calls are no longer the end of the log. Comparing just
    // the tail of the log with the old file would miss them and add them a second time, so the
    // search has to cover the whole log.
    AppendCallRecord(log, Call(36200, "later"));
    const std::string grown = KlomTestEnv::readFile(log);
    EXPECT_TRUE(MergeOldCallLog(old, log, backup));
    EXPECT_EQ(KlomTestEnv::readFile(log), grown) << "added once";
    EXPECT_FALSE(fs::exists(old));

    // Only one of the two: nothing to do here (the move takes an old log without a current one).
    KlomTestEnv::writeFile(old, earlier);
    fs::remove(log);
    EXPECT_TRUE(MergeOldCallLog(old, log, backup));
    EXPECT_EQ(KlomTestEnv::readFile(old), earlier);

    // A current log that cannot be written: the old one stays where it is, with a warning.
    KlomTestEnv::writeFile(log, current);
    env.folders.failSaves = 2; // the backup, then the log
    env.dialogs.expectMessage(MessageKind::Warning, "It has been left where it is.");
    EXPECT_FALSE(MergeOldCallLog(old, log, backup));
    EXPECT_EQ(KlomTestEnv::readFile(log), current);
    // The old file may be deleted only after its calls are in the current log. While that write
    // fails it is the only place that holds them.
    EXPECT_EQ(KlomTestEnv::readFile(old), earlier);

    // Nor is a read-only current log replaced by a writable copy.
    fs::permissions(log, fs::perms::owner_read);
    env.dialogs.expectMessage(MessageKind::Warning, "is read-only");
    EXPECT_FALSE(MergeOldCallLog(old, log, backup));
    EXPECT_EQ(KlomTestEnv::readFile(log), current);
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read);
    EXPECT_EQ(KlomTestEnv::readFile(old), earlier);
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
    // Sets two rates that together cover the day: 0.0395 from 8:00 to 17:59:59 and 0.0165 from
    // 18:00 to 7:59:59. The second one ends earlier than it starts and so runs over midnight,
    // where most calls of these tests lie. The tables are global, so they are cleared first to
    // keep entries of other tests out of the costs.
    LastCallTest()
    {
        ClearCostingEntries();
        ClearFurtherDetailEntries();
        CostingEntries[1] = {"Default", EncodeTime(8, 0, 0, 0), EncodeTime(17, 59, 59, 0), 127, 0.0395, 0};
        CostingEntries[2] = {"Default", EncodeTime(18, 0, 0, 0), EncodeTime(7, 59, 59, 0), 127, 0.0165, 0};
    }
    // Writes the values that are given and leaves the others as they are; it deletes nothing. A
    // test that writes several checkpoints in a row relies on the one before having been removed
    // completely.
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
    // One value left over is enough for true. Deleting only the start and finish would therefore
    // not pass as a deleted checkpoint.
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
    // The stored name and speed differ from the arguments of LogLastCall on purpose. At a normal
    // disconnection the arguments count, so the record must show isp1 and 33600; the stored ones
    // matter only when recovering.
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
    // 210 minutes at 0.0165 make 3.465. The tolerance of one minute's price allows for rounding of
    // the time, while the exact comparison above ties the record to the cost calculation itself.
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
    // Each row ends in one of three ways: logged, lost with a message, or dropped silently when
    // there is no finish. The limit of five days holds only for recovery, where a longer span
    // means an old leftover; a call watched by this run may be longer. Mode is 0 for a normal end,
    // 5 for an automatic one and 4 for a recovered call, and 4 wins when both flags are set.
    struct Case {
        const char* what;
        Checkpoint checkpoint;
        bool recovering, autoDisconnected;
        bool logged, lost;
        std::int32_t mode;
        const char* name;
        std::uint32_t speed;
        std::uint64_t data;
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
        {"a finish equal to the start: killed in the first checker cycle",
         {"10/03/99 22:00:00", "10/03/99 22:00:00", "0", "isp3", "33600"},
         true,
         false,
         true,
         false,
         4,
         "isp3",
         33600,
         0},
        {"recovered, five days and a second: a checkpoint a dead run left long ago",
         {"10/03/99 22:00:00", "15/03/99 22:00:01", "0", "isp1", "0"},
         true,
         false,
         false,
         true,
         0,
         "",
         0,
         0},
        {"a call this run watched for five days and a second",
         {"10/03/99 22:00:00", "15/03/99 22:00:01", "0", nullptr, nullptr},
         false,
         false,
         true,
         false,
         0,
         "isp1",
         28800,
         0},
        {"a call this run watched for twelve days, hung up automatically",
         {"10/03/99 22:00:00", "22/03/99 23:00:00", "90000000000", nullptr, nullptr},
         false,
         true,
         true,
         false,
         5,
         "isp1",
         28800,
         90000000000u},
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
        {"a transfer past 4 GiB, recovered",
         {"10/03/99 22:00:00", "10/03/99 22:10:00", "5368710120", "isp1", "0"},
         true,
         false,
         true,
         false,
         4,
         "isp1",
         0,
         5368710120u},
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
        // Starts each row without a log, so that the count at the end is 0 or 1 for this row
        // alone.
        fs::remove(log);
        write(c.checkpoint);
        // The message repeats both times as stored, so a row marked lost needs a finish: a null
        // pointer cannot be added to the string.
        if (c.lost)
            env.dialogs.expectMessage(MessageKind::Error,
                                      std::string("Details of log entry lost :-\n\r\n\r") +
                                          c.checkpoint.start + " -> " + c.checkpoint.finish);
        // The speed 28800 and the name isp1 are passed in each row. When recovering they must not
        // turn up: a missing name becomes Unknown, the speed abc becomes 0, and only a negative
        // speed makes the whole checkpoint unreadable.
        LogLastCall(log, c.recovering, c.autoDisconnected, 28800, "isp1");
        EXPECT_EQ(env.dialogs.pending(), 0u);
        // The checkpoint is gone in all three outcomes. One that cannot be logged would otherwise
        // bring up the same message at each start.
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

// Compares the full text, with the line breaks in the order line feed, carriage return. A finish
// before the start gets the same wording as a span that is too long.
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

// A value that does not convert gets a reason of its own in the text, and the stored word is shown
// unchanged, so the user still sees what was saved.
TEST_F(LastCallTest, ACheckpointThatDoesNotReadSaysSo)
{
    write({"10/03/99 22:00:00", "yesterday", "0", nullptr, nullptr});
    env.dialogs.expectMessage(MessageKind::Error, "");
    LogLastCall(log, true, false, 0, "Unknown");
    ASSERT_EQ(env.dialogs.messages().size(), 1u);
    EXPECT_EQ(env.dialogs.messages()[0],
              "Due to a problem the last session has not been saved to the log.\n\r\n\r"
              "KLOM has attempted to recover these costs but it has been unsuccessful since the saved call "
              "could not be read.\n\r\n\r"
              "Details of log entry lost :-\n\r\n\r"
              "10/03/99 22:00:00 -> yesterday");
    EXPECT_FALSE(checkpointLeft());
}

TEST_F(LastCallTest, ARecoveredCallThatTheLogHoldsIsNotLoggedTwice)
{
    // The run died after the call's record was appended and before its checkpoint was deleted.
    const double start = EncodeDate(1999, 3, 10) + EncodeTime(22, 0, 0, 0);
    // A recovered call counts as already logged when a record has exactly the same start and the
    // same name as the file holds it, cut to 20 characters. The removal mark plays no part, so a
    // call the user removed does not come back. The column records counts the calls at the end
    // without the one logged before.
    struct Case {
        const char* what;
        double loggedStart;
        const char* loggedName;
        std::uint8_t deleted;
        bool recovering;
        std::size_t records;
    } cases[] = {
        {"the same start and entry", start, "isp1", 0, true, 1},
        {"the same start and entry, the name cut as the file holds it", start, "My Very Long Provide", 0,
         true, 1},
        {"the same call, removed by the user since", start, "isp1", DeletedMark, true, 1},
        {"another entry at the same start", start, "isp2", 0, true, 2},
        {"a start a second later", start + EncodeTime(0, 0, 1, 0), "isp1", 0, true, 2},
        {"a start that differs in the last bit", std::nextafter(start, 1e9), "isp1", 0, true, 2},
        {"at disconnection the checkpoint is always the call's own", start, "isp1", 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(log);
        AppendCallRecord(log, Call(36000, "before"));
        typCallLogInformation earlier = Call(c.loggedStart, c.loggedName, c.deleted);
        earlier.Mode = 0;
        AppendCallRecord(log, earlier);
        // A name of exactly 20 characters in the table is the cut form. The checkpoint then gets
        // the full 26 characters, so the comparison works only if the name is cut before it is
        // looked up.
        const bool longName = std::string(c.loggedName).size() == 20;
        write({"10/03/99 22:00:00", "10/03/99 22:10:00", "0",
               longName ? "My Very Long Provider Name" : "isp1", "0"});
        LogLastCall(log, c.recovering, false, 0, longName ? "My Very Long Provider Name" : "isp1");
        EXPECT_FALSE(checkpointLeft());
        EXPECT_EQ(logged().size(), 1 + c.records);
    }
}

TEST_F(LastCallTest, ALogThatCannotBeWrittenKeepsTheCheckpoint)
{
    write({"10/03/99 22:00:00", "10/03/99 22:10:00", "0", nullptr, nullptr});
    // The record is written first and the checkpoint deleted after that. The throw comes between
    // the two, so the checkpoint is still there for the next start; in the other order the call
    // would be lost.
    EXPECT_THROW(LogLastCall(folder + "Missing/log.bin", false, false, 0, "isp1"), EInOutError);
    EXPECT_TRUE(checkpointLeft());
}

TEST_F(LastCallTest, TheCheckpointHelpersWriteWhatLogLastCallReads)
{
    const double start = EncodeDate(2001, 6, 1) + EncodeTime(0, 0, 0, 0);
    // A call past 4 GiB on an interface whose counters stood past 4 GiB when it began.
    typCallCheckpoint written;
    written.Start = start;
    written.Finish = start + EncodeTime(0, 20, 0, 0);
    written.Data_Transferred = 5368710120u;
    written.Connectoid_Name = "isp2";
    written.Connect_Speed = 53000;
    // Both counters at connection are above what 32 bits hold: 4294967296 is 2^32, which a 32-bit
    // read would turn into 0.
    written.Connection = typCheckpointConnection{4242, 6000000000u, 4294967296u};
    written.Utc_Offset = -12600;
    written.Applications_Started = false;
    written.Charge_Sounds = typCheckpointChargeSounds{true, false};
    WriteCallCheckpoint(written);
    {
        TRegIniFile reg(KLOMRegistryKey);
        // A time of exactly midnight is written without its time part, so the reader has to accept
        // a date alone. The finish 20 minutes later has both.
        EXPECT_EQ(reg.ReadString("", CheckpointCallStart, ""), "01/06/01") << "the date alone at midnight";
        EXPECT_EQ(reg.ReadString("", CheckpointCallFinish, ""), "01/06/01 00:20:00");
        EXPECT_EQ(reg.ReadString("", CheckpointDataTransfer, ""), "5368710120");
        // The zone, the applications and the sounds in values of their own: the connection
        // reads as an earlier version wrote it.
        EXPECT_EQ(reg.ReadString("", CheckpointConnection, ""), "4242 6000000000 4294967296");
        EXPECT_EQ(reg.ReadString("", CheckpointUtcOffset, ""), "-12600");
        EXPECT_EQ(reg.ReadString("", CheckpointApplicationsStarted, ""), "0");
        EXPECT_EQ(reg.ReadString("", CheckpointChargeSounds, ""), "1 0");
    }
    const auto read = ReadCallCheckpoint();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Data_Transferred, 5368710120u);
    ASSERT_TRUE(read->Connection);
    EXPECT_EQ(read->Connection->BytesReceivedAtConnect, 6000000000u);
    EXPECT_EQ(read->Connection->BytesSentAtConnect, 4294967296u);
    EXPECT_EQ(read->Utc_Offset, -12600);
    EXPECT_EQ(read->Applications_Started, false);
    ASSERT_TRUE(read->Charge_Sounds);
    EXPECT_TRUE(read->Charge_Sounds->Minimum);
    EXPECT_FALSE(read->Charge_Sounds->Maximum);
    // Changes the one value in the stored checkpoint from 0 to 1, without the caller having to
    // write the whole checkpoint again.
    MarkCheckpointApplicationsStarted();
    EXPECT_EQ(ReadCallCheckpoint()->Applications_Started, true);
    {
        // A checkpoint of an earlier version, its counts within 32 bits, reads as it did.
        TRegIniFile reg(KLOMRegistryKey);
        // The connection is three numbers separated by spaces, with the bytes received second and
        // the bytes sent third. 4294967295 is the largest count that fits in 32 bits.
        reg.WriteString("", CheckpointConnection, "4242 4294967295 7");
        reg.WriteString("", CheckpointDataTransfer, "4000000000");
        reg.DeleteKey("", CheckpointUtcOffset);
        reg.DeleteKey("", CheckpointApplicationsStarted);
        reg.DeleteKey("", CheckpointChargeSounds);
    }
    const auto old = ReadCallCheckpoint();
    ASSERT_TRUE(old && old->Connection);
    EXPECT_EQ(old->Data_Transferred, 4000000000u);
    EXPECT_EQ(old->Connection->BytesReceivedAtConnect, 4294967295u);
    EXPECT_EQ(old->Connection->BytesSentAtConnect, 7u);
    EXPECT_FALSE(old->Utc_Offset) << "the offset now is taken";
    EXPECT_FALSE(old->Applications_Started) << "judged from the finish";
    EXPECT_FALSE(old->Charge_Sounds);
    {
        // Values that do not read are taken as absent; the rest of the checkpoint stands.
        TRegIniFile reg(KLOMRegistryKey);
        // Each of the three is wrong in its own way: a fraction, a word, and a 2 where only 0 or 1
        // is read. They are extras, so they fall back to absent, while a transfer or time that
        // does not read loses the call.
        reg.WriteString("", CheckpointUtcOffset, "3600.5");
        reg.WriteString("", CheckpointApplicationsStarted, "yes");
        reg.WriteString("", CheckpointChargeSounds, "1 2");
    }
    const auto damaged = ReadCallCheckpoint();
    ASSERT_TRUE(damaged && damaged->Connection);
    EXPECT_FALSE(damaged->Utc_Offset);
    EXPECT_FALSE(damaged->Applications_Started);
    EXPECT_FALSE(damaged->Charge_Sounds);
    {
        TRegIniFile reg(KLOMRegistryKey);
        // The block for the earlier version replaced the count with 4000000000. Putting the large
        // one back lets the recovery below show a count past 4 GiB going from the checkpoint to
        // the log file.
        reg.WriteString("", CheckpointDataTransfer, "5368710120");
    }
    // Recovers with Unknown and a speed of 0 as arguments, so isp2 and 53000 in the record can
    // only come from the checkpoint.
    LogLastCall(log, true, false, 0, "Unknown");
    const auto calls = logged();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Start, start);
    EXPECT_EQ(calls[0].Data_Transferred, 5368710120u);
    EXPECT_EQ(calls[0].Connectoid_Name, "isp2");
    EXPECT_EQ(calls[0].Connect_Speed, 53000u);
    EXPECT_FALSE(checkpointLeft());

    // The short form takes the main values as arguments, with finish equal to start as for a call
    // that has just begun. Deleting it must also leave none of the optional values behind.
    WriteCallCheckpoint(start, start, 0, "isp2", 0);
    DeleteCallCheckpoint();
    EXPECT_FALSE(checkpointLeft());
}

} // namespace
