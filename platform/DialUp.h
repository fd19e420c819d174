#pragma once
// Dial-up connections, their byte counters and the phone book (pppd on Linux).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klom::platform {

enum class ConnectionState { Dialling, Connected };

struct DialUpConnection {
    std::uint64_t handle = 0;  // stable for the life of the connection (the pppd pid)
    std::string entryName;     // the phone-book entry ("Unknown" when it cannot be told)
    std::string interfaceName; // e.g. "ppp0"; empty while dialling
    ConnectionState state = ConnectionState::Dialling;
};

// The interface's counters, whole (a fast or always-on line passes 4 GiB).
struct ByteCounters {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
};

// The bytes a counter moved since it read atConnect. A counter below its reading at the call's
// start went round: modulo 2^32 when both fit 32 bits (a counter of that width, as a 32-bit
// kernel keeps), else it counts again from 0 (the interface was made anew).
inline std::uint64_t BytesSince(std::uint64_t now, std::uint64_t atConnect)
{
    if (now >= atConnect)
        return now - atConnect;
    constexpr std::uint64_t k32 = std::uint64_t{1} << 32;
    return atConnect < k32 ? (now + k32 - atConnect) % k32 : now;
}

class IDialUp {
public:
    virtual ~IDialUp() = default;
    virtual std::vector<DialUpConnection> connections() = 0;
    // True when the hang-up signal was delivered.
    virtual bool hangUp(std::uint64_t handle) = 0;
    // The phone book's entry names, unsorted; nullopt when it cannot be read.
    virtual std::optional<std::vector<std::string>> phoneBookEntries() = 0;
    // Whether byte statistics can be read at all (not only during a call).
    virtual bool hasStatistics() = 0;
    // Counters of the current call's interface; the last good values are kept when the
    // interface has gone.
    virtual ByteCounters counters() = 0;
    // Connect speed of the connection in bits per second; 0 when there is no figure.
    virtual std::uint32_t connectSpeed(const DialUpConnection& connection) = 0;
    // IPv4 address of the connection's interface, dotted; empty when it has none.
    virtual std::string ipv4Address(const DialUpConnection& connection) = 0;
    // How long ago the connection's own process (the pppd) started, in milliseconds, on a
    // clock that a change of the wall clock does not move; nullopt when it cannot be told.
    // With the handle it tells a program that started again during a call whether the
    // connection it finds is the one it left.
    virtual std::optional<std::int64_t> connectionAgeMs(const DialUpConnection& connection) = 0;
};

} // namespace klom::platform
