#pragma once

#include <QByteArrayView>
#include <QString>
#include <span>
#include <vector>

namespace office {

// A record of the workbook stream that does not hold what its kind must: the reason, for the
// reader to name its file with.
struct BiffDamage
{
    QString why;
};

struct BiffRecord
{
    quint16 type = 0;
    QByteArrayView data;
};

// The records of a legacy workbook stream (BIFF8) from an offset on, each checked to end
// within the stream. Throws BiffDamage.
class BiffRecords
{
public:
    static constexpr quint16 continueType = 0x003C;

    BiffRecords(QByteArrayView stream, qsizetype from);
    // False at the end of the stream.
    bool next(BiffRecord& record);
    // The data of the record just read followed by that of the CONTINUE records after it, for
    // the records whose contents go on in them.
    std::vector<QByteArrayView> continued(QByteArrayView first);

private:
    bool peek(BiffRecord& record) const;
    QByteArrayView m_stream;
    qsizetype m_at = 0;
};

// Reads the fields of a record, across its CONTINUE records where it has them. Reading past
// the end throws BiffDamage.
class BiffCursor
{
public:
    explicit BiffCursor(std::span<const QByteArrayView> segments);

    bool atEnd() const;
    quint8 u8();
    quint16 u16();
    quint32 u32();
    double f64();
    void skip(quint64 bytes);
    // A string as BIFF8 keeps it: its length (in 8 or 16 bits), its flags, its characters in
    // one or two bytes each (the choice made again at each CONTINUE the characters cross), and
    // the rich text runs and phonetic data, skipped.
    QString string(bool shortLength = false);

private:
    void bytes(char* out, qsizetype count);
    bool nextSegment();
    std::span<const QByteArrayView> m_segments;
    std::size_t m_segment = 0;
    qsizetype m_at = 0;
};

} // namespace office
