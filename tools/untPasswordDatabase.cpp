/*
 * Turns the table PasswordEntries into masked list rows and into the bytes of the password file.
 * Both walk the slots from 1 and take an empty Company as the mark of a free slot. Table entries
 * are only read: masking and scrambling work on copies. The whole image is built in memory before
 * the old file is touched.
 */
#include "untPasswordDatabase.h"

#include "untCodepage.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"

#include "platform/Services.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::string MaskedText(const std::string& text, bool show)
{
    return show ? text : std::string(Utf8Length(text), '*');
}

std::vector<typPasswordKeeperRow> PasswordKeeperRows()
{
    std::vector<typPasswordKeeperRow> rows;
    // The first free slot ends the rows, whereas PasswordDatabaseImage skips free slots and goes
    // on.
    for (int i = 1; i <= typPasswordTable::Capacity && !PasswordEntries[i].Company.empty(); ++i) {
        const typPasswordKeeperInformation& entry = PasswordEntries[i];
        rows.push_back({MaskedText(entry.Company, Settings.Show_Always_Company),
                        MaskedText(entry.UserName, Settings.Show_Always_Username),
                        MaskedText(entry.Password, Settings.Show_Always_Password),
                        MaskedText(entry.Comments, Settings.Show_Always_Comments), std::to_string(i)});
    }
    return rows;
}

std::string PasswordDatabaseImage()
{
    std::string bytes;
    for (int i = 1; i <= typPasswordTable::Capacity; ++i) {
        const typPasswordKeeperInformation& entry = PasswordEntries[i];
        if (entry.Company.empty())
            continue;
        // Scrambled in a copy, so that the table keeps its plain text.
        typPasswordKeeperInformation record = entry;
        // Cut before scrambling, so that the limit counts plain characters.
        record.UserName =
            ScrambleText(CutToCp1252Chars(entry.UserName, typPasswordKeeperInformation::UserNameRoom));
        record.Password =
            ScrambleText(CutToCp1252Chars(entry.Password, typPasswordKeeperInformation::PasswordRoom));
        bytes += EncodePasswordKeeperRecord(record);
    }
    return bytes;
}

namespace {

// Replaces the file in one step, mode 0600; only the user may look into its folder.
bool ReplaceDatabaseFile(const std::string& fileName, const std::string& bytes, std::string& error)
{
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    // Errors of the folder calls land in ec and do not stop the write.
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec) &&
        !std::filesystem::is_symlink(folder, ec))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    return klom::platform::services().folders->replaceFile(fileName, bytes, error);
}

} // namespace

void WritePasswordDatabase(const std::string& FileName)
{
    std::string error;
    if (!ReplaceDatabaseFile(FileName, PasswordDatabaseImage(), error))
        throw std::runtime_error("The password database " + FileName + " cannot be written: " + error);
}
