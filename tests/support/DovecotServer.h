#pragma once
// Debian's dovecot POP3 server on a free loopback port, with a passwd-file and maildirs in a
// temporary folder. As root it runs as nobody (setpriv); otherwise as the user running the
// tests. Started by start(), stopped by the destructor.
#include "PeerProcess.h"

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace klom::test {

class DovecotServer {
public:
    struct Account {
        std::string user;
        std::string password;
        int messages = 0;
    };

    DovecotServer() = default;
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Started by its full path: a user's PATH has no /usr/sbin.
    static constexpr const char* kProgram = "/usr/sbin/dovecot";
    static bool available() { return std::filesystem::exists(kProgram); }

    // The text of message n of an account: a header, a line that starts with a dot, a
    // Windows-1252 byte (e with an acute accent).
    static std::string messageText(const std::string& user, int n)
    {
        return "From: sender@example.org\r\nTo: " + user + "@example.org\r\nSubject: Message " +
               std::to_string(n) + "\r\n\r\nFirst line\r\n.A line that starts with a dot\r\nCaf\xE9\r\n";
    }

    // Starts the server; false (with the reason in error()) when it does not come up.
    bool start(const std::vector<Account>& accounts)
    {
        dir_ = peer_.dir();
        const bool asRoot = geteuid() == 0;
        std::string user = "nobody", group = "nogroup";
        if (!asRoot) {
            user = getpwuid(geteuid())->pw_name;
            group = getgrgid(getegid())->gr_name;
        }
        {
            std::ofstream passwd(dir_ / "passwd");
            for (const auto& a : accounts) {
                passwd << a.user << ":{PLAIN}" << a.password << "\n";
                for (const char* sub : {"cur", "new", "tmp"})
                    std::filesystem::create_directories(dir_ / "mail" / a.user / sub);
                for (int n = 1; n <= a.messages; ++n)
                    std::ofstream(dir_ / "mail" / a.user / "new" / (std::to_string(n) + ".klom"),
                                  std::ios::binary)
                        << messageText(a.user, n);
            }
        }
        const QString conf = QString::fromStdString((dir_ / "dovecot.conf").string());
        // The port may be taken between the probe and dovecot's bind: try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = UnusedLoopbackPort();
            writeConfig(user, group);
            bool started;
            if (asRoot) {
                namespace fs = std::filesystem;
                fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
                if (!giveTo("nobody", "nogroup"))
                    return fail("cannot give the folder to nobody");
                started = peer_.start(
                    "setpriv",
                    {"--reuid=nobody", "--regid=nogroup", "--clear-groups", kProgram, "-F", "-c", conf},
                    "starting up");
            } else {
                started = peer_.start(kProgram, {"-F", "-c", conf}, "starting up");
            }
            // dovecot reports "starting up" once its listeners are bound.
            if (started)
                return true;
            peer_.stop();
        }
        return fail("dovecot did not come up: " + peer_.output().toStdString());
    }

    int port() const { return port_; }
    const std::string& error() const { return error_; }

private:
    bool fail(std::string why)
    {
        error_ = std::move(why);
        return false;
    }

    bool giveTo(const char* user, const char* group)
    {
        const passwd* pw = getpwnam(user);
        const ::group* gr = getgrnam(group);
        if (!pw || !gr)
            return false;
        bool ok = ::lchown(dir_.c_str(), pw->pw_uid, gr->gr_gid) == 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
            ok = ::lchown(entry.path().c_str(), pw->pw_uid, gr->gr_gid) == 0 && ok;
        return ok;
    }

    void writeConfig(const std::string& user, const std::string& group)
    {
        const std::string d = dir_.string();
        std::ofstream conf(dir_ / "dovecot.conf");
        conf << "base_dir = " << d << "/run\n"
             << "state_dir = " << d << "/state\n"
             << "log_path = /dev/stderr\n"
             << "protocols = pop3\n"
             << "listen = 127.0.0.1\n"
             << "ssl = no\n"
             << "disable_plaintext_auth = no\n"
             << "auth_mechanisms = plain\n"
             << "auth_failure_delay = 0\n"
             << "default_internal_user = " << user << "\n"
             << "default_internal_group = " << group << "\n"
             << "default_login_user = " << user << "\n"
             << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << d
             << "/passwd\n}\n"
             << "userdb {\n  driver = static\n  args = uid=" << user << " gid=" << group << " home=" << d
             << "/home/%u\n}\n"
             << "mail_location = maildir:" << d << "/mail/%u\n"
             << "pop3_uidl_format = %08Xu%08Xv\n"
             << "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port "
                "= "
             << port_
             << "\n  }\n}\n"
             // No growing delay after the failed logins that tests make on purpose.
             << "service anvil {\n  chroot =\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n";
    }

    PeerProcess peer_{"dovecot"};
    std::filesystem::path dir_;
    int port_ = 0;
    std::string error_;
};

} // namespace klom::test
