// Files the end-to-end cases prepare for the program and read back from it.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace klom::e2e {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A value of the settings key's root section as the program saved it; empty when absent.
inline std::string storedValue(const std::string& ini, const std::string& name)
{
    const std::string text = "\n" + readFile(ini);
    const std::string key = "\n" + name + "=";
    auto at = text.find(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    return text.substr(at, text.find('\n', at) - at);
}

// The fields of a call record (88 bytes, as the program writes it to Logs/log.bin) that the
// cases check; the entry's name from byte 44 on they compare as bytes. The bytes transferred
// are whole: their low 32 bits at byte 36, their high 32 bits at byte 65.
struct CallRecordFields {
    double start = 0, finish = 0, including = 0, excluding = 0;
    std::int32_t mode = 0;
    std::uint64_t bytes = 0;
    std::uint32_t speed = 0;
};

inline CallRecordFields callRecordFields(const std::string& record)
{
    CallRecordFields f;
    if (record.size() < 44)
        return f;
    std::memcpy(&f.start, record.data(), 8);
    std::memcpy(&f.finish, record.data() + 8, 8);
    std::memcpy(&f.including, record.data() + 16, 8);
    std::memcpy(&f.excluding, record.data() + 24, 8);
    std::memcpy(&f.mode, record.data() + 32, 4);
    std::uint32_t low = 0, high = 0;
    std::memcpy(&low, record.data() + 36, 4);
    if (record.size() >= 69)
        std::memcpy(&high, record.data() + 65, 4);
    f.bytes = static_cast<std::uint64_t>(high) << 32 | low;
    std::memcpy(&f.speed, record.data() + 40, 4);
    return f;
}

} // namespace klom::e2e
