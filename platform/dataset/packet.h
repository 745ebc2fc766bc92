#pragma once

#include "field.h"

#include <QByteArray>
#include <QCborValue>
#include <QVariant>
#include <memory>
#include <vector>

namespace dataset {

// Rows of a table as they travel from a provider to a working copy or over the wire.
// A cell is null (invalid QVariant), qint64, bool, QString, QDate, QDateTime or, in a
// Dataset field, a nested DataPacket (see detail()).
class DataPacket
{
public:
    Fields fields;
    std::vector<std::vector<QVariant>> rows;
    // Nested packets of Dataset fields: details[row][k] for the k-th Dataset field.
    std::vector<std::vector<DataPacket>> details;

    QCborValue toCbor() const;
    // Throws engine::Error on a damaged or foreign packet; never crashes.
    static DataPacket fromCbor(const QCborValue& value);
    QByteArray encode() const;
    static DataPacket decode(const QByteArray& bytes);
};

} // namespace dataset
