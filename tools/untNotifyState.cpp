#include "untNotifyState.h"

#include "platform/Services.h"
#include "untRegistry.h"
#include "untText.h"

#include <charconv>
#include <unordered_map>
#include <vector>

namespace {

std::string section(int n)
{
    return "Notify" + std::to_string(n);
}

} // namespace

double NullNotifyDate()
{
    return EncodeDate(1990, 1, 1);
}

// Text form of the date in NullNotifyDate, built with the locale's separators, for example 1/1/90
// 00:00:00. Day and month are both 1, so their order does not matter.
std::string NullNotifyDateText()
{
    const auto& info = klom::platform::services().locale->info();
    return "1" + info.dateSeparator + "1" + info.dateSeparator + "90 00" + info.timeSeparator + "00" +
           info.timeSeparator + "00";
}

void TNotifySections::Load()
{
    byUrl_.clear();
    TRegIniFile reg(KLOMRegistryKey);
    // Every section read from one version of the file, with one look at it.
    const TRegistrySnapshot snapshot(KLOMRegistryKey);
    int n = 1;
    for (;; ++n) {
        const std::string url = reg.ReadString(section(n), "URL", "");
        if (url.empty())
            break;
        // The first section of a URL is the one every lookup finds.
        if (byUrl_.count(url))
            continue;
        Stored stored;
        stored.n = n;
        stored.lastUpdated = reg.ReadString(section(n), "Last_Updated", NullNotifyDateText());
        stored.lastSize = reg.ReadString(section(n), "Last_Size", "0");
        stored.frames = reg.ReadString(section(n), "Frames", "-");
        byUrl_.emplace(url, std::move(stored));
    }
    next_ = n;
}

int TNotifySections::FindNotifySection(const std::string& url) const
{
    const auto it = byUrl_.find(url);
    return it == byUrl_.end() ? -1 : it->second.n;
}

std::string TNotifySections::GetStoredFrames(const std::string& url) const
{
    const auto it = byUrl_.find(url);
    return it == byUrl_.end() ? "-" : it->second.frames;
}

double TNotifySections::GetStoredLastUpdated(const std::string& url) const
{
    const auto it = byUrl_.find(url);
    if (it == byUrl_.end())
        return NullNotifyDate();
    try {
        return StrToDateTime(it->second.lastUpdated);
    } catch (const EConvertError&) {
        return NullNotifyDate();
    }
}

long long TNotifySections::GetStoredLastSize(const std::string& url) const
{
    const auto it = byUrl_.find(url);
    if (it == byUrl_.end())
        return 0;
    const std::string& text = it->second.lastSize;
    long long value = 0;
    // The whole text must be a number: "1200" gives 1200, while "-", "12 KB", an empty text or an
    // overflow gives 0.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() ? value : 0;
}

void SaveNotifySections(const std::vector<TNotifyUpdate>& updates)
{
    if (updates.empty())
        return;
    TRegIniFile reg(KLOMRegistryKey);
    // One look at the file for all the rows; the save at the end applies them to it as it is.
    const TRegistrySnapshot snapshot(KLOMRegistryKey);
    // The run of sections as written so far: each URL with its first section, and the first
    // number without a URL. Filling that number joins the sections after it to the run, so the
    // run is read on from there; every section is read once, however many rows are saved.
    std::unordered_map<std::string, int> first;
    int next = 1;
    const auto readRunOn = [&] {
        for (;; ++next) {
            std::string url = reg.ReadString(section(next), "URL", "");
            if (url.empty())
                break;
            first.emplace(std::move(url), next); // the first section of a URL is the one found
        }
    };
    readRunOn();
    for (const auto& row : updates) {
        // A section without a URL would end the run and hide every section after it.
        if (row.URL.empty())
            continue;
        const auto found = first.find(row.URL);
        const bool fresh = found == first.end();
        const int n = fresh ? next : found->second;
        reg.WriteString(section(n), "URL", row.URL);
        reg.WriteString(section(n), "Last_Updated",
                        row.LastUpdated == "-" ? NullNotifyDateText() : row.LastUpdated);
        reg.WriteString(section(n), "Last_Size", row.Size);
        reg.WriteString(section(n), "Frames", row.Frames == "-" ? "-" : (row.Frames == "Yes" ? "Yes" : "No"));
        if (fresh)
            readRunOn();
    }
}

void ResetNotifySections()
{
    TRegIniFile reg(KLOMRegistryKey);
    const TRegistrySnapshot snapshot(KLOMRegistryKey);
    std::vector<int> used;
    for (int n = 1; !reg.ReadString(section(n), "URL", "").empty(); ++n)
        used.push_back(n);
    for (int n : used)
        reg.EraseSection(section(n));
}
