#pragma once
// The call log the benchmarks open, export and print: count records of a few connectoids
// over the years, from a fixed seed so that every run measures the same file.
// The generator is a 32-bit linear congruential one: its low bits repeat with a short period
// (the lowest two every 4 draws, and a record takes 8), so every choice is drawn from the high
// bits of a draw.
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
    // A whole number below n, from the high bits of the next draw.
    auto below = [&next](std::uint32_t n) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(next()) * n >> 32);
    };
    double start = 36500.0;
    for (std::uint32_t i = 0; i < count; ++i) {
        typCallLogInformation r;
        start += below(600) / 86400.0 * 10;
        r.Start = start;
        r.Finish = start + below(7200) / 86400.0;
        r.Cost_Excluding_Discount = below(100000) / 1000.0;
        r.Cost_Including_Discount = r.Cost_Excluding_Discount * 0.9;
        r.Mode = static_cast<std::int32_t>(below(6));
        r.Data_Transferred = next();
        r.Connect_Speed = below(4) == 0 ? 0 : 33600; // some calls with no speed ("Unknown")
        r.Connectoid_Name = names[below(4)];
        r.Deleted = below(50) == 0;
        out << EncodeCallRecord(r);
    }
}
