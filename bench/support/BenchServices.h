// The test doubles a benchmark runs on, in a private folder of settings and data that goes
// with the object.
#pragma once

#include "platform/Services.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDialUp.h"
#include "platform/fake/FakeDialogs.h"
#include "platform/fake/FakeFolders.h"
#include "platform/fake/FakeLocale.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

struct BenchServices {
    // XDG_CONFIG_HOME and XDG_DATA_HOME are set to new folders under /tmp before the doubles
    // take them.
    struct Folders {
        std::string base;
        explicit Folders(const char* name)
        {
            std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a folder in /tmp");
            base = pattern;
            for (const char* sub : {"config", "data"})
                std::filesystem::create_directories(base + "/" + sub);
            setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
            setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        }
        ~Folders()
        {
            std::error_code ignored;
            std::filesystem::remove_all(base, ignored);
        }
    } folders_;
    klom::fake::FakeClock clock;
    klom::fake::FakeLocale locale;
    klom::fake::FakeDialogs dialogs;
    klom::fake::FakeFolders folders;
    klom::platform::FakeDialUp dialUp;

    explicit BenchServices(const char* name) : folders_(name)
    {
        auto& s = klom::platform::services();
        s.clock = &clock;
        s.locale = &locale;
        s.dialogs = &dialogs;
        s.folders = &folders;
        s.dialUp = &dialUp;
    }
};
