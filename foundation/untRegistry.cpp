#include "untRegistry.h"

#include "platform/Services.h"
#include "untReset.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

// One change the program made to a key, kept until a save has applied it to the file.
struct RegistryChange {
    enum Kind { Write, DeleteValue, EraseSection } kind;
    std::string section;
    std::string name;
    std::string value;
};

struct RegistryKeyModel {
    std::string fileName;
    // What the file held when it was last read or saved, and its stamp then.
    std::string fileText;
    klom::platform::FileStamp stamp;
    bool everRead = false;
    // The stamp was taken within a tick of the file system's clock of the file's last change:
    // another change in the same tick may leave every part of it as it was, so the next read
    // looks at the text itself.
    bool stampRecent = false;
    // The changes made since then, in order.
    std::vector<RegistryChange> pending;
    // The view that every read answers from: the file's text with the pending changes applied.
    std::vector<RegistrySection> sections; // section "" first when present
    // A failed save has been reported and not yet followed by a successful one.
    bool saveFailureShown = false;

    RegistrySection* find(const std::string& section)
    {
        auto it =
            std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.name == section; });
        return it == sections.end() ? nullptr : &*it;
    }
    const std::string* value(const std::string& section, const std::string& name)
    {
        RegistrySection* s = find(section);
        if (!s)
            return nullptr;
        for (const auto& [n, v] : s->values)
            if (n == name)
                return &v;
        return nullptr;
    }
    RegistrySection& section(const std::string& name)
    {
        if (RegistrySection* s = find(name))
            return *s;
        // Values directly in the key are written before the first section header.
        if (name.empty())
            return *sections.insert(sections.begin(), RegistrySection{name, {}});
        sections.push_back(RegistrySection{name, {}});
        return sections.back();
    }
    // Applies one change to the view; false when it changes nothing.
    bool apply(const RegistryChange& change)
    {
        switch (change.kind) {
        case RegistryChange::Write: {
            RegistrySection& s = section(change.section);
            auto it = std::find_if(s.values.begin(), s.values.end(),
                                   [&](const auto& v) { return v.first == change.name; });
            if (it == s.values.end())
                s.values.emplace_back(change.name, change.value);
            else if (it->second == change.value)
                return false;
            else
                it->second = change.value;
            return true;
        }
        case RegistryChange::DeleteValue: {
            RegistrySection* s = find(change.section);
            if (!s)
                return false;
            auto it = std::find_if(s->values.begin(), s->values.end(),
                                   [&](const auto& v) { return v.first == change.name; });
            if (it == s->values.end())
                return false;
            s->values.erase(it);
            return true;
        }
        case RegistryChange::EraseSection: {
            auto it = std::find_if(sections.begin(), sections.end(),
                                   [&](const auto& s) { return s.name == change.section; });
            if (it == sections.end())
                return false;
            sections.erase(it);
            return true;
        }
        }
        return false;
    }
    void rebuildView()
    {
        sections = ParseRegistryFile(fileText);
        for (const auto& change : pending)
            apply(change);
    }
};

namespace {

std::map<std::string, std::shared_ptr<RegistryKeyModel>>& openKeys()
{
    static std::map<std::string, std::shared_ptr<RegistryKeyModel>> keys;
    return keys;
}

constexpr char hexDigits[] = "0123456789ABCDEF";

void appendHexEscape(std::string& out, unsigned char c)
{
    out += "\\x";
    out += hexDigits[c >> 4];
    out += hexDigits[c & 0x0F];
}

// The value escapes: "\" "\\", CR "\r", LF "\n", any other control character "\xHH". A name
// also escapes "=" and a leading "[", ";" or byte order mark byte, which the program's own names
// never contain.
std::string escape(const std::string& text, bool isName)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c == 0x7F ||
                 (isName && (c == '=' || (i == 0 && (c == '[' || c == ';' || c == 0xEF)))))
            appendHexEscape(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An unknown or cut escape is kept as it stands.
std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == '\\') {
            out += '\\';
            ++i;
        } else if (next == 'r') {
            out += '\r';
            ++i;
        } else if (next == 'n') {
            out += '\n';
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && hexValue(text[i + 2]) >= 0 &&
                   hexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else {
            out += '\\';
        }
    }
    return out;
}

std::string keyFileStem(const std::string& keyPath)
{
    static const std::string prefix = "Software\\Tessivane\\";
    std::string rest = keyPath;
    if (rest.size() > prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), rest.begin(), [](char a, char b) {
            auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
            return up(a) == up(b);
        }))
        rest.erase(0, prefix.size());
    // A key name never becomes a path: both separators join the parts with dots.
    for (char& c : rest)
        if (c == '\\' || c == '/')
            c = '.';
    return rest;
}

// A settings file larger than this is not a settings file.
constexpr std::size_t MaxSettingsFileSize = std::size_t{16} * 1024 * 1024;
// Another program (or another copy of the store) holds the lock only for one save.
constexpr int SaveLockTimeoutMs = 2000;

klom::platform::IFolders& folders()
{
    return *klom::platform::services().folders;
}

// Reads the file again when it is no longer the version last read or saved. False with the
// reason when it cannot be read; the model then keeps what it had.
// Whether a file's times lie so close to now that a change in the same tick of the file
// system's clock (several milliseconds on Linux) could keep them.
bool isRecent(const klom::platform::FileStamp& stamp)
{
    if (!stamp.exists)
        return false;
    constexpr std::int64_t TickMarginNs = 50'000'000;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    return now - std::max(stamp.mtimeNs, stamp.ctimeNs) < TickMarginNs;
}

bool refresh(RegistryKeyModel& model, std::string& error)
{
    const klom::platform::FileStamp now = folders().fileStamp(model.fileName);
    if (model.everRead && now == model.stamp && !model.stampRecent)
        return true;
    std::string text;
    switch (folders().readRegularFile(model.fileName, MaxSettingsFileSize, text, error)) {
    case klom::platform::ReadResult::Read:
    case klom::platform::ReadResult::Missing:
        break;
    case klom::platform::ReadResult::Failed:
        return false;
    }
    const bool changed = !model.everRead || text != model.fileText;
    model.fileText = std::move(text);
    model.stamp = now;
    model.stampRecent = isRecent(now);
    model.everRead = true;
    if (changed)
        model.rebuildView();
    return true;
}

std::shared_ptr<RegistryKeyModel> loadModel(const std::string& fileName)
{
    auto& keys = openKeys();
    std::shared_ptr<RegistryKeyModel> model;
    if (auto it = keys.find(fileName); it != keys.end()) {
        model = it->second;
    } else {
        model = std::make_shared<RegistryKeyModel>();
        model->fileName = fileName;
    }
    std::string error;
    if (!refresh(*model, error))
        throw ERegistryException("The settings file " + fileName + " cannot be read: " + error);
    keys.emplace(fileName, model);
    return model;
}

// The text of a file with the program's changes applied line by line: every line the changes
// do not touch (other values, comments, blank lines, line ends, the byte order mark) stays as
// it was.
class LineEditor {
public:
    explicit LineEditor(const std::string& text)
    {
        std::string_view rest(text);
        if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
            bom_ = "\xEF\xBB\xBF";
            rest.remove_prefix(3);
        }
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            Line line;
            line.text = std::string(rest.substr(0, end));
            line.eol = end == std::string_view::npos ? "" : "\n";
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.eol = "\r" + line.eol;
            }
            lines_.push_back(std::move(line));
        }
        classify();
    }

    void apply(const RegistryChange& change)
    {
        switch (change.kind) {
        case RegistryChange::Write:
            write(change.section, change.name, change.value);
            break;
        case RegistryChange::DeleteValue:
            std::erase_if(lines_, [&](const Line& l) {
                return l.kind == Line::Value && l.section == change.section && l.name == change.name;
            });
            break;
        case RegistryChange::EraseSection:
            if (change.section.empty())
                std::erase_if(lines_,
                              [](const Line& l) { return l.kind == Line::Value && l.section.empty(); });
            else
                std::erase_if(lines_, [&](const Line& l) {
                    return l.kind != Line::Other && l.section == change.section && l.owned;
                });
            break;
        }
        classify();
    }

    std::string text() const
    {
        std::string out = bom_;
        for (const auto& line : lines_)
            out += line.text + line.eol;
        return out;
    }

private:
    struct Line {
        enum Kind { Header, Value, Other } kind = Other;
        std::string text;
        std::string eol;
        std::string section; // the section the line stands in
        std::string name;    // of a value
        bool owned = false;  // a header or a line below it up to the next header
    };

    // Which section each line stands in, exactly as the reader sees it.
    void classify()
    {
        std::string current;
        bool inSection = false;
        for (auto& line : lines_) {
            const std::string_view t(line.text);
            line.kind = Line::Other;
            line.name.clear();
            if (!t.empty() && t.front() == '[') {
                const std::size_t close = t.rfind(']');
                if (close != 0 && close != std::string_view::npos) {
                    current = unescape(t.substr(1, close - 1));
                    inSection = true;
                    line.kind = Line::Header;
                }
            } else if (!t.empty() && t.front() != ';') {
                const std::size_t eq = t.find('=');
                if (eq != std::string_view::npos) {
                    line.kind = Line::Value;
                    line.name = unescape(t.substr(0, eq));
                }
            }
            line.section = current;
            line.owned = inSection;
        }
    }

    static std::string valueLine(const std::string& name, const std::string& value)
    {
        return escape(name, true) + "=" + escape(value, false);
    }

    void write(const std::string& section, const std::string& name, const std::string& value)
    {
        // The line that the reader takes (the last one of that name) is the one replaced.
        for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
            if (it->kind == Line::Value && it->section == section && it->name == name) {
                it->text = valueLine(name, value);
                return;
            }
        // A new value goes after the last value or header of its section.
        std::size_t at = std::string::npos;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line& l = lines_[i];
            if (l.section != section)
                continue;
            if (section.empty() ? l.kind == Line::Value && !l.owned : (l.kind != Line::Other && l.owned))
                at = i + 1;
        }
        if (at == std::string::npos && section.empty())
            at = 0; // before the first header
        if (at != std::string::npos) {
            insert(at, valueLine(name, value));
            return;
        }
        insert(lines_.size(), "[" + escape(section, false) + "]");
        insert(lines_.size(), valueLine(name, value));
    }

    void insert(std::size_t at, std::string text)
    {
        // A last line without its line end (none, or a lone CR, which the reader does not take
        // for one) gets one, so that nothing is joined to it.
        if (at == lines_.size() && !lines_.empty() &&
            (lines_.back().eol.empty() || lines_.back().eol.back() != '\n'))
            lines_.back().eol += "\n";
        Line line;
        line.text = std::move(text);
        line.eol = "\n";
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        classify();
    }

    std::string bom_;
    std::vector<Line> lines_;
};

// Saves the pending changes: under the lock, on top of the file as it is now, by a temporary
// file and a rename. False with the reason when it fails; the changes then stay pending.
bool trySave(RegistryKeyModel& model, std::string& error)
{
    if (model.pending.empty())
        return true;
    const auto lock = folders().lockFile(model.fileName + ".lock", SaveLockTimeoutMs, error);
    if (!lock)
        return false;
    if (!refresh(model, error))
        return false;
    LineEditor editor(model.fileText);
    for (const auto& change : model.pending)
        editor.apply(change);
    std::string text = editor.text();
    if (text != model.fileText) {
        if (!folders().replaceFile(model.fileName, text, error))
            return false;
        model.stamp = folders().fileStamp(model.fileName);
        model.stampRecent = isRecent(model.stamp);
    }
    model.fileText = std::move(text);
    model.pending.clear();
    model.rebuildView();
    return true;
}

void save(RegistryKeyModel& model)
{
    std::string error;
    if (!trySave(model, error)) {
        // The caller hears of this failure; the closes that retry it say nothing more.
        model.saveFailureShown = true;
        throw ERegistryException("The settings file " + model.fileName + " cannot be written: " + error);
    }
    model.saveFailureShown = false;
}

} // namespace

std::string FormatRegistryFile(const std::vector<RegistrySection>& sections)
{
    std::string out;
    for (const auto& section : sections) {
        if (!section.name.empty())
            out += "[" + escape(section.name, false) + "]\n";
        for (const auto& [name, value] : section.values)
            out += escape(name, true) + "=" + escape(value, false) + "\n";
    }
    return out;
}

std::vector<RegistrySection> ParseRegistryFile(const std::string& text)
{
    std::vector<RegistrySection> sections;
    // The section that the lines go to; the values directly in the key come first.
    auto sectionIndex = [&](const std::string& name) -> std::size_t {
        auto it =
            std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.name == name; });
        if (it != sections.end())
            return static_cast<std::size_t>(it - sections.begin());
        if (name.empty()) {
            sections.insert(sections.begin(), RegistrySection{name, {}});
            return 0;
        }
        sections.push_back(RegistrySection{name, {}});
        return sections.size() - 1;
    };
    std::string current;
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close == 0 || close == std::string_view::npos)
                continue;
            current = unescape(line.substr(1, close - 1));
            sectionIndex(current);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        auto& values = sections[sectionIndex(current)].values;
        std::string name = unescape(line.substr(0, eq));
        std::string value = unescape(line.substr(eq + 1));
        auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
        if (it == values.end())
            values.emplace_back(std::move(name), std::move(value));
        else
            it->second = std::move(value); // the later line wins
    }
    // Values directly in the key need no header; without any there is nothing to keep.
    std::erase_if(sections, [](const auto& s) { return s.name.empty() && s.values.empty(); });
    return sections;
}

std::string RegistryFileName(const std::string& keyPath)
{
    return klom::platform::services().folders->settingsFolder() + keyFileStem(keyPath) + ".ini";
}

TRegIniFile::TRegIniFile(const std::string& keyPath)
    : keyPath_(keyPath), model_(loadModel(RegistryFileName(keyPath)))
{
}

TRegIniFile::~TRegIniFile()
{
    std::string error;
    if (trySave(*model_, error)) {
        model_->saveFailureShown = false;
        return;
    }
    // Kept pending: the next close or UpdateFile tries again. The user hears of it once, not at
    // every checker cycle while the disk stays full.
    if (model_->saveFailureShown)
        return;
    model_->saveFailureShown = true;
    if (auto* dialogs = klom::platform::services().dialogs)
        dialogs->message(klom::platform::MessageKind::Error,
                         "The settings could not be saved to " + model_->fileName + ": " + error +
                             ".\n\r\n\rKLOM keeps the changes and saves them as soon as it can.");
}

std::string TRegIniFile::FileName() const
{
    return model_->fileName;
}

const RegistryKeyModel& TRegIniFile::current() const
{
    // A read sees the file as it is now; one that cannot be read leaves the last view.
    std::string error;
    refresh(*model_, error);
    return *model_;
}

void TRegIniFile::change(RegistryChange change)
{
    std::string error;
    refresh(*model_, error);
    if (model_->apply(change))
        model_->pending.push_back(std::move(change));
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& name,
                                    const std::string& def) const
{
    const std::string* v = const_cast<RegistryKeyModel&>(current()).value(section, name);
    return v ? *v : def;
}

int TRegIniFile::ReadInteger(const std::string& section, const std::string& name, int def) const
{
    const std::string* v = const_cast<RegistryKeyModel&>(current()).value(section, name);
    if (!v || v->empty())
        return def;
    const char* first = v->data();
    const char* last = first + v->size();
    while (first != last && *first == ' ')
        ++first;
    if (first == last)
        return def;
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int result = 0;
    const auto [ptr, ec] = std::from_chars(first, last, result);
    if (ec != std::errc() || ptr != last)
        return def;
    return result;
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& name, bool def) const
{
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    change({RegistryChange::Write, section, name, value});
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& name, int value)
{
    char buffer[16];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteString(section, name, std::string(buffer, ptr));
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& name, bool value)
{
    WriteString(section, name, value ? "1" : "0");
}

void TRegIniFile::EraseSection(const std::string& section)
{
    change({RegistryChange::EraseSection, section, {}, {}});
}

void TRegIniFile::DeleteKey(const std::string& section, const std::string& name)
{
    change({RegistryChange::DeleteValue, section, name, {}});
}

bool TRegIniFile::ValueExists(const std::string& section, const std::string& name) const
{
    return const_cast<RegistryKeyModel&>(current()).value(section, name) != nullptr;
}

bool TRegIniFile::SectionExists(const std::string& section) const
{
    return const_cast<RegistryKeyModel&>(current()).find(section) != nullptr;
}

std::vector<std::string> TRegIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const auto& s : current().sections)
        if (!s.name.empty())
            names.push_back(s.name);
    return names;
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> names;
    if (const RegistrySection* s = const_cast<RegistryKeyModel&>(current()).find(section))
        for (const auto& v : s->values)
            names.push_back(v.first);
    return names;
}

void TRegIniFile::UpdateFile()
{
    save(*model_);
}

namespace {

// Forgets a deleted key in the copies still open on it.
void forgetKey(const std::string& fileName)
{
    if (auto it = openKeys().find(fileName); it != openKeys().end()) {
        RegistryKeyModel& model = *it->second;
        model.pending.clear();
        model.fileText.clear();
        model.sections.clear();
        model.stamp = folders().fileStamp(fileName);
        model.stampRecent = isRecent(model.stamp);
        model.everRead = true;
    }
}

bool removeKeyFile(const std::string& fileName)
{
    // A key without a file (the older version's, looked for at every start) leaves nothing
    // behind, not even a lock file.
    std::error_code absent;
    if (std::filesystem::symlink_status(fileName, absent).type() == std::filesystem::file_type::not_found) {
        forgetKey(fileName);
        return true;
    }
    std::string error;
    const auto lock = folders().lockFile(fileName + ".lock", SaveLockTimeoutMs, error);
    std::error_code ec;
    std::filesystem::remove(fileName, ec);
    forgetKey(fileName);
    return !ec;
}

} // namespace

bool DeleteRegistryKey(const std::string& keyPath)
{
    const std::string fileName = RegistryFileName(keyPath);
    bool ok = removeKeyFile(fileName);
    // Deeper keys live in their own files ("KLOM.Sub.ini").
    const std::filesystem::path file(fileName);
    const std::string stem = file.stem().string() + ".";
    std::error_code ec;
    std::vector<std::string> deeper;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
            name.compare(name.size() - 4, 4, ".ini") == 0)
            deeper.push_back(entry.path().string());
    }
    for (const auto& path : deeper)
        ok = removeKeyFile(path) && ok;
    return ok;
}

void RemoveInterruptedSettingsSaves()
{
    // A save writes "NAME.ini.XXXXXX" (six letters or digits) and renames it; one cut short
    // by a kill leaves that copy behind. Only files of exactly that pattern are removed.
    const std::string folder = folders().settingsFolder();
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t dot = name.rfind(".ini.");
        if (dot == std::string::npos || dot == 0 || name.size() != dot + 5 + 6)
            continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot + 5), name.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            }))
            continue;
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && !entry.is_symlink(typeError))
            leftovers.push_back(entry.path());
    }
    for (const auto& path : leftovers)
        std::filesystem::remove(path, ec);
}

void ResetRegistryCache()
{
    openKeys().clear();
}
