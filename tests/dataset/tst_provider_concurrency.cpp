/*
 * Puts two simulated workstations on one temporary table file and checks what happens when their
 * pending changes meet. init() writes a new file for each test. Both copies are opened before
 * either saves, so they start from the same loaded rows, and the first one to save makes what the
 * second loaded out of date. The second then either tries applyUpdates() and is refused, or calls
 * dataset::rebase() to read the table again under its pending changes. What really reached the
 * file is read back over a separate connection, not from either copy.
 */
#include "platform/dataset/rebase.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "tests/support/testlocation.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using engine::FieldType;

namespace {

// The column order matters: the tests insert rows by position and read them back as row[1] for
// НомерПП and row[2] for Имя.
const engine::TableSchema itemsSchema{
    u"Items"_s,
    {{u"N"_s, FieldType::AutoInc}, {u"НомерПП"_s, FieldType::Integer}, {u"Имя"_s, FieldType::Char, 20}},
    {}};

// What one workstation holds: its own connection to the shared file and its own copy.
struct Workstation
{
    // Members are built in the order declared: the table needs the open database, the provider
    // needs the table, and the copy is given the provider's address. Keep this order. For the same
    // reason a Workstation must not be copied or moved once built, as its copy would still point
    // at the old object's provider.
    engine::Database database;
    engine::Table table;
    dataset::TableProvider provider;
    dataset::WorkingCopy copy;

    explicit Workstation(const QString& file)
        : database(engine::Database::open(file)), table(database, u"Items"_s), provider(table)
    {
        // These fields, in this order, make up the row's name in a refusal, such as "НомерПП = 1,
        // N = 1", which the tests compare literally.
        provider.setRowCaptionFields({u"НомерПП"_s, u"N"_s});
        copy.setProvider(&provider);
        copy.open();
    }

    // The row is a zero-based place in this copy's view. post() only records the change in the
    // copy, so the file stays as it is until applyUpdates(), and the cursor is left on the renamed
    // row.
    void rename(int row, const QString& name)
    {
        copy.setCurrentRow(row);
        copy.setValue(u"Имя"_s, name);
        copy.post();
    }
};

// Opens a connection of its own on each call, so the result shows what is stored in the file and
// not what a workstation has loaded or still has pending.
QStringList storedNames(const QString& file)
{
    engine::Table table(engine::Database::open(file), u"Items"_s);
    QStringList names;
    for (const auto& row : table.rows())
        names << row[2].toString();
    return names;
}

} // namespace

class TestProviderConcurrency : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the current test's file. init() sets it anew, so each test must take it from here
    // and not keep one from an earlier test.
    QString m_file;

private slots:
    void initTestCase() { REQUIRE_TEST_SERVER(); }
    // QTest calls this before each test function and before each row of a data-driven one. The
    // static counter names the files 1.adb, 2.adb and so on, so that tests sharing one directory
    // don't meet each other's rows.
    void init()
    {
        static int files = 0;
        m_file = testlocation::fresh(m_dir.path(), u"%1.adb"_s.arg(++files));
        engine::Database db = engine::Database::create(m_file);
        db.createTable(itemsSchema);
        engine::Table items(db, u"Items"_s);
        // A null N leaves the numbering to the table. The two rows get N 1 and 2, which the
        // expected messages rely on.
        items.insert({QVariant(), 1, u"Манометр"_s});
        items.insert({QVariant(), 2, u"Термометр"_s});
    }

    // Two workstations edit the same row: the first save wins, the second is refused naming
    // the row, and the second keeps its pending changes, the untouched row's one included.
    void firstSaveWinsSecondKeepsItsChanges()
    {
        Workstation first(m_file);
        Workstation second(m_file);
        first.rename(0, u"Манометр МП-4"_s);
        // The change without a conflict is made first and the conflicting one last, so that a
        // single undoLastChange() further down takes back just the conflicting one.
        second.rename(1, u"Термометр ТС"_s);
        second.rename(0, u"Манометр ДМ"_s);

        const dataset::ApplyResult won = first.copy.applyUpdates();
        QVERIFY2(won.ok, qPrintable(won.reason));
        const dataset::ApplyResult refused = second.copy.applyUpdates();
        QVERIFY(!refused.ok);
        QVERIFY2(refused.reason.contains(u"НомерПП = 1, N = 1"_s), qPrintable(refused.reason));
        // The log holds the change of row 1 before that of row 0, so the index of a change is not
        // a row number. rowOfChange() has to translate it.
        QCOMPARE(second.copy.rowOfChange(refused.refusedChange), 0);

        // Термометр is still stored under its old name: one conflict holds back the whole save,
        // the change nobody disputed included.
        QCOMPARE(storedNames(m_file), (QStringList{u"Манометр МП-4"_s, u"Термометр"_s}));
        QVERIFY(!first.copy.hasChanges());
        QVERIFY(second.copy.hasChanges());
        QCOMPARE(second.copy.value(0, second.copy.fieldIndex(u"Имя"_s)).toString(), u"Манометр ДМ"_s);
        QCOMPARE(second.copy.value(1, second.copy.fieldIndex(u"Имя"_s)).toString(), u"Термометр ТС"_s);

        // Once the second undoes its conflicting edit, its other change goes through.
        second.copy.undoLastChange();
        // Only the rename of row 1 is pending now. It is accepted without reading again, although
        // row 0 in the file has since got another name.
        const dataset::ApplyResult retried = second.copy.applyUpdates();
        QVERIFY2(retried.ok, qPrintable(retried.reason));
        QCOMPARE(storedNames(m_file), (QStringList{u"Манометр МП-4"_s, u"Термометр ТС"_s}));
    }

    // Three rows the other changed or deleted: one refusal names all three, each with the
    // fields changed on either side, and nothing of the save is written.
    void everyConflictingRowIsNamed()
    {
        // Added before either workstation opens, so that both load it as row 2 with N 3.
        engine::Table(engine::Database::open(m_file), u"Items"_s).insert({QVariant(), 3, u"Ротаметр"_s});
        Workstation first(m_file);
        Workstation second(m_file);
        first.rename(0, u"Манометр МП-4"_s);
        first.copy.setCurrentRow(1);
        first.copy.setValue(u"НомерПП"_s, 20);
        first.copy.post();
        first.copy.setCurrentRow(2);
        first.copy.remove();
        QVERIFY(first.copy.applyUpdates().ok);
        // Taken after the first's save and compared again at the end, which shows that the refused
        // save wrote nothing at all.
        const QStringList stored = storedNames(m_file);

        second.copy.setCurrentRow(0);
        second.copy.setValue(u"НомерПП"_s, 10);
        second.copy.post();
        // The row is renamed twice on purpose: the log keeps one net change per row, so it must
        // still give one conflict that lists Имя once.
        second.rename(1, u"Манометр ДМ"_s);
        second.rename(1, u"Термометр ТС"_s);
        second.rename(2, u"Ротаметр РМ"_s);
        const dataset::ApplyResult refused = second.copy.applyUpdates();
        QVERIFY(!refused.ok);
        // QCOMPARE leaves the test on a mismatch, so the loop below can index three conflicts.
        QCOMPARE(refused.conflicts.size(), std::size_t(3));
        struct Expected
        {
            QString row;
            QStringList here;
            QStringList elsewhere;
            bool deleted;
        };
        // The captions use the values the second workstation loaded. The first row is named
        // НомерПП = 1 although 10 is pending here, and the second НомерПП = 2 although 20 is
        // already stored. A deleted row lists no fields changed elsewhere.
        const std::vector<Expected> expected{
            {u"Запись (НомерПП = 1, N = 1)"_s, {u"НомерПП"_s}, {u"Имя"_s}, false},
            {u"Запись (НомерПП = 2, N = 2)"_s, {u"Имя"_s}, {u"НомерПП"_s}, false},
            {u"Запись (НомерПП = 3, N = 3)"_s, {u"Имя"_s}, {}, true},
        };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const dataset::Conflict& c = refused.conflicts[i];
            QCOMPARE(c.row, expected[i].row);
            QCOMPARE(c.changedHere, expected[i].here);
            QCOMPARE(c.changedElsewhere, expected[i].elsewhere);
            QCOMPARE(c.deletedElsewhere, expected[i].deleted);
            // Holds because the second edited its rows in the order 0, 1, 2, so change i belongs
            // to row i.
            QCOMPARE(second.copy.rowOfChange(c.change), int(i));
            QVERIFY2(refused.reason.contains(expected[i].row), qPrintable(refused.reason));
        }
        QCOMPARE(refused.refusedChange, refused.conflicts.front().change);
        QVERIFY2(refused.reason.contains(u"Изменено здесь: НомерПП; на другом рабочем месте: Имя"_s),
                 qPrintable(refused.reason));
        QVERIFY2(refused.reason.contains(u"На другом рабочем месте она удалена"_s), qPrintable(refused.reason));
        QCOMPARE(storedNames(m_file), stored);
        QVERIFY(second.copy.hasChanges());
    }

    // The way out of a refused save: each conflicting row as chosen, then the save goes through.
    void conflictResolvedAsChosen_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("names");
        // The second row's number is 20 whatever is chosen: the second workstation never touched
        // that field, so even "keep mine" must not write the old 2 back.
        QTest::addColumn<QList<int>>("numbers");
        // Row 1: both changed its name; row 2: the other its number, this one its name.
        QTest::newRow("merge") << int(dataset::Rebase::Merge) << QStringList{u"Манометр МП-4"_s, u"Термометр ТС"_s}
                               << QList<int>{1, 20};
        QTest::newRow("keep mine") << int(dataset::Rebase::KeepMine) << QStringList{u"Манометр ДМ"_s, u"Термометр ТС"_s}
                                   << QList<int>{1, 20};
        // Taking the stored row drops the whole pending edit, so Термометр loses the new name too,
        // although only this workstation had changed that field.
        QTest::newRow("take the stored row")
            << int(dataset::Rebase::TakeStored) << QStringList{u"Манометр МП-4"_s, u"Термометр"_s} << QList<int>{1, 20};
    }

    void conflictResolvedAsChosen()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, numbers);
        Workstation first(m_file);
        Workstation second(m_file);
        first.rename(0, u"Манометр МП-4"_s);
        first.copy.setCurrentRow(1);
        first.copy.setValue(u"НомерПП"_s, 20);
        first.copy.post();
        QVERIFY(first.copy.applyUpdates().ok);

        second.rename(0, u"Манометр ДМ"_s);
        second.rename(1, u"Термометр ТС"_s);
        const dataset::ApplyResult refused = second.copy.applyUpdates();
        QCOMPARE(refused.conflicts.size(), std::size_t(2));
        // Choices are keyed by the index of the change in the log, which each conflict carries,
        // and not by row.
        std::map<int, dataset::Rebase> choices;
        for (const dataset::Conflict& c : refused.conflicts)
            choices[c.change] = dataset::Rebase(choice);
        // The rebase has to come before the second save: it moves the pending changes onto the
        // rows as stored now. With a choice given for both conflicts, nothing is left to report as
        // gone or overlapping.
        const dataset::RebaseOutcome outcome = dataset::rebase(second.copy, choices);
        QVERIFY(outcome.gone.empty() && outcome.overlapping.empty());
        const dataset::ApplyResult saved = second.copy.applyUpdates();
        QVERIFY2(saved.ok, qPrintable(saved.reason));

        engine::Table table(engine::Database::open(m_file), u"Items"_s);
        const auto rows = table.rows();
        QCOMPARE(rows.size(), std::size_t(2));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i][2].toString(), names[qsizetype(i)]);
            QCOMPARE(rows[i][1].toInt(), numbers[qsizetype(i)]);
        }
    }

    // Reading again keeps what is pending on top; an edit of a row deleted elsewhere comes back
    // as a new row and is named, a row added here stays, and the other's rows appear.
    void refreshKeepsPendingChanges()
    {
        engine::Table(engine::Database::open(m_file), u"Items"_s).insert({QVariant(), 3, u"Ротаметр"_s});
        Workstation first(m_file);
        Workstation second(m_file);
        first.copy.setCurrentRow(1);
        first.copy.remove();
        // The removal has moved Ротаметр from row 2 up to row 1, so this edit gives 30 to the row
        // with N 3.
        first.copy.setCurrentRow(1);
        first.copy.setValue(u"НомерПП"_s, 30);
        first.copy.post();
        first.copy.appendRows({{QVariant(), 4, u"Чужая"_s}});
        QVERIFY(first.copy.applyUpdates().ok);

        second.rename(0, u"Манометр ДМ"_s);
        second.rename(1, u"Термометр ТС"_s);
        second.rename(2, u"Ротаметр РМ"_s);
        second.copy.appendRows({{QVariant(), 5, u"Своя"_s}});
        const dataset::RebaseOutcome outcome = dataset::rebase(second.copy);
        // The value is the index of the change: the second edit made, Термометр ТС, whose row the
        // first workstation deleted.
        QCOMPARE(outcome.gone, std::vector<int>{1});
        QVERIFY(outcome.overlapping.empty());
        QStringList shown;
        for (int row = 0; row < second.copy.recordCount(); ++row)
            shown << second.copy.value(row, second.copy.fieldIndex(u"Имя"_s)).toString();
        // Stored rows come first in table order with the pending names on top, then the rows still
        // to be added: the deleted one that came back and the one appended here.
        QCOMPARE(shown, (QStringList{u"Манометр ДМ"_s, u"Ротаметр РМ"_s, u"Чужая"_s, u"Термометр ТС"_s, u"Своя"_s}));
        // The number 30 comes from the other workstation and the name from this one: edits of
        // different fields in one row are joined.
        QCOMPARE(second.copy.value(1, second.copy.fieldIndex(u"НомерПП"_s)).toInt(), 30);

        const dataset::ApplyResult saved = second.copy.applyUpdates();
        QVERIFY2(saved.ok, qPrintable(saved.reason));
        QCOMPARE(storedNames(m_file),
                 (QStringList{u"Манометр ДМ"_s, u"Ротаметр РМ"_s, u"Чужая"_s, u"Термометр ТС"_s, u"Своя"_s}));
    }

    // Without a choice, an edit of a field the other changed too is put back and named.
    void refreshNamesOverlappingEdits()
    {
        Workstation first(m_file);
        Workstation second(m_file);
        first.rename(0, u"Манометр МП-4"_s);
        QVERIFY(first.copy.applyUpdates().ok);
        second.rename(0, u"Манометр ДМ"_s);
        const dataset::RebaseOutcome outcome = dataset::rebase(second.copy);
        QCOMPARE(outcome.overlapping, std::vector<int>{0});
        // The overlap is reported, but the value typed here stays in the copy and is not replaced
        // by the stored one.
        QCOMPARE(second.copy.value(0, second.copy.fieldIndex(u"Имя"_s)).toString(), u"Манометр ДМ"_s);
    }

    // A pending deletion is checked like an edit: if the row has changed since it was loaded, the
    // save is refused with a message saying it was not deleted. The deletion stays pending and the
    // other's new name stays in the file.
    void deletionOfARowTheOtherChanged()
    {
        Workstation first(m_file);
        Workstation second(m_file);
        first.rename(1, u"Термометр ТС"_s);
        second.copy.setCurrentRow(1);
        second.copy.remove();

        QVERIFY(first.copy.applyUpdates().ok);
        const dataset::ApplyResult refused = second.copy.applyUpdates();
        QVERIFY(!refused.ok);
        QVERIFY2(refused.reason.contains(u"N = 2"_s) && refused.reason.contains(u"не удалена"_s),
                 qPrintable(refused.reason));
        QVERIFY(second.copy.hasChanges());
        QCOMPARE(storedNames(m_file), (QStringList{u"Манометр"_s, u"Термометр ТС"_s}));
    }
};

QTEST_GUILESS_MAIN(TestProviderConcurrency)
#include "tst_provider_concurrency.moc"
