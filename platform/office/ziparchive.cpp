#include "platform/office/private/ziparchive.h"

#include "platform/office/error.h"

#include <QFile>
#include <QLocale>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace office {

namespace {

constexpr qsizetype chunkSize = 256 * 1024;

// A sheet of a million rows of twenty long texts stays under this; nothing a user imports comes
// near it.
constexpr quint64 maxExpansion = quint64(16) << 30;
// Parts this small are read in well under a second whatever their ratio.
constexpr quint64 ratioFloor = quint64(16) << 20;
// Sheets of real writers reach about 40:1, repeated long texts about 110:1; the deflated
// repetition a zip bomb is made of reaches 500:1 and more.
constexpr quint64 maxRatio = 250;

QString dataSize(quint64 bytes)
{
    const QLocale russian(QLocale::Russian);
    if (bytes < (1 << 20))
        return u"%1 КБ"_s.arg(russian.toString(double(bytes) / (1 << 10), 'f', 1));
    return u"%1 МБ"_s.arg(russian.toString(double(bytes) / (1 << 20), 'f', 1));
}

QString damaged(const QString& path, const QString& entry)
{
    return u"Файл \"%1\" повреждён: часть \"%2\" не читается"_s.arg(path, entry);
}

} // namespace

QString implausibleExpansion(quint64 packed, quint64 declared)
{
    if (declared > maxExpansion)
        return u"распаковывается в %1, больше %2"_s.arg(dataSize(declared), dataSize(maxExpansion));
    if (declared > ratioFloor && declared / maxRatio > packed)
        return u"распаковывается из %1 в %2 (%3:1), а книги сжимаются не больше чем %4:1"_s
            .arg(dataSize(packed), dataSize(declared))
            .arg(packed == 0 ? declared : declared / packed)
            .arg(maxRatio);
    return {};
}

struct ZipArchive::Stat
{
    qint64 index;
    zip_stat_t stat;
};

ZipArchive::ZipArchive(const QString& path) : m_path(path)
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip)
        throw Error(u"Файл \"%1\" повреждён или не является книгой MS Excel"_s.arg(path));
}

ZipArchive::~ZipArchive()
{
    zip_discard(m_zip);
}

qint64 ZipArchive::indexOf(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    // The exact name is tried first, so of two entries differing only in case the one asked for
    // wins.
    qint64 index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    return index;
}

bool ZipArchive::contains(const QString& name) const
{
    return indexOf(name) >= 0;
}

ZipArchive::Stat ZipArchive::stat(const QString& name) const
{
    const qint64 index = indexOf(name);
    if (index < 0)
        throw Error(u"Файл повреждён: нет части \"%1\""_s.arg(name));
    Stat found{index, {}};
    zip_stat_init(&found.stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &found.stat) != 0 ||
        (found.stat.valid & (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE)) != (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE))
        throw Error(damaged(m_path, name));
    const QString why = implausibleExpansion(found.stat.comp_size, found.stat.size);
    if (!why.isEmpty())
        throw Error(u"Файл \"%1\" отклонён: часть \"%2\" %3"_s.arg(m_path, name, why));
    return found;
}

void ZipArchive::refuseImplausible(const QString& name) const
{
    stat(name);
}

std::unique_ptr<ZipEntry> ZipArchive::open(const QString& name) const
{
    const Stat found = stat(name);
    if ((found.stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && found.stat.encryption_method != ZIP_EM_NONE)
        throw Error(u"Книга зашифрована паролем: снимите пароль в MS Excel и сохраните книгу снова"_s);
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(found.index), 0);
    if (!file)
        throw Error(damaged(m_path, name));
    return std::unique_ptr<ZipEntry>(new ZipEntry(file, m_path, name, found.stat.size));
}

QByteArray ZipArchive::read(const QString& name, qint64 limit) const
{
    const std::unique_ptr<ZipEntry> entry = open(name);
    QByteArray whole;
    for (QByteArray piece = entry->next(); !piece.isEmpty(); piece = entry->next()) {
        if (whole.size() + piece.size() > limit)
            throw Error(u"Файл повреждён: часть \"%1\" слишком велика"_s.arg(name));
        whole += piece;
    }
    return whole;
}

ZipEntry::ZipEntry(zip_file* file, QString path, QString name, quint64 size)
    : m_file(file), m_path(std::move(path)), m_name(std::move(name)), m_size(size),
      m_buffer(chunkSize, Qt::Uninitialized)
{
}

ZipEntry::~ZipEntry()
{
    zip_fclose(m_file);
}

QByteArray ZipEntry::next()
{
    // Never more than the declared size and one byte: that byte tells an entry that unpacks
    // to more than it claims, which is then not inflated further.
    const quint64 room = std::min<quint64>(quint64(m_buffer.size()), m_size - m_read + 1);
    const zip_int64_t got = zip_fread(m_file, m_buffer.data(), room);
    // libzip checks the compressed data and, at the end, its checksum.
    if (got < 0)
        throw Error(damaged(m_path, m_name));
    m_read += quint64(got);
    if (m_read > m_size)
        throw Error(
            u"Файл \"%1\" отклонён: часть \"%2\" распаковывается больше заявленных %3 байт"_s.arg(m_path, m_name)
                .arg(m_size));
    // Data short of the size the entry claims is not trusted.
    if (got == 0 && m_read != m_size)
        throw Error(damaged(m_path, m_name));
    return m_buffer.first(qsizetype(got));
}

} // namespace office
