/*
 * Shows the program's messages, choosers and print dialog modally and turns each answer into plain
 * values. Strings are converted from UTF-8 to QString on the way in and back on the way out, and a
 * cancelled chooser gives nullopt. Each call blocks in a nested event loop until the user answers,
 * so timers and other events still run meanwhile. The save chooser repeats until it has an
 * acceptable path or is cancelled, and the print dialog carries its settings through a QPrinter in
 * both directions.
 */
#include "platform/qt/QtDialogs.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace klom::qt {

namespace {

// Every message box is also logged (off unless QT_LOGGING_RULES="klom.dialogs.info=true"), so
// a session without a screen can tell what the program said.
Q_LOGGING_CATEGORY(lcDialogs, "klom.dialogs", QtWarningMsg)

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The program's windows stay on top of everything, so its boxes must too.
QWidget* DialogParent()
{
    // Null when no modal window is open, which leaves the new dialog without a parent. Otherwise a
    // box raised from within a dialog belongs to that dialog.
    return QApplication::activeModalWidget();
}

} // namespace

QString MessageDisplayText(const std::string& text)
{
    QString shown = Q(text);
    shown.replace(QStringLiteral("\n\r\n\r"), QStringLiteral("\n\n"));
    // A lone carriage return is not turned into a line break: "a\rb" shows as "ab", while "a\r\nb"
    // keeps its line feed.
    shown.remove(QLatin1Char('\r'));
    return shown;
}

// Only a Confirmation can return false. The other kinds have a single OK button and return true
// however the box was closed.
bool QtDialogs::message(platform::MessageKind kind, const std::string& text, const std::string& caption)
{
    qCInfo(lcDialogs).noquote() << MessageDisplayText(text);
    QMessageBox box(DialogParent());
    box.setWindowTitle(Q(caption));
    box.setText(MessageDisplayText(text));
    // Without this Qt guesses the format, and a text that looks like HTML would be rendered as
    // markup instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (kind) {
    case platform::MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case platform::MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case platform::MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case platform::MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (kind == platform::MessageKind::Confirmation) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape or closing the window therefore counts as No, while Enter takes the default, Yes.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return true;
}

std::optional<std::string> QtDialogs::inputBox(const std::string& caption, const std::string& prompt,
                                               const std::string& initial)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(DialogParent(), Q(caption), Q(prompt), QLineEdit::Normal, Q(initial), &ok);
    // The flag tells cancelling from confirming an empty field: the latter returns an empty
    // string, not nullopt.
    if (!ok)
        return std::nullopt;
    return text.toStdString();
}

namespace {

// A chooser's answer: nullopt when it was cancelled (Qt answers an empty name).
std::optional<std::string> Chosen(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

} // namespace

// The filter goes to Qt unchanged, so it must follow Qt's syntax, with ";;" between entries. The
// initial value may be a folder or a full file path, whose name is then preselected.
std::optional<std::string> QtDialogs::openFileName(const std::string& caption, const std::string& filter,
                                                   const std::string& initial)
{
    return Chosen(QFileDialog::getOpenFileName(DialogParent(), Q(caption), Q(initial), Q(filter)));
}

std::optional<std::string> QtDialogs::saveFileName(const std::string& caption, const std::string& filter,
                                                   const std::string& initial)
{
    return Chosen(QFileDialog::getSaveFileName(DialogParent(), Q(caption), Q(initial), Q(filter)));
}

std::optional<std::string> QtDialogs::folderName(const std::string& caption, const std::string& initial)
{
    return Chosen(QFileDialog::getExistingDirectory(DialogParent(), Q(caption), Q(initial)));
}

// Splits the value into bytes and joins them again the same way: 0xFF8000 starts the chooser at
// red 0, green 128, blue 255. Bits above the low 24 are ignored and come back as zero.
std::optional<unsigned> QtDialogs::colour(unsigned initial)
{
    // A Windows colour value holds red in the low byte, blue in the third.
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, DialogParent());
    if (!chosen.isValid())
        return std::nullopt;
    return static_cast<unsigned>(chosen.red()) | (static_cast<unsigned>(chosen.green()) << 8) |
           (static_cast<unsigned>(chosen.blue()) << 16);
}

std::string WithDefaultSuffix(const std::string& path, const std::string& suffix)
{
    // Only a dot after the last slash belongs to the file name. With suffix "txt", "/a.b/report"
    // becomes "/a.b/report.txt", while "/a.b/report.log" is returned unchanged. A leading dot
    // counts too, so "/a.b/.notes" gets no suffix.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (suffix.empty() || (dot != std::string::npos && (slash == std::string::npos || dot > slash)))
        return path;
    return path + "." + suffix;
}

// Returns a path only; the file itself is neither created nor opened here.
std::optional<std::string> QtDialogs::saveFile(const platform::SaveFileRequest& request)
{
    QFileDialog dialog(DialogParent(), Q(request.caption), Q(request.folder), Q(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(Q(request.defaultSuffix));
    dialog.selectFile(Q(request.fileName));
    // The same dialog object is shown again after a missing folder or a declined replacement, so
    // the user goes on from the earlier choice rather than from the request's values.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().first();
        // Does nothing when the name already has its extension, whether typed or added by Qt; the
        // comparison with the chosen name below then finds no difference and no second question is
        // asked.
        const std::string path = WithDefaultSuffix(chosen.toStdString(), request.defaultSuffix);
        const QFileInfo info(Q(path));
        if (!info.absoluteDir().exists()) {
            QMessageBox::warning(&dialog, Q(request.caption),
                                 QStringLiteral("The folder %1 does not exist.").arg(info.absolutePath()));
            continue;
        }
        // A suffix added after the chooser asked about the name the user typed: ask about
        // the file that will be replaced.
        if (Q(path) != chosen && info.exists() &&
            QMessageBox::question(
                &dialog, Q(request.caption),
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(info.fileName())) !=
                QMessageBox::Yes)
            continue;
        return path;
    }
}

// Loads the initial target into a QPrinter, lets the dialog edit that printer, then reads the
// result back into a new target. Nothing is printed here.
std::optional<platform::PrintTarget> QtDialogs::printDialog(const std::string& caption,
                                                            const platform::PrintTarget& initial)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!initial.printerName.empty())
        printer.setPrinterName(Q(initial.printerName));
    // An output file takes precedence over a printer name, since the PDF format makes the printer
    // write to that file.
    if (!initial.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(initial.outputFile));
    }
    printer.setDocName(Q(initial.documentName));
    // A count of 0 or less is raised to 1.
    printer.setCopyCount(std::max(1, initial.copies));
    // Unless both measurements are positive, the printer's own page size stays in force.
    if (initial.paperWidthMm > 0 && initial.paperHeightMm > 0)
        printer.setPageSize(
            QPageSize(QSizeF(initial.paperWidthMm, initial.paperHeightMm), QPageSize::Millimeter));
    printer.setPageOrientation(initial.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    QPrintDialog dialog(&printer, DialogParent());
    dialog.setWindowTitle(Q(caption));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A range of pages ("Pages from ... to"), which the program prints itself; no selection or
    // current page. The print server's own page list is not offered: the job is printed
    // afresh on the chosen printer, without the options the dialog would give the server.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // These are object names inside Qt's own dialog. Where one is not found, findChild gives null
    // and nothing is hidden.
    for (const char* serverRange : {"pagesRadioButton", "pagesLineEdit"})
        if (auto* widget = dialog.findChild<QWidget*>(QLatin1String(serverRange)))
            widget->hide();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;

    platform::PrintTarget chosen;
    chosen.documentName = initial.documentName;
    // Just one of the two destinations is filled in, so a target with an output file carries no
    // printer name.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        chosen.outputFile = printer.outputFileName().toStdString();
    else
        chosen.printerName = printer.printerName().toStdString();
    chosen.copies = printer.copyCount();
    const QPageLayout layout = printer.pageLayout();
    // The paper size is independent of the orientation: A4 landscape comes back as 210 by 297 with
    // the landscape flag set, the same form in which the initial target is applied above.
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    chosen.paperWidthMm = paper.width();
    chosen.paperHeightMm = paper.height();
    chosen.landscape = layout.orientation() == QPageLayout::Landscape;
    // The page fields are set only for an explicit range, and otherwise keep the defaults of
    // PrintTarget. A reversed range shrinks to its first page: from 5 to 3 becomes 5 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        chosen.fromPage = printer.fromPage();
        chosen.toPage = std::max(printer.fromPage(), printer.toPage());
    }
    return chosen;
}

} // namespace klom::qt
