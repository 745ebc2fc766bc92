#pragma once

#include "platform/engine/backup.h"
#include "platform/engine/private/backupcodec.h"

#include <QByteArray>
#include <QIODevice>

// The ".abk" container as docs/backup.md describes it: header, blocks, trailer (internal).
namespace engine::backup {

// Writes one archive into out, block by block.
class ArchiveWriter
{
public:
    ArchiveWriter(QIODevice& out, QString archiveName, const ArchiveHeader& header);
    // Compresses the next block of the source (blockSize bytes, the last one may be shorter).
    void writeBlock(const char* data, int size);
    // The trailer with the checksum of the whole; the caller flushes and syncs the file.
    void finish();

private:
    void write(const QByteArray& bytes);
    void write(const char* data, qint64 size);
    QIODevice& m_out;
    QString m_archiveName;
    ArchiveHeader m_header;
    BlockCodec m_codec;
    quint64 m_blocks = 0;
    quint64 m_written = 0;
    quint32 m_wholeChecksum;
};

// Reads one archive, checking each piece before anything is handed on.
class ArchiveReader
{
public:
    // Reads and checks the header; throws Error naming what is wrong.
    ArchiveReader(QIODevice& in, QString archiveName);
    const ArchiveHeader& header() const { return m_header; }
    // Decodes the next block into out (room for blockSize + 1 bytes) and returns its size;
    // after the last block checks the trailer and returns 0. Throws Error on any damage.
    int nextBlock(char* out);
    qint64 decoded() const { return qint64(m_decoded); }

private:
    [[noreturn]] void damaged(const QString& what) const;
    QByteArray readExactly(qint64 size, const QString& what);
    void checkTrailer();
    QIODevice& m_in;
    QString m_archiveName;
    ArchiveHeader m_header;
    std::unique_ptr<BlockCodec> m_codec;
    QByteArray m_stored;
    quint64 m_blocks = 0;
    quint64 m_decoded = 0;
    quint32 m_wholeChecksum = 0;
    bool m_finished = false;
};

enum class HeaderStatus
{
    Ok,
    NotArchive,
    Newer,
    Damaged
};
// Reads the header at the device's position without throwing.
HeaderStatus readHeader(QIODevice& in, ArchiveHeader& header);

inline constexpr int kMinimumBlockSize = 4096;
inline constexpr int kMaximumBlockSize = 16 * 1024 * 1024;

} // namespace engine::backup
