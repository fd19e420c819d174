#pragma once
// A processor on the test doubles: fresh tables with one browser title, the delays of the
// common examples (Standard_Delay 1 = 5 s, Stalled_Delay 2 = 20 s) and a record of sounds.
#include "KlomTestEnv.h"
#include "untAutoWindows.h"
#include "untLogFiles.h"
#include "untSettings.h"
#include "untTables.h"

#include <filesystem>

class AutoWindowsTest : public klom::test::KlomTest {
protected:
    std::vector<std::string> sounds;
    bool disabled = false;
    TAutoWindowProcessor processor{
        {[this] { return disabled; }, [this](const std::string& e) { sounds.push_back(e); }}};

    void SetUp() override
    {
        ClearAutoWindowEntries();
        ClearBrowserTitles();
        ClearStalledTitles();
        BrowserTitles[1] = "Microsoft";
        Settings.Standard_Delay = 1;
        Settings.Stalled_Delay = 2;
        Settings.Close_Stalled_Windows = false;
        std::filesystem::create_directories(env.programFolder() + "Logs");
        env.clock.setTick(100000);
    }
    int addRule(int operation, const std::string& text, int action = 0, int constraints = 5)
    {
        int slot = FindFreeAutoWindowSlot();
        AutoWindowEntries[slot] = {text, operation, action, constraints};
        return slot;
    }
    std::vector<typAutoWindowLogInformation> log()
    {
        return ReadAutoWindowLog(TAutoWindowProcessor::LogFileName());
    }
    // Advances the clock by ms and runs one cycle.
    void tickAfter(std::int64_t ms)
    {
        env.clock.advance(ms);
        processor.Tick();
    }
    std::optional<TPendingAutoWindow> pending(std::uint32_t window)
    {
        int pos = TAutoWindowProcessor::FindPendingWindow(window);
        if (pos < 0)
            return std::nullopt;
        return TPendingAutoWindow::Split(PendingAutoWindows[static_cast<std::size_t>(pos)]);
    }
};
