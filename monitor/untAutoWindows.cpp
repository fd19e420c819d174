#include "untAutoWindows.h"

#include "platform/Services.h"
#include "untCodepage.h"
#include "untLogFiles.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"

#include <algorithm>
#include <charconv>
#include <string_view>

using klom::platform::services;

namespace {

// This byte does not occur in valid UTF-8, so it cannot clash with text in that encoding.
constexpr char Separator = '\xFF';

// The entry encoding has no escape for its separator; a text holding the byte (possible only
// from a hand-edited settings file, since the program's own texts are UTF-8) keeps its other
// characters and a "?" in its place.
std::string WithoutSeparator(std::string text)
{
    for (char& c : text)
        if (c == Separator)
            c = '?';
    return text;
}

// True only when the whole text is one number that fits T. An empty text, "12x", a leading blank,
// or 4294967296 for an unsigned 32-bit T fail.
template <typename T> bool ParseField(std::string_view text, T& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The first n characters as an 8-bit field will hold them, still as UTF-8 text.
std::string CutAsStored(const std::string& text, std::size_t n)
{
    return CutToCp1252Chars(text, n);
}

// An empty w is no match here, although find would report it at position 0.
bool Contains(const std::string& t, const std::string& w)
{
    return !w.empty() && t.find(w) != std::string::npos;
}
bool BeginsWith(const std::string& t, const std::string& w)
{
    return t.compare(0, w.size(), w) == 0 && t.size() >= w.size();
}
// The sizes are compared first: with a longer w the subtraction would wrap to a huge position, for
// which compare throws.
bool EndsWith(const std::string& t, const std::string& w)
{
    return w.size() <= t.size() && t.compare(t.size() - w.size(), w.size(), w) == 0;
}

// Percent of the screen's area by the rule's Constraints; nullopt for a value the rule
// dialog cannot give, which no window passes.
std::optional<double> Threshold(int constraints)
{
    // Indexed by Constraints: the largest share of the screen a window may cover.
    static constexpr double Percent[] = {0, 25, 50, 75, 90, 100};
    if (constraints < 0 || constraints > 5)
        return std::nullopt;
    return Percent[constraints];
}

} // namespace

// Changes only a to z. The bytes of other characters stay, so "é" and "É" remain different in the
// comparisons built on this.
std::string UpperCaseAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Split reads the eight fields by position, so a change of their order or number must be made in
// both. Only the two free texts need cleaning: the numbers and the fixed action words cannot hold
// the separator.
std::string TPendingAutoWindow::Join() const
{
    std::string s;
    s += std::to_string(Window);
    s += Separator;
    s += WithoutSeparator(RuleText);
    s += Separator;
    s += ActionWord;
    s += Separator;
    s += WithoutSeparator(Title);
    s += Separator;
    s += std::to_string(ExStyle);
    s += Separator;
    s += std::to_string(Style);
    s += Separator;
    s += std::to_string(Instance);
    s += Separator;
    s += std::to_string(FirstSeen);
    return s;
}

// Gives nullopt for RemoveMark, for fewer than eight fields and for a number that does not parse
// as a whole. Callers pass over such entries.
std::optional<TPendingAutoWindow> TPendingAutoWindow::Split(const std::string& entry)
{
    if (entry == TAutoWindowProcessor::RemoveMark)
        return std::nullopt;
    std::vector<std::string_view> f;
    std::string_view rest = entry;
    // Seven cuts yield fields 0 to 6 and the remainder is field 7. A surplus separator stays in
    // that last field, where it makes the number fail.
    for (int i = 0; i < 7; ++i) {
        auto at = rest.find(Separator);
        if (at == std::string_view::npos)
            return std::nullopt;
        f.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    f.push_back(rest);
    TPendingAutoWindow e;
    e.RuleText = std::string(f[1]);
    e.ActionWord = std::string(f[2]);
    e.Title = std::string(f[3]);
    if (!ParseField(f[0], e.Window) || !ParseField(f[4], e.ExStyle) || !ParseField(f[5], e.Style) ||
        !ParseField(f[6], e.Instance) || !ParseField(f[7], e.FirstSeen))
        return std::nullopt;
    return e;
}

TAutoWindowProcessor::TAutoWindowProcessor(TAutoWindowHooks hooks) : hooks_(std::move(hooks)) {}

// The cut comes before the matching, so a rule on the end of a title sees the end of the cut text.
// Pending titles are cut the same way, which lets AutoWindowEnumProc compare old and new.
std::string TAutoWindowProcessor::GetWindowTitle(std::uint32_t window)
{
    return CutAsStored(services().windows->title(window), TitleLength);
}

std::string TAutoWindowProcessor::LogFileName()
{
    return services().folders->programFolder() + "Logs/awlog.bin";
}

// The Index of a match is 0 for a stalled title, which has no rule behind it, and otherwise the
// rule's position from 1; WindowFitsConstraint and GetAutoWindowAction depend on this. The first
// matching rule wins, so the order of the rules matters.
std::optional<TAutoWindowMatch> TAutoWindowProcessor::MatchAutoWindow(const std::string& title) const
{
    const std::string T = UpperCaseAscii(title);

    // A stalled title comes first, needs no browser title and ignores the rules.
    if (Settings.Close_Stalled_Windows) {
        // The title tables count from 1 and end at the first empty text; titles after a gap are
        // not reached.
        for (int i = 1; i <= StalledTitles.capacity() && !StalledTitles[i].empty(); ++i)
            if (T == UpperCaseAscii(StalledTitles[i]))
                return TAutoWindowMatch{0, StalledRuleText};
    }

    if (T.empty())
        return std::nullopt;
    bool browser = false;
    for (int i = 1; i <= BrowserTitles.capacity() && !BrowserTitles[i].empty() && !browser; ++i)
        browser = T.find(UpperCaseAscii(BrowserTitles[i])) != std::string::npos;
    if (!browser)
        return std::nullopt;

    // An Operation of -1 ends the rules, as an empty text ends the title tables.
    for (int i = 1; i <= AutoWindowEntries.capacity() && AutoWindowEntries[i].Operation != -1; ++i) {
        const auto& rule = AutoWindowEntries[i];
        const std::string W = UpperCaseAscii(rule.Window_String);
        bool match = false;
        // For the title "OFFER - BROWSER" and the rule text "OFFER", operations 0 and 2 match
        // while 1 and 3 do not. An unknown operation matches nothing and the search goes on.
        switch (rule.Operation) {
        case 0:
            match = Contains(T, W);
            break;
        case 1:
            match = T == W;
            break;
        case 2:
            match = BeginsWith(T, W);
            break;
        case 3:
            match = EndsWith(T, W);
            break;
        default:
            break;
        }
        if (match)
            return TAutoWindowMatch{i, rule.Window_String};
    }
    return std::nullopt;
}

bool TAutoWindowProcessor::WindowFitsConstraint(std::uint32_t window, int index) const
{
    // A stalled title has no rule and therefore no size limit.
    if (index == 0)
        return true;
    auto P = Threshold(AutoWindowEntries[index].Constraints);
    if (!P)
        return false;
    auto& windows = *services().windows;
    const klom::platform::Rect r = windows.rect(window);
    // Both factors are widened first, so the product cannot overflow an integer.
    const double A = static_cast<double>(r.width()) * static_cast<double>(r.height());
    const double S = static_cast<double>(windows.screenWidth()) * static_cast<double>(windows.screenHeight());
    // Without a screen size there is no share to compute, and the window counts as not fitting.
    if (S <= 0)
        return false;
    // With a limit of 50 on a screen of 1000 by 800, a window of 500 by 800 covers exactly 50
    // percent and fits; one of 600 by 800 covers 60 and does not.
    return *P >= A / S * 100.0;
}

// 0 closes, 1 minimises and 2 maximises; a stalled title is always closed.
int TAutoWindowProcessor::GetAutoWindowAction(int index)
{
    return index == 0 ? 0 : AutoWindowEntries[index].Action;
}

// Returns -1 when the window has no entry, and the last position should it have several.
int TAutoWindowProcessor::FindPendingWindow(std::uint32_t window)
{
    int found = -1;
    for (std::size_t i = 0; i < PendingAutoWindows.size(); ++i) {
        auto e = TPendingAutoWindow::Split(PendingAutoWindows[i]);
        if (e && e->Window == window)
            found = static_cast<int>(i);
    }
    return found;
}

void TAutoWindowProcessor::PurgeProcessedWindows()
{
    // Runs from the back, so an erase moves only entries already looked at. The index is tested
    // before it is lowered because it is unsigned.
    for (std::size_t i = PendingAutoWindows.size(); i-- > 0;)
        if (PendingAutoWindows[i] == RemoveMark)
            PendingAutoWindows.erase(PendingAutoWindows.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string TAutoWindowProcessor::MakeEntry(std::uint32_t window, const TAutoWindowMatch& match,
                                            const std::string& actionWord, const std::string& title) const
{
    TPendingAutoWindow e;
    e.Window = window;
    e.RuleText = match.RuleText;
    e.ActionWord = actionWord;
    e.Title = title;
    // X11 has no window styles; the instance is the owning process.
    e.ExStyle = 0;
    e.Style = 0;
    e.Instance = services().windows->processId(window);
    // Taken at the moment of building, so replacing an entry starts its delay again.
    e.FirstSeen = services().clock->tickMs();
    return e.Join();
}

void TAutoWindowProcessor::AutoWindowEnumProc(std::uint32_t window)
{
    const std::string title = GetWindowTitle(window);
    const auto match = MatchAutoWindow(title);
    auto deleteEntry = [&] {
        int pos = FindPendingWindow(window);
        if (pos >= 0)
            PendingAutoWindows.erase(PendingAutoWindows.begin() + pos);
    };
    if (!match) {
        // A window destroyed after the list was taken reads with an empty title: it has left
        // the desktop rather than stopped matching, so its entry stays for its close record.
        if (!services().windows->exists(window))
            return;
        deleteEntry();
        return;
    }
    if (IsWindowMinimized(window)) {
        // Waits as it is while it still fits; a minimised window is never queued.
        if (!WindowFitsConstraint(window, match->Index))
            deleteEntry();
        return;
    }
    if (!WindowFitsConstraint(window, match->Index)) {
        deleteEntry();
        return;
    }
    const char* word = nullptr;
    switch (GetAutoWindowAction(match->Index)) {
    case 0:
        word = "CLOSE";
        break;
    case 1:
        word = "MIN";
        break;
    case 2:
        word = "MAX";
        break;
    default:
        return;
    }
    if (std::string_view(word) == "MAX" && MaximisedByRule(window, title)) {
        // Handled and logged already, as a minimised window under a Minimise rule is.
        deleteEntry();
        return;
    }
    int pos = FindPendingWindow(window);
    if (pos >= 0) {
        // A new title restarts the delay; a change of letter case alone does not.
        auto e = TPendingAutoWindow::Split(PendingAutoWindows[static_cast<std::size_t>(pos)]);
        if (e && UpperCaseAscii(title) != UpperCaseAscii(e->Title))
            PendingAutoWindows[static_cast<std::size_t>(pos)] = MakeEntry(window, *match, word, title);
        return;
    }
    PendingAutoWindows.push_back(MakeEntry(window, *match, word, title));
}

void TAutoWindowProcessor::LogEntry(const TPendingAutoWindow& entry, int action)
{
    // The record is shared and AppendAutoWindowLog is not handed it, so it must be filled before
    // that call; the reset keeps values of the previous record out.
    AutoWindowLogEntry = typAutoWindowLogInformation{};
    AutoWindowLogEntry.Date_Time = services().clock->now();
    AutoWindowLogEntry.Action = action;
    AutoWindowLogEntry.HWND = entry.Window;
    AutoWindowLogEntry.Entry = CutAsStored(entry.RuleText, typAutoWindowLogInformation::TextRoom);
    AutoWindowLogEntry.Title = CutAsStored(entry.Title, typAutoWindowLogInformation::TextRoom);
    AutoWindowLogEntry.ExStyle = entry.ExStyle;
    AutoWindowLogEntry.Style = entry.Style;
    AutoWindowLogEntry.Instance = entry.Instance;
    AutoWindowLogEntry.Deleted = 0;
    // An error writing the log is not caught here: it reaches the application's handler.
    AppendAutoWindowLog(LogFileName());
    if (hooks_.PlaySoundEvent)
        hooks_.PlaySoundEvent(SoundEvent);
}

bool TAutoWindowProcessor::MaximisedByRule(std::uint32_t window, const std::string& title) const
{
    const std::string upper = UpperCaseAscii(title);
    return std::any_of(maximised_.begin(), maximised_.end(),
                       [&](const auto& m) { return m.first == window && m.second == upper; });
}

void TAutoWindowProcessor::ForgetRestoredWindows(const std::vector<std::uint32_t>& windows)
{
    std::erase_if(maximised_, [&](const auto& m) {
        return std::find(windows.begin(), windows.end(), m.first) == windows.end() ||
               !IsWindowMaximized(m.first) || UpperCaseAscii(GetWindowTitle(m.first)) != m.second;
    });
}

void TAutoWindowProcessor::Tick()
{
    if (hooks_.IsDisabled && hooks_.IsDisabled())
        return;
    auto& windows = *services().windows;
    const std::vector<std::uint32_t> all = windows.topLevelWindows();
    ForgetRestoredWindows(all);
    for (std::uint32_t window : all)
        AutoWindowEnumProc(window);
    PurgeProcessedWindows();

    const std::size_t count = PendingAutoWindows.size();
    for (std::size_t pos = 0; pos < count && pos < PendingAutoWindows.size(); ++pos) {
        auto entry = TPendingAutoWindow::Split(PendingAutoWindows[pos]);
        if (!entry)
            continue;
        const std::int64_t delay = entry->RuleText == StalledRuleText
                                       ? static_cast<std::int64_t>(Settings.Stalled_Delay) * 10000
                                       : static_cast<std::int64_t>(Settings.Standard_Delay) * 5000;
        if (!(services().clock->tickMs() > entry->FirstSeen + delay))
            continue;
        int logged = -1;
        if (entry->ActionWord == "CLOSE") {
            // Asked again in every cycle until the window has gone.
            if (windows.exists(entry->Window))
                windows.close(entry->Window);
            else
                logged = 0;
        } else if (entry->ActionWord == "MAX") {
            if (IsWindowMaximized(entry->Window)) {
                logged = 2;
                maximised_.emplace_back(entry->Window, UpperCaseAscii(entry->Title));
            } else
                windows.maximize(entry->Window);
        } else if (entry->ActionWord == "MIN") {
            if (IsWindowMinimized(entry->Window))
                logged = 1;
            else
                windows.minimize(entry->Window);
        }
        if (logged >= 0) {
            LogEntry(*entry, logged);
            PendingAutoWindows[pos] = RemoveMark;
        }
    }
    PurgeProcessedWindows();
}

// True at the first title that begins with the prefix. Letter case counts here, unlike in the
// rules, and so does the closing blank: "Connected to" alone is no match.
bool DetectConnectionByWindow(klom::platform::IWindows& windows)
{
    static constexpr std::string_view Prefix = "Connected to ";
    for (std::uint32_t window : windows.topLevelWindows())
        if (CutAsStored(windows.title(window), 79).starts_with(Prefix))
            return true;
    return false;
}
