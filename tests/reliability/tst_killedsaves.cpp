// A process killed with SIGKILL at a random moment of a save, a database copy or a restore:
// the file it was writing is intact and holds each save, with its change history, the copy or
// the restore wholly or not at all.
#include "tests/reliability/workfile.h"

#include "data-model/changehistory.h"
#include "workstation/session/pagestore.h"

#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/backup.h"
#include "platform/engine/error.h"
#include "platform/engine/private/filebeside.h"
#include "platform/engine/table.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace orvanta;

using namespace reliability;
using namespace Qt::StringLiterals;

namespace {

// Rows a save adds together with the counter row it moves on; all of them or none.
constexpr int RowsPerSave = 5;
const QString CounterValue = u"counter"_s;

void ready()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

// Saves forever through a working copy bound to the workstation's store, which records each
// save's history: each save adds RowsPerSave rows numbered by the save (Worker = save,
// Seq = 1..5) and sets the counter row's Seq to the save's number.
int saveForever(const QString& file)
{
    engine::Database database = engine::Database::open(file);
    engine::Table table(database, RegisterTable);
    dataset::TableProvider provider(table);
    dataset::WorkingCopy copy;
    copy.setProvider(&provider);
    copy.open();
    session::UserRights granted;
    granted.grant(session::Right::RegistersEdit);
    session::PageStore store([&granted] { return granted; }, [] { return u"Иванов И.И."_s; });
    store.bind(copy, session::Right::RegistersEdit, {});
    int counterRow = -1;
    for (int row = 0; row < copy.recordCount(); ++row) {
        if (copy.value(row, copy.fieldIndex(u"Value"_s)).toString() == CounterValue)
            counterRow = row;
    }
    if (counterRow < 0)
        return 3;
    ready();
    for (;;) {
        copy.setCurrentRow(counterRow);
        const int save = copy.value(u"Seq"_s).toInt() + 1;
        copy.setValue(u"Seq"_s, save);
        copy.post();
        for (int part = 1; part <= RowsPerSave; ++part) {
            copy.append();
            copy.setValue(u"Worker"_s, save);
            copy.setValue(u"Seq"_s, part);
            copy.setValue(u"Value"_s, u"save %1"_s.arg(save));
            copy.post();
        }
        if (!copy.applyUpdates().ok)
            return 4;
    }
}

int copyForever(const QString& source, const QString& target)
{
    const engine::Database database = engine::Database::open(source);
    ready();
    for (;;)
        database.copyTo(target);
}

int restoreForever(const QString& archive, const QString& target)
{
    ready();
    for (;;)
        engine::restoreDatabase(archive, target);
}

int runWorker(const QStringList& args)
{
    try {
        if (args[2] == u"save"_s)
            return saveForever(args[3]);
        if (args[2] == u"copy"_s)
            return copyForever(args[3], args[4]);
        if (args[2] == u"restore"_s)
            return restoreForever(args[3], args[4]);
    } catch (const engine::Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
    }
    return 2;
}

// Starts a worker, lets it work a random while, kills it. Returns whether it was working.
bool killAtRandom(const QStringList& arguments, int maxDelayMs)
{
    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QCoreApplication::applicationFilePath(), arguments);
    if (!worker.waitForReadyRead(20000))
        return false;
    QTest::qSleep(int(QRandomGenerator::global()->bounded(1, maxDelayMs)));
    const bool working = worker.state() == QProcess::Running;
    ::kill(pid_t(worker.processId()), SIGKILL);
    worker.waitForFinished(20000);
    return working && worker.exitStatus() == QProcess::CrashExit;
}

int rowCount(const QString& file)
{
    return int(engine::Table(engine::Database::open(file), RegisterTable).recordCount());
}

// The saves a file of the save workers holds.
int savesIn(const QString& file)
{
    if (!QFile::exists(file))
        return 0;
    return int(engine::Table(engine::Database::open(file), RegisterTable).recordCount() - 1) / RowsPerSave;
}

// A database of its own with a number of rows, so old and new contents tell apart.
void fillWorkFile(const QString& file, int rows)
{
    createWorkFile(file);
    engine::Database database = engine::Database::open(file);
    engine::Table table(database, RegisterTable);
    database.transaction([&] {
        for (int i = 1; i <= rows; ++i)
            table.insert({QVariant(), i, i, u"row %1"_s.arg(i)});
    });
}

// Puts the old contents back after a run that finished, so every kill meets them.
void resetTarget(const QString& file)
{
    if (rowCount(file) == 7)
        return;
    engine::Database::deleteDatabase(file);
    fillWorkFile(file, 7);
}

QStringList leftovers(const QString& folder, const QString& target)
{
    return QDir(folder).entryList({target + u".??????"_s}, QDir::Files);
}

} // namespace

class KilledSavesTest : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveIsWhollyThereOrNot()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Цех.adb"_s);
        const auto startFile = [&] {
            if (QFile::exists(file))
                engine::Database::deleteDatabase(file);
            createWorkFile(file);
            engine::Database database = engine::Database::open(file);
            database.createTable(datamodel::historyTable());
            engine::Table(database, RegisterTable).insert({QVariant(), 0, 0, CounterValue});
        };
        const int kills = scaled(200);
        int killed = 0;
        int saves = 0;
        for (int i = 0; i < kills; ++i) {
            // A fresh file now and then: every kill reads the whole file, which would otherwise
            // grow by a hundred saves a kill and make the run quadratic.
            if (i % 25 == 0) {
                saves += savesIn(file);
                startFile();
            }
            killed += killAtRandom(workerArguments(u"save"_s, {file}), 60) ? 1 : 0;
            QCOMPARE(integrity(file), u"ok"_s);
            QMap<int, int> parts; // save → rows it added
            int counter = -1;
            for (const engine::Table::Row& row : engine::Table(engine::Database::open(file), RegisterTable).rows()) {
                if (row[3].toString() == CounterValue)
                    counter = row[2].toInt();
                else
                    ++parts[row[1].toInt()];
            }
            QCOMPARE(parts.size(), counter);
            // A save's history is its edit of the counter and its inserts, stored with them.
            const qint64 entries =
                engine::Table(engine::Database::open(file), datamodel::historyTableName()).recordCount();
            QCOMPARE(entries, qint64(counter) * (RowsPerSave + 1));
            for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
                QVERIFY2(it.key() >= 1 && it.key() <= counter,
                         qPrintable(u"save %1 beyond %2"_s.arg(it.key()).arg(counter)));
                QCOMPARE(it.value(), RowsPerSave);
            }
        }
        qInfo("%d saving processes killed, %d saves in the files, every one whole", killed, saves + savesIn(file));
        QVERIFY(killed > kills / 2);
    }

    void killedCopyLeavesTheTargetWholeAndNoLeftovers()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(u"Шаблон.adb"_s);
        const QString target = dir.filePath(u"Цех.adb"_s);
        fillWorkFile(source, 3000);
        fillWorkFile(target, 7);
        const int kills = scaled(200);
        int killed = 0;
        int completed = 0;
        int leftBehind = 0;
        for (int i = 0; i < kills; ++i) {
            resetTarget(target);
            killed += killAtRandom(workerArguments(u"copy"_s, {source, target}), 150) ? 1 : 0;
            leftBehind = qMax(leftBehind, int(leftovers(dir.path(), u"Цех.adb"_s).size()));
            QCOMPARE(integrity(target), u"ok"_s);
            const int rows = rowCount(target);
            QVERIFY2(rows == 7 || rows == 3000, qPrintable(QString::number(rows)));
            completed += rows == 3000 ? 1 : 0;
        }
        // What killed copies left is removed by the next copy into the folder.
        engine::Database::copyDatabase(source, target);
        QCOMPARE(leftovers(dir.path(), u"Цех.adb"_s), QStringList());
        qInfo("%d copying processes killed (%d copies done whole); at most %d temporaries left at once, "
              "none after the next copy",
              killed, completed, leftBehind);
        QVERIFY(killed > kills / 2);
    }

    void killedRestoreLeavesTheTargetAsItWasOrRestored()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(u"Источник.adb"_s);
        const QString archive = dir.filePath(u"Цех.abk"_s);
        const QString target = dir.filePath(u"Цех.adb"_s);
        fillWorkFile(source, 3000);
        engine::BackupOptions options;
        options.method = engine::CompressionMethod::Zlib;
        options.level = 6;
        engine::backupDatabase(source, archive, options);
        fillWorkFile(target, 7);
        const int kills = scaled(200);
        int killed = 0;
        int restored = 0;
        for (int i = 0; i < kills; ++i) {
            resetTarget(target);
            killed += killAtRandom(workerArguments(u"restore"_s, {archive, target}), 150) ? 1 : 0;
            QCOMPARE(integrity(target), u"ok"_s);
            const int rows = rowCount(target);
            QVERIFY2(rows == 7 || rows == 3000, qPrintable(QString::number(rows)));
            restored += rows == 3000 ? 1 : 0;
        }
        // What killed restores left is removed by the next restore into the folder, but not the file
        // of one still at work, however old (it holds its lock).
        const QStringList left = QDir(dir.path()).entryList({u"Цех.adb.restore-??????"_s}, QDir::Files);
        QVERIFY(!left.isEmpty());
        const engine::FileBeside working(QFileInfo(target), engine::BesidePurpose::Restore);
        const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
        for (const QString& name : left + QStringList{QFileInfo(working.fileName()).fileName()}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(minuteAgo, QFileDevice::FileModificationTime));
        }
        engine::restoreDatabase(archive, target);
        QCOMPARE(QDir(dir.path()).entryList({u"Цех.adb.restore-??????"_s}, QDir::Files),
                 QStringList{QFileInfo(working.fileName()).fileName()});
        qInfo("%d restoring processes killed (%d after a whole restore), the target whole every time; %lld "
              "temporaries left, none after the next restore",
              killed, restored, qlonglong(left.size()));
        QVERIFY(killed > kills / 2);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == u"--worker"_s)
        return runWorker(args);
    KilledSavesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedsaves.moc"
