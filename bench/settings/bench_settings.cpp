// The settings store on a big settings file: the default settings followed by 100,000 Notify
// sections of four values each, just under the 16 MiB a settings file may hold. Prints the
// time of a start's read of it (the first read of the key, then the whole LoadSettings), and
// what one checker cycle of a call costs on that file against a small one: reading the
// checkpoint values and writing them again (five values and the save that applies them to
// the file), in time and in CPU. The cycles are 100 ms apart, as they are seconds apart in the program, so
// that each one finds the file as the last save left it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "BenchServices.h"
#include "untLogFiles.h"
#include "untRegistry.h"
#include "untSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The Notify sections as the web notify pages write them, their addresses long enough to bring
// the file to just under 16 MiB.
std::string NotifySections(int count, std::size_t room)
{
    std::string text;
    text.reserve(room);
    const std::size_t perSection = room / static_cast<std::size_t>(count);
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        std::string section = "[Notify" + n + "]\nURL=http://www.example.com/pages/" + n + "/";
        const std::string rest =
            "index.htm\nLast_Updated=01/06/01 12:30:00\nLast_Size=" + std::to_string(1000 + i) +
            "\nFrames=No\n";
        if (section.size() + rest.size() < perSection)
            section.append(perSection - section.size() - rest.size(), 'a');
        text += section + rest;
    }
    return text;
}

struct Cycle {
    double readsMs = 0;
    double writeMs = 0;
    double cpuMs = 0;
};

double CpuMs()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// One checker cycle during a call, repeated: the checkpoint read, then written and saved.
Cycle CheckerCycles(int cycles)
{
    Cycle total;
    for (int i = 0; i < cycles; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double cpu = CpuMs();
        auto start = Clock::now();
        {
            TRegIniFile reg(KLOMRegistryKey);
            std::size_t seen = 0;
            for (const char* value : CheckpointValues)
                seen += reg.ReadString("", value, "").size();
            if (seen == 0 && i > 0)
                std::fprintf(stderr, "the checkpoint was not read back\n");
        }
        total.readsMs += MsSince(start);
        start = Clock::now();
        WriteCallCheckpoint(37043.7, 37043.7 + i / 86400.0, 4000u * static_cast<unsigned>(i), "isp1", 33600);
        total.writeMs += MsSince(start);
        total.cpuMs += CpuMs() - cpu;
    }
    total.readsMs /= cycles;
    total.writeMs /= cycles;
    total.cpuMs /= cycles;
    return total;
}

void ReportCycle(const char* file, std::uintmax_t bytes, const Cycle& c)
{
    std::printf("%-5s file (%9ju bytes): checkpoint reads %7.3f ms, checkpoint write and save %6.2f ms;"
                " CPU %6.2f ms a cycle = %.2f %% of a core at one cycle a second\n",
                file, bytes, c.readsMs, c.writeMs, c.cpuMs, c.cpuMs / 10.0);
}

} // namespace

int main()
{
    BenchServices bench("klom-bench-settings");
    auto& folders = bench.folders;

    // The file as a first start leaves it, with a checkpoint: the small file.
    const std::string program = folders.programFolder();
    std::filesystem::create_directories(program + "Logs");
    const std::string passwords = program + "Logs/password.bin";
    LoadSettings(passwords);
    const std::string file = RegistryFileName(KLOMRegistryKey);
    WriteCallCheckpoint(37043.7, 37043.7, 0, "isp1", 33600);
    const Cycle small = CheckerCycles(20);
    const std::uintmax_t smallBytes = std::filesystem::file_size(file);

    // The big file: the same settings and 100,000 Notify sections.
    {
        std::ifstream in(file, std::ios::binary);
        std::string text;
        text.assign(std::istreambuf_iterator<char>(in), {});
        constexpr std::size_t limit = std::size_t{16} * 1024 * 1024;
        text += NotifySections(100'000, limit - text.size() - 4096);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    const std::uintmax_t bigBytes = std::filesystem::file_size(file);

    ResetRegistryCache();
    auto start = Clock::now();
    {
        TRegIniFile reg(KLOMRegistryKey);
        if (reg.ReadString("Notify100000", "Frames", "") != "No")
            std::fprintf(stderr, "the last Notify section was not read\n");
    }
    const double firstRead = MsSince(start);
    ResetRegistryCache();
    start = Clock::now();
    LoadSettings(passwords);
    const double load = MsSince(start);
    std::printf("read of a %ju-byte settings file (100,000 Notify sections of four values): "
                "open and first read %.0f ms, LoadSettings at start %.0f ms\n",
                bigBytes, firstRead, load);

    const Cycle big = CheckerCycles(20);
    ReportCycle("small", smallBytes, small);
    ReportCycle("big", bigBytes, big);

    ResetRegistryCache();
    return 0;
}
