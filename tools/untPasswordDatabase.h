#pragma once
// The password keeper's list rows and its file "Logs/password.bin": the used entries of
// PasswordEntries as 174-byte records, user names and passwords scrambled. The file is
// protected by its permissions (0600 in a 0700 folder), not encrypted.
#include <array>
#include <string>
#include <vector>

// A column of the list: the text itself when its "Always Show" box is on, else one "*" per
// character.
std::string MaskedText(const std::string& text, bool show);

// One row of the list: Company, User Name, Password, Comments (masked by the Always Show
// settings) and the slot number.
using typPasswordKeeperRow = std::array<std::string, 5>;
// Slots 1, 2 ... up to the first free one, in slot order.
std::vector<typPasswordKeeperRow> PasswordKeeperRows();

// The file's bytes for the table as it is now: every used slot in slot order.
std::string PasswordDatabaseImage();
// Writes the whole file anew in one step (a temporary file renamed over it), so that a failed
// write leaves the old file whole. Raises std::runtime_error with the system's reason; the
// message names the file, never what it holds.
void WritePasswordDatabase(const std::string& FileName);
