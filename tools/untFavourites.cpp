#include "untFavourites.h"

#include "platform/Services.h"
#include "untCodepage.h"
#include "untRegistry.h"
#include "untServices.h"
#include "untTables.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>

namespace {

// A shortcut is a few lines; anything larger is not one.
constexpr std::size_t MaxShortcutSize = std::size_t{64} * 1024;

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool endsWithUrl(std::string_view name)
{
    return name.size() >= 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".URL");
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

void scan(const std::filesystem::path& folder, std::vector<std::string>& paths, int depth)
{
    // Far deeper than any favourites folder: a bound, not a rule.
    if (depth > 64)
        return;
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code typeError;
        const auto status = entry.symlink_status(typeError);
        if (typeError)
            continue;
        if (std::filesystem::is_directory(status)) {
            scan(entry.path(), paths, depth + 1);
            continue;
        }
        // A link to a folder is never followed; a link to a file is read like the file.
        if (std::filesystem::is_symlink(status) && entry.is_directory(typeError))
            continue;
        if (endsWithUrl(name))
            paths.push_back(entry.path().string());
    }
}

int compareText(const std::string& a, const std::string& b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename Table>
void writeTextList(TRegIniFile& reg, Table& table, const std::string& section, const std::string& valueName,
                   const std::string& countName)
{
    int firstFree = 0;
    for (int i = 1; i <= Table::Capacity; ++i) {
        const std::string name = valueName + std::to_string(i);
        if (!table[i].empty()) {
            reg.WriteString(section, name, table[i]);
        } else {
            reg.DeleteKey(section, name);
            if (firstFree == 0)
                firstFree = i;
        }
    }
    if (firstFree == 1) {
        reg.WriteInteger("", countName, 0);
        reg.EraseSection(section);
        return;
    }
    reg.WriteInteger("", countName, firstFree == 0 ? Table::Capacity : firstFree - 1);
}

} // namespace

std::string ReadShortcutURL(const std::string& path)
{
    std::string text;
    std::string error;
    if (klom::platform::services().folders->readRegularFile(path, MaxShortcutSize, text, error) !=
        klom::platform::ReadResult::Read)
        return {};
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    bool inSection = false;
    std::string url;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            inSection = close != std::string_view::npos &&
                        equalsIgnoringCase(trimmed(line.substr(1, close - 1)), "InternetShortcut");
            continue;
        }
        const std::size_t eq = line.find('=');
        if (inSection && eq != std::string_view::npos &&
            equalsIgnoringCase(trimmed(line.substr(0, eq)), "URL")) {
            url = std::string(trimmed(line.substr(eq + 1)));
            break;
        }
    }
    return IsValidUtf8(url) ? url : Cp1252ToUtf8(url);
}

void ScanShortcutFolder(const std::string& folder, std::vector<std::string>& paths)
{
    // No folder set must not mean the root of the file system.
    if (folder.empty())
        return;
    scan(std::filesystem::path(folder), paths, 0);
}

std::string GetShortcutTitle(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    if (endsWithUrl(title))
        title.resize(title.size() - 4);
    return title;
}

std::string GetShortcutCategory(const std::string& path, const std::string& scannedFolder)
{
    std::string rest =
        path.size() >= scannedFolder.size() ? path.substr(scannedFolder.size()) : std::string();
    const std::size_t slash = rest.rfind('/');
    rest = slash == std::string::npos ? std::string() : rest.substr(0, slash);
    if (!rest.empty() && rest.front() != '/')
        rest.insert(rest.begin(), '/');
    return rest.empty() ? "/" : rest;
}

bool IsInExcludeList(const std::string& url)
{
    return std::find(ExcludeURLs.begin(), ExcludeURLs.end(), url) != ExcludeURLs.end();
}

std::vector<TFavouriteRow> ScanFavourites(const std::string& folder)
{
    std::vector<std::string> paths;
    ScanShortcutFolder(folder, paths);
    std::vector<TFavouriteRow> rows;
    rows.reserve(paths.size());
    for (const auto& path : paths) {
        TFavouriteRow row;
        row.URL = ReadShortcutURL(path);
        row.SetExcluded(IsInExcludeList(row.URL) || IsAutoExcluded(path));
        row.Category = GetShortcutCategory(path, folder);
        row.Title = GetShortcutTitle(path);
        row.Filename = path;
        rows.push_back(std::move(row));
    }
    return rows;
}

int CountExcluded(const std::vector<TFavouriteRow>& rows)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const TFavouriteRow& row) {
        return row.Excluded() && !IsAutoExcluded(row.Filename);
    }));
}

int WebNotifyCompare(const TFavouriteRow& a, const TFavouriteRow& b, const std::string& column,
                     const std::string& order)
{
    const bool ascending = order == "Ascending";
    if (column == "-") {
        int c = compareText(a.Caption, b.Caption);
        if (c != 0)
            return ascending ? -c : c; // ascending lists excluded rows ("1") first
        c = compareText(a.Category, b.Category);
        return c != 0 ? c : 1;
    }
    if (column == "Category") {
        int c = compareText(a.Category, b.Category);
        if (c != 0)
            return ascending ? c : -c;
        c = compareText(a.Title, b.Title);
        return c != 0 ? c : 1;
    }
    if (column == "Title") {
        const int c = compareText(a.Title, b.Title);
        return ascending ? c : -c;
    }
    if (column == "URL") {
        const int c = compareText(a.URL, b.URL);
        return ascending ? c : -c;
    }
    return 0;
}

std::vector<std::size_t> SortFavourites(std::vector<TFavouriteRow>& rows, const std::string& column,
                                        const std::string& order)
{
    std::vector<std::size_t> from(rows.size());
    std::iota(from.begin(), from.end(), std::size_t{0});
    std::stable_sort(from.begin(), from.end(), [&](std::size_t a, std::size_t b) {
        // Equal keys answer +1 both ways round: neither goes first, so they keep their order.
        return WebNotifyCompare(rows[a], rows[b], column, order) < 0;
    });
    std::vector<TFavouriteRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : from)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
    return from;
}

void CollectExcludeURLs(const std::vector<TFavouriteRow>& rows)
{
    ClearExcludeURLs();
    // One stored URL marks every shortcut that has it, so more rows than the table holds can be
    // excluded: each distinct URL is stored once, and the table is never written past its end.
    std::set<std::string> stored;
    int n = 1;
    for (const auto& row : rows) {
        if (n > typExcludeURLTable::Capacity)
            break;
        if (!row.Excluded() || IsAutoExcluded(row.Filename) || row.URL.empty() ||
            !stored.insert(row.URL).second)
            continue;
        ExcludeURLs[n++] = row.URL;
    }
}

void WriteExcludeURLs()
{
    TRegIniFile reg(KLOMRegistryKey);
    writeTextList(reg, ExcludeURLs, "Exclude", "URL", "Number_Of_Excludes");
}

void WriteAutoExcludes()
{
    TRegIniFile reg(KLOMRegistryKey);
    writeTextList(reg, AutoExcludes, "AutoExclude", "Entry", "Number_Of_Auto_Excludes");
}
