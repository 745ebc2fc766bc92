#pragma once

#include "platform/engine/backup.h"

#include <QByteArray>
#include <memory>

// One block of an archive compressed or decompressed with the archive's method (internal).
namespace engine::backup {

enum class DecodeResult
{
    Ok,
    Damaged,
    TooLong
};

class BlockCodec
{
public:
    BlockCodec(CompressionMethod method, int level, int blockSize);
    ~BlockCodec();
    BlockCodec(const BlockCodec&) = delete;
    BlockCodec& operator=(const BlockCodec&) = delete;

    // The stored form of size bytes at data; throws Error when the library refuses.
    const QByteArray& compress(const char* data, int size);
    // Decodes stored into out, which must come out exactly originalSize bytes long; out has
    // room for originalSize + 1 bytes, so that a block longer than declared is told apart.
    DecodeResult decompress(const char* stored, int storedSize, char* out, int originalSize);

    // The most a stored block of blockSize bytes may take, whatever the method.
    static int storedBound(int blockSize);

private:
    struct Streams;
    CompressionMethod m_method;
    int m_level;
    int m_blockSize;
    QByteArray m_stored;
    std::unique_ptr<Streams> m_streams;
};

} // namespace engine::backup
