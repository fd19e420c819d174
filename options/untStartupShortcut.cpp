#include "untStartupShortcut.h"

#include "untCodepage.h"

#include "untServices.h"

#include "platform/Services.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* EntryName = "klom.desktop";

} // namespace

std::string StartupShortcutFile()
{
    return GetProgramsFolder() + "/" + EntryName;
}

// Works byte by byte; the bytes of a multi-byte UTF-8 character never equal these ASCII ones, so
// such characters pass unchanged.
std::string DesktopStringValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size() + 8);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case ' ':
            // Only a leading blank needs this, as readers skip blanks after the "=": " a b"
            // becomes "\sa b".
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string DesktopExecArgument(const std::string& argument)
{
    // The quoting rule first, then the string rule over the whole: so a '$' is written "\\$"
    // and a '\' "\\\\", the forms that every reader takes the same way.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A single '%' starts a field code in an Exec line, so "/opt/a%b" is written "/opt/a%%b".
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return DesktopStringValue(quoted);
}

// Path is a plain string and not a command line, so the folder gets no quotes; they would count as
// part of its name.
std::string StartupShortcutText(const std::string& program, const std::string& folder)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=KLOM\n"
           "Comment=Dial-up call monitor\n"
           "Icon=klom\n"
           "Exec=" +
           DesktopExecArgument(program) +
           "\n"
           "Path=" +
           DesktopStringValue(folder) +
           "\n"
           "Terminal=false\n";
}

bool AddStartupShortcut()
{
    const std::string program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    const std::string folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    // Desktop entries are UTF-8; a path that is not cannot be named in one.
    if (program.empty() || !IsValidUtf8(program) || !IsValidUtf8(folder))
        return false;
    // Only an entry (a regular file) or nothing stands to be replaced: a folder, a FIFO or a
    // device someone put at that name is left as it is, and the window then says KLOM does
    // not start when you log in.
    const std::string file = StartupShortcutFile();
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT)
        return false;
    std::string error;
    // Written whole by a rename, so the desktop never reads half an entry.
    return klom::platform::services().folders->replaceFile(file, StartupShortcutText(program, folder), error);
}

bool RemoveStartupShortcut()
{
    const std::string file = StartupShortcutFile();
    struct stat st {};
    // lstat looks at a link itself, so a link whose target has gone is still found and removed. An
    // entry that is already absent counts as success.
    if (lstat(file.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return false;
    // The file may vanish between the two calls, which also counts as removed. For a link, unlink
    // leaves the target alone.
    return unlink(file.c_str()) == 0 || errno == ENOENT;
}

bool StartupShortcutExists()
{
    struct stat st {};
    // stat follows links, unlike the removal above: a link with no target reads as no shortcut.
    return stat(StartupShortcutFile().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
