// The call log's detail export and detail report on large logs, from the menu command to the
// finished file: the export of EXPORT records (default 1,000,000) to a text file, and the
// detail report of REPORT records (default 10,000) printed into a PDF file. Prints the times,
// the file sizes and the pages.
// Usage: bench_logs_export [EXPORT [REPORT]]
#include "BenchCallLog.h"
#include "untLogGUI.h"

#include "KlomTestEnv.h"
#include "untCallLogExport.h"
#include "untLogFiles.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

template <typename F> double Ms(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::size_t PdfPages(const std::string& pdf)
{
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t pages = 0;
    for (std::size_t at = 0; (at = bytes.find("/Type /Page\n", at)) != std::string::npos; ++at)
        ++pages;
    return pages;
}

} // namespace

int main(int argc, char** argv)
try {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::uint32_t exportRecords =
        argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1'000'000;
    const std::uint32_t reportRecords =
        argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 10'000;

    klom::test::KlomTestEnv env;
    // No printer: the report goes to the PDF file that the print dialog is told to choose.
    setenv("CUPS_SERVER", (env.root / "no-cups.sock").c_str(), 1);
    env.dialUp.entries = std::vector<std::string>{"ISP One", "ISP Two"};
    const std::string log = env.programFolder() + "Logs/log.bin";
    std::filesystem::create_directories(env.programFolder() + "Logs");

    // The export: the save chooser answers at once; the time runs from the command to the
    // file renamed into place.
    WriteBenchCallLog(log, exportRecords);
    {
        TfrmLogGUI window;
        const std::string text = (env.root / "export.txt").string();
        env.dialogs.expectSaveFile(text);
        const double ms = Ms([&] { window.mnuExportDetail->trigger(); });
        std::printf("detail export   %9u records  %8.1f MB  %8.0f ms\n", exportRecords,
                    std::filesystem::file_size(text) / 1e6, ms);
        // Its two halves: the text made from the log, and the file written and renamed.
        std::optional<std::string> bytes;
        const double made = Ms([&] { bytes = DetailExportText(log, "All", {"ISP One", "ISP Two"}); });
        std::string error;
        const double written = Ms([&] { WriteExportFile(text, *bytes, error); });
        std::printf("  text made %.0f ms, file written %.0f ms\n", made, written);
    }

    WriteBenchCallLog(log, reportRecords);
    {
        TfrmLogGUI window;
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        const std::string pdf = (env.root / "report.pdf").string();
        klom::platform::PrintTarget target;
        target.outputFile = pdf;
        env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, "detail report", true);
        env.dialogs.expectMessage(klom::platform::MessageKind::Information, "No printer");
        env.dialogs.expectPrint(target);
        const double ms = Ms([&] { window.mnuPrintDetail->trigger(); });
        std::printf("detail report   %9u records  %8.1f MB  %8.0f ms  %zu pages\n", reportRecords,
                    std::filesystem::file_size(pdf) / 1e6, ms, PdfPages(pdf));
    }
    for (const auto& d : env.dialogs.unexpected)
        std::fprintf(stderr, "unexpected dialog: %s\n", d.text.c_str());
    return env.dialogs.unexpected.empty() ? 0 : 1;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_logs_export: %s\n", e.what());
    return 1;
}
