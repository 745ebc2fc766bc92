#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>

namespace automation {

// A CBOR map written from values of which some are encoded already: the same bytes
// QCborValue(map).toCbor() gives for the map holding them, with those values passed on as
// they are instead of being decoded and encoded again.
class EncodedMap
{
public:
    EncodedMap& add(const QString& key, const QCborValue& value);
    // encoded: the bytes of one CBOR item.
    EncodedMap& addEncoded(const QString& key, const QByteArray& encoded);
    QByteArray bytes() const;

private:
    qint64 m_entries = 0;
    QByteArray m_body;
};

} // namespace automation
