// The call log read record by record, as the logs window reads it.
#include "KlomTestEnv.h"
#include "untLogFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

class CallLogReading : public klom::test::KlomTest {};

TEST_F(CallLogReading, GivesTheRecordsOfReadCallLogOneAtATime)
{
    const std::string file = env.programFolder() + "Logs/log.bin";
    std::string bytes;
    // More records than one block of reading holds, and a torn last record.
    for (int i = 0; i < 5000; ++i) {
        // Mode, name and deleted flag repeat with periods 7, 2 and 3 and Start rises by one each
        // time, so a record read from a wrong offset shows up as a mismatch.
        typCallLogInformation r;
        r.Start = 36000.0 + i;
        r.Finish = r.Start + 0.01;
        r.Mode = i % 7;
        r.Connectoid_Name = i % 2 ? "ISP One" : "";
        r.Deleted = i % 3 == 0;
        bytes += EncodeCallRecord(r);
    }
    // Forty bytes are too few for a record, so they must be passed over: the count stays 5000.
    klom::test::KlomTestEnv::writeFile(file, bytes + std::string(40, '\x01'));

    const auto whole = ReadCallLog(file);
    std::vector<std::size_t> indexes;
    std::size_t mismatches = 0;
    // Differences are counted rather than asserted in the callback, so a shifted read gives one
    // failure, not thousands.
    const std::size_t count = ForEachCallRecord(file, [&](std::size_t index, const typCallLogInformation& r) {
        indexes.push_back(index);
        const auto& w = whole.at(index);
        mismatches += r.Start != w.Start || r.Mode != w.Mode || r.Connectoid_Name != w.Connectoid_Name ||
                      r.Deleted != w.Deleted;
    });
    EXPECT_EQ(count, 5000u);
    ASSERT_EQ(indexes.size(), whole.size());
    EXPECT_EQ(indexes.back(), 4999u);
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(CallLogReading, AbsentFileHasNoRecordsAndAnUnreadableOneFails)
{
    const std::string file = env.programFolder() + "Logs/log.bin";
    int visits = 0;
    EXPECT_EQ(ForEachCallRecord(file, [&](std::size_t, const typCallLogInformation&) { ++visits; }), 0u);
    EXPECT_EQ(visits, 0);
    // A directory in the file's place exists but cannot be read, which must be told apart from the
    // absent file's plain 0.
    std::filesystem::create_directories(file);
    EXPECT_THROW(ForEachCallRecord(file, [&](std::size_t, const typCallLogInformation&) { ++visits; }),
                 EInOutError);
}
