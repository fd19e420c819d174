// The echo request the ping tool sends and the reply matcher over crafted packets: only an
// echo reply from the target, to this request, with its data, counts.
#include "platform/linux/IcmpSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string>

namespace icmp = klom::platform::icmp;

namespace {

// The result is dereferenced unchecked, so pass only literals that ParseIpv4 accepts.
std::uint32_t Address(const char* dotted)
{
    return *icmp::ParseIpv4(dotted);
}

// An echo reply as the kernel would deliver it: the request turned into type 0.
std::string ReplyTo(const std::string& request)
{
    std::string reply = request;
    reply[0] = 0;
    // The checksum field has to be zero while the sum is taken, or the request's old checksum
    // would be counted in. The new one goes in high byte first.
    reply[2] = reply[3] = 0;
    const std::uint16_t sum = icmp::InternetChecksum(reply);
    reply[2] = static_cast<char>(sum >> 8);
    reply[3] = static_cast<char>(sum & 0xFF);
    return reply;
}

std::string WithIpHeader(const std::string& icmpPart, int optionWords = 0)
{
    std::string header(20 + optionWords * 4, '\0');
    // The high half is version 4, the low half the header length in 32-bit words. Two option words
    // give 5 + 2 = 7, so 0x47 and 28 bytes.
    header[0] = static_cast<char>(0x40 | (5 + optionWords));
    header[9] = 1; // ICMP
    return header + icmpPart;
}

} // namespace

TEST(IcmpPackets, RequestCarriesAValidChecksum)
{
    const std::string data = icmp::EchoData(56, 0x1122334455667788ULL);
    ASSERT_EQ(data.size(), 56u);
    const std::string request = icmp::BuildEchoRequest(0xBEEF, 7, data);
    // The ICMP header takes 8 bytes in front of the 56 of data. Identifier and sequence number are
    // stored high byte first.
    ASSERT_EQ(request.size(), 64u);
    EXPECT_EQ(static_cast<unsigned char>(request[0]), 8);
    EXPECT_EQ(static_cast<unsigned char>(request[4]), 0xBE);
    EXPECT_EQ(static_cast<unsigned char>(request[5]), 0xEF);
    EXPECT_EQ(static_cast<unsigned char>(request[7]), 7);
    // A packet with its checksum in place sums to zero; an odd length pads with a zero byte.
    EXPECT_EQ(icmp::InternetChecksum(request), 0);
    EXPECT_EQ(icmp::InternetChecksum(icmp::BuildEchoRequest(1, 2, "abc")), 0);
    // By hand: 0001 + f203 + f4f5 + f6f7 = 2ddf0; the carry folds in to ddf2, whose complement is
    // 220d.
    EXPECT_EQ(icmp::InternetChecksum(std::string("\x00\x01\xf2\x03\xf4\xf5\xf6\xf7", 8)), 0x220d);
    // Two cookies give two different data blocks.
    EXPECT_NE(icmp::EchoData(56, 1), icmp::EchoData(56, 2));
    EXPECT_EQ(icmp::EchoData(0, 1), "");
}

TEST(IcmpPackets, OnlyTheAnswerToThisRequestMatches)
{
    const std::string data = icmp::EchoData(56, 42);
    const std::string request = icmp::BuildEchoRequest(0x1234, 3, data);
    const std::string reply = ReplyTo(request);
    icmp::Expected expected;
    expected.source = Address("127.0.0.1");
    expected.identifier = 0x1234;
    expected.sequence = 3;
    expected.data = data;

    std::string otherId = icmp::BuildEchoRequest(0x4321, 3, data);
    std::string otherSequence = icmp::BuildEchoRequest(0x1234, 4, data);
    std::string otherData = icmp::BuildEchoRequest(0x1234, 3, icmp::EchoData(56, 43));
    std::string unreachable = reply;
    unreachable[0] = 3;

    // A raw socket delivers the IPv4 header and replies meant for others, so withIp and checkId go
    // together. On a datagram socket the kernel sets the identifier itself, so it cannot be
    // compared.
    struct Case {
        const char* name;
        std::string packet;
        bool withIp;
        const char* from;
        bool checkId;
        bool matches;
    };
    // The short cases each stop at a different bound: 40 bytes hold the header and 32 of 56 data
    // bytes, 7 are one less than an ICMP header, and 0x4F claims a 60-byte IP header in a packet
    // of 20. The 0x65 byte says version 6.
    const Case cases[] = {
        {"datagram reply", reply, false, "127.0.0.1", false, true},
        {"raw reply with its IPv4 header", WithIpHeader(reply), true, "127.0.0.1", true, true},
        {"raw reply with IP options", WithIpHeader(reply, 2), true, "127.0.0.1", true, true},
        {"our own request seen on the loopback", WithIpHeader(request), true, "127.0.0.1", true, false},
        {"a reply from another host", reply, false, "127.0.0.2", false, false},
        {"another identifier on a raw socket", WithIpHeader(ReplyTo(otherId)), true, "127.0.0.1", true,
         false},
        {"the kernel's identifier on a datagram socket", ReplyTo(otherId), false, "127.0.0.1", false, true},
        {"another sequence number", ReplyTo(otherSequence), false, "127.0.0.1", false, false},
        {"other data", ReplyTo(otherData), false, "127.0.0.1", false, false},
        {"cut-off data", reply.substr(0, 40), false, "127.0.0.1", false, false},
        {"a header only", reply.substr(0, 7), false, "127.0.0.1", false, false},
        {"destination unreachable", unreachable, false, "127.0.0.1", false, false},
        {"IP header too short", std::string("\x45\x00\x00", 3), true, "127.0.0.1", true, false},
        {"IP header length beyond the packet", WithIpHeader("", 0).substr(0, 20).replace(0, 1, "\x4F"), true,
         "127.0.0.1", true, false},
        {"not IPv4", std::string(1, '\x65') + WithIpHeader(reply).substr(1), true, "127.0.0.1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // expected is shared by the cases, so this flag is set anew for each.
        expected.checkIdentifier = c.checkId;
        const auto size = icmp::MatchEchoReply(c.packet, c.withIp, Address(c.from), expected);
        EXPECT_EQ(size.has_value(), c.matches);
        // The second test keeps an empty result from being dereferenced after a failed check. The
        // size counts the data alone, without either header.
        if (c.matches && size) {
            EXPECT_EQ(*size, 56);
        }
    }
}

TEST(IcmpPackets, DottedAddresses)
{
    // The address comes back in network byte order.
    EXPECT_EQ(icmp::ParseIpv4("127.0.0.1"), htonl(0x7F000001));
    // Names are not looked up here, and anything but four dotted parts gives no value.
    EXPECT_FALSE(icmp::ParseIpv4("localhost"));
    EXPECT_FALSE(icmp::ParseIpv4("::1"));
    EXPECT_FALSE(icmp::ParseIpv4("1.2.3"));
    EXPECT_FALSE(icmp::ParseIpv4(""));
}
