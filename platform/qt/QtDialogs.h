#pragma once
// Message boxes and choosers on Qt's dialogs. Texts are shown as they are, except that the
// program's paragraph break (LF CR LF CR) shows as one blank line.
#include "platform/Dialogs.h"

#include <QString>

namespace klom::qt {

// The text of a message as Qt shows it: every paragraph break becomes an empty line and
// any other carriage return is dropped.
QString MessageDisplayText(const std::string& text);

// The chosen name of a save chooser with "." + suffix added when its file name has no
// extension (a name ending in a dot keeps it as it is, without one).
std::string WithDefaultSuffix(const std::string& path, const std::string& suffix);

class QtDialogs : public platform::IDialogs {
public:
    bool message(platform::MessageKind kind, const std::string& text, const std::string& caption) override;
    std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override;
    std::optional<std::string> openFileName(const std::string& caption, const std::string& filter,
                                            const std::string& initial) override;
    std::optional<std::string> saveFileName(const std::string& caption, const std::string& filter,
                                            const std::string& initial) override;
    std::optional<std::string> folderName(const std::string& caption, const std::string& initial) override;
    std::optional<unsigned> colour(unsigned initial) override;
    std::optional<std::string> saveFile(const platform::SaveFileRequest& request) override;
    std::optional<platform::PrintTarget> printDialog(const std::string& caption,
                                                     const platform::PrintTarget& initial) override;
};

} // namespace klom::qt
