#include "tests/engine/fixture.h"

#include "platform/engine/backup.h"
#include "platform/engine/private/databasesnapshot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <zlib.h>

using engine::ArchiveHeader;
using engine::BackupAborted;
using engine::BackupOperation;
using engine::BackupOptions;
using engine::CompressionMethod;
using engine::Database;
using engine::Error;
using engine::Table;
using fixture::RawConnection;

// Lets the enum travel through QVariant, which addColumn and QFETCH need for a column of this
// type.
Q_DECLARE_METATYPE(CompressionMethod)

namespace {

// The marker text keeps a file that cannot be opened distinct from an empty one, which gives an
// empty array.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& file, const QByteArray& bytes)
{
    // A failed check here marks the running test as failed but returns from this helper alone; the
    // caller goes on.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A register of a few thousand rows of mixed text: some twenty blocks, compressible but not trivially.
void fillRegister(const QString& file, int rows, int batch = 0)
{
    // The table is made only if absent and n is assigned by SQLite, so a second call on the same
    // file adds rows instead of failing.
    RawConnection db(file);
    QCOMPARE(db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS reg (n INTEGER PRIMARY KEY, batch INTEGER, "
                                    "name TEXT, note TEXT)")),
             SQLITE_OK);
    // One transaction around all the inserts: without it every row would be a commit of its own,
    // far too slow for 20000 rows.
    QCOMPARE(db.exec(QStringLiteral("BEGIN")), SQLITE_OK);
    for (int i = 0; i < rows; ++i) {
        // Both numbers are prime, so a name repeats only after 10007 rows, and neighbours differ
        // widely: i = 1 gives 7919, i = 2 gives 15838 % 10007 = 5831. The product stays within int
        // for the row counts used here (20000 * 7919 is about 158 million).
        const QString name = QStringLiteral("Датчик давления %1-%2").arg(i * 7919 % 10007).arg(batch);
        // The 64-bit cast keeps the product from wrapping at 32 bits. A value below 1000000007 has
        // at most six digits in base 36, and it is repeated one to five times, so a note is at
        // most 30 characters and its repeats give the compressors something to find.
        const QString note = QString::number(quint64(i) * 2654435761u % 1000000007u, 36).repeated(1 + i % 5);
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO reg (batch, name, note) VALUES (%1, '%2', '%3')")
                             .arg(batch)
                             .arg(name, note)),
                 SQLITE_OK);
    }
    QCOMPARE(db.exec(QStringLiteral("COMMIT")), SQLITE_OK);
}

// Rewrites the header's checksum after a test has changed a header field on purpose.
void resealHeader(QByteArray& archive)
{
    // The name's length is a little-endian 16-bit number at offset 32, the name follows at 34, and
    // the checksum stands right after it. With a name of 10 bytes, end is 44: the sum covers bytes
    // 0 to 43 and is written to 44 to 47. The array must already hold the complete header.
    const int nameBytes = qFromLittleEndian<quint16>(archive.constData() + 32);
    const int end = 34 + nameBytes;
    qToLittleEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(archive.constData()), uInt(end))),
                             archive.data() + end);
}

// Records the reports of one or more operations and can ask for an abort. The default abortAt lies
// above 100, so a plain Progress lets the operation finish.
struct Progress
{
    QList<double> percents;
    QList<BackupOperation> kinds;
    double abortAt = 1000;
    // The returned function holds a pointer to this object, so the Progress must outlive the call
    // it is passed to. The report is stored before the abort is decided, so the aborting report is
    // itself in the list, which cancelledBackupLeavesNothing counts on.
    engine::BackupProgress handler()
    {
        return [this](double percent, BackupOperation kind, bool& abort) {
            percents << percent;
            kinds << kind;
            abort = percent >= abortAt;
        };
    }
};

} // namespace

class EngineBackupTest : public QObject
{
    Q_OBJECT

private:
    // Shared by every case and kept for the whole run: a file left by one case is visible to the
    // next, so cases use names of their own and compare folder listings taken before and after,
    // not fixed ones.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Filled once per name with 20000 rows and then reused, so a case must leave the file's
    // contents as they are: later cases compare against it or back it up.
    QString sampleDatabase(const QString& name)
    {
        const QString file = path(name);
        if (!QFileInfo::exists(file))
            fillRegister(file, 20000);
        return file;
    }
    // The method counts only when the archive is first made. A second call with the same name
    // returns the existing file whatever method it asks for, so an archive of another method needs
    // another name.
    QString sampleArchive(const QString& name, CompressionMethod method = CompressionMethod::Zlib)
    {
        const QString archive = path(name);
        if (!QFileInfo::exists(archive))
            engine::backupDatabase(sampleDatabase(QStringLiteral("sample.adb")), archive, {method, 6});
        return archive;
    }
    // Sorted by name, so two listings can be compared directly; a leftover temporary or journal
    // file shows up as an extra entry.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

private slots:
    void initTestCase();
    void init();
    void archiveCarriesADatabaseBetweenEngines();
    void roundTripIsByteForByte_data();
    void roundTripIsByteForByte();
    void backupWhileAnotherConnectionWritesIsOneCommittedState();
    void damagedArchiveIsRefusedAndTargetUntouched_data();
    void damagedArchiveIsRefusedAndTargetUntouched();
    void backupRefusesBadInput_data();
    void backupRefusesBadInput();
    void restoreRefusesBadTarget_data();
    void restoreRefusesBadTarget();
    void cancelledBackupLeavesNothing_data();
    void cancelledBackupLeavesNothing();
    void cancelledRestoreLeavesTargetAsItWas_data();
    void cancelledRestoreLeavesTargetAsItWas();
    void restoreReachesAConnectionHoldingTheTargetOpen();
    void restoreOntoATargetInUseWaitsThenLeavesIt();
    void fullDiskFailsCleanly();
    void isBackupFileTellsArchivesApart();
};

void EngineBackupTest::initTestCase()
{
    REQUIRE_TEST_SERVER();
    QVERIFY(m_dir.isValid());
    // Process-wide. The case with a busy writer raises these values and sets 3 and 20 again
    // afterwards, so a change here must be repeated there.
    Database::setDefaultLockRetries(3, 20);
}

// The other cases are about the archive's bytes and files: once, on files, is enough.
void EngineBackupTest::init()
{
    // Runs before each case and each of its data rows; a skip here skips the case's body. The slot
    // is compared by name as text, so renaming it without changing this string would skip it on a
    // server too.
    if (testlocation::onServer() && qstrcmp(QTest::currentTestFunction(), "archiveCarriesADatabaseBetweenEngines") != 0)
        QSKIP("about the archive's bytes and files: run on the file engine");
}

// An archive of either engine restores into a file and onto a server; restored onto its own
// database, a connection holding it open reads the restored rows.
void EngineBackupTest::archiveCarriesADatabaseBetweenEngines()
{
    // The Database and Table made here stay open to the end: the later restore onto the source is
    // checked through these same objects.
    const QString source = testlocation::fresh(m_dir.path(), QStringLiteral("source.adb"));
    Database database = Database::create(source);
    database.createTable(fixture::sampleSchema());
    Table table(database, fixture::sampleSchema().name);
    // The first value, the counter, and the sixth, the time, are left empty, and the last field is
    // not given at all. 1 + i % 28 runs from 1 to 28, a valid day for every row, and the longest
    // name, "Датчик 50", has 9 characters and fits the field of 10.
    for (int i = 1; i <= 50; ++i)
        table.insert({{}, i, i % 3, QStringLiteral("Датчик %1").arg(i), QDate(2020, 1, 1 + i % 28), {}, i % 2 == 0});
    // Read past the engine and before the backup, this text is the reference for every later
    // comparison. It can be compared between a file and a server because both readers write values
    // in the same form.
    const QString stored = fixture::tableContents(source, fixture::sampleSchema().name);
    const QString archive = path(QStringLiteral("moved.abk"));
    engine::backupDatabase(source, archive, {engine::CompressionMethod::Zlib, 6});
    QVERIFY(engine::isBackupFile(archive));

    QStringList targets{path(QStringLiteral("restored.adb"))};
    if (testlocation::onServer())
        targets << testlocation::fresh(m_dir.path(), QString());
    for (const QString& target : targets) {
        engine::restoreDatabase(archive, target);
        QCOMPARE(fixture::tableContents(target, fixture::sampleSchema().name), stored);
        // The sample schema declares two indexes; this shows that the archive brings back the
        // table's structure and not just its rows.
        QCOMPARE(Database::open(target).schema(fixture::sampleSchema().name).indexes.size(), std::size_t(2));
    }

    // Empties the table so that the 50 rows found after the restore can only have come from the
    // archive.
    database.transaction([&] {
        for (const Table::Row& row : table.rows())
            table.removeMatching(row);
    });
    QCOMPARE(table.recordCount(), 0);
    // Tables made after the backup go; another program's table beside them stays.
    database.createTable({QStringLiteral("Later"), {{QStringLiteral("Number"), engine::FieldType::Integer, 0}}, {}});
    // PostgreSQL has no type named BLOB, so the foreign table needs a different column type there.
    const QString foreignType = testlocation::onServer() ? QStringLiteral("text") : QStringLiteral("BLOB");
    QCOMPARE(RawConnection(source).exec(QStringLiteral("CREATE TABLE notes (note %1)").arg(foreignType)), SQLITE_OK);
    engine::restoreDatabase(archive, source);
    QVERIFY(!database.hasTable(QStringLiteral("Later")));
    QCOMPARE(table.recordCount(), 50);
    QCOMPARE(fixture::tableContents(source, fixture::sampleSchema().name), stored);
    // The sample rows took numbers 1 to 50. A counter that was not restored or advanced with them
    // would hand out a number already in use.
    QCOMPARE(table.insert({}), 51); // the counter goes on past the restored rows
    if (testlocation::onServer())
        QVERIFY(database.hasTable(QStringLiteral("notes")));
}

void EngineBackupTest::roundTripIsByteForByte_data()
{
    QTest::addColumn<CompressionMethod>("method");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("copiedToFile"); // a database too large to be copied aside in memory
    // The row's tag becomes part of the archive's and the restored file's name, so tags must be
    // unique and valid in a file name.
    QTest::newRow("none") << CompressionMethod::None << 0 << false;
    QTest::newRow("zlib 1") << CompressionMethod::Zlib << 1 << false;
    QTest::newRow("zlib 9, copied to a file") << CompressionMethod::Zlib << 9 << true;
    QTest::newRow("bzip2 9") << CompressionMethod::Bzip2 << 9 << false;
    QTest::newRow("lzma 1, copied to a file") << CompressionMethod::Lzma << 1 << true;
    QTest::newRow("lzma 9") << CompressionMethod::Lzma << 9 << false;
}

void EngineBackupTest::roundTripIsByteForByte()
{
    QFETCH(CompressionMethod, method);
    QFETCH(int, level);
    QFETCH(bool, copiedToFile);
    // With a limit of 0 even this small database counts as too large and is copied aside to a
    // file; 256 << 20 is 256 MiB, far above its size, and keeps the copy in memory.
    engine::backup::setInMemorySnapshotLimit(copiedToFile ? 0 : qint64(256) << 20);
    // A failed check returns from the function at once, so the default is put back by a guard;
    // otherwise the later cases would run with a limit of 0.
    const auto defaultLimit = qScopeGuard([] { engine::backup::setInMemorySnapshotLimit(qint64(256) << 20); });
    const QString source = sampleDatabase(QStringLiteral("sample.adb"));
    const QString archive = path(QStringLiteral("round %1.abk").arg(QString::fromLatin1(QTest::currentDataTag())));
    const QString restored = path(QStringLiteral("round %1.adb").arg(QString::fromLatin1(QTest::currentDataTag())));

    Progress backup;
    engine::backupDatabase(source, archive, {method, level}, backup.handler());
    const ArchiveHeader header = engine::readArchiveHeader(archive);
    QCOMPARE(header.method, method);
    QCOMPARE(header.level, level);
    QCOMPARE(header.blockSize, 102400);
    QCOMPARE(header.sourceSize, QFileInfo(source).size());
    QCOMPARE(header.sourceName, QStringLiteral("sample.adb"));
    // The absolute difference accepts a time slightly off in either direction, as long as it is
    // within a minute.
    QVERIFY(qAbs(header.created.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    // Stored blocks are not compressed, so the size check applies to the real methods alone.
    if (method != CompressionMethod::None)
        QVERIFY(QFileInfo(archive).size() < header.sourceSize / 2);
    engine::verifyArchive(archive);

    Progress restore;
    engine::restoreDatabase(archive, restored, restore.handler());
    // Equality of the whole file can be asked for because nothing writes to the source between the
    // backup and this line.
    QCOMPARE(bytesOf(restored), bytesOf(source));
    // Matches the names of the working files of both operations: none may remain once they have
    // succeeded.
    QCOMPARE(files().filter(QRegularExpression(QStringLiteral("\\.(part|snapshot|restore)-"))), QStringList());

    // 0 first, a report per block rising to 100, each naming its operation.
    for (Progress* p : {&backup, &restore}) {
        // Needs a source of well over ten blocks of 102400 bytes. Making the sample database much
        // smaller would fail this check without any change in the engine.
        QVERIFY(p->percents.size() > 10);
        QCOMPARE(p->percents.first(), 0.0);
        QCOMPARE(p->percents.last(), 100.0);
        QVERIFY(std::is_sorted(p->percents.begin(), p->percents.end()));
    }
    QVERIFY(backup.kinds.count(BackupOperation::Backup) == backup.kinds.size());
    QVERIFY(restore.kinds.count(BackupOperation::Restore) == restore.kinds.size());
}

void EngineBackupTest::backupWhileAnotherConnectionWritesIsOneCommittedState()
{
    const QString source = path(QStringLiteral("busy.adb"));
    // These rows carry batch 0, which sets them apart from the writer's rows, numbered from 1.
    fillRegister(source, 4000);
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer([&] {
        RawConnection db(source);
        // The number rises even when a transaction fails, so batches may have gaps, but the
        // highest committed batch is never below the count of commits: 8 commits and 2 failures
        // can end at batch 10. The check on max(batch) rests on this.
        for (int batch = 1; !stop; ++batch) {
            // Ten rows per transaction: a torn copy would show a batch with fewer.
            QString sql = QStringLiteral("BEGIN IMMEDIATE;");
            for (int i = 0; i < 10; ++i)
                sql += QStringLiteral("INSERT INTO reg (batch, name) VALUES (%1, 'строка %2');").arg(batch).arg(i);
            sql += QStringLiteral("COMMIT;");
            // The connection sets no busy timeout, so a lock held by the backup fails the
            // transaction at once. If it was COMMIT that failed, the transaction is still open and
            // must be rolled back, or the next BEGIN would fail inside it. If BEGIN itself failed,
            // the ROLLBACK merely returns an error, which is ignored.
            if (db.exec(sql) == SQLITE_OK)
                ++committed;
            else
                db.exec(QStringLiteral("ROLLBACK"));
            // Leaves a gap between transactions in which the backup can get its lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // A failing check returns early: the writer must still be stopped and joined.
    const auto joinWriter = qScopeGuard([&] {
        // The flag comes first, since join() waits for the loop to see it. The guard is declared
        // after the thread and so runs before the thread's destructor, which would end the program
        // if the thread were still joinable.
        stop = true;
        writer.join();
    });
    // The writer takes the lock again and again, so the engine is given more attempts here than
    // the short default for the run.
    Database::setDefaultLockRetries(100, 10);
    const auto restoreRetries = qScopeGuard([] { Database::setDefaultLockRetries(3, 20); });
    // Waits until the writer is really committing; otherwise the backup could finish before there
    // was anything to compete with.
    QTRY_VERIFY(committed > 5);
    for (const CompressionMethod method : {CompressionMethod::None, CompressionMethod::Lzma}) {
        const QString archive = path(QStringLiteral("busy %1.abk").arg(int(method)));
        const QString restored = path(QStringLiteral("busy %1.adb").arg(int(method)));
        // Read before the backup starts: every commit counted here must be in the archive, while
        // later ones may or may not be.
        const int before = committed;
        engine::backupDatabase(source, archive, {method, 9});
        engine::restoreDatabase(archive, restored);
        RawConnection check(restored);
        QCOMPARE(check.text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        // Counts the writer's batches that do not have exactly ten rows; 0 means that no
        // transaction was caught half done.
        QCOMPARE(check.text(QStringLiteral("SELECT count(*) FROM (SELECT batch FROM reg WHERE batch > 0 "
                                           "GROUP BY batch HAVING count(*) <> 10)")),
                 QStringLiteral("0"));
        QVERIFY(check.text(QStringLiteral("SELECT max(batch) FROM reg")).toInt() >= before);
    }
}

void EngineBackupTest::damagedArchiveIsRefusedAndTargetUntouched_data()
{
    // The first column is a small command read by the test: a word for a special change, or "flip"
    // with a byte offset, where a negative offset counts from the end. The second is a piece of
    // the message that this damage must produce.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("truncated") << QStringLiteral("truncate") << QStringLiteral("файл обрывается");
    QTest::newRow("empty") << QStringLiteral("empty") << QStringLiteral("не является резервной копией");
    QTest::newRow("wrong magic") << QStringLiteral("flip 0") << QStringLiteral("не является резервной копией");
    QTest::newRow("header byte") << QStringLiteral("flip 14") << QStringLiteral("заголовок");
    QTest::newRow("block byte") << QStringLiteral("flip middle") << QStringLiteral("контрольной суммой");
    QTest::newRow("trailer byte") << QStringLiteral("flip -7") << QStringLiteral("завершающая запись");
    QTest::newRow("bytes after the end") << QStringLiteral("append") << QStringLiteral("лишние данные");
    QTest::newRow("newer format") << QStringLiteral("version") << QStringLiteral("более новой версией");
    QTest::newRow("blocks larger than the header says")
        << QStringLiteral("shrink") << QStringLiteral("больший объём, чем указано в заголовке");
}

void EngineBackupTest::damagedArchiveIsRefusedAndTargetUntouched()
{
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    QByteArray bytes = bytesOf(sampleArchive(QStringLiteral("intact.abk")));
    if (damage == QLatin1String("truncate"))
        bytes.chop(bytes.size() / 3);
    else if (damage == QLatin1String("empty"))
        bytes.clear();
    else if (damage == QLatin1String("append"))
        bytes.append('\0');
    else if (damage == QLatin1String("version"))
        bytes[8] = 2;
    else if (damage == QLatin1String("shrink")) {
        qToLittleEndian<quint64>(qFromLittleEndian<quint64>(bytes.constData() + 16) - 1000, bytes.data() + 16);
        resealHeader(bytes);
    } else {
        const QString where = damage.mid(5);
        const qsizetype at = where == QLatin1String("middle") ? bytes.size() / 2
                             : where.toInt() < 0              ? bytes.size() + where.toInt()
                                                              : where.toInt();
        bytes[at] = char(bytes[at] ^ 0x10);
    }
    const QString archive = path(QStringLiteral("damaged %1.abk").arg(QString::fromLatin1(QTest::currentDataTag())));
    writeBytes(archive, bytes);

    const QString target = path(QStringLiteral("target %1.adb").arg(QString::fromLatin1(QTest::currentDataTag())));
    fillRegister(target, 10);
    const QByteArray before = bytesOf(target);
    const QStringList filesBefore = files();
    for (const bool verifying : {true, false}) {
        try {
            if (verifying)
                engine::verifyArchive(archive);
            else
                engine::restoreDatabase(archive, target);
            QFAIL("damage not reported");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(expected) && error.message().contains(archive),
                     qPrintable(error.message()));
        }
    }
    QCOMPARE(bytesOf(target), before);
    QCOMPARE(files(), filesBefore);
}

void EngineBackupTest::backupRefusesBadInput_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing source") << QStringLiteral("absent.adb") << QStringLiteral("a.abk")
                                    << QStringLiteral("не найден");
    QTest::newRow("source not a database")
        << QStringLiteral("notes.txt") << QStringLiteral("a.abk") << QStringLiteral("не является базой данных");
    QTest::newRow("initial field text") << QStringLiteral("*.adb") << QStringLiteral("*.abk")
                                        << QStringLiteral("не найден");
    QTest::newRow("archive folder missing")
        << QStringLiteral("sample.adb") << QStringLiteral("absent/a.abk") << QStringLiteral("не найдена");
    QTest::newRow("archive is the source")
        << QStringLiteral("sample.adb") << QStringLiteral("sample.adb") << QStringLiteral("самой базы данных");
    QTest::newRow("archive is another database")
        << QStringLiteral("sample.adb") << QStringLiteral("other.adb") << QStringLiteral("не будет заменён");
}

void EngineBackupTest::backupRefusesBadInput()
{
    QFETCH(QString, source);
    QFETCH(QString, archive);
    QFETCH(QString, expected);
    sampleDatabase(QStringLiteral("sample.adb"));
    // A real database under another name: the backup must refuse to write over it, just as it
    // refuses to write over its own source.
    sampleDatabase(QStringLiteral("other.adb"));
    writeBytes(path(QStringLiteral("notes.txt")), "Наименование;Тип\r\n");
    const QByteArray sampleBefore = bytesOf(path(QStringLiteral("sample.adb")));
    const QByteArray otherBefore = bytesOf(path(QStringLiteral("other.adb")));
    // Taken after all the input files exist, so that their creation is not mistaken for something
    // the backup left behind.
    const QStringList filesBefore = files();
    try {
        engine::backupDatabase(path(source), path(archive), {CompressionMethod::Zlib, 1});
        QFAIL("not refused");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
    QCOMPARE(files(), filesBefore);
    QCOMPARE(bytesOf(path(QStringLiteral("sample.adb"))), sampleBefore);
    QCOMPARE(bytesOf(path(QStringLiteral("other.adb"))), otherBefore);
}

void EngineBackupTest::restoreRefusesBadTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder missing") << QStringLiteral("absent/t.adb") << QStringLiteral("не найдена");
    QTest::newRow("target is the archive") << QStringLiteral("intact.abk") << QStringLiteral("сама в себя");
    QTest::newRow("target is no database") << QStringLiteral("notes.txt") << QStringLiteral("не будет заменён");
    // A dot resolves to the temporary folder itself, which exists but is not a file.
    QTest::newRow("target is a folder") << QStringLiteral(".") << QStringLiteral("папка");
}

void EngineBackupTest::restoreRefusesBadTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    const QString archive = sampleArchive(QStringLiteral("intact.abk"));
    writeBytes(path(QStringLiteral("notes.txt")), "Наименование;Тип\r\n");
    const QByteArray archiveBefore = bytesOf(archive);
    const QByteArray notesBefore = bytesOf(path(QStringLiteral("notes.txt")));
    // The listing includes the archive and the text file, so after the refusal it shows both a
    // missing file and an extra one.
    const QStringList filesBefore = files();
    try {
        engine::restoreDatabase(archive, path(target));
        QFAIL("not refused");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
    QCOMPARE(files(), filesBefore);
    QCOMPARE(bytesOf(archive), archiveBefore);
    QCOMPARE(bytesOf(path(QStringLiteral("notes.txt"))), notesBefore);
}

void EngineBackupTest::cancelledBackupLeavesNothing_data()
{
    QTest::addColumn<CompressionMethod>("method");
    QTest::addColumn<double>("abortAt");
    // 0 aborts at the first report. 100 aborts at the last, when all the data has been handled,
    // and even then the new archive must not take the place of the earlier one.
    QTest::newRow("none, at the start") << CompressionMethod::None << 0.0;
    QTest::newRow("none, half way") << CompressionMethod::None << 50.0;
    QTest::newRow("bzip2, half way") << CompressionMethod::Bzip2 << 50.0;
    QTest::newRow("lzma, at the last report") << CompressionMethod::Lzma << 100.0;
}

void EngineBackupTest::cancelledBackupLeavesNothing()
{
    QFETCH(CompressionMethod, method);
    QFETCH(double, abortAt);
    const QString source = sampleDatabase(QStringLiteral("sample.adb"));
    // An earlier archive of that name survives a cancelled backup.
    const QString archive = path(QStringLiteral("cancelled.abk"));
    writeBytes(archive, "earlier archive");
    const QStringList filesBefore = files();
    Progress progress;
    progress.abortAt = abortAt;
    QVERIFY_THROWS_EXCEPTION(BackupAborted, engine::backupDatabase(source, archive, {method, 3}, progress.handler()));
    // Nothing is reported after the report that aborted.
    QCOMPARE(std::count_if(progress.percents.begin(), progress.percents.end(), [&](double p) { return p >= abortAt; }),
             1);
    QCOMPARE(bytesOf(archive), QByteArray("earlier archive"));
    QCOMPARE(files(), filesBefore);
    // The snapshot's lock is gone: the database takes writes at once.
    RawConnection db(source);
    QCOMPARE(db.exec(QStringLiteral("BEGIN EXCLUSIVE; ROLLBACK")), SQLITE_OK);
}

void EngineBackupTest::cancelledRestoreLeavesTargetAsItWas_data()
{
    QTest::addColumn<double>("abortAt");
    QTest::newRow("at the start") << 0.0;
    QTest::newRow("half way") << 50.0;
    QTest::newRow("at the last report") << 100.0;
}

void EngineBackupTest::cancelledRestoreLeavesTargetAsItWas()
{
    QFETCH(double, abortAt);
    const QString archive = sampleArchive(QStringLiteral("intact.abk"));
    const QString target = path(QStringLiteral("cancel target.adb"));
    if (!QFileInfo::exists(target))
        fillRegister(target, 10);
    const QByteArray before = bytesOf(target);
    const QStringList filesBefore = files();
    Progress progress;
    progress.abortAt = abortAt;
    QVERIFY_THROWS_EXCEPTION(BackupAborted, engine::restoreDatabase(archive, target, progress.handler()));
    // Repeats the abort for a target that does not exist yet; the folder listing below shows that
    // no file of that name was created. The same Progress serves again because its threshold does
    // not change and its list is not examined here.
    QVERIFY_THROWS_EXCEPTION(BackupAborted,
                             engine::restoreDatabase(archive, path(QStringLiteral("never.adb")), progress.handler()));
    QCOMPARE(bytesOf(target), before);
    QCOMPARE(files(), filesBefore);
}

void EngineBackupTest::restoreReachesAConnectionHoldingTheTargetOpen()
{
    const QString target = path(QStringLiteral("open target.adb"));
    fillRegister(target, 3);
    RawConnection workstation(target);
    // Makes the connection read the old contents first, so that the counts after the restore show
    // it noticing the change and not just reading the file for the first time.
    QCOMPARE(workstation.text(QStringLiteral("SELECT count(*) FROM reg")), QStringLiteral("3"));

    engine::restoreDatabase(sampleArchive(QStringLiteral("intact.abk")), target);
    QCOMPARE(workstation.text(QStringLiteral("SELECT count(*) FROM reg")), QStringLiteral("20000"));
    QCOMPARE(workstation.text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The connection writes into the restored file, not into a replaced one.
    QCOMPARE(workstation.exec(QStringLiteral("INSERT INTO reg (batch) VALUES (77)")), SQLITE_OK);
    // A second connection opens the file by its path. It would miss the row if the first one were
    // still writing into an older file no longer reachable under that name.
    QCOMPARE(RawConnection(target).text(QStringLiteral("SELECT count(*) FROM reg WHERE batch = 77")),
             QStringLiteral("1"));
}

void EngineBackupTest::restoreOntoATargetInUseWaitsThenLeavesIt()
{
    const QString target = path(QStringLiteral("busy target.adb"));
    fillRegister(target, 3);
    const QByteArray before = bytesOf(target);
    const QStringList filesBefore = files();
    RawConnection workstation(target);
    // BEGIN alone takes no lock in SQLite. The SELECT takes the read lock, and the open
    // transaction holds it until the COMMIT below, so the target is in use during the whole
    // restore.
    QCOMPARE(workstation.exec(QStringLiteral("BEGIN; SELECT count(*) FROM reg")), SQLITE_OK);
    QCOMPARE(workstation.text(QStringLiteral("SELECT count(*) FROM reg")), QStringLiteral("3"));
    try {
        engine::restoreDatabase(sampleArchive(QStringLiteral("intact.abk")), target);
        QFAIL("a target in use was overwritten");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(QStringLiteral("заблокирована")), qPrintable(error.message()));
    }
    QCOMPARE(workstation.exec(QStringLiteral("COMMIT")), SQLITE_OK);
    QCOMPARE(bytesOf(target), before);
    QCOMPARE(files(), filesBefore);
}

void EngineBackupTest::fullDiskFailsCleanly()
{
    const QString source = sampleDatabase(QStringLiteral("sample.adb"));
    // Made before the limit is set, because an uncompressed archive of the sample is larger than
    // 200 KB. Its method differs from that of the usual archive, hence its own name.
    const QString archive = sampleArchive(QStringLiteral("stored.abk"), CompressionMethod::None);
    const QString target = path(QStringLiteral("full target.adb"));
    fillRegister(target, 10);
    const QByteArray before = bytesOf(target);
    const QStringList filesBefore = files();

    // No file may grow past 200 KB: the write fails with EFBIG as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    limited.rlim_cur = 200 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Results are gathered and checked after the limit is lifted: a failing check here would
    // return with the limit still in force for the rest of the run.
    QStringList messages;
    // Two snapshot limits by two methods give four backups, and the restore adds a fifth message.
    // A limit of 0 makes the snapshot itself a file that can outgrow the allowance; with the large
    // limit it stays in memory.
    for (const qint64 inMemory : {qint64(256) << 20, qint64(0)}) {
        engine::backup::setInMemorySnapshotLimit(inMemory);
        for (const CompressionMethod method : {CompressionMethod::None, CompressionMethod::Zlib}) {
            try {
                engine::backupDatabase(source, path(QStringLiteral("full.abk")), {method, 1});
                messages << QStringLiteral("<backup succeeded>");
            } catch (const Error& error) {
                messages << error.message();
            }
        }
    }
    try {
        engine::restoreDatabase(archive, target);
        messages << QStringLiteral("<restore succeeded>");
    } catch (const Error& error) {
        messages << error.message();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    engine::backup::setInMemorySnapshotLimit(qint64(256) << 20);

    // An operation that unexpectedly succeeded left a text in angle brackets, which does not begin
    // with the expected words and so fails here.
    for (const QString& message : messages)
        QVERIFY2(message.startsWith(QStringLiteral("Не удаётся записать")), qPrintable(message));
    QCOMPARE(bytesOf(target), before);
    QCOMPARE(files(), filesBefore);
}

void EngineBackupTest::isBackupFileTellsArchivesApart()
{
    const QString archive = sampleArchive(QStringLiteral("intact.abk"));
    QVERIFY(engine::isBackupFile(archive));
    // The first 64 bytes with another version at offset 8, and the header checksum not renewed:
    // the file must still be recognised, so that a newer archive can be reported as such and not
    // as some foreign file.
    QByteArray newer = bytesOf(archive).left(64);
    newer[8] = 7;
    writeBytes(path(QStringLiteral("newer.abk")), newer);
    QVERIFY(engine::isBackupFile(path(QStringLiteral("newer.abk"))));
    QByteArray header = bytesOf(archive).left(40);
    // 20 bytes end before the name's length at offset 32, so the header is incomplete although its
    // beginning is genuine.
    writeBytes(path(QStringLiteral("short.abk")), header.left(20));
    // A name with an asterisk, an absent file, a cut header, a database and a folder: each must
    // give false and not an exception, which would fail the test.
    for (const QString& name : {QStringLiteral("*.abk"), QStringLiteral("absent.abk"), QStringLiteral("short.abk"),
                                QStringLiteral("sample.adb"), QStringLiteral(".")})
        QVERIFY2(!engine::isBackupFile(path(name)), qPrintable(name));
}

// Runs the slots in the order of their declaration without a window system. The generated code is
// included below because a class with Q_OBJECT is defined in this source file itself.
QTEST_GUILESS_MAIN(EngineBackupTest)
#include "tst_engine_backup.moc"
