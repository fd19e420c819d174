#include "platform/linux/LinuxDialUp.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace klom::platform {

namespace {

// Reads at most limit bytes of a small file that another program writes (pid files, the
// speed report, sysfs attributes, /proc entries); nullopt when it cannot be opened or is not
// a regular file. The open never waits: a FIFO or a device put at one of these paths would
// otherwise stop the connection checker, and the whole program with it, in open() or read().
// A symbolic link as the last part of the path is not followed. sysfs and /proc files are
// regular files whose stated size means nothing, so the size is not looked at, only capped.
std::optional<std::string> readSmallFile(const std::string& file, std::size_t limit = 4096,
                                         struct stat* info = nullptr)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (info)
        *info = st;
    std::string text(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, text.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

template <typename T> std::optional<T> parseDecimal(std::string_view s)
{
    s = trim(s);
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// An interface name as the kernel allows it: this keeps a pid file's second line from
// pointing the sysfs reads anywhere else.
bool validInterfaceName(std::string_view name)
{
    if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == ' ' || c == '\t' || c == ':' || c == '\0'; });
}

// Whether pid is a live pppd. A pid file left behind by a pppd that was killed can name a pid
// since given to another program, which must be neither taken for a call nor sent the hang-up.
bool isLivePppd(long pid)
{
    auto comm = readSmallFile("/proc/" + std::to_string(pid) + "/comm", 64);
    return comm && trim(*comm) == "pppd";
}

// The word after "call" on pppd's command line ("pppd call isp1"), or empty.
std::string callArgument(long pid)
{
    auto cmdline = readSmallFile("/proc/" + std::to_string(pid) + "/cmdline", 65536);
    if (!cmdline)
        return {};
    std::vector<std::string_view> args;
    std::string_view rest = *cmdline;
    while (!rest.empty()) {
        auto end = rest.find('\0');
        args.push_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "call" && !args[i + 1].empty())
            return std::string(args[i + 1]);
    return {};
}

std::int64_t nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// When the process started, in nanoseconds of CLOCK_BOOTTIME (the clock of /proc/PID/stat's
// start time, which a change of the wall clock does not move); nullopt when /proc does not
// tell.
std::optional<std::int64_t> processStartBootTime(long pid)
{
    auto stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat)
        return std::nullopt;
    // The name in parentheses may hold blanks and parentheses: the fields follow the last ")".
    const auto close = stat->rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::string_view rest = std::string_view(*stat).substr(close + 1);
    // Field 3 (the state) is the first after the name; the start time is field 22.
    for (int field = 3; field < 22; ++field) {
        rest = trim(rest);
        const auto blank = rest.find(' ');
        if (blank == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(blank);
    }
    rest = trim(rest);
    auto ticks = parseDecimal<std::uint64_t>(rest.substr(0, rest.find(' ')));
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || perSecond <= 0 ||
        *ticks > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1000000000))
        return std::nullopt;
    return static_cast<std::int64_t>(*ticks / static_cast<std::uint64_t>(perSecond)) * 1000000000 +
           static_cast<std::int64_t>(*ticks % static_cast<std::uint64_t>(perSecond)) * 1000000000 / perSecond;
}

// A file's modification time on the CLOCK_BOOTTIME scale.
std::int64_t modificationBootTime(const struct stat& info)
{
    timespec real{}, boot{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    return nanoseconds(info.st_mtim) - (nanoseconds(real) - nanoseconds(boot));
}

struct PidFileFacts {
    std::string linkName;
    std::string interfaceName;
};

} // namespace

LinuxDialUp::LinuxDialUp(std::string sysroot) : root_(std::move(sysroot))
{
    while (!root_.empty() && root_.back() == '/')
        root_.pop_back();
}

LinuxDialUp::LinuxDialUp() : LinuxDialUp(std::getenv("KLOM_SYSROOT") ? std::getenv("KLOM_SYSROOT") : "") {}

std::vector<DialUpConnection> LinuxDialUp::connections()
{
    // pppd writes "/run/pppN.pid" (its pid) once the unit exists, and with the linkname
    // option "/run/ppp-LINK.pid" (its pid, and the interface name on a second line once
    // known). Newer builds put them under /run/pppd/. One pppd can have both files.
    std::map<long, PidFileFacts> byPid;
    for (const char* folder : {"/run", "/run/pppd"}) {
        std::error_code ec;
        fs::directory_iterator it(path(folder), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (name.size() < 8 || !name.starts_with("ppp") || !name.ends_with(".pid"))
                continue;
            std::string_view stem = std::string_view(name).substr(3, name.size() - 7);
            bool link = stem.starts_with('-');
            if (link)
                stem.remove_prefix(1);
            else if (!parseDecimal<unsigned>(stem))
                continue;
            if (stem.empty())
                continue;
            auto text = readSmallFile(it->path().string());
            if (!text)
                continue;
            auto fileLines = lines(*text);
            if (fileLines.empty())
                continue;
            auto pid = parseDecimal<long>(fileLines[0]);
            if (!pid || *pid <= 0 || *pid > 0x7FFFFFFF || !isLivePppd(*pid))
                continue;
            auto& facts = byPid[*pid];
            if (link) {
                facts.linkName = std::string(stem);
                if (fileLines.size() > 1 && validInterfaceName(trim(fileLines[1])) &&
                    facts.interfaceName.empty())
                    facts.interfaceName = std::string(trim(fileLines[1]));
            } else {
                facts.interfaceName = "ppp" + std::string(stem);
            }
        }
    }

    std::vector<DialUpConnection> result;
    for (const auto& [pid, facts] : byPid) {
        DialUpConnection c;
        c.handle = static_cast<std::uint64_t>(pid);
        c.entryName = !facts.linkName.empty() ? facts.linkName : callArgument(pid);
        if (c.entryName.empty())
            c.entryName = "Unknown";
        c.state = ConnectionState::Dialling;
        if (!facts.interfaceName.empty()) {
            // operstate of a ppp or tun device reads "unknown": IFF_UP in flags decides.
            auto flags = readSmallFile(path("/sys/class/net/" + facts.interfaceName + "/flags"));
            unsigned value = 0;
            if (flags) {
                std::string_view f = trim(*flags);
                if (f.starts_with("0x"))
                    f.remove_prefix(2);
                auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value, 16);
                if (ec != std::errc())
                    value = 0;
            }
            if (value & IFF_UP) {
                c.state = ConnectionState::Connected;
                c.interfaceName = facts.interfaceName;
            }
        }
        result.push_back(std::move(c));
    }
    return result;
}

bool LinuxDialUp::hangUp(std::uint64_t handle)
{
    // Only a pid that stands in a live pppd pid file is ever signalled.
    auto current = connections();
    bool known = std::any_of(current.begin(), current.end(),
                             [handle](const DialUpConnection& c) { return c.handle == handle; });
    if (!known)
        return false;
    return ::kill(static_cast<pid_t>(handle), SIGTERM) == 0;
}

std::optional<std::vector<std::string>> LinuxDialUp::phoneBookEntries()
{
    std::error_code ec;
    fs::directory_iterator it(path("/etc/ppp/peers"), ec), end;
    if (ec)
        return std::nullopt;
    std::vector<std::string> names;
    for (; it != end; it.increment(ec)) {
        if (ec)
            return std::nullopt;
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.' || name.back() == '~' ||
            name.find(".dpkg-") != std::string::npos)
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        names.push_back(std::move(name));
    }
    return names;
}

bool LinuxDialUp::hasStatistics()
{
    std::error_code ec;
    fs::directory_iterator it(path("/sys/class/net"), ec);
    return !ec;
}

ByteCounters LinuxDialUp::counters()
{
    std::string interfaceName = lastInterface_;
    for (const auto& c : connections())
        if (c.state == ConnectionState::Connected) {
            interfaceName = c.interfaceName;
            break;
        }
    if (interfaceName.empty())
        return last_;
    std::string base = path("/sys/class/net/" + interfaceName + "/statistics/");
    auto rx = readSmallFile(base + "rx_bytes", 64);
    auto tx = readSmallFile(base + "tx_bytes", 64);
    auto rxValue = rx ? parseDecimal<std::uint64_t>(*rx) : std::nullopt;
    auto txValue = tx ? parseDecimal<std::uint64_t>(*tx) : std::nullopt;
    if (rxValue && txValue) {
        last_.received = *rxValue;
        last_.sent = *txValue;
        lastInterface_ = interfaceName;
    }
    return last_;
}

std::string LinuxDialUp::speedReportPath(const std::string& interfaceName) const
{
    return path("/run/klom/" + interfaceName + ".speed");
}

std::uint32_t LinuxDialUp::connectSpeed(const DialUpConnection& connection)
{
    if (!validInterfaceName(connection.interfaceName))
        return 0;
    struct stat info {};
    auto text = readSmallFile(speedReportPath(connection.interfaceName), 64, &info);
    if (!text)
        return 0;
    // A report written before this connection's pppd started is left from an earlier call
    // (its ip-down hook did not run, or there is none). The chat script and the ip-up hook
    // both run under this pppd, so this call's own report is never older than the pppd. One
    // second of slack covers the coarse clocks of the two times.
    if (connection.handle != 0 && connection.handle <= 0x7FFFFFFF)
        if (auto started = processStartBootTime(static_cast<long>(connection.handle)))
            if (modificationBootTime(info) < *started - 1000000000)
                return 0;
    auto first = lines(*text);
    if (first.empty())
        return 0;
    auto value = parseDecimal<std::uint32_t>(first[0]);
    return value ? *value : 0;
}

std::string LinuxDialUp::ipv4Address(const DialUpConnection& connection)
{
    if (connection.interfaceName.empty())
        return {};
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    std::string address;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name ||
            connection.interfaceName != a->ifa_name)
            continue;
        std::array<char, INET_ADDRSTRLEN> text{};
        auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text.data(), text.size()))
            address = text.data();
        break;
    }
    ::freeifaddrs(list);
    return address;
}

std::optional<std::int64_t> LinuxDialUp::connectionAgeMs(const DialUpConnection& connection)
{
    // Only a live pppd's start says anything about the call: a pid given to another program
    // has nothing to do with it.
    if (connection.handle == 0 || connection.handle > 0x7FFFFFFF ||
        !isLivePppd(static_cast<long>(connection.handle)))
        return std::nullopt;
    const auto started = processStartBootTime(static_cast<long>(connection.handle));
    timespec boot{};
    if (!started || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return std::nullopt;
    const std::int64_t age = nanoseconds(boot) - *started;
    return age < 0 ? 0 : age / 1000000;
}

} // namespace klom::platform
