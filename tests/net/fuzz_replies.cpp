// Fuzz target for the readers of POP3 and HTTP replies and of HTTP addresses. Built with
// libFuzzer under clang (-DKLOM_FUZZ=ON); otherwise a driver runs it over its seed inputs and
// the files named on its command line.
#include "platform/qt/NetParse.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

using namespace klom::qtplatform::net;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Lines: each one within the cap, without its line end, and the buffer only ever shrinks.
    QByteArray buffer(input.data(), static_cast<qsizetype>(input.size()));
    QByteArray line;
    for (;;) {
        const qsizetype before = buffer.size();
        const LineResult r = takeLine(buffer, 64, line);
        if (r != LineResult::Line)
            break;
        check(line.size() <= 64 && !line.contains('\n') && buffer.size() < before);
        const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
        if (const auto status = ParseStatusLine(text))
            check(status->code >= 100 && status->code <= 999);
        if (const auto length = ParseContentLength(text))
            check(*length >= 0);
        std::int64_t a = 0, b = 0;
        if (ReadTwoNumbers(text, a, b))
            check(a >= 0 && b >= 0);
    }

    // An address that is accepted yields a request line and Host header with nothing that
    // could end them early.
    std::string why;
    if (const auto target = ParseHttpUrl(input, why)) {
        check(!target->requestPath.empty() && target->requestPath.front() == '/');
        for (unsigned char c : target->requestPath + target->hostHeader)
            check(c > 0x20 && c < 0x7F);
        check(target->server.port >= 1 && target->server.port <= 65535);
    } else {
        check(!why.empty());
    }
    return 0;
}

#ifndef KLOM_LIBFUZZER
int main(int argc, char** argv)
{
    const char* seeds[] = {
        "+OK 2 320\r\n+OK\r\n1 120\r\n..dot\r\n.\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: 12\r\nLast-Modified: Wed, 15 Dec 1999 10:20:30 GMT\r\n\r\nbody",
        "HTTP/1.1 404\nContent-Length: -5\n\n",
        "http://www.klom.example.org:8080/a b?q#f",
        "http://[::1]:0/",
        "http://user@host/",
        "-ERR \x80\xFF\r\n",
    };
    for (const char* seed : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed),
                               std::char_traits<char>::length(seed));
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    return 0;
}
#endif
