/*
 * Packs and unpacks one archive block at a time with the method chosen at construction: none,
 * zlib, bzip2 or raw LZMA2. compress fills a buffer that the object keeps and returns a reference
 * to it, while decompress writes into the caller's memory. The zlib streams and the packing buffer
 * are reused from call to call, so one object handles one block at a time. A library failure while
 * packing is thrown as an Error; while unpacking it comes back as a DecodeResult.
 */
#include "platform/engine/private/backupcodec.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

namespace engine::backup {

namespace {

Error libraryFailure(const char* library, int code)
{
    return Error(QStringLiteral("Сжатие не удалось (%1, код %2).").arg(QLatin1String(library)).arg(code));
}

// Raw LZMA2 with the dictionary capped at the block: a block never refers beyond itself, and a
// dictionary of the preset's size (up to 64 MiB) would only cost memory on every block.
lzma_options_lzma lzmaOptions(int level, int blockSize)
{
    lzma_options_lzma options;
    // A level of 0 or below selects liblzma's default preset instead of its preset 0.
    lzma_lzma_preset(&options, uint32_t(level < 1 ? LZMA_PRESET_DEFAULT : level));
    // The preset of level 9 asks for 64 MiB; with blocks of 1 MiB that becomes 1 MiB. The outer
    // max keeps very small blocks from going under the least dictionary liblzma accepts.
    options.dict_size =
        std::max<uint32_t>(LZMA_DICT_SIZE_MIN, std::min<uint32_t>(options.dict_size, uint32_t(blockSize)));
    return options;
}

} // namespace

// zlib keeps its streams from block to block (a reset costs nothing, an init allocates).
struct BlockCodec::Streams
{
    z_stream deflater{};
    z_stream inflater{};
    // Each flag is set only after its init has succeeded, so the destructor ends exactly the
    // streams that were started.
    bool deflating = false;
    bool inflating = false;
    lzma_options_lzma lzma{};
    lzma_filter filters[2]{};

    ~Streams()
    {
        if (deflating)
            deflateEnd(&deflater);
        if (inflating)
            inflateEnd(&inflater);
    }
};

BlockCodec::BlockCodec(CompressionMethod method, int level, int blockSize)
    : m_method(method), m_level(level), m_blockSize(blockSize), m_streams(std::make_unique<Streams>())
{
    if (method == CompressionMethod::Lzma) {
        m_streams->lzma = lzmaOptions(level, blockSize);
        // The filter holds a pointer to the options, not a copy, so both live in Streams, whose
        // heap address stays the same for the life of the codec.
        m_streams->filters[0] = {LZMA_FILTER_LZMA2, &m_streams->lzma};
        // liblzma finds the end of the filter chain by this entry.
        m_streams->filters[1] = {LZMA_VLI_UNKNOWN, nullptr};
    }
}

BlockCodec::~BlockCodec() = default;

// For a block of 1048576 bytes this gives 1048576 + 20971 + 4096 = 1073643. The reader uses the
// same bound to refuse stored sizes, so lowering it would reject archives already written.
int BlockCodec::storedBound(int blockSize)
{
    // Above the worst case of each library: zlib and LZMA2 add a few bytes per 16-64 KiB,
    // bzip2 one per cent and 600 bytes.
    return blockSize + blockSize / 50 + 4096;
}

// The reference is good until the next call. With no compression it wraps the caller's bytes
// without copying them, so data must outlive its use. size must not exceed the block size, from
// which the buffer is measured.
const QByteArray& BlockCodec::compress(const char* data, int size)
{
    if (m_method == CompressionMethod::None) {
        m_stored = QByteArray::fromRawData(data, size);
        return m_stored;
    }
    const int capacity = storedBound(m_blockSize);
    // The previous call cut the buffer down to its packed size, so it is brought back to full
    // capacity.
    if (m_stored.size() != capacity)
        m_stored.resize(capacity);
    auto* out = reinterpret_cast<uint8_t*>(m_stored.data());
    const auto* in = reinterpret_cast<const uint8_t*>(data);
    int storedSize = 0;
    switch (m_method) {
    case CompressionMethod::None:
        break;
    case CompressionMethod::Zlib: {
        z_stream& z = m_streams->deflater;
        if (!m_streams->deflating) {
            const int rc = deflateInit(&z, m_level);
            if (rc != Z_OK)
                throw libraryFailure("zlib", rc);
            m_streams->deflating = true;
        } else {
            deflateReset(&z);
        }
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = uInt(size);
        z.next_out = out;
        z.avail_out = uInt(capacity);
        const int rc = deflate(&z, Z_FINISH);
        // The whole block goes in with one call, so any answer but Z_STREAM_END means that the
        // packed stream was not completed.
        if (rc != Z_STREAM_END)
            throw libraryFailure("zlib", rc);
        storedSize = int(z.total_out);
        break;
    }
    case CompressionMethod::Bzip2: {
        // Goes in as the room available and comes back as the packed size.
        unsigned int length = unsigned(capacity);
        const int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out), &length, const_cast<char*>(data),
                                                unsigned(size), m_level, 0, 0);
        if (rc != BZ_OK)
            throw libraryFailure("bzip2", rc);
        storedSize = int(length);
        break;
    }
    case CompressionMethod::Lzma: {
        size_t position = 0;
        const lzma_ret rc =
            lzma_raw_buffer_encode(m_streams->filters, nullptr, in, size_t(size), out, &position, size_t(capacity));
        if (rc != LZMA_OK)
            throw libraryFailure("lzma", rc);
        storedSize = int(position);
        break;
    }
    }
    m_stored.resize(storedSize);
    return m_stored;
}

// out needs room for originalSize + 1 bytes, because the compressed methods may write one byte
// beyond the expected size. Ok means that exactly originalSize bytes came out.
DecodeResult BlockCodec::decompress(const char* stored, int storedSize, char* out, int originalSize)
{
    // The extra byte exposes an oversized block: with 1000 bytes expected, a zlib stream holding
    // more stops at 1001 produced and is reported as TooLong instead of passing for a full block.
    const auto limit = unsigned(originalSize) + 1;
    size_t produced = 0;
    bool consumedAll = false;
    bool ended = false;
    switch (m_method) {
    case CompressionMethod::None:
        if (storedSize != originalSize)
            return storedSize > originalSize ? DecodeResult::TooLong : DecodeResult::Damaged;
        memcpy(out, stored, size_t(storedSize));
        return DecodeResult::Ok;
    case CompressionMethod::Zlib: {
        z_stream& z = m_streams->inflater;
        if (!m_streams->inflating) {
            if (inflateInit(&z) != Z_OK)
                return DecodeResult::Damaged;
            m_streams->inflating = true;
        } else {
            inflateReset(&z);
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored));
        z.avail_in = uInt(storedSize);
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = limit;
        const int rc = inflate(&z, Z_FINISH);
        produced = z.total_out;
        ended = rc == Z_STREAM_END;
        consumedAll = z.avail_in == 0;
        // Z_BUF_ERROR only says that input or output ran out, so it goes on to the size checks
        // below, which tell the cases apart.
        if (!ended && rc != Z_BUF_ERROR)
            return DecodeResult::Damaged;
        break;
    }
    case CompressionMethod::Bzip2: {
        bz_stream bz{};
        if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK)
            return DecodeResult::Damaged;
        bz.next_in = const_cast<char*>(stored);
        bz.avail_in = unsigned(storedSize);
        bz.next_out = out;
        bz.avail_out = limit;
        const int rc = BZ2_bzDecompress(&bz);
        produced = limit - bz.avail_out;
        ended = rc == BZ_STREAM_END;
        consumedAll = bz.avail_in == 0;
        // Must run before the return below, or the decoder's memory would leak on damaged data.
        BZ2_bzDecompressEnd(&bz);
        if (!ended && rc != BZ_OK)
            return DecodeResult::Damaged;
        break;
    }
    case CompressionMethod::Lzma: {
        size_t inPosition = 0;
        const lzma_ret rc =
            lzma_raw_buffer_decode(m_streams->filters, nullptr, reinterpret_cast<const uint8_t*>(stored), &inPosition,
                                   size_t(storedSize), reinterpret_cast<uint8_t*>(out), &produced, limit);
        ended = rc == LZMA_OK;
        consumedAll = inPosition == size_t(storedSize);
        if (!ended && rc != LZMA_BUF_ERROR)
            return DecodeResult::Damaged;
        break;
    }
    }
    if (produced > size_t(originalSize))
        return DecodeResult::TooLong;
    // The right size alone is not enough: the stream must also reach its own end and leave no
    // stored bytes unread.
    return ended && consumedAll && produced == size_t(originalSize) ? DecodeResult::Ok : DecodeResult::Damaged;
}

} // namespace engine::backup
