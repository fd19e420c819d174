#pragma once
// The settings store. Each registry key of the program is one INI-style file in the settings
// folder ("Software\Tessivane\KLOM" is KLOM.ini); a section is a subkey, the section "" holds
// the values directly in the key. Every value is text.
//
// The file is the store: the user, an editor or a script may change it while KLOM runs. A read
// sees the file as it is now (it is read again whenever its size, modification time or inode
// changed). The program's own changes are kept as a list of writes and deletions, visible to
// every wrapper of the key at once, and a save applies just that list on top of the file as it
// is at that moment, under a lock, by a temporary file and a rename: values, sections and
// comments the program did not touch stay byte for byte as they were. A save happens when a
// wrapper that changed something is closed, or by UpdateFile().
//
// Another program may write the file without the lock. A save renames its copy into place only
// while the file is still the one it read (it starts over on the newer text otherwise), and it
// is held back while the file has just lost values that the program did not delete (another
// program rewriting it in place leaves it empty or half written for a while): the changes stay
// pending, and the next save, or a retry on the clock, saves them once the file has stayed as
// it is for ten seconds.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The program's own key and the key of the older product that the start-up deletes.
inline constexpr const char* KLOMRegistryKey = "Software\\Tessivane\\KLOM";
inline constexpr const char* KLOM98RegistryKey = "Software\\Tessivane\\KLOM98";

// A settings file that cannot be read or written.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RegistryKeyModel;
struct RegistryChange;

class TRegIniFile {
public:
    // Opens the key, creating it (in memory) when absent. Raises ERegistryException when the
    // key's file exists but cannot be read.
    explicit TRegIniFile(const std::string& keyPath);
    // Saves when anything was changed through any wrapper of this key since the last save; a
    // failure is reported once and the changes stay pending for the next save.
    ~TRegIniFile();
    TRegIniFile(const TRegIniFile&) = delete;
    TRegIniFile& operator=(const TRegIniFile&) = delete;

    const std::string& KeyPath() const { return keyPath_; }
    // Full path of the key's file.
    std::string FileName() const;

    // The stored text, or def when the value is absent (a stored empty text is returned).
    std::string ReadString(const std::string& section, const std::string& name, const std::string& def) const;
    // The stored decimal integer (leading blanks, optional sign, digits, 32 bits), or def when the value is
    // absent, empty or not such an integer ("2.5", "1,5", "abc").
    int ReadInteger(const std::string& section, const std::string& name, int def) const;
    // An integer read with default 0 or 1; True when not 0.
    bool ReadBool(const std::string& section, const std::string& name, bool def) const;

    // Each write creates the section when needed.
    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& name, int value);
    void WriteBool(const std::string& section, const std::string& name, bool value); // "1" or "0"

    // Removes a whole section with its values (section "": the values directly in the key).
    void EraseSection(const std::string& section);
    // Removes one value; nothing happens when it is absent.
    void DeleteKey(const std::string& section, const std::string& name);

    bool ValueExists(const std::string& section, const std::string& name) const;
    bool SectionExists(const std::string& section) const;
    // Names of the sections (subkeys), in stored order.
    std::vector<std::string> ReadSections() const;
    // Names of the values of one section, in stored order.
    std::vector<std::string> ReadSection(const std::string& section) const;

    // Saves the key now when it has unsaved changes (a save held back as above is not an
    // error). Raises ERegistryException when the file cannot be written; the old file then
    // stays as it was.
    void UpdateFile();

private:
    const RegistryKeyModel& current() const;
    void change(RegistryChange change);

    std::string keyPath_;
    std::shared_ptr<RegistryKeyModel> model_;
};

// One look at a key's file for many reads and writes: while it lives, the reads and writes of the
// key, through any wrapper, answer from the file as it was when it began (with the program's
// changes since), instead of looking at the file again at every call. A loop over thousands of
// values then sees one version of the file and costs no system call for each value. Saves are
// unchanged: they apply the changes to the file as it is when they happen.
class TRegistrySnapshot {
public:
    // Raises ERegistryException as TRegIniFile does.
    explicit TRegistrySnapshot(const std::string& keyPath);
    ~TRegistrySnapshot();
    TRegistrySnapshot(const TRegistrySnapshot&) = delete;
    TRegistrySnapshot& operator=(const TRegistrySnapshot&) = delete;

private:
    std::shared_ptr<RegistryKeyModel> model_;
};

// Deletes a whole key with its sections: its file and its in-memory copy. Wrappers still open
// on it then see an empty key. False when the file existed and could not be removed.
bool DeleteRegistryKey(const std::string& keyPath);

// Removes the temporary copies that saves interrupted by a kill left in the settings folder.
// Only while this process holds the single-instance lock: no other copy of KLOM is saving.
void RemoveInterruptedSettingsSaves();

// Forgets every in-memory copy, so that the next open reads the files again (tests: a fresh
// program start). Installed in the global reset.
void ResetRegistryCache();

// The file that holds a key: the settings folder followed by the key's name below
// "Software\Tessivane" and ".ini" ("KLOM.ini"; a deeper key "KLOM.Sub.ini").
std::string RegistryFileName(const std::string& keyPath);

// The text of a key's file as the store writes it, and the parse of such a text (exposed for
// the tests and the fuzzer of the file format).
struct RegistrySection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};
std::string FormatRegistryFile(const std::vector<RegistrySection>& sections);
std::vector<RegistrySection> ParseRegistryFile(const std::string& text);
