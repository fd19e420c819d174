#pragma once
// The two record files in the folder "Logs": "Logs/log.bin", one 88-byte record per call, and
// "Logs/awlog.bin", one 184-byte record per window the auto-window processor handled. Both
// are plain sequences of records without a header, little-endian, texts as a length byte and
// their room of Windows-1252 characters. Readers clamp a length byte to its field's room and
// leave a torn last record aside; appends go to the file's size in whole records, so a torn
// tail is written over.
//
// Also the call checkpoint: five values in the root of the settings key that the main window
// keeps while a call runs, and LogLastCall, which turns them into a call record.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "untRecords.h"

// A record file that cannot be created, opened, read or written.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Record codecs ----

// The call record's bytes transferred: the low 32 bits in the Data_Transferred field at byte
// 36, the high 32 bits in the first four reserved bytes (zero below 4 GiB); the reserved
// bytes after them are always zero.
inline constexpr std::size_t CallRecordDataHighAt = 65;
inline constexpr std::size_t CallRecordReservedAt = 69;
inline constexpr std::size_t CallRecordReservedSize = 17;

// The record's 88 bytes; the name is cut to 20 characters.
std::string EncodeCallRecord(const typCallLogInformation& record);
// The first 88 bytes of bytes (which must hold them).
typCallLogInformation DecodeCallRecord(std::string_view bytes);
// The record's 184 bytes; Entry and Title are cut to 70 characters; Deleted is written 0.
std::string EncodeAutoWindowRecord(const typAutoWindowLogInformation& record);
// The first 184 bytes of bytes (which must hold them).
typAutoWindowLogInformation DecodeAutoWindowRecord(std::string_view bytes);

// ---- Reading and writing the files ----

// Every whole record of a call log, those marked Deleted included: element k is record k of
// the file. An absent file gives no records.
std::vector<typCallLogInformation> ReadCallLog(const std::string& path);
using CallRecordVisitor = std::function<void(std::size_t index, const typCallLogInformation& record)>;
// The same records handed to visit one at a time, element k as index k, read in blocks so that
// a large log is never held whole. Gives the number of whole records.
std::size_t ForEachCallRecord(const std::string& path, const CallRecordVisitor& visit);
// Rewrites record index (from 0) of an existing call log in place.
void WriteCallRecordAt(const std::string& path, std::size_t index, const typCallLogInformation& record);
// Appends one record, creating the file when it does not exist.
void AppendCallRecord(const std::string& path, const typCallLogInformation& record);
// Every whole record of an auto-window log; an absent file gives no records.
std::vector<typAutoWindowLogInformation> ReadAutoWindowLog(const std::string& path);
void AppendAutoWindowRecord(const std::string& path, const typAutoWindowLogInformation& record);
// Appends AutoWindowLogEntry to LogFile (the program's folder followed by "Logs/awlog.bin").
void AppendAutoWindowLog(const std::string& LogFile);

// The Deleted byte of a call the user removed; compaction drops exactly these records.
inline constexpr std::uint8_t DeletedMark = 1;

// Drops the records marked Deleted (DeletedMark) from Folder + "Logs/log.bin" (Folder ends
// with "/"); every other record, and a torn tail, stays. First "Logs/log.cmp" is replaced by a
// copy of the log as it is (mode 0600, in one step), so that it holds the log as it was just
// before the compaction; when that copy cannot be made nothing is dropped, with a warning that
// says so. The kept records are written to "Logs/log.new", flushed to disk and renamed over the
// log (a log behind a symbolic link is replaced where it lies, in one step as well), so a
// failure on the way leaves the log as it was (EInOutError). Nothing happens when there is no
// log or it holds no whole record. A file most of whose records hold no plausible dates (not
// finite, or outside 1980 to 2100) is not a call log and is left as it is with a warning; so is
// a read-only log that holds removed calls.
void CompactCallLog(const std::string& Folder);

// The files that the start backs up, each to its ".bak".
enum class BackedUpFile { CallLog, AutoWindowLog, PasswordKeeper };
// Copies the file from to its backup to (mode 0600, in one step), so that the backup follows
// the user's own changes, removed entries included; but never a damaged copy: one that cannot
// be read whole (also a password keeper's file with a torn record: its writer writes whole
// files), one most of whose records show it is no such file (calls or windows without
// plausible dates, password records whose lengths do not fit or that have no company), or one
// of no whole record while the backup holds entries (an emptied or cut file). A damaged file
// thus never takes its only copy with it. False when nothing was copied.
bool BackUpLogFile(BackedUpFile kind, const std::string& from, const std::string& to);
// BackUpLogFile of a call log.
bool BackUpCallLog(const std::string& from, const std::string& to);

// Makes the folder Folder + "Logs" (Folder ends with "/"), and any missing folder above it, for
// the user alone (mode 0700) when it is missing; one that exists is left as it is. Every
// place that makes the folder makes it here. False when it cannot be made.
bool MakeLogsFolder(const std::string& Folder);

// Takes from the folder or regular file at path every right of the group and of others (the
// owner keeps his, a file loses its execute right): a folder of 0755 becomes 0700, a file of
// 0644 0600. A symbolic link there is never followed and a FIFO or a device never opened.
// True when path is now the user's alone or absent.
bool KeepToOwner(const std::string& path);

// A password keeper's file of the old layout (OldFile, beside the program) never takes the
// place of the current one (File, in "Logs"): when both exist, File stays, and OldFile is moved
// beside it as "password.bin.old" ("password.bin.old2" and so on when that name is taken,
// never over a file), with one information message that says where it is; an OldFile of the
// same bytes as File is just removed. Nothing happens when either is missing (the start's move
// takes a lone OldFile). False when OldFile could not be moved aside: it then stays where it
// is, and nothing is said.
bool KeepOldPasswordFileAside(const std::string& OldFile, const std::string& File);
// Removes the temporary files that an interrupted save of a log file, the password keeper's
// file, a backup or the compaction left in Folder + "Logs" (the file's name, a dot and six letters or digits,
// such as "log.new.a1B2c3"). Only while the single-instance lock is held: the save of another running copy
// would otherwise lose its file.
void RemoveSaveLeftovers(const std::string& Folder);

// Adds the calls of a call log of the old layout (OldLog, beside the program) to LogFile when
// both exist, once: the backup of LogFile is taken first, the calls are appended in one step
// and OldLog is then deleted; a start that died before the deletion finds the calls at the
// end of LogFile and does not add them again. A log that cannot be read or written is left
// where it is with a warning (false). True when nothing was to be done.
bool MergeOldCallLog(const std::string& OldLog, const std::string& LogFile, const std::string& Backup);

// Whether LogFile holds a record with the start and dial-up entry of record, compared as
// the file holds them.
bool IsCallLogged(const std::string& LogFile, const typCallLogInformation& record);

// ---- The call checkpoint ----

inline constexpr const char* CheckpointCallStart = "Last_Call_Start";
inline constexpr const char* CheckpointCallFinish = "Last_Call_Finish";
inline constexpr const char* CheckpointDataTransfer = "Last_Data_Transfer";
inline constexpr const char* CheckpointConnectoidName = "Last_Connectoid_Name";
inline constexpr const char* CheckpointConnectSpeed = "Last_Connect_Speed";
// The connection the call runs on, "HANDLE RECEIVED SENT": the dial-up service's handle of it
// (the pppd's pid) and the byte counters at the call's start, in decimal. A checkpoint of an
// earlier version has none.
inline constexpr const char* CheckpointConnection = "Last_Connection";
// The zone's offset from UTC at the call's start, in whole seconds east of UTC (decimal): the
// two times are on the clock as it read then. A checkpoint of an earlier version has none.
inline constexpr const char* CheckpointUtcOffset = "Last_Call_UTC_Offset";
// "1" once the connection's applications (with the update and mail checks after the delay)
// were started for the call, else "0". A checkpoint of an earlier version has none.
inline constexpr const char* CheckpointApplicationsStarted = "Last_Applications_Started";
// "MINIMUM MAXIMUM": "1" for each charge sound played for the call, else "0" ("1 0": the
// minimum charge's). A checkpoint of an earlier version has none.
inline constexpr const char* CheckpointChargeSounds = "Last_Charge_Sounds";
inline constexpr std::array<const char*, 9> CheckpointValues = {
    CheckpointCallStart,      CheckpointCallFinish,          CheckpointDataTransfer,
    CheckpointConnectoidName, CheckpointConnectSpeed,        CheckpointConnection,
    CheckpointUtcOffset,      CheckpointApplicationsStarted, CheckpointChargeSounds};

// The connection a checkpoint belongs to.
struct typCheckpointConnection {
    std::uint64_t Handle = 0;
    std::uint64_t BytesReceivedAtConnect = 0;
    std::uint64_t BytesSentAtConnect = 0;
};

// The charge sounds played for a call.
struct typCheckpointChargeSounds {
    bool Minimum = false;
    bool Maximum = false;
};

// A checkpoint as read back.
struct typCallCheckpoint {
    double Start = 0.0;
    double Finish = 0.0;
    std::uint64_t Data_Transferred = 0;
    std::string Connectoid_Name;
    std::uint32_t Connect_Speed = 0;
    std::optional<typCheckpointConnection> Connection;
    // Seconds east of UTC at the call's start.
    std::optional<int> Utc_Offset;
    std::optional<bool> Applications_Started;
    std::optional<typCheckpointChargeSounds> Charge_Sounds;
};

// Writes the checkpoint values: the two date-times as date-time texts, the counts as decimal
// text, and the connection, the zone's offset and what the call did once when they are known
// (else their values are removed).
void WriteCallCheckpoint(const typCallCheckpoint& checkpoint);
// The same with the five values and the connection alone.
void WriteCallCheckpoint(double start, double finish, std::uint64_t dataTransferred, const std::string& name,
                         std::uint32_t speed, const std::optional<typCheckpointConnection>& connection = {});
// Marks the stored checkpoint's applications as started (nothing when no call is stored).
void MarkCheckpointApplicationsStarted();
// The checkpoint when one is stored whole and every value converts, with its times in order
// and at most five days apart; else nullopt (LogLastCall then reports or deletes it). A
// connection, offset, applications or charge sounds value that does not read is taken as
// absent.
std::optional<typCallCheckpoint> ReadCallCheckpoint();
// Deletes the checkpoint values.
void DeleteCallCheckpoint();

// Turns the checkpoint into one call record appended to LogFile (the program's folder
// followed by "Logs/log.bin") and deletes the checkpoint. Mode 4 "Rcvrd" when Recovering (the
// name and speed then come from the checkpoint), else 5 "Discon" when AutoDisconnected, else
// 0 "Auto". When Recovering, a call that the log holds already (the same start and entry: the
// run died between the append and the deletion) is not logged again. A checkpoint whose
// finish lies before its start, a recovered one whose finish lies more than five days after
// it (a call this run watched is logged whatever its length), or one whose values do not
// convert, is reported as lost instead; one without both times is just deleted. The bytes
// transferred are read whole. EInOutError when the log cannot be written; the checkpoint
// then stays.
void LogLastCall(const std::string& LogFile, bool Recovering, bool AutoDisconnected,
                 std::uint32_t ConnectSpeed, const std::string& Name);
