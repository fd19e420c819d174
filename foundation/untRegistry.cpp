#include "untRegistry.h"

#include "platform/Services.h"
#include "untReset.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

struct RegistryKeyModel {
    std::string fileName;
    std::vector<RegistrySection> sections; // section "" first when present
    bool dirty = false;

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

std::shared_ptr<RegistryKeyModel> loadModel(const std::string& fileName)
{
    auto& keys = openKeys();
    if (auto it = keys.find(fileName); it != keys.end())
        return it->second;
    auto model = std::make_shared<RegistryKeyModel>();
    model->fileName = fileName;
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec)) {
        std::ifstream in(fileName, std::ios::binary);
        if (!std::filesystem::is_regular_file(fileName, ec) || !in)
            throw ERegistryException("The settings file " + fileName + " cannot be read.");
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad())
            throw ERegistryException("The settings file " + fileName + " cannot be read.");
        model->sections = ParseRegistryFile(text);
    }
    keys.emplace(fileName, model);
    return model;
}

void save(RegistryKeyModel& model)
{
    if (!model.dirty)
        return;
    std::string error;
    if (!klom::platform::services().folders->replaceFile(model.fileName, FormatRegistryFile(model.sections),
                                                         error))
        throw ERegistryException("The settings file " + model.fileName + " cannot be written: " + error);
    model.dirty = false;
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
    try {
        save(*model_);
    } catch (const ERegistryException&) {
        // Kept pending: the next close or UpdateFile tries again.
    }
}

std::string TRegIniFile::FileName() const
{
    return model_->fileName;
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& name,
                                    const std::string& def) const
{
    const std::string* v = model_->value(section, name);
    return v ? *v : def;
}

int TRegIniFile::ReadInteger(const std::string& section, const std::string& name, int def) const
{
    const std::string* v = model_->value(section, name);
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
    RegistrySection& s = model_->section(section);
    auto it = std::find_if(s.values.begin(), s.values.end(), [&](const auto& v) { return v.first == name; });
    if (it == s.values.end())
        s.values.emplace_back(name, value);
    else if (it->second == value)
        return;
    else
        it->second = value;
    model_->dirty = true;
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
    auto& sections = model_->sections;
    auto it =
        std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.name == section; });
    if (it == sections.end())
        return;
    sections.erase(it);
    model_->dirty = true;
}

void TRegIniFile::DeleteKey(const std::string& section, const std::string& name)
{
    RegistrySection* s = model_->find(section);
    if (!s)
        return;
    auto it =
        std::find_if(s->values.begin(), s->values.end(), [&](const auto& v) { return v.first == name; });
    if (it == s->values.end())
        return;
    s->values.erase(it);
    model_->dirty = true;
}

bool TRegIniFile::ValueExists(const std::string& section, const std::string& name) const
{
    return model_->value(section, name) != nullptr;
}

bool TRegIniFile::SectionExists(const std::string& section) const
{
    return model_->find(section) != nullptr;
}

std::vector<std::string> TRegIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const auto& s : model_->sections)
        if (!s.name.empty())
            names.push_back(s.name);
    return names;
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> names;
    if (const RegistrySection* s = model_->find(section))
        for (const auto& v : s->values)
            names.push_back(v.first);
    return names;
}

void TRegIniFile::UpdateFile()
{
    save(*model_);
}

bool DeleteRegistryKey(const std::string& keyPath)
{
    const std::string fileName = RegistryFileName(keyPath);
    if (auto it = openKeys().find(fileName); it != openKeys().end()) {
        it->second->sections.clear();
        it->second->dirty = false;
    }
    bool ok = true;
    std::error_code ec;
    std::filesystem::remove(fileName, ec);
    if (ec)
        ok = false;
    // Deeper keys live in their own files ("KLOM.Sub.ini").
    const std::filesystem::path file(fileName);
    const std::string stem = file.stem().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
            name.compare(name.size() - 4, 4, ".ini") == 0) {
            if (auto it = openKeys().find(entry.path().string()); it != openKeys().end()) {
                it->second->sections.clear();
                it->second->dirty = false;
            }
            std::error_code removeError;
            std::filesystem::remove(entry.path(), removeError);
            if (removeError)
                ok = false;
        }
    }
    return ok;
}

void ResetRegistryCache()
{
    openKeys().clear();
}
