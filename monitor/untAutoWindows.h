#pragma once
// The auto-window processor: while a call is up, the main window's auto-window timer looks at
// every client window once per cycle and closes, minimises or maximises the browser windows
// that match the auto-window rules, and closes windows whose whole title stayed equal to a
// stalled title. A window is acted on only after it has been seen matching for its delay; it
// waits meanwhile in PendingAutoWindows. Each completed action is appended to
// "Logs/awlog.bin" and plays the sound event "AutoWindowProcessed".
//
// The main window owns one TAutoWindowProcessor and
//   calls Tick() from timerAutoWindowTimer (timerAutoWindow runs only during a call),
//   wires IsDisabled to mnuDisableAutoWindows' check mark and PlaySoundEvent to its own.
// PendingAutoWindows (untTables.h) is emptied by the connect and disconnect cycles.
//
// Also here: the alternative connection detector, a window titled "Connected to ...".
#include "platform/Desktop.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TAutoWindowHooks {
    // Whether mnuDisableAutoWindows carries its check mark: the cycle then does nothing.
    std::function<bool()> IsDisabled;
    // PlaySoundEvent of the main window ("AutoWindowProcessed").
    std::function<void(const std::string& event)> PlaySoundEvent;
};

// The result of MatchAutoWindow: the rule's index (0 for a stalled title) and its text.
struct TAutoWindowMatch {
    int Index = 0;
    std::string RuleText;
    bool operator==(const TAutoWindowMatch&) const = default;
};

// One entry of PendingAutoWindows taken apart. Entries are texts of eight fields joined by
// the byte 0xFF: window, rule text, action word, title, extended style, style, instance and
// the first sighting on the clock's millisecond tick.
struct TPendingAutoWindow {
    std::uint32_t Window = 0;
    std::string RuleText;
    std::string ActionWord; // "CLOSE", "MIN" or "MAX"
    std::string Title;
    std::int32_t ExStyle = 0;
    std::int32_t Style = 0;
    std::int32_t Instance = 0;
    std::int64_t FirstSeen = 0;

    std::string Join() const;
    // nullopt for "REMOVE" or a text that is not an entry.
    static std::optional<TPendingAutoWindow> Split(const std::string& entry);
};

class TAutoWindowProcessor {
public:
    // How long a title is when read from a window, and how much of it the log keeps.
    static constexpr std::size_t TitleLength = 78;
    static constexpr const char* RemoveMark = "REMOVE";
    static constexpr const char* StalledRuleText = "Stalled";
    static constexpr const char* SoundEvent = "AutoWindowProcessed";

    explicit TAutoWindowProcessor(TAutoWindowHooks hooks = {});

    // One cycle of timerAutoWindowTimer.
    void Tick();

    // The steps of a cycle, for the main window's tests and this one's.
    std::optional<TAutoWindowMatch> MatchAutoWindow(const std::string& title) const;
    bool WindowFitsConstraint(std::uint32_t window, int index) const;
    static int GetAutoWindowAction(int index);
    // Position in PendingAutoWindows of the window's entry (the last one), or -1.
    static int FindPendingWindow(std::uint32_t window);
    static void PurgeProcessedWindows();
    // The title as the program keeps it: cut to 78 characters of Windows-1252, so that what
    // memory holds is what the log file will hold.
    static std::string GetWindowTitle(std::uint32_t window);
    // "Logs/awlog.bin" in the program's folder.
    static std::string LogFileName();

private:
    void AutoWindowEnumProc(std::uint32_t window);
    std::string MakeEntry(std::uint32_t window, const TAutoWindowMatch& match, const std::string& actionWord,
                          const std::string& title) const;
    void LogEntry(const TPendingAutoWindow& entry, int action);
    bool MaximisedByRule(std::uint32_t window, const std::string& title) const;
    void ForgetRestoredWindows(const std::vector<std::uint32_t>& windows);

    TAutoWindowHooks hooks_;
    // The windows a Maximise rule has maximised and logged, each with its title in upper case.
    // A window that exactly fills the screen once maximised (no frame, as openbox shows one)
    // still passes every constraint, so without this it would be queued and logged again in
    // every delay for as long as it stays maximised. It is queued again once it is no longer
    // maximised or shows another title.
    std::vector<std::pair<std::uint32_t, std::string>> maximised_;
};

// Texts upper-cased for comparison: only the ASCII letters a to z change.
std::string UpperCaseAscii(std::string text);

// The alternative detector: true when a client window's title begins with exactly
// "Connected to " (letter case as written).
bool DetectConnectionByWindow(klom::platform::IWindows& windows);
