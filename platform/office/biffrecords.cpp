#include "platform/office/private/biffrecords.h"

#include <QtEndian>
#include <cstring>

using namespace Qt::StringLiterals;

namespace office {

namespace {

[[noreturn]] void damaged(const QString& why)
{
    throw BiffDamage{why};
}

} // namespace

BiffRecords::BiffRecords(QByteArrayView stream, qsizetype from) : m_stream(stream), m_at(from)
{
    if (from < 0 || from > stream.size())
        damaged(u"лист за концом потока книги"_s);
}

bool BiffRecords::peek(BiffRecord& record) const
{
    if (m_at == m_stream.size())
        return false;
    if (m_stream.size() - m_at < 4)
        damaged(u"запись за концом потока книги"_s);
    const qsizetype size = qFromLittleEndian<quint16>(m_stream.data() + m_at + 2);
    if (m_stream.size() - m_at - 4 < size)
        damaged(u"запись за концом потока книги"_s);
    record.type = qFromLittleEndian<quint16>(m_stream.data() + m_at);
    record.data = m_stream.sliced(m_at + 4, size);
    return true;
}

bool BiffRecords::next(BiffRecord& record)
{
    if (!peek(record))
        return false;
    m_at += 4 + record.data.size();
    return true;
}

std::vector<QByteArrayView> BiffRecords::continued(QByteArrayView first)
{
    std::vector<QByteArrayView> segments{first};
    BiffRecord record;
    while (peek(record) && record.type == continueType) {
        segments.push_back(record.data);
        m_at += 4 + record.data.size();
    }
    return segments;
}

BiffCursor::BiffCursor(std::span<const QByteArrayView> segments) : m_segments(segments) {}

bool BiffCursor::nextSegment()
{
    while (m_segment < m_segments.size() && m_at == m_segments[m_segment].size()) {
        if (m_segment + 1 == m_segments.size())
            return false;
        ++m_segment;
        m_at = 0;
    }
    return m_segment < m_segments.size();
}

bool BiffCursor::atEnd() const
{
    for (std::size_t s = m_segment; s < m_segments.size(); ++s) {
        if (m_segments[s].size() > (s == m_segment ? m_at : 0))
            return false;
    }
    return true;
}

void BiffCursor::bytes(char* out, qsizetype count)
{
    while (count > 0) {
        if (!nextSegment())
            damaged(u"запись короче своего содержимого"_s);
        const QByteArrayView segment = m_segments[m_segment];
        const qsizetype take = std::min(count, segment.size() - m_at);
        std::memcpy(out, segment.data() + m_at, std::size_t(take));
        out += take;
        count -= take;
        m_at += take;
    }
}

quint8 BiffCursor::u8()
{
    char value = 0;
    bytes(&value, 1);
    return quint8(value);
}

quint16 BiffCursor::u16()
{
    char value[2];
    bytes(value, 2);
    return qFromLittleEndian<quint16>(value);
}

quint32 BiffCursor::u32()
{
    char value[4];
    bytes(value, 4);
    return qFromLittleEndian<quint32>(value);
}

double BiffCursor::f64()
{
    char value[8];
    bytes(value, 8);
    const quint64 bits = qFromLittleEndian<quint64>(value);
    double number = 0;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

void BiffCursor::skip(quint64 count)
{
    while (count > 0) {
        if (!nextSegment())
            damaged(u"запись короче своего содержимого"_s);
        const qsizetype take = qsizetype(std::min<quint64>(count, quint64(m_segments[m_segment].size() - m_at)));
        count -= quint64(take);
        m_at += take;
    }
}

QString BiffCursor::string(bool shortLength)
{
    const qsizetype length = shortLength ? u8() : u16();
    const quint8 flags = u8();
    bool wide = flags & 0x01;
    const quint16 runs = flags & 0x08 ? u16() : 0;
    const quint32 phonetic = flags & 0x04 ? u32() : 0;
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        if (m_segment < m_segments.size() && m_at == m_segments[m_segment].size()) {
            // Characters that go on in the next CONTINUE say again how wide they are.
            if (!nextSegment())
                damaged(u"строка короче своей длины"_s);
            wide = u8() & 0x01;
            continue;
        }
        if (m_segment >= m_segments.size())
            damaged(u"строка короче своей длины"_s);
        const QByteArrayView segment = m_segments[m_segment];
        const qsizetype fit = std::min(length - text.size(), (segment.size() - m_at) / (wide ? 2 : 1));
        if (fit == 0)
            damaged(u"строка разорвана посреди знака"_s);
        const char* at = segment.data() + m_at;
        if (wide) {
            for (qsizetype i = 0; i < fit; ++i)
                text += QChar(qFromLittleEndian<quint16>(at + 2 * i));
        } else {
            text += QLatin1StringView(at, fit);
        }
        m_at += fit * (wide ? 2 : 1);
    }
    skip(quint64(runs) * 4);
    skip(phonetic);
    return text;
}

} // namespace office
