// libFuzzer target for the two record files: any bytes read as a call log or an auto-window
// log give whole records only, and every record read writes back to bytes that read the same.
// Built when the compiler is clang: run build/tests/cost/fuzz_record_files CORPUS_DIR.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "untLogFiles.h"

namespace {

bool SameCall(const typCallLogInformation& a, const typCallLogInformation& b)
{
    return EncodeCallRecord(a) == EncodeCallRecord(b);
}

bool SameWindow(const typAutoWindowLogInformation& a, const typAutoWindowLogInformation& b)
{
    return EncodeAutoWindowRecord(a) == EncodeAutoWindowRecord(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at + 88 <= bytes.size(); at += 88) {
        const typCallLogInformation r = DecodeCallRecord(bytes.substr(at, 88));
        const std::string again = EncodeCallRecord(r);
        if (again.size() != 88 || !SameCall(DecodeCallRecord(again), r))
            std::abort();
    }
    for (std::size_t at = 0; at + 184 <= bytes.size(); at += 184) {
        const typAutoWindowLogInformation r = DecodeAutoWindowRecord(bytes.substr(at, 184));
        const std::string again = EncodeAutoWindowRecord(r);
        if (again.size() != 184 || !SameWindow(DecodeAutoWindowRecord(again), r))
            std::abort();
    }
    return 0;
}
