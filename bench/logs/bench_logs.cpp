// The logs window on large call logs: for 100,000 and 1,000,000 records, the time to open the
// window filled and sorted, a column click, a filter change, and the memory the window takes;
// then the editing of the log: Remove of 1,000 selected rows and a Properties round trip (each
// the whole command: the dialog, the write in place and the reload of the lists), beside the
// file work alone.
// Usage: bench_logs [RECORDS...]   (default 100000 1000000)
#include "BenchCallLog.h"
#include "untCallLogModel.h"
#include "untInsertLog.h"
#include "untLogGUI.h"

#include "KlomTestEnv.h"
#include "untLogEdit.h"
#include "untLogFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Resident and peak resident memory of this process, in kB.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return 0;
}

// Forgets the peak so that each size measures its own.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

template <typename F> double Ms(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct EditFigures {
    double remove = 0;     // Remove of 1,000 selected rows, confirmed, with the reload
    double mark = 0;       // marking 1,000 records in the file alone
    double properties = 0; // Properties of one call confirmed with OK, with the reload
    double rewrite = 0;    // rewriting one record in the file alone
};

// The editing commands on the window's log (every connectoid shown).
EditFigures MeasureEditing(TfrmLogGUI& window, klom::test::KlomTestEnv& env, const std::string& file)
{
    EditFigures figures;
    window.cboConnectoid->setCurrentIndex(0);
    window.cboConnectoidClick();
    const int rows = window.LogModel()->rowCount();
    if (rows < 2000)
        return figures;

    // 1,000 rows spread over the list, each its own selection range.
    QItemSelection selection;
    for (int k = 0; k < 1000; ++k) {
        const QModelIndex row = window.LogModel()->index(k * (rows / 1000), 0);
        selection.select(row, row);
    }
    window.lstvLog->selectionModel()->select(selection,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    env.dialogs.expectMessage(klom::platform::MessageKind::Confirmation, "delete the selected log entries",
                              true);
    figures.remove = Ms([&] { window.mnuRemoveClick(); });

    std::vector<std::size_t> indexes;
    for (std::size_t k = 0; k < 1000; ++k)
        indexes.push_back(k * 997 % static_cast<std::size_t>(rows));
    figures.mark = Ms([&] { MarkCallRecordsDeleted(file, indexes); });

    // A call, not an adjustment: its costs are worked out anew.
    int call = window.LogModel()->rowCount() / 2;
    while (window.LogModel()->Row(call).Mode == 3)
        ++call;
    window.lstvLog->selectRow(call);
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<TfrmInsertLog*>(QApplication::activeModalWidget()))
            dialog->cmdOK->click();
        else if (QWidget* other = QApplication::activeModalWidget())
            other->close();
    });
    figures.properties = Ms([&] { window.mnuPropertiesClick(); });

    const typCallLogInformation record = ReadCallRecordAtIndex(file, 12345);
    figures.rewrite = Ms([&] { RewriteCallRecordAt(file, 12345, record); });
    return figures;
}

} // namespace

int main(int argc, char** argv)
try {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::vector<std::uint32_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {100'000, 1'000'000};

    klom::test::KlomTestEnv env;
    env.dialUp.entries = std::vector<std::string>{"ISP One", "ISP Two"};
    const std::string file = env.programFolder() + "Logs/log.bin";
    std::filesystem::create_directories(env.programFolder() + "Logs");

    std::vector<EditFigures> edits;
    std::printf("%10s %12s %10s %10s %10s %12s %12s\n", "records", "file MB", "open ms", "click ms",
                "filter ms", "window MB", "peak MB");
    for (std::uint32_t count : sizes) {
        WriteBenchCallLog(file, count);
        const double fileMb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
        QApplication::processEvents();
        ResetPeak();
        const long before = StatusKb("VmRSS");

        std::unique_ptr<TfrmLogGUI> window;
        const double open = Ms([&] {
            window = std::make_unique<TfrmLogGUI>();
            window->show();
            (void)QTest::qWaitForWindowExposed(window.get());
        });
        const long opened = StatusKb("VmRSS");
        const double click = Ms([&] { window->lstvLogColumnClick(TCallLogModel::colCostInc); });
        const double filter = Ms([&] {
            window->cboConnectoid->setCurrentIndex(window->cboConnectoid->findText("ISP Two"));
            window->cboConnectoidClick();
        });
        const long peak = StatusKb("VmHWM");
        std::printf("%10u %12.1f %10.0f %10.0f %10.0f %12.1f %12.1f\n", count, fileMb, open, click, filter,
                    (opened - before) / 1024.0, (peak - before) / 1024.0);
        std::fflush(stdout);
        edits.push_back(MeasureEditing(*window, env, file));
        window.reset();
        QApplication::processEvents();
    }
    std::printf("\n%10s %12s %14s %12s %14s\n", "records", "remove ms", "mark 1000 ms", "props ms",
                "rewrite 1 ms");
    for (std::size_t i = 0; i < sizes.size() && i < edits.size(); ++i)
        std::printf("%10u %12.0f %14.2f %12.0f %14.3f\n", sizes[i], edits[i].remove, edits[i].mark,
                    edits[i].properties, edits[i].rewrite);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_logs: %s\n", e.what());
    return 1;
}
