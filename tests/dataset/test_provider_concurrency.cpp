/*
 * Lets two independent copies of one table edit the same stored rows and checks what the later
 * save reports and leaves behind. init() builds a new database file with two rows before each
 * test; each Workstation then loads that file over its own connection, so neither sees the other's
 * edits. Both must be opened before the first one saves, since the conflict comes from the second
 * still holding rows loaded earlier. storedNames() reads the file over a further connection to
 * show what was really written.
 */
#include "dataset/tableprovider.h"
#include "dataset/workingcopy.h"
#include "engine/database.h"
#include "engine/table.h"
#include "testlocation.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using engine::FieldType;

namespace {

const engine::TableSchema itemsSchema{u"Items"_s,
                                      {{u"N"_s, FieldType::AutoInc},
                                       {u"НомерПП"_s, FieldType::Integer},
                                       {u"Имя"_s, FieldType::Char, 20}},
                                      {}};

// What one workstation holds: its own connection to the shared file and its own copy.
struct Workstation
{
    // The order of these members matters: each one uses the one above it, and they are destroyed
    // in reverse, so the copy goes before the provider it points to. That pointer also means a
    // Workstation must stay where it was built.
    engine::Database database;
    engine::Table table;
    dataset::TableProvider provider;
    dataset::WorkingCopy copy;

    explicit Workstation(const QString& file)
        : database(engine::Database::open(file)), table(database, u"Items"_s), provider(table)
    {
        // These fields, in this order, form the caption a refusal gives a row, such as "НомерПП =
        // 1, N = 1".
        provider.setRowCaptionFields({u"НомерПП"_s, u"N"_s});
        copy.setProvider(&provider);
        copy.open();
    }

    void rename(int row, const QString& name)
    {
        copy.setCurrentRow(row);
        copy.setValue(u"Имя"_s, name);
        copy.post();
    }
};

QStringList storedNames(const QString& file)
{
    engine::Table table(engine::Database::open(file), u"Items"_s);
    QStringList names;
    // Index 2 is Имя, by the field order in itemsSchema.
    for (const auto& row : table.rows())
        names << row[2].toString();
    return names;
}

} // namespace

class TestProviderConcurrency : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

private slots:
    void initTestCase() { REQUIRE_TEST_SERVER(); }
    void init()
    {
        // The counter is static so that it runs on from test to test: the first gets 1.adb, the
        // next 2.adb, and no test meets rows left by another.
        static int files = 0;
        m_file = testlocation::fresh(m_dir.path(), u"%1.adb"_s.arg(++files));
        engine::Database db = engine::Database::create(m_file);
        db.createTable(itemsSchema);
        engine::Table items(db, u"Items"_s);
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
        // Row 1 is renamed before row 0 so that the conflicting edit is the last change, the one
        // undoLastChange() takes back further down.
        second.rename(1, u"Термометр ТС"_s);
        second.rename(0, u"Манометр ДМ"_s);

        const dataset::ApplyResult won = first.copy.applyUpdates();
        QVERIFY2(won.ok, qPrintable(won.reason));
        const dataset::ApplyResult refused = second.copy.applyUpdates();
        QVERIFY(!refused.ok);
        QVERIFY2(refused.reason.contains(u"НомерПП = 1, N = 1"_s), qPrintable(refused.reason));
        QCOMPARE(second.copy.rowOfChange(refused.refusedChange), 0);

        // Термометр is still the stored name: the edit of row 1 had no conflict, yet it was not
        // written, because one refused row holds back the whole save.
        QCOMPARE(storedNames(m_file), (QStringList{u"Манометр МП-4"_s, u"Термометр"_s}));
        QVERIFY(!first.copy.hasChanges());
        QVERIFY(second.copy.hasChanges());
        QCOMPARE(second.copy.value(0, second.copy.fieldIndex(u"Имя"_s)).toString(), u"Манометр ДМ"_s);
        QCOMPARE(second.copy.value(1, second.copy.fieldIndex(u"Имя"_s)).toString(), u"Термометр ТС"_s);

        // Once the second undoes its conflicting edit, its other change goes through.
        second.copy.undoLastChange();
        const dataset::ApplyResult retried = second.copy.applyUpdates();
        QVERIFY2(retried.ok, qPrintable(retried.reason));
        QCOMPARE(storedNames(m_file), (QStringList{u"Манометр МП-4"_s, u"Термометр ТС"_s}));
    }

    // Three rows the other changed or deleted: one refusal names all three, each with the
    // fields changed on either side, and nothing of the save is written.
    void everyConflictingRowIsNamed()
    {
        // Inserted before either workstation loads, so both copies hold the third row.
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
        const QStringList stored = storedNames(m_file);

        second.copy.setCurrentRow(0);
        // The two sides change different fields of row 0, and that is still a conflict: edits are
        // not merged field by field.
        second.copy.setValue(u"НомерПП"_s, 10);
        second.copy.post();
        second.rename(1, u"Манометр ДМ"_s);
        // This is a second edit of the same row. Four edits are posted in all, but the refusal
        // lists three conflicts, one for each row.
        second.rename(1, u"Термометр ТС"_s);
        second.rename(2, u"Ротаметр РМ"_s);
        const dataset::ApplyResult refused = second.copy.applyUpdates();
        QVERIFY(!refused.ok);
        QCOMPARE(refused.conflicts.size(), std::size_t(3));
        struct Expected
        {
            QString row;
            QStringList here;
            QStringList elsewhere;
            bool deleted;
        };
        // The captions show the values as loaded: the first row is still НомерПП = 1 although it
        // was set to 10 here, and the second is still 2 although the other side stored 20.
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

    // The reverse of a row deleted elsewhere: here the deletion is the later save, so it is
    // refused and the row stays with the name the other side gave it.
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
#include "test_provider_concurrency.moc"
