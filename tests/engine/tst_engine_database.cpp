#include "tests/engine/fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/file.h>

using engine::Database;
using engine::Error;
using engine::FieldType;
using engine::Table;
using fixture::RawConnection;
using Row = Table::Row;

class EngineDatabaseTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString createSample(const QString& name)
    {
        const QString location = testlocation::fresh(m_dir.path(), name);
        Database database = Database::create(location);
        database.createTable(fixture::sampleSchema());
        return location;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        Database::setDefaultLockRetries(3, 20);
    }
    void openRefusesWhatIsNoDatabase_data();
    void openRefusesWhatIsNoDatabase();
    void openNeverCreatesAFile();
    void readOnlyDatabaseIsReadAndRefusesEveryWrite();
    void createRefusesAnExistingFile();
    void onDiskFormatIsPlainSqlite();
    void walFileIsOpenedWithARollbackJournal();
    void schemaReadsBackWhatWasCreated();
    void oddlySpelledColumnsMatchCaseInsensitively();
    void missingTableIndexAndColumnAreNamed_data();
    void missingTableIndexAndColumnAreNamed();
    void copyCarriesStructureAndContents();
    void copyReplacesAnExistingTarget();
    void copyRemovesLeftoversOfKilledCopies();
    void deleteRefusesWhatIsNoDatabase_data();
    void deleteRefusesWhatIsNoDatabase();
    void deleteRemovesTheDatabaseAndItsJournal();
    void lockHeldByAnotherConnectionIsReported_data();
    void lockHeldByAnotherConnectionIsReported();
    void lockReleasedInTimeIsWaitedFor();
    void failedCommitLeavesNothingOpen();
    void transactionRollsBackWhenItsBodyThrows();
    void saveInProgressElsewhereIsWaitedForThenReported();
    void serverDatabaseIsMadeAndDroppedTableByTable();
    void connectionTheServerDroppedIsMadeAgain();
    void serverLocationIsCheckedBeforeUse_data();
    void serverLocationIsCheckedBeforeUse();
    void oneConnectionServesSeveralThreads();
};

void EngineDatabaseTest::openRefusesWhatIsNoDatabase_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("не найден");
    QTest::newRow("text file") << QByteArray("Наименование;Тип\r\n") << QStringLiteral("не является базой данных");
    QTest::newRow("empty file") << QByteArray("\0", 0) << QStringLiteral("не является базой данных");
    QTest::newRow("damaged database") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x')
                                      << QStringLiteral("не является базой данных");
}

void EngineDatabaseTest::openRefusesWhatIsNoDatabase()
{
    FILE_ENGINE_ONLY();
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    const QString file = path(QStringLiteral("Отдел %1.adb").arg(QLatin1String(QTest::currentDataTag())));
    if (QByteArray(QTest::currentDataTag()) != "missing file") {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }
    try {
        Database::open(file);
        QFAIL("opened");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        QVERIFY2(error.message().contains(file), qPrintable(error.message()));
    }
    QCOMPARE(QFile(file).size(), qint64(contents.size()));
}

void EngineDatabaseTest::openNeverCreatesAFile()
{
    FILE_ENGINE_ONLY();
    const QString file = path(QStringLiteral("нет такого.adb"));
    QVERIFY_THROWS_EXCEPTION(Error, Database::open(file));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!Database::databaseExists(file));
}

// Where its folder cannot be written a database is still served, and each kind of write is
// refused with the reason given, the file untouched.
void EngineDatabaseTest::readOnlyDatabaseIsReadAndRefusesEveryWrite()
{
    FILE_ENGINE_ONLY();
    const QString file = createSample(QStringLiteral("readonly.adb"));
    {
        Table table(Database::open(file), fixture::sampleSchema().name);
        table.insert({{}, 1, {}, QStringLiteral("Манометр")});
    }
    const QByteArray before = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    const QString reason = QStringLiteral("папка данных доступна только для чтения");
    Database database = Database::openReadOnly(file, reason);
    QCOMPARE(database.readOnlyReason(), reason);
    QCOMPARE(Database::open(file).readOnlyReason(), QString());
    Table table(database, fixture::sampleSchema().name);
    QCOMPARE(table.recordCount(), 1);
    const Row row = table.rows().at(0);
    Row changed = row;
    changed[1] = 2;
    const std::vector<std::pair<const char*, std::function<void()>>> writes{
        {"insert",
         [&] {
             table.insert({{}, 3, {}, QStringLiteral("Термометр")});
         }},
        {"update", [&] { table.updateMatching(row, changed); }},
        {"transaction", [&] { database.transaction([&] {
                                  table.insert({{}, 4, {}, {}});
                              }); }},
        {"new table",
         [&] {
             database.createTable({QStringLiteral("Новая"), {{QStringLiteral("N"), FieldType::Integer, 0}}, {}});
         }},
    };
    for (const auto& [kind, write] : writes) {
        try {
            write();
            QFAIL(kind);
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(reason),
                     qPrintable(QLatin1String(kind) + QStringLiteral(": ") + error.message()));
        }
    }
    QCOMPARE(table.recordCount(), 1);
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void EngineDatabaseTest::createRefusesAnExistingFile()
{
    const QString file = createSample(QStringLiteral("create.adb"));
    const QString before = fixture::tableContents(file, fixture::sampleSchema().name);
    QVERIFY_THROWS_EXCEPTION(Error, Database::create(file));
    QVERIFY(Database::open(file).hasTable(fixture::sampleSchema().name));
    QCOMPARE(fixture::tableContents(file, fixture::sampleSchema().name), before);
}

void EngineDatabaseTest::onDiskFormatIsPlainSqlite()
{
    FILE_ENGINE_ONLY();
    const QString file = createSample(QStringLiteral("format.adb"));
    {
        Database database = Database::open(file);
        Table table(database, fixture::sampleSchema().name);
        table.insert(
            {{}, 1, 2, QStringLiteral("Ж"), QDate(2024, 2, 29), QDateTime(QDate(2024, 3, 1), QTime(7, 5, 9)), true});
    }
    RawConnection raw(file);
    QCOMPARE(
        raw.text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Учёт (тест)'")),
        QStringLiteral("CREATE TABLE \"Учёт (тест)\" (\"N\" INTEGER PRIMARY KEY AUTOINCREMENT, \"НомерПП\" INTEGER, "
                       "\"Вид-код\" SMALLINT, \"Имя №1\" CHAR(10), \"Дата \"\"изг\"\"\" DATE, \"Время\" DATETIME, "
                       "\"Флаг\" BOOLEAN, \"Большое\" BIGINT)"));
    QCOMPARE(raw.text(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                     "WHERE type = 'index' ORDER BY name)")),
             QStringLiteral("Учёт (тест).a,Учёт (тест).b"));
    QCOMPARE(raw.text(QStringLiteral("SELECT \"Дата \"\"изг\"\"\" || '/' || \"Время\" || '/' || \"Флаг\" || '/' || "
                                     "typeof(\"Большое\") FROM \"Учёт (тест)\"")),
             QStringLiteral("2024-02-29/2024-03-01 07:05:09/1/null"));
    QCOMPARE(raw.text(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
}

// WAL needs memory shared on one host; a department file may sit on a network share.
void EngineDatabaseTest::walFileIsOpenedWithARollbackJournal()
{
    FILE_ENGINE_ONLY();
    const QString file = createSample(QStringLiteral("wal.adb"));
    {
        RawConnection raw(file);
        QCOMPARE(raw.text(QStringLiteral("PRAGMA journal_mode=WAL")), QStringLiteral("wal"));
    }
    Database database = Database::open(file);
    Table(database, fixture::sampleSchema().name).insert({{}, 1});
    RawConnection raw(file);
    QCOMPARE(raw.text(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    QCOMPARE(raw.text(QStringLiteral("SELECT count(*) FROM \"Учёт (тест)\"")), QStringLiteral("1"));
}

void EngineDatabaseTest::schemaReadsBackWhatWasCreated()
{
    const QString file = createSample(QStringLiteral("schema.adb"));
    const engine::TableSchema expected = fixture::sampleSchema();
    const engine::TableSchema read = Database::open(file).schema(QStringLiteral("УЧЁТ (ТЕСТ)"));
    QCOMPARE(read.name, expected.name);
    QCOMPARE(read.fields.size(), expected.fields.size());
    for (std::size_t i = 0; i < read.fields.size(); ++i) {
        QCOMPARE(read.fields[i].name, expected.fields[i].name);
        QCOMPARE(read.fields[i].type, expected.fields[i].type);
        QCOMPARE(read.fields[i].size, expected.fields[i].size);
    }
    QCOMPARE(read.indexes.size(), expected.indexes.size());
    for (std::size_t i = 0; i < read.indexes.size(); ++i) {
        QCOMPARE(read.indexes[i].name, expected.indexes[i].name);
        QCOMPARE(read.indexes[i].fields, expected.indexes[i].fields);
    }
}

// Old department files spell two ASUTP columns oddly; SQLite alone would not match them.
void EngineDatabaseTest::oddlySpelledColumnsMatchCaseInsensitively()
{
    const QString file = testlocation::fresh(m_dir.path(), QStringLiteral("asutp.adb"));
    {
        RawConnection raw(file);
        const QString key = testlocation::onServer()
                                ? QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        const QString text = testlocation::onServer() ? QStringLiteral("varchar(50)") : QStringLiteral("CHAR(50)");
        QCOMPARE(
            raw.exec(QStringLiteral("CREATE TABLE \"ASUTP\" (\"N\" %1, \"НомерПП\" INTEGER, "
                                    "\"НаименованИЕАСУ\" %2, \"ТехБлоКИРОВок\" %2);")
                         .arg(key, text) +
                     QStringLiteral("CREATE INDEX \"ASUTP.b\" ON \"ASUTP\" (\"НаименованИЕАСУ\");"
                                    "INSERT INTO \"ASUTP\" VALUES (1, 1, 'Котёл', 'есть'), (2, 2, 'АСУ ТП', NULL);")),
            SQLITE_OK);
    }
    Database database = Database::open(file);
    QVERIFY(database.hasTable(QStringLiteral("asutp")));
    Table table(database, QStringLiteral("Asutp"), QStringLiteral("B"));
    QCOMPARE(table.name(), QStringLiteral("ASUTP"));
    const int name = table.requireField(QStringLiteral("НаименованиеАСУ"));
    const int interlocks = table.requireField(QStringLiteral("ТехБлокировок"));
    QCOMPARE(name, 2);
    QCOMPARE(interlocks, 3);
    QCOMPARE(table.indexName(), QStringLiteral("b"));

    // Writes and ordering build their SQL with the file's own spelling.
    table.setOrderBy(QStringLiteral("техблокировок"));
    table.setRange(QStringLiteral("НАИМЕНОВАНИЕАСУ"), QStringLiteral("Котёл"));
    QCOMPARE(table.recordCount(), 1);
    table.insert({{}, 3, {}, QStringLiteral("нет")});
    QCOMPARE(table.recordCount(), 2);
    table.clearRange();
    const std::vector<Table::Row> rows = table.rows();
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows[0][std::size_t(interlocks)], QVariant()); // null sorts first
    QCOMPARE(rows[2][std::size_t(name)], QVariant(QStringLiteral("Котёл")));
    QCOMPARE(rows[2][std::size_t(interlocks)], QVariant(QStringLiteral("нет")));
}

void EngineDatabaseTest::missingTableIndexAndColumnAreNamed_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("named");
    QTest::newRow("table") << QStringLiteral("Нет такой") << QString() << QString() << QStringLiteral("\"Нет такой\"");
    QTest::newRow("index") << QStringLiteral("Учёт (тест)") << QStringLiteral("z") << QString()
                           << QStringLiteral("\"z\"");
    QTest::newRow("column") << QStringLiteral("Учёт (тест)") << QString() << QStringLiteral("Завод№1")
                            << QStringLiteral("\"Завод№1\"");
}

void EngineDatabaseTest::missingTableIndexAndColumnAreNamed()
{
    QFETCH(QString, table);
    QFETCH(QString, index);
    QFETCH(QString, column);
    QFETCH(QString, named);
    Database database =
        Database::open(createSample(QStringLiteral("missing-%1.adb").arg(QLatin1String(QTest::currentDataTag()))));
    const auto check = [&](const std::function<void()>& call) {
        try {
            call();
            QFAIL("accepted");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(named), qPrintable(error.message()));
        }
    };
    check([&] { Table(database, table, index).requireField(column); });
    if (!column.isEmpty()) {
        Table opened(database, table);
        check([&] { opened.setOrderBy(column); });
        check([&] { opened.setRange(column, 1); });
    }
    if (!index.isEmpty()) {
        Table opened(database, table);
        check([&] { opened.setIndex(index); });
    }
    if (index.isEmpty() && column.isEmpty())
        check([&] { database.schema(table); });
}

void EngineDatabaseTest::copyCarriesStructureAndContents()
{
    const QString source = createSample(QStringLiteral("Шаблон.adb"));
    {
        Database database = Database::open(source);
        database.createTable({QStringLiteral("Pred"), {{QStringLiteral("Number"), FieldType::Integer, 0}}, {}});
        Table table(database, fixture::sampleSchema().name);
        for (int i = 1; i <= 3; ++i)
            table.insert({{}, i, i * 10, QStringLiteral("Строка %1").arg(i), QDate(2020, 1, i)});
        Table(database, QStringLiteral("Pred")).insert({7});
    }
    const QString target = testlocation::fresh(m_dir.path(), QStringLiteral("Новый отдел.adb"));
    Database::copyDatabase(source, target);

    QVERIFY(Database::databaseExists(target));
    Database copy = Database::open(target);
    QCOMPARE(copy.tableNames(), Database::open(source).tableNames());
    for (const QString& name : copy.tableNames())
        QCOMPARE(fixture::tableContents(target, name), fixture::tableContents(source, name));
    QCOMPARE(copy.schema(fixture::sampleSchema().name).indexes.size(), std::size_t(2));
    // The copy is a database of its own: AutoInc goes on from where the source stood.
    QCOMPARE(Table(copy, fixture::sampleSchema().name).insert({}), 4);
}

void EngineDatabaseTest::copyReplacesAnExistingTarget()
{
    FILE_ENGINE_ONLY();
    const QString source = createSample(QStringLiteral("copy-source.adb"));
    const QString target = path(QStringLiteral("copy-target.adb"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        QFile journal(target + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("stale journal");
    }
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                      QFile::ReadOther);
    Database::open(source).copyTo(target);
    QVERIFY(Database::open(target).hasTable(fixture::sampleSchema().name));
    QVERIFY(!QFile::exists(target + QStringLiteral("-journal")));
    // Every workstation of the department opens the copy, not only the one who made it.
    QCOMPARE(QFileInfo(target).permissions(), QFileInfo(source).permissions());
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("copy-target.adb.*")}, QDir::Files), QStringList());

    // Copying a file onto itself would replace it under its other users.
    QVERIFY_THROWS_EXCEPTION(Error,
                             Database::copyDatabase(source, m_dir.path() + QStringLiteral("/./copy-source.adb")));
    QVERIFY(Database::open(source).hasTable(fixture::sampleSchema().name));

    // A copy that cannot be written leaves no file behind.
    const QString unreachable = path(QStringLiteral("нет папки/копия.adb"));
    QVERIFY_THROWS_EXCEPTION(Error, Database::open(source).copyTo(unreachable));
    QVERIFY(!QFile::exists(unreachable));
}

void EngineDatabaseTest::copyRemovesLeftoversOfKilledCopies()
{
    FILE_ENGINE_ONLY();
    const QString source = createSample(QStringLiteral("leftover-source.adb"));
    const QString target = path(QStringLiteral("leftover-target.adb"));
    const QStringList kept{QStringLiteral("leftover-target.adb.backup1"), QStringLiteral("leftover-target.adb.old"),
                           QStringLiteral("leftover-target.adb.ab-cd1"), QStringLiteral("other.adb.Xy12Zq")};
    const QString stale = QStringLiteral("leftover-target.adb.Ab3xQ9");
    const QString working = QStringLiteral("leftover-target.adb.Zz8kP1");
    for (const QString& name : kept + QStringList{stale, working}) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
    }
    // Another copy still writing its temporary holds it.
    QFile held(path(working));
    QVERIFY(held.open(QIODevice::ReadOnly));
    QCOMPARE(flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    Database::open(source).copyTo(target);
    QVERIFY(!QFile::exists(path(stale)));
    QVERIFY(QFile::exists(path(working)));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(path(name)), qPrintable(name));
    QVERIFY(Database::open(target).hasTable(fixture::sampleSchema().name));
}

void EngineDatabaseTest::deleteRefusesWhatIsNoDatabase_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text file") << QByteArray("важный документ") << QStringLiteral("не является базой данных");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("не является базой данных");
}

void EngineDatabaseTest::deleteRefusesWhatIsNoDatabase()
{
    FILE_ENGINE_ONLY();
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    const QString file = path(QStringLiteral("%1.adb").arg(QLatin1String(QTest::currentDataTag())));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }
    try {
        Database::deleteDatabase(file);
        QFAIL("deleted");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(expected) && error.message().contains(file), qPrintable(error.message()));
    }
    QVERIFY(QFile::exists(file));
    QVERIFY(!Database::databaseExists(file));
}

void EngineDatabaseTest::deleteRemovesTheDatabaseAndItsJournal()
{
    FILE_ENGINE_ONLY();
    const QString file = createSample(QStringLiteral("delete.adb"));
    QVERIFY(Database::databaseExists(file));
    {
        QFile journal(file + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("left by a crash");
    }
    Database::deleteDatabase(file);
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
    try {
        Database::deleteDatabase(file);
        QFAIL("deleted a missing file");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(QStringLiteral("не найден")), qPrintable(error.message()));
    }
}

void EngineDatabaseTest::lockHeldByAnotherConnectionIsReported_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("open") << QStringLiteral("open");
    QTest::newRow("read") << QStringLiteral("read");
    QTest::newRow("insert") << QStringLiteral("insert");
    QTest::newRow("begin") << QStringLiteral("begin");
    QTest::newRow("copy") << QStringLiteral("copy");
}

void EngineDatabaseTest::lockHeldByAnotherConnectionIsReported()
{
    FILE_ENGINE_ONLY();
    QFETCH(QString, operation);
    const QString file = createSample(QStringLiteral("locked-%1.adb").arg(operation));
    Database database = Database::open(file);
    database.setLockRetries(3, 20);
    Table table(database, fixture::sampleSchema().name);

    RawConnection other(file);
    QCOMPARE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
    QElapsedTimer waited;
    waited.start();
    try {
        if (operation == QLatin1String("open"))
            Database::open(file);
        else if (operation == QLatin1String("read"))
            table.read().next();
        else if (operation == QLatin1String("insert"))
            table.insert({{}, 1});
        else if (operation == QLatin1String("begin"))
            database.begin();
        else
            database.copyTo(path(QStringLiteral("copy of locked.adb")));
        QFAIL("not reported");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(QStringLiteral("заблокирована")) && error.message().contains(file),
                 qPrintable(error.message()));
    }
    QVERIFY(waited.elapsed() >= 3 * 20);
    QVERIFY(!database.inTransaction());
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("copy of locked.adb*")}, QDir::Files), QStringList());
    other.exec(QStringLiteral("ROLLBACK"));
    QCOMPARE(table.recordCount(), 0);
}

void EngineDatabaseTest::lockReleasedInTimeIsWaitedFor()
{
    FILE_ENGINE_ONLY();
    const QString file = createSample(QStringLiteral("released.adb"));
    Database database = Database::open(file);
    database.setLockRetries(40, 25);
    Table table(database, fixture::sampleSchema().name);

    RawConnection other(file);
    QCOMPARE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
    QCOMPARE(other.exec(QStringLiteral("INSERT INTO \"Учёт (тест)\" (\"НомерПП\") VALUES (1)")), SQLITE_OK);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.exec(QStringLiteral("COMMIT"));
    });
    QElapsedTimer waited;
    waited.start();
    QString failure;
    try {
        table.insert({{}, 2});
    } catch (const Error& error) {
        failure = error.message();
    }
    const qint64 elapsed = waited.elapsed();
    release.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(elapsed >= 150, qPrintable(QString::number(elapsed)));
    QCOMPARE(table.recordCount(), 2);
}

void EngineDatabaseTest::failedCommitLeavesNothingOpen()
{
    FILE_ENGINE_ONLY();
    const QString file = createSample(QStringLiteral("commit.adb"));
    Database database = Database::open(file);
    database.setLockRetries(2, 10);
    Table table(database, fixture::sampleSchema().name);
    database.begin();
    table.insert({{}, 1});
    // A reader in another connection keeps its shared lock, so the commit cannot write.
    RawConnection other(file);
    QCOMPARE(other.exec(QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_master;")), SQLITE_OK);
    QVERIFY_THROWS_EXCEPTION(Error, database.commit());
    QVERIFY(!database.inTransaction());
    other.exec(QStringLiteral("COMMIT"));
    QCOMPARE(table.recordCount(), 0);
}

void EngineDatabaseTest::transactionRollsBackWhenItsBodyThrows()
{
    Database database = Database::open(createSample(QStringLiteral("transaction.adb")));
    Table table(database, fixture::sampleSchema().name);
    database.transaction([&] { table.insert({{}, 1}); });
    QVERIFY_THROWS_EXCEPTION(Error, database.transaction([&] {
        table.insert({{}, 2});
        table.insert({{}, QStringLiteral("два")});
    }));
    QVERIFY(!database.inTransaction());
    QCOMPARE(table.recordCount(), 1);
}

// Saves take turns, on a server as in a file: a second one waits with the lock retries.
void EngineDatabaseTest::saveInProgressElsewhereIsWaitedForThenReported()
{
    const QString location = createSample(QStringLiteral("saves.adb"));
    Database first = Database::open(location);
    Database second = Database::open(location);
    second.setLockRetries(3, 20);
    first.begin();
    Table(first, fixture::sampleSchema().name).insert({{}, 1});
    QElapsedTimer waited;
    waited.start();
    try {
        second.begin();
        QFAIL("not reported");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(QStringLiteral("заблокирована")) && error.message().contains(location),
                 qPrintable(error.message()));
    }
    QVERIFY(waited.elapsed() >= 3 * 20);
    QVERIFY(!second.inTransaction());
    first.commit();
    second.transaction([&] { Table(second, fixture::sampleSchema().name).insert({{}, 2}); });
    QCOMPARE(Table(first, fixture::sampleSchema().name).recordCount(), 2);
}

// A department on a server is made in an existing empty database and deleted by dropping its
// tables; a database with anything else in it is left alone.
void EngineDatabaseTest::serverDatabaseIsMadeAndDroppedTableByTable()
{
    if (!testlocation::onServer())
        QSKIP("about databases on a server");
    const QString location = createSample(QStringLiteral("department"));
    QVERIFY(Database::databaseExists(location));
    QVERIFY_THROWS_EXCEPTION(Error, Database::create(location)); // not empty
    Database::deleteDatabase(location);
    QVERIFY(!Database::databaseExists(location));
    QVERIFY(Database::open(location).tableNames().isEmpty());
    Database::deleteDatabase(location); // nothing left to delete: as a missing file

    Database::create(location).createTable(fixture::sampleSchema());
    RawConnection(location).exec(QStringLiteral("CREATE TABLE foreign_notes (note text)"));
    try {
        Database::deleteDatabase(location);
        QFAIL("not refused");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(QStringLiteral("foreign_notes")), qPrintable(error.message()));
    }
    QCOMPARE(Database::open(location).tableNames().size(), 2);
}

// A server restarted under a workstation left open: the next read connects again, and saves
// go on with their statements prepared anew; a save open at the drop is lost and reported.
void EngineDatabaseTest::connectionTheServerDroppedIsMadeAgain()
{
    if (!testlocation::onServer())
        QSKIP("about databases on a server");
    const QString location = createSample(QStringLiteral("dropped"));
    Database database = Database::open(location);
    Table table(database, fixture::sampleSchema().name);
    database.transaction([&] { table.insert({{}, 1}); });
    const auto dropConnections = [&] {
        RawConnection(location).exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                    "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    };
    dropConnections();
    QCOMPARE(table.recordCount(), 1);
    database.transaction([&] { table.insert({{}, 2}); });
    const Table::Row first = table.rows().at(0);
    Table::Row changed = first;
    changed[1] = 10;
    QVERIFY(table.updateMatching(first, changed));

    database.begin();
    table.insert({{}, 3});
    dropConnections();
    QVERIFY_THROWS_EXCEPTION(Error, table.insert({{}, 4}));
    database.rollback();
    QCOMPARE(table.recordCount(), 2);
}

void EngineDatabaseTest::serverLocationIsCheckedBeforeUse_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");
    QTest::newRow("password in the URL") << QStringLiteral("postgresql://user:secret@localhost/db")
                                         << QStringLiteral("не должен содержать пароль");
    QTest::newRow("password as a parameter")
        << QStringLiteral("postgresql:///db?password=secret") << QStringLiteral("не должен содержать пароль");
    QTest::newRow("key's password as a parameter")
        << QStringLiteral("postgresql:///db?sslmode=require&sslpassword=secret") << QStringLiteral("sslpassword");
    QTest::newRow("no server there") << QStringLiteral("postgresql:///db?host=/nonexistent-folder")
                                     << QStringLiteral("Не удаётся подключиться");
}

void EngineDatabaseTest::serverLocationIsCheckedBeforeUse()
{
    QFETCH(QString, location);
    QFETCH(QString, expected);
    try {
        Database::open(location);
        QFAIL("not refused");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(QStringLiteral("secret")), qPrintable(error.message()));
    }
    QVERIFY(!Database::databaseExists(location));
}

// The server's client threads share one connection to the configuration file.
void EngineDatabaseTest::oneConnectionServesSeveralThreads()
{
    Database database = Database::open(createSample(QStringLiteral("threads.adb")));
    constexpr int kThreads = 4, kRows = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    QStringList errors;
    std::mutex errorsMutex;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            try {
                Table table(database, fixture::sampleSchema().name);
                for (int i = 0; i < kRows; ++i) {
                    const qint64 id = table.insert({{}, t, {}, QStringLiteral("Поток %1").arg(t)});
                    const Row row{id, t, {}, QStringLiteral("Поток %1").arg(t), {}, {}, {}, {}};
                    Row after = row;
                    after[1] = t * 1000 + i;
                    if (!table.updateMatching(row, after) || table.read().next() == false)
                        ++failures;
                }
            } catch (const Error& error) {
                ++failures;
                const std::lock_guard<std::mutex> guard(errorsMutex);
                errors << error.message();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QVERIFY2(failures.load() == 0, qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(Table(database, fixture::sampleSchema().name).recordCount(), kThreads * kRows);
}

QTEST_GUILESS_MAIN(EngineDatabaseTest)
#include "tst_engine_database.moc"
