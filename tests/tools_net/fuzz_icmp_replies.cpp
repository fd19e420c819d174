// Fuzz target for the ping tool's reply matcher. Built with libFuzzer under clang
// (-DKLOM_FUZZ=ON); otherwise a driver runs it over its seed inputs and the files named on its
// command line.
#include "platform/linux/IcmpSocket.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace icmp = klom::platform::icmp;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view packet(reinterpret_cast<const char*>(data), size);
    const std::string expectedData = icmp::EchoData(56, 7);
    for (bool withIp : {false, true})
        for (bool checkId : {false, true}) {
            icmp::Expected expected;
            expected.source = 0x0100007F;
            expected.identifier = 0x1234;
            expected.checkIdentifier = checkId;
            expected.sequence = 1;
            expected.data = expectedData;
            const auto matched = icmp::MatchEchoReply(packet, withIp, 0x0100007F, expected);
            // A match is a reply that carries exactly the data sent, inside the packet.
            if (matched) {
                check(*matched == static_cast<int>(expectedData.size()));
                check(packet.size() >= expectedData.size() + 8);
                check(packet.substr(packet.size() - expectedData.size()) == expectedData);
            }
            // From another host nothing matches.
            check(!icmp::MatchEchoReply(packet, withIp, 0x0200007F, expected));
        }
    return 0;
}

#ifndef KLOM_LIBFUZZER
int main(int argc, char** argv)
{
    const std::string data = icmp::EchoData(56, 7);
    std::string reply = icmp::BuildEchoRequest(0x1234, 1, data);
    reply[0] = 0;
    const std::string seeds[] = {
        reply,
        std::string("\x45\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0", 20) + reply,
        std::string("\x4F", 1),
        std::string(),
        icmp::BuildEchoRequest(0x1234, 1, data),
    };
    for (const std::string& seed : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    return 0;
}
#endif
