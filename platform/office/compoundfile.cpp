/*
 * Reads a compound file, the container of old Excel books, and hands out its streams by name. The
 * constructor loads the whole file into memory, then builds the sector tables and after them the
 * directory, whose sectors are found through the main table. Small streams share one mini stream,
 * which is unpacked last and kept for later reads. Damage met at any stage ends in an exception.
 */
#include "platform/office/private/compoundfile.h"

#include "platform/office/error.h"

#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace office {

namespace {

constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 noEntry = 0xFFFFFFFF;
constexpr int headerSize = 512;
// 109 ids of 4 bytes from offset 76 end exactly at byte 512, the end of the header.
constexpr int headerFatEntries = 109;
constexpr int entrySize = 128;
enum EntryType
{
    StreamEntry = 2,
    RootEntry = 5
};

quint32 u32(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.data() + at);
}

quint16 u16(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.data() + at);
}

// The table entries a sector holds; a short last sector of the file holds fewer.
void appendEntries(std::vector<quint32>& table, QByteArrayView sector)
{
    for (qsizetype at = 0; at + 4 <= sector.size(); at += 4)
        table.push_back(u32(sector, at));
}

} // namespace

CompoundFile::CompoundFile(const QString& path) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Файл \"%1\" не открывается: %2"_s.arg(path, file.errorString()));
    m_file = file.readAll();
    if (m_file.size() < headerSize || !m_file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw Error(u"Файл \"%1\" не является книгой MS Excel"_s.arg(path));
    m_sectorShift = u16(m_file, 0x1E);
    m_miniShift = u16(m_file, 0x20);
    m_miniCutoff = u32(m_file, 0x38);
    // Later code shifts by these values unchecked, so just 512- or 4096-byte sectors and 64-byte
    // mini sectors pass.
    if (u16(m_file, 0x1C) != 0xFFFE || (m_sectorShift != 9 && m_sectorShift != 12) || m_miniShift != 6)
        damaged(u"заголовок контейнера не читается"_s);
    readTables();
    readDirectory();
}

void CompoundFile::damaged(const QString& why) const
{
    throw Error(u"Файл \"%1\" повреждён: %2"_s.arg(m_path, why));
}

// The header takes the room of one sector, hence index + 1: with a shift of 9, sector 2 starts at
// 1536. The sum is made in 64 bits so that 0xFFFFFFFF cannot wrap to 0. At the end of the file the
// view may be shorter than a sector.
QByteArrayView CompoundFile::sector(quint32 index) const
{
    const qint64 at = (qint64(index) + 1) << m_sectorShift;
    if (at >= m_file.size())
        damaged(u"сектор %1 за концом файла"_s.arg(index));
    return QByteArrayView(m_file).sliced(at, std::min<qint64>(qint64(1) << m_sectorShift, m_file.size() - at));
}

// Follows the table from start until the end mark or until limit ids are found. The body checks an
// id before the loop step uses it as an index, so noEntry is refused as outside the table.
std::vector<quint32> CompoundFile::chain(quint32 start, const std::vector<quint32>& table, quint64 limit) const
{
    std::vector<quint32> found;
    std::vector<bool> seen(table.size());
    for (quint32 at = start; at != endOfChain && found.size() < limit; at = table[at]) {
        if (at >= table.size())
            damaged(u"цепочка секторов выходит за таблицу размещения"_s);
        if (seen[at])
            damaged(u"цепочка секторов замкнута в круг"_s);
        seen[at] = true;
        found.push_back(at);
    }
    return found;
}

void CompoundFile::readTables()
{
    const quint32 fatSectors = u32(m_file, 0x2C);
    // The header is left out and a partial last sector counted: 1537 bytes at shift 9 give 1536 >>
    // 9 = 3.
    const quint32 sectors = quint32((m_file.size() - 1) >> m_sectorShift);
    if (fatSectors > sectors)
        damaged(u"таблица размещения больше файла"_s);
    std::vector<quint32> fatIds;
    for (int i = 0; i < headerFatEntries && fatIds.size() < fatSectors; ++i)
        fatIds.push_back(u32(m_file, 0x4C + 4 * i));
    // Further table sectors are listed in their own chain, each sector's last entry the next.
    quint32 next = u32(m_file, 0x44);
    for (quint32 step = 0; fatIds.size() < fatSectors; ++step) {
        if (step > sectors)
            damaged(u"цепочка секторов замкнута в круг"_s);
        const QByteArrayView list = sector(next);
        // A 512-byte sector gives 127 ids, and its entry 127 names the next list sector.
        const qsizetype last = list.size() / 4 - 1;
        for (qsizetype i = 0; i < last && fatIds.size() < fatSectors; ++i)
            fatIds.push_back(u32(list, 4 * i));
        next = last < 0 ? endOfChain : u32(list, 4 * last);
    }
    for (const quint32 id : fatIds)
        appendEntries(m_fat, sector(id));
    // The small streams' table is itself a chain in m_fat, so m_fat must be complete by now.
    const quint32 miniFatSectors = u32(m_file, 0x40);
    for (const quint32 id : chain(u32(m_file, 0x3C), m_fat, miniFatSectors))
        appendEntries(m_miniFat, sector(id));
}

void CompoundFile::readDirectory()
{
    for (const quint32 id : chain(u32(m_file, 0x30), m_fat, m_fat.size())) {
        const QByteArrayView entries = sector(id);
        for (qsizetype at = 0; at + entrySize <= entries.size(); at += entrySize) {
            const QByteArrayView e = entries.sliced(at, entrySize);
            Entry entry;
            // The byte count includes the closing null: 10 bytes make 4 characters. An odd or
            // oversized count leaves the name empty.
            const int nameBytes = u16(e, 64);
            if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0)
                entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(e.data()), nameBytes / 2 - 1);
            entry.type = e[66];
            entry.left = u32(e, 68);
            entry.right = u32(e, 72);
            entry.child = u32(e, 76);
            entry.start = u32(e, 116);
            // Version 3 files keep only 32 bits of a size; the high half may hold anything.
            entry.size = m_sectorShift == 9 ? u32(e, 120) : qFromLittleEndian<quint64>(e.data() + 120);
            m_entries.push_back(std::move(entry));
        }
    }
    if (m_entries.empty() || m_entries.front().type != RootEntry)
        damaged(u"нет корневого каталога"_s);
    // The root entry locates the mini stream, which itself lies in ordinary sectors, hence false.
    // Reads of small streams depend on this assignment.
    m_miniStream = read(m_entries.front().start, m_entries.front().size, false);
}

QByteArray CompoundFile::read(quint32 start, quint64 size, bool mini) const
{
    // Checked before the reserve below, so a false size in the directory cannot ask for huge
    // memory.
    if (size > quint64(mini ? m_miniStream.size() : m_file.size()))
        damaged(u"поток больше файла"_s);
    const int shift = mini ? m_miniShift : m_sectorShift;
    const quint64 unit = quint64(1) << shift;
    // The size is rounded up to whole sectors: 1000 bytes at shift 9 need (1000 + 511) / 512 = 2.
    // A size of 0 walks no sector.
    const std::vector<quint32> ids = chain(start, mini ? m_miniFat : m_fat, (size + unit - 1) / unit);
    QByteArray out;
    out.reserve(qsizetype(size));
    for (const quint32 id : ids) {
        if (!mini) {
            out += sector(id);
        } else if ((qint64(id) + 1) << shift <= m_miniStream.size()) {
            out += QByteArrayView(m_miniStream).sliced(qint64(id) << shift, qint64(unit));
        } else {
            damaged(u"сектор %1 за концом мини-потока"_s.arg(id));
        }
    }
    if (quint64(out.size()) < size)
        damaged(u"поток короче своего размера"_s);
    out.truncate(qsizetype(size));
    return out;
}

// Walks from the root's child along left and right links. The child links of the entries met are
// not followed, so streams inside nested storages are not found. An id reached twice counts as
// damage, which also keeps the walk finite.
std::optional<QByteArray> CompoundFile::stream(QStringView name) const
{
    std::vector<bool> seen(m_entries.size());
    std::vector<quint32> pending{m_entries.front().child};
    while (!pending.empty()) {
        const quint32 id = pending.back();
        pending.pop_back();
        if (id == noEntry)
            continue;
        if (id >= m_entries.size() || seen[id])
            damaged(u"каталог контейнера не читается"_s);
        seen[id] = true;
        const Entry& entry = m_entries[id];
        if (entry.type == StreamEntry && name.compare(entry.name, Qt::CaseInsensitive) == 0)
            return read(entry.start, entry.size, entry.size < m_miniCutoff);
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
    return std::nullopt;
}

} // namespace office
