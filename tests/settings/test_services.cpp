// The system services on the platform doubles, and the file routines on real folders.
#include "SettingsTestEnv.h"
#include "untCodepage.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"

#include <sys/stat.h>

namespace {

using klom::platform::MessageKind;
using Services = SettingsTestEnv;

TEST_F(Services, StartingAnApplicationKeepsItsProcessInItsSlot)
{
    // The fields differ from one another, so a mix-up between command line, folder and window
    // state on the way to the process service would show in the recorded start.
    typApplicationInformation app;
    app.Filename = "/opt/tools/dial";
    app.Parameters = "\"my isp\" -q";
    app.Working_Directory = "/opt/tools";
    app.Window_State = 2;
    StartApplication(app, 3);
    ASSERT_EQ(env.processes.starts.size(), 1u);
    const auto start = env.processes.starts[0]; // a copy: the next start grows the vector
    EXPECT_EQ(start.filename, "/opt/tools/dial");
    EXPECT_EQ(start.parameters, "\"my isp\" -q");
    EXPECT_EQ(start.workingDirectory, "/opt/tools");
    EXPECT_EQ(start.showState, 2);
    // The second argument of StartApplication is the index into ApplicationProcesses: the process
    // handed back by the double lands in slot 3, and slot 1 must stay empty.
    EXPECT_EQ(ApplicationProcesses[3].pid, start.process.pid);
    EXPECT_TRUE(ApplicationProcesses[1].empty());

    // A second start from the same slot lets the first record go.
    StartApplication(app, 3);
    // Comparing the whole vector also shows that the release happened once and only for the first
    // pid; the slot then holds the second start's process.
    EXPECT_EQ(env.processes.released, std::vector<int>{start.process.pid});
    EXPECT_EQ(ApplicationProcesses[3].pid, env.processes.starts[1].process.pid);
}

TEST_F(Services, AFailedStartShowsTheCommandLineAndTheSystemsReason)
{
    typApplicationInformation app;
    app.Filename = "C:\\Tools\\dial.exe";
    env.processes.failWith = "No such file or directory";
    env.dialogs.expectMessage(MessageKind::Error, "There has been a problem");
    StartApplication(app, 1);
    ASSERT_EQ(env.dialogs.messages().size(), 1u);
    // The outer quotes enclose the whole command line: the quoted filename, a space, then the
    // parameters, which are empty here. That is why the text ends in a space and a lone quote. The
    // breaks are \n\r, in that order, and the last part is the reason set in failWith.
    EXPECT_EQ(env.dialogs.messages()[0],
              "There has been a problem starting an application you have configured to "
              "start at connection or disconnection.\n\r\n\r\"\"C:\\Tools\\dial.exe\" \""
              "\n\r\n\rNo such file or directory");
    EXPECT_TRUE(ApplicationProcesses[1].empty());
}

TEST_F(Services, ShellFailuresShowTheirText)
{
    // Codes 31 and 2 have texts of their own, while 7 gets the fallback text for a code without a
    // description.
    const std::pair<int, const char*> failures[] = {
        {31, "There is no application associated with the given filename extension."},
        {2, "The specified file was not found."},
        {7, "Error launching application - No Description Of Error Available."},
    };
    for (const auto& [code, text] : failures) {
        env.shell.result = code;
        env.dialogs.expectMessage(MessageKind::Error, text);
        OpenWithShell(0, "http://www.klom.example.org/", "");
        EXPECT_EQ(env.dialogs.messages().back(), std::string("Error launching application.\n\r\n\r") + text);
    }
    // 0 counts as success along with values above 32, so none of these may add a message.
    for (int success : {0, 33, 42}) {
        env.shell.result = success;
        OpenWithShell(0, "/tmp/notify_main.htm", "");
    }
    // Still one message for each of the three failures above; the successful opens added nothing.
    EXPECT_EQ(env.dialogs.messages().size(), 3u);
    EXPECT_EQ(env.shell.opened.back().first, "/tmp/notify_main.htm");
}

TEST_F(Services, TonesSoundForTheirDurationAndOutOfRangeOnesAreRests)
{
    PlayTone(1000, 250);
    PlayTone(19, 100);
    PlayTone(5001, 50);
    // Each call leaves two entries, the frequency and then 0 to silence the speaker. 19 and 5001
    // lie just outside the accepted range, so they are sent as 0, yet they still take their time:
    // 250 + 100 + 50 = 400 ms.
    EXPECT_EQ(env.speaker.tones, (std::vector<unsigned>{1000, 0, 0, 0, 0, 0}));
    EXPECT_EQ(env.clock.sleptMs, 400);

    env.speaker.present = false;
    PlayTone(440, 1000);
    EXPECT_EQ(env.clock.sleptMs, 400) << "no speaker: the call returns at once";
    EXPECT_EQ(env.speaker.tones.size(), 6u);
}

TEST_F(Services, TheSystemVersionIsTheSupportedOneOrNone)
{
    // The fixture environment sets 98 in the services; any other value tried here, even the later
    // 90, is reported as 0.
    EXPECT_EQ(GetWindows9xVersion(), 98);
    klom::platform::services().windows9xVersion = 0;
    EXPECT_EQ(GetWindows9xVersion(), 0);
    klom::platform::services().windows9xVersion = 90;
    EXPECT_EQ(GetWindows9xVersion(), 0);
    EXPECT_TRUE(IsComCtl32470OrLater());
}

TEST_F(Services, BytesTransferredCountFromTheConnectionsBaselinesAndWrap)
{
    struct Case {
        int dataLog;
        std::uint64_t received, receivedAtConnect, sent, sentAtConnect, expected;
    };
    constexpr std::uint64_t k4GiB = 1ull << 32;
    const Case cases[] = {
        {2, 5000, 1000, 300, 100, 4200},
        {0, 5000, 1000, 300, 100, 4000},
        {1, 5000, 1000, 300, 100, 200},
        {3, 5000, 0, 300, 0, 0},
        // A call past 4 GiB counts whole, one counter or both.
        {0, 5368710120ull, 1000, 0, 0, 5368709120ull},
        {2, 3 * k4GiB, k4GiB, 2 * k4GiB + 7, 7, 4 * k4GiB},
        // A 32-bit counter that went round below its baseline, each on its own: the sum is whole.
        {2, 10, 0xFFFFFFF0u, 0, 0, 26},
        {2, 0, 1, 0, 1, 2 * (k4GiB - 1)},
        // A 64-bit counter below its baseline belongs to an interface made anew: from 0.
        {0, 500, 5 * k4GiB + 1000, 0, 0, 500},
    };
    for (const auto& c : cases) {
        Settings.Data_Log = c.dataLog;
        env.dialUp.bytes = {c.received, c.sent};
        BytesReceivedAtConnect = c.receivedAtConnect;
        BytesSentAtConnect = c.sentAtConnect;
        EXPECT_EQ(GetBytesTransferred(), c.expected)
            << "Data_Log " << c.dataLog << ", received " << c.received;
    }
    env.dialUp.statistics = false;
    EXPECT_FALSE(HasDialUpStatistics());
    EXPECT_EQ(GetBytesTransferred(), 0u);
}

TEST_F(Services, WindowStatesOfAWindowThatIsGoneAreBothFalse)
{
    const auto id = env.windows.add("Netscape");
    env.windows.find(id)->minimized = true;
    EXPECT_TRUE(IsWindowMinimized(id));
    EXPECT_FALSE(IsWindowMaximized(id));
    // The id now refers to no window, although it was minimized a moment ago; the query must
    // answer false instead of relying on the old state.
    env.windows.remove(id);
    EXPECT_FALSE(IsWindowMinimized(id));
}

TEST_F(Services, TheScrambleIsItsOwnInverseOnTheCodePagesBytes)
{
    EXPECT_EQ(ScrambleText(""), "");
    const std::string texts[] = {"secret", "p\xC3\xA4ss w\xE2\x82\xACrd", "=;[\\\r\n"};
    for (const std::string& text : texts) {
        const std::string scrambled = ScrambleText(text);
        EXPECT_NE(scrambled, text);
        // The length is compared in characters, because scrambling works on code page bytes and
        // the UTF-8 size may change. The second text has 9 characters in 12 UTF-8 bytes, since its
        // a-umlaut takes two and its euro sign three.
        EXPECT_EQ(Utf8Length(scrambled), Utf8Length(text));
        EXPECT_EQ(ScrambleText(scrambled), text);
    }
    // Converting back to the code page exposes the single byte that was XORed with the key;
    // applying the same XOR twice is what restores the text.
    const std::string bytes = Utf8ToCp1252(ScrambleText("A"));
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 'A' ^ KLOM_SCRAMBLE_KEY);
}

TEST_F(Services, ShellFoldersComeFromTheFoldersService)
{
    folders.favorites = "/home/u/Favorites";
    EXPECT_EQ(GetFavoritesFolder(), "/home/u/Favorites");
    EXPECT_EQ(GetProgramsFolder(), (root / "config/autostart").string());
    EXPECT_EQ(GetDesktopFolder(), (root / "data/Desktop").string());
}

TEST_F(Services, AutoExcludesMatchAnywhereWithoutCaseAndWithEitherSeparator)
{
    SetDefaultAutoExcludes();
    EXPECT_TRUE(IsAutoExcluded("C:\\WINDOWS\\Favorites\\Links\\News.url"));
    EXPECT_TRUE(IsAutoExcluded("/home/u/Favorites/Media/Radio.url"));
    // The folder name must match up to its separator, so "Linksys" is not taken for the "Links"
    // folder.
    EXPECT_FALSE(IsAutoExcluded("/home/u/Favorites/Linksys.url"));
    // Emptying slot 2 ends the scan after slot 1, so the media path that matched above no longer
    // does.
    AutoExcludes[2] = "";
    EXPECT_FALSE(IsAutoExcluded("/home/u/Favorites/media/Radio.url"))
        << "the scan stops at the first empty slot";
    AutoExcludes[1] = "/n\xC3\xA9ws/";
    EXPECT_FALSE(IsAutoExcluded("/N\xC3\x89WS/a.url")) << "only a to z lose their case";
}

// ---- The dial-up entries ----

std::vector<std::string> listed(const typConnectoidList& list)
{
    std::vector<std::string> names;
    // Slots count from 1, and the list ends at the first empty one or, when full, at Capacity.
    for (int i = 1; i <= typConnectoidList::Capacity && !list[i].empty(); ++i)
        names.push_back(list[i]);
    return names;
}

TEST_F(Services, TheDialUpEntriesAreListedSortedByCharacterCode)
{
    typConnectoidList list;
    env.dialUp.entries = std::vector<std::string>{"beta", "Alpha", "Zeta"};
    EXPECT_TRUE(GetConnectoidList(false, list));
    // Uppercase letters have lower codes than lowercase ones, so "Zeta" comes before "beta".
    // Passing true adds "Unknown/Other", which is sorted in like any other name.
    EXPECT_EQ(listed(list), (std::vector<std::string>{"Alpha", "Zeta", "beta"}));
    GetConnectoidList(true, list);
    EXPECT_EQ(listed(list), (std::vector<std::string>{"Alpha", "Unknown/Other", "Zeta", "beta"}));

    // Names that sort after twenty "z" are kept; a long name is cut to 20 characters.
    env.dialUp.entries =
        std::vector<std::string>{"~backup", std::string(22, 'z'), "A very long entry name of thirty", ""};
    GetConnectoidList(false, list);
    // '~' (126) sorts after 'z' (122), the 22 letters are cut to 20, and the empty name is
    // dropped.
    EXPECT_EQ(listed(list),
              (std::vector<std::string>{"A very long entry na", std::string(20, 'z'), "~backup"}));
}

TEST_F(Services, MoreEntriesThanTheListHoldsGiveTheFirstByTheOrder)
{
    std::vector<std::string> names;
    // Added in descending order, so the first 25 can only come from sorting; the leading zero
    // makes character order agree with numeric order.
    for (int i = 30; i >= 1; --i)
        names.push_back("isp" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    env.dialUp.entries = names;
    typConnectoidList list;
    GetConnectoidList(false, list);
    ASSERT_EQ(listed(list).size(), 25u);
    EXPECT_EQ(list[1], "isp01");
    EXPECT_EQ(list[25], "isp25");
    GetConnectoidList(true, list);
    // 'U' sorts before 'i', so the extra entry takes slot 1 and pushes isp25 out of the full list.
    EXPECT_EQ(list[1], "Unknown/Other");
    EXPECT_EQ(list[25], "isp24");

    // With no list to be had, the call returns false and clears the earlier names; not even
    // "Unknown/Other" is added.
    env.dialUp.entries = std::nullopt;
    EXPECT_FALSE(GetConnectoidList(true, list));
    EXPECT_TRUE(listed(list).empty());
}

// ---- Files by mask ----

class FilesByMask : public SettingsTestEnv {
protected:
    void SetUp() override
    {
        // This path ends in "/", so file names are appended directly; logs has no trailing slash
        // and needs one.
        program = env.programFolder();
        logs = program + "Logs";
        std::filesystem::create_directory(logs);
    }
    std::string program, logs;
};

TEST_F(FilesByMask, MovesMatchingPlainFilesAndLeavesTheRest)
{
    writeFile(program + "log.bin", "calls");
    writeFile(program + "password.bin", "old");
    // Already present at the destination, so the move has to overwrite it: "old" replaces "older".
    writeFile(logs + "/password.bin", "older");
    writeFile(program + ".hidden.bin", "h");
    writeFile(program + "notes.txt", "n");
    std::filesystem::create_directory(program + "folder.bin");
    std::filesystem::create_symlink(program + "notes.txt", program + "link.bin");
    MoveFilesByMask(program + "*.bin", logs);
    EXPECT_EQ(readFile(logs + "/log.bin"), "calls");
    EXPECT_EQ(readFile(logs + "/password.bin"), "old");
    EXPECT_FALSE(std::filesystem::exists(program + "log.bin"));
    // Of these, only notes.txt fails the mask by its extension; the others end in .bin but are a
    // dot file, a folder and a link. symlink_status looks at the link itself, not at the file it
    // points to.
    for (const char* kept : {".hidden.bin", "notes.txt", "folder.bin", "link.bin"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(program + kept))) << kept;
    EXPECT_FALSE(std::filesystem::exists(logs + "/link.bin"));
}

TEST_F(FilesByMask, AFileThatCannotBeMovedStaysWhereItWas)
{
    writeFile(program + "awlog.046", "windows");
    std::filesystem::create_directory(logs + "/awlog.046"); // in the way of the copy
    MoveFilesByMask(program + "awlog.*", logs);
    EXPECT_EQ(readFile(program + "awlog.046"), "windows");

    writeFile(program + "log.cmp", "calls");
    // The destination folder does not exist and is not created, so the source must survive: it may
    // go only after a successful copy.
    MoveFilesByMask(program + "log.*", program + "missing/folder");
    EXPECT_EQ(readFile(program + "log.cmp"), "calls");
}

TEST_F(FilesByMask, DeletesMatchingPlainFilesOnly)
{
    writeFile(logs + "/1.htm", "a");
    writeFile(logs + "/22.htm", "b");
    writeFile(logs + "/notify.bin", "c");
    writeFile(logs + "/.x.htm", "d");
    // The folder's name matches the mask, so only the check for a plain file keeps it.
    std::filesystem::create_directory(logs + "/pages.htm");
    DeleteFilesByMask(logs + "/*.htm");
    EXPECT_FALSE(std::filesystem::exists(logs + "/1.htm"));
    EXPECT_FALSE(std::filesystem::exists(logs + "/22.htm"));
    EXPECT_TRUE(std::filesystem::exists(logs + "/notify.bin"));
    EXPECT_TRUE(std::filesystem::exists(logs + "/.x.htm"));
    EXPECT_TRUE(std::filesystem::is_directory(logs + "/pages.htm"));

    CreateFolder(logs);            // exists: ignored
    CreateFolder(program + "a/b"); // parent missing: ignored
    EXPECT_FALSE(std::filesystem::exists(program + "a"));
}

} // namespace
