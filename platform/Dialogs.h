#pragma once
// Modal message boxes and choosers. A paragraph break inside a text is LF CR LF CR.
#include <optional>
#include <string>
#include <vector>

namespace klom::platform {

enum class MessageKind { Warning, Confirmation, Error, Information };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Warning, Error and Information show OK and return true. Confirmation shows Yes and No
    // and returns true for Yes.
    virtual bool message(MessageKind kind, const std::string& text, const std::string& caption = "KLOM") = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                                const std::string& initial) = 0;
    // File choosers; filter in Qt's form ("Programs (*)"); nullopt when cancelled.
    virtual std::optional<std::string> openFileName(const std::string& caption, const std::string& filter,
                                                    const std::string& initial) = 0;
    virtual std::optional<std::string> saveFileName(const std::string& caption, const std::string& filter,
                                                    const std::string& initial) = 0;
    virtual std::optional<std::string> folderName(const std::string& caption, const std::string& initial) = 0;
    // Windows colour value (red in the low byte); nullopt when cancelled.
    virtual std::optional<unsigned> colour(unsigned initial) = 0;
};

} // namespace klom::platform
