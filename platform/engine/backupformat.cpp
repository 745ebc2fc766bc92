/*
 * Writes and reads the archive: a header, a run of blocks and a trailer, with little-endian
 * numbers and a CRC-32 guarding each part. ArchiveWriter writes the header when constructed, then
 * takes writeBlock calls in source order and needs finish at the end. ArchiveReader checks the
 * header when constructed; nextBlock is then called until it returns 0, which it does only after
 * checking the trailer. Both sides keep a block count, a byte count and a checksum of the unpacked
 * data, and the trailer lets the reader compare them.
 */
#include "platform/engine/private/backupformat.h"
#include "platform/engine/private/systemerror.h"

#include <QtEndian>
#include <cerrno>
#include <zlib.h>

namespace engine::backup {

namespace {

// A binary signature that a text-mode transfer or a truncated upload would visibly break.
const QByteArray kMagic("\x89"
                        "ABK\r\n\x1a\n",
                        8);
const QByteArray kTrailerMagic("ABK-END\n", 8);
constexpr int kMaximumNameBytes = 1024;
// Unpacked size, stored size and checksum, four bytes each.
constexpr int kBlockPrefixBytes = 12;
// Signature, block count, byte count, checksum of the whole data and the trailer's own checksum:
// 32 bytes.
constexpr int kTrailerBytes = 8 + 8 + 8 + 4 + 4;

quint32 crc(const char* data, qint64 size)
{
    return quint32(crc32_z(0, reinterpret_cast<const Bytef*>(data), size_t(size)));
}

quint32 crc(const QByteArray& bytes)
{
    return crc(bytes.constData(), bytes.size());
}

// The type named at the call fixes how many bytes go into the file, so changing it changes the
// format.
template <typename T> void append(QByteArray& bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, sizeof(T));
}

// Has no bounds check of its own: callers make sure of the length of bytes first.
template <typename T> T take(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// The checksum of a followed by b, from the checksums of both: data checked once for its block
// also counts towards the whole without a second pass.
quint32 combined(quint32 a, quint32 b, qint64 bLength)
{
    return quint32(crc32_combine(a, b, z_off_t(bLength)));
}

// Offsets that readHeader relies on: signature 0, version 8, method 10, level 11, block size 12,
// source size 16, creation time 24, name length 32, name 34, then a checksum of everything before
// it.
QByteArray encodeHeader(const ArchiveHeader& header)
{
    // The limit counts UTF-8 bytes, not characters, and is the one above which readHeader refuses
    // the name.
    QByteArray name = header.sourceName.toUtf8().left(kMaximumNameBytes);
    QByteArray bytes = kMagic;
    append<quint16>(bytes, quint16(kBackupFormatVersion));
    append<quint8>(bytes, quint8(header.method));
    append<quint8>(bytes, quint8(header.level));
    append<quint32>(bytes, quint32(header.blockSize));
    append<quint64>(bytes, quint64(header.sourceSize));
    append<qint64>(bytes, header.created.toMSecsSinceEpoch());
    append<quint16>(bytes, quint16(name.size()));
    bytes += name;
    append<quint32>(bytes, crc(bytes));
    return bytes;
}

} // namespace

// header is meaningful only when the result is Ok: it is filled before the last range checks,
// which can still return Damaged.
HeaderStatus readHeader(QIODevice& in, ArchiveHeader& header)
{
    QByteArray bytes = in.read(kMagic.size() + 2);
    if (bytes.size() < kMagic.size() || !bytes.startsWith(kMagic))
        return HeaderStatus::NotArchive;
    if (bytes.size() < kMagic.size() + 2)
        return HeaderStatus::Damaged;
    const int version = take<quint16>(bytes, 8);
    // Decided before anything else is read, since a newer version may lay out the rest
    // differently.
    if (version > kBackupFormatVersion)
        return HeaderStatus::Newer;
    // The remaining fixed fields, 24 bytes, bring the total from 10 to the 34 checked next.
    bytes += in.read(2 + 4 + 8 + 8 + 2);
    if (bytes.size() != 34 || version < 1)
        return HeaderStatus::Damaged;
    const int nameBytes = take<quint16>(bytes, 32);
    // Checked before the name is read, because the checksum that would expose a wrong length comes
    // after the name.
    if (nameBytes > kMaximumNameBytes)
        return HeaderStatus::Damaged;
    bytes += in.read(nameBytes + 4);
    if (bytes.size() != 34 + nameBytes + 4 ||
        crc(bytes.constData(), bytes.size() - 4) != take<quint32>(bytes, 34 + nameBytes))
        return HeaderStatus::Damaged;

    header.formatVersion = version;
    const int method = take<quint8>(bytes, 10);
    header.method = CompressionMethod(method);
    header.level = take<quint8>(bytes, 11);
    header.blockSize = int(take<quint32>(bytes, 12));
    header.sourceSize = qint64(take<quint64>(bytes, 16));
    header.created = QDateTime::fromMSecsSinceEpoch(take<qint64>(bytes, 24), Qt::UTC);
    header.sourceName = QString::fromUtf8(bytes.mid(34, nameBytes));
    // A matching checksum does not prove that the values are usable, so each is checked against
    // its range. An uncompressed archive must carry level 0, and a source size too large for
    // qint64 turns negative and is refused along with zero.
    const bool knownMethod = method <= int(CompressionMethod::Lzma);
    const bool levelFits =
        header.method == CompressionMethod::None ? header.level == 0 : header.level >= 1 && header.level <= 9;
    if (!knownMethod || !levelFits || header.blockSize < kMinimumBlockSize || header.blockSize > kMaximumBlockSize ||
        header.sourceSize <= 0)
        return HeaderStatus::Damaged;
    return HeaderStatus::Ok;
}

ArchiveWriter::ArchiveWriter(QIODevice& out, QString archiveName, const ArchiveHeader& header)
    : m_out(out), m_archiveName(std::move(archiveName)), m_header(header),
      m_codec(header.method, header.level, header.blockSize), m_wholeChecksum(0)
{
    write(encodeHeader(header));
}

void ArchiveWriter::write(const QByteArray& bytes)
{
    write(bytes.constData(), bytes.size());
}

void ArchiveWriter::write(const char* data, qint64 size)
{
    // Cleared so that a failure which sets no errno is not explained by an older one.
    errno = 0;
    if (m_out.write(data, size) != size) {
        // Saved at once, before building the message can overwrite it.
        const int cause = errno;
        throw Error(QStringLiteral("Не удаётся записать резервную копию \"%1\": %2")
                        .arg(m_archiveName, failureReason(m_out, cause)));
    }
}

// Every block but the last must be a full block of the header's size, since nextBlock derives the
// expected size of each one from the header.
void ArchiveWriter::writeBlock(const char* data, int size)
{
    const QByteArray& stored = m_codec.compress(data, size);
    const quint32 dataChecksum = crc(data, size);
    // Without compression the stored bytes are the data itself, so one pass serves both checksums.
    const quint32 storedChecksum = m_header.method == CompressionMethod::None ? dataChecksum : crc(stored);
    QByteArray prefix;
    append<quint32>(prefix, quint32(size));
    append<quint32>(prefix, quint32(stored.size()));
    // The checksum is computed while prefix still holds just the two sizes, so it covers those 8
    // bytes followed by the stored data.
    append<quint32>(prefix, combined(crc(prefix), storedChecksum, stored.size()));
    write(prefix);
    write(stored.constData(), stored.size());
    // The result depends on block order, so blocks that changed places pass their own checksums
    // but fail against the trailer.
    m_wholeChecksum = combined(m_wholeChecksum, dataChecksum, size);
    m_written += quint64(size);
    ++m_blocks;
}

// Call once, after the last block: an archive without the trailer is refused by the reader when it
// gets there.
void ArchiveWriter::finish()
{
    QByteArray trailer = kTrailerMagic;
    append<quint64>(trailer, m_blocks);
    append<quint64>(trailer, m_written);
    append<quint32>(trailer, m_wholeChecksum);
    append<quint32>(trailer, crc(trailer));
    write(trailer);
}

ArchiveReader::ArchiveReader(QIODevice& in, QString archiveName) : m_in(in), m_archiveName(std::move(archiveName))
{
    switch (readHeader(in, m_header)) {
    case HeaderStatus::Ok:
        break;
    case HeaderStatus::NotArchive:
        throw Error(QStringLiteral("Файл \"%1\" не является резервной копией базы данных.").arg(m_archiveName));
    case HeaderStatus::Newer:
        throw Error(QStringLiteral("Резервная копия \"%1\" записана более новой версией программы; "
                                   "эта версия не может её прочитать.")
                        .arg(m_archiveName));
    case HeaderStatus::Damaged:
        damaged(QStringLiteral("заголовок не совпадает со своей контрольной суммой"));
    }
    m_codec = std::make_unique<BlockCodec>(m_header.method, m_header.level, m_header.blockSize);
    // Sized once for the largest stored block the header allows; nextBlock reads each block into
    // it and treats a larger stored size as damage.
    m_stored.resize(BlockCodec::storedBound(m_header.blockSize));
}

// Always throws, so the switch cases that end in this call do not run on into the next case.
void ArchiveReader::damaged(const QString& what) const
{
    throw Error(QStringLiteral("Резервная копия \"%1\" повреждена: %2.").arg(m_archiveName, what));
}

QByteArray ArchiveReader::readExactly(qint64 size, const QString& what)
{
    QByteArray bytes = m_in.read(size);
    if (bytes.size() != size)
        damaged(QStringLiteral("файл обрывается в %1").arg(what));
    return bytes;
}

// Returns the number of bytes unpacked, or 0 at the end. out needs room for the block size plus
// one byte, as decompress requires. Once the trailer has passed, further calls return 0 without
// reading.
int ArchiveReader::nextBlock(char* out)
{
    if (m_finished)
        return 0;
    const quint64 total = quint64(m_header.sourceSize);
    if (m_decoded == total) {
        checkTrailer();
        m_finished = true;
        return 0;
    }
    const QString where = QStringLiteral("блоке %1").arg(m_blocks + 1);
    const QByteArray prefix = readExactly(kBlockPrefixBytes, where);
    const quint32 originalSize = take<quint32>(prefix, 0);
    const quint32 storedSize = take<quint32>(prefix, 4);
    // Sizes are checked before anything is allocated or read on their word.
    if (storedSize > quint32(m_stored.size()) || originalSize == 0)
        damaged(QStringLiteral("неверный размер блока %1").arg(m_blocks + 1));
    if (m_in.read(m_stored.data(), storedSize) != qint64(storedSize))
        damaged(QStringLiteral("файл обрывается в %1").arg(where));
    // Verified before unpacking, so that a decoder gets only bytes that match their checksum.
    const quint32 storedChecksum = crc(m_stored.constData(), storedSize);
    if (combined(crc(prefix.constData(), 8), storedChecksum, storedSize) != take<quint32>(prefix, 8))
        damaged(QStringLiteral("блок %1 не совпадает со своей контрольной суммой").arg(m_blocks + 1));
    // With a source of 2500000 bytes and blocks of 1048576, the expected sizes are 1048576,
    // 1048576 and 402848.
    const quint64 expected = std::min<quint64>(quint64(m_header.blockSize), total - m_decoded);
    if (originalSize > expected) {
        damaged(QStringLiteral("блок %1 распаковывается в больший объём, чем указано в заголовке").arg(m_blocks + 1));
    }
    if (originalSize != expected)
        damaged(QStringLiteral("блок %1 короче, чем указано в заголовке").arg(m_blocks + 1));
    switch (m_codec->decompress(m_stored.constData(), int(storedSize), out, int(originalSize))) {
    case DecodeResult::Ok:
        break;
    case DecodeResult::TooLong:
        damaged(QStringLiteral("блок %1 распаковывается в больший объём, чем указано в заголовке").arg(m_blocks + 1));
    case DecodeResult::Damaged:
        damaged(QStringLiteral("блок %1 не распаковывается методом %2")
                    .arg(m_blocks + 1)
                    .arg(compressionMethodName(m_header.method)));
    }
    // With no compression the unpacked bytes equal the stored ones, whose checksum is already
    // known.
    const quint32 dataChecksum = m_header.method == CompressionMethod::None ? storedChecksum : crc(out, originalSize);
    m_wholeChecksum = combined(m_wholeChecksum, dataChecksum, originalSize);
    m_decoded += originalSize;
    ++m_blocks;
    return int(originalSize);
}

void ArchiveReader::checkTrailer()
{
    const QByteArray trailer = readExactly(kTrailerBytes, QStringLiteral("завершающей записи"));
    if (!trailer.startsWith(kTrailerMagic) || crc(trailer.constData(), kTrailerBytes - 4) != take<quint32>(trailer, 28))
        damaged(QStringLiteral("завершающая запись не совпадает со своей контрольной суммой"));
    // The signature and checksum passed above, so a difference here means that whole blocks are
    // missing or extra.
    if (take<quint64>(trailer, 8) != m_blocks || take<quint64>(trailer, 16) != m_decoded)
        damaged(QStringLiteral("число блоков не совпадает с завершающей записью"));
    if (take<quint32>(trailer, 24) != m_wholeChecksum)
        damaged(QStringLiteral("данные не совпадают с контрольной суммой всей копии"));
    // A byte is also requested from the device, so the end of the file does not rest on atEnd
    // alone.
    if (!m_in.atEnd() || !m_in.read(1).isEmpty())
        damaged(QStringLiteral("после завершающей записи есть лишние данные"));
}

} // namespace engine::backup
