// Changes to single records of the call log in place: an edited record written back at its
// position, records marked removed, and the files these routines refuse.
#include "untLogEdit.h"

#include "KlomTestEnv.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

using klom::test::KlomTestEnv;

typCallLogInformation Call(double start, std::string name, std::uint64_t data = 0)
{
    typCallLogInformation r;
    r.Start = start;
    r.Finish = start + 0.01;
    r.Cost_Excluding_Discount = 1.0;
    r.Cost_Including_Discount = 0.9;
    r.Data_Transferred = data;
    r.Connect_Speed = 33600;
    r.Connectoid_Name = std::move(name);
    return r;
}

class LogEdit : public klom::test::KlomTest {
protected:
    void SetUp() override
    {
        file = env.programFolder() + "Logs/log.bin";
        std::filesystem::create_directories(env.programFolder() + "Logs");
        // Three records whose reserved and fill bytes carry something (a file written by
        // another tool): what the routines do not own must stay as it is. The middle call
        // moved more than 4 GiB: the high bytes of its count lie in front of the reserved ones.
        std::string bytes;
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t data = 100u * i + (i == 1 ? 5ull << 30 : 0);
            std::string record = EncodeCallRecord(Call(37000.0 + i, "ISP " + std::to_string(i), data));
            for (std::size_t at = CallRecordReservedAt; at < 86; ++at)
                record[at] = static_cast<char>(0xA0 + i);
            record[87] = 'F';
            bytes += record;
        }
        KlomTestEnv::writeFile(file, bytes);
        before = KlomTestEnv::readFile(file);
    }
    std::string Record(const std::string& bytes, std::size_t k) const { return bytes.substr(k * 88, 88); }

    std::string file;
    std::string before;
};

} // namespace

TEST_F(LogEdit, ARewrittenRecordChangesOnlyItsOwnFields)
{
    typCallLogInformation edited = ReadCallRecordAtIndex(file, 1);
    EXPECT_EQ(edited.Connectoid_Name, "ISP 1");
    EXPECT_EQ(edited.Data_Transferred, (5ull << 30) + 100);
    edited.Mode = 2;
    edited.Cost_Including_Discount = 7.25;
    RewriteCallRecordAt(file, 1, edited);

    const std::string after = KlomTestEnv::readFile(file);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(Record(after, 0), Record(before, 0));
    EXPECT_EQ(Record(after, 2), Record(before, 2));
    std::string expected = EncodeCallRecord(edited);
    expected.replace(CallRecordReservedAt, CallRecordReservedSize,
                     Record(before, 1).substr(CallRecordReservedAt, CallRecordReservedSize));
    expected[87] = 'F';
    EXPECT_EQ(Record(after, 1), expected);
    EXPECT_EQ(ReadCallRecordAtIndex(file, 1).Cost_Including_Discount, 7.25);
    EXPECT_EQ(ReadCallRecordAtIndex(file, 1).Data_Transferred, (5ull << 30) + 100);

    // The high bytes are the record's own: a count written back under 4 GiB clears them.
    edited.Data_Transferred = 7;
    RewriteCallRecordAt(file, 1, edited);
    EXPECT_EQ(ReadCallRecordAtIndex(file, 1).Data_Transferred, 7u);
    EXPECT_EQ(KlomTestEnv::readFile(file).substr(88 + CallRecordReservedAt, CallRecordReservedSize),
              Record(before, 1).substr(CallRecordReservedAt, CallRecordReservedSize));
}

TEST_F(LogEdit, RemovingSetsTheDeletedByteOfEachRecordOnly)
{
    MarkCallRecordsDeleted(file, {2, 0});
    const std::string after = KlomTestEnv::readFile(file);
    std::string expected = before;
    expected[0 * 88 + 86] = 1;
    expected[2 * 88 + 86] = 1;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(ReadCallRecordAtIndex(file, 2).Deleted, 1);
    EXPECT_EQ(ReadCallRecordAtIndex(file, 1).Deleted, 0);
}

TEST_F(LogEdit, PositionsBeyondTheLogAndFilesThatAreNoLogFailUntouched)
{
    // A torn last record is no record to write over.
    KlomTestEnv::writeFile(file, before + std::string(40, 'x'));
    const std::string torn = KlomTestEnv::readFile(file);
    EXPECT_THROW(ReadCallRecordAtIndex(file, 3), EInOutError);
    EXPECT_THROW(RewriteCallRecordAt(file, 3, Call(1.0, "x")), EInOutError);
    // One bad position among good ones marks none.
    EXPECT_THROW(MarkCallRecordsDeleted(file, {0, 3}), EInOutError);
    EXPECT_EQ(KlomTestEnv::readFile(file), torn);

    // Deleted behind the window's back, a folder or a FIFO in its place: an error, no wait.
    const std::string other = env.programFolder() + "Logs/other.bin";
    EXPECT_THROW(ReadCallRecordAtIndex(other, 0), EInOutError);
    EXPECT_THROW(MarkCallRecordsDeleted(other, {0}), EInOutError);
    EXPECT_FALSE(std::filesystem::exists(other));
    std::filesystem::create_directories(other);
    EXPECT_THROW(RewriteCallRecordAt(other, 0, Call(1.0, "x")), EInOutError);
    const std::string fifo = env.programFolder() + "Logs/fifo.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(ReadCallRecordAtIndex(fifo, 0), EInOutError);
    EXPECT_THROW(MarkCallRecordsDeleted(fifo, {0}), EInOutError);
}
