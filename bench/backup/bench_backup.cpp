// Backup and restore of a department database of BENCH_ROWS rows (204 800 unless set: 100 MiB at
// 512 bytes a row; the demo department's rows repeated) per method, against the compression
// library called directly on the same bytes with the same block size: read, compress each block,
// write, sync (and the reverse for a restore, followed by the same integrity check). Prints both
// throughputs, their ratio and each method's compression ratio.
//
//     bench_backup [demo-department.adb] [methods, e.g. none,zlib]
#include "bench/common/size.h"
#include "platform/engine/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <bzlib.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <lzma.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

using engine::CompressionMethod;
constexpr int kBlock = engine::kDefaultBackupBlockSize;
constexpr int kMinimumRounds = 2;
constexpr int kMaximumRounds = 7;

// Unlike assert, the condition is evaluated in every build, so callers put the call that does the
// work straight into the argument. The first failure names its step on stderr and ends the process
// with status 1.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_backup: %s failed\n", what);
        std::exit(1);
    }
}

// Lists the columns a repeated row may carry over, joined later into an INSERT. Integer primary
// key columns are left out: a copied key would collide with the row it came from and OR IGNORE
// would drop the copy, while an omitted one gets a new number from SQLite.
QStringList columnsToCopy(sqlite3* db, const QString& table)
{
    QStringList columns;
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QStringLiteral("SELECT name, pk, type FROM pragma_table_info('%1')").arg(table).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // pk is 0 for a column outside the primary key and its position from 1 inside it.
        const bool rowidKey = sqlite3_column_int(statement, 1) > 0 &&
                              QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)))
                                      .compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        // The quotes let names that hold blanks, signs or SQL keywords go into the statement
        // unchanged.
        if (!rowidKey)
            columns << QLatin1Char('"') +
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) +
                           QLatin1Char('"');
    }
    sqlite3_finalize(statement);
    return columns;
}

// Appends the demo rows of every table again and again until the file reaches the size.
void growDatabase(const QString& file, qint64 size)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK, "opening the copy");
    QStringList tables;
    sqlite3_stmt* statement = nullptr;
    // The name test leaves out SQLite's own tables, such as sqlite_sequence, which must not be
    // filled by hand.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1,
                       &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    // Only the demo's own rows are repeated: the copies' rowids lie above its last one.
    QStringList inserts;
    for (const QString& table : tables) {
        const QString columns = columnsToCopy(db, table).join(QLatin1Char(','));
        // max(rowid) of an empty table is null; coalesce makes it 0.
        const QByteArray last = QStringLiteral("SELECT coalesce(max(rowid), 0) FROM \"%1\"").arg(table).toUtf8();
        sqlite3_prepare_v2(db, last.constData(), -1, &statement, nullptr);
        sqlite3_step(statement);
        const qint64 lastRow = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        // A copy that breaks a unique constraint is skipped instead of failing the whole round.
        // The bound on rowid keeps growth linear: a table of 1000 rows with no such conflicts has
        // 4000 after three rounds, not 8000.
        inserts << QStringLiteral("INSERT OR IGNORE INTO \"%1\" (%2) SELECT %2 FROM \"%1\" WHERE rowid <= %3;")
                       .arg(table, columns)
                       .arg(lastRow);
    }
    // One transaction holds the inserts of all tables, so a round costs one commit. The size is
    // looked at only between rounds, so the file can end up to one round larger than asked.
    // QFileInfo is made anew for each look because an object that is kept caches the size.
    const QByteArray round = (QStringLiteral("BEGIN;") + inserts.join(QString()) + QStringLiteral("COMMIT;")).toUtf8();
    while (QFileInfo(file).size() < size)
        check(sqlite3_exec(db, round.constData(), nullptr, nullptr, nullptr) == SQLITE_OK, "repeating rows");
    sqlite3_close(db);
}

// The library called directly, one block at a time, as a program without our container would.
class DirectCodec
{
public:
    DirectCodec(CompressionMethod method, int level) : m_method(method), m_level(level)
    {
        // The preset fills in the options for the level; the encoder and the decoder then share
        // them through m_filters. Raw LZMA2 data carries no header describing them, so both
        // directions must use the same chain.
        lzma_lzma_preset(&m_lzma, uint32_t(level));
        // Each block is coded on its own and is at most kBlock long, so a larger dictionary could
        // find no further matches and would only cost memory.
        m_lzma.dict_size = std::min<uint32_t>(m_lzma.dict_size, kBlock);
        m_filters[0] = {LZMA_FILTER_LZMA2, &m_lzma};
        // liblzma walks the filter array up to this end mark.
        m_filters[1] = {LZMA_VLI_UNKNOWN, nullptr};
    }

    // Codes one block independently of the others and returns the number of bytes written to out.
    // Any library error, including too little room in out, ends the program through check.
    size_t compress(const char* in, size_t size, char* out, size_t capacity)
    {
        switch (m_method) {
        case CompressionMethod::None:
            memcpy(out, in, size);
            return size;
        case CompressionMethod::Zlib: {
            // One stream reset per block, the fastest way zlib offers to compress many blocks.
            if (!m_deflating)
                check(deflateInit(&m_deflater, m_level) == Z_OK, "deflateInit");
            else
                deflateReset(&m_deflater);
            m_deflating = true;
            m_deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
            m_deflater.avail_in = uInt(size);
            m_deflater.next_out = reinterpret_cast<Bytef*>(out);
            m_deflater.avail_out = uInt(capacity);
            // Z_FINISH with the whole block as input must end the stream in this one call. If out
            // were too small, deflate would return Z_OK instead and the check would stop the run.
            check(deflate(&m_deflater, Z_FINISH) == Z_STREAM_END, "deflate");
            // Both deflateInit and deflateReset set total_out to zero, so this is the length of
            // this block alone.
            return m_deflater.total_out;
        }
        case CompressionMethod::Bzip2: {
            // Goes in as the room in out and comes back as the length used.
            unsigned length = unsigned(capacity);
            // Here the level is bzip2's own block size in units of 100 000 bytes, 1 to 9. The last
            // two arguments are silent operation and the default work factor.
            check(BZ2_bzBuffToBuffCompress(out, &length, const_cast<char*>(in), unsigned(size), m_level, 0, 0) == BZ_OK,
                  "BZ2_bzBuffToBuffCompress");
            return length;
        }
        case CompressionMethod::Lzma: {
            size_t position = 0;
            // The raw encoder writes no container around the data, and position advances from 0 to
            // the coded length.
            check(lzma_raw_buffer_encode(m_filters, nullptr, reinterpret_cast<const uint8_t*>(in), size,
                                         reinterpret_cast<uint8_t*>(out), &position, capacity) == LZMA_OK,
                  "lzma_raw_buffer_encode");
            return position;
        }
        }
        return 0;
    }

    // The reverse of compress, for a block made with the same method. capacity must cover the
    // original block, not the stored size; directRestore passes kBlock, which no source block
    // exceeds.
    size_t decompress(const char* in, size_t size, char* out, size_t capacity)
    {
        switch (m_method) {
        case CompressionMethod::None:
            memcpy(out, in, size);
            return size;
        case CompressionMethod::Zlib: {
            // The inflater is set up on first use and reset afterwards, like the deflater. The two
            // streams are separate, so one codec can serve both the backup and the restore of a
            // case.
            if (!m_inflating)
                check(inflateInit(&m_inflater) == Z_OK, "inflateInit");
            else
                inflateReset(&m_inflater);
            m_inflating = true;
            m_inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
            m_inflater.avail_in = uInt(size);
            m_inflater.next_out = reinterpret_cast<Bytef*>(out);
            m_inflater.avail_out = uInt(capacity);
            check(inflate(&m_inflater, Z_FINISH) == Z_STREAM_END, "inflate");
            return m_inflater.total_out;
        }
        case CompressionMethod::Bzip2: {
            unsigned length = unsigned(capacity);
            check(BZ2_bzBuffToBuffDecompress(out, &length, const_cast<char*>(in), unsigned(size), 0, 0) == BZ_OK,
                  "BZ2_bzBuffToBuffDecompress");
            return length;
        }
        case CompressionMethod::Lzma: {
            size_t inPosition = 0;
            size_t outPosition = 0;
            check(lzma_raw_buffer_decode(m_filters, nullptr, reinterpret_cast<const uint8_t*>(in), &inPosition, size,
                                         reinterpret_cast<uint8_t*>(out), &outPosition, capacity) == LZMA_OK,
                  "lzma_raw_buffer_decode");
            return outPosition;
        }
        }
        return 0;
    }

    ~DirectCodec()
    {
        // Only streams that were really set up are released. The bzip2 and LZMA calls work on a
        // whole buffer at once and leave nothing to free here.
        if (m_deflating)
            deflateEnd(&m_deflater);
        if (m_inflating)
            inflateEnd(&m_inflater);
    }
    // A copy would have m_filters pointing at the options of the original, and both objects would
    // release the same zlib state.
    DirectCodec(const DirectCodec&) = delete;
    DirectCodec& operator=(const DirectCodec&) = delete;

private:
    CompressionMethod m_method;
    int m_level;
    z_stream m_deflater{};
    z_stream m_inflater{};
    bool m_deflating = false;
    bool m_inflating = false;
    lzma_options_lzma m_lzma{};
    lzma_filter m_filters[2]{};
};

// The order matters: fflush hands stdio's buffer to the system and fsync then waits for the disk.
// fsync alone would miss what is still in the buffer. Callers run this inside the timed part.
void syncAndClose(std::FILE* file)
{
    check(std::fflush(file) == 0 && ::fsync(fileno(file)) == 0, "sync");
    std::fclose(file);
}

// Compresses the source block by block into a file of (stored size, stored bytes) records.
void directBackup(DirectCodec& codec, const QString& source, const QString& target)
{
    std::FILE* in = std::fopen(source.toUtf8().constData(), "rb");
    std::FILE* out = std::fopen(target.toUtf8().constData(), "wb");
    check(in && out, "opening the direct files");
    std::vector<char> block(kBlock);
    // Data that does not compress can come out larger than it went in, so the buffer has room well
    // beyond one block.
    std::vector<char> stored(kBlock * 2 + 4096);
    // The last block may be short: a file of two and a half blocks gives three records, the third
    // from half a block. fread returning 0 ends the loop.
    while (const size_t size = std::fread(block.data(), 1, kBlock, in)) {
        const auto length = uint32_t(codec.compress(block.data(), size, stored.data(), stored.size()));
        std::fwrite(&length, sizeof length, 1, out);
        check(std::fwrite(stored.data(), 1, length, out) == length, "writing");
    }
    std::fclose(in);
    syncAndClose(out);
}

// Reads the records of directBackup back in order. The file does not name its method, so the codec
// must be the one, or the like of the one, that wrote it.
void directRestore(DirectCodec& codec, const QString& source, const QString& target)
{
    std::FILE* in = std::fopen(source.toUtf8().constData(), "rb");
    std::FILE* out = std::fopen(target.toUtf8().constData(), "wb");
    check(in && out, "opening the direct files");
    std::vector<char> block(kBlock);
    std::vector<char> stored(kBlock * 2 + 4096);
    uint32_t length = 0;
    // The length is read in the machine's own byte order, as directBackup wrote it. The loop ends
    // when no further whole length can be read.
    while (std::fread(&length, sizeof length, 1, in) == 1) {
        check(std::fread(stored.data(), 1, length, in) == length, "reading");
        const size_t size = codec.decompress(stored.data(), length, block.data(), block.size());
        check(std::fwrite(block.data(), 1, size, out) == size, "writing");
    }
    std::fclose(in);
    syncAndClose(out);
}

// The integrity check every restore runs on the decoded file before putting it in place.
void integrityCheck(const QString& file)
{
    sqlite3* db = nullptr;
    // Read only, and without the connection's mutex, since a single thread uses it.
    check(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
              SQLITE_OK,
          "opening");
    // Asks for up to 1 TiB (2^40 bytes) of memory mapping, which SQLite lowers to its own limit,
    // so that pages are read through the mapping rather than copied by read calls.
    sqlite3_exec(db, "PRAGMA mmap_size=1099511627776", nullptr, nullptr, nullptr);
    check(sqlite3_exec(db, "PRAGMA integrity_check(20)", nullptr, nullptr, nullptr) == SQLITE_OK, "integrity_check");
    sqlite3_close(db);
}

// The best of at least two rounds, more while they are quick: the fast methods are bound by
// syncing 100 MB to the disk, whose time varies from run to run on a shared machine.
double bestSeconds(const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e300;
    double spent = 0;
    // Only the timed part counts towards the 5 seconds. A run of 1.5 s is done four times (1.5,
    // 3.0, 4.5, then 6.0 ends it), one of 3 s twice, and one of 0.5 s the full seven times.
    for (int round = 0; round < kMinimumRounds || (round < kMaximumRounds && spent < 5.0); ++round) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        spent += seconds;
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    const QString demo = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString::fromUtf8(DEMO_DEPARTMENT);
    // Widened before multiplying: as int, 4 194 304 rows of 512 bytes would already overflow.
    const qint64 bytes = qint64(bench::rows(204800)) * 512;
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Отдел.adb"));
    // The demo file itself is never written to: growing it and the last restore both work on this
    // copy.
    check(QFile::copy(demo, database), "copying the demo department");
    growDatabase(database, bytes);
    // Taken from the grown file, not from the size asked for, since these are the bytes each
    // method really handles.
    const double megabytes = double(QFileInfo(database).size()) / 1e6;
    std::printf("database %.1f MB (%s repeated), block %d bytes, best of %d to %d runs\n\n", megabytes,
                qPrintable(QFileInfo(demo).fileName()), kBlock, kMinimumRounds, kMaximumRounds);
    std::printf("%-9s %9s | %24s %6s | %24s %6s | %8s %6s\n", "method", "ratio", "backup MB/s engine/direct", "share",
                "restore MB/s engine/direct", "share", "check s", "share*");

    struct Case
    {
        CompressionMethod method;
        int level;
    };
    for (const Case c :
         {Case{CompressionMethod::None, 0}, Case{CompressionMethod::Zlib, 1}, Case{CompressionMethod::Zlib, 6},
          Case{CompressionMethod::Bzip2, 9}, Case{CompressionMethod::Lzma, 1}, Case{CompressionMethod::Lzma, 6}}) {
        // The second argument picks methods by name, not level: "zlib" runs both its level 1 and
        // its level 6.
        if (argc > 2 &&
            !QString::fromLatin1(argv[2]).split(QLatin1Char(',')).contains(engine::compressionMethodName(c.method)))
            continue;
        // Every case overwrites the same files, which bounds the disk space and leaves the last
        // archive for the measurement after the loop.
        const QString archive = dir.filePath(QStringLiteral("copy.abk"));
        const QString direct = dir.filePath(QStringLiteral("direct.bin"));
        const QString restored = dir.filePath(QStringLiteral("restored.adb"));
        const QString directRestored = dir.filePath(QStringLiteral("direct.adb"));
        // None has level 0, which is raised to 1 for the codec; its branch only copies, so the
        // value does not matter there.
        DirectCodec codec(c.method, std::max(c.level, 1));
        const auto nothing = [] {};
        // The backups come first because the restores below read the archive and the direct file
        // they leave.
        const double backupEngine = bestSeconds(nothing, [&] {
            engine::backupDatabase(database, archive, {c.method, c.level});
        });
        const double backupDirect = bestSeconds(nothing, [&] { directBackup(codec, database, direct); });
        // The target is removed before each round, outside the clock, so every round restores into
        // a new file; restoring over an existing one is measured separately at the end.
        const double restoreEngine =
            bestSeconds([&] { QFile::remove(restored); }, [&] { engine::restoreDatabase(archive, restored); });
        // A restore checks the decoded file before putting it in place; so does its floor.
        const double restoreDirect = bestSeconds([&] { QFile::remove(directRestored); },
                                                 [&] {
                                                     directRestore(codec, direct, directRestored);
                                                     integrityCheck(directRestored);
                                                 });
        check(QFileInfo(restored).size() == QFileInfo(database).size(), "the round trip");
        const double ratio = double(QFileInfo(database).size()) / double(QFileInfo(archive).size());
        const double checkSeconds = bestSeconds([] {}, [&] { integrityCheck(restored); });
        const QString name = QStringLiteral("%1 %2").arg(engine::compressionMethodName(c.method)).arg(c.level);
        // With a direct restore of 1.0 s, an engine restore of 1.2 s and a check of 0.5 s, share
        // is 0.83 and share* is 0.5 / 0.7 = 0.71. The 1e-9 keeps the divisor positive when the
        // check measures as long as the whole restore.
        std::printf("%-9s %8.2fx | %11.1f / %10.1f %6.2f | %11.1f / %10.1f %6.2f | %8.2f %6.2f\n", qPrintable(name),
                    ratio, megabytes / backupEngine, megabytes / backupDirect, backupDirect / backupEngine,
                    megabytes / restoreEngine, megabytes / restoreDirect, restoreDirect / restoreEngine, checkSeconds,
                    (restoreDirect - checkSeconds) / std::max(1e-9, restoreEngine - checkSeconds));
        // Shows each line as soon as its case is done, even when the output goes to a pipe.
        std::fflush(stdout);
    }

    // Restoring over a database that exists (and may be open) copies it in under its locks.
    const QString archive = dir.filePath(QStringLiteral("copy.abk"));
    // The archive is the one left by the last case that ran. Nothing is removed in between,
    // because the existing target is the point here.
    const double overExisting = bestSeconds([] {}, [&] { engine::restoreDatabase(archive, database); });
    std::printf("\nrestore of the last archive over the existing database: %.1f MB/s\n", megabytes / overExisting);
    std::printf("share = direct time / engine time (target >= 0.80); the direct restore runs the integrity check a\n"
                "restore runs on the decoded file, which takes check s; share* = both restores' share without it\n");
    return 0;
}
