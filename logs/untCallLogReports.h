#pragma once
// The texts of the three printed reports of the call log, and how their lines fall onto
// printed pages. A report is a header line of column captions, then one line per list row;
// each column is its text cut or filled with blanks on the right to the column's width, the
// columns following each other without a separator. No title, date or page number.
#include <string>
#include <string_view>
#include <vector>

// The texts of one list row, column by column.
using typReportRow = std::vector<std::string>;

// What the detail report prints of one row of the detail list, as the list shows it.
struct typDetailReportRow {
    std::string Connectoid_Name; // the hidden "Connectoid_Name" column
    std::string Start;           // the "Start" column: date, a blank, time
    std::string Finish;          // the "Finish" column: the time alone
    std::string Length;
    std::string Cost_Exc;
    std::string Cost_Inc;
    std::string Data;
    std::string Connect_Speed; // the hidden "Connect_Speed" column
    std::string Mode;
};

inline constexpr const char* ReportFontName = "Courier New";
inline constexpr double UsageReportPoints = 10.0;
inline constexpr double StatisticsReportPoints = 10.0;
inline constexpr double DetailReportPoints = 6.0;

// Usage report: the rows of the usage list except its separator row (a caption that begins
// with "*"), in columns of 30, 18, 14 and 18.
std::vector<std::string> UsageReportLines(const std::vector<typReportRow>& rows);
// Statistics report: every row of the projections list, in columns of 20, 18, 14, 18, 18.
std::vector<std::string> StatisticsReportLines(const std::vector<typReportRow>& rows);
// Detail report: the header line, then each row in columns of 25, 13, 13, 13, 15, 15, 15, 20,
// 15 and 8 (152 characters; there is no finish date column).
std::string DetailReportHeader();
std::string DetailReportLine(const typDetailReportRow& row);

// The printed lines of a report on pages of linesPerPage lines of charsPerLine characters:
// blanks at a line's end are left off (the padding of the last columns would otherwise wrap
// into empty printed lines), a longer line continues on the next printed line, and a page
// that is full starts the next. An empty report line stays one empty printed line. Characters
// are counted, never bytes, so a name is never cut inside a character.
std::vector<std::vector<std::string>> ReportPages(const std::vector<std::string>& lines, int charsPerLine,
                                                  int linesPerPage);
// The characters of a report line once its trailing blanks are left off.
std::size_t PrintedLength(std::string_view line);
