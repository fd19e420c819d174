// The Linux services behind the system routines, with real processes, files and locks.
#include "SettingsTestEnv.h"
#include "platform/linux/LinuxFolders.h"
#include "platform/linux/LinuxInstance.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/LinuxSpeaker.h"
#include "untServices.h"
#include "untTables.h"

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <linux/input.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A step run right after the file saves give a name to a new copy: the moment between the link
// of a whole-file save's copy under its temporary name and its rename over the file.
static std::function<void(const char* name)> AfterLink;

// Every link made in this program goes through here, and on to the system's.
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    using Link = int (*)(int, const char*, int, const char*, int);
    // RTLD_NEXT finds the next linkat after this program's own, which is the C library's. Calling
    // linkat by name here would call this function again without end.
    static const auto systemLink = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "linkat"));
    const int result = systemLink(fromFolder, from, toFolder, to, flags);
    // The hook runs for a link that succeeded. It may start processes and touch files, so errno is
    // put back afterwards and the caller sees what the link itself left.
    if (result == 0 && AfterLink) {
        const int error = errno;
        AfterLink(to);
        errno = error;
    }
    return result;
}

namespace {

using namespace std::chrono_literals;
using klom::platform::InstanceGuard;

// The reading end of a FIFO that a child writes its report to.
class Report {
public:
    // The FIFO has to exist and be open for reading before a child writes to it, because a
    // writer's open waits for a reader. O_NONBLOCK lets this open return although no writer is
    // there yet, and O_CLOEXEC keeps the reading end out of programs started later.
    explicit Report(std::string path) : path_(std::move(path))
    {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Report() { ::close(fd_); }
    const std::string& path() const { return path_; }

    // What arrived since the last call, up to a line equal to marker; stops after a bounded wait.
    std::string until(const std::string& marker, std::chrono::milliseconds limit = 10s)
    {
        // The deadline is fixed once, so a child that keeps sending small pieces cannot stretch
        // the wait: each round polls for what is left of the limit.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::size_t end;
        // text_ keeps all that was ever read and read_ marks where the last returned part ended.
        // Text that arrived behind an earlier marker is therefore found here without another read.
        while ((end = text_.find(marker + "\n", read_)) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[512];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // Once the writers have closed, poll returns at once with POLLHUP and read gives 0.
            // The pause of 5 ms keeps the loop from spinning until the next writer opens the FIFO.
            if (n > 0)
                text_.append(buffer, static_cast<std::size_t>(n));
            else if (p.revents & POLLHUP)
                ::poll(nullptr, 0, 5); // the writer closed; a new one may follow
        }
        // After a timeout the whole rest is returned, so a failed comparison shows how far the
        // child came. With the marker, the part includes it and its newline: for TERM found at 40,
        // stop is 40 + 4 + 1 = 45.
        const std::size_t stop = end == std::string::npos ? text_.size() : end + marker.size() + 1;
        std::string part = text_.substr(read_, stop - read_);
        read_ = stop;
        return part;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::string text_;
    std::size_t read_ = 0;
};

// A pidfd becomes readable when its process ends, so this waits without reaping the child. poll
// skips a negative descriptor, so a record without a pidfd runs into the timeout and gives false.
bool waitForExit(const klom::platform::ProcessRecord& process, int ms = 10000)
{
    pollfd p{process.pidfd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

class LinuxServices : public SettingsTestEnv {
protected:
    // The file needs both the interpreter line and the execute permission to be started directly
    // as a program.
    std::string script(const std::string& name, const std::string& body)
    {
        const std::string path = (root / name).string();
        writeFile(path, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
};

TEST_F(LinuxServices, AStartedApplicationGetsItsWordsAndFolderAndEndsOnRequest)
{
    Report report((root / "report").string());
    ::setenv("KLOM_TEST_REPORT", report.path().c_str(), 1);
    // The trap is set before READY is written, so a TERM sent after READY finds it in place. The
    // sleep runs in the background because a shell runs a trap only after a foreground command
    // ends, whereas wait is interrupted by the signal. The trap also ends the sleep, so nothing is
    // left running.
    const std::string app =
        script("app", R"SH(trap 'kill $sleeper 2>/dev/null; echo TERM > "$KLOM_TEST_REPORT"; exit 0' TERM
sleep 30 >/dev/null 2>&1 & sleeper=$!
{ for a in "$@"; do printf '[%s]\n' "$a"; done; printf 'cwd=%s\n' "$(pwd)"; echo READY; } > "$KLOM_TEST_REPORT"
wait $sleeper
)SH");
    const std::string folder = (root / "work folder").string();
    std::filesystem::create_directory(folder);

    klom::platform::LinuxProcesses processes;
    klom::platform::services().processes = &processes;
    typApplicationInformation entry;
    entry.Filename = app;
    // Quotes group words and an empty pair makes an empty word. No shell reads the line, so $HOME,
    // the semicolon and the backquotes must arrive as they are written.
    entry.Parameters = "\"my isp\"  -q \"\" $HOME;id `x`";
    entry.Working_Directory = folder;
    StartApplication(entry, 2);
    // This copy keeps the pid and pidfd for the steps below, whatever happens to the slot in the
    // meantime.
    const klom::platform::ProcessRecord process = ApplicationProcesses[2];
    ASSERT_FALSE(process.empty());
    ASSERT_GE(process.pidfd, 0);

    EXPECT_EQ(report.until("READY"), "[my isp]\n[-q]\n[]\n[$HOME;id]\n[`x`]\ncwd=" + folder + "\nREADY\n");
    EXPECT_TRUE(processes.terminate(process));
    EXPECT_EQ(report.until("TERM"), "TERM\n");
    ASSERT_TRUE(waitForExit(process));
    EXPECT_FALSE(processes.terminate(process)) << "an ended process is not signalled again";
    // The record is put back in its slot so that release works on the table's entry, whose pidfd
    // must then read -1.
    ApplicationProcesses[2] = process;
    processes.release(ApplicationProcesses[2]);
    EXPECT_EQ(ApplicationProcesses[2].pidfd, -1);
    ::unsetenv("KLOM_TEST_REPORT");
}

TEST_F(LinuxServices, AStartThatFailsReportsTheSystemsReason)
{
    klom::platform::LinuxProcesses processes;
    klom::platform::services().processes = &processes;
    typApplicationInformation entry;
    entry.Filename = (root / "missing").string();
    // The expected message is queued before the start, because the dialog comes up during the
    // call.
    env.dialogs.expectMessage(klom::platform::MessageKind::Error, "No such file or directory");
    StartApplication(entry, 1);
    EXPECT_TRUE(ApplicationProcesses[1].empty());

    // This program exists and can run, so the missing working folder is the one thing left to
    // fail. The message has the same text as for a missing program.
    entry.Filename = script("ok", "exit 0\n");
    entry.Working_Directory = (root / "no such folder").string();
    env.dialogs.expectMessage(klom::platform::MessageKind::Error, "No such file or directory");
    StartApplication(entry, 1);

    const std::string notProgram = (root / "plain.txt").string();
    writeFile(notProgram, "text");
    entry.Filename = notProgram;
    // The folder is cleared so that it cannot fail first. What remains is a file without execute
    // permission, which the system refuses with another reason.
    entry.Working_Directory.clear();
    env.dialogs.expectMessage(klom::platform::MessageKind::Error, "Permission denied");
    StartApplication(entry, 1);
}

TEST_F(LinuxServices, ParametersSplitIntoWordsWithQuotesGrouping)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(klom::platform::SplitParameters(""), V{});
    // Tabs separate words as spaces do, and blanks at either end make no empty words.
    EXPECT_EQ(klom::platform::SplitParameters("  a\tb  "), (V{"a", "b"}));
    // A backslash is an ordinary character here and does not escape the quote or letter after it,
    // so Windows paths pass unchanged.
    EXPECT_EQ(klom::platform::SplitParameters("\"C:\\Program Files\\x\" /s"),
              (V{"C:\\Program Files\\x", "/s"}));
    // Quotes may open and close inside a word: pre, the quoted "fix mid" and dle join into one
    // word, and the blank within the quotes does not split it.
    EXPECT_EQ(klom::platform::SplitParameters("pre\"fix mid\"dle \"\""), (V{"prefix middle", ""}));
    // A quote that is not closed runs to the end of the text, and the words in it are kept.
    EXPECT_EQ(klom::platform::SplitParameters("\"unclosed quote"), (V{"unclosed quote"}));
}

TEST_F(LinuxServices, TheShellHandsTheTargetToTheOpenerAsOneArgument)
{
    Report report((root / "report").string());
    ::setenv("KLOM_TEST_REPORT", report.path().c_str(), 1);
    const std::string opener = script(
        "opener",
        R"SH({ echo "argc=$#"; for a in "$@"; do printf '[%s]\n' "$a"; done; echo DONE; } > "$KLOM_TEST_REPORT")SH");
    klom::platform::LinuxShell shell(opener);

    // A shell given this name would split it at the blanks and run parts of it. argc=1 and the
    // unchanged name in the report show that it went through as a single argument.
    const std::string document = (root / "notify; rm -rf $(id) `x`.htm").string();
    writeFile(document, "<html>");
    // Results above 32 mean success, as with ShellExecute on Windows. The parameters are dropped
    // for a document, so "ignored words" must not show up in the report.
    EXPECT_GT(shell.open(document, "ignored words"), 32);
    EXPECT_EQ(report.until("DONE"), "argc=1\n[" + document + "]\nDONE\n");

    EXPECT_GT(shell.open("http://www.klom.example.org/?a=1&b=2", ""), 32);
    EXPECT_EQ(report.until("DONE"), "argc=1\n[http://www.klom.example.org/?a=1&b=2]\nDONE\n");

    // The low results tell the failures apart: 2 for a file missing from an existing folder and
    // for an empty target, 3 when the folder itself is missing, 31 when the opener cannot be
    // started.
    EXPECT_EQ(shell.open((root / "missing.htm").string(), ""), 2);
    EXPECT_EQ(shell.open((root / "missing/page.htm").string(), ""), 3);
    EXPECT_EQ(shell.open("", ""), 2);
    EXPECT_EQ(klom::platform::LinuxShell((root / "no-opener").string()).open(document, ""), 31);
    ::unsetenv("KLOM_TEST_REPORT");
}

// Without xdg-open, or with no program set up for web pages, the message says which of the
// two is missing rather than the file-association text.
TEST_F(LinuxServices, TheShellSaysWhatIsMissingToOpenAPage)
{
    const std::string document = (root / "page.htm").string();
    writeFile(document, "<html>");
    // PATH is narrowed to a folder of this test, so the programs found are those a case puts there
    // and not the machine's own. The old value is restored after the loop.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string bin = (root / "bin").string();
    std::filesystem::create_directories(bin);
    ::setenv("PATH", bin.c_str(), 1);
    ::unsetenv("BROWSER");
    // An empty handler and a null one differ: with "" xdg-mime runs and names no program, which is
    // reported for a web address, while with null it is absent, nothing can be concluded and the
    // page is opened anyway.
    struct Case {
        const char* what;
        bool opener;
        const char* handler; // what xdg-mime names; null: no xdg-mime at all
        std::string target;
        const char* told; // part of the message; null: opened
    } cases[] = {
        {"no xdg-open", false, nullptr, "http://www.klom.example.org/", "xdg-open, which was not found"},
        {"no xdg-open, a document", false, nullptr, document, "Install the package xdg-utils"},
        {"no handler for web pages", true, "", "https://www.klom.example.org/", "x-scheme-handler/https"},
        {"a handler", true, "firefox-esr.desktop", "http://www.klom.example.org/", nullptr},
        {"a document needs no browser", true, "", document, nullptr},
        {"the desktop cannot be asked", true, nullptr, "http://www.klom.example.org/", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Programs left by the case before would change this one. Removing a file that is not
        // there is no error.
        std::filesystem::remove(bin + "/xdg-open");
        std::filesystem::remove(bin + "/xdg-mime");
        if (c.opener)
            writeFile(bin + "/xdg-open", "#!/bin/sh\nexit 0\n");
        if (c.handler)
            writeFile(bin + "/xdg-mime", std::string("#!/bin/sh\necho '") + c.handler + "'\n");
        for (const char* name : {"xdg-open", "xdg-mime"})
            if (std::filesystem::exists(bin + "/" + name))
                std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
        // The shell is made after the programs of the case are in place, so it cannot have looked
        // for them too early.
        klom::platform::LinuxShell shell;
        klom::platform::services().shell = &shell;
        if (c.told)
            env.dialogs.expectMessage(klom::platform::MessageKind::Error, c.told);
        OpenWithShell(0, c.target, "");
        // Nothing pending means that an expected message was really shown. Cases without a told
        // text queue none.
        EXPECT_EQ(env.dialogs.pending(), 0u);
        // services() holds a plain pointer, so it goes back to the environment's shell before the
        // local one ends with this round.
        klom::platform::services().shell = &env.shell;
    }
    ::setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(LinuxServices, TheShellStartsAProgramTargetWithItsParameters)
{
    Report report((root / "report").string());
    ::setenv("KLOM_TEST_REPORT", report.path().c_str(), 1);
    const std::string program =
        script("mailer",
               R"SH({ for a in "$@"; do printf '[%s]\n' "$a"; done; echo DONE; } > "$KLOM_TEST_REPORT")SH");
    // The opener does not exist, so a result above 32 can only come from starting the target
    // itself. Unlike a document, a program does get the parameters, split into words.
    klom::platform::LinuxShell shell((root / "no-opener").string());
    EXPECT_GT(shell.open(program, "-compose \"to me\""), 32);
    EXPECT_EQ(report.until("DONE"), "[-compose]\n[to me]\nDONE\n");
    ::unsetenv("KLOM_TEST_REPORT");
}

TEST_F(LinuxServices, AddressesAreToldFromFileNames)
{
    EXPECT_TRUE(klom::platform::IsAddress("http://x/"));
    EXPECT_TRUE(klom::platform::IsAddress("mailto:someone@example.org"));
    // A single letter before the colon is a drive, not a scheme.
    EXPECT_FALSE(klom::platform::IsAddress("C:\\page.htm"));
    // The colon comes after a slash here, so what precedes it is no scheme. In the next line the
    // scheme would begin with a digit, which URIs do not allow.
    EXPECT_FALSE(klom::platform::IsAddress("/tmp/a:b.htm"));
    EXPECT_FALSE(klom::platform::IsAddress("1http://x/"));
}

TEST_F(LinuxServices, TonesGoToTheSpeakerDeviceAsSoundEvents)
{
    const std::string device = (root / "pcspkr").string();
    // An ordinary file takes the place of the device, so the events written can be read back as
    // bytes.
    writeFile(device, "");
    ::setenv("KLOM_PCSPKR", device.c_str(), 1);
    {
        klom::platform::LinuxSpeaker speaker;
        klom::platform::services().speaker = &speaker;
        PlayTone(1000, 120);
        PlayTone(6000, 30);
    }
    ::unsetenv("KLOM_PCSPKR");
    // The file is read after the block, when the speaker has been destroyed, so whatever it writes
    // on closing is included.
    const std::string bytes = readFile(device);
    ASSERT_EQ(bytes.size() % sizeof(input_event), 0u);
    std::vector<int> values;
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(input_event)) {
        // The bytes are copied into an event because the string's buffer need not be aligned for
        // one at every offset.
        input_event e{};
        std::memcpy(&e, bytes.data() + at, sizeof e);
        EXPECT_EQ(e.type, EV_SND);
        EXPECT_EQ(e.code, SND_TONE);
        values.push_back(e.value);
    }
    // 1000 is the one pitch that reaches the device; the tone of 6000 shows up as silence. Its
    // time still passes: 120 + 30 = 150 ms on the test clock.
    EXPECT_EQ(values, (std::vector<int>{1000, 0, 0, 0, 0}));
    EXPECT_EQ(env.clock.sleptMs, 150);

    klom::platform::LinuxSpeaker missing((root / "no-speaker").string());
    klom::platform::services().speaker = &missing;
    PlayTone(1000, 500);
    EXPECT_EQ(env.clock.sleptMs, 150) << "without a speaker the call returns at once";
}

TEST_F(LinuxServices, OneInstanceHoldsTheLockUntilItReleasesOrEnds)
{
    EXPECT_EQ(klom::platform::LinuxInstance::lockFileName("KLOM"), (root / "runtime/KLOM.lock").string());
    // Both guards live in one process and the second must still be refused. Classic fcntl record
    // locks would not do that, since they do not conflict within a process.
    klom::platform::LinuxInstance first, second;
    EXPECT_EQ(first.acquire("KLOM"), InstanceGuard::Acquired);
    EXPECT_EQ(second.acquire("KLOM"), InstanceGuard::AlreadyRunning);
    first.release();
    EXPECT_EQ(second.acquire("KLOM"), InstanceGuard::Acquired);
    second.release();

    // A program that dies holding the lock frees it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        klom::platform::LinuxInstance held;
        // The verdict is sent after the attempt, and the parent's read waits for it. The parent
        // therefore tries the lock when the child already holds it, without any sleeping.
        const char verdict = held.acquire("KLOM") == InstanceGuard::Acquired ? 'A' : 'X';
        (void)!::write(ready[1], &verdict, 1);
        ::pause();
        ::_exit(0);
    }
    char verdict = 0;
    ASSERT_EQ(::read(ready[0], &verdict, 1), 1);
    EXPECT_EQ(verdict, 'A');
    EXPECT_EQ(first.acquire("KLOM"), InstanceGuard::AlreadyRunning);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has returned, so the kernel has already closed the dead child's descriptors and the
    // lock is gone. The same guard object can try again after being refused.
    EXPECT_EQ(first.acquire("KLOM"), InstanceGuard::Acquired);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(LinuxServices, AnApplicationThatOutlivesTheProgramDoesNotKeepItsLock)
{
    // The program starts an application at a call and dies; the application runs on. The next
    // start must not find the lock held by the application's copy of the descriptor.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        // The child leaves through _exit, which runs no destructors, so the lock is freed by the
        // closing of its descriptors and not by release.
        klom::platform::LinuxInstance held;
        int pid = 0;
        if (held.acquire("KLOM") == InstanceGuard::Acquired) {
            const auto started = klom::platform::SpawnProcess({"sleep", "30"}, "");
            // A pid of 0 tells the parent that the lock or the start failed, which the check for a
            // positive pid then catches.
            pid = started.ok ? started.process.pid : 0;
        }
        (void)!::write(report[1], &pid, sizeof pid);
        ::_exit(0);
    }
    int application = 0;
    ASSERT_EQ(::read(report[0], &application, sizeof application), static_cast<ssize_t>(sizeof application));
    ::waitpid(program, nullptr, 0);
    ::close(report[0]);
    ::close(report[1]);
    ASSERT_GT(application, 0);
    // Signal 0 is not delivered; it only asks whether the process exists. Without this check the
    // lock could be free merely because the application had ended too.
    ASSERT_EQ(::kill(application, 0), 0) << "the application outlives the program";
    klom::platform::LinuxInstance next;
    EXPECT_EQ(next.acquire("KLOM"), InstanceGuard::Acquired);
    ::kill(application, SIGKILL);
}

TEST_F(LinuxServices, ALockFileThatCannotBeOpenedLetsTheProgramRun)
{
    ::setenv("XDG_RUNTIME_DIR", (root / "gone").c_str(), 1);
    // The folder named above is not created, so no lock file can be opened there. That gives an
    // answer of its own, distinct from AlreadyRunning, so a caller need not take it for a second
    // instance.
    klom::platform::LinuxInstance instance;
    EXPECT_EQ(instance.acquire("KLOM"), InstanceGuard::Unavailable);
}

TEST_F(LinuxServices, ASaveGivesUpWhenAnotherWriterChangesTheFileOnceItsCopyIsLinkedIn)
{
    // Another program saves the file between the link of the save's copy under its temporary
    // name and the rename over the file: by a rename of its own, or in place.
    klom::platform::LinuxFolders linuxFolders;
    const std::string file = (root / "shared/notes.txt").string();
    std::filesystem::create_directories(root / "shared");
    // The first writer puts a new file in place of the old one, the second keeps the file and
    // changes its content. The stamp has to notice both.
    for (const char* other :
         {"printf theirs > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"", "printf theirs > \"$1\""}) {
        SCOPED_TRACE(other);
        writeFile(file, "before");
        const klom::platform::FileStamp stamp = linuxFolders.fileStamp(file);
        std::string linkedAs;
        // The hook sees every link of the program, so it acts on names that begin with the file's
        // own name and a dot, and just once. linkedAs also tells afterwards whether it ran at all.
        AfterLink = [&](const char* name) {
            if (!linkedAs.empty() || std::string(name).rfind(file + ".", 0) != 0)
                return;
            linkedAs = name;
            // With sh -c, the word after the command becomes $0, so the file name arrives as $1.
            const char* argv[] = {"sh", "-c", other, "sh", file.c_str(), nullptr};
            pid_t pid = 0;
            // The status starts at -1 so that a writer that could not be started fails the check
            // below as well.
            int status = -1;
            if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
                ::waitpid(pid, &status, 0);
            EXPECT_EQ(status, 0) << "the other writer";
        };
        // Both results start with values the call must overwrite: changed has to become true and
        // error empty, since giving up for another writer is not reported as an error.
        bool changed = false;
        std::string error = "unset";
        const bool saved = linuxFolders.replaceFileIfUnchanged(file, "ours", stamp, changed, error);
        // The hook refers to variables of this round, so it is cleared before they end, and before
        // the skip below can leave the test.
        AfterLink = nullptr;
        if (linkedAs.empty())
            GTEST_SKIP() << "no unnamed files here: the save took its other way";
        EXPECT_FALSE(saved);
        EXPECT_TRUE(changed);
        EXPECT_EQ(error, "");
        EXPECT_EQ(readFile(file), "theirs");
        EXPECT_FALSE(std::filesystem::exists(linkedAs)) << "the copy is removed";
        std::filesystem::remove(file + ".tmp");
        // One entry means that notes.txt is alone in the folder, with no temporary copy under
        // whatever name.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "shared"),
                                std::filesystem::directory_iterator()),
                  1);
    }
    // Unchanged, the same save goes through.
    const klom::platform::FileStamp stamp = linuxFolders.fileStamp(file);
    // The start value is now true, so that the call must clear it. The stamp was taken anew, after
    // the last foreign write.
    bool changed = true;
    std::string error;
    EXPECT_TRUE(linuxFolders.replaceFileIfUnchanged(file, "ours", stamp, changed, error)) << error;
    EXPECT_FALSE(changed);
    EXPECT_EQ(readFile(file), "ours");
}

TEST_F(LinuxServices, FoldersFollowTheXdgVariables)
{
    klom::platform::LinuxFolders linuxFolders;
    const std::string program = linuxFolders.programFolder();
    EXPECT_EQ(program, (root / "data/Tessivane/KLOM/").string());
    struct stat st {};
    // Asking for the program folder also creates it, with access for its owner alone. The mask
    // 0777 leaves out the file type bits of st_mode.
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(linuxFolders.settingsFolder(), (root / "config/Tessivane/").string());
    EXPECT_EQ(linuxFolders.autostartFolder(), (root / "config/autostart").string());

    const std::string home = (root / "home").string();
    EXPECT_EQ(linuxFolders.favoritesFolder(), home + "/Favorites") << "also before it is made";
    std::filesystem::create_directory(home + "/Favorites");
    EXPECT_EQ(linuxFolders.favoritesFolder(), home + "/Favorites");

    // Without a user-dirs.dirs file the desktop is the plain Desktop folder in the home folder.
    // Once the file is written, the same object follows it and puts the home folder in for $HOME,
    // so the answer is not kept from the first call.
    EXPECT_EQ(linuxFolders.desktopFolder(), home + "/Desktop");
    writeFile(root / "config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(linuxFolders.desktopFolder(), home + "/Schreibtisch");

    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(linuxFolders.settingsFolder(), home + "/.config/Tessivane/")
        << "a relative XDG folder is ignored";
}

} // namespace
