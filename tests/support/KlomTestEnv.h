#pragma once
// The common test fixture: temporary XDG folders, a fresh foundation state and a test double
// for every platform service. Derive a fixture from KlomTest, or hold a KlomTestEnv.
//
// Every double lives in platform/fake/ and is default-constructible; FakeFolders puts its
// folders under XDG_DATA_HOME and XDG_CONFIG_HOME as set here.
#include "platform/Services.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDialogs.h"
#include "platform/fake/FakeLocale.h"
#include "platform/fake/FakeSound.h"

#include "platform/fake/FakeDialUp.h"
#include "platform/fake/FakeWindows.h"
#include "platform/fake/FakePower.h"
#include "platform/fake/FakeProcesses.h"
#include "platform/fake/FakeShell.h"
#include "platform/fake/FakeSpeaker.h"
#include "platform/fake/FakeFolders.h"
#include "untReset.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"

// Doubles may sit in klom::fake or in klom::platform; qualified lookup finds both.
namespace klom::fake {
using namespace ::klom::platform;
}

namespace klom::test {

// Everything a test needs in place of the desktop; installs itself on construction and puts
// the previous services back on destruction.
class KlomTestEnv {
public:
    KlomTestEnv()
    {
        root = MakeTempFolder("test");
        if (root.empty())
            throw std::runtime_error("cannot make a temporary folder");
        for (const char* sub : {"config", "data", "runtime", "home", "cache"})
            std::filesystem::create_directories(root / sub);
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        // What the process had before goes back before the folder goes: a library that looks
        // at HOME later (fontconfig's cache) must not make the folder again.
        for (const auto& [name, sub] :
             {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
              std::pair{"XDG_RUNTIME_DIR", "runtime"}, std::pair{"XDG_CACHE_HOME", "cache"},
              std::pair{"HOME", "home"}}) {
            const char* was = std::getenv(name);
            savedEnvironment_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
            setenv(name, (root / sub).c_str(), 1);
        }

        saved_ = platform::services();
        auto& s = platform::services();
        s.clock = &clock;
        s.locale = &locale;
        s.dialogs = &dialogs;
        s.sound = &sound;
        s.windows9xVersion = 98;
        s.fatal = [this](const std::string& message) { fatalMessages.push_back(message); };
        s.dialUp = &dialUp;
        s.windows = &windows;
        s.power = &power;
        s.processes = &processes;
        s.shell = &shell;
        s.speaker = &speaker;
        s.folders = &folders;
        ResetAllGlobals();
    }
    KlomTestEnv(const KlomTestEnv&) = delete;
    KlomTestEnv& operator=(const KlomTestEnv&) = delete;
    ~KlomTestEnv()
    {
        ResetAllGlobals();
        platform::services() = saved_;
        for (auto it = savedEnvironment_.rbegin(); it != savedEnvironment_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The program's data folder ($XDG_DATA_HOME/Tessivane/KLOM/), created, ending with "/".
    std::string programFolder() const
    {
        const auto dir = root / "data" / "Tessivane" / "KLOM";
        std::filesystem::create_directories(dir);
        return dir.string() + "/";
    }
    // The settings folder ($XDG_CONFIG_HOME/Tessivane/), ending with "/".
    std::string settingsFolder() const { return (root / "config" / "Tessivane").string() + "/"; }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::filesystem::path root;
    fake::FakeClock clock;
    fake::FakeLocale locale;
    fake::FakeDialogs dialogs;
    fake::FakeSound sound;
    fake::FakeDialUp dialUp;
    fake::FakeWindows windows;
    fake::FakePower power;
    fake::FakeProcesses processes;
    fake::FakeShell shell;
    fake::FakeSpeaker speaker;
    fake::FakeFolders folders;
    std::vector<std::string> fatalMessages;

private:
    platform::Services saved_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

// A gtest fixture around KlomTestEnv. TearDown fails the test on any dialog that was not
// expected, on scripted answers no dialog used, and on a fatal error that was not looked at.
class KlomTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const auto& d : env.dialogs.unexpected)
            ADD_FAILURE() << "unexpected dialog: " << d.caption << ": " << d.text;
        EXPECT_EQ(env.dialogs.pending(), 0u) << "scripted dialog answers were not used";
        for (const auto& m : env.fatalMessages)
            ADD_FAILURE() << "fatal error: " << m;
    }
    KlomTestEnv env;
};

} // namespace klom::test
