/*
 * Turns a password into a salted text digest and checks typed text against the value a row holds.
 * Hashing and checking both go through digestOf, so changing the iteration count, the hash or the
 * text encoding would stop hashes already stored from matching. The shape test isHashedForm picks
 * the path for a stored value: a hashed one is split at fixed offsets and its digest recomputed,
 * any other is handled as plain text.
 */
#include "data-model/password.h"
#include "data-model/error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

using namespace Qt::StringLiterals;

namespace datamodel {

namespace {

// Positions count from the leading "$" at 0: 12 salt bytes give 16 characters at 1 to 16, the
// second "$" stands at 17, and the 32 digest characters run from 18 to 49.
constexpr int saltOffset = 1;
constexpr int saltLength = 16;
constexpr int digestOffset = saltOffset + saltLength + 1;

// Both byte lengths, 12 and 24, divide by 3, so the encoded parts have no padding to lose.
constexpr auto base64Options = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

bool isBase64Character(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'/';
}

QByteArray digestOf(const QString& password, const QByteArray& salt)
{
    const QByteArray text = password.toUtf8();
    QByteArray digest(passwordDigestBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(text.constData(), static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          passwordIterations, EVP_sha256(), passwordDigestBytes,
                          reinterpret_cast<unsigned char*>(digest.data())) != 1)
        throw datamodel::Error(u"Не удалось вычислить свертку пароля"_s);
    return digest;
}

QByteArray decoded(const QString& stored, int offset, int length)
{
    return QByteArray::fromBase64(stored.mid(offset, length).toLatin1(), base64Options);
}

} // namespace

QString hashPassword(const QString& password)
{
    QByteArray salt(passwordSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), passwordSaltBytes) != 1)
        throw datamodel::Error(u"Не удалось получить случайную соль для пароля"_s);
    return hashPassword(password, salt);
}

QString hashPassword(const QString& password, const QByteArray& salt)
{
    // Another salt length would move the second "$" away from position 17, and isHashedForm would
    // then take the result for plain text.
    if (salt.size() != passwordSaltBytes)
        throw datamodel::Error(
            u"Соль пароля должна занимать %1 байт, а не %2"_s.arg(passwordSaltBytes).arg(salt.size()));
    return u"$"_s + QString::fromLatin1(salt.toBase64(base64Options)) + u"$"_s +
           QString::fromLatin1(digestOf(password, salt).toBase64(base64Options));
}

bool isHashedForm(const QString& stored)
{
    if (stored.size() != storedPasswordLength || stored.at(0) != u'$' || stored.at(digestOffset - 1) != u'$')
        return false;
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (i != 0 && i != digestOffset - 1 && !isBase64Character(stored.at(i)))
            return false;
    return true;
}

bool passwordMatches(const QString& typed, const QString& stored)
{
    if (!isHashedForm(stored))
        return typed == stored;
    const QByteArray salt = decoded(stored, saltOffset, saltLength);
    const QByteArray expected = decoded(stored, digestOffset, storedPasswordLength - digestOffset);
    const QByteArray actual = digestOf(typed, salt);
    // The size is tested first because CRYPTO_memcmp reads 24 bytes from both buffers.
    return expected.size() == passwordDigestBytes &&
           CRYPTO_memcmp(actual.constData(), expected.constData(), passwordDigestBytes) == 0;
}

QString upgradedStoredPassword(const QString& stored)
{
    return isHashedForm(stored) ? stored : hashPassword(stored);
}

} // namespace datamodel
