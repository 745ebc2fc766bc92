// Stored password values of any shape, and typed texts against them: recognising the stored
// form, matching and upgrading never fail, and an upgraded value still matches its password.
#include "data-model/password.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // typed, a zero byte, then the stored value
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString typed = QString::fromUtf8(split < 0 ? QByteArray() : bytes.left(split));
    const QString stored = QString::fromUtf8(split < 0 ? bytes : bytes.mid(split + 1));
    const bool hashed = datamodel::isHashedForm(stored);
    const bool matches = datamodel::passwordMatches(typed, stored);
    if (!hashed && matches != (typed == stored))
        std::abort();
    // Upgrading hashes with a fresh salt: slow, so only for values a user could have typed.
    if (!hashed && stored.size() <= 32) {
        const QString upgraded = datamodel::upgradedStoredPassword(stored);
        if (!datamodel::isHashedForm(upgraded) || !datamodel::passwordMatches(stored, upgraded))
            std::abort();
    }
    return 0;
}
