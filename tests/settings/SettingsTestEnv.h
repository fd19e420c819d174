/*
 * Gives the settings and service tests a fixture whose file helpers forward to the common
 * environment, and whose references name that environment's root and fake folders directly instead
 * of copying them.
 */
#pragma once
// The common fixture with the settings file's path at hand.
#include "KlomTestEnv.h"
#include "untRegistry.h"

#include <filesystem>
#include <string>

class SettingsTestEnv : public klom::test::KlomTest {
protected:
    static std::string readFile(const std::filesystem::path& path)
    {
        return klom::test::KlomTestEnv::readFile(path);
    }
    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        klom::test::KlomTestEnv::writeFile(path, text);
    }
    std::filesystem::path settingsFile() const { return env.root / "config/Tessivane/KLOM.ini"; }

    const std::filesystem::path& root = env.root;
    klom::fake::FakeFolders& folders = env.folders;
};
