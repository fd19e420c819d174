/*
 * Makes and checks the stored form of the master password, telling a hash from an older value by
 * its prefix.
 */
#include "untMasterPassword.h"

#include <sodium.h>

#include <stdexcept>
#include <string_view>

namespace {

constexpr std::string_view HashPrefix = "$argon2id$";

// The static runs sodium_init once; its result 1, already initialised, also counts as ready.
void InitSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The password library cannot be started.");
}

} // namespace

std::string HashMasterPassword(const std::string& password)
{
    InitSodium();
    // The size includes the closing zero, so the array converts directly to a string.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("The master password cannot be stored: not enough memory.");
    return hash;
}

bool IsMasterPasswordHash(const std::string& stored)
{
    // An older password had at most 10 characters; a hash is far longer.
    return stored.size() > HashPrefix.size() &&
           std::string_view(stored).substr(0, HashPrefix.size()) == HashPrefix;
}

bool MasterPasswordMatches(const std::string& entered, const std::string& stored)
{
    if (stored.empty())
        return false;
    if (!IsMasterPasswordHash(stored))
        return entered == stored;
    // The hash text carries its own salt and cost limits, so hashes made with other limits still
    // verify.
    InitSodium();
    return crypto_pwhash_str_verify(stored.c_str(), entered.data(), entered.size()) == 0;
}
