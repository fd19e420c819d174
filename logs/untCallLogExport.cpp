#include "untCallLogExport.h"

#include "untCallLogStats.h"
#include "untCodepage.h"
#include "untLogFiles.h"
#include "untText.h"

#include "platform/Services.h"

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

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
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
    // Most texts are plain ASCII; only the others need the code page's conversion.
    std::string converted;
    std::string_view bytes = utf8;
    if (!IsAscii(utf8)) {
        converted = Utf8ToCp1252(utf8);
        bytes = converted;
    }
    file += '"';
    for (const char c : bytes) {
        if (c == '"')
            file += '"';
        file += c;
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

std::vector<std::string> DetailExportFields(const typCallLogInformation& record, const std::string& name)
{
    return {name,
            DateToStr(record.Start),
            TimeToStr(record.Start),
            DateToStr(record.Finish),
            TimeToStr(record.Finish),
            FormatDuration(record.Finish - record.Start),
            FloatToStr(record.Cost_Excluding_Discount),
            FloatToStr(record.Cost_Including_Discount),
            IntToStr(record.Data_Transferred),
            record.Connect_Speed == 0 ? std::string("Unknown") : IntToStr(record.Connect_Speed),
            std::string(ExportModeText(record.Mode))};
}

std::optional<std::string> DetailExportText(const std::string& logFile, const std::string& filter,
                                            const std::vector<std::string>& dialUpEntries)
{
    std::error_code ec;
    if (!fs::exists(logFile, ec) && !ec)
        return std::nullopt;

    const TCallLogStatistics names(filter, dialUpEntries, 0);
    const bool all = filter == AllConnectoids;
    // Stored name -> the name it is exported under, or nothing when the filter hides it; a log
    // holds few distinct names, so each is mapped once.
    std::unordered_map<std::string, std::optional<std::string>> mapped;

    std::string file;
    AppendExportLine(file, DetailHeader);
    std::vector<std::string> fields;
    ForEachCallRecord(logFile, [&](std::size_t, const typCallLogInformation& record) {
        if (record.Deleted)
            return;
        auto it = mapped.find(record.Connectoid_Name);
        if (it == mapped.end()) {
            std::string name = names.MapConnectoidName(record.Connectoid_Name);
            std::optional<std::string> shown;
            if (all || name == filter)
                shown = std::move(name);
            it = mapped.emplace(record.Connectoid_Name, std::move(shown)).first;
        }
        if (!it->second)
            return;
        fields = DetailExportFields(record, *it->second);
        AppendExportLine(file, fields);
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
    return klom::platform::services().folders->replaceFile(target.string(), bytes, error);
}
