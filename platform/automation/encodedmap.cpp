#include "platform/automation/encodedmap.h"

#include <bit>

namespace automation {

namespace {

// The head of a definite-length map (major type 5) with its count in the fewest bytes, as Qt
// writes it.
QByteArray mapHead(quint64 entries)
{
    constexpr int Map = 5 << 5;
    if (entries < 24)
        return QByteArray(1, char(Map | int(entries)));
    const int bytes = entries <= 0xff ? 1 : entries <= 0xffff ? 2 : entries <= 0xffffffffU ? 4 : 8;
    // 24, 25, 26, 27: a count in the next 1, 2, 4, 8 bytes.
    QByteArray head(1, char(Map | (24 + std::countr_zero(unsigned(bytes)))));
    for (int i = bytes - 1; i >= 0; --i)
        head += char((entries >> (8 * i)) & 0xff);
    return head;
}

} // namespace

EncodedMap& EncodedMap::add(const QString& key, const QCborValue& value)
{
    return addEncoded(key, value.toCbor());
}

EncodedMap& EncodedMap::addEncoded(const QString& key, const QByteArray& encoded)
{
    m_body += QCborValue(key).toCbor();
    m_body += encoded;
    ++m_entries;
    return *this;
}

QByteArray EncodedMap::bytes() const
{
    return mapHead(quint64(m_entries)) + m_body;
}

} // namespace automation
