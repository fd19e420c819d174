#pragma once
// The desktop's "open" on Linux: a program file is started, anything else goes to xdg-open
// as one argument, never through a shell.
#include "platform/Processes.h"

#include <string>

namespace klom::platform {

class LinuxShell : public IShell {
public:
    // opener: the program that opens documents, folders and addresses.
    explicit LinuxShell(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
    int open(const std::string& target, const std::string& parameters) override;

private:
    std::string opener_;
};

// Whether a target is an address ("http:", "mailto:" ...) rather than a file name.
bool IsAddress(const std::string& target);

} // namespace klom::platform
