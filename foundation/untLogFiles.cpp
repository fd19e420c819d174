#include "untLogFiles.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "platform/Services.h"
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

// Opens the file for reading and gives its size; nullopt when it does not exist.
std::optional<std::uintmax_t> OpenForReading(const std::string& path, std::ifstream& in)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (ec)
            Fail("open", path);
        return std::nullopt;
    }
    const auto size = fs::file_size(path, ec);
    if (ec)
        Fail("read", path);
    in.open(path, std::ios::binary);
    if (!in)
        Fail("open", path);
    return size;
}

// The file's bytes; nullopt when it does not exist.
std::optional<std::string> ReadFileBytes(const std::string& path)
{
    std::ifstream in;
    const auto opened = OpenForReading(path, in);
    if (!opened)
        return std::nullopt;
    const std::uintmax_t size = *opened;
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        Fail("read", path);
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

// A count of 0 to 2^32 - 1, as the checkpoint writes it.
std::optional<std::uint32_t> AsCount(std::optional<std::int64_t> value)
{
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

void ShowLostCall(const std::string& startText, const std::string& finishText)
{
    const std::string paragraph = "\n\r\n\r";
    klom::platform::services().dialogs->message(
        klom::platform::MessageKind::Error,
        "Due to a problem the last session has not been saved to the log." + paragraph +
            "KLOM has attempted to recover these costs but it has been unsuccessful since the time interval "
            "between the two values is too large." +
            paragraph + "Details of log entry lost :-" + paragraph + startText + " -> " + finishText);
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
    w.u32(36, record.Data_Transferred);
    w.u32(40, record.Connect_Speed);
    w.shortText(44, typCallLogInformation::NameRoom, record.Connectoid_Name);
    // 65..85 reserved, zero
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
    record.Data_Transferred = r.u32(36);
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
    std::ifstream in;
    const auto size = OpenForReading(path, in);
    if (!size)
        return 0;
    // A torn last record (a write cut short) is left aside.
    const std::size_t count = static_cast<std::size_t>(*size / kCallSize);
    constexpr std::size_t kBlockRecords = 4096;
    std::string block(kBlockRecords * kCallSize, '\0');
    for (std::size_t index = 0; index < count;) {
        const std::size_t records = std::min(kBlockRecords, count - index);
        const auto bytes = static_cast<std::streamsize>(records * kCallSize);
        in.read(block.data(), bytes);
        if (in.gcount() != bytes)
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

void CompactCallLog(const std::string& Folder)
{
    const std::string log = Folder + "Logs/log.bin";
    const std::string copy = Folder + "Logs/log.cmp";
    const std::string fresh = Folder + "Logs/log.new";
    std::error_code ignored;
    if (!fs::exists(log, ignored))
        return;
    // The log as it was before compaction; whether the copy succeeds is not tested.
    fs::copy_file(log, copy, fs::copy_options::overwrite_existing, ignored);

    const auto bytes = ReadFileBytes(log);
    if (!bytes)
        return;
    std::string live;
    for (std::size_t at = 0; at + kCallSize <= bytes->size(); at += kCallSize)
        if ((*bytes)[at + 86] == '\0')
            live.append(*bytes, at, kCallSize);

    // log.new whole and on disk first, then in the log's place in one step.
    std::string error;
    if (!klom::platform::services().folders->replaceFile(fresh, live, error))
        throw EInOutError("I/O error: cannot write " + fresh + ": " + error);
    std::error_code ec;
    fs::rename(fresh, log, ec);
    if (ec)
        throw EInOutError("I/O error: cannot replace " + log + ": " + ec.message());
}

void WriteCallCheckpoint(double start, double finish, std::uint32_t dataTransferred, const std::string& name,
                         std::uint32_t speed)
{
    SetDateTimeFormats();
    TRegIniFile reg(KLOMRegistryKey);
    reg.WriteString("", CheckpointCallStart, DateTimeToStr(start));
    reg.WriteString("", CheckpointCallFinish, DateTimeToStr(finish));
    reg.WriteString("", CheckpointDataTransfer, IntToStr(dataTransferred));
    reg.WriteString("", CheckpointConnectoidName, name);
    reg.WriteString("", CheckpointConnectSpeed, IntToStr(speed));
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
    std::optional<std::uint32_t> transferred;
    bool convertible = true;
    {
        TRegIniFile reg(KLOMRegistryKey);
        SetDateTimeFormats();
        startText = reg.ReadString("", CheckpointCallStart, "");
        finishText = reg.ReadString("", CheckpointCallFinish, "");
        transferred = AsCount(ReadInteger(reg.ReadString("", CheckpointDataTransfer, "0")));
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
        if (convertible && start <= finish && finish - start <= 5.0) {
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
            AppendCallRecord(LogFile, record);
        } else {
            // Also a checkpoint that does not convert: kept, it would stop every later start.
            ShowLostCall(startText, finishText);
        }
    }
    DeleteCallCheckpoint();
}
