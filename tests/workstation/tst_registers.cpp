/*
 * Exercises department registers end to end: tables in a database file, the working copies loaded
 * from them, the numbering of their rows and the save back to the file. Before a test runs, a new
 * file is built with known rows and a closed set of registers is created, so a test opens them
 * itself: tables first, then working copies. Edits and new numbers stay pending in a working copy
 * until they are applied or saved. Results are checked on both sides, in the working copy and
 * through a separate connection to the same file. Expected lists follow the identity column N,
 * which runs 1, 2, 3 and so on in insertion order.
 */
#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/engine/error.h"
#include "tests/support/testlocation.h"
#include "workstation/registers/departmentregisters.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <numeric>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using registers::DepartmentRegisters;
using registers::RegisterChain;
using Row = engine::Table::Row;

namespace {

// UCHET in the file's natural order: (НомерПП, Тип1).
const std::vector<std::pair<QVariant, QVariant>> uchetRows = {
    {7, u"Сапфир"_s}, {QVariant(), u"АИР"_s}, {3, u"Ёмкостной"_s}, {3, QVariant()}, {10, u"Метран"_s}, {1, u"Емис"_s},
};

// Builds a full-width row with two columns set; the rest, N included, stay null, so the identity
// comes from the insert. Both column names must exist in the schema, because their indexes are
// used unchecked.
Row registerRow(const engine::TableSchema& schema, const QVariant& number, const QString& column, const QVariant& value)
{
    Row row(schema.fields.size());
    row[std::size_t(schema.fieldIndex(u"НомерПП"_s))] = number;
    row[std::size_t(schema.fieldIndex(column))] = value;
    return row;
}

// Every register's text column used by the tests: the first Char column of its table.
QString textColumn(const engine::TableSchema& schema)
{
    // Fields are scanned in schema order, so the result depends on column order. With no Char
    // column the result is a null string.
    for (const engine::Field& f : schema.fields) {
        if (f.type == engine::FieldType::Char)
            return f.name;
    }
    return {};
}

// Reads one column over the rows currently shown, in their shown order, so sort, filter and range
// all affect the result. A null cell comes out as 0, which is why 0 appears in some expected
// lists.
std::vector<qint64> column(const dataset::WorkingCopy& copy, const QString& name)
{
    std::vector<qint64> values;
    const int field = copy.fieldIndex(name);
    for (int row = 0; row < copy.recordCount(); ++row)
        values.push_back(copy.value(row, field).toLongLong());
    return values;
}

// The numbering expected after a full renumbering: oneToN(3) gives 1, 2, 3, and oneToN(0) gives an
// empty list.
std::vector<qint64> oneToN(std::size_t n)
{
    std::vector<qint64> v(n);
    std::iota(v.begin(), v.end(), 1);
    return v;
}

} // namespace

// Test functions share these members, but init() replaces the file, the database and the registers
// before each of them, so no rows or pending changes carry over.
class TestRegisters : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    engine::Database m_db;
    // Declared after m_db, so it is destroyed first and the registers go while the database handle
    // still exists. init() keeps the same order by resetting it before m_db is reassigned.
    std::unique_ptr<DepartmentRegisters> m_registers;

    RegisterChain& chain(const QString& table) { return *m_registers->chain(table); }

    // Another workstation's connection to the same file.
    std::vector<Row> storedRows(const QString& table)
    {
        // A new connection sees what has reached the file, not what is still pending in a working
        // copy. Column 0 of a returned row is N and column 1 is НомерПП.
        return engine::Table(engine::Database::open(m_file), table).rows();
    }

    // Passing false leaves the numbers as init() wrote them (7, null, 3, 3, 10, 1 in UCHET), for
    // tests that need to see which rows a renumbering touched.
    void openDepartment(bool renumberAndApply = true)
    {
        m_registers->openTables(m_db);
        m_registers->openWorkingCopies();
        if (renumberAndApply)
            QVERIFY(m_registers->renumberAndApply().empty());
    }

private slots:
    void initTestCase() { REQUIRE_TEST_SERVER(); }
    // A department file like the template, its ASUTP columns spelled as some old files have them.
    void init()
    {
        // Qt Test calls init() before every test function; the static counter gives each call its
        // own file name, so a test does not meet its predecessor's file.
        static int files = 0;
        m_registers.reset();
        m_file = testlocation::fresh(m_dir.path(), u"dept%1.adb"_s.arg(++files));
        engine::Database db = engine::Database::create(m_file);
        // Taken by value because the ASUTP schema is altered before its table is created.
        for (engine::TableSchema schema : datamodel::departmentTables()) {
            if (schema.name == u"ASUTP"_s) {
                // The new spelling differs in letter case alone. Tests go on using the usual
                // spelling, so access through the working copy has to bridge the two.
                schema.fields[std::size_t(schema.fieldIndex(u"НаименованиеАСУ"_s))].name = u"НаименованИЕАСУ"_s;
                schema.fields[std::size_t(schema.fieldIndex(u"ТехБлокировок"_s))].name = u"ТехБлоКИРОВок"_s;
                schema.indexes.clear();
            }
            db.createTable(schema);
        }
        for (const datamodel::RegisterChain& info : datamodel::registerChains()) {
            if (info.table == u"ZZU"_s)
                continue; // one register stays empty
            engine::Table table(db, info.table);
            const QString text = textColumn(table.schema());
            if (info.table == u"UCHET"_s) {
                for (const auto& [number, type] : uchetRows)
                    table.insert(registerRow(table.schema(), number, u"Тип1"_s, type));
                continue;
            }
            // The starting numbers 5 and null match neither 1 nor 2, so a correct result can come
            // only from renumbering.
            table.insert(registerRow(table.schema(), 5, text, u"первая"_s));
            table.insert(registerRow(table.schema(), QVariant(), text, u"вторая"_s));
        }
        db.close();
        // The file is reopened, so the registers work on a connection other than the one that
        // created the tables.
        m_db = engine::Database::open(m_file);
        m_registers = std::make_unique<DepartmentRegisters>();
    }

    void openingRenumbersEveryRegisterInNaturalOrder()
    {
        // Working copies open ClientDataSet2 to ClientDataSet9; renumbering runs in page order.
        QStringList opened;
        // Holds each table once, at its first changed row, so the list shows the order in which
        // registers are renumbered however many rows they have.
        QStringList renumbered;
        // The signals are connected before anything is opened; otherwise the resets sent while
        // opening would be missed.
        for (RegisterChain* c : m_registers->chains()) {
            dataset::WorkingCopy* copy = c->workingCopy();
            connect(copy, &dataset::WorkingCopy::reset, this, [&opened, copy] {
                if (copy->isOpen())
                    opened << copy->objectName();
            });
            // Renumbering posts each row without taking it through an edit: its rows change.
            connect(copy, &dataset::WorkingCopy::rowChanged, this, [&renumbered, c] {
                if (!renumbered.contains(c->info().table))
                    renumbered << c->info().table;
            });
        }
        m_registers->openTables(m_db);
        engine::Table& zzu = *chain(u"ZZU"_s).table();
        // ZZU is left empty by init(). This row goes in after the tables open but before the
        // working copies load, so the copy picks it up and ZZU takes part in the renumbering.
        zzu.insert(registerRow(zzu.schema(), QVariant(), textColumn(zzu.schema()), u"ТП-1"_s));
        m_registers->openWorkingCopies();
        QStringList copies;
        for (int n = 2; n <= 9; ++n)
            copies << u"ClientDataSet%1"_s.arg(n);
        // An exact comparison, so it also fails if a copy is reset twice while open.
        QCOMPARE(opened, copies);
        std::vector<int> progress;
        QVERIFY(m_registers->renumberAndApply([&](int n) { progress.push_back(n); }).empty());
        QCOMPARE(renumbered, (QStringList{u"UCHET"_s, u"UCHET1"_s, u"UCHET2"_s, u"UCHET3"_s, u"ZZU"_s, u"UCHET4"_s,
                                          u"Personal"_s, u"ASUTP"_s}));

        QCOMPARE(m_registers->chains().size(), std::size_t(8));
        std::size_t rows = 0;
        for (RegisterChain* c : m_registers->chains()) {
            dataset::WorkingCopy& copy = *c->workingCopy();
            QCOMPARE(copy.objectName(), c->info().workingCopy);
            QCOMPARE(c->dataSource()->objectName(), c->info().dataSource);
            QCOMPARE(c->dataSource()->workingCopy(), &copy);
            QCOMPARE(c->table()->name(), c->info().table);
            // Renumbering here also applies the result, so nothing may be left pending.
            QVERIFY(!copy.hasChanges());
            const auto numbers = oneToN(std::size_t(copy.recordCount()));
            QCOMPARE(column(copy, u"НомерПП"_s), numbers);
            // Natural order: the identities rise; and the file holds the numbers.
            QCOMPARE(column(copy, u"N"_s), numbers);
            std::vector<qint64> stored;
            for (const Row& r : storedRows(c->info().table))
                stored.push_back(r[1].toLongLong());
            QCOMPARE(stored, numbers);
            rows += numbers.size();
        }
        // The callback runs once per row over all registers: 6 rows in UCHET, 2 in each of six
        // others and 1 in ZZU make 19 calls.
        QCOMPARE(progress.size(), rows);
        QCOMPARE(progress.front(), 1);
        // UCHET comes first and has six rows, so the sixth call, at index 5, must report 6.
        QCOMPARE(progress[uchetRows.size() - 1], int(uchetRows.size()));
    }

    void workingCopyOfAnOldFileUsesTheRegisterNames()
    {
        openDepartment();
        RegisterChain& asutp = chain(u"ASUTP"_s);
        dataset::WorkingCopy& copy = *asutp.workingCopy();
        // N is placed last in the working copy and is read-only there, although it is column 0 in
        // the file.
        QCOMPARE(copy.fields().back().name, u"N"_s);
        QVERIFY(copy.fields().back().readOnly);
        QCOMPARE(copy.value(u"НаименованиеАСУ"_s).toString(), u"первая"_s);
        copy.setValue(u"НаименованиеАСУ"_s, u"АСУ ТП блока 1"_s);
        copy.setValue(u"ТехБлокировок"_s, 12);
        copy.post();
        const registers::Outcome saved = asutp.save();
        QVERIFY2(saved.ok, qPrintable(saved.reason));
        const Row stored = storedRows(u"ASUTP"_s).front();
        // Columns 2 and 11 are the two that init() respelled; values set under the usual names
        // must land in them.
        QCOMPARE(stored[2].toString(), u"АСУ ТП блока 1"_s);
        QCOMPARE(stored[11].toLongLong(), 12);
    }

    void sortThenSaveKeepsTheSortAndStoresTheNumbers()
    {
        openDepartment();
        RegisterChain& uchet = chain(u"UCHET"_s);
        dataset::WorkingCopy& copy = *uchet.workingCopy();
        copy.setCurrentRow(2); // N 3
        copy.setSortField(u"Тип1"_s);
        QVERIFY(uchet.renumberRows().ok);
        // renumberRows() changes the working copy and leaves the file alone; save() below writes
        // the numbers.
        QVERIFY(copy.hasChanges());
        QCOMPARE(copy.value(u"N"_s).toLongLong(), 3); // back on the remembered row
        // Empty first, then Russian order: Ё sorts with Е.
        const std::vector<qint64> sorted{4, 2, 6, 3, 5, 1};
        // Sorting by Тип1 gives: empty (N 4), АИР (2), Емис (6), Ёмкостной (3), Метран (5), Сапфир
        // (1).
        QCOMPARE(column(copy, u"N"_s), sorted);
        QCOMPARE(column(copy, u"НомерПП"_s), oneToN(6));

        const registers::Outcome saved = uchet.save();
        QVERIFY2(saved.ok, qPrintable(saved.reason));
        QCOMPARE(copy.sortField(), u"Тип1"_s);
        QVERIFY(!copy.hasChanges());
        QCOMPARE(column(copy, u"N"_s), sorted);
        QCOMPARE(column(copy, u"НомерПП"_s), oneToN(6));
        std::vector<qint64> stored;
        for (const Row& r : storedRows(u"UCHET"_s))
            stored.push_back(r[1].toLongLong());
        // The same numbers seen in file order. N 1 is shown last and so holds 6, N 2 is second and
        // holds 2, N 4 is first and holds 1.
        QCOMPARE(stored, (std::vector<qint64>{6, 2, 4, 1, 5, 3}));
    }

    // Posting a number moves the row when the copy is sorted by the number itself.
    void renumberingSortedByTheNumberItself()
    {
        m_registers->openTables(m_db);
        engine::Table& table = *chain(u"UCHET"_s).table();
        for (Row row : table.rows()) {
            Row one = row;
            // With every number equal to 1, each later post moves its row. Once the second row
            // becomes 2 it drops behind the rows still at 1, and a walk by position would then
            // skip the third row.
            one[1] = 1;
            QVERIFY(table.updateMatching(row, one));
        }
        m_registers->openWorkingCopies();
        dataset::WorkingCopy& copy = *chain(u"UCHET"_s).workingCopy();
        copy.setSortField(u"НомерПП"_s);
        // Taken before renumbering: the order shown at the start is the one the new numbers must
        // preserve.
        const auto order = column(copy, u"N"_s);
        QVERIFY(chain(u"UCHET"_s).renumberRows().ok);
        QCOMPARE(column(copy, u"N"_s), order);
        QCOMPARE(column(copy, u"НомерПП"_s), oneToN(6));
    }

    // The row being edited is posted first, as leaving it would; a value its column refuses
    // stops the renumbering before any row is numbered and keeps what was typed.
    void renumberingPostsTheRowBeingEdited()
    {
        // The original numbers are kept, so the refused attempt below can be shown to have changed
        // none of them.
        openDepartment(false);
        RegisterChain& uchet = chain(u"UCHET"_s);
        dataset::WorkingCopy& copy = *uchet.workingCopy();
        copy.setCurrentRow(3);
        // February has no 31st day, so this text cannot become a date. It is accepted while typing
        // and refused when the row is posted.
        copy.setValue(u"ДатаИзготовления1"_s, u"31.02.2020"_s);
        const registers::Outcome refused = uchet.renumberRows();
        QVERIFY(!refused.ok);
        QVERIFY2(refused.reason.contains(u"ДатаИзготовления1"_s), qPrintable(refused.reason));
        QCOMPARE(refused.row, 3);
        QCOMPARE(copy.state(), dataset::WorkingCopy::State::Edit);
        QCOMPARE(copy.value(u"ДатаИзготовления1"_s), QVariant(u"31.02.2020"_s));
        // Neither the bad row nor a new number was posted, although the row is still in edit with
        // its typed text.
        QVERIFY(!copy.hasChanges());

        copy.setValue(u"ДатаИзготовления1"_s, u"28.02.2020"_s);
        QVERIFY(uchet.renumberRows().ok);
        QCOMPARE(copy.currentRow(), 3);
        QCOMPARE(copy.value(u"ДатаИзготовления1"_s), QVariant(QDate(2020, 2, 28)));
        QCOMPARE(column(copy, u"НомерПП"_s), oneToN(uchetRows.size()));
    }

    // Numbering follows what is shown: the rows a filter or a range leaves visible get 1..k in
    // their order, also when their new number takes them out of view; hidden rows keep theirs.
    void renumberingFollowsTheRowsShown()
    {
        openDepartment(false);
        RegisterChain& uchet = chain(u"UCHET"_s);
        dataset::WorkingCopy& copy = *uchet.workingCopy();
        const int number = copy.fieldIndex(u"НомерПП"_s);
        // Drops the filter and the range first, so hidden rows are listed too. With no sort field
        // set, the result is in N order.
        const auto numbersById = [&] {
            copy.setFilter(nullptr);
            copy.clearRange();
            return column(copy, u"НомерПП"_s);
        };
        // The filter receives a stored row index, not a shown position, so it reads through
        // storedValue(). It keeps null and numbers from 3 up, which hides just the row numbered 1.
        copy.setFilter([number](const dataset::WorkingCopy& c, int stored) {
            const QVariant v = c.storedValue(stored, number);
            return v.isNull() || v.toLongLong() >= 3;
        });
        QCOMPARE(copy.recordCount(), 5);
        QVERIFY(uchet.renumberRows().ok);
        // The five shown rows became 1 to 5, and the filter now accepts 3, 4 and 5. The hidden row
        // kept its 1, hence two 1s in the list below.
        QCOMPARE(copy.recordCount(), 3);
        QCOMPARE(numbersById(), (std::vector<qint64>{1, 2, 3, 4, 5, 1}));

        // Brings back the original numbers, so the range has its two rows numbered 3 to find. Both
        // are renumbered out of the range, and the null number of the second row reads as 0.
        copy.cancelChanges();
        copy.setRange(u"НомерПП"_s, 3);
        QCOMPARE(copy.recordCount(), 2);
        QVERIFY(uchet.renumberRows().ok);
        QCOMPARE(copy.recordCount(), 0);
        QCOMPARE(numbersById(), (std::vector<qint64>{7, 0, 1, 2, 10, 1}));

        // A row that leaves the view before its turn is skipped, not a neighbour numbered twice.
        copy.cancelChanges();
        std::vector<int> progress;
        QVERIFY(uchet
                    .renumberRows([&](int n) {
                        // The filter is set during the walk, after two rows are numbered. It hides
                        // stored index 4, the row numbered 10, so that row keeps its 10 and the
                        // last row gets 5.
                        progress.push_back(n);
                        if (n == 2)
                            copy.setFilter([](const dataset::WorkingCopy&, int stored) { return stored != 4; });
                    })
                    .ok);
        QCOMPARE(numbersById(), (std::vector<qint64>{1, 2, 3, 4, 10, 5}));
        QCOMPARE(progress, (std::vector<int>{1, 2, 3, 4, 5}));
    }

    void saveOfAnEmptyRegister()
    {
        openDepartment();
        RegisterChain& zzu = chain(u"ZZU"_s);
        QCOMPARE(zzu.workingCopy()->recordCount(), 0);
        int progress = 0;
        // Saving nothing counts as success, and the progress callback is not called.
        QVERIFY(zzu.save([&](int) { ++progress; }).ok);
        QCOMPARE(progress, 0);
    }

    // A new row nobody typed into is dropped when renumbering or saving leaves it, as leaving
    // it in the grid does; a typed one is numbered and stored.
    void untouchedNewRowIsNotStored()
    {
        openDepartment();
        RegisterChain& uchet = chain(u"UCHET"_s);
        dataset::WorkingCopy& copy = *uchet.workingCopy();
        // The first untouched row is at the end, and the insert below puts another in the middle;
        // neither may be counted or stored.
        copy.append();
        QVERIFY(uchet.renumberRows().ok);
        QCOMPARE(copy.recordCount(), int(uchetRows.size()));
        copy.setCurrentRow(2);
        copy.insert();
        QVERIFY(uchet.save().ok);
        QCOMPARE(storedRows(u"UCHET"_s).size(), uchetRows.size());
        copy.append();
        copy.setValue(u"Тип1"_s, u"ДМ"_s);
        QVERIFY(uchet.save().ok);
        const auto stored = storedRows(u"UCHET"_s);
        QCOMPARE(stored.size(), uchetRows.size() + 1);
        // The typed row is last in the copy, so save() numbers it 7 after the six existing rows.
        QCOMPARE(stored.back()[1].toLongLong(), qint64(uchetRows.size() + 1));
    }

    // A refused change is not dropped: the pending changes stay and the caller learns the row.
    void refusedSaveKeepsThePendingChanges()
    {
        openDepartment();
        RegisterChain& uchet = chain(u"UCHET"_s);
        dataset::WorkingCopy& copy = *uchet.workingCopy();
        copy.setCurrentRow(0);
        copy.setValue(u"Тип1"_s, u"Сапфир-22"_s);
        copy.post();
        copy.setCurrentRow(1);
        copy.setValue(u"Тип1"_s, u"ДМ"_s);
        copy.post();
        {
            engine::Table other(engine::Database::open(m_file), u"UCHET"_s);
            // Another connection deletes the second row, so the pending change to it no longer
            // finds its row in the file.
            QVERIFY(other.removeMatching(other.rows().at(1)));
        }
        // Taken after the deletion. The final comparison with it shows that the save is all or
        // nothing: the change to the first row, which still exists, is not written either.
        const auto before = storedRows(u"UCHET"_s);

        const registers::Outcome saved = uchet.save();
        QVERIFY(!saved.ok);
        QCOMPARE(saved.row, 1);
        // The message identifies the row by its number and N, both 2 here because openDepartment()
        // had already numbered the register.
        QVERIFY2(saved.reason.contains(u"НомерПП = 2, N = 2"_s), qPrintable(saved.reason));
        QVERIFY(copy.hasChanges());
        QCOMPARE(copy.value(0, copy.fieldIndex(u"Тип1"_s)).toString(), u"Сапфир-22"_s);
        QCOMPARE(copy.value(1, copy.fieldIndex(u"Тип1"_s)).toString(), u"ДМ"_s);
        QCOMPARE(storedRows(u"UCHET"_s), before);
    }

    // The Personal copy cuts a position to 100 characters, yet a longer one already in the
    // file must still be found when another column of its row is saved.
    void personalPositionIsCutToItsCopyWidth()
    {
        const QString stored150 = QString(150, u'д');
        {
            engine::Table table(engine::Database::open(m_file), u"Personal"_s);
            const Row first = table.rows().front();
            Row longer = first;
            longer[4] = stored150;
            // The long value is written before the working copy loads, so the copy holds a cut
            // version of a position that is still 150 characters in the file.
            QVERIFY(table.updateMatching(first, longer));
        }
        openDepartment();
        RegisterChain& personal = chain(u"Personal"_s);
        dataset::WorkingCopy& copy = *personal.workingCopy();
        copy.setCurrentRow(0);
        copy.setValue(u"Фамилия"_s, u"Иванов И. И."_s);
        copy.post();
        copy.setCurrentRow(1);
        copy.setValue(u"Должность"_s, QString(120, u'и'));
        copy.post();
        const registers::Outcome saved = personal.save();
        QVERIFY2(saved.ok, qPrintable(saved.reason));
        const auto rows = storedRows(u"Personal"_s);
        QCOMPARE(rows[0][2].toString(), u"Иванов И. И."_s);
        // Saving the surname must leave this column alone; writing back the copy's cut value would
        // shorten it to 100. The second row's position was typed in the copy, so there 120
        // characters do become 100.
        QCOMPARE(rows[0][4].toString(), stored150);
        QCOMPARE(rows[1][4].toString(), QString(100, u'и'));
    }

    // Opening stops at a register the file lacks; what opened before stays open.
    void fileWithoutARegisterTable()
    {
        {
            engine::Database db = engine::Database::create(testlocation::fresh(m_dir.path(), u"partial.adb"_s));
            for (const engine::TableSchema& schema : datamodel::departmentTables()) {
                if (schema.name != u"UCHET4"_s)
                    db.createTable(schema);
            }
            // Replacing the database is fine at this point because no register table has been
            // opened yet.
            m_db = db;
        }
        try {
            m_registers->openTables(m_db);
            QFAIL("a missing register table was not reported");
        } catch (const engine::Error& e) {
            QVERIFY2(e.message().contains(u"UCHET4"_s), qPrintable(e.message()));
        }
        for (const char* table : {"UCHET", "UCHET1", "UCHET2", "UCHET3"})
            QVERIFY(chain(QString::fromLatin1(table)).isTableOpen());
        // ZZU, Personal and ASUTP exist in this file but come after UCHET4 in opening order, so
        // they stay closed. That order differs from the renumbering order, where ZZU precedes
        // UCHET4.
        for (const char* table : {"UCHET4", "ZZU", "Personal", "ASUTP"})
            QVERIFY(!chain(QString::fromLatin1(table)).isTableOpen());
    }

    void recordFilterSelectsTheCurrentRow()
    {
        openDepartment();
        RegisterChain& uchet = chain(u"UCHET"_s);
        engine::Table& table = *uchet.table();
        dataset::WorkingCopy& copy = *uchet.workingCopy();
        copy.setSortField(u"Тип1"_s);
        QVERIFY(uchet.save().ok); // the table object, and its filter, outlive a save
        QCOMPARE(uchet.table(), &table);
        QCOMPARE(table.rows().size(), uchetRows.size()); // inert until switched on
        table.setFiltered(true);
        // In Тип1 order these positions hold N 4, 3 and 1. The filter stays on while the current
        // row moves, so each read must follow the new row.
        for (int row : {0, 3, 5}) {
            copy.setCurrentRow(row);
            const auto rows = table.rows();
            QCOMPARE(rows.size(), std::size_t(1));
            QCOMPARE(rows[0][0].toLongLong(), copy.value(u"N"_s).toLongLong());
        }
        table.setFiltered(false);
        QCOMPARE(table.rows().size(), uchetRows.size());

        RegisterChain& personal = chain(u"Personal"_s);
        QVERIFY(!personal.hasRecordFilter());
        // Without a record filter, switching filtering on hides nothing, and both rows remain.
        personal.table()->setFiltered(true);
        QCOMPARE(personal.table()->rows().size(), std::size_t(2));
    }
};

// Runs the tests with a core application and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestRegisters)
#include "tst_registers.moc"
