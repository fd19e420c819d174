#include "untLogEdit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCallSize = typCallLogInformation::RecordSize;
// The bytes of a call record that the record type does not carry (the high bytes of the data
// transferred, before them, it does).
constexpr std::size_t kReservedAt = CallRecordReservedAt;
constexpr std::size_t kReservedSize = CallRecordReservedSize;
constexpr std::size_t kDeletedAt = 86;
constexpr std::size_t kFillAt = 87;

[[noreturn]] void Fail(const std::string& what, const std::string& path)
{
    throw EInOutError("I/O error: cannot " + what + " " + path);
}

// The call log opened for reading and writing, with its count of whole records. A missing
// file, or anything but a regular file in its place, fails before it is opened.
class CallLogFile {
public:
    explicit CallLogFile(const std::string& path) : path_(path)
    {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || !fs::is_regular_file(status))
            Fail("open", path);
        const auto size = fs::file_size(path, ec);
        if (ec)
            Fail("read the size of", path);
        // Integer division leaves a torn tail out: 200 bytes count as 2 records, so index 2 is
        // refused.
        records_ = static_cast<std::size_t>(size / kCallSize);
        file_.open(path, std::ios::in | std::ios::out | std::ios::binary);
        if (!file_)
            Fail("open", path);
    }

    void Check(std::size_t index) const
    {
        if (index >= records_)
            Fail("seek to record " + std::to_string(index) + " of", path_);
    }

    std::string Read(std::size_t index)
    {
        Check(index);
        std::string bytes(kCallSize, '\0');
        file_.seekg(static_cast<std::streamoff>(index * kCallSize));
        file_.read(bytes.data(), static_cast<std::streamsize>(kCallSize));
        if (!file_ || file_.gcount() != static_cast<std::streamsize>(kCallSize))
            Fail("read", path_);
        return bytes;
    }

    // Does no range check of its own: callers run Check or Read on the index first, since a write
    // past the end would lengthen the file.
    void Write(std::uint64_t at, const char* bytes, std::size_t size)
    {
        // This seek also lets a write follow a read on the same stream.
        file_.seekp(static_cast<std::streamoff>(at));
        file_.write(bytes, static_cast<std::streamsize>(size));
        if (!file_)
            Fail("write", path_);
    }

    void Close()
    {
        // Buffered bytes may fail only here; the destructor would drop that error silently.
        file_.flush();
        if (!file_)
            Fail("write", path_);
        file_.close();
        if (file_.fail())
            Fail("close", path_);
    }

private:
    std::string path_;
    std::fstream file_;
    std::size_t records_ = 0;
};

} // namespace

typCallLogInformation ReadCallRecordAtIndex(const std::string& path, std::size_t index)
{
    CallLogFile file(path);
    const std::string bytes = file.Read(index);
    file.Close();
    return DecodeCallRecord(bytes);
}

void RewriteCallRecordAt(const std::string& path, std::size_t index, const typCallLogInformation& record)
{
    CallLogFile file(path);
    const std::string stored = file.Read(index);
    std::string bytes = EncodeCallRecord(record);
    // EncodeCallRecord leaves these bytes zero, so they are copied back from the file. Deleted is
    // not: it comes from record.
    std::copy_n(stored.begin() + kReservedAt, kReservedSize, bytes.begin() + kReservedAt);
    bytes[kFillAt] = stored[kFillAt];
    file.Write(static_cast<std::uint64_t>(index) * kCallSize, bytes.data(), bytes.size());
    file.Close();
}

void MarkCallRecordsDeleted(const std::string& path, const std::vector<std::size_t>& indexes)
{
    CallLogFile file(path);
    for (std::size_t index : indexes)
        file.Check(index);
    // One byte per record: the rest of each record stays exactly as stored.
    const char deleted = 1;
    // Index 2 writes at 2 * 88 + 86 = 262; a repeated index just sets the same byte again.
    for (std::size_t index : indexes)
        file.Write(static_cast<std::uint64_t>(index) * kCallSize + kDeletedAt, &deleted, 1);
    file.Close();
}
