// Files the end-to-end cases prepare for the program and read back from it.
#pragma once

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

} // namespace klom::e2e
