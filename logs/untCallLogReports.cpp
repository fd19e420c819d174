/*
 * Turns list rows into fixed-width lines and breaks finished lines into pages. HeaderLine and
 * RowLine walk the same column table, which keeps captions and values aligned. ReportPages drops
 * trailing blanks and wraps by characters, and PrintedLength measures a line after the same
 * trimming, so its result can be compared with the characters that fit on a printed line. No state
 * is kept between calls.
 */
#include "untCallLogReports.h"

#include "untCodepage.h"
#include "untText.h"

#include <algorithm>

namespace {

struct ReportColumn {
    const char* caption;
    int width;
};

// Column order must match the cell order of the list rows, which are paired with it by position.
// The widths add up to 80 characters here and to 88 for the statistics report.
const ReportColumn UsageColumns[] = {{"Usage", 30}, {"Time", 18}, {"Cost", 14}, {"Data Transferred", 18}};
const ReportColumn StatisticsColumns[] = {
    {"Projection", 20}, {"Time", 18}, {"Cost (exc)", 14}, {"Cost (inc)", 18}, {"Data Transferred", 18}};
const ReportColumn DetailColumns[] = {
    {"Connectoid Name", 25}, {"Start Date", 13},  {"Start Time", 13},  {"Finish Time", 13},
    {"Length", 15},          {"Cost (exc.)", 15}, {"Cost (inc.)", 15}, {"Data Transferred", 20},
    {"Connect Speed", 15},   {"Mode", 8}};

template <std::size_t N> std::string HeaderLine(const ReportColumn (&columns)[N])
{
    std::string line;
    for (const auto& column : columns)
        line += PadText(column.caption, column.width, true);
    return line;
}

template <std::size_t N> std::string RowLine(const ReportColumn (&columns)[N], const typReportRow& row)
{
    std::string line;
    // A row with too few cells is filled up with blank columns, and cells beyond the table are
    // ignored.
    for (std::size_t i = 0; i < N; ++i)
        line += PadText(i < row.size() ? row[i] : std::string(), columns[i].width, true);
    return line;
}

// The byte length of the first n characters of a UTF-8 text.
std::size_t BytesOfChars(std::string_view text, std::size_t n)
{
    std::size_t bytes = 0;
    for (std::size_t count = 0; bytes < text.size() && count < n; ++count) {
        ++bytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with its
        // first byte: one character stored in two bytes gives 2 for n = 1.
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    return bytes;
}

std::string_view Trimmed(std::string_view line)
{
    const std::size_t end = line.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

} // namespace

std::vector<std::string> UsageReportLines(const std::vector<typReportRow>& rows)
{
    std::vector<std::string> lines{HeaderLine(UsageColumns)};
    // The order of the tests matters: the first character is read only once the row and its
    // caption are known not to be empty. Rows without a caption are kept.
    for (const auto& row : rows)
        if (row.empty() || row[0].empty() || row[0][0] != '*')
            lines.push_back(RowLine(UsageColumns, row));
    return lines;
}

std::vector<std::string> StatisticsReportLines(const std::vector<typReportRow>& rows)
{
    std::vector<std::string> lines{HeaderLine(StatisticsColumns)};
    for (const auto& row : rows)
        lines.push_back(RowLine(StatisticsColumns, row));
    return lines;
}

std::string DetailReportHeader()
{
    return HeaderLine(DetailColumns);
}

std::string DetailReportLine(const typDetailReportRow& row)
{
    // The Start column holds the date and the time separated by one blank, so its date and
    // time come back exactly as the list shows them.
    const std::size_t blank = row.Start.find(' ');
    // Without a blank, find gives npos and substr takes the whole text, so "Invalid" lands in the
    // date column and the time stays empty.
    const std::string startDate = row.Start.substr(0, blank);
    const std::string startTime = blank == std::string::npos ? std::string() : row.Start.substr(blank + 1);
    return RowLine(DetailColumns, {row.Connectoid_Name, startDate, startTime, row.Finish, row.Length,
                                   row.Cost_Exc, row.Cost_Inc, row.Data, row.Connect_Speed, row.Mode});
}

std::size_t PrintedLength(std::string_view line)
{
    return Utf8Length(Trimmed(line));
}

std::vector<std::vector<std::string>> ReportPages(const std::vector<std::string>& lines, int charsPerLine,
                                                  int linesPerPage)
{
    // At least 1, because a width of 0 would take no bytes from the line and the loop below would
    // not end.
    const auto width = static_cast<std::size_t>(std::max(charsPerLine, 1));
    const auto height = static_cast<std::size_t>(std::max(linesPerPage, 1));
    std::vector<std::vector<std::string>> pages;
    auto put = [&](std::string_view printed) {
        // A page is opened only when a line needs it, so no empty page follows a full one, and a
        // report without lines has no pages.
        if (pages.empty() || pages.back().size() >= height)
            pages.emplace_back();
        pages.back().emplace_back(printed);
    };
    for (const auto& line : lines) {
        std::string_view rest = Trimmed(line);
        // The body runs once even for an empty line, which keeps blank lines on the page. At width
        // 80, a line of 200 characters prints as 80, 80 and 40.
        do {
            const std::size_t bytes = BytesOfChars(rest, width);
            put(rest.substr(0, bytes));
            rest.remove_prefix(bytes);
        } while (!rest.empty());
    }
    return pages;
}
