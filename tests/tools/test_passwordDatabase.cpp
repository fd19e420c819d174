// The password keeper's file byte by byte, read back by the settings reader; a failed write
// that leaves the old file whole; the list's masking; the port texts; the master password's
// hash and the older stored form.
#include "untMasterPassword.h"
#include "untPasswordDatabase.h"
#include "untTools.h"

#include "KlomTestEnv.h"
#include "untSettings.h"
#include "untTables.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using klom::test::KlomTestEnv;

namespace {

constexpr unsigned char Key = KLOM_SCRAMBLE_KEY;

typPasswordKeeperInformation Entry(std::string company, std::string user, std::string password,
                                   std::string comments)
{
    return {std::move(company), std::move(user), std::move(password), std::move(comments)};
}

// One field as the file holds it: the length byte, the characters (Windows-1252, scrambled
// when asked) and zero bytes to the field's room.
std::string Field(const std::string& cp1252, std::size_t room, bool scrambled)
{
    std::string bytes(1, static_cast<char>(cp1252.size()));
    for (char c : cp1252)
        bytes += scrambled ? static_cast<char>(static_cast<unsigned char>(c) ^ Key) : c;
    bytes.append(room - cp1252.size(), '\0');
    return bytes;
}

enum class ReadOnlyWrite { Refused, Written, NoNamespace };

// Writes the password database in a child process that sees folder read-only: a private mount
// namespace (in a user namespace of its own for a user) with the folder bound over itself
// read-only. The error text of the refused write, or why no namespace was made, in said.
ReadOnlyWrite WriteOnReadOnlyFolder(const std::string& folder, const std::string& fileName, std::string& said)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return ReadOnlyWrite::NoNamespace;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        auto tell = [&](const std::string& text, int status) {
            [[maybe_unused]] const ssize_t n = ::write(channel[1], text.data(), text.size());
            ::_exit(status);
        };
        auto put = [](const std::string& path, const std::string& text) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            const bool ok =
                fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        if (uid != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                tell(std::string("unshare: ") + std::strerror(errno), 2);
            if (!put("/proc/self/setgroups", "deny") ||
                !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
                tell("the user namespace's maps cannot be written", 2);
        } else if (::unshare(CLONE_NEWNS) != 0) {
            tell(std::string("unshare: ") + std::strerror(errno), 2);
        }
        // The flags the folder's mount has keep (a user namespace may not clear them).
        struct statvfs fs {};
        unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
        if (::statvfs(folder.c_str(), &fs) == 0) {
            flags |= (fs.f_flag & ST_NOSUID ? MS_NOSUID : 0) | (fs.f_flag & ST_NODEV ? MS_NODEV : 0) |
                     (fs.f_flag & ST_NOEXEC ? MS_NOEXEC : 0) | (fs.f_flag & ST_NOATIME ? MS_NOATIME : 0) |
                     (fs.f_flag & ST_NODIRATIME ? MS_NODIRATIME : 0) |
                     (fs.f_flag & ST_RELATIME ? MS_RELATIME : 0);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, flags, nullptr) != 0)
            tell(std::string("mount: ") + std::strerror(errno), 2);
        try {
            WritePasswordDatabase(fileName);
        } catch (const std::runtime_error& e) {
            tell(e.what(), 0);
        }
        tell("", 1);
    }
    ::close(channel[1]);
    said.clear();
    char buffer[512];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return ReadOnlyWrite::NoNamespace;
    return WEXITSTATUS(status) == 0   ? ReadOnlyWrite::Refused
           : WEXITSTATUS(status) == 1 ? ReadOnlyWrite::Written
                                      : ReadOnlyWrite::NoNamespace;
}

class PasswordDatabase : public klom::test::KlomTest {
protected:
    std::string FileName() { return env.programFolder() + "Logs/password.bin"; }
};

TEST_F(PasswordDatabase, GoldenFileOfTwoEntriesReadsBackWhole)
{
    // "¥" is the byte 0xA5, which the scramble may turn into a zero byte: the stored length,
    // not a terminator, keeps it.
    PasswordEntries[1] = Entry("Bank", "jo\u00a5", "pw", "Premi\u00e8re");
    PasswordEntries[2] = Entry("Mail", "", "x", "");
    WritePasswordDatabase(FileName());

    const std::string expected = Field("Bank", 40, false) + Field("jo\xa5", 40, true) +
                                 Field("pw", 40, true) + Field("Premi\xe8re", 50, false) +
                                 Field("Mail", 40, false) + Field("", 40, true) + Field("x", 40, true) +
                                 Field("", 50, false);
    const std::string bytes = KlomTestEnv::readFile(FileName());
    ASSERT_EQ(bytes.size(), 348u);
    EXPECT_EQ(bytes, expected);
    // Memory keeps the plain text.
    EXPECT_EQ(PasswordEntries[1].UserName, "jo\u00a5");

    struct stat st {};
    ASSERT_EQ(::stat(FileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((env.programFolder() + "Logs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ClearSlots(PasswordEntries);
    ReadPasswordKeeperFile(FileName());
    EXPECT_EQ(PasswordEntries[1].Company, "Bank");
    EXPECT_EQ(PasswordEntries[1].UserName, "jo\u00a5");
    EXPECT_EQ(PasswordEntries[1].Password, "pw");
    EXPECT_EQ(PasswordEntries[1].Comments, "Premi\u00e8re");
    EXPECT_EQ(PasswordEntries[2].Company, "Mail");
    EXPECT_EQ(PasswordEntries[2].UserName, "");
    EXPECT_EQ(PasswordEntries[2].Password, "x");
    EXPECT_TRUE(PasswordEntries[3].Company.empty());
}

TEST_F(PasswordDatabase, WriterSkipsFreeSlotsCutsFieldsAndLeavesNoTraceOfLongerTexts)
{
    PasswordEntries[1] = Entry("A", std::string(45, 'u'), "longpassword", std::string(60, 'c'));
    WritePasswordDatabase(FileName());
    // The password shortened: the bytes past the new length are zero.
    PasswordEntries[1].Password = "ab";
    // A slot left free in the middle is not written; the later entry is.
    PasswordEntries[3] = Entry("C", "", "", "");
    WritePasswordDatabase(FileName());
    const std::string bytes = KlomTestEnv::readFile(FileName());
    ASSERT_EQ(bytes.size(), 2 * 174u);
    EXPECT_EQ(bytes[41], 40); // the user name cut to its room
    EXPECT_EQ(bytes[82], 2);
    EXPECT_EQ(bytes.substr(85, 38), std::string(38, '\0'));
    EXPECT_EQ(bytes[123], 50);
    EXPECT_EQ(bytes.substr(174, 2), std::string("\x01"
                                                "C"));

    // No used slot: an empty file, not a missing one.
    ClearSlots(PasswordEntries);
    WritePasswordDatabase(FileName());
    EXPECT_TRUE(fs::exists(FileName()));
    EXPECT_EQ(fs::file_size(FileName()), 0u);
}

TEST_F(PasswordDatabase, AFailedWriteLeavesTheOldFileWhole)
{
    PasswordEntries[1] = Entry("Old", "user", "secret", "");
    WritePasswordDatabase(FileName());
    const std::string old = KlomTestEnv::readFile(FileName());
    for (int i = 1; i <= 3; ++i)
        PasswordEntries[i] = Entry("New" + std::to_string(i), "u", "topsecret", "");

    // The disk refuses the write half way (a file size limit binds root too).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        WritePasswordDatabase(FileName());
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_NE(message.find("password.bin cannot be written"), std::string::npos) << message;
    EXPECT_EQ(message.find("topsecret"), std::string::npos);
    EXPECT_EQ(KlomTestEnv::readFile(FileName()), old);

    // A folder on a read-only file system (binds root too; a user's folder would get its
    // owner's rights back from the writer, so mere permissions make no failing write).
    std::string refused;
    switch (WriteOnReadOnlyFolder(env.programFolder() + "Logs", FileName(), refused)) {
    case ReadOnlyWrite::Refused:
        EXPECT_NE(refused.find("password.bin cannot be written: Read-only file system"), std::string::npos)
            << refused;
        break;
    case ReadOnlyWrite::Written:
        ADD_FAILURE() << "the write on a read-only file system was not reported";
        break;
    case ReadOnlyWrite::NoNamespace:
        ADD_FAILURE() << "no mount namespace for the read-only folder: " << refused;
        break;
    }
    EXPECT_EQ(KlomTestEnv::readFile(FileName()), old);

    // Nothing left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(env.programFolder() + "Logs"))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(PasswordDatabase, RowsFollowTheAlwaysShowSettings)
{
    PasswordEntries[1] = Entry("Bank", "johnny", "seven77", "caf\u00e9");
    PasswordEntries[2] = Entry("Mail", "me", "", "");
    struct Case {
        bool company, user, password, comments;
        typPasswordKeeperRow first, second;
    } cases[] = {
        // The defaults: company and comments shown.
        {true,
         false,
         false,
         true,
         {"Bank", "******", "*******", "caf\u00e9", "1"},
         {"Mail", "**", "", "", "2"}},
        {false, true, true, false, {"****", "johnny", "seven77", "****", "1"}, {"****", "me", "", "", "2"}},
        {true,
         true,
         true,
         true,
         {"Bank", "johnny", "seven77", "caf\u00e9", "1"},
         {"Mail", "me", "", "", "2"}},
    };
    for (const Case& c : cases) {
        Settings.Show_Always_Company = c.company;
        Settings.Show_Always_Username = c.user;
        Settings.Show_Always_Password = c.password;
        Settings.Show_Always_Comments = c.comments;
        const auto rows = PasswordKeeperRows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], c.first);
        EXPECT_EQ(rows[1], c.second);
    }
    // The list ends at the first free slot.
    PasswordEntries[4] = Entry("Later", "", "", "");
    EXPECT_EQ(PasswordKeeperRows().size(), 2u);
}

TEST(PortText, OnlyWholePortsCount)
{
    struct Case {
        const char* text;
        int port;
    } cases[] = {{"110", 110}, {"1", 1},     {"65535", 65535}, {"0", -1},  {"65536", -1},
                 {"", -1},     {"abc", -1},  {"12a", -1},      {"-5", -1}, {"99999999999", -1},
                 {" 80", -1},  {"0995", 995}};
    for (const Case& c : cases)
        EXPECT_EQ(PortFromText(c.text, -1), c.port) << c.text;
}

TEST(MasterPassword, HashVerifiesAndOlderFormComparesExactly)
{
    const std::string hash = HashMasterPassword("Secret");
    EXPECT_TRUE(IsMasterPasswordHash(hash));
    EXPECT_EQ(hash.find("Secret"), std::string::npos);
    EXPECT_NE(HashMasterPassword("Secret"), hash); // salted
    EXPECT_TRUE(MasterPasswordMatches("Secret", hash));
    EXPECT_FALSE(MasterPasswordMatches("secret", hash));
    EXPECT_FALSE(MasterPasswordMatches("", hash));
    // The hash text itself opens nothing.
    EXPECT_FALSE(MasterPasswordMatches(hash, hash));

    EXPECT_FALSE(IsMasterPasswordHash("Secret"));
    EXPECT_FALSE(IsMasterPasswordHash("$argon2id$"));
    EXPECT_TRUE(MasterPasswordMatches("Secret", "Secret"));
    EXPECT_FALSE(MasterPasswordMatches("SECRET", "Secret"));
    EXPECT_FALSE(MasterPasswordMatches("", ""));
}

} // namespace
