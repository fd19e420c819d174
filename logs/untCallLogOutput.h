#pragma once
// The Print and Export commands of the detail list's pop-up menu in the logs window: they
// read the window's lists (or the call log itself, for the detail export), ask what the user
// wants through the dialogs service, and change nothing in the window.
#include <string>

class QTreeWidget;
class TCallLogModel;

class TCallLogOutput {
public:
    // The exports offer the save chooser on the desktop folder and write the chosen file in
    // one step; a file that cannot be written is reported, and no partial file is left.
    static void ExportUsage(const QTreeWidget& statistics);
    static void ExportProjections(const QTreeWidget& projections);
    // filter: the connectoid filter's text, cut to the 20 characters of a stored name.
    static void ExportDetail(const std::string& filter);

    // The reports ask for confirmation, then print through the print dialog.
    static void PrintUsage(const QTreeWidget& statistics);
    static void PrintStatistics(const QTreeWidget& projections);
    static void PrintDetail(const TCallLogModel& detail);
};
