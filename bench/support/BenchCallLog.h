#pragma once
// The call log the benchmarks open, export and print: count records of a few connectoids
// over the years, from a fixed seed so that every run measures the same file.
#include "untLogFiles.h"
#include "untRecords.h"

#include <cstdint>
#include <fstream>
#include <string>

inline void WriteBenchCallLog(const std::string& file, std::uint32_t count)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const char* names[] = {"ISP One", "ISP Two", "Gone ISP", "Unknown"};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    double start = 36500.0;
    for (std::uint32_t i = 0; i < count; ++i) {
        typCallLogInformation r;
        start += (next() % 600) / 86400.0 * 10;
        r.Start = start;
        r.Finish = start + (next() % 7200) / 86400.0;
        r.Cost_Excluding_Discount = (next() % 100000) / 1000.0;
        r.Cost_Including_Discount = r.Cost_Excluding_Discount * 0.9;
        r.Mode = static_cast<std::int32_t>(next() % 6);
        r.Data_Transferred = next();
        r.Connect_Speed = next() % 4 == 0 ? 0 : 33600; // some calls with no speed ("Unknown")
        r.Connectoid_Name = names[next() % 4];
        r.Deleted = next() % 50 == 0;
        out << EncodeCallRecord(r);
    }
}
