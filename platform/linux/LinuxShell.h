#pragma once
// The desktop's "open" on Linux: a program file is started, anything else goes to xdg-open
// as one argument, never through a shell. Without xdg-open, or for a web page without any
// program set up to open web pages, the failure says so (failureText).
#include "platform/Processes.h"

#include <string>

namespace klom::platform {

class LinuxShell : public IShell {
public:
    // opener: the program that opens documents, folders and addresses.
    explicit LinuxShell(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
    int open(const std::string& target, const std::string& parameters) override;
    std::string failureText() const override { return failureText_; }

private:
    std::string opener_;
    std::string failureText_;
};

// Whether a target is an address ("http:", "mailto:" ...) rather than a file name.
bool IsAddress(const std::string& target);

} // namespace klom::platform
