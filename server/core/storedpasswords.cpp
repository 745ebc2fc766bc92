/*
 * Strips the password column from a tree of packets, and looks up one user's stored password in
 * the rows of a packet. Both find their columns by the data model's names, so the order of columns
 * does not matter.
 */
#include "server/core/private/storedpasswords.h"

#include "data-model/configuration.h"
#include "platform/dataset/packet.h"

using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

void removeStoredPasswords(dataset::DataPacket& packet)
{
    // Nested packets are handled first, because the return below for a packet without the column
    // would otherwise leave them untouched.
    for (std::vector<dataset::DataPacket>& nested : packet.details) {
        for (dataset::DataPacket& detail : nested)
            removeStoredPasswords(detail);
    }
    const int column = dataset::fieldIndex(packet.fields, datamodel::passwordColumn());
    if (column < 0)
        return;
    // The field and the value at the same index go together, so the remaining values still line up
    // with their fields.
    packet.fields.erase(packet.fields.begin() + column);
    for (std::vector<QVariant>& row : packet.rows)
        row.erase(row.begin() + column);
}

std::optional<QString> storedPasswordOf(const dataset::DataPacket& users, const QString& userName,
                                        std::optional<qint64> number)
{
    const int nameColumn = dataset::fieldIndex(users.fields, datamodel::userNameColumn());
    const int numberColumn = dataset::fieldIndex(users.fields, datamodel::userNumberColumn());
    const int passwordColumn = dataset::fieldIndex(users.fields, datamodel::passwordColumn());
    // A number that cannot be checked gives nothing, rather than a match by name alone.
    if (nameColumn < 0 || passwordColumn < 0 || (number && numberColumn < 0))
        return std::nullopt;
    for (const std::vector<QVariant>& row : users.rows) {
        if (row[std::size_t(nameColumn)].toString() != userName)
            continue;
        if (number && row[std::size_t(numberColumn)].toLongLong() != *number)
            continue;
        // Without a number the first row of that name wins. An empty stored password comes back as
        // an empty string, which differs from nullopt for no such user.
        return row[std::size_t(passwordColumn)].toString();
    }
    return std::nullopt;
}

} // namespace kelmarin
