// The options window opened over full tables (10 charge bands, 10 further details,
// 10 applications, 50 auto-window rules): the time from its creation to its first exposure,
// filled, and the time of OK writing everything back.
// Usage: bench_options [RUNS]   (default 20)
#include "untConfiguration.h"

#include "KlomTestEnv.h"
#include "untRegistry.h"
#include "untSettings.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The counts in the header repeat the bounds of the two loops below, so a loop and its Number_Of_
// line have to be changed together.
std::string FullTables()
{
    std::string text = "Version=0.62 (BETA)\nNumber_Of_Costings=10\nNumber_Of_Costing_Further_Details=10\n"
                       "Number_Of_Applications=10\nNumber_Of_AutoWindows=50\n";
    for (int i = 1; i <= 10; ++i) {
        const std::string n = std::to_string(i);
        // The remainder keeps the hour at two digits: bands 1 to 9 start at 01:00:00 to 09:00:00
        // and band 10 at 00:00:00. The charge is joined as text, so band 9 gets 0.09 and band 10
        // gets 0.010.
        text += "[Costing" + n + "]\nConnectoid_Name=ISP " + n + "\nStartTime=0" + std::to_string(i % 10) +
                ":00:00\nFinishTime=17:59:59\nDays=62\nFreeMinutes=" + n + "\nChargePerMin=0.0" + n + "\n";
        text += "[Costing_Further_Details" + n + "]\nConnectoid_Name=ISP " + n +
                "\nOption=Minimum Charge\nValue=0." + n + "\n";
        text += "[Application" + n + "]\nFilename=/usr/bin/program" + n +
                "\nWorking_Directory=/tmp\nParameters=-" + n +
                "\nWindow_State=1\nExecute=" + std::to_string(i % 2) + "\nClose=1\n";
    }
    for (int i = 1; i <= 50; ++i) {
        const std::string n = std::to_string(i);
        // Both remainders come from the same number, so Operation and Action are equal in each
        // rule and run 1, 2, 0, 1 and so on.
        text += "[AutoWindow" + n + "]\nOperation=" + std::to_string(i % 3) + "\nWindow_String=Title " + n +
                "\nAction=" + std::to_string(i % 3) + "\nContraints=3\n";
    }
    return text;
}

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
try {
    // This has to come before the QApplication, which picks its platform plugin as it is
    // constructed. A platform chosen by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Text that is not a number becomes 0 and then 1, so the report has at least one figure to
    // take its first and median from.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    klom::test::KlomTestEnv env;
    const std::string ini = env.settingsFolder() + "KLOM.ini";
    std::vector<double> opens, oks;
    for (int run = 0; run < runs; ++run) {
        // OK writes the settings back at the end of each run, so the file, the cache and the
        // loaded settings are renewed here, outside both timings, to give each run the same start.
        klom::test::KlomTestEnv::writeFile(ini, FullTables());
        ResetRegistryCache();
        LoadSettings(env.programFolder() + "Logs/password.bin");
        QApplication::processEvents();

        const auto start = std::chrono::steady_clock::now();
        auto window = std::make_unique<TfrmConfiguration>();
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        QApplication::processEvents();
        opens.push_back(Ms(start));
        // The open time is already stored, so looking up the lists adds nothing to it.
        if (run == 0) {
            // The figures count only if the lists really were filled from the full tables.
            std::string shown;
            for (const char* name :
                 {"lstvCostings", "lstvCostingFurtherDetails", "lstvApplications", "lstvAutoWindow"}) {
                const auto* list = window->findChild<QTreeWidget*>(QString::fromLatin1(name));
                // A list not found by its object name shows as -1, an empty one as 0. The counts
                // are only printed and do not change the exit code.
                shown += std::string(shown.empty() ? "" : ", ") + name + " " +
                         std::to_string(list ? list->topLevelItemCount() : -1);
            }
            std::printf("rows shown: %s\n", shown.c_str());
        }

        const auto ok = std::chrono::steady_clock::now();
        window->btnOK->click();
        oks.push_back(Ms(ok));
        window.reset();
        QApplication::processEvents();
    }
    // The vector is a copy and its first element is read before the sort, since the first run,
    // with nothing warmed up, is reported apart. With 20 runs the median is the 11th smallest
    // value.
    auto report = [](const char* what, std::vector<double> v) {
        const double first = v.front();
        std::sort(v.begin(), v.end());
        std::printf("%-34s first run %7.1f ms  median %7.1f ms  max %7.1f ms\n", what, first, v[v.size() / 2],
                    v.back());
    };
    std::printf("options window over 10 bands, 10 further details, 10 applications, 50 rules; %d runs\n",
                runs);
    report("open, filled, first exposure", opens);
    report("OK (settings and lists written)", oks);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_options: %s\n", e.what());
    return 1;
}
