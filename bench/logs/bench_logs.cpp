// The logs window on large call logs: for 100,000 and 1,000,000 records, the time to open the
// window filled and sorted, a column click, a filter change, and the memory the window takes.
// Usage: bench_logs [RECORDS...]   (default 100000 1000000)
#include "untCallLogModel.h"
#include "untLogGUI.h"

#include "KlomTestEnv.h"
#include "untLogFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Resident and peak resident memory of this process, in kB.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return 0;
}

// Forgets the peak so that each size measures its own.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

template <typename F> double Ms(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void WriteLog(const std::string& file, std::uint32_t count)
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
        r.Connect_Speed = 33600;
        r.Connectoid_Name = names[next() % 4];
        r.Deleted = next() % 50 == 0;
        out << EncodeCallRecord(r);
    }
}

} // namespace

int main(int argc, char** argv)
try {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::vector<std::uint32_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {100'000, 1'000'000};

    klom::test::KlomTestEnv env;
    env.dialUp.entries = std::vector<std::string>{"ISP One", "ISP Two"};
    const std::string file = env.programFolder() + "Logs/log.bin";
    std::filesystem::create_directories(env.programFolder() + "Logs");

    std::printf("%10s %12s %10s %10s %10s %12s %12s\n", "records", "file MB", "open ms", "click ms",
                "filter ms", "window MB", "peak MB");
    for (std::uint32_t count : sizes) {
        WriteLog(file, count);
        const double fileMb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
        QApplication::processEvents();
        ResetPeak();
        const long before = StatusKb("VmRSS");

        std::unique_ptr<TfrmLogGUI> window;
        const double open = Ms([&] {
            window = std::make_unique<TfrmLogGUI>();
            window->show();
            (void)QTest::qWaitForWindowExposed(window.get());
        });
        const long opened = StatusKb("VmRSS");
        const double click = Ms([&] { window->lstvLogColumnClick(TCallLogModel::colCostInc); });
        const double filter = Ms([&] {
            window->cboConnectoid->setCurrentIndex(window->cboConnectoid->findText("ISP Two"));
            window->cboConnectoidClick();
        });
        const long peak = StatusKb("VmHWM");
        std::printf("%10u %12.1f %10.0f %10.0f %10.0f %12.1f %12.1f\n", count, fileMb, open, click, filter,
                    (opened - before) / 1024.0, (peak - before) / 1024.0);
        std::fflush(stdout);
        window.reset();
        QApplication::processEvents();
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_logs: %s\n", e.what());
    return 1;
}
