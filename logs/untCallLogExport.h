#pragma once
// The three exports of the call log to comma-separated text files: a header line, then one
// line per row; every field in double quotes, a comma between fields, CR LF after every line,
// the texts as Windows-1252 bytes. Usage and Projections copy the texts that the statistics
// lists show; Detail reads "Logs/log.bin" again and writes the stored values of each record
// that the connectoid filter passes, in the file's order whatever the list's sort.
#include "untRecords.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts of one list row, column by column.
using typExportRow = std::vector<std::string>;

// The file names that the save chooser proposes (it adds ".txt").
inline constexpr std::string_view UsageExportName = "klom export usage";
inline constexpr std::string_view ProjectionsExportName = "klom export projections";
inline constexpr std::string_view DetailExportName = "klom export detail";

// Appends one field: a double quote, the text, a double quote. A double quote inside the text
// is doubled, so that a reader of the file finds the field's end.
void AppendExportField(std::string& file, std::string_view utf8);
// Appends one line: its fields separated by commas, then CR LF.
void AppendExportLine(std::string& file, const std::vector<std::string>& fields);

// The whole file of the usage export: the header, then the rows of the usage list except
// its separator row (a caption that begins with "*").
std::string UsageExportText(const std::vector<typExportRow>& rows);
// The whole file of the projections export: the header, then every row.
std::string ProjectionsExportText(const std::vector<typExportRow>& rows);

// The whole file of the detail export of logFile for filter ("All" or a connectoid name of at
// most 20 characters) with the current dial-up entries (empty when they could not be listed);
// nullopt when there is no call log. EInOutError when the log cannot be read.
std::optional<std::string> DetailExportText(const std::string& logFile, const std::string& filter,
                                            const std::vector<std::string>& dialUpEntries);

// Puts bytes in place of the file at path in one step (an unnamed temporary file in its folder,
// linked in when whole), so that a failed or killed export leaves no partial file and an older
// file whole; a copy that an earlier export killed half-way left beside the file is removed. A
// link is followed to its file. False, with the reason in error, when the folder does not exist, when
// path names a folder, a pipe or a device, or when writing fails.
bool WriteExportFile(const std::string& path, const std::string& bytes, std::string& error);
