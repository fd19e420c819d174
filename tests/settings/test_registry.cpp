// The settings store: its read rules, its file format and how saves behave.
#include "SettingsTestEnv.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Registry = SettingsTestEnv;

struct ReadRuleCase {
    const char* stored; // nullptr: absent
    int integer;        // ReadInteger with default 42
    bool boolean;       // ReadBool with default True
};

TEST_F(Registry, IntegerAndBooleanReadsFallBackToTheirDefaultOnAnythingButADecimalInteger)
{
    const ReadRuleCase cases[] = {
        {nullptr, 42, true}, {"", 42, true},  {"abc", 42, true}, {"2.5", 42, true},
        {"1,5", 42, true},   {"7", 7, true},  {"0", 0, false},   {"-3", -3, true},
        {"+5", 5, true},     {" 7", 7, true}, {"7 ", 42, true},  {"99999999999", 42, true},
    };
    TRegIniFile reg(KLOMRegistryKey);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        reg.DeleteKey("S", "V");
        if (c.stored)
            reg.WriteString("S", "V", c.stored);
        EXPECT_EQ(reg.ReadInteger("S", "V", 42), c.integer);
        EXPECT_EQ(reg.ReadBool("S", "V", true), c.boolean);
        EXPECT_EQ(reg.ReadString("S", "V", "def"), c.stored ? c.stored : "def");
    }
}

TEST_F(Registry, ValuesRoundTripByteForByteThroughTheFile)
{
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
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
        reg.WriteString("[Odd]", "=name", "x");
    }
    ResetRegistryCache();
    TRegIniFile reg(KLOMRegistryKey);
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reg.ReadString("", name, "absent"), value);
    }
    EXPECT_EQ(reg.ReadString("[Odd]", "=name", "absent"), "x");
    EXPECT_EQ(reg.ReadSections(), std::vector<std::string>{"[Odd]"});

    // One line per value, no raw control characters: the file stays a text file.
    const std::string text = readFile(settingsFile());
    int lines = 0;
    for (char c : text) {
        lines += c == '\n';
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
    }
    EXPECT_EQ(lines, 10);
}

TEST_F(Registry, ReadsTheDocumentedFileFormat)
{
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
    EXPECT_EQ(reg.ReadString("Costing1", "Odd", ""), "\\q\\x4\\");
    EXPECT_EQ(reg.ReadString("Browser", "Title1", ""), " Microsoft");
    EXPECT_EQ(reg.ReadSection(""), (std::vector<std::string>{"Version", "Number_Of_Costings"}));
    EXPECT_EQ(reg.ReadSections(), (std::vector<std::string>{"Costing1", "Browser"}));
}

TEST_F(Registry, AnEmptyFileIsAnEmptyKeyAndAFolderInItsPlaceCannotBeRead)
{
    writeFile(settingsFile(), "");
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadString("", "Version", "Not installed"), "Not installed");
    ResetRegistryCache();
    std::filesystem::remove(settingsFile());
    std::filesystem::create_directory(settingsFile());
    EXPECT_THROW(TRegIniFile{KLOMRegistryKey}, ERegistryException);
}

TEST_F(Registry, WritesRootValuesFirstAndEachSectionUnderItsHeader)
{
    {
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
    reg.UpdateFile();
    ASSERT_TRUE(std::filesystem::exists(settingsFile()));

    {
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
    EXPECT_EQ(window.ReadString("", "Last_Call_Finish", ""), "01/06/01 12:30:00");
    {
        TRegIniFile checkpoint(KLOMRegistryKey);
        checkpoint.WriteString("", "Last_Call_Finish", "01/06/01 12:31:00");
    }
    window.WriteInteger("", "Options_Window_Height", 400);
    window.UpdateFile();

    ResetRegistryCache();
    TRegIniFile fresh(KLOMRegistryKey);
    EXPECT_EQ(fresh.ReadString("", "Last_Call_Finish", ""), "01/06/01 12:31:00");
    EXPECT_EQ(fresh.ReadInteger("", "Options_Window_Width", 0), 600);
    EXPECT_EQ(fresh.ReadInteger("", "Options_Window_Height", 0), 400);
}

TEST_F(Registry, TheFileIsPrivateToTheUser)
{
    TRegIniFile(KLOMRegistryKey).WriteString("", "Password", "secret");
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(settingsFile().c_str(), &file), 0);
    ASSERT_EQ(::stat(settingsFile().parent_path().c_str(), &folder), 0);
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
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    TRegIniFile reg(KLOMRegistryKey);
    reg.WriteString("", "Mail_Application", std::string(200, 'm'));
    EXPECT_THROW(reg.UpdateFile(), ERegistryException);
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(readFile(settingsFile()), before);
    int files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(settingsFile().parent_path()))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    reg.UpdateFile(); // the change was kept and goes out with the next save
    ResetRegistryCache();
    EXPECT_EQ(TRegIniFile(KLOMRegistryKey).ReadString("", "Mail_Application", ""), std::string(200, 'm'));
}

TEST_F(Registry, AFailedSaveOnCloseIsSilentAndRetriedByTheNextClose)
{
    folders.failSaves = 1;
    TRegIniFile(KLOMRegistryKey).WriteString("", "Window_Left", "10");
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    TRegIniFile(KLOMRegistryKey).ReadString("", "Window_Left", "");
    EXPECT_EQ(readFile(settingsFile()), "Window_Left=10\n");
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
        TRegIniFile reg(KLOMRegistryKey);
        reg.WriteString("", "A", "1");
    }
    EXPECT_EQ(folders.saves, 1);
}

TEST_F(Registry, KeyNamesNeverLeaveTheSettingsFolder)
{
    EXPECT_EQ(RegistryFileName("Software\\Tessivane\\KLOM"), (root / "config/Tessivane/KLOM.ini").string());
    EXPECT_EQ(RegistryFileName("software\\tessivane\\KLOM98"),
              (root / "config/Tessivane/KLOM98.ini").string());
    EXPECT_EQ(RegistryFileName("Software\\Tessivane\\..\\..\\x"),
              (root / "config/Tessivane/......x.ini").string());
}

} // namespace
