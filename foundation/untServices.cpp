#include "untServices.h"

#include "platform/Services.h"
#include "untCodepage.h"
#include "untSettings.h"
#include "untTables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef KLOM_SCRAMBLE_KEY
// A build may define its own value. Text scrambled under one key comes back only under the same
// key.
#define KLOM_SCRAMBLE_KEY 0xA5
#endif

namespace fs = std::filesystem;
using klom::platform::MessageKind;
using klom::platform::services;

namespace {

// With 0 the XOR would leave the text unchanged, and a value above 0xFF would lose its high bits
// in the cast below.
static_assert((KLOM_SCRAMBLE_KEY) > 0 && (KLOM_SCRAMBLE_KEY) <= 0xFF, "the scramble key is one byte, not 0");
constexpr unsigned char kScrambleKey = static_cast<unsigned char>(KLOM_SCRAMBLE_KEY);

// Works byte by byte without the locale. The bytes of a multi-byte UTF-8 character all lie above
// 'z', so they pass through intact.
std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Folder separators of both kinds read alike, and letters a to z without their case.
std::string comparablePath(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return upperAscii(std::move(text));
}

// A file pattern with "*" (any run) and "?" (any one character), matched whole.
bool matchesPattern(std::string_view name, std::string_view pattern)
{
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and first lets it stand for nothing; starN is where the text
            // after the star is being tried.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the latest star takes one more character and the rest is tried again.
            // For "a.b.ini" against "*.ini" the first dot fails at "b", so the star grows until it
            // covers "a.b".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may match nothing, can be left in the pattern.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The plain files of a mask's folder whose names match its pattern; hidden files, folders,
// links and special files are never taken.
std::vector<fs::path> filesByMask(const std::string& mask)
{
    const fs::path full(mask);
    const std::string pattern = full.filename().string();
    fs::path folder = full.parent_path();
    // A mask without a folder, such as "*.log", means the current directory.
    if (folder.empty())
        folder = ".";
    std::vector<fs::path> found;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, and an error on the way ends the walk
    // with the files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.' || !matchesPattern(name, pattern))
            continue;
        std::error_code statError;
        // symlink_status looks at the entry itself, so a link to a plain file is not taken for
        // one.
        if (fs::is_regular_file(it->symlink_status(statError)) && !statError)
            found.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes callers handle the files in the same order
    // each time.
    std::sort(found.begin(), found.end());
    return found;
}

std::string shellErrorText(int code)
{
    switch (code) {
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "The operating system denied access to the specified file.";
    case 8:
        return "There was not enough memory to complete the operation.";
    case 11:
        return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    case 26:
        return "A sharing violation occurred.";
    case 27:
        return "The filename association is incomplete or invalid.";
    case 28:
        return "The DDE transaction could not be completed because the request timed out.";
    case 29:
        return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not be completed because other DDE transactions were being "
               "processed.";
    case 31:
        return "There is no application associated with the given filename extension.";
    case 32:
        return "The specified dynamic-link library was not found.";
    default:
        return "Error launching application - No Description Of Error Available.";
    }
}

} // namespace

void StartApplication(typApplicationInformation& application, int index)
{
    // Starts from a fresh record, so nothing from an earlier launch carries over.
    LaunchStartupInfo = typLaunchStartupInfo{};
    LaunchStartupInfo.UseShowState = true;
    const int state = application.Window_State;
    // Only states 1 to 3 are passed on; any other, such as 7, becomes 0.
    LaunchStartupInfo.ShowState = (state >= 1 && state <= 3) ? state : 0;

    const std::string commandLine = "\"" + application.Filename + "\" " + application.Parameters;
    klom::platform::StartResult result =
        services().processes->start(application.Filename, application.Parameters,
                                    application.Working_Directory, LaunchStartupInfo.ShowState);
    if (!result.ok) {
        services().dialogs->message(MessageKind::Error,
                                    std::string("There has been a problem starting an application you have "
                                                "configured to start at connection or disconnection.") +
                                        ParagraphBreak + "\"" + commandLine + "\"" + ParagraphBreak +
                                        result.errorText);
        // After a failure LaunchProcessInfo and the slot keep what they held before.
        return;
    }
    LaunchProcessInfo = result.process;
    // With an index outside the table the program still runs, but only LaunchProcessInfo records
    // it.
    if (index >= 1 && index <= typApplicationProcessTable::Capacity) {
        // The record of an earlier start in this slot can no longer be ended; let it go.
        klom::platform::ProcessRecord& slot = ApplicationProcesses[index];
        // The old record is released before it is overwritten, unless it carries the same pidfd as
        // the new process.
        if (!slot.empty() && slot.pidfd != result.process.pidfd)
            services().processes->release(slot);
        slot = result.process;
    }
}

void OpenWithShell(std::uint32_t, const std::string& file, const std::string& parameters)
{
    const int code = services().shell->open(file, parameters);
    // Only codes 1 to 32 lead to a message. The service's own failure text is preferred, and the
    // fixed table serves when that is empty.
    if (code < 1 || code > 32)
        return;
    const std::string told = services().shell->failureText();
    services().dialogs->message(MessageKind::Error, std::string("Error launching application.") +
                                                        ParagraphBreak +
                                                        (told.empty() ? shellErrorText(code) : told));
}

void PlayTone(std::uint16_t frequency, std::uint32_t duration)
{
    klom::platform::ISpeaker* speaker = services().speaker;
    if (!speaker || !speaker->available())
        return;
    // Outside the speaker's range the note is a rest of the same length.
    speaker->setTone(frequency >= 20 && frequency <= 5000 ? frequency : 0);
    // The wait blocks the caller. It takes an int, so a longer duration is capped at the largest
    // one instead of turning negative.
    services().clock->sleepMs(static_cast<int>(std::min<std::uint32_t>(duration, 0x7FFFFFFF)));
    speaker->setTone(0);
}

int GetWindows9xVersion()
{
    const int version = services().windows9xVersion;
    return version == 95 || version == 98 ? version : 0;
}

bool HasDialUpStatistics()
{
    return services().dialUp->hasStatistics();
}

std::uint64_t GetBytesTransferred()
{
    if (!HasDialUpStatistics())
        return 0;
    const klom::platform::ByteCounters counters = services().dialUp->counters();
    std::uint64_t total = 0;
    if (Settings.Data_Log == 0 || Settings.Data_Log == 2)
        total += klom::platform::BytesSince(counters.received, BytesReceivedAtConnect);
    if (Settings.Data_Log == 1 || Settings.Data_Log == 2)
        total += klom::platform::BytesSince(counters.sent, BytesSentAtConnect);
    return total;
}

bool IsComCtl32470OrLater()
{
    return true;
}

bool IsWindowMinimized(std::uint32_t window)
{
    auto* windows = services().windows;
    // Asks first whether the window exists, so an unknown handle gives false without its state
    // being queried.
    return windows->exists(window) && windows->isMinimized(window);
}

bool IsWindowMaximized(std::uint32_t window)
{
    auto* windows = services().windows;
    return windows->exists(window) && windows->isMaximized(window);
}

std::string ScrambleText(const std::string& text)
{
    // The XOR works on single Windows-1252 bytes, so the text leaves UTF-8 first and returns to it
    // afterwards. Applying the same key twice cancels out, which is why one function serves both
    // directions.
    std::string bytes = Utf8ToCp1252(text);
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kScrambleKey);
    return Cp1252ToUtf8(bytes);
}

std::string GetFavoritesFolder()
{
    return services().folders->favoritesFolder();
}

std::string GetProgramsFolder()
{
    return services().folders->autostartFolder();
}

std::string GetDesktopFolder()
{
    return services().folders->desktopFolder();
}

void CreateFolder(const std::string& path)
{
    std::error_code ignored;
    // create_directory returns false for a folder that already exists, so its permissions stay as
    // they are. Missing parent folders are not created.
    if (fs::create_directory(path, ignored))
        fs::permissions(path, fs::perms::owner_all, ignored);
}

void DeleteFilesByMask(const std::string& mask)
{
    for (const fs::path& file : filesByMask(mask)) {
        // Each file has its own error code, so one that cannot be removed does not stop the rest.
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

void MoveFilesByMask(const std::string& mask, const std::string& folder,
                     const std::vector<std::string>& neverReplace)
{
    for (const fs::path& source : filesByMask(mask)) {
        const fs::path target = fs::path(folder) / source.filename();
        std::error_code ec;
        const bool keep = std::find(neverReplace.begin(), neverReplace.end(), source.filename().string()) !=
                          neverReplace.end();
        // Looks at the entry without following it, so even a dangling link in the target folder
        // protects its name.
        if (keep && fs::exists(fs::symlink_status(target, ec)))
            continue;
        // Within one file system the rename replaces a target of the same name in a single step.
        fs::rename(source, target, ec);
        if (!ec)
            continue;
        // Another file system: copy, and let the source go only once the copy is whole.
        std::error_code copyError, sizeError, targetSizeError;
        if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, copyError) || copyError)
            continue;
        // The source is removed only when both sizes can be read and agree; otherwise it stays
        // beside the copy.
        const auto size = fs::file_size(source, sizeError);
        const auto copied = fs::file_size(target, targetSizeError);
        if (sizeError || targetSizeError || size != copied)
            continue;
        std::error_code ignored;
        fs::remove(source, ignored);
    }
}

bool IsAutoExcluded(const std::string& path)
{
    const std::string subject = comparablePath(path);
    // The first empty slot ends the table, so entries behind a gap are not looked at. An empty
    // text must not reach find, which would report it in every path.
    for (int i = 1; i <= typAutoExcludeTable::Capacity && !AutoExcludes[i].empty(); ++i)
        if (subject.find(comparablePath(AutoExcludes[i])) != std::string::npos)
            return true;
    return false;
}

bool GetConnectoidList(bool includeOther, typConnectoidList& list)
{
    // Cleared before the phone book is read, so a failed read leaves no old names behind.
    list.Names.fill(std::string());
    const auto entries = services().dialUp->phoneBookEntries();
    if (!entries)
        return false;

    // Names are compared as the record files hold them: Windows-1252 bytes, case counting.
    struct Name {
        std::string text;
        std::string bytes;
    };
    std::vector<Name> names;
    for (const std::string& entry : *entries) {
        // An empty name would look like a free slot in the list.
        if (entry.empty())
            continue;
        // Cut before the bytes are made, so sorting sees exactly the text that is stored.
        std::string text = CutToCp1252Chars(entry, typConnectoidList::NameLength);
        std::string bytes = Utf8ToCp1252(text);
        names.push_back({std::move(text), std::move(bytes)});
    }
    auto byBytes = [](const Name& a, const Name& b) { return a.bytes < b.bytes; };
    // Equal names are kept, in phone book order. Capitals sort before small letters: "Work" comes
    // before "home".
    std::stable_sort(names.begin(), names.end(), byBytes);
    // More entries than the list holds: the first ones by the order.
    if (names.size() > typConnectoidList::Capacity)
        names.resize(typConnectoidList::Capacity);
    if (includeOther) {
        // Makes room for the extra entry: of 25 names the last by order is dropped, so the list
        // again holds 25.
        if (names.size() == typConnectoidList::Capacity)
            names.pop_back();
        names.push_back({"Unknown/Other", "Unknown/Other"});
        // Sorted again because the extra entry belongs at its place in the order, for example
        // between "Office" and "Work".
        std::stable_sort(names.begin(), names.end(), byBytes);
    }
    // Fills the array directly from 0, so the first name is slot 1 for users of the list's own
    // index operator.
    for (std::size_t i = 0; i < names.size(); ++i)
        list.Names[i] = std::move(names[i].text);
    return true;
}
