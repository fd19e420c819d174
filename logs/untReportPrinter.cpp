#include "untReportPrinter.h"

#include "untCallLogReports.h"
#include "untServices.h"

#include "platform/Services.h"

#include <QCursor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// At most half an inch beside the lines and above and below them; less at the sides when the
// widest line needs the room.
constexpr double MaxSideMargin = 36.0;
// In points, like the side margin, and used for the bottom edge too.
constexpr double TopMargin = 36.0;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The style hint and the fixed pitch steer font matching to another monospaced face when the named
// one is missing. Kerning is off so that characters keep one width, which Render relies on when it
// takes the width of an M for all of them.
QFont ReportFont(double points)
{
    QFont font(QString::fromLatin1(ReportFontName));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setKerning(false);
    font.setPointSizeF(points);
    return font;
}

// Letter only where the system locale measures in US units; QLocale's separate British imperial
// system gets A4, as the metric one does.
QPageSize DefaultPaper()
{
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                        : QPageSize::A4);
}

// A width or height of zero or less keeps the page size the device already has; the orientation is
// set in either case.
void SetPaper(QPagedPaintDevice& device, double widthMm, double heightMm, bool landscape)
{
    if (widthMm > 0 && heightMm > 0)
        device.setPageSize(QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter));
    device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// An empty folder gives the bare name, a relative path, instead of a file at the root.
std::string JoinPath(std::string folder, const std::string& name)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + name;
}

// The print dialog refuses a file in a folder that does not exist, and a desktop folder is
// not there on every system: the file then goes to the nearest folder above it that is.
std::string ExistingFolderOf(const std::string& folder)
{
    std::filesystem::path path(folder);
    // With an error code, a folder that cannot be examined counts as missing instead of throwing.
    std::error_code error;
    while (!path.empty() && !std::filesystem::is_directory(path, error)) {
        const std::filesystem::path parent = path.parent_path();
        // The parent of the root is the root itself; without this check the loop would not end
        // there.
        if (parent == path)
            break;
        path = parent;
    }
    // A relative folder of which no part exists shrinks to an empty path and is then returned as
    // given. With only /home/a present, /home/a/Desktop becomes /home/a.
    return path.empty() ? folder : path.string();
}

} // namespace

bool TReportPrinter::Render(QPagedPaintDevice& device, const std::vector<std::string>& lines, double points,
                            std::string& error, int fromPage, int toPage)
{
    const QFont font = ReportFont(points);
    std::size_t widest = 0;
    for (const auto& line : lines)
        widest = std::max(widest, PrintedLength(line));

    // Margins that leave the widest line its room where the paper is wide enough.
    {
        const QFontMetricsF metrics(font, &device);
        const double charPoints = metrics.horizontalAdvance(QLatin1Char('M')) * 72.0 / device.logicalDpiX();
        QPageLayout layout = device.pageLayout();
        layout.setUnits(QPageLayout::Point);
        const double paper = layout.fullRectPoints().width();
        const double side =
            std::clamp((paper - static_cast<double>(widest) * charPoints) / 2.0 - 1.0, 0.0, MaxSideMargin);
        // A printer cannot print closer to the edge than its least margins.
        const QMarginsF least = layout.minimumMargins();
        device.setPageMargins(QMarginsF(std::max(side, least.left()), std::max(TopMargin, least.top()),
                                        std::max(side, least.right()), std::max(TopMargin, least.bottom())),
                              QPageLayout::Point);
    }

    // The pages as they fall on this paper, then the ones chosen; known before the job starts,
    // so that a range beyond the report starts none.
    const QFontMetricsF metrics(font, &device);
    const double advance = metrics.horizontalAdvance(QLatin1Char('M'));
    const double spacing = metrics.lineSpacing();
    const int charsPerLine = static_cast<int>(std::floor(device.width() / advance + 1e-6));
    const int linesPerPage = static_cast<int>(std::floor(device.height() / spacing + 1e-6));
    const auto pages = ReportPages(lines, charsPerLine, linesPerPage);
    std::size_t first = 0;
    std::size_t last = pages.size();
    if (fromPage > 0) {
        first = static_cast<std::size_t>(fromPage) - 1;
        last = std::min(last, static_cast<std::size_t>(std::max(fromPage, toPage)));
        if (first >= pages.size()) {
            error = "The report has " + std::to_string(pages.size()) +
                    (pages.size() == 1 ? " page" : " pages") + ": there is no page " +
                    std::to_string(fromPage) + " to print.";
            return false;
        }
    }

    QPainter painter;
    if (!painter.begin(&device)) {
        error = "The printer could not start the job.";
        return false;
    }
    painter.setFont(font);
    for (std::size_t p = first; p < last; ++p) {
        if (p > first && !device.newPage()) {
            error = "The printer could not start page " + std::to_string(p + 1) + ".";
            painter.end();
            return false;
        }
        double baseline = metrics.ascent();
        for (const auto& line : pages[p]) {
            if (!line.empty())
                painter.drawText(QPointF(0.0, baseline), Q(line));
            baseline += spacing;
        }
    }
    if (!painter.end()) {
        error = "The printer could not finish the job.";
        return false;
    }
    return true;
}

bool TReportPrinter::RenderToPdf(const std::string& path, const std::vector<std::string>& lines,
                                 double points, const std::string& documentName, double paperWidthMm,
                                 double paperHeightMm, bool landscape, std::string& error, int fromPage,
                                 int toPage)
{
    const QFileInfo info(Q(path));
    if (info.exists() && !info.isFile()) {
        error = path + " is not a file.";
        return false;
    }
    QSaveFile file(Q(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = "Cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    bool printed = false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(Q(documentName));
        writer.setCreator(QStringLiteral("KLOM"));
        writer.setResolution(1200);
        writer.setPageSize(DefaultPaper());
        SetPaper(writer, paperWidthMm, paperHeightMm, landscape);
        printed = Render(writer, lines, points, error, fromPage, toPage);
    }
    if (!printed) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = "Cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

bool TReportPrinter::Print(const std::vector<std::string>& lines, double points,
                           const std::string& documentName)
{
    using klom::platform::MessageKind;
    auto& dialogs = *klom::platform::services().dialogs;

    klom::platform::PrintTarget initial;
    initial.documentName = documentName;
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty()) {
        dialogs.message(MessageKind::Information, std::string("No printer is installed.") + ParagraphBreak +
                                                      "The report can be printed to a PDF file instead.");
        initial.outputFile = JoinPath(ExistingFolderOf(GetDesktopFolder()), documentName + ".pdf");
    } else {
        const QString fallback = QPrinterInfo::defaultPrinterName();
        initial.printerName = (fallback.isEmpty() ? printers.first() : fallback).toStdString();
    }

    const auto target = dialogs.printDialog("Print", initial);
    if (!target)
        return false;

    std::string error;
    bool printed = false;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (!target->outputFile.empty()) {
        printed =
            RenderToPdf(target->outputFile, lines, points, documentName, target->paperWidthMm,
                        target->paperHeightMm, target->landscape, error, target->fromPage, target->toPage);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(Q(target->printerName));
        if (!printer.isValid() || printer.printerName() != Q(target->printerName)) {
            error = "The printer " + target->printerName + " is not available.";
        } else {
            printer.setDocName(Q(documentName));
            printer.setCopyCount(std::max(1, target->copies));
            SetPaper(printer, target->paperWidthMm, target->paperHeightMm, target->landscape);
            printed = Render(printer, lines, points, error, target->fromPage, target->toPage);
        }
    }
    QGuiApplication::restoreOverrideCursor();
    if (!printed)
        dialogs.message(MessageKind::Error,
                        "The report could not be printed." + std::string(ParagraphBreak) + error);
    return printed;
}
