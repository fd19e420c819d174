#pragma once
// Test double of the desktop's "open": records what was opened and answers a scripted code.
#include "platform/Processes.h"

#include <string>
#include <utility>
#include <vector>

namespace klom::fake {

class FakeShell : public platform::IShell {
public:
    // The answer of every open: above 32 is success (see IShell).
    int result = 42;
    std::vector<std::pair<std::string, std::string>> opened; // target, parameters

    int open(const std::string& target, const std::string& parameters) override
    {
        opened.emplace_back(target, parameters);
        return result;
    }
};

} // namespace klom::fake
