#pragma once

#include <QByteArray>
#include <QString>

// The stored password form: "$" + base64(12-byte salt) + "$" + base64(24-byte digest), 50
// characters, the digest being PBKDF2-HMAC-SHA-256 over the UTF-8 text with 10 000 iterations.
// Any other stored value is a plain value left by an older configuration.
namespace datamodel {

constexpr int passwordSaltBytes = 12;
constexpr int passwordDigestBytes = 24;
constexpr int passwordIterations = 10000;
constexpr int storedPasswordLength = 50;

// The stored form of a password with a fresh random salt; throws datamodel::Error when the
// random source fails.
QString hashPassword(const QString& password);
// The stored form with the given salt (12 bytes, else datamodel::Error).
QString hashPassword(const QString& password, const QByteArray& salt);

// True exactly for values of the stored form's shape: 50 characters, "$" first and
// eighteenth, every other character from the standard base64 alphabet.
bool isHashedForm(const QString& stored);

// A hashed value matches when the digest of the typed text under its salt equals it (compared
// in constant time); a plain value matches only the identical text; empty matches empty.
bool passwordMatches(const QString& typed, const QString& stored);

// What a row saved now stores: a hashed value unchanged, a plain value replaced by its hashed
// form (the plain value is the password text itself).
QString upgradedStoredPassword(const QString& stored);

} // namespace datamodel
