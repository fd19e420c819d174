#pragma once
// The program's folders inside the test's temporary XDG folders (the fixture sets
// XDG_DATA_HOME and XDG_CONFIG_HOME); never the real home folder. Saves are real, so the
// settings files can be inspected, and a test can make the next saves fail.
#include "platform/Desktop.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/RegularFile.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

namespace klom::fake {

class FakeFolders : public platform::IFolders {
public:
    std::string programFolder() override
    {
        const std::string folder = xdg("XDG_DATA_HOME") + "/Tessivane/KLOM";
        std::string error;
        platform::linux_files::MakeFolders(folder, error);
        return folder + "/";
    }
    std::string settingsFolder() override { return xdg("XDG_CONFIG_HOME") + "/Tessivane/"; }
    std::string favoritesFolder() override { return favorites; }
    std::string autostartFolder() override
    {
        return autostart.empty() ? xdg("XDG_CONFIG_HOME") + "/autostart" : autostart;
    }
    std::string desktopFolder() override
    {
        return desktop.empty() ? xdg("XDG_DATA_HOME") + "/Desktop" : desktop;
    }
    bool replaceFile(const std::string& path, const std::string& contents, std::string& error) override
    {
        ++saves;
        if (failSaves > 0) {
            --failSaves;
            error = "No space left on device";
            return false;
        }
        return platform::linux_files::ReplaceFile(path, contents, error);
    }
    bool replaceFileIfUnchanged(const std::string& path, const std::string& contents,
                                const platform::FileStamp& expected, bool& changed,
                                std::string& error) override
    {
        ++saves;
        changed = false;
        if (failSaves > 0) {
            --failSaves;
            error = "No space left on device";
            return false;
        }
        return platform::linux_files::ReplaceFile(path, contents, error, [&] {
            if (beforeRename)
                beforeRename();
            changed = platform::linux_files::StampOf(path) != expected;
            return !changed;
        });
    }
    platform::FileStamp fileStamp(const std::string& path) override
    {
        return platform::linux_files::StampOf(path);
    }
    platform::ReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents,
                                         std::string& error) override
    {
        return platform::linux_files::ReadRegularFile(path, maxBytes, contents, error);
    }
    std::unique_ptr<platform::IFileLock> lockFile(const std::string& lockPath, int timeoutMs,
                                                  std::string& error) override
    {
        return platform::linux_files::LockFile(lockPath, timeoutMs, error);
    }
    platform::FileRead readFilePart(const std::string& path, std::uint64_t offset, std::size_t length,
                                    std::string& bytes, std::uint64_t& size, std::string& error) override
    {
        return platform::linux_files::ReadFilePart(path, offset, length, bytes, size, error);
    }

    // What the shell would answer; empty favourites = the user has none.
    std::string favorites;
    std::string autostart; // empty: $XDG_CONFIG_HOME/autostart
    std::string desktop;   // empty: $XDG_DATA_HOME/Desktop
    // The next this many saves fail without touching the file.
    int failSaves = 0;
    int saves = 0;
    // Run by a conditional save once its new copy is on disk, just before the rename: another
    // program at work in that moment.
    std::function<void()> beforeRename;

private:
    static std::string xdg(const char* variable)
    {
        const char* value = std::getenv(variable);
        if (!value || value[0] != '/')
            throw std::logic_error(std::string("FakeFolders needs a temporary ") + variable);
        std::string folder = value;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
};

} // namespace klom::fake
