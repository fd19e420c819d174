#pragma once
// The call lifecycle on test doubles: a recording main window, a speaker, the program folder
// and a process starter, on the common fixture's fake clock, dial-up service and power.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KlomTestEnv.h"
#include "platform/Desktop.h"
#include "platform/Processes.h"
#include "untCallMonitor.h"
#include "untGlobal.h"

namespace klom::test {

// What the call lifecycle showed on the main window.
class RecordingView : public ICallView {
public:
    struct Text {
        std::string caption;
        unsigned colour;
    };
    std::vector<Text> texts;
    std::vector<LightGlyph> lights;
    std::vector<std::string> hints;
    std::vector<TrayIcon> icons;
    bool trayVisible = false;
    bool displayShown = false;
    std::map<CallMenuItem, bool> menu;
    bool disableAutoWindowsChecked = false;
    int callsStarted = 0, callsEnded = 0, updateChecks = 0, mailChecks = 0;

    std::string caption() const { return texts.empty() ? std::string() : texts.back().caption; }
    std::string hint() const { return hints.empty() ? std::string() : hints.back(); }

    void SetDigitalText(const std::string& caption, unsigned colour) override
    {
        texts.push_back({caption, colour});
    }
    void SetLights(LightGlyph glyph, unsigned) override { lights.push_back(glyph); }
    void SetTrayHint(const std::string& hint) override { hints.push_back(hint); }
    void SetTrayIcon(TrayIcon icon) override { icons.push_back(icon); }
    void SetTrayVisible(bool visible) override { trayVisible = visible; }
    void SetCallMenuItemEnabled(CallMenuItem item, bool enabled) override { menu[item] = enabled; }
    void SetDisableAutoWindowsChecked(bool checked) override { disableAutoWindowsChecked = checked; }
    void ShowDigitalDisplay() override { displayShown = true; }
    void HideDigitalDisplay() override { displayShown = false; }
    void KeepDigitalDisplayOnTop() override {}
    void CheckerCycleStarting() override {}
    void CallStarted() override { ++callsStarted; }
    void CallEnded() override { ++callsEnded; }
    void CheckForUpdates() override { ++updateChecks; }
    void CheckMail(bool all) override
    {
        EXPECT_FALSE(all);
        ++mailChecks;
    }
};

// A speaker that records each tone with the clock tick at which it started.
class RecordingSpeaker : public platform::ISpeaker {
public:
    struct Tone {
        unsigned hz;
        std::int64_t tick;
    };
    bool present = true;
    std::vector<Tone> tones;
    bool available() override { return present; }
    void setTone(unsigned hz) override { tones.push_back({hz, platform::services().clock->tickMs()}); }
};

// Starts nothing; hands out records with a pid and a pidfd and records what was asked.
class RecordingProcesses : public platform::IProcesses {
public:
    struct Start {
        std::string filename, parameters;
        std::int64_t tick;
    };
    std::vector<Start> starts;
    std::vector<int> terminated; // pids
    std::vector<int> released;   // pidfds
    platform::StartResult start(const std::string& filename, const std::string& parameters,
                                const std::string&, int) override
    {
        starts.push_back({filename, parameters, platform::services().clock->tickMs()});
        platform::StartResult r;
        r.ok = true;
        r.process.pid = nextPid_++;
        r.process.pidfd = nextPid_ + 100;
        return r;
    }
    bool terminate(const platform::ProcessRecord& process) override
    {
        terminated.push_back(process.pid);
        return true;
    }
    void release(platform::ProcessRecord& process) override
    {
        released.push_back(process.pidfd);
        process.pidfd = -1;
    }

private:
    int nextPid_ = 4000;
};

// Power that notes what the settings store held when it was asked.
class RecordingPower : public platform::IPower {
public:
    std::vector<std::string> calls;
    std::vector<std::string> storedOperation; // Operation_After_Disconnecting at each request
    bool powerOff() override { return note("PowerOff"); }
    bool reboot() override { return note("Reboot"); }

private:
    bool note(const std::string& what)
    {
        calls.push_back(what);
        // What the settings file on disk holds at the moment of the request.
        const std::string text = KlomTestEnv::readFile(RegistryFileName(KLOMRegistryKey));
        const auto at = text.find("Operation_After_Disconnecting=");
        storedOperation.push_back(
            at == std::string::npos ? "absent" : text.substr(at + 30, text.find('\n', at) - at - 30));
        return true;
    }
};

// 1 June 2001 (a Friday) at h:m:s.
inline double Friday(int h, int m, int s)
{
    return 37043.0 + (h * 3600 + m * 60 + s) / 86400.0;
}

inline double TimeOf(int h, int m, int s)
{
    return (h * 3600 + m * 60 + s) / 86400.0;
}

// The calls of the call log, each with its 88 bytes as written.
struct LoggedCall : typCallLogInformation {
    std::string bytes;
};

inline std::vector<LoggedCall> LoggedCalls(const std::string& path)
{
    const std::string data = KlomTestEnv::readFile(path);
    std::vector<LoggedCall> calls;
    for (const auto& record : ReadCallLog(path))
        calls.push_back({record, data.substr(calls.size() * 88, 88)});
    return calls;
}

class CallTest : public KlomTest {
protected:
    CallTest()
    {
        program = platform::services().folders->programFolder();
        auto& s = platform::services();
        s.speaker = &speaker;
        s.processes = &processes;
        s.power = &power;
        std::filesystem::create_directories(program + "Logs");
        LoadSettings(program + "Logs/password.bin");
        ClearCostingEntries();
        ClearFurtherDetailEntries();
        ClearApplicationEntries();
    }

    // A fresh monitor over the settings as they stand, started as the main window does.
    TCallMonitor& start()
    {
        monitor = std::make_unique<TCallMonitor>(view);
        monitor->OpenAutoDisconnectDialog = [this] { reasons.push_back(monitor->AutoDisconnectReason); };
        monitor->Start();
        return *monitor;
    }
    // Lets the checker run n cycles of the checker interval.
    void cycles(int n) { env.clock.advance(static_cast<std::int64_t>(n) * Settings.Interval_Call_Checker); }
    std::string logFile() const { return program + "Logs/log.bin"; }
    std::string stored(const std::string& name)
    {
        TRegIniFile reg(KLOMRegistryKey);
        return reg.ReadString("", name, "absent");
    }

    std::string program; // the program's folder, ending with "/"
    RecordingSpeaker speaker;
    RecordingProcesses processes;
    RecordingPower power;
    RecordingView view;
    std::vector<std::string> reasons; // the countdowns opened
    std::unique_ptr<TCallMonitor> monitor;
};

} // namespace klom::test
