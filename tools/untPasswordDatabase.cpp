#include "untPasswordDatabase.h"

#include "untCodepage.h"
#include "untServices.h"
#include "untSettings.h"
#include "untTables.h"

#include "platform/Services.h"

#include <filesystem>
#include <stdexcept>

std::string MaskedText(const std::string& text, bool show)
{
    return show ? text : std::string(Utf8Length(text), '*');
}

std::vector<typPasswordKeeperRow> PasswordKeeperRows()
{
    std::vector<typPasswordKeeperRow> rows;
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
        typPasswordKeeperInformation record = entry;
        record.UserName =
            ScrambleText(CutToCp1252Chars(entry.UserName, typPasswordKeeperInformation::UserNameRoom));
        record.Password =
            ScrambleText(CutToCp1252Chars(entry.Password, typPasswordKeeperInformation::PasswordRoom));
        bytes += EncodePasswordKeeperRecord(record);
    }
    return bytes;
}

void WritePasswordDatabase(const std::string& FileName)
{
    const std::string bytes = PasswordDatabaseImage();
    // Only the user may look into the folder that holds the database.
    const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec) &&
        !std::filesystem::is_symlink(folder, ec))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    std::string error;
    if (!klom::platform::services().folders->replaceFile(FileName, bytes, error))
        throw std::runtime_error("The password database " + FileName + " cannot be written: " + error);
}
