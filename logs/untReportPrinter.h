#pragma once
// The printer as a text device for the printed reports: the lines of a report in a
// fixed-pitch font, each from the left edge of the printable area, a line wider than it
// continued on the next printed line, a new page when one is full. The job goes to a printer
// queue, or to a PDF file, with the pages chosen, as the print dialog (platform dialogs
// service) leaves it.
#include <string>
#include <vector>

class QPagedPaintDevice;

class TReportPrinter {
public:
    // Offers the print dialog and prints lines at points in "Courier New" (the desktop's
    // fixed-pitch font where that is missing). With no printer installed the user is told so
    // and the dialog opens on a PDF file named after documentName in the desktop folder.
    // Cancel prints nothing. A job that cannot be printed is reported in an error message.
    // True when the job was printed.
    static bool Print(const std::vector<std::string>& lines, double points, const std::string& documentName);

    // Prints lines onto device, whose paper is already set: the margins are made small
    // enough that the widest line fits the paper's width when it can. fromPage and toPage
    // (from 1) print those pages of the report alone, as they fall on this paper; 0 prints
    // every page. False with the reason in error when the device cannot start the job or a
    // page, or when the report has no page in the range (then no job is started).
    static bool Render(QPagedPaintDevice& device, const std::vector<std::string>& lines, double points,
                       std::string& error, int fromPage = 0, int toPage = 0);

    // The report printed into a PDF file at path, written beside it and renamed into place
    // when whole, so that a failed job leaves no partial file.
    static bool RenderToPdf(const std::string& path, const std::vector<std::string>& lines, double points,
                            const std::string& documentName, double paperWidthMm, double paperHeightMm,
                            bool landscape, std::string& error, int fromPage = 0, int toPage = 0);
};
