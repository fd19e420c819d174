/*
 * Carries out the print and export commands by joining the lists, the report and export texts, and
 * the platform's dialogs. An export asks for the file first, then makes the text and writes it,
 * and reports a failure in a message. A print asks for confirmation first, then builds its lines
 * and hands them to TReportPrinter. The usage and projection commands work from the cell texts of
 * their lists, the detail report from the model, and the detail export from the log file itself.
 * The dialogs and folders services must be in place before a command runs.
 */
#include "untCallLogOutput.h"

#include "untCallLogExport.h"
#include "untCallLogModel.h"
#include "untCallLogReports.h"
#include "untCallLogStats.h"
#include "untReportPrinter.h"

#include "untServices.h"

#include "platform/Services.h"

#include <QApplication>
#include <QTreeWidget>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

using klom::platform::MessageKind;

klom::platform::IDialogs& Dialogs()
{
    return *klom::platform::services().dialogs;
}

std::string CallLogFile()
{
    return klom::platform::services().folders->programFolder() + "Logs/log.bin";
}

bool CallLogExists()
{
    std::error_code ignored;
    // The overload with an error code does not throw for a file system error, and a check that
    // fails counts as no log.
    return std::filesystem::exists(CallLogFile(), ignored);
}

// Every row of a list, cell by cell, as it shows them.
std::vector<std::vector<std::string>> ListRows(const QTreeWidget& list)
{
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<std::size_t>(list.topLevelItemCount()));
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        std::vector<std::string> cells;
        for (int c = 0; c < list.columnCount(); ++c)
            cells.push_back(item->text(c).toStdString());
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<std::string> DialUpEntries()
{
    typConnectoidList list;
    GetConnectoidList(false, list);
    std::vector<std::string> names;
    for (const auto& name : list.Names)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// The save chooser as the exports share it; nullopt when cancelled.
std::optional<std::string> ChooseExportFile(std::string_view fileName)
{
    klom::platform::SaveFileRequest request;
    request.caption = "Save As";
    request.filter = "Text Files (*.txt)";
    request.folder = GetDesktopFolder();
    request.fileName = std::string(fileName);
    request.defaultSuffix = "txt";
    return Dialogs().saveFile(request);
}

// Shows the wait cursor for the life of the object. Qt stacks override cursors, so each push needs
// exactly one restore: the destructor gives it on early returns and exceptions too, and a copy
// would restore twice.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Asks for the file, makes its text and writes it; make answers nullopt when there is
// nothing to export (no call log), and then no file is made.
void Export(std::string_view fileName, const std::function<std::optional<std::string>()>& make)
{
    // Asking first means that a cancelled chooser costs nothing: make is not called and no log is
    // read.
    const auto path = ChooseExportFile(fileName);
    if (!path)
        return;
    std::string error;
    bool written = false;
    {
        // The enclosing block ends before the error message, so the normal cursor is back when the
        // user has to answer it.
        WaitCursor wait;
        // An exception while making or writing the text leaves written false, so it ends in the
        // same message as a failed write.
        try {
            const auto bytes = make();
            if (!bytes)
                return;
            written = WriteExportFile(*path, *bytes, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!written)
        Dialogs().message(MessageKind::Error,
                          "The export could not be written to " + *path + "." + ParagraphBreak + error);
}

void PrintLines(const std::vector<std::string>& lines, double points, const std::string& documentName)
{
    TReportPrinter::Print(lines, points, documentName);
}

} // namespace

void TCallLogOutput::ExportUsage(const QTreeWidget& statistics)
{
    // The rows are copied before the chooser opens. The lambda may hold them by reference because
    // Export calls it before returning.
    const auto rows = ListRows(statistics);
    Export(UsageExportName, [&rows] { return std::optional<std::string>(UsageExportText(rows)); });
}

void TCallLogOutput::ExportProjections(const QTreeWidget& projections)
{
    const auto rows = ListRows(projections);
    Export(ProjectionsExportName,
           [&rows] { return std::optional<std::string>(ProjectionsExportText(rows)); });
}

void TCallLogOutput::ExportDetail(const std::string& filter)
{
    // The log and the connectoid list are read inside the lambda, thus only after a file was
    // chosen.
    Export(DetailExportName, [&filter] { return DetailExportText(CallLogFile(), filter, DialUpEntries()); });
}

void TCallLogOutput::PrintUsage(const QTreeWidget& statistics)
{
    if (!Dialogs().message(MessageKind::Confirmation, "Are you sure you want to print the usage report?"))
        return;
    PrintLines(UsageReportLines(ListRows(statistics)), UsageReportPoints, "klom usage report");
}

void TCallLogOutput::PrintStatistics(const QTreeWidget& projections)
{
    if (!Dialogs().message(MessageKind::Confirmation,
                           "Are you sure you want to print the statistics report?"))
        return;
    PrintLines(StatisticsReportLines(ListRows(projections)), StatisticsReportPoints,
               "klom statistics report");
}

void TCallLogOutput::PrintDetail(const TCallLogModel& detail)
{
    if (!Dialogs().message(MessageKind::Confirmation, "Are you sure you want to print the detail report?"))
        return;
    // The lines come from the model, yet they are printed only while the log file exists;
    // otherwise the command ends without a message.
    if (!CallLogExists())
        return;
    std::vector<std::string> lines;
    {
        WaitCursor wait;
        // One more than the rows, for the header line.
        lines.reserve(static_cast<std::size_t>(detail.rowCount()) + 1);
        lines.push_back(DetailReportHeader());
        // Text takes list positions, so the report follows the list's current sort order.
        for (int row = 0; row < detail.rowCount(); ++row) {
            typDetailReportRow r;
            r.Connectoid_Name = detail.Text(row, TCallLogModel::colConnectoidName);
            r.Start = detail.Text(row, TCallLogModel::colStart);
            r.Finish = detail.Text(row, TCallLogModel::colFinish);
            r.Length = detail.Text(row, TCallLogModel::colLength);
            r.Cost_Exc = detail.Text(row, TCallLogModel::colCostExc);
            r.Cost_Inc = detail.Text(row, TCallLogModel::colCostInc);
            r.Data = detail.Text(row, TCallLogModel::colData);
            r.Connect_Speed = detail.Text(row, TCallLogModel::colConnectSpeed);
            r.Mode = detail.Text(row, TCallLogModel::colMode);
            lines.push_back(DetailReportLine(r));
        }
    }
    // Printing starts after the block, when the normal cursor is back.
    PrintLines(lines, DetailReportPoints, "klom detail report");
}
