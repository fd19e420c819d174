// CPU time of the call lifecycle with the default settings: 10 idle minutes, then a
// 10-minute call with traffic every second, on the fake clock (the timers fire as they would
// in real time). The dial-up service is the real one on a fixture tree (a pid file of a live
// process named pppd, sysfs counters), and the settings store, the checkpoint saves and the
// cost engine are real. Prints the CPU time of each phase and its share of one core over the
// 600 s it stands for; the bench's own writes of the fixture's counters are not counted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include "platform/Services.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDialogs.h"
#include "platform/fake/FakeFolders.h"
#include "platform/fake/FakeLocale.h"
#include "platform/fake/FakeSound.h"
#include "platform/linux/LinuxDialUp.h"
#include "untCallMonitor.h"
#include "untGlobal.h"

namespace {

class NullView : public ICallView {
public:
    void SetDigitalText(const std::string&, unsigned) override {}
    void SetLights(LightGlyph, unsigned) override {}
    void SetTrayHint(const std::string&) override {}
    void SetTrayIcon(TrayIcon) override {}
    void SetTrayVisible(bool) override {}
    void SetCallMenuItemEnabled(CallMenuItem, bool) override {}
    void SetDisableAutoWindowsChecked(bool) override {}
    void ShowDigitalDisplay() override {}
    void HideDigitalDisplay() override {}
    void KeepDigitalDisplayOnTop() override {}
    void CheckerCycleStarting() override {}
    void CallStarted() override {}
    void CallEnded() override {}
    void CheckForUpdates() override {}
    void CheckMail(bool) override {}
};

double CpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

void Report(const char* phase, double cpu, double seconds)
{
    std::printf("%-5s %8.1f ms CPU over %4.0f s simulated = %.4f %% of a core\n", phase, cpu * 1000.0,
                seconds, cpu / seconds * 100.0);
}

} // namespace

int main()
{
    char pattern[] = "/tmp/klom-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        return 1;
    const std::string base = made;
    for (const char* sub : {"config", "data", "runtime"})
        std::filesystem::create_directories(base + "/" + sub);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);

    klom::fake::FakeClock clock;
    klom::fake::FakeLocale locale;
    klom::fake::FakeDialogs dialogs;
    klom::fake::FakeSound sound;
    klom::fake::FakeFolders folders;
    // The line: ppp0's counters and flags in the fixture's sysfs, a peer, and a process named
    // pppd for the pid file to name.
    const std::string root = base + "/root";
    const std::string net = root + "/sys/class/net/ppp0/";
    Write(root + "/etc/ppp/peers/isp1", "noauth\n");
    Write(net + "flags", "0x1091\n");
    std::uint64_t received = 0, sent = 0;
    auto writeCounters = [&] {
        Write(net + "statistics/rx_bytes", std::to_string(received) + "\n");
        Write(net + "statistics/tx_bytes", std::to_string(sent) + "\n");
    };
    writeCounters();
    std::filesystem::create_symlink("/bin/sleep", base + "/pppd");
    const std::string standIn = base + "/pppd";
    char arg0[] = "pppd", arg1[] = "3600";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pppd = -1;
    if (posix_spawn(&pppd, standIn.c_str(), nullptr, nullptr, argv, environ) != 0)
        return 1;
    klom::platform::LinuxDialUp dialUp(root);
    auto& s = klom::platform::services();
    s.clock = &clock;
    s.locale = &locale;
    s.dialogs = &dialogs;
    s.sound = &sound;
    s.folders = &folders;
    s.dialUp = &dialUp;
    clock.setNow(37043.0 + 17.0 / 24); // a Friday, 17:00: the call crosses the 18:00 band change

    const std::string program = folders.programFolder();
    std::filesystem::create_directories(program + "Logs");
    LoadSettings(program + "Logs/password.bin");
    SetStandardChargeBands();

    NullView view;
    TCallMonitor monitor(view);
    monitor.Start();

    constexpr int kMinutes = 10;
    double t0 = CpuSeconds();
    clock.advance(kMinutes * 60'000);
    Report("idle", CpuSeconds() - t0, kMinutes * 60.0);

    clock.advance(50 * 60'000 - kMinutes * 60'000); // up to 17:50
    Write(root + "/run/klom/ppp0.speed", "33600\n");
    Write(root + "/run/ppp-isp1.pid", std::to_string(pppd) + "\nppp0\n");
    double cpu = 0.0;
    for (int second = 0; second < kMinutes * 60; ++second) {
        received += 4000;
        sent += 600;
        writeCounters();
        t0 = CpuSeconds();
        clock.advance(1000);
        cpu += CpuSeconds() - t0;
    }
    Report("call", cpu, kMinutes * 60.0);
    const bool detected = monitor.Connected;
    std::filesystem::remove(root + "/run/ppp-isp1.pid");
    clock.advance(2000);
    kill(pppd, SIGTERM);
    waitpid(pppd, nullptr, 0);

    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    if (!detected || monitor.Connected) {
        std::fprintf(stderr, "the call was not seen as it should be\n");
        return 1;
    }
    return 0;
}
