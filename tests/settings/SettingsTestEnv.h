#pragma once
// Temporary XDG folders and the folders double for the settings tests.
#include "platform/Services.h"
#include "platform/fake/FakeFolders.h"
#include "untRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class SettingsTestEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/klom-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* name : {"config", "data", "runtime"})
            std::filesystem::create_directory(root / name);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        klom::platform::services().folders = &folders;
        ResetRegistryCache();
    }
    void TearDown() override
    {
        ResetRegistryCache();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::filesystem::path settingsFile() const { return root / "config/Tessivane/KLOM.ini"; }

    std::filesystem::path root;
    klom::fake::FakeFolders folders;
};
