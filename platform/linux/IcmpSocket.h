#pragma once
// The ICMP echo socket of the ping tool and the packets it sends and reads. An unprivileged
// ICMP datagram socket is used where the system allows it (net.ipv4.ping_group_range), else a
// raw socket where the process may open one; both are non-blocking. The readers take outside
// input and are kept apart from the socket so that crafted packets can test them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace klom::platform::icmp {

enum class SocketKind { Datagram, Raw };

struct OpenResult {
    int fd = -1; // -1 when neither kind could be opened
    SocketKind kind = SocketKind::Datagram;
    std::string error; // why not, when fd is -1
};

// Opens a non-blocking, close-on-exec ICMP socket: the datagram kind first, then the raw one.
OpenResult OpenEchoSocket();
void CloseEchoSocket(int fd);

// The Internet checksum (RFC 1071) of the bytes.
std::uint16_t InternetChecksum(std::string_view bytes);

// An echo request: type 8, code 0, checksum, identifier, sequence number, then the data.
std::string BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, std::string_view data);

// The data of an echo request of size bytes: a cookie that tells this request from every
// other one, then a repeated pattern.
std::string EchoData(int size, std::uint64_t cookie);

// What a received packet is, measured against the request it might answer.
struct Expected {
    std::uint32_t source = 0; // the target's address, in network byte order
    std::uint16_t identifier = 0;
    bool checkIdentifier = true; // a datagram socket's replies carry the kernel's identifier
    std::uint16_t sequence = 0;
    std::string_view data;
};

// The echo data size of a reply that answers the expected request; nullopt for anything else:
// a packet too short, not an echo reply (our own request on the loopback included), from
// another host, with another identifier or sequence number, or with other data. A raw
// socket's packets begin with the IPv4 header; a datagram socket's with the ICMP header.
std::optional<int> MatchEchoReply(std::string_view packet, bool withIpHeader, std::uint32_t from,
                                  const Expected& expected);

// The IPv4 address of a dotted text, in network byte order.
std::optional<std::uint32_t> ParseIpv4(const std::string& dotted);

// Sends one request to the address with the time to live; the error text when it fails.
std::optional<std::string> SendEcho(int fd, std::uint32_t address, int ttl, const std::string& packet);

// One packet waiting on the socket, with its sender; nullopt when none waits (or on an error
// that leaves nothing to read).
struct Received {
    std::string packet;
    std::uint32_t from = 0;
    // When the kernel took it in, microseconds of the system's real-time clock; 0 when unknown.
    std::int64_t arrivedUs = 0;
};
// Now on the clock of Received::arrivedUs.
std::int64_t RealTimeUs();
std::optional<Received> ReceivePacket(int fd);

} // namespace klom::platform::icmp
