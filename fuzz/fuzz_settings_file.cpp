// The settings file's reader takes any bytes, and what it reads is written back so that it
// reads the same again.
#include "untRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto sections = ParseRegistryFile(text);
    const std::string written = FormatRegistryFile(sections);
    const auto again = ParseRegistryFile(written);
    if (again.size() != sections.size())
        std::abort();
    for (std::size_t i = 0; i < again.size(); ++i)
        if (again[i].name != sections[i].name || again[i].values != sections[i].values)
            std::abort();
    if (FormatRegistryFile(again) != written)
        std::abort();
    return 0;
}
