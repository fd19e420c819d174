// The web notification's stored page state on a small and on a big settings file: the default
// settings with 10 Notify sections, and with 100,000 Notify sections of four values each (just
// under the 16 MiB a settings file may hold). Prints, for each file, the load of the Notify
// sections (as a run's Go does it: with the store open, and at the first open of the key),
// Reset of them, the save of 4,000 and of 100,000 Updated rows, and the tools window: its open
// and its OK with 4,000 Updated rows. The rows are pages the big file already holds (every
// 25th, or all of them) with a new date and size; to the small file they are all new. Every
// figure is checked against a fresh read of the file: a save that was held back or wrote a
// row into the wrong section is reported, not timed.
#include "BenchMainWindow.h"
#include "BenchServices.h"
#include "untNotifyState.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untTools.h"
#include "untWebNotifyPages.h"
#include "untWebNotifyRun.h"

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int BigSections = 100'000;
// Room left below the cap for the values the tools window's OK adds.
constexpr std::size_t Cap = std::size_t{16} * 1024 * 1024;
constexpr std::size_t Headroom = 64 * 1024;

// The address of page i, long enough for 100,000 sections to fill the file.
std::string Url(int i, std::size_t pad)
{
    return "http://www.example.com/pages/" + std::to_string(i) + "/" + std::string(pad, 'a') + "index.htm";
}

// Section n holding page i.
std::string Section(int n, int i, std::size_t pad)
{
    return "[Notify" + std::to_string(n) + "]\nURL=" + Url(i, pad) +
           "\nLast_Updated=01/06/01 12:30:00\nLast_Size=" + std::to_string(100000 + i) + "\nFrames=No\n";
}

bool failed = false;

void Check(bool ok, const char* what)
{
    if (!ok) {
        failed = true;
        std::fprintf(stderr, "CHECK FAILED: %s\n", what);
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Rows for every step-th page up to count, with a new date and size.
std::vector<TNotifyUpdate> Rows(int count, int step, std::size_t pad)
{
    std::vector<TNotifyUpdate> rows;
    for (int k = 1; k <= count; ++k) {
        const int i = k * step;
        rows.push_back({Url(i, pad), "02/06/01 08:00:00", std::to_string(200000 + i), "Yes"});
    }
    return rows;
}

// What a fresh read of the file shows for the rows: each in its page's section (the big file)
// or in the sections after the stored ones (the small file), with its new values.
void CheckSaved(const std::vector<TNotifyUpdate>& rows, int stored, int step, bool existing)
{
    ResetRegistryCache();
    TNotifySections s;
    s.Load();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int n = s.FindNotifySection(rows[k].URL);
        const int want = existing ? static_cast<int>(k + 1) * step : stored + static_cast<int>(k) + 1;
        if (n != want || s.GetStoredLastSize(rows[k].URL) != std::stoll(rows[k].Size) ||
            s.GetStoredFrames(rows[k].URL) != "Yes") {
            std::fprintf(stderr, "row %zu of %zu: found in Notify%d, wanted Notify%d\n", k + 1, rows.size(),
                         n, want);
            Check(false, "a saved row is in its section with its values");
            return;
        }
    }
    const int next = existing ? stored + 1 : stored + static_cast<int>(rows.size()) + 1;
    Check(s.NextNotifySection() == next, "the run of sections ends after the last one");
}

struct Figures {
    std::uintmax_t bytes = 0;
    double loadOpen = 0, loadFirst = 0, reset = 0, save4000 = 0, save100000 = 0, toolsOpen = 0, toolsOk = 0;
};

Figures Measure(const std::string& file, const std::string& text, int stored, std::size_t pad,
                const std::string& passwords)
{
    Figures f;
    f.bytes = text.size();
    const bool existing = stored == BigSections;
    const auto fresh = [&] {
        WriteFile(file, text);
        ResetRegistryCache();
    };

    // Load: at the first open of the key, then with the store open (as every Go finds it).
    fresh();
    auto start = Clock::now();
    {
        TNotifySections s;
        s.Load();
        f.loadFirst = MsSince(start);
        Check(s.NextNotifySection() == stored + 1, "every stored section is loaded");
    }
    start = Clock::now();
    {
        TNotifySections s;
        s.Load();
        f.loadOpen = MsSince(start);
    }

    // Reset: the program's own deletion of every section.
    start = Clock::now();
    ResetNotifySections();
    f.reset = MsSince(start);
    ResetRegistryCache();
    {
        TNotifySections s;
        s.Load();
        Check(s.NextNotifySection() == 1, "Reset erased every section in the file");
        TRegIniFile reg(KLOMRegistryKey);
        Check(reg.ReadString("", "Version", "") != "", "Reset kept the other settings");
    }

    for (const int count : {4000, BigSections}) {
        const int step = count == 4000 ? 25 : 1;
        const auto rows = Rows(count, step, pad);
        fresh();
        {
            TRegIniFile open(KLOMRegistryKey);
        } // the store open, as the tools window finds it
        start = Clock::now();
        SaveNotifySections(rows);
        (count == 4000 ? f.save4000 : f.save100000) = MsSince(start);
        CheckSaved(rows, stored, step, existing);
    }

    // The tools window over this file: LoadSettings as the main window does it, the window
    // opened, 4,000 rows shown Updated, and OK.
    fresh();
    LoadSettings(passwords);
    SettingsBackup = Settings;
    start = Clock::now();
    {
        TfrmTools w;
        w.show();
        QApplication::processEvents();
        f.toolsOpen = MsSince(start);
        const auto rows = Rows(4000, 25, pad);
        auto& shown = w.WebPages()->Run().Rows();
        shown.clear();
        for (const auto& r : rows) {
            TResultRow row;
            row.URL = row.ParentURL = r.URL;
            row.Title = "page";
            row.LastUpdated = r.LastUpdated;
            row.Size = r.Size;
            row.Frames = r.Frames;
            row.Image = 6;
            shown.push_back(row);
        }
        start = Clock::now();
        w.cmdOK->click();
        f.toolsOk = MsSince(start);
        Check(w.result() == QDialog::Accepted, "the tools window's OK closed it");
        CheckSaved(rows, stored, 25, existing);
    }
    return f;
}

void Report(const char* name, int sections, const Figures& f)
{
    std::printf("%-5s file (%8ju bytes, %6d Notify sections): load of the Notify sections %7.1f ms"
                " (first open of the key %7.1f ms), Reset %7.1f ms\n",
                name, f.bytes, sections, f.loadOpen, f.loadFirst, f.reset);
    std::printf("%-5s file: save of 4,000 rows %7.1f ms, save of 100,000 rows %7.1f ms;"
                " tools window open %7.1f ms, its OK with 4,000 Updated rows %7.1f ms\n",
                name, f.save4000, f.save100000, f.toolsOpen, f.toolsOk);
}

} // namespace

int main(int argc, char** argv)
{
    BenchServices bench("klom-bench-notify");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    auto& folders = bench.folders;
    auto& dialogs = bench.dialogs;
    BenchMainWindow mainWindow;
    MainWindowLink = &mainWindow;

    // The file as a first start leaves it.
    const std::string program = folders.programFolder();
    std::filesystem::create_directories(program + "Logs");
    const std::string passwords = program + "Logs/password.bin";
    LoadSettings(passwords);
    const std::string file = RegistryFileName(KLOMRegistryKey);
    const std::string defaults = ReadFile(file);

    // Padding that brings 100,000 sections to just under the cap.
    const std::size_t plain = Section(BigSections, BigSections, 0).size();
    const std::size_t pad = (Cap - Headroom - defaults.size()) / BigSections - plain;
    std::string small = defaults, big = defaults;
    // The small file holds pages that no row names, so that every row is new to it.
    for (int n = 1; n <= 10; ++n)
        small += Section(n, BigSections + n, pad);
    for (int i = 1; i <= BigSections; ++i)
        big += Section(i, i, pad);
    Check(big.size() < Cap, "the big file is under the cap");

    const Figures smallFigures = Measure(file, small, 10, pad, passwords);
    const Figures bigFigures = Measure(file, big, BigSections, pad, passwords);
    Report("small", 10, smallFigures);
    Report("big", BigSections, bigFigures);
    for (const auto& text : dialogs.messages()) {
        failed = true;
        std::fprintf(stderr, "message shown: %s\n", text.c_str());
    }

    MainWindowLink = nullptr;
    ResetRegistryCache();
    return failed ? 1 : 0;
}
