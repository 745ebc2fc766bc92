#pragma once

#include <QString>
#include <optional>

namespace dataset {
class DataPacket;
}

namespace kelmarin {

// Drops the password column from a packet and from every packet nested in it: no client
// receives a stored password, it asks the server to check one instead.
void removeStoredPasswords(dataset::DataPacket& packet);

// The stored password of the user of that name among the rows of one department; with number,
// of the row with that НомерПП only (two rows may carry one name). Nothing when none is there.
std::optional<QString> storedPasswordOf(const dataset::DataPacket& users, const QString& userName,
                                        std::optional<qint64> number);

} // namespace kelmarin
