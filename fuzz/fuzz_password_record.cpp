// A password keeper's record of any bytes decodes within its fields' room, and encodes back
// to a record of the file's size.
#include "untSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const typPasswordKeeperInformation record = DecodePasswordKeeperRecord(bytes);
    const std::string encoded = EncodePasswordKeeperRecord(record);
    if (encoded.size() != typPasswordKeeperInformation::RecordSize)
        std::abort();
    const typPasswordKeeperInformation back = DecodePasswordKeeperRecord(encoded);
    if (back.Company != record.Company || back.UserName != record.UserName ||
        back.Password != record.Password || back.Comments != record.Comments)
        std::abort();
    return 0;
}
