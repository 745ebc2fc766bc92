#pragma once

#include <QString>

// The configurator's own password, kept per user: HKEY_CURRENT_USER, key "Tresk", subkey
// "StrKey", value "Value", in the stored password form (or a plain value left by an older
// configuration).
namespace kelmarin {

// Creates the key Tresk when it is missing; throws automation::Error when it cannot be written.
void createPasswordKey();
// The stored value; empty when the key or the value is missing.
QString readConfiguratorPassword();
// Stores a value as it is (the caller hashes it); throws automation::Error naming what failed.
void storeConfiguratorPassword(const QString& storedValue);

} // namespace kelmarin
