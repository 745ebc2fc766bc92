/*
 * Reads zip entries through libzip and turns its failures into office::Error. A name goes through
 * indexOf() to an index, open() checks the entry's details and hands out a ZipEntry, and next() is
 * then called until it returns an empty piece. read() is that same loop with a size limit. An
 * entry reads through the archive's handle, so the archive must stay alive while pieces are still
 * being fetched.
 */
#include "ziparchive.h"

#include "error.h"

#include <QFile>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace office {

namespace {

constexpr qsizetype chunkSize = 256 * 1024;

QString damaged(const QString& entry)
{
    return u"Файл повреждён: часть \"%1\" не читается"_s.arg(entry);
}

} // namespace

ZipArchive::ZipArchive(const QString& path)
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

std::unique_ptr<ZipEntry> ZipArchive::open(const QString& name) const
{
    const qint64 index = indexOf(name);
    if (index < 0)
        throw Error(u"Файл повреждён: нет части \"%1\""_s.arg(name));
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known, because next() measures the data against it.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw Error(damaged(name));
    // Tested before the entry is opened, so that a password is not reported as damage.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw Error(u"Книга зашифрована паролем: снимите пароль в MS Excel и сохраните книгу снова"_s);
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw Error(damaged(name));
    return std::unique_ptr<ZipEntry>(new ZipEntry(file, name, stat.size));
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

ZipEntry::ZipEntry(zip_file* file, QString name, quint64 size)
    : m_file(file), m_name(std::move(name)), m_size(size), m_buffer(chunkSize, Qt::Uninitialized)
{
}

ZipEntry::~ZipEntry()
{
    zip_fclose(m_file);
}

QByteArray ZipEntry::next()
{
    // An entry claiming 300000 bytes can give 262144, then 37856, then 0 with m_read equal to
    // m_size, which is a proper end.
    const zip_int64_t got = zip_fread(m_file, m_buffer.data(), zip_uint64_t(m_buffer.size()));
    // libzip checks the compressed data and, at the end, its checksum.
    if (got < 0)
        throw Error(damaged(m_name));
    m_read += quint64(got);
    // Data past the size the entry claims, or short of it, is not trusted.
    if (m_read > m_size || (got == 0 && m_read != m_size))
        throw Error(damaged(m_name));
    return m_buffer.first(qsizetype(got));
}

} // namespace office
