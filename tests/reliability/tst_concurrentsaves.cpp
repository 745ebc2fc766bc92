// Eight processes, each with a working copy of one department file, save random inserts, edits
// and deletions over the same rows. Each writes down what it saved and what was refused;
// afterwards the file must hold exactly the accepted changes, in the order they were accepted.
#include "tests/reliability/workfile.h"
#include "tests/support/testlocation.h"

#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/engine/table.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace reliability;
using namespace Qt::StringLiterals;

namespace {

// Workers are numbered from 1 to this, and the number is also the Worker value of the rows they
// insert.
constexpr int Processes = 8;

// One process's saves. Journal lines: "A save" then its changes ("I w s value",
// "E w s before after", "D w s"), or "R save reason" for a refused save.
int saveAtRandom(int id, const QString& file, int saves, const QString& journalFile)
{
    engine::Database::setDefaultLockRetries(400, 10);
    engine::Database database = engine::Database::open(file);
    engine::Table table(database, RegisterTable);
    dataset::TableProvider provider(table);
    dataset::WorkingCopy copy;
    copy.setProvider(&provider);
    QFile journal(journalFile);
    // Exit code 2 fails the parent's comparison of exit codes with 0.
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append))
        return 2;
    // Each worker has its own fixed seed, 7936 for worker 1 and 15855 for worker 2, so their
    // random sequences differ. What they do to the rows still varies between runs with the order
    // of the saves.
    std::mt19937 random(quint32(id) * 7919u + 17u);
    // Rises with every insert and is not set back when a save is refused, so a pair of worker and
    // seq never names two rows.
    int seq = 0;
    for (int save = 1; save <= saves; ++save) {
        // Held back until the save's outcome is known: the changes of a refused save must not
        // reach the journal.
        QStringList changes;
        try {
            // Each save starts from the rows now in the file. If the first open failed, the copy
            // is still closed and the next round tries open again.
            copy.isOpen() ? copy.reload() : copy.open();
            const int count = 1 + int(random() % 3);
            for (int i = 0; i < count; ++i) {
                const int choice = int(random() % 10);
                // Of the ten choices 0 to 3 insert, 4 to 7 edit and 8 to 9 delete. An empty copy
                // always gets an insert, which also keeps the modulo below from dividing by zero.
                if (choice < 4 || copy.recordCount() == 0) {
                    ++seq;
                    const QString value = u"w%1s%2"_s.arg(id).arg(seq);
                    copy.append();
                    copy.setValue(u"Worker"_s, id);
                    copy.setValue(u"Seq"_s, seq);
                    copy.setValue(u"Value"_s, value);
                    copy.post();
                    changes << u"I %1 %2 %3"_s.arg(id).arg(seq).arg(value);
                    continue;
                }
                // Any worker's row may be picked, which is what makes the processes collide.
                copy.setCurrentRow(int(random() % quint32(copy.recordCount())));
                const QString row = u"%1 %2"_s.arg(copy.value(u"Worker"_s).toInt()).arg(copy.value(u"Seq"_s).toInt());
                if (choice < 8) {
                    const QString before = copy.value(u"Value"_s).toString();
                    // Worker 3 in save 12 writes "w3e12.1" for its second change. No other edit
                    // makes that value, and inserts use "s" instead of "e", so a row never returns
                    // to an earlier value. The check of the chain relies on this, and the journal
                    // format on values having no spaces.
                    const QString after = u"w%1e%2.%3"_s.arg(id).arg(save).arg(i);
                    copy.setValue(u"Value"_s, after);
                    copy.post();
                    changes << u"E %1 %2 %3"_s.arg(row, before, after);
                } else {
                    copy.remove();
                    changes << u"D %1"_s.arg(row);
                }
            }
            const dataset::ApplyResult result = copy.applyUpdates();
            if (result.ok) {
                journal.write((u"A %1\n"_s.arg(save) + changes.join(u'\n') + u'\n').toUtf8());
            } else {
                // The reason is kept on one line, as its further lines could be read as journal
                // entries of their own.
                journal.write(u"R %1 %2\n"_s.arg(save).arg(QString(result.reason).replace(u'\n', u' ')).toUtf8());
                copy.cancelChanges();
            }
        } catch (const engine::Error& error) {
            // A reload that could not get the file: the save never began.
            journal.write(u"R %1 %2\n"_s.arg(save).arg(error.message()).toUtf8());
            // The copy is not open if the very first open failed; then there is nothing to cancel.
            if (copy.isOpen())
                copy.cancelChanges();
        }
        journal.flush();
    }
    return 0;
}

// What the journals of all workers together tell of one row. They carry no common clock, so the
// order of the edits is worked out from the values they start from and lead to.
struct RowHistory
{
    QString inserted;
    QHash<QString, QString> edits; // value before → value after, each accepted edit
    int deletes = 0;
    // Counts accepted edits that started from a value another edit had already replaced, which is
    // how a lost update shows.
    int duplicateEdits = 0;
};

} // namespace

class ConcurrentSavesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_TEST_SERVER(); }
    // Runs the workers to their end, merges their journals into one history for each row, then
    // compares in both directions: every history against the file and every row in the file
    // against the histories.
    void everyAcceptedChangeIsInTheFileAndNothingElse()
    {
        QTemporaryDir dir;
        const QString file = testlocation::fresh(dir.path(), u"Цех.adb"_s);
        createWorkFile(file);
        const int saves = scaled(150);
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int id = 1; id <= Processes; ++id) {
            auto worker = std::make_unique<QProcess>();
            worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Starts this same executable, whose main takes the worker path on these arguments.
            worker->start(QCoreApplication::applicationFilePath(),
                          workerArguments(u"save"_s, {QString::number(id), file, QString::number(saves),
                                                      dir.filePath(u"journal%1"_s.arg(id))}));
            QVERIFY(worker->waitForStarted());
            workers.push_back(std::move(worker));
        }
        for (auto& worker : workers) {
            QVERIFY(worker->waitForFinished(600000));
            QCOMPARE(worker->exitCode(), 0);
        }

        QHash<QString, RowHistory> rows;
        int accepted = 0;
        int refused = 0;
        for (int id = 1; id <= Processes; ++id) {
            QFile journal(dir.filePath(u"journal%1"_s.arg(id)));
            QVERIFY(journal.open(QIODevice::ReadOnly));
            // The text after the last newline is an empty line; its single empty part matches no
            // branch below.
            for (const QByteArray& line : journal.readAll().split('\n')) {
                const QStringList part = QString::fromUtf8(line).split(u' ');
                const QString key = part.size() > 2 ? part[1] + u' ' + part[2] : QString();
                if (part[0] == u"A"_s)
                    ++accepted;
                else if (part[0] == u"R"_s)
                    ++refused;
                else if (part[0] == u"I"_s)
                    rows[key].inserted = part[3];
                else if (part[0] == u"E"_s) {
                    RowHistory& history = rows[key];
                    // Checked before the insert below, which would silently replace the earlier
                    // edit from the same value.
                    history.duplicateEdits += history.edits.contains(part[3]) ? 1 : 0;
                    history.edits.insert(part[3], part[4]);
                } else if (part[0] == u"D"_s)
                    ++rows[key].deletes;
            }
        }
        // Every round of a worker writes exactly one A or R line, so a smaller sum means a lost
        // journal entry. With 150 saves each, the sum is 1200.
        QCOMPARE(accepted + refused, Processes * saves);

        QCOMPARE(integrity(file), u"ok"_s);
        engine::Table table(engine::Database::open(file), RegisterTable);
        QHash<QString, QString> inFile;
        for (const engine::Table::Row& row : table.rows()) {
            // Columns 1 to 3 are Worker, Seq and Value, giving the same key as the journal lines.
            const QString key = u"%1 %2"_s.arg(row[1].toInt()).arg(row[2].toInt());
            QVERIFY2(!inFile.contains(key), qPrintable(u"row %1 twice"_s.arg(key)));
            inFile.insert(key, row[3].toString());
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const RowHistory& history = it.value();
            const QString& key = it.key();
            // Each accepted edit found the row as the one before it left it: one chain from the
            // inserted value through every accepted edit to what the file holds.
            QVERIFY2(!history.inserted.isEmpty(), qPrintable(u"row %1 changed but never inserted"_s.arg(key)));
            QCOMPARE(history.duplicateEdits, 0);
            QVERIFY2(history.deletes <= 1, qPrintable(u"row %1 deleted twice"_s.arg(key)));
            // For an insert of w1s4 and the edits w1s4 to w2e7.0 and w2e7.0 to w5e3.2, two steps
            // end at w5e3.2, which the file must hold. An edit that fits nowhere leaves some step
            // without a successor and fails there.
            QString value = history.inserted;
            for (qsizetype step = 0; step < history.edits.size(); ++step) {
                QVERIFY2(history.edits.contains(value), qPrintable(u"row %1: no edit from %2"_s.arg(key, value)));
                value = history.edits.value(value);
            }
            // A deleted row has still had its edits checked as one chain; only its absence from
            // the file remains to be seen.
            if (history.deletes == 1) {
                QVERIFY2(!inFile.contains(key), qPrintable(u"deleted row %1 still there"_s.arg(key)));
            } else {
                QVERIFY2(inFile.contains(key), qPrintable(u"row %1 lost"_s.arg(key)));
                QCOMPARE(inFile.value(key), value);
            }
        }
        // The other direction catches rows from refused saves. It also means the file must start
        // with no rows of its own.
        for (auto it = inFile.cbegin(); it != inFile.cend(); ++it)
            QVERIFY2(rows.contains(it.key()), qPrintable(u"row %1 was never accepted"_s.arg(it.key())));
        qInfo("%d processes, %d saves: %d accepted, %d refused, %lld rows in the file", Processes, Processes * saves,
              accepted, refused, qint64(inFile.size()));
        QVERIFY(refused > 0); // the processes did work over the same rows
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Seven counts the program name, the two words tested here, and the id, file, number of saves
    // and journal. Other argument lists go to Qt Test.
    if (args.size() == 7 && args[1] == u"--worker"_s && args[2] == u"save"_s)
        return saveAtRandom(args[3].toInt(), args[4], args[5].toInt(), args[6]);
    ConcurrentSavesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrentsaves.moc"
