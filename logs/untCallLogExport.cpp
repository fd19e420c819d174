#include "untCallLogExport.h"

#include "untCallLogStats.h"
#include "untCodepage.h"
#include "untLogFiles.h"
#include "untText.h"

#include "platform/Services.h"
#include "platform/linux/AtomicFile.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> UsageHeader = {"Usage", "Time", "Cost", "Data Transferred"};
const std::vector<std::string> ProjectionsHeader = {"Projection", "Time", "Cost (exc)", "Cost (inc)",
                                                    "Data Transferred"};
const std::vector<std::string> DetailHeader = {
    "Connectoid Name", "Start Date",  "Start Time",       "Finish Date",   "Finish Time", "Length",
    "Cost (exc.)",     "Cost (inc.)", "Data Transferred", "Connect Speed", "Mode"};

// The columns of a list row that an export writes; a missing cell is written empty.
std::vector<std::string> Cells(const typExportRow& row, std::size_t count)
{
    std::vector<std::string> cells(row.begin(),
                                   row.begin() + static_cast<std::ptrdiff_t>(std::min(count, row.size())));
    cells.resize(count);
    return cells;
}

// The export's own mode texts: unlike the list's "ERROR", an unknown mode exports "Error".
std::string_view ExportModeText(std::int32_t mode)
{
    return mode >= 0 && mode < 6 ? CallLogModeText(mode) : std::string_view("Error");
}

std::string SystemMessage(const std::error_code& code)
{
    return code.message();
}

} // namespace

void AppendExportField(std::string& file, std::string_view utf8)
{
    file += '"';
    // Most texts are plain ASCII without a double quote: they go in as they are.
    bool plain = true;
    for (const char c : utf8)
        if (c == '"' || static_cast<unsigned char>(c) >= 0x80) {
            plain = false;
            break;
        }
    if (plain) {
        file += utf8;
    } else {
        for (const char c : Utf8ToCp1252(utf8)) {
            if (c == '"')
                file += '"';
            file += c;
        }
    }
    file += '"';
}

void AppendExportLine(std::string& file, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            file += ',';
        AppendExportField(file, fields[i]);
    }
    file += "\r\n";
}

std::string UsageExportText(const std::vector<typExportRow>& rows)
{
    std::string file;
    AppendExportLine(file, UsageHeader);
    for (const auto& row : rows) {
        // The separator row of asterisks; a row with an empty caption is written.
        if (!row.empty() && !row[0].empty() && row[0][0] == '*')
            continue;
        AppendExportLine(file, Cells(row, UsageHeader.size()));
    }
    return file;
}

std::string ProjectionsExportText(const std::vector<typExportRow>& rows)
{
    std::string file;
    AppendExportLine(file, ProjectionsHeader);
    for (const auto& row : rows)
        AppendExportLine(file, Cells(row, ProjectionsHeader.size()));
    return file;
}

std::optional<std::string> DetailExportText(const std::string& logFile, const std::string& filter,
                                            const std::vector<std::string>& dialUpEntries)
{
    std::error_code ec;
    if (!fs::exists(logFile, ec) && !ec)
        return std::nullopt;

    const TCallLogStatistics names(filter, dialUpEntries, 0);
    const bool all = filter == AllConnectoids;
    // Stored name -> its first field as the file holds it, or nothing when the filter hides
    // the name; a log holds few distinct names, so each is mapped once.
    std::unordered_map<std::string, std::optional<std::string>> firstFields;

    std::string file;
    // About 125 bytes a line: room for all of them at once.
    const auto size = fs::file_size(logFile, ec);
    if (!ec)
        file.reserve(static_cast<std::size_t>(size / typCallLogInformation::RecordSize) * 128 + 256);
    AppendExportLine(file, DetailHeader);
    ForEachCallRecord(logFile, [&](std::size_t, const typCallLogInformation& record) {
        if (record.Deleted)
            return;
        auto it = firstFields.find(record.Connectoid_Name);
        if (it == firstFields.end()) {
            const std::string name = names.MapConnectoidName(record.Connectoid_Name);
            std::optional<std::string> field;
            if (all || name == filter) {
                field.emplace();
                AppendExportField(*field, name);
            }
            it = firstFields.emplace(record.Connectoid_Name, std::move(field)).first;
        }
        if (!it->second)
            return;
        // The stored values as the program's formats write them: dates "dd/MM/yy", times
        // "hh:mm:ss", the length as days:hh:mm:ss, money as plain float text.
        file += *it->second;
        for (const std::string& text :
             {DateToStr(record.Start), TimeToStr(record.Start), DateToStr(record.Finish),
              TimeToStr(record.Finish), FormatDuration(record.Finish - record.Start),
              FloatToStr(record.Cost_Excluding_Discount), FloatToStr(record.Cost_Including_Discount),
              std::to_string(record.Data_Transferred), // unsigned, whole
              record.Connect_Speed == 0 ? std::string("Unknown") : IntToStr(record.Connect_Speed),
              std::string(ExportModeText(record.Mode))}) {
            file += ',';
            AppendExportField(file, text);
        }
        file += "\r\n";
    });
    return file;
}

bool WriteExportFile(const std::string& path, const std::string& bytes, std::string& error)
{
    if (path.empty()) {
        error = "No file name was given.";
        return false;
    }
    std::error_code ec;
    fs::path target(path);
    // Replacing a link would put the export in the link's place: write the file it names.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        target = fs::weakly_canonical(target, ec);
        if (ec) {
            error = SystemMessage(ec);
            return false;
        }
    }
    // (A name that does not exist yet is what an export usually gets.)
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        error = target.string() + " is not a file.";
        return false;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) {
        error = "The folder " + folder.string() + " does not exist.";
        return false;
    }
    // The copy of an earlier export of this file that a kill left behind goes first. (The file
    // is written without a name and linked in, so only a kill just between the link and the
    // rename over an older file leaves one.)
    klom::platform::linux_files::RemoveLeftoverCopies(target.string());
    return klom::platform::services().folders->replaceFile(target.string(), bytes, error);
}
