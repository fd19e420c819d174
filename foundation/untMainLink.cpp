/*
 * Passes the opening, showing and closing of the secondary windows on to the main window through
 * one shared pointer; while that is null, the calls do nothing.
 */
#include "untMainLink.h"

#include "untSettings.h"

IMainWindowLink* MainWindowLink = nullptr;

void MainWindowItemsOff()
{
    if (MainWindowLink) {
        MainWindowLink->SetAutoHideEnabled(false);
        MainWindowLink->SetWindowMenuItemsEnabled(false);
    }
}

void ShowDigitalDisplayDuringCall()
{
    if (Settings.Show_Digital_Display != 2 && MainWindowLink && MainWindowLink->Connected())
        MainWindowLink->ShowDigitalDisplay();
}

void MainWindowItemsBack()
{
    if (MainWindowLink) {
        // Otherwise the timer is not touched, so it stays off after MainWindowItemsOff.
        if (Settings.Intelligent_Display != 0 && Settings.Show_Digital_Display != 2)
            MainWindowLink->SetAutoHideEnabled(true);
        MainWindowLink->SetWindowMenuItemsEnabled(true);
    }
}
