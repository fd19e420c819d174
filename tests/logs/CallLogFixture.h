#pragma once
// A call log as a user's would look after five weeks of dial-up: evening and weekend calls of
// a few minutes to a few hours on two providers, a call over midnight, a call of a provider
// since removed from the phone book, a few inserted, recovered and auto-disconnected calls,
// an adjuster, and two records the user removed. Written through the log file codecs.
#include "untLogFiles.h"
#include "untRecords.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace klom::test {

// The dial-up entries of the phone book the fixture assumes.
inline std::vector<std::string> RealisticDialUpEntries()
{
    return {"Freeserve", "BT Internet"};
}

// now: the clock's now; the last call finishes a little before it.
inline std::vector<typCallLogInformation> RealisticCallLog(double now)
{
    constexpr double Minute = 1.0 / 24.0 / 60.0;
    std::vector<typCallLogInformation> log;
    // A tiny linear congruential generator: the same log on every run.
    std::uint32_t seed = 20010601u;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const double firstDay = static_cast<double>(static_cast<std::int64_t>(now)) - 36.0;
    for (int day = 0; day < 36; ++day) {
        const int calls = static_cast<int>(next(3)); // 0 to 2 calls a day
        for (int c = 0; c < calls; ++c) {
            typCallLogInformation r;
            const double hour = (c == 0 ? 18.0 : 21.0) + static_cast<double>(next(120)) / 60.0;
            r.Start = firstDay + day + hour / 24.0 + static_cast<double>(next(60)) / 86400.0;
            const double minutes = 3.0 + static_cast<double>(next(160));
            r.Finish = r.Start + minutes * Minute + static_cast<double>(next(60)) / 86400.0;
            const double perMinute = hour >= 18.0 ? 0.01 : 0.04;
            r.Cost_Excluding_Discount = 0.05 + minutes * perMinute;
            r.Cost_Including_Discount = r.Cost_Excluding_Discount * 0.9;
            r.Data_Transferred = static_cast<std::uint32_t>(minutes * (60000.0 + next(180000)));
            r.Connect_Speed = next(4) == 0 ? 33600u : 50666u;
            r.Connectoid_Name = next(3) == 0 ? "BT Internet" : "Freeserve";
            log.push_back(r);
        }
    }
    // The special records, each over an existing call's place in the sequence.
    auto at = [&log](std::size_t i) -> typCallLogInformation& { return log.at(i % log.size()); };
    at(2).Mode = 1; // inserted by hand: no data figure
    at(2).Data_Transferred = 0;
    at(2).Connect_Speed = 0;
    at(5).Mode = 4;                            // recovered at the next start
    at(9).Mode = 5;                            // auto-disconnected
    at(11).Connectoid_Name = "Demon Internet"; // removed from the phone book since
    at(14).Connectoid_Name = "";               // logged without an entry name
    at(17).Deleted = 1;
    at(20).Deleted = 1;
    // A long call over midnight.
    at(22).Start = static_cast<double>(static_cast<std::int64_t>(at(22).Start)) + 23.5 / 24.0;
    at(22).Finish = at(22).Start + 3.25 / 24.0;
    at(22).Cost_Excluding_Discount = 2.0;
    at(22).Cost_Including_Discount = 1.8;
    at(22).Data_Transferred = 48u << 20;
    // An adjuster: a credit from the provider on the last day.
    typCallLogInformation adjuster;
    adjuster.Start = now - 0.25;
    adjuster.Finish = adjuster.Start;
    adjuster.Cost_Excluding_Discount = -1.5;
    adjuster.Cost_Including_Discount = -1.5;
    adjuster.Mode = 3;
    adjuster.Connectoid_Name = "Freeserve";
    log.push_back(adjuster);
    return log;
}

// Writes the log to folder + "Logs/log.bin" (folder ends with "/"), replacing any file there.
inline void WriteRealisticCallLog(const std::string& folder, double now)
{
    std::filesystem::create_directories(folder + "Logs");
    const std::string file = folder + "Logs/log.bin";
    std::filesystem::remove(file);
    for (const auto& record : RealisticCallLog(now))
        AppendCallRecord(file, record);
}

} // namespace klom::test
