// The settings store: its read rules, its file format and how saves behave.
#include "SettingsTestEnv.h"
#include "untLogFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Registry = SettingsTestEnv;

// The two defaults are picked so that a fallback shows: no row parses to 42, and with a default of
// True the result False can come only from a stored "0".
struct ReadRuleCase {
    const char* stored; // nullptr: absent
    int integer;        // ReadInteger with default 42
    bool boolean;       // ReadBool with default True
};

TEST_F(Registry, IntegerAndBooleanReadsFallBackToTheirDefaultOnAnythingButADecimalInteger)
{
    // A sign and leading blanks are accepted but a trailing blank is not: " 7" gives 7, while "7 "
    // gives 42. A number too large for an int, 99999999999, falls back as well instead of being
    // cut down. For the boolean read a nonzero integer counts as True, so -3 is True.
    const ReadRuleCase cases[] = {
        {nullptr, 42, true}, {"", 42, true},  {"abc", 42, true}, {"2.5", 42, true},
        {"1,5", 42, true},   {"7", 7, true},  {"0", 0, false},   {"-3", -3, true},
        {"+5", 5, true},     {" 7", 7, true}, {"7 ", 42, true},  {"99999999999", 42, true},
    };
    TRegIniFile reg(KLOMRegistryKey);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        // Here DeleteKey removes the single value V, not the section, so a row never sees the text
        // left by the row before it.
        reg.DeleteKey("S", "V");
        if (c.stored)
            reg.WriteString("S", "V", c.stored);
        EXPECT_EQ(reg.ReadInteger("S", "V", 42), c.integer);
        EXPECT_EQ(reg.ReadBool("S", "V", true), c.boolean);
        // The string read falls back only when the value is absent: a stored "" comes back as "",
        // although the two numeric reads above treat it like a missing value.
        EXPECT_EQ(reg.ReadString("S", "V", "def"), c.stored ? c.stored : "def");
    }
}

TEST_F(Registry, ValuesRoundTripByteForByteThroughTheFile)
{
    // The string starts with a NUL byte, so a value handled as a C string anywhere on the way
    // would come back cut short.
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    // Each value holds something the file syntax could take for its own: blanks at the ends,
    // separators, comment and header marks, line ends. The one with \x41 and \n holds real
    // backslashes, which must not come back as the letter A and a line break.
    const std::pair<std::string, std::string> values[] = {
        {"Leading", "   two words  "},
        {"Equals", "a=b==c"},
        {"Semicolon", ";not a comment"},
        {"Bracket", "[NotASection]"},
        {"Breaks", "line1\r\nline2\rline3\n"},
        {"Backslash", "C:\\Tools\\dial.exe \\x41 \\n"},
        {"Bytes", allBytes},
        {"Empty", ""},
    };
    {
        TRegIniFile reg(KLOMRegistryKey);
        for (const auto& [name, value] : values)
            reg.WriteString("", name, value);
        // Section and value names need the same care as values: unescaped, this name would end at
        // its first character, the equals sign.
        reg.WriteString("[Odd]", "=name", "x");
    }
    // The block above closed its wrapper and thereby saved. Dropping the shared copy now makes the
    // next wrapper parse the file; without this the test would compare memory with itself.
    ResetRegistryCache();
    TRegIniFile reg(KLOMRegistryKey);
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reg.ReadString("", name, "absent"), value);
    }
    EXPECT_EQ(reg.ReadString("[Odd]", "=name", "absent"), "x");
    // Values in the root are not listed as a section, so the eight written under "" add nothing
    // here.
    EXPECT_EQ(reg.ReadSections(), std::vector<std::string>{"[Odd]"});

    // One line per value, no raw control characters: the file stays a text file.
    const std::string text = readFile(settingsFile());
    int lines = 0;
    for (char c : text) {
        lines += c == '\n';
        // The cast matters where char is signed: a byte such as 0xFF would be negative there and
        // wrongly count as below 0x20.
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
    }
    // Eight root values, the header of the one section and the one value in it make ten lines.
    EXPECT_EQ(lines, 10);
}

TEST_F(Registry, ReadsTheDocumentedFileFormat)
{
    // The text mixes what a reader must accept: a byte order mark, CRLF and LF line ends, a
    // comment, an empty line and a line without an equals sign. If the mark were not skipped, it
    // would become part of the first name and Version would not be found.
    writeFile(settingsFile(), "\xEF\xBB\xBFVersion=0.62 (BETA)\r\n"
                              "; a comment\r\n"
                              "\r\n"
                              "Number_Of_Costings=1\r\n"
                              "[Costing1]\r\n"
                              "ChargePerMin=0.0395\r\n"
                              "Odd=\\q\\x4\\\r\n"
                              "no equals sign\n"
                              "[Browser]\n"
                              "Title1= Microsoft\n");
    TRegIniFile reg(KLOMRegistryKey);
    EXPECT_EQ(reg.ReadString("", "Version", ""), "0.62 (BETA)");
    EXPECT_EQ(reg.ReadInteger("", "Number_Of_Costings", 0), 1);
    EXPECT_EQ(reg.ReadString("Costing1", "ChargePerMin", ""), "0.0395");
    // An unknown escape, a \x with one digit and a lone backslash at the end of the line stay as
    // they are written. The CR after that last backslash belongs to the line end, not to the
    // value.
    EXPECT_EQ(reg.ReadString("Costing1", "Odd", ""), "\\q\\x4\\");
    // Nothing is trimmed after the equals sign, so the blank is part of the value.
    EXPECT_EQ(reg.ReadString("Browser", "Title1", ""), " Microsoft");
    // Names come back in file order, and the comment and the empty line leave no entries.
    EXPECT_EQ(reg.ReadSection(""), (std::vector<std::string>{"Version", "Number_Of_Costings"}));
    EXPECT_EQ(reg.ReadSections(), (std::vector<std::string>{"Costing1", "Browser"}));
}

TEST_F(Registry, AnEmptyFileIsAnEmptyKeyAndAFolderInItsPlaceCannotBeRead)
{
    writeFile(settingsFile(), "");
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadString("", "Version", "Not installed"), "Not installed");
    // The cached copy of the empty file has to go first, so that the constructor below really
    // meets the folder.
    ResetRegistryCache();
    std::filesystem::remove(settingsFile());
    std::filesystem::create_directory(settingsFile());
    // The braces are needed: with parentheses this statement would declare a variable called
    // KLOMRegistryKey instead of opening the key. The failure comes from the constructor, before
    // any read.
    EXPECT_THROW(TRegIniFile{KLOMRegistryKey}, ERegistryException);
}

TEST_F(Registry, WritesRootValuesFirstAndEachSectionUnderItsHeader)
{
    {
        // The section is written first on purpose. Root values still have to come first in the
        // file, because a line after a header belongs to that section when it is read back.
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteInteger("Costing1", "Days", 62);
        reg.WriteString("", "Version", "0.62 (BETA)");
        reg.WriteBool("Costing1", "Flag", true);
        reg.WriteInteger("", "Number_Of_Costings", -1);
    }
    EXPECT_EQ(readFile(settingsFile()),
              "Version=0.62 (BETA)\nNumber_Of_Costings=-1\n[Costing1]\nDays=62\nFlag=1\n");
}

TEST_F(Registry, EraseSectionDeleteValueAndDeleteKey)
{
    TRegIniFile reg(KLOMRegistryKey);
    reg.WriteString("Costing1", "A", "1");
    reg.WriteString("Costing2", "A", "2");
    reg.WriteString("", "Root", "r");
    reg.EraseSection("Costing1");
    reg.DeleteKey("Costing2", "A");
    reg.DeleteKey("Costing3", "A"); // absent: nothing happens
    EXPECT_FALSE(reg.SectionExists("Costing1"));
    EXPECT_TRUE(reg.SectionExists("Costing2")); // a subkey without values
    EXPECT_FALSE(reg.ValueExists("Costing2", "A"));
    EXPECT_TRUE(reg.ValueExists("", "Root"));
    // The file must exist before the key is deleted below, or finding it gone afterwards would
    // prove nothing.
    reg.UpdateFile();
    ASSERT_TRUE(std::filesystem::exists(settingsFile()));

    {
        // A second key has a file of its own, so deleting it must leave the first key's file
        // alone.
        TRegIniFile older(KLOM98RegistryKey);
        older.WriteString("", "X", "y");
    }
    ASSERT_TRUE(std::filesystem::exists(root / "config/Tessivane/KLOM98.ini"));
    EXPECT_TRUE(DeleteRegistryKey(KLOM98RegistryKey));
    EXPECT_FALSE(std::filesystem::exists(root / "config/Tessivane/KLOM98.ini"));
    EXPECT_TRUE(std::filesystem::exists(settingsFile()));

    EXPECT_TRUE(DeleteRegistryKey(KLOMRegistryKey));
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    EXPECT_FALSE(reg.ValueExists("", "Root")); // an open wrapper sees the empty key
    // With the shared copy dropped, this last check looks at what is on disk and not at the copy
    // that the deletion emptied.
    ResetRegistryCache();
    EXPECT_FALSE(TRegIniFile(KLOMRegistryKey).ValueExists("", "Root"));
}

TEST_F(Registry, EveryWrapperOfAKeySharesOneCopySoNothingIsWrittenBackStale)
{
    TRegIniFile window(KLOMRegistryKey);
    window.WriteInteger("", "Options_Window_Width", 600);
    {
        // The call checkpoint, written while the window keeps the key open.
        TRegIniFile checkpoint(KLOMRegistryKey);
        checkpoint.WriteString("", "Last_Call_Finish", "01/06/01 12:30:00");
    }
    // The window has not been reopened: it sees the value because the checkpoint wrote into the
    // same copy.
    EXPECT_EQ(window.ReadString("", "Last_Call_Finish", ""), "01/06/01 12:30:00");
    {
        TRegIniFile checkpoint(KLOMRegistryKey);
        checkpoint.WriteString("", "Last_Call_Finish", "01/06/01 12:31:00");
    }
    window.WriteInteger("", "Options_Window_Height", 400);
    // The window read 12:30 earlier and the checkpoint has since stored 12:31. If the window had a
    // copy of its own, this save would put the older time back.
    window.UpdateFile();

    ResetRegistryCache();
    TRegIniFile fresh(KLOMRegistryKey);
    EXPECT_EQ(fresh.ReadString("", "Last_Call_Finish", ""), "01/06/01 12:31:00");
    EXPECT_EQ(fresh.ReadInteger("", "Options_Window_Width", 0), 600);
    EXPECT_EQ(fresh.ReadInteger("", "Options_Window_Height", 0), 400);
}

TEST_F(Registry, TheFileIsPrivateToTheUser)
{
    // The temporary wrapper is destroyed at the end of this statement, which saves the file before
    // its mode is looked at.
    TRegIniFile(KLOMRegistryKey).WriteString("", "Password", "secret");
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(settingsFile().c_str(), &file), 0);
    ASSERT_EQ(::stat(settingsFile().parent_path().c_str(), &folder), 0);
    // The mask drops the file type bits that st_mode also carries and leaves just the permissions.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(Registry, AnInterruptedSaveLeavesTheOldFileWholeAndKeepsTheChangesPending)
{
    {
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteString("", "Version", "0.62 (BETA)");
    }
    const std::string before = readFile(settingsFile());

    // The disk fills up half way through the new file.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process, so the save can report it.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Sixteen bytes are fewer than the 20 of the old line, "Version=0.62 (BETA)" and its line end,
    // so the new file cannot be completed. Only the soft limit is lowered, since a process without
    // privileges may raise that again up to the hard limit.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    TRegIniFile reg(KLOMRegistryKey);
    reg.WriteString("", "Mail_Application", std::string(200, 'm'));
    // This has to stay an EXPECT: an ASSERT would leave the function on failure, and the tiny
    // limit would stay in force for the rest of the test process.
    EXPECT_THROW(reg.UpdateFile(), ERegistryException);
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(readFile(settingsFile()), before);
    int files = 0;
    // The lock file may remain, so it is not counted. The one entry left has to be the settings
    // file itself.
    for (const auto& entry : std::filesystem::directory_iterator(settingsFile().parent_path()))
        files += entry.path().extension() != ".lock";
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    reg.UpdateFile(); // the change was kept and goes out with the next save
    ResetRegistryCache();
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadString("", "Mail_Application", ""), std::string(200, 'm'));
}

TEST_F(Registry, AFailedSaveOnCloseIsReportedOnceAndRetriedByTheNextClose)
{
    // The disk is full for three closes: one message, then silent retries until a save goes
    // through; a failure after that is a new one and is reported again.
    folders.failSaves = 3;
    env.dialogs.expectMessage(klom::platform::MessageKind::Error, "No space left on device");
    // First failure: the wrapper's close cannot save, so the message appears. The value stays
    // pending in the shared copy although no wrapper is open any more.
    TRegIniFile(KLOMRegistryKey).WriteString("", "Window_Left", "10");
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    TRegIniFile(KLOMRegistryKey).WriteString("", "Window_Top", "20");
    // This wrapper changes nothing, yet its close tries to save the pending values and uses up the
    // third failure.
    TRegIniFile(KLOMRegistryKey).ReadString("", "Window_Left", "");
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    // The fourth close succeeds and writes both values, again without a write of its own.
    TRegIniFile(KLOMRegistryKey).ReadString("", "Window_Left", "");
    EXPECT_EQ(readFile(settingsFile()), "Window_Left=10\nWindow_Top=20\n");
    // Three failures in a row gave one message; the successful save then ends that series, so the
    // failure below counts as new.
    EXPECT_EQ(env.dialogs.messages().size(), 1u);

    folders.failSaves = 1;
    env.dialogs.expectMessage(klom::platform::MessageKind::Error, settingsFile().string());
    TRegIniFile(KLOMRegistryKey).WriteString("", "Window_Left", "11");
    EXPECT_EQ(env.dialogs.messages().size(), 2u);
    EXPECT_TRUE(env.dialogs.unexpected.empty());
}

TEST_F(Registry, AnUnchangedKeyIsNotSaved)
{
    {
        TRegIniFile reg(KLOMRegistryKey);
        reg.ReadString("", "Version", "Not installed");
    }
    EXPECT_EQ(folders.saves, 0);
    {
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteString("", "A", "1");
        reg.WriteString("", "A", "1");
    }
    {
        // A new wrapper writes the value the key already holds. Three equal writes through two
        // wrappers still cost one save, because only a real change makes the key need saving.
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteString("", "A", "1");
    }
    EXPECT_EQ(folders.saves, 1);
}

TEST_F(Registry, KeyNamesNeverLeaveTheSettingsFolder)
{
    // The part after the vendor folder becomes the file name. The leading parts match in any case,
    // and the folder is spelled the same way for both keys.
    EXPECT_EQ(RegistryFileName("Software\\Tessivane\\KLOM"), (root / "config/Tessivane/KLOM.ini").string());
    EXPECT_EQ(RegistryFileName("software\\tessivane\\KLOM98"),
              (root / "config/Tessivane/KLOM98.ini").string());
    // Backslashes in the rest of the name turn into dots, so no path separator is left: four dots
    // and two backslashes give the six dots before the x.
    EXPECT_EQ(RegistryFileName("Software\\Tessivane\\..\\..\\x"),
              (root / "config/Tessivane/......x.ini").string());
}

// The file is shared with the user: an editor or a script may change it while KLOM runs.
class SharedFile : public SettingsTestEnv {
protected:
    // Another writer's save: a new file renamed over the old one, as editors do.
    void replaceByEditor(const std::string& text)
    {
        // The copy lies in the same folder, so the rename stays within one file system and swaps
        // the file in one step, with a new inode.
        const auto temp = settingsFile().string() + ".editor";
        writeFile(temp, text);
        std::filesystem::rename(temp, settingsFile());
    }
};

TEST_F(SharedFile, AReadSeesTheFileAsItIsNowAndASaveKeepsWhatAnotherWriterAdded)
{
    const std::string byHand = "; my notes\r\n"
                               "Version=0.62 (BETA)\r\n"
                               "\r\n"
                               "[Costing1]\r\n"
                               "ChargePerMin=0.0395\r\n";
    writeFile(settingsFile(), byHand);
    TRegIniFile window(KLOMRegistryKey);
    EXPECT_EQ(window.ReadString("Costing1", "ChargePerMin", ""), "0.0395");

    // Added by hand while KLOM runs, then a checkpoint is written and saved.
    replaceByEditor(byHand + "StartTime=08:00:00\r\n[Costing2]\r\nDays=62\r\n");
    // No cache reset comes before this read: the wrapper that was already open has to notice the
    // new file by itself.
    EXPECT_EQ(window.ReadString("Costing1", "StartTime", ""), "08:00:00");
    {
        TRegIniFile checkpoint(KLOMRegistryKey);
        checkpoint.WriteString("", "Last_Call_Finish", "01/06/01 12:30:00");
    }
    // The new root value goes after the last root value, before the empty line, and ends in a
    // plain LF. The lines around it keep their CRLF, and the comment stays.
    EXPECT_EQ(readFile(settingsFile()), "; my notes\r\n"
                                        "Version=0.62 (BETA)\r\n"
                                        "Last_Call_Finish=01/06/01 12:30:00\n"
                                        "\r\n"
                                        "[Costing1]\r\n"
                                        "ChargePerMin=0.0395\r\n"
                                        "StartTime=08:00:00\r\n"
                                        "[Costing2]\r\n"
                                        "Days=62\r\n");

    // A changed value replaces only its own line; the hand's other changes stay.
    replaceByEditor(readFile(settingsFile()) + "[Costing3]\nDays=1");
    window.WriteString("Costing1", "ChargePerMin", "0.05");
    // The editor's text ends in "Days=1" without a line end. The save has to add one before it
    // appends, or the two values would run together on one line.
    window.WriteString("Costing3", "FreeMinutes", "5");
    window.UpdateFile();
    EXPECT_EQ(readFile(settingsFile()), "; my notes\r\n"
                                        "Version=0.62 (BETA)\r\n"
                                        "Last_Call_Finish=01/06/01 12:30:00\n"
                                        "\r\n"
                                        "[Costing1]\r\n"
                                        "ChargePerMin=0.05\r\n"
                                        "StartTime=08:00:00\r\n"
                                        "[Costing2]\r\n"
                                        "Days=62\r\n"
                                        "[Costing3]\n"
                                        "Days=1\n"
                                        "FreeMinutes=5\n");
}

TEST_F(SharedFile, AWriteInPlaceThatPutsTheTimeBackIsStillSeen)
{
    // A copy taken with "cp -p" written back over the file: the same inode, the same size and
    // the modification time of the copy.
    writeFile(settingsFile(), "Delay=1\n");
    const auto then = std::filesystem::last_write_time(settingsFile()) - std::chrono::hours(1);
    std::filesystem::last_write_time(settingsFile(), then);
    TRegIniFile reg(KLOMRegistryKey);
    EXPECT_EQ(reg.ReadString("", "Delay", ""), "1");
    {
        std::ofstream inPlace(settingsFile(), std::ios::binary | std::ios::trunc);
        inPlace << "Delay=2\n";
    }
    std::filesystem::last_write_time(settingsFile(), then);
    EXPECT_EQ(reg.ReadString("", "Delay", ""), "2");
    reg.WriteString("", "Other", "x");
    reg.UpdateFile();
    EXPECT_EQ(readFile(settingsFile()), "Delay=2\nOther=x\n");

    // A write of the same size right after the store's own save, within the same tick.
    {
        std::ofstream inPlace(settingsFile(), std::ios::binary | std::ios::trunc);
        inPlace << "Delay=3\nOther=x\n";
    }
    EXPECT_EQ(reg.ReadString("", "Delay", ""), "3");
}

TEST_F(SharedFile, ASaveThroughASymbolicLinkKeepsTheLinkAndChangesTheFileItNames)
{
    // The user keeps the settings with other files elsewhere and links them in.
    const std::filesystem::path kept = env.root / "dotfiles/klom-settings.ini";
    std::filesystem::create_directories(kept.parent_path());
    std::filesystem::create_directories(settingsFile().parent_path());
    writeFile(kept, "[Costing1]\nDays=62\n");
    std::filesystem::create_symlink(kept, settingsFile());
    {
        TRegIniFile reg(KLOMRegistryKey);
        EXPECT_EQ(reg.ReadString("Costing1", "Days", ""), "62");
        reg.WriteString("Costing1", "Days", "31");
    }
    // A rename onto the link's own path would replace the link with a plain file and leave the
    // linked one at 31 days short of the change, still saying 62.
    EXPECT_TRUE(std::filesystem::is_symlink(settingsFile()));
    EXPECT_EQ(readFile(kept), "[Costing1]\nDays=31\n");
    ResetRegistryCache();
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadString("Costing1", "Days", ""), "31");
}

TEST_F(SharedFile, DeletionsAndErasedSectionsStayDoneAndTouchNothingElse)
{
    writeFile(settingsFile(), "A=1\n[Application1]\nFilename=x\n; about 2\n[Application2]\nFilename=y\n"
                              "[Keep]\nK=k\n");
    TRegIniFile reg(KLOMRegistryKey);
    reg.DeleteKey("", "A");
    reg.EraseSection("Application1");
    reg.UpdateFile();
    // A comment is the user's: it stays, also inside an erased section.
    EXPECT_EQ(readFile(settingsFile()), "; about 2\n[Application2]\nFilename=y\n[Keep]\nK=k\n");

    // Later saves never bring back what was deleted, whatever else changed meanwhile.
    replaceByEditor(readFile(settingsFile()) + "B=2\n");
    // The line B=2 was added at the end of the file and so falls into the section Keep. The new
    // value L is therefore placed after it, at the end of that section.
    reg.WriteString("Keep", "L", "l");
    reg.UpdateFile();
    EXPECT_EQ(readFile(settingsFile()), "; about 2\n[Application2]\nFilename=y\n[Keep]\nK=k\nB=2\nL=l\n");
    EXPECT_FALSE(reg.ValueExists("", "A"));
    EXPECT_EQ(reg.ReadString("Keep", "B", ""), "2");
}

TEST_F(SharedFile, TwoStoresSavingInTurnLoseNothingInAnyOrder)
{
    // Two stores with copies of their own, as two processes have: each step writes its value
    // or saves. Whatever the interleaving, every value written is in the file at the end.
    struct Step {
        char store; // 'a' or 'b'
        char what;  // 'w' write the next value, 's' save
    };
    // In each order both stores save once more after their last write; a new order has to do the
    // same, or the check at the end would miss a value that is still pending.
    const std::vector<std::vector<Step>> orders = {
        {{'a', 'w'}, {'b', 'w'}, {'a', 's'}, {'b', 's'}},
        {{'a', 'w'}, {'b', 'w'}, {'b', 's'}, {'a', 's'}},
        {{'a', 'w'}, {'a', 's'}, {'b', 'w'}, {'b', 's'}, {'a', 'w'}, {'a', 's'}},
        {{'a', 'w'}, {'b', 'w'}, {'a', 's'}, {'a', 'w'}, {'b', 's'}, {'a', 's'}, {'b', 'w'}, {'b', 's'}},
    };
    for (std::size_t o = 0; o < orders.size(); ++o) {
        SCOPED_TRACE("order " + std::to_string(o));
        std::filesystem::remove(settingsFile());
        ResetRegistryCache();
        TRegIniFile a(KLOMRegistryKey);
        // Dropping the cache between the two constructors gives b a copy of its own. Without it a
        // and b would share one copy and the interleaving would test nothing.
        ResetRegistryCache();
        TRegIniFile b(KLOMRegistryKey);
        std::vector<std::string> written;
        int counter = 0;
        for (const Step& step : orders[o]) {
            TRegIniFile& store = step.store == 'a' ? a : b;
            if (step.what == 'w') {
                // The counter runs across both stores, so names never collide. The first order
                // writes a1 to the root and then b2 to Section, odd numbers going to the root and
                // even ones to the section.
                const std::string name = std::string(1, step.store) + std::to_string(++counter);
                store.WriteString(counter % 2 ? "" : "Section", name, name);
                written.push_back(name);
            } else {
                store.UpdateFile();
            }
        }
        ResetRegistryCache();
        TRegIniFile check(KLOMRegistryKey);
        // The index starts at 0 and the counter at 1, so i + 1 gives back the number that decided
        // where the value went.
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(check.ReadString((i + 1) % 2 ? "" : "Section", written[i], "lost"), written[i]);
    }
}

TEST_F(SharedFile, TwoProcessesSavingAtTheSameTimeLoseNothing)
{
    constexpr int rounds = 150;
    // Parent and child both run the loop below, each with its own section. Every round opens,
    // writes and closes, which makes 300 saves competing for one file; a save based on an outdated
    // read would drop values of the other process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    // The child inherits the parent's memory, so both start from an empty cache and read the file
    // for themselves.
    ResetRegistryCache();
    for (int i = 0; i < rounds; ++i) {
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteInteger(who, "V" + std::to_string(i), i);
    }
    // The child's saves are done, as each wrapper closed within its round. It must leave with
    // _exit: returning would run the fixture's cleanup and the remaining tests a second time,
    // beside the parent.
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ResetRegistryCache();
    TRegIniFile check(KLOMRegistryKey);
    EXPECT_EQ(check.ReadSection("child").size(), static_cast<std::size_t>(rounds));
    EXPECT_EQ(check.ReadSection("parent").size(), static_cast<std::size_t>(rounds));
}

// The user's own settings, as another program finds them and writes them back.
std::string usersValues(int noteLines = 0)
{
    std::string text = "; kept by hand\n";
    for (int i = 0; i < noteLines; ++i)
        text += "; a note of the user's, line " + std::to_string(i) + "\n";
    text += "Version=0.62 (BETA)\n";
    for (int i = 1; i <= 20; ++i)
        text += "User" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    return text;
}

void expectUsersValues(const std::string& text)
{
    ResetRegistryCache();
    TRegIniFile check(KLOMRegistryKey);
    EXPECT_EQ(check.ReadString("", "Version", "lost"), "0.62 (BETA)") << text;
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(check.ReadString("", "User" + std::to_string(i), "lost"), "value " + std::to_string(i))
            << text;
}

TEST_F(SharedFile, ASaveThatFindsTheFileChangedJustBeforeItsRenameStartsOverOnTheNewText)
{
    // Another program saves in the moment between the store's read and its rename: by a rename
    // of its own, or in place.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        ResetRegistryCache();
        writeFile(settingsFile(), usersValues());
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteString("", "Last_Call_Finish", "01/06/01 12:30:00");
        int writes = 0;
        folders.beforeRename = [&] {
            if (writes++ > 0)
                return;
            const std::string theirs = readFile(settingsFile()) + "[Theirs]\nAdded=yes\n";
            if (inPlace) {
                std::ofstream(settingsFile(), std::ios::binary | std::ios::trunc) << theirs;
            } else {
                replaceByEditor(theirs);
            }
        };
        const int savesBefore = folders.saves;
        reg.UpdateFile();
        folders.beforeRename = nullptr;
        EXPECT_EQ(folders.saves - savesBefore, 2) << "started over once";
        const std::string text = readFile(settingsFile());
        EXPECT_NE(text.find("[Theirs]\nAdded=yes\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Last_Call_Finish=01/06/01 12:30:00\n"), std::string::npos) << text;
        expectUsersValues(text);
    }
}

TEST_F(SharedFile, AFileLeftEmptyByAnotherProgramsRewriteIsNotSavedOntoAcrossACheckpoint)
{
    writeFile(settingsFile(), usersValues());
    {
        TRegIniFile start(KLOMRegistryKey);
        EXPECT_EQ(start.ReadString("", "User20", ""), "value 20");
    }
    // An editor rewrites the file in place: it empties it, and writes the new text seconds
    // later through the same open file.
    std::ofstream editor(settingsFile(), std::ios::binary | std::ios::trunc);
    editor.flush();
    WriteCallCheckpoint(37043.5, 37043.5 + 1.0 / 86400, 100, "isp1", 33600);
    EXPECT_EQ(readFile(settingsFile()), "") << "nothing saved onto the emptied file";
    env.clock.advance(1000);
    WriteCallCheckpoint(37043.5, 37043.5 + 2.0 / 86400, 200, "isp1", 33600);
    EXPECT_EQ(readFile(settingsFile()), "");
    editor << usersValues() << "User21=new\n";
    editor.close();

    // The next checkpoint lands on top of the editor's text.
    env.clock.advance(1000);
    WriteCallCheckpoint(37043.5, 37043.5 + 3.0 / 86400, 300, "isp1", 33600);
    const std::string text = readFile(settingsFile());
    expectUsersValues(text);
    TRegIniFile check(KLOMRegistryKey);
    EXPECT_EQ(check.ReadString("", "User21", ""), "new");
    EXPECT_EQ(check.ReadString("", CheckpointDataTransfer, ""), "300");
}

TEST_F(SharedFile, AFileThatStaysEmptyIsSavedOntoOnceItHasBeenStillForAWhile)
{
    // The user empties the file on purpose: the held-back checkpoint is saved ten seconds
    // later by the store's own retry, with no further save asked for.
    writeFile(settingsFile(), usersValues());
    TRegIniFile(KLOMRegistryKey).ReadString("", "Version", "");
    writeFile(settingsFile(), "");
    WriteCallCheckpoint(37043.5, 37043.5 + 1.0 / 86400, 100, "isp1", 33600);
    env.clock.advance(9000);
    EXPECT_EQ(readFile(settingsFile()), "");
    env.clock.advance(1000);
    const std::string text = readFile(settingsFile());
    EXPECT_NE(text.find("Last_Data_Transfer=100\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("User"), std::string::npos) << "the user's deletion stands: " << text;

    // A value the user deletes by hand is a loss to wait for too; the program's own deletions
    // are not.
    writeFile(settingsFile(), usersValues());
    TRegIniFile reg(KLOMRegistryKey);
    EXPECT_EQ(reg.ReadString("", "User1", ""), "value 1");
    replaceByEditor(usersValues().substr(0, usersValues().find("User20=")));
    reg.WriteString("", "Mine", "1");
    reg.UpdateFile();
    EXPECT_EQ(readFile(settingsFile()).find("Mine="), std::string::npos);
    env.clock.advance(10'000);
    EXPECT_NE(readFile(settingsFile()).find("Mine=1\n"), std::string::npos);
    reg.DeleteKey("", "User5");
    replaceByEditor(readFile(settingsFile()) + "Extra=1\n");
    reg.UpdateFile();
    const std::string after = readFile(settingsFile());
    EXPECT_EQ(after.find("User5="), std::string::npos) << after;
    EXPECT_NE(after.find("Extra=1\n"), std::string::npos) << after;
}

TEST_F(SharedFile, ASnapshotReadsOneVersionButItsSaveStillLandsOnTheFileAsItIsNow)
{
    // While a snapshot lives the reads answer from the file as it was; the save looks again:
    // it keeps what another writer added meanwhile, and holds back onto a file emptied meanwhile.
    struct Case {
        const char* meanwhile; // what another program leaves in the file during the snapshot
        bool saved;
    } cases[] = {{"[Notify1]\nURL=http://a/\n[Other]\nX=1\n", true}, {"", false}};
    for (const Case& c : cases) {
        ResetRegistryCache();
        writeFile(settingsFile(), "[Notify1]\nURL=http://a/\n");
        {
            TRegIniFile reg(KLOMRegistryKey);
            const TRegistrySnapshot snapshot(KLOMRegistryKey);
            EXPECT_EQ(reg.ReadString("Notify1", "URL", ""), "http://a/");
            replaceByEditor(c.meanwhile);
            EXPECT_EQ(reg.ReadString("Notify1", "URL", ""), "http://a/") << "one version";
            EXPECT_EQ(reg.ReadString("Other", "X", "<absent>"), "<absent>");
            reg.WriteString("Notify2", "URL", "http://b/");
            reg.UpdateFile();
        }
        const std::string text = readFile(settingsFile());
        if (c.saved) {
            EXPECT_EQ(text, std::string(c.meanwhile) + "[Notify2]\nURL=http://b/\n");
            EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadString("Other", "X", ""), "1") << "seen again after";
        } else {
            EXPECT_EQ(text, "") << "nothing saved onto the emptied file";
            env.clock.advance(10'000);
            EXPECT_EQ(readFile(settingsFile()), "[Notify2]\nURL=http://b/\n");
        }
    }
}

TEST_F(SharedFile, ASaveThatWouldPassTheSizeAFileMayHoldLeavesTheFileReadable)
{
    // Settings just under the cap (many stored pages), then one more value that would pass it.
    constexpr std::size_t cap = std::size_t{16} * 1024 * 1024;
    std::string text = "Version=1\n[Big]\n";
    for (int i = 0; text.size() + 200 < cap - 100; ++i)
        text += "V" + std::to_string(i) + "=" + std::string(100, 'a') + "\n";
    writeFile(settingsFile(), text);
    {
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteString("Notify1", "URL", std::string(300, 'u'));
        EXPECT_THROW(reg.UpdateFile(), ERegistryException);
        EXPECT_EQ(reg.ReadString("Notify1", "URL", "").size(), 300u) << "kept pending";
        reg.EraseSection("Notify1");
    }
    EXPECT_EQ(readFile(settingsFile()), text);
    ResetRegistryCache();
    TRegIniFile again(KLOMRegistryKey);
    EXPECT_EQ(again.ReadString("", "Version", ""), "1") << "the file can still be read";
    EXPECT_TRUE(env.dialogs.messages().empty()) << "the erase made the last save go ahead";
}

TEST_F(SharedFile, AnotherProgramRewritingTheFileWhileTheStoreSavesNeverLosesTheUsersValues)
{
    // A second process rewrites the file as editors do, without the lock, for as long as this
    // one saves 150 times: it reads the file, changes its own value and writes it back, in
    // place (emptied, then written a block at a time) or by a rename. The user's notes come
    // before the values, so that a rewrite in place leaves the file without them for a while.
    // The store never saves onto the half-written file: none of the user's values is lost.
    constexpr int rounds = 150;
    writeFile(settingsFile(), usersValues(1000));
    ResetRegistryCache();
    TRegIniFile reg(KLOMRegistryKey);
    EXPECT_EQ(reg.ReadString("", "User20", ""), "value 20");
    int running[2];
    ASSERT_EQ(::pipe(running), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(running[1]);
        ::fcntl(running[0], F_SETFL, O_NONBLOCK);
        const std::string path = settingsFile().string();
        char byte = 0;
        for (int i = 0; i < 1'000'000 && ::read(running[0], &byte, 1) != 0; ++i) {
            std::string text = readFile(path);
            if (const std::size_t at = text.find("Editor="); at != std::string::npos)
                text.erase(at, text.find('\n', at) + 1 - at);
            text += "Editor=" + std::to_string(i) + "\n";
            if (i % 2) {
                writeFile(path + ".editor", text);
                std::filesystem::rename(path + ".editor", path);
                continue;
            }
            const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
            for (std::size_t at = 0; fd >= 0 && at < text.size(); at += 512)
                if (::write(fd, text.data() + at, std::min<std::size_t>(512, text.size() - at)) < 0)
                    break;
            if (fd >= 0)
                ::close(fd);
        }
        ::_exit(0);
    }
    ::close(running[0]);
    for (int i = 0; i < rounds; ++i) {
        TRegIniFile save(KLOMRegistryKey);
        save.WriteInteger("Program", "V" + std::to_string(i), i);
    }
    ::close(running[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // What the store still holds back lands once the file is whole again.
    TRegIniFile(KLOMRegistryKey).WriteString("Program", "Done", "1");
    expectUsersValues(readFile(settingsFile()));
}

TEST_F(SharedFile, AFifoOrAFolderInPlaceOfTheFileIsRefusedWithoutBlocking)
{
    std::filesystem::create_directories(settingsFile().parent_path());
    ASSERT_EQ(::mkfifo(settingsFile().c_str(), 0600), 0);
    // A plain open of a FIFO for reading waits until a writer appears, so a regression here may
    // show as a hanging test. The try block is used because the message is checked too.
    try {
        TRegIniFile reg(KLOMRegistryKey);
        FAIL() << "a FIFO was read as the settings";
    } catch (const ERegistryException& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
}

TEST_F(SharedFile, OnlyTheCopiesOfInterruptedSavesAreRemovedAtStart)
{
    const auto folder = settingsFile().parent_path();
    std::filesystem::create_directories(folder);
    const char* removed[] = {"KLOM.ini.AbC123", "KLOM98.ini.zzzzzz"};
    // These are near misses of the six letters or digits after "KLOM.ini.": AbC12 is one short,
    // AbC1234 one too long, and another has a hyphen. The files hold the same text as the removed
    // ones, so the name has to decide.
    const char* kept[] = {"KLOM.ini",         "KLOM.ini.lock",    "KLOM.ini.bak",   "KLOM.ini.AbC12",
                          "KLOM.ini.AbC1234", "notes.ini.ab-123", "KLOM.txt.AbC123"};
    for (const char* name : removed)
        writeFile(folder / name, "x");
    for (const char* name : kept)
        writeFile(folder / name, "x");
    RemoveInterruptedSettingsSaves();
    for (const char* name : removed)
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

TEST_F(SharedFile, ChangesAppliedToTheFileReadBackAsTheStoreShowedThem)
{
    // Hand-made files with the awkward parts a reader accepts (duplicate sections and names,
    // comments, CRLF, no final line end, lines that are neither), random changes, then one
    // save: the store shows what the changes made of the file, and a fresh read of the file
    // gives exactly what the store showed before the save. Every fourth round makes many
    // changes over more names and sections, so that the key and its sections hold more than
    // eight entries (found through an index, not searched in place) with erased ones among them.
    const char* starts[] = {
        "",
        "A=1\r\n; c\r\n[S1]\r\nX=1\r\n[S2]\r\nX=2\r\n[S1]\r\nY=3",
        "\xEF\xBB\xBF[S2]\nX=a\nX=b\nnot a value\n[S3\n=empty name\n\n[S1]\n",
        "B=2\n[S3]\n;x=1\n[ S1]\nZ=z\n",
        // A last line ended by a lone CR, a header "[]" for the values in the key, escaped names.
        "[S2]\nX=1\r",
        "[]\nA=5\n[S\\x31]\n\\x59=7\rZ=8\r",
    };
    std::vector<std::string> sections = {"", "S1", "S2", "S3", " S1", "New"};
    std::vector<std::string> names = {"A", "B", "X", "Y", "Z", "", "=odd"};
    const std::size_t awkwardSections = sections.size(), awkwardNames = names.size();
    for (int i = 0; i < 8; ++i)
        sections.push_back("Many" + std::to_string(i));
    for (int i = 0; i < 16; ++i)
        names.push_back("N" + std::to_string(i));
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // What the store must show: each section's values in their order.
    using Values = std::vector<std::pair<std::string, std::string>>;
    std::map<std::string, Values> model;
    auto at = [](Values& values, const std::string& name) {
        return std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    };
    int indexedWithErased = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool wide = round % 4 == 3;
        ResetRegistryCache();
        writeFile(settingsFile(), starts[next(std::size(starts))]);
        TRegIniFile reg(KLOMRegistryKey);
        model.clear();
        for (const auto& section : sections)
            for (const auto& name : reg.ReadSection(section))
                model[section].emplace_back(name, reg.ReadString(section, name, ""));
        std::map<std::string, int> erasedInSection;
        const int changes = wide ? 150 + static_cast<int>(next(100)) : 1 + static_cast<int>(next(8));
        for (int i = 0; i < changes; ++i) {
            const std::string section =
                sections[next(static_cast<std::uint32_t>(wide ? sections.size() : awkwardSections))];
            const std::string name =
                names[next(static_cast<std::uint32_t>(wide ? names.size() : awkwardNames))];
            const std::uint32_t kind = next(wide ? 20 : 4);
            if (wide ? kind < 12 : kind < 2) {
                const std::string value = "v" + std::to_string(next(100)) + (next(2) ? "\\\n" : "");
                reg.WriteString(section, name, value);
                Values& values = model[section];
                if (auto it = at(values, name); it != values.end())
                    it->second = value;
                else
                    values.emplace_back(name, value);
            } else if (wide ? kind < 19 : kind < 3) {
                reg.DeleteKey(section, name);
                if (auto s = model.find(section); s != model.end())
                    if (auto it = at(s->second, name); it != s->second.end()) {
                        s->second.erase(it);
                        ++erasedInSection[section];
                    }
            } else {
                reg.EraseSection(section);
                model.erase(section);
                erasedInSection.erase(section);
            }
        }
        for (const auto& [section, values] : model)
            if (values.size() > 8 && erasedInSection[section] > 0)
                ++indexedWithErased;
        std::map<std::pair<std::string, std::string>, std::string> shown;
        for (const auto& section : sections) {
            const auto listed = reg.ReadSection(section);
            std::vector<std::string> expected;
            if (auto s = model.find(section); s != model.end())
                for (const auto& v : s->second)
                    expected.push_back(v.first);
            ASSERT_EQ(listed, expected) << "section [" << section << "]";
            for (const auto& name : names) {
                const Values* values = model.count(section) ? &model[section] : nullptr;
                const auto it = values ? std::find_if(values->begin(), values->end(),
                                                      [&](const auto& v) { return v.first == name; })
                                       : Values::const_iterator();
                const bool held = values && it != values->end();
                ASSERT_EQ(reg.ValueExists(section, name), held) << "[" << section << "] " << name;
                ASSERT_EQ(reg.ReadString(section, name, "<absent>"), held ? it->second : "<absent>")
                    << "[" << section << "] " << name;
            }
            for (const auto& name : listed)
                shown[{section, name}] = reg.ReadString(section, name, "");
        }
        reg.UpdateFile();
        // The saved store goes on answering as a fresh read of its file does.
        auto contents = [&](const TRegIniFile& store) {
            std::map<std::pair<std::string, std::string>, std::string> seen;
            for (const auto& section : sections) {
                if (store.SectionExists(section))
                    seen[{section, "(section)"}] = "";
                for (const auto& name : store.ReadSection(section))
                    seen[{section, name}] = store.ReadString(section, name, "");
            }
            return std::pair(seen, store.ReadSections());
        };
        const auto afterSave = contents(reg);
        ResetRegistryCache();
        TRegIniFile fresh(KLOMRegistryKey);
        std::map<std::pair<std::string, std::string>, std::string> read;
        for (const auto& section : sections)
            for (const auto& name : fresh.ReadSection(section))
                read[{section, name}] = fresh.ReadString(section, name, "");
        ASSERT_EQ(read, shown) << readFile(settingsFile());
        ASSERT_EQ(contents(fresh), afterSave) << readFile(settingsFile());
    }
    EXPECT_GT(indexedWithErased, 20) << "sections of more than eight values with erased ones";
}

} // namespace
