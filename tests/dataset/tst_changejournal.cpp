/*
 * Checks that the steps a WorkingCopy hands to its journal are enough to rebuild its unsaved
 * changes in another copy. Typically a test attaches a journal after open(), drives the copy with
 * a short script through run(), then opens a second copy on the same FakeProvider and calls
 * replay() with the recorded steps. MemoryJournal keeps the steps in memory; the last tests use
 * JournalFile and readJournal() instead, to cover the file on disk and what is recovered when it
 * is cut short or altered. undoTrail() is the strictest comparison of two copies, and it uses up
 * their changes.
 */
#include "tests/dataset/workingcopyfake.h"

#include "platform/dataset/journalfile.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using dataset::Change;
using dataset::FieldDef;
using dataset::JournalBatch;
using dataset::JournalStep;
using dataset::WorkingCopy;
using engine::FieldType;

namespace {

// Indexes into a row, in the order provider() lists its fields. Count is the Кол column, not the
// number of columns.
enum Column
{
    N,
    Name,
    Count
};

// Keyed by an AutoInc N; without a key, N is a plain number and two rows are alike, which a
// replay must tell apart by their order.
FakeProvider provider(bool keyed = true)
{
    FakeProvider fake;
    fake.fields = {{u"N"_s, keyed ? FieldType::AutoInc : FieldType::Integer, 0, FieldDef::Kind::Value, keyed},
                   {u"Имя"_s, FieldType::Char, 20},
                   {u"Кол"_s, FieldType::Integer}};
    // Keyed, this gives r1:10 r2:20 r3:30 r4:40. Without a key, N is null and id 3 repeats id 2,
    // so the rows read r1:10 r2:20 r2:20 r4:40 and only position tells the middle two apart.
    for (qint64 id = 1; id <= 4; ++id)
        fake.rows.push_back({keyed ? QVariant(id) : QVariant(), u"r%1"_s.arg(keyed || id != 3 ? id : 2),
                             keyed || id != 3 ? id * 10 : 20});
    fake.nextId = 5;
    return fake;
}

// Keeps what the copy hands over; steps: those since the last restart.
struct MemoryJournal : dataset::ChangeJournal
{
    std::vector<JournalBatch> batches;
    std::vector<JournalStep> steps;
    void write(const JournalBatch& batch) override
    {
        // Copying a batch shares its byte buffers. detach() gives each kept array a buffer of its
        // own, so nothing kept depends on memory the caller may reuse once write() returns.
        JournalBatch kept = batch;
        for (JournalStep& step : kept.steps) {
            for (QByteArray* bytes : {&step.seen, &step.beforeSeen})
                bytes->detach();
            for (QByteArray& row : step.rows)
                row.detach();
        }
        batches.push_back(kept);
        if (kept.restart)
            steps.clear();
        steps.insert(steps.end(), kept.steps.begin(), kept.steps.end());
    }
};

// "e<name>" edit Имя of the current row, "c<n>" Кол by postValue, "i<name>" insert before it,
// "a<name>" append, "b<n>" append n rows at once, "d" delete, "g<row>" go to row, "u" undo.
void run(WorkingCopy& copy, const QString& script)
{
    // Steps act on the current row, which carries over from one step to the next and from one
    // run() call to the next; "g2 e1" at the start renames the third row to 1.
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString arg = step.mid(1);
        switch (step.at(0).unicode()) {
        case 'e':
            copy.setValue(Name, arg);
            copy.post();
            break;
        case 'c':
            copy.postValue(copy.currentRow(), Count, arg.toInt());
            break;
        case 'i':
            copy.insert();
            copy.setValue(Name, arg);
            copy.post();
            break;
        case 'a':
            copy.append();
            copy.setValue(Name, arg);
            copy.post();
            break;
        case 'b': {
            std::vector<std::vector<QVariant>> rows;
            for (int i = 0; i < arg.toInt(); ++i)
                rows.push_back({QVariant(), u"b%1"_s.arg(i), i});
            copy.appendRows(rows);
            break;
        }
        case 'd':
            copy.remove();
            break;
        case 'g':
            copy.setCurrentRow(arg.toInt());
            break;
        case 'u':
            copy.undoLastChange();
            break;
        // Aborts the program, so a mistyped script cannot pass as one that did less.
        default:
            qFatal("unknown step");
        }
    }
}

QString shown(const WorkingCopy& copy)
{
    QStringList rows;
    for (int row = 0; row < copy.recordCount(); ++row)
        rows << copy.value(row, Name).toString() + u':' + copy.value(row, Count).toString();
    return rows.join(u' ');
}

QString logText(const dataset::ChangeLog& log)
{
    QStringList changes;
    // The values before a change are included because two copies can show the same rows and yet
    // differ in what an undo brings back or what a save checks against.
    for (const Change& change : log.changes) {
        QStringList before, after;
        for (const QVariant& v : change.before)
            before << v.toString();
        for (const QVariant& v : change.after)
            after << v.toString();
        changes << QString::number(int(change.kind)) + u'[' + before.join(u',') + u"]->["_s + after.join(u',') + u']';
    }
    return changes.join(u' ');
}

// Every state the copy goes through as its changes are undone one by one.
QStringList undoTrail(WorkingCopy& copy)
{
    // The first entry is the state before any undo, so two copies are compared as they stand and
    // then after each step back. The copy ends up without changes, and a journal still attached to
    // it is handed the undos too.
    QStringList trail{shown(copy) + u" | "_s + logText(copy.changeLog())};
    while (copy.hasChanges()) {
        copy.undoLastChange();
        trail << shown(copy) + u" | "_s + logText(copy.changeLog());
    }
    return trail;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates because one path is written again and again with other lengths, and leftover bytes
// would spoil a cut. The file is closed, and so flushed, on return.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestChangeJournal : public QObject
{
    Q_OBJECT

private slots:
    void replayMakesTheSameChanges_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("keyed");
        // Take "edits of rows alike" without a key: rows 1 and 2 are both r2:20 and row 2 is
        // renamed first. Replay must pick the second of the pair, so that "g2 e1" gives r1:10
        // r2:20 1:20 r4:40 and not r1:10 1:20 r2:20 r4:40.
        const struct
        {
            const char* name;
            QString script;
        } cases[] = {
            {"edits", u"e1 g2 e2 c7 g0 e3"_s},
            {"edits of rows alike", u"g2 e1 g1 e2 g2 e3"_s},
            {"inserts in the middle and at the end", u"g1 ix iy g0 iz az"_s},
            {"inserts before rows alike", u"g2 ix g1 iy g4 d"_s},
            {"deletes, new rows deleted", u"g1 d ax d g0 d"_s},
            {"undo of each kind", u"e1 u g2 ix u d u ay ey u"_s},
            {"a block, edited and partly undone", u"b5 g6 eq c3 u g2 d"_s},
            {"edits of a new row before one inserted there", u"g2 ix ex g2 iy c5"_s},
        };
        for (const bool keyed : {true, false}) {
            for (const auto& c : cases)
                QTest::addRow("%s, %s", c.name, keyed ? "keyed" : "no key") << c.script << keyed;
        }
    }
    void replayMakesTheSameChanges()
    {
        QFETCH(QString, script);
        QFETCH(bool, keyed);
        FakeProvider fake = provider(keyed);
        MemoryJournal journal;
        WorkingCopy typed;
        typed.setProvider(&fake);
        typed.open();
        typed.setJournal(&journal);
        run(typed, script);

        WorkingCopy restored;
        restored.setProvider(&fake);
        restored.open();
        restored.replay(journal.steps);
        QCOMPARE(undoTrail(restored), undoTrail(typed));
    }

    void bulkCommandsWriteOneRecord()
    {
        FakeProvider fake = provider();
        MemoryJournal journal;
        WorkingCopy copy;
        copy.setProvider(&fake);
        copy.open();
        copy.setJournal(&journal);
        // Drops anything written on attaching, so the counts below are of commands alone.
        journal.batches.clear();
        run(copy, u"b1000"_s);
        QCOMPARE(journal.batches.size(), 1u);
        {
            // An import taken back in the same command leaves nothing to write.
            const WorkingCopy::Batch batch(copy);
            run(copy, u"b10 b10 u u u u u u u u u u u u u u u u u u u u e9"_s);
        }
        QCOMPARE(journal.batches.size(), 2u);
        QCOMPARE(journal.batches.back().steps.size(), 1u);
        QCOMPARE(journal.batches.back().steps.front().kind, JournalStep::Kind::Edit);
    }

    void savesAndCancelsRestartIt()
    {
        FakeProvider fake = provider();
        MemoryJournal journal;
        WorkingCopy copy;
        copy.setProvider(&fake);
        copy.open();
        copy.setJournal(&journal);
        run(copy, u"ex g1 ey"_s);
        QVERIFY(copy.applyUpdates().ok);
        // After a save the provider itself holds x and y, so the earlier steps no longer fit the
        // rows a new copy would load, and the journal has to start again.
        QVERIFY(journal.batches.back().restart);
        QVERIFY(journal.steps.empty());
        // A row saved a moment ago is named by its new key from now on.
        run(copy, u"az ez2"_s);
        copy.cancelChanges();
        QVERIFY(journal.steps.empty());
        run(copy, u"g4 e5"_s);
        WorkingCopy restored;
        restored.setProvider(&fake);
        restored.open();
        restored.replay(journal.steps);
        QCOMPARE(shown(restored), shown(copy));
    }

    // What others stored meanwhile is not overwritten unseen: the save refuses.
    void othersChangesStillConflict_data()
    {
        QTest::addColumn<bool>("deletedElsewhere");
        QTest::addColumn<bool>("keyed");
        for (const bool keyed : {true, false}) {
            QTest::addRow("row changed elsewhere, %s", keyed ? "keyed" : "no key") << false << keyed;
            QTest::addRow("row deleted elsewhere, %s", keyed ? "keyed" : "no key") << true << keyed;
        }
    }
    void othersChangesStillConflict()
    {
        QFETCH(bool, deletedElsewhere);
        QFETCH(bool, keyed);
        FakeProvider fake = provider(keyed);
        MemoryJournal journal;
        WorkingCopy typed;
        typed.setProvider(&fake);
        typed.open();
        typed.setJournal(&journal);
        // The script is "e" with the name "mine", so the row seen before the edit is r1.
        run(typed, u"g0 emine"_s);
        if (deletedElsewhere)
            fake.rows.erase(fake.rows.begin());
        else
            fake.rows[0][Name] = u"theirs"_s;

        WorkingCopy restored;
        restored.setProvider(&fake);
        restored.open();
        restored.replay(journal.steps);
        QCOMPARE(restored.changeLog().changes.size(), 1u);
        // The before value must come from the journal. Taken from the newly loaded row it would be
        // "theirs", the save would find no difference, and the other side's edit would be
        // overwritten.
        QCOMPARE(restored.changeLog().changes.front().before[Name].toString(), u"r1"_s);
        QVERIFY(!restored.applyUpdates().ok);
    }

    void unfitStepsChangeNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("an undo with nothing to undo") << 0;
        QTest::newRow("a new row never made") << 1;
        QTest::newRow("bytes no row has") << 2;
        QTest::newRow("a loaded row never named") << 3;
    }
    void unfitStepsChangeNothing()
    {
        QFETCH(int, fault);
        FakeProvider fake = provider();
        MemoryJournal journal;
        WorkingCopy typed;
        typed.setProvider(&fake);
        typed.open();
        typed.setJournal(&journal);
        run(typed, u"ex ay"_s);
        std::vector<JournalStep> steps = journal.steps;
        // Except in case 0, at least one good step comes before the unfit one, so a replay that
        // merely stopped there would leave x in place of r1. The checks at the end rule that out.
        switch (fault) {
        case 0:
            steps.insert(steps.begin(), JournalStep{JournalStep::Kind::Undo, {}, {}, {}, {}, {}});
            break;
        case 1:
            steps.push_back({JournalStep::Kind::Edit, {7, true}, {}, {steps.back().rows.front()}, {}, {}});
            break;
        case 2:
            steps.back().rows.front().chop(1);
            break;
        case 3:
            steps.push_back({JournalStep::Kind::Delete, {99, false}, {}, {}, {}, {}});
            break;
        }
        WorkingCopy restored;
        restored.setProvider(&fake);
        restored.open();
        QVERIFY_THROWS_EXCEPTION(engine::Error, restored.replay(steps));
        QVERIFY(!restored.hasChanges());
        QCOMPARE(shown(restored), u"r1:10 r2:20 r3:30 r4:40"_s);
    }

    void fileKeepsTheSteps()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"UCHET.journal"_s);
        FakeProvider fake = provider();
        QStringList failures;
        dataset::JournalFile file(
            path,
            [&] {
                return dataset::JournalHeader{u"ivanov"_s, u"Цех"_s, u"UCHET"_s, u"/d.adb"_s,
                                              u"1:2/3"_s,  7,        fake.fields};
            },
            [&](const QString& reason) { failures << reason; });
        WorkingCopy copy;
        copy.setProvider(&fake);
        copy.open();
        copy.setJournal(&file);
        QVERIFY(!QFile::exists(path)); // nothing pending, nothing kept
        run(copy, u"ex g1 d b3 u"_s);
        // Waits for what was handed over to reach the disk; looking at the file or at failures any
        // earlier could miss the last record.
        file.waitDurable();
        QVERIFY(failures.isEmpty());
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Only the owner may read or write the file, since it holds table data.
        QCOMPARE(status.st_mode & 0777, 0600u);

        const dataset::JournalContents read = dataset::readJournal(path);
        QCOMPARE(read.state, dataset::JournalContents::State::Whole);
        QCOMPARE(read.header.user, u"ivanov"_s);
        QCOMPARE(read.header.department, u"Цех"_s);
        QCOMPARE(read.header.databaseIdentity, u"1:2/3"_s);
        QCOMPARE(read.header.commitCounter, 7);
        QCOMPARE(read.header.fields.size(), fake.fields.size());
        // A block counts once for each row: the edit and the deletion make 2, b3 adds 3, and the
        // undo takes 1 away.
        QCOMPARE(dataset::pendingSteps(read.steps), 4);
        WorkingCopy restored;
        restored.setProvider(&fake);
        restored.open();
        restored.replay(read.steps);
        // The journal is still attached to copy, so undoing its changes here adds the undos to the
        // file. The steps in read were taken before that and are not affected.
        QCOMPARE(undoTrail(restored), undoTrail(copy));
        file.waitDurable();
        QCOMPARE(dataset::pendingSteps(dataset::readJournal(path).steps), 0); // undone to the end
    }

    // However a crash cuts the last record, the records before it come back whole; a record
    // wrong before the last, or a file of another kind, is damaged.
    void cutAndDamagedFiles()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"UCHET.journal"_s);
        FakeProvider fake = provider();
        dataset::JournalFile file(
            path, [&] { return dataset::JournalHeader{u"ivanov"_s, u"Цех"_s, u"UCHET"_s, {}, {}, 1, fake.fields}; },
            [](const QString& reason) { QFAIL(qPrintable(reason)); });
        WorkingCopy copy;
        copy.setProvider(&fake);
        copy.open();
        copy.setJournal(&file);
        run(copy, u"ex g1 ey"_s);
        file.waitDurable();
        const qsizetype beforeLast = readAll(path).size();
        run(copy, u"b3"_s);
        file.waitDurable();
        const QByteArray whole = readAll(path);
        copy.setJournal(nullptr);

        const QString cut = folder.filePath(u"cut.journal"_s);
        // Tries each cut through the last record. At exactly beforeLast nothing of that record is
        // left, so the file is Whole; with one byte more it is Cut. The two edits come back either
        // way.
        for (qsizetype size = beforeLast; size < whole.size(); ++size) {
            writeAll(cut, whole.left(size));
            const dataset::JournalContents read = dataset::readJournal(cut);
            QCOMPARE(read.state, size == beforeLast ? dataset::JournalContents::State::Whole
                                                    : dataset::JournalContents::State::Cut);
            QCOMPARE(read.steps.size(), 2u);
        }
        QByteArray torn = whole;
        // The length is right here but the last byte is not. XOR with a nonzero value changes the
        // byte whatever it was.
        torn[torn.size() - 1] = char(torn.back() ^ 0x55);
        writeAll(cut, torn);
        QCOMPARE(dataset::readJournal(cut).state, dataset::JournalContents::State::Cut);

        const auto damaged = [&](QByteArray bytes) {
            writeAll(cut, bytes);
            return dataset::readJournal(cut).state == dataset::JournalContents::State::Damaged;
        };
        QByteArray middle = whole;
        // Another record follows this byte, so an interrupted last write cannot explain the fault,
        // and the state is Damaged instead of Cut.
        middle[beforeLast - 3] = char(middle[beforeLast - 3] ^ 0x55); // in the first record
        QVERIFY(damaged(middle));
        writeAll(cut, whole.left(14)); // a power cut as the file was made
        QCOMPARE(dataset::readJournal(cut).state, dataset::JournalContents::State::Cut);
        QVERIFY(dataset::readJournal(cut).steps.empty());
        QVERIFY(damaged("ORVJ not a journal at all"_ba));
        // An empty file, as left when writing stopped before the first byte, counts as Cut and not
        // as Damaged.
        writeAll(cut, QByteArray());
        QCOMPARE(dataset::readJournal(cut).state, dataset::JournalContents::State::Cut);
    }
};

QTEST_GUILESS_MAIN(TestChangeJournal)
#include "tst_changejournal.moc"
