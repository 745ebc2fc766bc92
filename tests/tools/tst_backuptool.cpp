/*
 * Runs the backup tool as a separate process and checks its exit code, its output and the files it
 * leaves: 0 is expected for success, 1 for work that failed and 2 for wrong usage. run starts the
 * tool and collects the result, for some cases under a limit on file size. The cases share one
 * temporary folder, where initTestCase puts the database Цех.adb and a text file; later cases add
 * archives there and make those they need if they are run alone.
 */
#include "data-model/changehistory.h"
#include "platform/engine/backup.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "tests/support/testlocation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

struct Result
{
    // -1 also stands for a crash, so a killed tool matches none of the codes expected in the
    // tests.
    int exitCode = -1;
    QString out;
    QString err;
};

// Run with a limit on the size of the files it writes (ulimit -f), when fileSizeLimit is given.
Result run(const QStringList& arguments, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    QProcess process;
    // Runs in the child between fork and exec, so the limit binds the tool and not the test
    // program.
    process.setChildProcessModifier([fileSizeLimit] {
        // The soft and the hard limit are the same, so a tool without privileges cannot raise its
        // own limit again.
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(QStringLiteral(KELMARIN_BACKUP), arguments);
    process.waitForFinished(60000);
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The marker tells a file that cannot be opened from an empty one. Two such files compare as
// equal, so one side of a comparison has to be known to exist.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Written with SQLite directly, without the engine. A failed check returns from this helper only,
// and the caller goes on.
void makeDatabase(const QString& file, int rows)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // The recursive part counts up to the limit: for 3 it gives 1, then 2, then 3, where x < 3
    // stops it. The first row comes in any case, so 0 would also give one row. The 32 random hex
    // digits in each name give the file bulk that compression cannot squeeze to almost nothing.
    const QString sql =
        QStringLiteral("CREATE TABLE reg (n INTEGER PRIMARY KEY, name TEXT);"
                       "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM i WHERE x < %1) "
                       "INSERT INTO reg (name) SELECT 'Манометр ' || x || ' ' || hex(randomblob(16)) FROM i;")
            .arg(rows);
    QCOMPARE(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

class BackupToolTest : public QObject
{
    Q_OBJECT

private:
    // Shared by all cases and deleted with the test object.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Names alone, sorted, so two lists are equal when the same files are there; their content is
    // not compared.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

private slots:
    void initTestCase();
    void usageErrorsExitWithTwo_data();
    void usageErrorsExitWithTwo();
    void helpExitsWithZero();
    void roundTripIsSilentAndExact();
    void listPrintsTheHeader();
    void failuresExitWithOneAndTheReason_data();
    void failuresExitWithOneAndTheReason();
    void writeFailuresNameTheirCause_data();
    void writeFailuresNameTheirCause();
    void terminationStopsAndLeavesNothing();
    void copyMovesADepartmentToAServerAndBack();
};

void BackupToolTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 5000 rows make the file larger than twice the limit in writeFailuresNameTheirCause, which
    // checks this.
    makeDatabase(path(QStringLiteral("Цех.adb")), 5000);
    // Neither a database nor an archive, for the cases where the tool must refuse such a file and
    // leave it as it is.
    QFile notes(path(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a database\n");
}

void BackupToolTest::usageErrorsExitWithTwo_data()
{
    // The files named here do not exist. Wrong usage has to be found before they are looked for,
    // as a missing file would give exit code 1 and not 2.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("не указана команда");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("move"), QStringLiteral("a"), QStringLiteral("b")}
                                     << QStringLiteral("неизвестная команда");
    QTest::newRow("one file too few") << QStringList{QStringLiteral("backup"), QStringLiteral("a.adb")}
                                      << QStringLiteral("нужно файлов: 2");
    QTest::newRow("one file too many") << QStringList{QStringLiteral("verify"), QStringLiteral("a.abk"),
                                                      QStringLiteral("b.abk")}
                                       << QStringLiteral("нужно файлов: 1");
    // Options are given in both forms, --method=ppm here and --level 10, as two arguments, in the
    // next row.
    QTest::newRow("unknown method") << QStringList{QStringLiteral("backup"), QStringLiteral("a"), QStringLiteral("b"),
                                                   QStringLiteral("--method=ppm")}
                                    << QStringLiteral("неизвестный метод");
    // 10 is the first value above the range.
    QTest::newRow("level out of range") << QStringList{QStringLiteral("backup"), QStringLiteral("a"),
                                                       QStringLiteral("b"), QStringLiteral("--level"),
                                                       QStringLiteral("10")}
                                        << QStringLiteral("от 1 до 9");
    // --level comes last, so nothing follows that could be taken as its value.
    QTest::newRow("level without its value")
        << QStringList{QStringLiteral("backup"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--level")}
        << QStringLiteral("не указано значение");
    // 3 is a valid level and none a valid method; only the two together are wrong.
    QTest::newRow("level without compression")
        << QStringList{QStringLiteral("backup"),   QStringLiteral("a"),    QStringLiteral("b"),
                       QStringLiteral("--method"), QStringLiteral("none"), QStringLiteral("--level"),
                       QStringLiteral("3")}
        << QStringLiteral("без сжатия");
    // zlib is a known method, so it is the command that makes the option wrong.
    QTest::newRow("method for a restore") << QStringList{QStringLiteral("restore"), QStringLiteral("a"),
                                                         QStringLiteral("b"), QStringLiteral("--method=zlib")}
                                          << QStringLiteral("только к команде backup");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("list"), QStringLiteral("a"),
                                                   QStringLiteral("--force")}
                                    << QStringLiteral("неизвестный параметр");
}

void BackupToolTest::usageErrorsExitWithTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(expected) && result.err.contains(QStringLiteral("Использование:")),
             qPrintable(result.err));
    // After an error the usage text goes to standard error alone; --help, tested next, prints to
    // standard output and leaves standard error empty.
    QVERIFY(result.out.isEmpty());
}

void BackupToolTest::helpExitsWithZero()
{
    const Result result = run({QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.contains(QStringLiteral("kelmarin-backup restore КОПИЯ.abk БАЗА.adb")));
    QVERIFY(result.err.isEmpty());
}

void BackupToolTest::roundTripIsSilentAndExact()
{
    const QString source = path(QStringLiteral("Цех.adb"));
    const QString archive = path(QStringLiteral("Цех 2026.abk"));
    const QString restored = path(QStringLiteral("restored.adb"));
    // The order matters: verify and restore read the archive that the first command writes.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("backup"), source, archive, QStringLiteral("--method"), QStringLiteral("bzip2"),
                      QStringLiteral("--level=9")},
          QStringList{QStringLiteral("verify"), archive}, QStringList{QStringLiteral("restore"), archive, restored}}) {
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        // Without a terminal: no progress bar, nothing for cron to mail.
        QCOMPARE(result.out + result.err, QString());
    }
    // The restored file must equal the source byte for byte, not merely hold the same rows.
    QCOMPARE(bytesOf(restored), bytesOf(source));
    // bzip2 and 9 differ from the zlib and 6 used when no option is given, so an option that was
    // ignored would show here.
    QCOMPARE(engine::readArchiveHeader(archive).method, engine::CompressionMethod::Bzip2);
    QCOMPARE(engine::readArchiveHeader(archive).level, 9);
}

void BackupToolTest::listPrintsTheHeader()
{
    const QString archive = path(QStringLiteral("listed.abk"));
    // No options are given, so the method and level listed below are the defaults of the tool.
    QCOMPARE(run({QStringLiteral("backup"), path(QStringLiteral("Цех.adb")), archive}).exitCode, 0);
    const Result result = run({QStringLiteral("list"), archive});
    QCOMPARE(result.exitCode, 0);
    // The size is taken from the database itself, and the database is named without its folder
    // although the tool was given a full path.
    for (const QString& line :
         {QStringLiteral("Формат: 1\n"), QStringLiteral("Метод сжатия: zlib\n"), QStringLiteral("Степень сжатия: 6\n"),
          QStringLiteral("Размер блока: 102400\n"),
          QStringLiteral("Размер базы данных: %1\n").arg(QFileInfo(path(QStringLiteral("Цех.adb"))).size()),
          QStringLiteral("Файл базы данных: Цех.adb\n")})
        QVERIFY2(result.out.contains(line), qPrintable(result.out));
}

void BackupToolTest::failuresExitWithOneAndTheReason_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("backup of a missing database")
        << QStringList{QStringLiteral("backup"), QStringLiteral("absent.adb"), QStringLiteral("a.abk")}
        << QStringLiteral("не найден");
    QTest::newRow("verify of what is no archive") << QStringList{QStringLiteral("verify"), QStringLiteral("notes.txt")}
                                                  << QStringLiteral("не является резервной копией");
    QTest::newRow("list of a missing archive")
        << QStringList{QStringLiteral("list"), QStringLiteral("absent.abk")} << QStringLiteral("не найдена");
    // The archive is a good one, so only the target can be the reason for the refusal.
    QTest::newRow("restore over what is no database")
        << QStringList{QStringLiteral("restore"), QStringLiteral("listed.abk"), QStringLiteral("notes.txt")}
        << QStringLiteral("не будет заменён");
}

void BackupToolTest::failuresExitWithOneAndTheReason()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const QString archive = path(QStringLiteral("listed.abk"));
    // listPrintsTheHeader leaves this archive behind; it is made here when the case is run without
    // that one.
    if (!QFileInfo::exists(archive))
        QCOMPARE(run({QStringLiteral("backup"), path(QStringLiteral("Цех.adb")), archive}).exitCode, 0);
    // Kept for comparison: in the last row this file is the target of the restore and must come
    // through unchanged.
    const QByteArray notes = bytesOf(path(QStringLiteral("notes.txt")));
    // Starts at 1, since argument 0 is the command. "notes.txt" becomes its full path in the
    // temporary folder.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        arguments[i] = path(arguments[i]);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("kelmarin-backup: ")) && result.err.contains(expected),
             qPrintable(result.err));
    QCOMPARE(bytesOf(path(QStringLiteral("notes.txt"))), notes);
    // The target of the backup that failed; no empty or partial archive may stay.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.abk"))));
}

// A full disk or the file-size limit is named, the process is not killed by SIGXFSZ, and what
// it began writing is gone.
void BackupToolTest::writeFailuresNameTheirCause_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("expected");
    // Two commands with two causes each give four rows.
    for (const char* command : {"backup", "restore"}) {
        QTest::addRow("%s under a file-size limit", command)
            << QString::fromLatin1(command) << false << QStringLiteral("ограничение размера файла");
        QTest::addRow("%s onto a full disk", command)
            << QString::fromLatin1(command) << true << QStringLiteral("на диске нет свободного места");
    }
}

void BackupToolTest::writeFailuresNameTheirCause()
{
    QFETCH(QString, command);
    QFETCH(bool, fullDisk);
    QFETCH(QString, expected);
    const QString source = path(QStringLiteral("Цех.adb"));
    const QString archive = path(QStringLiteral("whole.abk"));
    if (!QFileInfo::exists(archive))
        QCOMPARE(run({QStringLiteral("backup"), source, archive, QStringLiteral("--method=none")}).exitCode, 0);
    // 65536 bytes. The check below wants a source above 131072, so the limit is reached while data
    // is being written and not just at its end.
    constexpr int Limit = 64 * 1024; // a fraction of the database, as of its archive
    QVERIFY(QFileInfo(source).size() > 2 * Limit);
    // A folder of its own, empty at first, so that whatever the tool leaves there can be seen.
    QTemporaryDir target;
    QVERIFY(target.isValid());
    const QByteArray mountPoint = QFile::encodeName(target.path());
    // Mounted only for the rows with a full disk; the tmpfs of 64 KiB is as large as the file-size
    // limit of the other rows.
    if (fullDisk && ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("a small disk needs the right to mount one (root)");
    // Made after the mount, so a skipped row unmounts nothing. It also goes before target does, so
    // QTemporaryDir removes an ordinary folder and not a mount point.
    const auto unmount = qScopeGuard([&] {
        if (fullDisk)
            ::umount2(mountPoint.constData(), MNT_DETACH);
    });
    const bool backup = command == QStringLiteral("backup");
    const QString written = target.filePath(backup ? QStringLiteral("Цех.abk") : QStringLiteral("Цех.adb"));
    QStringList arguments{command, backup ? source : archive, written};
    // Compression could bring the archive under the limit, and then nothing would fail.
    if (backup)
        arguments << QStringLiteral("--method=none");
    // One cause at a time: on the full disk the file size is not limited, so the message can only
    // be about the disk.
    const Result result = run(arguments, fullDisk ? RLIM_INFINITY : Limit);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("kelmarin-backup: ")) && result.err.contains(expected),
             qPrintable(result.err));
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // found.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void BackupToolTest::terminationStopsAndLeavesNothing()
{
    // Large and slow enough (seconds) that the signal arrives while blocks are being written.
    const QString source = path(QStringLiteral("large.adb"));
    makeDatabase(source, 150000);
    const QString archive = path(QStringLiteral("large.abk"));
    // Taken after the source is made and before the tool starts, so the only difference to come is
    // what the tool writes.
    const QStringList filesBefore = files();
    QProcess process;
    process.start(QStringLiteral(KELMARIN_BACKUP),
                  {QStringLiteral("backup"), source, archive, QStringLiteral("--method"), QStringLiteral("lzma"),
                   QStringLiteral("--level"), QStringLiteral("9")});
    QVERIFY(process.waitForStarted());
    // Once its archive is begun the tool is past its start-up and handles the signal; a fixed
    // wait could end before that on a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(files() != filesBefore, 20000);
    // Sends SIGTERM, which a program can handle.
    process.terminate();
    QVERIFY(process.waitForFinished(20000));
    // NormalExit shows that the tool handled the signal and ended by itself; a process that the
    // signal had ended would count as crashed.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("прервано")));
    // The archive begun is gone, under its final name or a temporary one, and the source is still
    // there.
    QCOMPARE(files(), filesBefore);
}

// A department moves to a server and back: every row arrives, the change history's too, whose
// numbering goes on past the entries moved; the counts are shown, the source stays byte for
// byte; a target that is not empty, or a file that exists, is refused.
void BackupToolTest::copyMovesADepartmentToAServerAndBack()
{
    // Declares server, the URL of a fresh empty database, or skips the case. The database is
    // dropped when the program ends.
    REQUIRE_SERVER_DATABASE(server);
    const QString source = path(QStringLiteral("Отдел.adb"));
    {
        // The block closes the database before its bytes are read below, so that the file is
        // complete by then.
        engine::Database database = engine::Database::create(source);
        using engine::FieldType;
        database.createTable({QStringLiteral("UCHET"),
                              {{QStringLiteral("N"), FieldType::AutoInc, 0},
                               {QStringLiteral("НомерПП"), FieldType::Integer, 0},
                               {QStringLiteral("Тип1"), FieldType::Char, 30},
                               {QStringLiteral("ДатаИзготовления1"), FieldType::Date, 0}},
                              {{QStringLiteral("a"), {QStringLiteral("НомерПП")}}}});
        database.createTable({QStringLiteral("Pred"), {{QStringLiteral("Number"), FieldType::Integer, 0}}, {}});
        engine::Table table(database, QStringLiteral("UCHET"));
        // One transaction for the 300 rows, so that they are not committed one by one.
        database.transaction([&] {
            // The first value is left empty for AutoInc to number. Each seventh row has no date,
            // 42 of the 300, so nulls travel too: i = 7 gives null, i = 8 gives 9 January. The day
            // never goes above 28 and is valid.
            for (int i = 1; i <= 300; ++i)
                table.insert({{},
                              i,
                              QStringLiteral("Метран-%1").arg(i),
                              i % 7 ? QVariant(QDate(2001, 1, 1 + i % 28)) : QVariant()});
        });
        // A table with no index and no counter, to be copied like the others.
        engine::Table(database, QStringLiteral("Pred")).insert({5});
        database.createTable(datamodel::historyTable());
        engine::Table history(database, datamodel::historyTableName());
        // Three entries, numbered 1 to 3, on which the check of the numbering at the end relies.
        // Their text has quotes, backslashes and Cyrillic letters, which must arrive unchanged.
        for (int i = 1; i <= 3; ++i) {
            history.insert({{},
                            QDateTime(QDate(2024, 5, i), QTime(8, 30), Qt::UTC),
                            QStringLiteral("Иванов И.И."),
                            QStringLiteral("asu-12"),
                            QStringLiteral("UCHET"),
                            QString::number(i),
                            QStringLiteral("Изменение"),
                            QStringLiteral(R"([{"Поле":"Тип1","Было":"Метран-%1","Стало":"Сапфир \"22\""}])").arg(i)});
        }
    }
    const QByteArray before = bytesOf(source);

    Result result = run({QStringLiteral("copy"), source, server});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // UCHET, Pred and the history make 3 tables; 300 + 1 + 3 rows make 304.
    QCOMPARE(result.out, QStringLiteral("Скопировано таблиц: 3, записей: 304\n"));
    QCOMPARE(bytesOf(source), before);

    // The same command again: the target now holds the tables of the first copy, which is what
    // makes it fail.
    result = run({QStringLiteral("copy"), source, server});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("не пуста")), qPrintable(result.err));

    const QString back = path(QStringLiteral("Обратно.adb"));
    result = run({QStringLiteral("copy"), server, back});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // The file that came back is compared with the source, which covers both directions at once.
    // Each database is opened anew, so the rows come from the files.
    for (const QString& table : {QStringLiteral("UCHET"), QStringLiteral("Pred"), datamodel::historyTableName()}) {
        QCOMPARE(engine::Table(engine::Database::open(back), table).rows(),
                 engine::Table(engine::Database::open(source), table).rows());
    }
    // The comparison of rows would not notice a lost index, so the indexes are counted as well.
    QCOMPARE(engine::Database::open(back).schema(QStringLiteral("UCHET")).indexes.size(), std::size_t(1));
    QCOMPARE(engine::Database::open(back).schema(datamodel::historyTableName()).indexes.size(), std::size_t(1));
    // Comes after the comparisons, because it adds a row to both databases.
    for (const QString& location : {server, back}) {
        engine::Table history(engine::Database::open(location), datamodel::historyTableName());
        // insert returns the number given to the row. 4 follows the three entries copied; a
        // counter that had not been moved along would start again at 1.
        QCOMPARE(history.insert({{}, QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC)}), qint64(4));
    }

    // Here the target is a file, and it is refused because it exists.
    result = run({QStringLiteral("copy"), server, back});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("уже существует")), qPrintable(result.err));
}

QTEST_GUILESS_MAIN(BackupToolTest)
#include "tst_backuptool.moc"
