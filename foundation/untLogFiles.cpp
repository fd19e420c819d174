#include "untLogFiles.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Services.h"
#include "platform/linux/AtomicFile.h"
#include "untCodepage.h"
#include "untCost.h"
#include "untRegistry.h"
#include "untTables.h"
#include "untText.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCallSize = typCallLogInformation::RecordSize;
constexpr std::size_t kAutoWindowSize = typAutoWindowLogInformation::RecordSize;
static_assert(kCallSize == 88 && kAutoWindowSize == 184);

// ---- Little-endian fields ----

class RecordWriter {
public:
    explicit RecordWriter(std::size_t size) : bytes_(size, '\0') {}

    void u32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void i32(std::size_t at, std::int32_t v) { u32(at, static_cast<std::uint32_t>(v)); }
    void f64(std::size_t at, double v)
    {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            bytes_[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    void u8(std::size_t at, std::uint8_t v) { bytes_[at] = static_cast<char>(v); }
    // A length byte and room characters; the text is converted first and then cut.
    void shortText(std::size_t at, std::size_t room, const std::string& utf8)
    {
        std::string text = Utf8ToCp1252(utf8);
        if (text.size() > room)
            text.resize(room);
        bytes_[at] = static_cast<char>(text.size());
        std::copy(text.begin(), text.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint32_t u32(std::size_t at) const
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8(at + i)) << (8 * i);
        return v;
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    double f64(std::size_t at) const
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(u8(at + i)) << (8 * i);
        return std::bit_cast<double>(bits);
    }
    std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
    // A length byte above the room reads as the room.
    std::string shortText(std::size_t at, std::size_t room) const
    {
        const std::size_t length = std::min<std::size_t>(u8(at), room);
        return Cp1252ToUtf8(bytes_.substr(at + 1, length));
    }

private:
    std::string_view bytes_;
};

// ---- Whole files ----

[[noreturn]] void Fail(const std::string& what, const std::string& path)
{
    throw EInOutError("I/O error: cannot " + what + " " + path);
}

// A whole log is read into memory only up to this size (about three million calls).
constexpr std::uint64_t kWholeFileCap = 256ull << 20;

// Bytes [offset, offset + length) of a log, through the folders service, which never waits on
// a FIFO or device put in the log's place and reads regular files only. False when the file
// does not exist; size gets its size.
bool ReadPart(const std::string& path, std::uint64_t offset, std::size_t length, std::string& bytes,
              std::uint64_t& size)
{
    std::string error;
    switch (klom::platform::services().folders->readFilePart(path, offset, length, bytes, size, error)) {
    case klom::platform::FileRead::Read:
        return true;
    case klom::platform::FileRead::Absent:
        return false;
    case klom::platform::FileRead::NotRegular:
    case klom::platform::FileRead::Failed:
        break;
    }
    throw EInOutError("I/O error: cannot read " + path + ": " + error);
}

// The file's bytes; nullopt when it does not exist.
std::optional<std::string> ReadFileBytes(const std::string& path)
{
    std::string bytes;
    std::uint64_t size = 0;
    if (!ReadPart(path, 0, static_cast<std::size_t>(kWholeFileCap) + 1, bytes, size))
        return std::nullopt;
    if (size > kWholeFileCap)
        throw EInOutError("I/O error: cannot read " + path + ": the file is too large");
    return bytes;
}

template <typename Record, typename Decode>
std::vector<Record> ReadRecords(const std::string& path, std::size_t size, Decode decode)
{
    std::vector<Record> records;
    const auto bytes = ReadFileBytes(path);
    if (!bytes)
        return records;
    const std::string_view all(*bytes);
    // A torn last record (a write cut short) is left aside.
    for (std::size_t at = 0; at + size <= all.size(); at += size)
        records.push_back(decode(all.substr(at, size)));
    return records;
}

std::uint64_t FileSize(const std::string& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec)
        Fail("read the size of", path);
    return size;
}

// Writes one record at byte offset `at` of an existing file.
void WriteAt(const std::string& path, std::uint64_t at, const std::string& record)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file)
        Fail("open", path);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(record.data(), static_cast<std::streamsize>(record.size()));
    file.flush();
    if (!file)
        Fail("write", path);
}

// Appends at the file's size in whole records: a torn tail is written over.
void AppendRecord(const std::string& path, const std::string& record)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        std::ofstream create(path, std::ios::binary | std::ios::app);
        if (!create)
            Fail("create", path);
        // The logs are the user's own: nobody else reads them.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
    const std::uint64_t size = FileSize(path);
    WriteAt(path, size / record.size() * record.size(), record);
}

// ---- The checkpoint ----

std::optional<std::int64_t> ReadInteger(const std::string& text)
{
    try {
        return StrToInt64(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// A connect speed of 0 to 2^32 - 1, as the checkpoint writes it.
std::optional<std::uint32_t> AsCount(std::optional<std::int64_t> value)
{
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// The bytes transferred, whole: 0 or more (a checkpoint of an earlier version holds at most
// 2^32 - 1).
std::optional<std::uint64_t> AsByteCount(std::optional<std::int64_t> value)
{
    if (!value || *value < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

void ShowLostCall(const std::string& startText, const std::string& finishText, bool readable)
{
    const std::string paragraph = "\n\r\n\r";
    const std::string reason = readable ? "the time interval between the two values is too large."
                                        : "the saved call could not be read.";
    klom::platform::services().dialogs->message(
        klom::platform::MessageKind::Error,
        "Due to a problem the last session has not been saved to the log." + paragraph +
            "KLOM has attempted to recover these costs but it has been unsuccessful since " + reason +
            paragraph + "Details of log entry lost :-" + paragraph + startText + " -> " + finishText);
}

// The byte of a record that holds its Deleted flag.
constexpr std::size_t kDeletedAt = 86;

bool PlausibleDate(double t)
{
    static const double first = EncodeDate(1980, 1, 1);
    static const double last = EncodeDate(2101, 1, 1);
    return std::isfinite(t) && t >= first && t < last;
}

bool PlausibleCall(const typCallLogInformation& record)
{
    return PlausibleDate(record.Start) && PlausibleDate(record.Finish);
}

// What a call log holds, counted record by record.
struct CallLogCount {
    std::size_t records = 0;
    std::size_t marked = 0;      // removed by the user (the mark value)
    std::size_t implausible = 0; // dates not finite or outside 1980 to 2100
    std::size_t live = 0;        // plausible calls that the readers show
};

CallLogCount CountCalls(std::string_view bytes)
{
    CallLogCount count;
    for (std::size_t at = 0; at + kCallSize <= bytes.size(); at += kCallSize) {
        const typCallLogInformation record = DecodeCallRecord(bytes.substr(at, kCallSize));
        ++count.records;
        const bool plausible = PlausibleCall(record);
        if (!plausible)
            ++count.implausible;
        if (record.Deleted == DeletedMark)
            ++count.marked;
        if (record.Deleted == 0 && plausible)
            ++count.live;
    }
    return count;
}

void Warn(const std::string& text)
{
    klom::platform::services().dialogs->message(klom::platform::MessageKind::Warning, text);
}

// What a file of a backed-up kind holds, counted record by record.
struct BackedUpCount {
    std::size_t records = 0; // whole records
    std::size_t foreign = 0; // records that show the file is no such file
    std::size_t entries = 0; // what the user keeps in it
};

// The entries are the live calls of a call log, the handled windows of an auto-window log
// (records with a plausible date), the entries of the password keeper's file (records whose
// four lengths fit their fields, with a company). Foreign records: a call or window without
// plausible dates, a password record whose lengths do not fit or that has no company (the
// writer never writes one).
BackedUpCount CountBackedUp(BackedUpFile kind, std::string_view bytes)
{
    BackedUpCount count;
    switch (kind) {
    case BackedUpFile::CallLog: {
        const CallLogCount calls = CountCalls(bytes);
        count.records = calls.records;
        count.foreign = calls.implausible;
        count.entries = calls.live;
        return count;
    }
    case BackedUpFile::AutoWindowLog:
        for (std::size_t at = 0; at + kAutoWindowSize <= bytes.size(); at += kAutoWindowSize) {
            ++count.records;
            if (PlausibleDate(DecodeAutoWindowRecord(bytes.substr(at, kAutoWindowSize)).Date_Time))
                ++count.entries;
            else
                ++count.foreign;
        }
        return count;
    case BackedUpFile::PasswordKeeper: {
        using Entry = typPasswordKeeperInformation;
        constexpr std::size_t rooms[] = {Entry::CompanyRoom, Entry::UserNameRoom, Entry::PasswordRoom,
                                         Entry::CommentsRoom};
        for (std::size_t at = 0; at + Entry::RecordSize <= bytes.size(); at += Entry::RecordSize) {
            ++count.records;
            bool fits = static_cast<std::uint8_t>(bytes[at]) > 0;
            std::size_t field = at;
            for (const std::size_t room : rooms) {
                fits = fits && static_cast<std::uint8_t>(bytes[field]) <= room;
                field += 1 + room;
            }
            if (fits)
                ++count.entries;
            else
                ++count.foreign;
        }
        return count;
    }
    }
    return count;
}

// Whether bytes are a damaged copy that must not take the place of a backup holding
// heldEntries: a torn record in the password keeper's file (its writer writes the file
// whole; the logs grow by appends, which a kill may leave torn, and readers leave that
// aside), records most of which show it is no such file, or no record at all while the
// backup holds entries (an emptied or cut file). Any other copy is the user's own state, also
// when he removed entries.
bool IsDamagedCopy(BackedUpFile kind, std::string_view bytes, std::size_t heldEntries)
{
    if (kind == BackedUpFile::PasswordKeeper && bytes.size() % typPasswordKeeperInformation::RecordSize != 0)
        return true;
    const BackedUpCount count = CountBackedUp(kind, bytes);
    if (count.foreign * 2 > count.records)
        return true;
    return count.records == 0 && heldEntries > 0;
}

// Whether bytes may take the place of the backup to.
bool MayReplaceBackup(BackedUpFile kind, std::string_view bytes, const std::string& to)
{
    try {
        const auto held = ReadFileBytes(to);
        return !IsDamagedCopy(kind, bytes, held ? CountBackedUp(kind, *held).entries : 0);
    } catch (const EInOutError&) {
        // Something other than a backup stands there; leave it alone.
        return false;
    }
}

// A log the user made read-only is never replaced by a writable copy.
bool IsReadOnly(const std::string& path)
{
    std::error_code ec;
    const auto perms = fs::status(path, ec).permissions();
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
}

bool WriteBackup(const std::string& to, const std::string& bytes, std::string& error)
{
    return klom::platform::services().folders->replaceFile(to, bytes, error);
}

} // namespace

std::string EncodeCallRecord(const typCallLogInformation& record)
{
    RecordWriter w(kCallSize);
    w.f64(0, record.Start);
    w.f64(8, record.Finish);
    w.f64(16, record.Cost_Including_Discount);
    w.f64(24, record.Cost_Excluding_Discount);
    w.i32(32, record.Mode);
    w.u32(36, static_cast<std::uint32_t>(record.Data_Transferred));
    w.u32(40, record.Connect_Speed);
    w.shortText(44, typCallLogInformation::NameRoom, record.Connectoid_Name);
    w.u32(CallRecordDataHighAt, static_cast<std::uint32_t>(record.Data_Transferred >> 32));
    // the rest of 65..85 reserved, zero
    w.u8(86, record.Deleted);
    return w.take();
}

typCallLogInformation DecodeCallRecord(std::string_view bytes)
{
    assert(bytes.size() >= kCallSize);
    const RecordReader r(bytes);
    typCallLogInformation record;
    record.Start = r.f64(0);
    record.Finish = r.f64(8);
    record.Cost_Including_Discount = r.f64(16);
    record.Cost_Excluding_Discount = r.f64(24);
    record.Mode = r.i32(32);
    record.Data_Transferred = static_cast<std::uint64_t>(r.u32(CallRecordDataHighAt)) << 32 | r.u32(36);
    record.Connect_Speed = r.u32(40);
    record.Connectoid_Name = r.shortText(44, typCallLogInformation::NameRoom);
    record.Deleted = r.u8(86);
    return record;
}

std::string EncodeAutoWindowRecord(const typAutoWindowLogInformation& record)
{
    RecordWriter w(kAutoWindowSize);
    w.f64(0, record.Date_Time);
    w.shortText(8, typAutoWindowLogInformation::TextRoom, record.Entry);
    w.shortText(79, typAutoWindowLogInformation::TextRoom, record.Title);
    w.u32(152, record.HWND);
    w.i32(156, record.ExStyle);
    w.i32(160, record.Style);
    w.i32(164, record.Instance);
    w.i32(168, record.Action);
    // 172..181 reserved and 182 Deleted: always zero
    return w.take();
}

typAutoWindowLogInformation DecodeAutoWindowRecord(std::string_view bytes)
{
    assert(bytes.size() >= kAutoWindowSize);
    const RecordReader r(bytes);
    typAutoWindowLogInformation record;
    record.Date_Time = r.f64(0);
    record.Entry = r.shortText(8, typAutoWindowLogInformation::TextRoom);
    record.Title = r.shortText(79, typAutoWindowLogInformation::TextRoom);
    record.HWND = r.u32(152);
    record.ExStyle = r.i32(156);
    record.Style = r.i32(160);
    record.Instance = r.i32(164);
    record.Action = r.i32(168);
    record.Deleted = r.u8(182);
    return record;
}

std::vector<typCallLogInformation> ReadCallLog(const std::string& path)
{
    return ReadRecords<typCallLogInformation>(path, kCallSize, DecodeCallRecord);
}

std::size_t ForEachCallRecord(const std::string& path, const CallRecordVisitor& visit)
{
    constexpr std::size_t kBlockRecords = 4096;
    std::string block;
    std::uint64_t size = 0;
    if (!ReadPart(path, 0, kBlockRecords * kCallSize, block, size))
        return 0;
    // A torn last record (a write cut short) is left aside.
    const std::size_t count = static_cast<std::size_t>(size / kCallSize);
    for (std::size_t index = 0; index < count;) {
        const std::size_t records = std::min(kBlockRecords, count - index);
        if (index > 0) {
            std::uint64_t ignored = 0;
            ReadPart(path, static_cast<std::uint64_t>(index) * kCallSize, records * kCallSize, block,
                     ignored);
        }
        if (block.size() < records * kCallSize)
            Fail("read", path);
        const std::string_view all(block);
        for (std::size_t k = 0; k < records; ++k, ++index)
            visit(index, DecodeCallRecord(all.substr(k * kCallSize, kCallSize)));
    }
    return count;
}

void WriteCallRecordAt(const std::string& path, std::size_t index, const typCallLogInformation& record)
{
    if (FileSize(path) / kCallSize <= index)
        Fail("seek to record " + std::to_string(index) + " of", path);
    WriteAt(path, static_cast<std::uint64_t>(index) * kCallSize, EncodeCallRecord(record));
}

void AppendCallRecord(const std::string& path, const typCallLogInformation& record)
{
    AppendRecord(path, EncodeCallRecord(record));
}

std::vector<typAutoWindowLogInformation> ReadAutoWindowLog(const std::string& path)
{
    return ReadRecords<typAutoWindowLogInformation>(path, kAutoWindowSize, DecodeAutoWindowRecord);
}

void AppendAutoWindowRecord(const std::string& path, const typAutoWindowLogInformation& record)
{
    AppendRecord(path, EncodeAutoWindowRecord(record));
}

void AppendAutoWindowLog(const std::string& LogFile)
{
    AppendAutoWindowRecord(LogFile, AutoWindowLogEntry);
}

bool BackUpLogFile(BackedUpFile kind, const std::string& from, const std::string& to)
{
    try {
        const auto bytes = ReadFileBytes(from);
        if (!bytes || !MayReplaceBackup(kind, *bytes, to))
            return false;
        std::string error;
        return WriteBackup(to, *bytes, error);
    } catch (const EInOutError&) {
        // A file that cannot be read whole is no backup.
        return false;
    }
}

bool BackUpCallLog(const std::string& from, const std::string& to)
{
    return BackUpLogFile(BackedUpFile::CallLog, from, to);
}

bool MakeLogsFolder(const std::string& Folder)
{
    std::string error;
    return klom::platform::linux_files::MakeFolders(Folder + "Logs", error);
}

bool KeepToOwner(const std::string& path)
{
    return klom::platform::linux_files::RestrictToOwner(path);
}

bool KeepOldPasswordFileAside(const std::string& OldFile, const std::string& File)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(OldFile, ec)) || !fs::exists(fs::symlink_status(File, ec)))
        return true;
    // A copy of the same bytes holds nothing that the current file lacks.
    try {
        const auto old = ReadFileBytes(OldFile);
        const auto current = ReadFileBytes(File);
        if (old && current && *old == *current) {
            std::error_code removeError;
            return fs::remove(OldFile, removeError) && !removeError;
        }
    } catch (const EInOutError&) {
        // Not compared: kept aside all the same.
    }
    const std::string folder = fs::path(File).parent_path().string() + "/";
    for (int k = 1; k <= 99; ++k) {
        const std::string aside = folder + "password.bin.old" + (k == 1 ? std::string() : std::to_string(k));
        // Never over a file of that name: an earlier start may have kept one there.
        int moved = ::renameat2(AT_FDCWD, OldFile.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without that rename: a second name, then the first one goes.
            moved = ::link(OldFile.c_str(), aside.c_str());
            if (moved == 0)
                ::unlink(OldFile.c_str());
        }
        if (moved != 0 && errno == EEXIST)
            continue;
        if (moved != 0)
            return false;
        const std::string paragraph = "\n\r\n\r";
        klom::platform::services().dialogs->message(
            klom::platform::MessageKind::Information,
            "A Password Database file of an earlier version was found beside KLOM: " + OldFile + paragraph +
                "The Password Database in " + File + " has been kept. The earlier file has been kept as " +
                aside + ".");
        return true;
    }
    return false;
}

void CompactCallLog(const std::string& Folder)
{
    const std::string log = Folder + "Logs/log.bin";
    const std::string copy = Folder + "Logs/log.cmp";
    const std::string fresh = Folder + "Logs/log.new";
    const auto bytes = ReadFileBytes(log);
    if (!bytes)
        return;
    const CallLogCount count = CountCalls(*bytes);
    const std::string paragraph = "\n\r\n\r";
    // A damaged or foreign file: what it holds is no call, and nothing of it is dropped.
    if (count.implausible * 2 > count.records) {
        Warn("The call log " + log +
             " does not look like a call log of KLOM: most of its records hold no "
             "valid dates." +
             paragraph + "It has been left as it is and has not been compacted.");
        return;
    }
    // A log of no whole record has nothing to compact, and an emptied log takes nothing with it.
    if (count.records == 0)
        return;
    if (count.marked > 0 && IsReadOnly(log)) {
        Warn("The call log " + log + " is read-only, so the calls removed from it have not been dropped." +
             paragraph + "It has been left as it is.");
        return;
    }
    // The log as it was just before the compaction, whatever log.cmp held: the removed calls
    // stay there until the next compaction. Without that copy nothing is dropped.
    std::string copyError;
    if (!WriteBackup(copy, *bytes, copyError)) {
        Warn("The call log " + log + " could not be copied to " + copy +
             (copyError.empty() ? std::string() : " (" + copyError + ")") + "." + paragraph +
             "It has been left as it is and has not been compacted.");
        return;
    }
    if (count.marked == 0)
        return;

    // Exactly the records the user removed go; anything else, a torn tail included, stays.
    std::string kept;
    kept.reserve(bytes->size());
    std::size_t at = 0;
    for (; at + kCallSize <= bytes->size(); at += kCallSize)
        if (static_cast<std::uint8_t>((*bytes)[at + kDeletedAt]) != DeletedMark)
            kept.append(*bytes, at, kCallSize);
    kept.append(*bytes, at, std::string::npos);

    std::string error;
    std::error_code linkError;
    if (fs::is_symlink(log, linkError)) {
        // A log the user keeps elsewhere and links in is replaced where it lies (a rename of
        // log.new would put a separate copy in place of the link), in one step as well.
        if (!klom::platform::services().folders->replaceFile(log, kept, error))
            throw EInOutError("I/O error: cannot write " + log + ": " + error);
        return;
    }
    // log.new whole and on disk first, then in the log's place in one step.
    if (!klom::platform::services().folders->replaceFile(fresh, kept, error))
        throw EInOutError("I/O error: cannot write " + fresh + ": " + error);
    std::error_code ec;
    fs::rename(fresh, log, ec);
    if (ec)
        throw EInOutError("I/O error: cannot replace " + log + ": " + ec.message());
}

void RemoveSaveLeftovers(const std::string& Folder)
{
    // Only the temporary files of an interrupted save of one of the log files: its name, a
    // dot and six letters or digits.
    static const char* const saved[] = {"log.new",   "log.bin",      "log.cmp",     "log.bak",
                                        "awlog.bak", "password.bin", "password.bak"};
    auto isLeftover = [](const std::string& name) {
        for (const char* file : saved) {
            const std::string prefix = std::string(file) + ".";
            if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            if (std::all_of(
                    name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                    }))
                return true;
        }
        return false;
    };
    std::error_code ec;
    for (fs::directory_iterator it(Folder + "Logs", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        if (!isLeftover(it->path().filename().string()) ||
            !fs::is_regular_file(it->symlink_status(statError)) || statError)
            continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

bool MergeOldCallLog(const std::string& OldLog, const std::string& LogFile, const std::string& Backup)
{
    std::error_code ec;
    if (!fs::exists(OldLog, ec) || !fs::exists(LogFile, ec))
        return true;
    try {
        const auto old = ReadFileBytes(OldLog);
        const auto current = ReadFileBytes(LogFile);
        if (!old || !current)
            return true;
        // The current log as it is, before anything is added to it.
        BackUpCallLog(LogFile, Backup);
        const std::string calls = old->substr(0, old->size() / kCallSize * kCallSize);
        // An earlier start that died before the old log was deleted, or could not delete it,
        // has added its calls already: they stand in the current log at a record boundary,
        // followed by any calls logged since.
        bool added = false;
        for (std::size_t at = current->find(calls); !calls.empty() && at != std::string::npos;
             at = current->find(calls, at + 1))
            if (at % kCallSize == 0) {
                added = true;
                break;
            }
        if (!added && !calls.empty()) {
            if (IsReadOnly(LogFile))
                throw EInOutError(LogFile + " is read-only");
            // Appended at the last whole record, in one step, so that a kill on the way adds
            // nothing.
            std::string merged = current->substr(0, current->size() / kCallSize * kCallSize) + calls;
            std::string error;
            if (!klom::platform::services().folders->replaceFile(LogFile, merged, error))
                throw EInOutError("I/O error: cannot write " + LogFile + ": " + error);
        }
        std::error_code removeError;
        fs::remove(OldLog, removeError);
        return !removeError;
    } catch (const EInOutError& e) {
        Warn("The call log " + OldLog + " of an earlier version could not be added to " + LogFile + " (" +
             e.what() + ")." + "\n\r\n\r" + "It has been left where it is.");
        return false;
    }
}

bool IsCallLogged(const std::string& LogFile, const typCallLogInformation& record)
{
    // Compared as the file holds them.
    const typCallLogInformation stored = DecodeCallRecord(EncodeCallRecord(record));
    bool found = false;
    ForEachCallRecord(LogFile, [&](std::size_t, const typCallLogInformation& r) {
        if (r.Start == stored.Start && r.Connectoid_Name == stored.Connectoid_Name)
            found = true;
    });
    return found;
}

void WriteCallCheckpoint(const typCallCheckpoint& checkpoint)
{
    SetDateTimeFormats();
    TRegIniFile reg(KLOMRegistryKey);
    reg.WriteString("", CheckpointCallStart, DateTimeToStr(checkpoint.Start));
    reg.WriteString("", CheckpointCallFinish, DateTimeToStr(checkpoint.Finish));
    // Read back as a signed 64-bit count: no call comes near 2^63 bytes.
    reg.WriteString("", CheckpointDataTransfer,
                    IntToStr(static_cast<std::int64_t>(std::min<std::uint64_t>(
                        checkpoint.Data_Transferred, std::numeric_limits<std::int64_t>::max()))));
    reg.WriteString("", CheckpointConnectoidName, checkpoint.Connectoid_Name);
    reg.WriteString("", CheckpointConnectSpeed, IntToStr(checkpoint.Connect_Speed));
    // All values go to the file in one save: a checkpoint never pairs this call's times with
    // another connection.
    if (const auto& connection = checkpoint.Connection)
        reg.WriteString("", CheckpointConnection,
                        std::to_string(connection->Handle) + " " +
                            std::to_string(connection->BytesReceivedAtConnect) + " " +
                            std::to_string(connection->BytesSentAtConnect));
    else
        reg.DeleteKey("", CheckpointConnection);
    // Values of their own: a reader of an earlier version reads the others as it did.
    if (checkpoint.Utc_Offset)
        reg.WriteString("", CheckpointUtcOffset, IntToStr(*checkpoint.Utc_Offset));
    else
        reg.DeleteKey("", CheckpointUtcOffset);
    if (checkpoint.Applications_Started)
        reg.WriteString("", CheckpointApplicationsStarted, *checkpoint.Applications_Started ? "1" : "0");
    else
        reg.DeleteKey("", CheckpointApplicationsStarted);
    if (const auto& sounds = checkpoint.Charge_Sounds)
        reg.WriteString("", CheckpointChargeSounds,
                        std::string(sounds->Minimum ? "1" : "0") + " " + (sounds->Maximum ? "1" : "0"));
    else
        reg.DeleteKey("", CheckpointChargeSounds);
}

void WriteCallCheckpoint(double start, double finish, std::uint64_t dataTransferred, const std::string& name,
                         std::uint32_t speed, const std::optional<typCheckpointConnection>& connection)
{
    typCallCheckpoint checkpoint;
    checkpoint.Start = start;
    checkpoint.Finish = finish;
    checkpoint.Data_Transferred = dataTransferred;
    checkpoint.Connectoid_Name = name;
    checkpoint.Connect_Speed = speed;
    checkpoint.Connection = connection;
    WriteCallCheckpoint(checkpoint);
}

void MarkCheckpointApplicationsStarted()
{
    TRegIniFile reg(KLOMRegistryKey);
    if (reg.ValueExists("", CheckpointCallStart))
        reg.WriteString("", CheckpointApplicationsStarted, "1");
}

namespace {

// "HANDLE RECEIVED SENT" in decimal, nothing else.
std::optional<typCheckpointConnection> ParseCheckpointConnection(const std::string& text)
{
    std::uint64_t numbers[3] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != ' ')
                return std::nullopt;
            ++at;
        }
        if (at == end || *at < '0' || *at > '9')
            return std::nullopt;
        std::uint64_t value = 0;
        for (; at != end && *at >= '0' && *at <= '9'; ++at) {
            if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
                return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(*at - '0');
        }
        numbers[i] = value;
    }
    // The counters are the interface's whole 64-bit counts (an earlier version wrote them
    // modulo 2^32).
    if (at != end || numbers[0] == 0)
        return std::nullopt;
    typCheckpointConnection c;
    c.Handle = numbers[0];
    c.BytesReceivedAtConnect = numbers[1];
    c.BytesSentAtConnect = numbers[2];
    return c;
}

} // namespace

std::optional<typCallCheckpoint> ReadCallCheckpoint()
{
    TRegIniFile reg(KLOMRegistryKey);
    SetDateTimeFormats();
    const std::string startText = reg.ReadString("", CheckpointCallStart, "");
    const std::string finishText = reg.ReadString("", CheckpointCallFinish, "");
    if (startText.empty() || finishText.empty() || !reg.ValueExists("", CheckpointConnectoidName))
        return std::nullopt;
    typCallCheckpoint c;
    const auto transferred = AsByteCount(ReadInteger(reg.ReadString("", CheckpointDataTransfer, "0")));
    const auto speed = AsCount(ReadInteger(reg.ReadString("", CheckpointConnectSpeed, "0")));
    if (!transferred || !speed)
        return std::nullopt;
    try {
        c.Start = StrToDateTime(startText);
        c.Finish = StrToDateTime(finishText);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    if (!(c.Start <= c.Finish && c.Finish - c.Start <= 5.0))
        return std::nullopt;
    c.Data_Transferred = *transferred;
    c.Connect_Speed = *speed;
    c.Connectoid_Name = reg.ReadString("", CheckpointConnectoidName, "Unknown");
    c.Connection = ParseCheckpointConnection(reg.ReadString("", CheckpointConnection, ""));
    // No zone lies more than 18 hours from UTC.
    if (const auto offset = ReadInteger(reg.ReadString("", CheckpointUtcOffset, ""));
        offset && *offset >= -18 * 3600 && *offset <= 18 * 3600)
        c.Utc_Offset = static_cast<int>(*offset);
    if (const std::string started = reg.ReadString("", CheckpointApplicationsStarted, "");
        started == "0" || started == "1")
        c.Applications_Started = started == "1";
    if (const std::string sounds = reg.ReadString("", CheckpointChargeSounds, "");
        sounds.size() == 3 && (sounds[0] == '0' || sounds[0] == '1') && sounds[1] == ' ' &&
        (sounds[2] == '0' || sounds[2] == '1'))
        c.Charge_Sounds = typCheckpointChargeSounds{sounds[0] == '1', sounds[2] == '1'};
    return c;
}

void DeleteCallCheckpoint()
{
    TRegIniFile reg(KLOMRegistryKey);
    for (const char* value : CheckpointValues)
        reg.DeleteKey("", value);
}

void LogLastCall(const std::string& LogFile, bool Recovering, bool AutoDisconnected,
                 std::uint32_t ConnectSpeed, const std::string& Name)
{
    std::string startText, finishText;
    std::string name = Name;
    std::uint32_t speed = ConnectSpeed;
    std::optional<std::uint64_t> transferred;
    bool convertible = true;
    {
        TRegIniFile reg(KLOMRegistryKey);
        SetDateTimeFormats();
        startText = reg.ReadString("", CheckpointCallStart, "");
        finishText = reg.ReadString("", CheckpointCallFinish, "");
        transferred = AsByteCount(ReadInteger(reg.ReadString("", CheckpointDataTransfer, "0")));
        convertible = transferred.has_value();
        if (Recovering) {
            name = reg.ReadString("", CheckpointConnectoidName, "Unknown");
            // An integer read: absent or not a number reads 0; a negative speed does not convert.
            const auto value = ReadInteger(reg.ReadString("", CheckpointConnectSpeed, "0"));
            const auto count = AsCount(value);
            speed = count.value_or(0);
            if (value && !count)
                convertible = false;
        }
    }

    if (!startText.empty() && !finishText.empty()) {
        double start = 0.0, finish = 0.0;
        try {
            start = StrToDateTime(startText);
            finish = StrToDateTime(finishText);
        } catch (const EConvertError&) {
            convertible = false;
        }
        // Five days bound a checkpoint that a dead run left (its finish may be anything); a
        // call this run watched to its end is logged whatever its length.
        if (convertible && start <= finish && (!Recovering || finish - start <= 5.0)) {
            typCostResult costs;
            CalculateCost(name, costs, start, finish);
            typCallLogInformation record;
            record.Start = start;
            record.Finish = finish;
            record.Cost_Including_Discount = costs.Cost_Including_Discount;
            record.Cost_Excluding_Discount = costs.Cost_Excluding_Discount;
            record.Mode = Recovering ? 4 : AutoDisconnected ? 5 : 0;
            record.Data_Transferred = *transferred;
            record.Connect_Speed = speed;
            record.Connectoid_Name = CutToCp1252Chars(name, typCallLogInformation::NameRoom);
            // A run that died after the call was logged but before the checkpoint was deleted
            // left it behind: the call is in the log already and is not logged twice.
            if (!Recovering || !IsCallLogged(LogFile, record))
                AppendCallRecord(LogFile, record);
        } else {
            // Also a checkpoint that does not convert: kept, it would stop every later start.
            ShowLostCall(startText, finishText, convertible);
        }
    }
    DeleteCallCheckpoint();
}
