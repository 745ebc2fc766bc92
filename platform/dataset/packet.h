#pragma once

#include "platform/dataset/field.h"

#include <QByteArray>
#include <QCborValue>
#include <QVariant>
#include <vector>

namespace dataset {

// Rows of a table as they travel from a provider to a working copy or over the wire.
// A cell is null (invalid QVariant), qint64, bool, QString, QDate or QDateTime. The cells of a
// Dataset field stay null: the nested packets live in details (see detail()).
// In process a packet is moved, never encoded: a working copy may take its rows as they are.
class DataPacket
{
public:
    Fields fields;
    std::vector<std::vector<QVariant>> rows;
    // Nested packets of Dataset fields: details[row][k] for the k-th Dataset field; empty when
    // the packet has no Dataset field.
    std::vector<std::vector<DataPacket>> details;

    // The nested packet of a row's Dataset field (field: its position in fields); an empty
    // packet when none was delivered.
    const DataPacket& detail(int row, int field) const;

    // Throws engine::Error when a cell does not hold its field's type.
    QCborValue toCbor() const;
    // Throws engine::Error on a damaged or foreign packet; never crashes.
    static DataPacket fromCbor(const QCborValue& value);
    QByteArray encode() const;
    static DataPacket decode(const QByteArray& bytes);
};

} // namespace dataset
