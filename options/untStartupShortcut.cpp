#include "untStartupShortcut.h"

#include "untServices.h"

#include "platform/Services.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* EntryName = "klom.desktop";

// Desktop entries are UTF-8; a path that is not cannot be named in one.
bool IsUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int follow = 0;
        unsigned least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + follow >= s.size())
            return false;
        unsigned code = c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

} // namespace

std::string StartupShortcutFile()
{
    return GetProgramsFolder() + "/" + EntryName;
}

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
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return DesktopStringValue(quoted);
}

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
    if (program.empty() || !IsUtf8(program) || !IsUtf8(folder))
        return false;
    std::string error;
    // Written whole by a rename, so the desktop never reads half an entry.
    return klom::platform::services().folders->replaceFile(StartupShortcutFile(),
                                                           StartupShortcutText(program, folder), error);
}

bool RemoveStartupShortcut()
{
    const std::string file = StartupShortcutFile();
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return false;
    return unlink(file.c_str()) == 0 || errno == ENOENT;
}

bool StartupShortcutExists()
{
    struct stat st {};
    return stat(StartupShortcutFile().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
