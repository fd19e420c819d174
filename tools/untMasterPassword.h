#pragma once
// The tools window's master password. It is kept as a salted memory-hard hash (Argon2id), never
// as the password itself; the settings value Password holds that hash (scrambled like every
// stored password). A value of the older kind, the scrambled password itself, is still
// accepted, and the window replaces it by its hash on the first correct entry.
#include <string>

// The hash of a password, as text ("$argon2id$..."). Raises std::runtime_error when the hash
// cannot be made (no memory for it).
std::string HashMasterPassword(const std::string& password);
// The stored master password is a hash (and not an older password kept as it is).
bool IsMasterPasswordHash(const std::string& stored);
// The typed text opens what stored guards: against a hash by verification, against an older
// value by exact comparison (case counts). False for an empty stored value.
bool MasterPasswordMatches(const std::string& entered, const std::string& stored);
