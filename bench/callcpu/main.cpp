// CPU time of the call lifecycle with the default settings: 10 idle minutes, then a
// 10-minute call with traffic every second, on the fake clock (the timers fire as they would
// in real time; the settings store, the checkpoint saves and the cost engine are real).
// Prints the CPU time of each phase and its share of one core over the 600 s it stands for.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/Services.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDialUp.h"
#include "platform/fake/FakeDialogs.h"
#include "platform/fake/FakeFolders.h"
#include "platform/fake/FakeLocale.h"
#include "platform/fake/FakeSound.h"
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

void Report(const char* phase, double cpu, double seconds)
{
    std::printf("%-5s %8.1f ms CPU over %4.0f s simulated = %.4f %% of a core\n", phase, cpu * 1000.0,
                seconds, cpu / seconds * 100.0);
}

} // namespace

int main()
{
    char pattern[] = "/tmp/klom-bench-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        return 1;
    const std::string base = root;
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
    klom::platform::FakeDialUp dialUp;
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
    dialUp.speed = 33600;
    dialUp.connect("isp1");
    t0 = CpuSeconds();
    for (int second = 0; second < kMinutes * 60; ++second) {
        dialUp.addTraffic(4000, 600);
        clock.advance(1000);
    }
    Report("call", CpuSeconds() - t0, kMinutes * 60.0);
    dialUp.dropAll();
    clock.advance(2000);

    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return monitor.Connected ? 1 : 0;
}
