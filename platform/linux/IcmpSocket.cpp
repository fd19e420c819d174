/*
 * Sends and receives ICMP echo packets over IPv4 on Linux, leaving the waiting and the pairing of
 * calls to the caller. A socket is opened first. A request is then built around cookie-marked data
 * and sent, and each packet read back is tested against what was expected. IPv4 addresses stay in
 * network byte order from parsing through sending to matching, so they compare without conversion.
 * Arrival stamps and the current time are both wall-clock microseconds, so one can be subtracted
 * from the other.
 */
#include "platform/linux/IcmpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace klom::platform::icmp {

namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::size_t kIcmpHeader = 8;

// The caller makes sure that at + 1 lies inside bytes. The casts to unsigned char keep a byte of
// 0x80 or more from being sign-extended into the other half.
std::uint16_t ReadBe16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

void PutBe16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

// The kernel stamps every packet with its arrival from now on. Without it the first reply of
// a socket has no stamp of its own, and the time of reading (the event loop's delay included)
// would stand in for it.
void StampArrivals(int fd)
{
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

} // namespace

// Tries the unprivileged datagram socket first and falls back to a raw one, which needs a
// privilege. The kind is reported because a raw IPv4 socket delivers packets with the IP header in
// front. Both are non-blocking, so reading with nothing queued returns at once.
OpenResult OpenEchoSocket()
{
    OpenResult result;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        StampArrivals(fd);
        result.fd = fd;
        result.kind = SocketKind::Datagram;
        return result;
    }
    // Kept now, because the second socket call may overwrite errno and the error text names both
    // reasons.
    const int datagramError = errno;
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        StampArrivals(fd);
        result.fd = fd;
        result.kind = SocketKind::Raw;
        return result;
    }
    const int rawError = errno;
    result.error = std::string("ICMP not permitted (unprivileged socket: ") + std::strerror(datagramError) +
                   ", raw socket: " + std::strerror(rawError) + ")";
    return result;
}

void CloseEchoSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// One's complement sum of big-endian 16-bit words, inverted. An odd last byte counts as the high
// half of a word whose low half is zero.
std::uint16_t InternetChecksum(std::string_view bytes)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += ReadBe16(bytes, i);
    if (i < bytes.size())
        sum += static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 8;
    // One fold can carry again: 0x1FFFF becomes 0x10000, and only the second pass gives 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::string BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, std::string_view data)
{
    std::string packet(kIcmpHeader, '\0');
    packet[0] = static_cast<char>(kEchoRequest);
    PutBe16(packet, 4, identifier);
    PutBe16(packet, 6, sequence);
    packet.append(data);
    // Must come last, while bytes 2 and 3 are still zero, since the sum covers the whole packet.
    // With identifier 1, sequence 1 and no data the words add up to 0x0802, so 0xF7FD is stored.
    PutBe16(packet, 2, InternetChecksum(packet));
    return packet;
}

// The first eight bytes hold the cookie, lowest byte first, and the rest repeats the letters a to
// w. A size below 8 keeps only the cookie's low bytes, and a negative one gives empty data.
std::string EchoData(int size, std::uint64_t cookie)
{
    std::string data(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] =
            i < 8 ? static_cast<char>((cookie >> (8 * i)) & 0xFF) : static_cast<char>('a' + (i - 8) % 23);
    return data;
}

// Gives the number of data bytes when the packet answers the expected request. Zero is a valid
// match for a request without data, so test the optional and not its value.
std::optional<int> MatchEchoReply(std::string_view packet, bool withIpHeader, std::uint32_t from,
                                  const Expected& expected)
{
    if (from != expected.source)
        return std::nullopt;
    std::string_view icmp = packet;
    if (withIpHeader) {
        if (packet.size() < 20)
            return std::nullopt;
        const auto first = static_cast<unsigned char>(packet[0]);
        // The low four bits count 32-bit words: a first byte of 0x45 means version 4 and 5 * 4 =
        // 20 bytes. Options make the header longer, so the ICMP part has no fixed start.
        const std::size_t headerLength = std::size_t{first & 0x0Fu} * 4u;
        if ((first >> 4) != 4 || headerLength < 20 || packet.size() < headerLength)
            return std::nullopt;
        icmp = packet.substr(headerLength);
    }
    if (icmp.size() < kIcmpHeader)
        return std::nullopt;
    if (static_cast<unsigned char>(icmp[0]) != kEchoReply || icmp[1] != 0)
        return std::nullopt;
    // Optional because Linux puts an identifier of its own into requests sent through a datagram
    // ICMP socket, so the one built into the packet does not come back.
    if (expected.checkIdentifier && ReadBe16(icmp, 4) != expected.identifier)
        return std::nullopt;
    if (ReadBe16(icmp, 6) != expected.sequence)
        return std::nullopt;
    const std::string_view data = icmp.substr(kIcmpHeader);
    if (data != expected.data)
        return std::nullopt;
    return static_cast<int>(data.size());
}

std::optional<std::uint32_t> ParseIpv4(const std::string& dotted)
{
    in_addr address{};
    if (::inet_pton(AF_INET, dotted.c_str(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

// Nothing returned means the packet was sent; otherwise the text tells why not. The TTL is an
// option of the socket, not of the packet, so it is set before each send.
std::optional<std::string> SendEcho(int fd, std::uint32_t address, int ttl, const std::string& packet)
{
    if (::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0)
        return std::string(std::strerror(errno));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    const ssize_t sent = ::sendto(fd, packet.data(), packet.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0)
        return std::string(std::strerror(errno));
    if (static_cast<std::size_t>(sent) != packet.size())
        return std::string("The request was sent only in part");
    return std::nullopt;
}

// Gives nothing both when no packet is waiting and when the read fails. arrivedUs stays 0 when
// neither source below yields a time.
std::optional<Received> ReceivePacket(int fd)
{
    // The largest IPv4 datagram; a larger reply cannot come.
    std::string buffer(65536, '\0');
    sockaddr_in from{};
    iovec data{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec)) + 64];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(fd, &message, 0);
    if (got < 0)
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(got));
    Received received{std::move(buffer), from.sin_addr.s_addr, 0};
    // The arrival time of the packet just read, so that the echo time does not include the
    // time the program took to come round to reading it.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS &&
            c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec stamp{};
            // Copied rather than read through a cast pointer, as the control data need not be
            // aligned for a timespec.
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            received.arrivedUs = static_cast<std::int64_t>(stamp.tv_sec) * 1000000 + stamp.tv_nsec / 1000;
        }
    }
    // A socket whose stamps could not be switched on gives the last packet's time on request.
    timeval stamp{};
    if (received.arrivedUs == 0 && ::ioctl(fd, SIOCGSTAMP, &stamp) == 0)
        received.arrivedUs = static_cast<std::int64_t>(stamp.tv_sec) * 1000000 + stamp.tv_usec;
    return received;
}

// Reads the real-time clock because the kernel's packet stamps use it too; a monotonic time could
// not be compared with them.
std::int64_t RealTimeUs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace klom::platform::icmp
