#include "untRegistry.h"

#include "platform/Services.h"
#include "untReset.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <unordered_map>

// One change the program made to a key, kept until a save has applied it to the file.
struct RegistryChange {
    enum Kind { Write, DeleteValue, EraseSection } kind;
    std::string section;
    std::string name;
    std::string value;
};

namespace {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class T> using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// Entries in the order they were added, found by name. A short list is searched in place; a
// longer one keeps an index by name. Removed entries leave a gap that a later removal closes
// once the gaps are half the list, so that removing every entry one by one stays linear.
template <class T> class NamedList {
public:
    T* find(std::string_view name)
    {
        const std::size_t at = position(name);
        return at == npos ? nullptr : &entries_[at].value;
    }
    const T* find(std::string_view name) const { return const_cast<NamedList*>(this)->find(name); }
    // The entry of that name, added at the end when absent. References stay valid until an
    // entry is removed.
    T& obtain(std::string_view name, bool* added = nullptr)
    {
        const std::size_t at = position(name);
        if (added)
            *added = at == npos;
        if (at != npos)
            return entries_[at].value;
        entries_.push_back(Entry{std::string(name), T{}, true});
        if (!index_.empty() || entries_.size() > SearchedInPlace)
            addToIndex(entries_.size() - 1);
        return entries_.back().value;
    }
    bool erase(std::string_view name)
    {
        const std::size_t at = position(name);
        if (at == npos)
            return false;
        if (auto it = index_.find(name); it != index_.end())
            index_.erase(it);
        entries_[at].alive = false;
        entries_[at].value = T{};
        if (++gaps_ > SearchedInPlace && gaps_ * 2 > entries_.size())
            compact();
        return true;
    }
    void clear()
    {
        entries_.clear();
        index_.clear();
        gaps_ = 0;
    }
    bool empty() const { return entries_.size() == gaps_; }
    template <class F> void forEach(F&& visit) const
    {
        for (const auto& entry : entries_)
            if (entry.alive)
                visit(entry.name, entry.value);
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t SearchedInPlace = 8;
    struct Entry {
        std::string name;
        T value;
        bool alive;
    };

    std::size_t position(std::string_view name) const
    {
        if (!index_.empty()) {
            const auto it = index_.find(name);
            return it == index_.end() ? npos : it->second;
        }
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].alive && entries_[i].name == name)
                return i;
        return npos;
    }
    void addToIndex(std::size_t at)
    {
        if (index_.empty()) {
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].alive)
                    index_.emplace(entries_[i].name, i);
            return;
        }
        index_.emplace(entries_[at].name, at);
    }
    void compact()
    {
        std::deque<Entry> kept;
        for (auto& entry : entries_)
            if (entry.alive)
                kept.push_back(std::move(entry));
        entries_ = std::move(kept);
        gaps_ = 0;
        index_.clear();
        if (entries_.size() > SearchedInPlace)
            addToIndex(0);
    }

    std::deque<Entry> entries_; // a deque: adding keeps references to the others valid
    NameMap<std::size_t> index_;
    std::size_t gaps_ = 0;
};

// The values of each section as a reader sees them, in stored order.
using SectionValues = NamedList<std::string>;
using KeyView = NamedList<SectionValues>;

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

std::string unescapeText(std::string_view text)
{
    return text.find('\\') == std::string_view::npos ? std::string(text) : unescape(text);
}

// One line of a settings file: its text without the line end, the line end ("\n", "\r\n", a
// lone "\r" or nothing on the last line), and where both lie in the file.
struct FileLine {
    std::string_view text;
    std::size_t start = 0;
    std::size_t textEnd = 0;
    std::size_t end = 0;
};

std::size_t byteOrderMarkLength(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// Calls line(FileLine) for each line after the byte order mark.
template <class F> void forEachLine(std::string_view text, F&& line)
{
    std::size_t at = byteOrderMarkLength(text);
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        FileLine l;
        l.start = at;
        l.end = newline == std::string_view::npos ? text.size() : newline + 1;
        l.textEnd = newline == std::string_view::npos ? text.size() : newline;
        if (l.textEnd > at && text[l.textEnd - 1] == '\r')
            --l.textEnd;
        l.text = text.substr(at, l.textEnd - at);
        line(l);
        at = l.end;
    }
}

// What a line is to the reader: a section header (its section's name), a value (its name and
// where its value starts), or anything else (a comment, a blank line, a broken header).
enum class LineKind { Header, Value, Other };
LineKind classifyLine(std::string_view line, std::string_view& nameText, std::size_t& valueAt)
{
    if (line.empty() || line.front() == ';')
        return LineKind::Other;
    if (line.front() == '[') {
        const std::size_t close = line.rfind(']');
        if (close == 0 || close == std::string_view::npos)
            return LineKind::Other;
        nameText = line.substr(1, close - 1);
        return LineKind::Header;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return LineKind::Other;
    nameText = line.substr(0, eq);
    valueAt = eq + 1;
    return LineKind::Value;
}

// The file's text as a reader sees it: the later line of a name wins, a section written twice
// is one section, the values directly in the key come first.
KeyView parseView(std::string_view text)
{
    KeyView view;
    SectionValues* current = nullptr;
    forEachLine(text, [&](const FileLine& l) {
        std::string_view nameText;
        std::size_t valueAt = 0;
        switch (classifyLine(l.text, nameText, valueAt)) {
        case LineKind::Header:
            current = &view.obtain(unescapeText(nameText));
            break;
        case LineKind::Value:
            if (!current)
                current = &view.obtain("");
            current->obtain(unescapeText(nameText)) = unescapeText(l.text.substr(valueAt));
            break;
        case LineKind::Other:
            break;
        }
    });
    // Values directly in the key need no header; without any there is nothing to keep.
    if (const SectionValues* root = view.find(""); root && root->empty())
        view.erase("");
    return view;
}

// Applies one change to a view; false when it changes nothing.
bool applyChange(KeyView& view, const RegistryChange& change)
{
    switch (change.kind) {
    case RegistryChange::Write: {
        bool added = false;
        std::string& value = view.obtain(change.section).obtain(change.name, &added);
        if (!added && value == change.value)
            return false;
        value = change.value;
        return true;
    }
    case RegistryChange::DeleteValue: {
        SectionValues* s = view.find(change.section);
        return s && s->erase(change.name);
    }
    case RegistryChange::EraseSection:
        return view.erase(change.section);
    }
    return false;
}

// Whether a view holds values that another one lacks.
bool holdsValuesMissingFrom(const KeyView& before, const KeyView& after)
{
    bool missing = false;
    before.forEach([&](const std::string& section, const SectionValues& values) {
        if (missing)
            return;
        const SectionValues* now = after.find(section);
        values.forEach([&](const std::string& name, const std::string&) {
            if (!now || !now->find(name))
                missing = true;
        });
    });
    return missing;
}

} // namespace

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
    KeyView sections;
    // A failed save has been reported and not yet followed by a successful one.
    bool saveFailureShown = false;

    // The file lost values that the program did not delete (another program is rewriting it,
    // or has emptied it): no save goes onto it until it has stayed as it is for a while. What
    // the store showed before the loss, with the program's changes since, and when the file's
    // text last changed (the clock's milliseconds).
    bool unsettled = false;
    KeyView beforeLoss;
    std::int64_t unsettledSince = 0;
    // Retries a save held back for that reason.
    std::unique_ptr<klom::platform::ITimer> retry;
    // Snapshots alive: reads and writes do not look at the file.
    int snapshots = 0;

    SectionValues* find(const std::string& section) { return sections.find(section); }
    const std::string* value(const std::string& section, const std::string& name)
    {
        SectionValues* s = sections.find(section);
        return s ? s->find(name) : nullptr;
    }
    void rebuildView()
    {
        sections = parseView(fileText);
        for (const auto& change : pending)
            applyChange(sections, change);
    }
};

namespace {

std::map<std::string, std::shared_ptr<RegistryKeyModel>>& openKeys()
{
    static std::map<std::string, std::shared_ptr<RegistryKeyModel>> keys;
    return keys;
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

// Whether a file's times lie so close to now that a change in the same tick of the file
// system's clock (several milliseconds on Linux) could keep them.
bool isRecentTime(std::int64_t timeNs)
{
    constexpr std::int64_t TickMarginNs = 50'000'000;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    return now - timeNs < TickMarginNs;
}

bool isRecent(const klom::platform::FileStamp& stamp)
{
    return stamp.exists && isRecentTime(std::max(stamp.mtimeNs, stamp.ctimeNs));
}

// A file that lost values the program did not delete is saved onto only once its text has
// stayed the same for this long: another program rewriting it in place may leave it empty or
// half written for seconds.
constexpr std::int64_t SettleMs = 10'000;
// A save that finds the file changed just before its rename starts over this often.
constexpr int SaveAttempts = 5;

std::int64_t clockMs()
{
    if (auto* clock = klom::platform::services().clock)
        return clock->tickMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads the file again when it is no longer the version last read or saved. False with the
// reason when it cannot be read; the model then keeps what it had.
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
    const bool firstRead = !model.everRead;
    model.fileText = std::move(text);
    model.stamp = now;
    model.stampRecent = isRecent(now);
    model.everRead = true;
    if (!changed)
        return true;
    KeyView before = std::move(model.sections);
    model.rebuildView();
    if (firstRead)
        return true;
    // Values the store showed, that the program did not delete and that the file no longer
    // holds: measured against what the store showed before the file began to lose values.
    const KeyView& reference = model.unsettled ? model.beforeLoss : before;
    if (holdsValuesMissingFrom(reference, model.sections)) {
        if (!model.unsettled)
            model.beforeLoss = std::move(before);
        model.unsettled = true;
        model.unsettledSince = clockMs();
    } else if (model.unsettled) {
        model.unsettled = false;
        model.beforeLoss.clear();
    }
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
// it was. Only the lines of the sections that the changes name are looked at, each once; the
// rest of the file is copied as it stands.
class LineEditor {
public:
    LineEditor(std::string_view text, const std::vector<RegistryChange>& changes) : text_(text)
    {
        for (const auto& change : changes)
            sections_.try_emplace(change.section);
        nodes_.push_back(Node{}); // before the first line
        nodes_.back().start = nodes_.back().end = byteOrderMarkLength(text);
        SectionLines* current = nullptr; // null: a section no change names
        bool inSection = false;
        if (auto it = sections_.find(""); it != sections_.end())
            current = &it->second;
        forEachLine(text, [&](const FileLine& l) {
            std::string_view nameText;
            std::size_t valueAt = 0;
            const LineKind kind = classifyLine(l.text, nameText, valueAt);
            if (kind == LineKind::Header) {
                inSection = true;
                const auto it = sections_.find(unescapeText(nameText));
                current = it == sections_.end() ? nullptr : &it->second;
            }
            const bool last = l.end == text.size();
            if (!last && (!current || kind == LineKind::Other))
                return;
            const std::size_t node = addOriginal(l);
            if (last)
                tail_ = lastLine_ = node;
            if (!current || kind == LineKind::Other)
                return;
            const bool root = current == rootLines();
            if (kind == LineKind::Header) {
                if (root)
                    return; // a "[]" header stays when the values in the key are erased
                current->anchors.push_back(node);
                current->erased.push_back(node);
                return;
            }
            // The values directly in the key: a new one goes after the last of those before
            // the first header; erasing them takes them all, also those below a "[]" header.
            if (!root || !inSection)
                current->anchors.push_back(node);
            current->erased.push_back(node);
            current->values[unescapeText(nameText)].push_back(node);
        });
    }

    void apply(const RegistryChange& change)
    {
        SectionLines& s = sections_.find(change.section)->second;
        switch (change.kind) {
        case RegistryChange::Write:
            write(s, change.section, change.name, change.value);
            break;
        case RegistryChange::DeleteValue:
            if (auto it = s.values.find(change.name); it != s.values.end()) {
                for (std::size_t node : it->second)
                    nodes_[node].deleted = true;
                s.values.erase(it);
            }
            break;
        case RegistryChange::EraseSection:
            for (std::size_t node : s.erased)
                nodes_[node].deleted = true;
            s.erased.clear();
            s.anchors.clear();
            s.values.clear();
            break;
        }
    }

    std::string text() const
    {
        std::string out;
        out.reserve(text_.size() + 64);
        std::size_t copied = 0;
        for (std::size_t i = 0; i < originals_; ++i) {
            const Node& node = nodes_[i];
            out.append(text_.substr(copied, node.start - copied));
            if (!node.deleted && i > 0) {
                if (node.replaced)
                    out += node.line;
                else
                    out.append(text_.substr(node.start, node.textEnd - node.start));
                out.append(text_.substr(node.textEnd, node.end - node.textEnd));
                if (i == lastLine_ && lastLineEnded_ &&
                    (node.end == node.textEnd || text_[node.end - 1] != '\n'))
                    out += '\n';
            }
            for (std::size_t next = node.next; next != npos; next = nodes_[next].next)
                if (!nodes_[next].deleted) {
                    out += nodes_[next].line;
                    out += '\n';
                }
            copied = node.end;
        }
        out.append(text_.substr(copied));
        return out;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    struct Node {
        // An original line: where it lies in the file (its text, then its line end).
        std::size_t start = 0, textEnd = 0, end = 0;
        // A replaced or added line's text.
        std::string line;
        bool replaced = false;
        bool deleted = false;
        bool afterLastLine = false; // added after the file's last line
        // The first line added after an original line; after an added line, the next added.
        std::size_t next = npos;
    };
    // The lines of one section that the changes name, in file order.
    struct SectionLines {
        std::vector<std::size_t> anchors; // headers and values a new value goes after
        std::vector<std::size_t> erased;  // what erasing the section removes
        NameMap<std::vector<std::size_t>> values;
    };

    SectionLines* rootLines()
    {
        const auto it = sections_.find("");
        return it == sections_.end() ? nullptr : &it->second;
    }

    std::size_t addOriginal(const FileLine& l)
    {
        Node node;
        node.start = l.start;
        node.textEnd = l.textEnd;
        node.end = l.end;
        nodes_.push_back(std::move(node));
        originals_ = nodes_.size();
        return nodes_.size() - 1;
    }

    std::size_t insertAfter(std::size_t at, std::string line)
    {
        Node node;
        node.line = std::move(line);
        node.replaced = true;
        node.next = nodes_[at].next;
        // A last line without its line end (none, or a lone CR, which the reader does not take
        // for one) gets one once a line is added after it, so that nothing is joined to it.
        node.afterLastLine = at == lastLine_ || nodes_[at].afterLastLine;
        if (lastLine_ != 0 && node.afterLastLine && !nodes_[lastLine_].deleted)
            lastLineEnded_ = true;
        nodes_.push_back(std::move(node));
        const std::size_t added = nodes_.size() - 1;
        nodes_[at].next = added;
        if (at == tail_)
            tail_ = added;
        return added;
    }

    static std::string valueLine(const std::string& name, const std::string& value)
    {
        return escape(name, true) + "=" + escape(value, false);
    }

    void write(SectionLines& s, const std::string& section, const std::string& name, const std::string& value)
    {
        // The line that the reader takes (the last one of that name) is the one replaced.
        if (auto it = s.values.find(name); it != s.values.end()) {
            Node& node = nodes_[it->second.back()];
            node.line = valueLine(name, value);
            node.replaced = true;
            return;
        }
        // A new value goes after the last value or header of its section.
        while (!s.anchors.empty() && nodes_[s.anchors.back()].deleted)
            s.anchors.pop_back();
        std::size_t at = npos;
        if (!s.anchors.empty())
            at = s.anchors.back();
        else if (section.empty())
            at = 0; // before the first header
        else {
            at = insertAfter(tail_, "[" + escape(section, false) + "]");
            s.anchors.push_back(at);
            s.erased.push_back(at);
        }
        const std::size_t added = insertAfter(at, valueLine(name, value));
        s.anchors.push_back(added);
        s.erased.push_back(added);
        s.values[name].push_back(added);
    }

    std::string_view text_;
    NameMap<SectionLines> sections_;
    // Node 0 stands before the first line; then the original lines that matter, in file order
    // (originals_ of them with node 0); then the added lines.
    std::vector<Node> nodes_;
    std::size_t originals_ = 1;
    std::size_t tail_ = 0;     // the node that ends the text
    std::size_t lastLine_ = 0; // the file's last line (0: none)
    bool lastLineEnded_ = false;
};

enum class SaveResult { Saved, Failed, HeldBack };

void scheduleRetry(RegistryKeyModel& model);

// Saves the pending changes: under the lock, on top of the file as it is now, by a temporary
// file and a rename that happens only while the file is still the one the changes were applied
// to. Failed with the reason in error, or HeldBack while the file has just lost values that the
// program did not delete; the changes then stay pending.
SaveResult trySave(RegistryKeyModel& model, std::string& error)
{
    if (model.pending.empty())
        return SaveResult::Saved;
    const auto lock = folders().lockFile(model.fileName + ".lock", SaveLockTimeoutMs, error);
    if (!lock)
        return SaveResult::Failed;
    for (int attempt = 0; attempt < SaveAttempts; ++attempt) {
        if (!refresh(model, error))
            return SaveResult::Failed;
        if (model.unsettled) {
            if (clockMs() - model.unsettledSince < SettleMs) {
                scheduleRetry(model);
                return SaveResult::HeldBack;
            }
            // Still for long enough: the values are gone for good, by the user's hand.
            model.unsettled = false;
            model.beforeLoss.clear();
        }
        LineEditor editor(model.fileText, model.pending);
        for (const auto& change : model.pending)
            editor.apply(change);
        std::string text = editor.text();
        // A file past the size the reader takes could not be read again, at the next start
        // least of all: it is not written, and the changes stay pending.
        if (text.size() > MaxSettingsFileSize) {
            error = "the settings would pass the " + std::to_string(MaxSettingsFileSize) +
                    " bytes a settings file may hold";
            return SaveResult::Failed;
        }
        if (text != model.fileText) {
            bool changed = false;
            if (!folders().replaceFileIfUnchanged(model.fileName, text, model.stamp, changed, error)) {
                if (changed)
                    continue; // another program wrote it meanwhile: apply the changes to its text
                return SaveResult::Failed;
            }
            // The save gave the file a modification time in the past and the rename a change
            // time of now: any write since then, by anyone, gave it a recent modification time.
            model.stamp = folders().fileStamp(model.fileName);
            model.stampRecent = !model.stamp.exists || isRecentTime(model.stamp.mtimeNs);
        }
        model.fileText = std::move(text);
        model.pending.clear();
        // The view already is what the file now holds: its text with the changes applied.
        if (const SectionValues* root = model.sections.find(""); root && root->empty())
            model.sections.erase("");
        if (model.retry)
            model.retry->setEnabled(false);
        return SaveResult::Saved;
    }
    scheduleRetry(model);
    return SaveResult::HeldBack;
}

void scheduleRetry(RegistryKeyModel& model)
{
    auto* clock = klom::platform::services().clock;
    if (!clock)
        return; // the next save tries again
    if (!model.retry) {
        model.retry = clock->createTimer();
        RegistryKeyModel* target = &model;
        model.retry->setOnTimer([target] {
            target->retry->setEnabled(false);
            std::string error;
            trySave(*target, error);
        });
    }
    const std::int64_t left = model.unsettled ? SettleMs - (clockMs() - model.unsettledSince) : 0;
    model.retry->setInterval(static_cast<int>(std::clamp<std::int64_t>(left, 100, SettleMs)));
    model.retry->setEnabled(true);
}

void save(RegistryKeyModel& model)
{
    std::string error;
    if (trySave(model, error) == SaveResult::Failed) {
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
    parseView(text).forEach([&](const std::string& name, const SectionValues& values) {
        RegistrySection section{name, {}};
        values.forEach(
            [&](const std::string& n, const std::string& v) { section.values.emplace_back(n, v); });
        // The values directly in the key come first.
        if (name.empty())
            sections.insert(sections.begin(), std::move(section));
        else
            sections.push_back(std::move(section));
    });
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
    switch (trySave(*model_, error)) {
    case SaveResult::Saved:
        model_->saveFailureShown = false;
        return;
    case SaveResult::HeldBack:
        return; // saved once the file has stayed as it is for a while
    case SaveResult::Failed:
        break;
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
    if (model_->snapshots == 0)
        refresh(*model_, error);
    return *model_;
}

void TRegIniFile::change(RegistryChange change)
{
    std::string error;
    if (model_->snapshots == 0)
        refresh(*model_, error);
    if (!applyChange(model_->sections, change))
        return;
    // What the program deletes while the file is being rewritten is not a loss to wait for.
    if (model_->unsettled)
        applyChange(model_->beforeLoss, change);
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
    current().sections.forEach([&](const std::string& name, const SectionValues&) {
        if (!name.empty())
            names.push_back(name);
    });
    return names;
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> names;
    if (const SectionValues* s = const_cast<RegistryKeyModel&>(current()).find(section))
        s->forEach([&](const std::string& name, const std::string&) { names.push_back(name); });
    return names;
}

void TRegIniFile::UpdateFile()
{
    save(*model_);
}

TRegistrySnapshot::TRegistrySnapshot(const std::string& keyPath)
    : model_(loadModel(RegistryFileName(keyPath)))
{
    ++model_->snapshots;
}

TRegistrySnapshot::~TRegistrySnapshot()
{
    --model_->snapshots;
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
