// The main window as a benchmark's tools or options window sees it: no call, nothing to show.
#pragma once

#include "untMainLink.h"

class BenchMainWindow : public IMainWindowLink {
public:
    bool Connected() const override { return false; }
    void ShowDigitalDisplay() override {}
    void SetAutoHideEnabled(bool) override {}
    void SetWindowMenuItemsEnabled(bool) override {}
};
