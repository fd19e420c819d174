#pragma once
// Small system services that several windows share: starting a configured application, the
// desktop's "open", speaker tones, the dial-up byte counters, the password scramble, shell
// folders, moving and deleting files by mask, the auto-exclude match and the sorted list of
// dial-up entries. Everything here goes through klom::platform::services().
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "untTables.h"

// Up to 25 dial-up entry names of up to 20 characters, ascending, empty slots last.
// Slots are numbered 1 to 25.
struct typConnectoidList {
    static constexpr int Capacity = 25;
    static constexpr std::size_t NameLength = 20;
    std::array<std::string, Capacity> Names;

    // A slot outside 1..25 raises ERangeError, as every table index does.
    std::string& operator[](int slot) { return Names[index(slot)]; }
    const std::string& operator[](int slot) const { return Names[index(slot)]; }

private:
    static std::size_t index(int slot)
    {
        if (slot < 1 || slot > Capacity)
            throw ERangeError("Range check error");
        return static_cast<std::size_t>(slot - 1);
    }
};

// The paragraph break inside a message text.
inline constexpr const char* ParagraphBreak = "\n\r\n\r";

// Starts the application of slot index (1..10) in its working directory and keeps its process
// record in ApplicationProcesses; a failure shows the system's reason.
void StartApplication(typApplicationInformation& application, int index);
// Opens a document, folder or address with the desktop; a failure shows its reason. The
// owner window is not used on Linux.
void OpenWithShell(std::uint32_t window, const std::string& file, const std::string& parameters);
// A tone of frequency Hz (20..5000; anything else is a rest) for duration ms. Silent and
// returning at once when there is no speaker.
void PlayTone(std::uint16_t frequency, std::uint32_t duration);

// 95 or 98; 0 on a system the program does not support.
int GetWindows9xVersion();
bool HasDialUpStatistics();
// Bytes of the call so far by Settings.Data_Log, from the connection's baselines, whole
// (klom::platform::BytesSince).
std::uint64_t GetBytesTransferred();
bool IsComCtl32470OrLater();
bool IsWindowMinimized(std::uint32_t window);
bool IsWindowMaximized(std::uint32_t window);

// Scrambles a password for storing, and unscrambles a stored one (the same call does both).
std::string ScrambleText(const std::string& text);

std::string GetFavoritesFolder(); // empty when there is none
std::string GetProgramsFolder();  // where the start-up entry goes (the XDG autostart folder)
std::string GetDesktopFolder();

// Creates the folder, for the user alone (mode 0700); any failure is ignored.
void CreateFolder(const std::string& path);
// Deletes the plain files that match mask (a folder and a file pattern with * and ?); hidden
// files, folders and links are left alone and failures are ignored.
void DeleteFilesByMask(const std::string& mask);
// Moves the plain files that match mask into folder (given without a trailing separator),
// replacing files of the same name, except the names in neverReplace: such a file stays where
// it was when folder holds one of its name. A file whose copy could not be made is left where
// it was.
void MoveFilesByMask(const std::string& mask, const std::string& folder,
                     const std::vector<std::string>& neverReplace = {});

// True when a path lies in one of the folders of AutoExcludes (case of a to z ignored,
// "\" and "/" alike).
bool IsAutoExcluded(const std::string& path);

// Fills the list with the dial-up entry names, sorted, optionally with "Unknown/Other". False
// (and the list empty) when the phone book cannot be read.
bool GetConnectoidList(bool includeOther, typConnectoidList& list);
