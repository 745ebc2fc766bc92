/*
 * Runs the database-making tool as a separate process and checks what it leaves on disk. One
 * temporary folder is filled before the first test, and most tests open the files in it through
 * the engine, comparing tables, fields, rows and rights with the data model's own descriptions. Qt
 * Test runs the slots in the order they are declared, so the slot that runs the tool a second time
 * rewrites the shared folder for those after it. The last test works in a folder of its own.
 */
#include "data-model/password.h"
#include "data-model/referencelists.h"
#include "data-model/registers.h"
#include "data-model/schema.h"
#include "data-model/valuesources.h"
#include "platform/engine/error.h"
#include "platform/engine/table.h"
#include "tools/delivereddata.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using engine::Database;
using engine::Table;

namespace {

// Returns the tool's error output, which the callers show when the exit code is not 0. The output
// is decoded as UTF-8, so Cyrillic file and table names stay readable in a failure message.
QString run(const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(QStringLiteral(MAKE_DATABASES), arguments);
    // The limit is in milliseconds, so the tool gets two minutes.
    process.waitForFinished(120000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // A crash has no exit code of its own, so it is passed on as -1 and the callers' test for 0
    // fails.
    return QString::fromUtf8(process.readAllStandardError());
}

// Opens the file anew on each call, so a read after a second run of the tool sees the new
// contents. The caller gets its own vector, which stays valid after the table and the database are
// gone.
std::vector<Table::Row> rowsOf(const QString& file, const QString& table)
{
    return Table(Database::open(file), table).rows();
}

QString text(const QVariant& v)
{
    return v.toString();
}

} // namespace

class MakeDatabasesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots and skips them all if it fails, so they may
    // rely on the files being there.
    void initTestCase();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row set up there.
    void layouts_data();
    void layouts();
    void startingLists();
    void demoDepartmentHasRows();
    void demoValuesComeFromTheLists();
    void departmentsPointToTheirFiles();
    void usersHaveHashedDocumentedPasswords_data();
    void usersHaveHashedDocumentedPasswords();
    void rerunReplacesEveryFile();
    void fileAccess();
    void deepFolderStillFits();

private:
    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Shared by the tests as the tool's output folder; it is deleted with its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;
};

void MakeDatabasesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    int exitCode = 0;
    // The folder is the only argument; the tool chooses the file names itself.
    const QString errors = run({m_dir.path()}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(errors));
}

void MakeDatabasesTest::layouts_data()
{
    QTest::addColumn<QString>("fileName");
    // True selects the configuration tables as the expected layout, false the department tables.
    // The template and both departments must therefore share one layout.
    QTest::addColumn<bool>("configuration");
    QTest::newRow("Start") << u"Start.adb"_s << true;
    QTest::newRow("template") << u"Шаблон.adb"_s << false;
    QTest::newRow("demo department") << u"ЦехТАИ.adb"_s << false;
    QTest::newRow("second department") << u"Метрология.adb"_s << false;
}

void MakeDatabasesTest::layouts()
{
    QFETCH(QString, fileName);
    QFETCH(bool, configuration);
    const auto& expected = configuration ? datamodel::configurationTables() : datamodel::departmentTables();
    const Database database = Database::open(file(fileName));

    QSet<QString> expectedNames;
    for (const engine::TableSchema& t : expected)
        expectedNames.insert(t.name);
    const QStringList actualNames = database.tableNames();
    // Compared as sets: the order of tables is free, but a missing table fails as surely as an
    // extra one.
    QCOMPARE(QSet<QString>(actualNames.begin(), actualNames.end()), expectedNames);

    for (const engine::TableSchema& want : expected) {
        const engine::TableSchema got = database.schema(want.name);
        QCOMPARE(got.name, want.name);
        // Must come before the loop, which uses the same position in both lists and would read
        // past the end of a shorter one. Field order counts, because other tests read columns by
        // number.
        QCOMPARE(got.fields.size(), want.fields.size());
        for (size_t i = 0; i < want.fields.size(); ++i) {
            const QString where = want.name + u'.' + want.fields[i].name;
            QVERIFY2(got.fields[i].name == want.fields[i].name, qPrintable(where));
            QVERIFY2(got.fields[i].type == want.fields[i].type, qPrintable(where));
            QVERIFY2(got.fields[i].size == want.fields[i].size, qPrintable(where));
        }
        // Equal counts, together with finding each expected index by name below, leave no room for
        // an unexpected index.
        QCOMPARE(got.indexes.size(), want.indexes.size());
        for (const engine::Index& index : want.indexes) {
            const engine::Index* stored = got.index(index.name);
            // A missing index comes back as a null pointer, so this check has to precede the
            // comparison of its fields.
            QVERIFY2(stored, qPrintable(want.name + u'.' + index.name));
            QCOMPARE(stored->fields, index.fields);
        }
    }
}

void MakeDatabasesTest::startingLists()
{
    const QString templateFile = file(u"Шаблон.adb"_s);
    for (const datamodel::ReferencePageList& list : datamodel::referencePageLists()) {
        const auto rows = rowsOf(templateFile, list.table);
        QVERIFY2(rows.size() >= 4, qPrintable(list.table));
        // Only lists marked as renumbered carry a running number. Their rows must come back
        // already in that order: row 0 holds 1, row 1 holds 2, and so on without gaps.
        if (list.renumbered) {
            const int sequence = datamodel::findTable(list.table)->fieldIndex(list.sequenceColumn);
            for (size_t i = 0; i < rows.size(); ++i)
                QCOMPARE(rows[i][size_t(sequence)].toLongLong(), qint64(i + 1));
        }
    }
    // A new department starts with filled reference lists but with no register rows and no
    // instruments.
    for (const auto& r : datamodel::registerChains())
        QVERIFY2(rowsOf(templateFile, r.table).empty(), qPrintable(r.table));
    QVERIFY(rowsOf(templateFile, u"Instrument"_s).empty());

    int groupOne = 0;
    int other = 0;
    // Column 1 holds the group number. A value of 1 raises the first counter and anything else the
    // second, including an empty value, which converts to 0.
    for (const Table::Row& row : rowsOf(templateFile, u"VidIzmeren"_s))
        (row[1].toInt() == 1 ? groupOne : other)++;
    QVERIFY(groupOne >= 5);
    QVERIFY(other >= 1);
}

void MakeDatabasesTest::demoDepartmentHasRows()
{
    const QString demo = file(u"ЦехТАИ.adb"_s);
    for (const auto& r : datamodel::registerChains())
        QVERIFY2(rowsOf(demo, r.table).size() >= 20, qPrintable(r.table));
    for (const datamodel::ReferencePageList& list : datamodel::referencePageLists())
        QVERIFY2(!rowsOf(demo, list.table).empty(), qPrintable(list.table));
    QVERIFY(rowsOf(demo, u"Instrument"_s).size() >= 50);
    // Every register numbers its rows 1..n and gets its identities from the engine.
    for (const auto& r : datamodel::registerChains()) {
        const auto rows = rowsOf(demo, r.table);
        QSet<qint64> identities;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Column 1 is the running number and column 0 the identity. The number is tied to the
            // position, while identities only have to differ.
            QCOMPARE(rows[i][1].toLongLong(), qint64(i + 1));
            identities.insert(rows[i][0].toLongLong());
        }
        // A set drops duplicates, so one repeated identity among 20 rows would leave 19 here and
        // fail.
        QCOMPARE(identities.size(), qsizetype(rows.size()));
    }
}

void MakeDatabasesTest::demoValuesComeFromTheLists()
{
    const QString demo = file(u"ЦехТАИ.adb"_s);
    // Only kinds of group 1 are collected, so a register row that names a kind from another group
    // fails below, although that kind is in the list.
    QSet<QString> kinds;
    for (const Table::Row& row : rowsOf(demo, u"VidIzmeren"_s))
        if (row[1].toInt() == 1)
            kinds.insert(text(row[0]));
    QSet<QString> models;
    for (const Table::Row& row : rowsOf(demo, u"Marki"_s))
        models.insert(text(row[1]));

    for (const char* table : {"UCHET", "UCHET1", "UCHET2"})
        for (const Table::Row& row : rowsOf(demo, QString::fromUtf8(table)))
            QVERIFY2(kinds.contains(text(row[2])), table);

    // Type columns picked from the models list hold a model name, cut to the column if need be.
    for (const datamodel::ValueSource& source : datamodel::columnsFedBy(u"Marki"_s)) {
        const engine::TableSchema* schema = datamodel::findTable(source.registerTable);
        // The fed column sits at a different place from table to table, so its position is looked
        // up by name.
        const int column = schema->fieldIndex(source.registerColumn);
        for (const Table::Row& row : rowsOf(demo, source.registerTable))
            QVERIFY2(
                models.contains(text(row[size_t(column)])),
                qPrintable(source.registerTable + u'.' + source.registerColumn + u' ' + text(row[size_t(column)])));
    }

    // Most instruments belong to a model, one deliberately to none; some are indicators.
    int belonging = 0;
    int strays = 0;
    int indicators = 0;
    const int name = datamodel::findTable(u"Instrument"_s)->fieldIndex(u"Наименование"_s);
    const int indicator = datamodel::findTable(u"Instrument"_s)->fieldIndex(u"Индикатор"_s);
    for (const Table::Row& row : rowsOf(demo, u"Instrument"_s)) {
        (models.contains(text(row[size_t(name)])) ? belonging : strays)++;
        // The comparison adds 1 for an indicator and 0 otherwise.
        indicators += text(row[size_t(indicator)]) == u"Да"_s;
        QVERIFY(text(row[size_t(indicator)]) == u"Да"_s || text(row[size_t(indicator)]) == u"Нет"_s);
    }
    // Only a majority is demanded; the exact number of strays is not fixed here.
    QVERIFY(belonging > strays);
    QVERIFY(indicators > 0);
}

void MakeDatabasesTest::departmentsPointToTheirFiles()
{
    const auto rows = rowsOf(file(u"Start.adb"_s), u"Pred"_s);
    QCOMPARE(rows.size(), size_t(2));
    // The demo department has to be the first row with number 1; the second row is checked only
    // for its path.
    QCOMPARE(rows[0][0].toInt(), 1);
    QCOMPARE(text(rows[0][1]), u"Цех ТАИ"_s);
    // Relative to the folder of Start.adb: a copied data folder points at its own files.
    QCOMPARE(text(rows[0][2]), u"ЦехТАИ.adb"_s);
    for (const Table::Row& row : rows) {
        QVERIFY(QDir::isRelativePath(text(row[2])));
        // Resolved against the folder that holds the configuration, as a relative path must be.
        // The local name hides the member function file() inside this loop.
        const QString file = QDir(m_dir.path()).filePath(text(row[2]));
        QVERIFY2(Database::isEngineDatabase(file), qPrintable(file));
    }
}

void MakeDatabasesTest::usersHaveHashedDocumentedPasswords_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // For Clients this is the complete set of rights; for Clients1 it names rights that must be
    // present, and others are not looked at.
    QTest::addColumn<QStringList>("granted");
    const QStringList allWorkstation = {u"Справочники1"_s,
                                        u"Справочники2"_s,
                                        u"ПараметрыПриборов1"_s,
                                        u"ПараметрыПриборов2"_s,
                                        u"УчетПриборов1"_s,
                                        u"УчетПриборов2"_s,
                                        u"Отчеты1"_s,
                                        u"Отчеты2"_s};
    QTest::newRow("Иванов") << u"Clients"_s << u"Цех ТАИ"_s << u"Иванов И.И."_s << u"ivanov"_s << allWorkstation;
    QTest::newRow("Петров") << u"Clients"_s << u"Цех ТАИ"_s << u"Петров П.П."_s << u"petrov"_s
                            << QStringList{u"Справочники1"_s, u"ПараметрыПриборов1"_s, u"УчетПриборов1"_s,
                                           u"Отчеты1"_s};
    QTest::newRow("Сидорова") << u"Clients"_s << u"Цех ТАИ"_s << u"Сидорова Н.В."_s << u"sidorova"_s
                              << QStringList{u"УчетПриборов1"_s, u"УчетПриборов2"_s, u"Отчеты1"_s};
    QTest::newRow("Кузнецов") << u"Clients"_s << u"Метрологическая служба"_s << u"Кузнецов А.С."_s << u"kuznetsov"_s
                              << allWorkstation;
    QTest::newRow("Смирнова") << u"Clients1"_s << u"Цех ТАИ"_s << u"Смирнова Е.А."_s << u"smirnova"_s
                              << QStringList{u"БазаДанных1"_s, u"Кадры2"_s};
    QTest::newRow("Орлова") << u"Clients1"_s << u"Метрологическая служба"_s << u"Орлова Т.М."_s << u"orlova"_s
                            << QStringList{u"Приборы1"_s, u"ПланГрафики1"_s, u"ПланГрафики2"_s};
}

void MakeDatabasesTest::usersHaveHashedDocumentedPasswords()
{
    QFETCH(QString, table);
    QFETCH(QString, department);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, granted);
    const engine::TableSchema* schema = datamodel::findTable(table);
    const auto rows = rowsOf(file(u"Start.adb"_s), table);
    // The user is sought by department and name together, in columns 1 and 2; column 3 holds the
    // stored password.
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Table::Row& row) {
        return text(row[1]) == department && text(row[2]) == user;
    });
    QVERIFY(found != rows.end());
    const QString stored = text((*found)[3]);
    QVERIFY(datamodel::isHashedForm(stored));
    QVERIFY(datamodel::passwordMatches(password, stored));
    // The same password in capitals must be refused, which shows that case is kept when hashing.
    QVERIFY(!datamodel::passwordMatches(password.toUpper(), stored));
    for (const QString& right : granted)
        QVERIFY2((*found)[size_t(schema->fieldIndex(right))].toBool(), qPrintable(right));
    // Here rights are checked both ways. The columns from 4 on are all flags, so a user with four
    // granted rights must have false in each of the remaining ones.
    if (table == u"Clients"_s)
        for (size_t i = 4; i < schema->fields.size(); ++i)
            QCOMPARE((*found)[i].toBool(), granted.contains(schema->fields[i].name));
}

void MakeDatabasesTest::rerunReplacesEveryFile()
{
    // Taken before the second run, since the old contents are gone afterwards. The first Clients
    // row must be the user whose password is checked below.
    const QString before = text(rowsOf(file(u"Start.adb"_s), u"Clients"_s).front()[3]);
    const size_t instruments = rowsOf(file(u"ЦехТАИ.adb"_s), u"Instrument"_s).size();
    int exitCode = 0;
    const QString errors = run({m_dir.path()}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(errors));
    const QString after = text(rowsOf(file(u"Start.adb"_s), u"Clients"_s).front()[3]);
    QVERIFY(before != after); // a fresh salt: the file was written anew
    QVERIFY(datamodel::passwordMatches(u"ivanov"_s, after));
    QCOMPARE(rowsOf(file(u"Start.adb"_s), u"Pred"_s).size(), size_t(2));
    QCOMPARE(rowsOf(file(u"ЦехТАИ.adb"_s), u"Instrument"_s).size(),
             instruments); // replaced, not added to
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
    // QDir sorts by name by default, so the Latin name comes first and the Cyrillic ones follow in
    // alphabetical order. A leftover visible work file would lengthen the list and fail.
    QCOMPARE(left, (QStringList{u"Start.adb"_s, u"Метрология.adb"_s, u"ЦехТАИ.adb"_s, u"Шаблон.adb"_s}));
}

// The configuration holds password hashes; the department files stay open to the department.
void MakeDatabasesTest::fileAccess()
{
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // No read or write bit may remain for the group or for others; the owner's bits and the
    // execute bits are not examined.
    QCOMPARE(QFile::permissions(file(u"Start.adb"_s)) & others, QFile::Permissions());
    QCOMPARE(QFile::permissions(file(u"ЦехТАИ.adb"_s)), QFile::permissions(file(u"Шаблон.adb"_s)));
}

// Stored relative, a department's path fits its column however deep the data folder lies.
void MakeDatabasesTest::deepFolderStillFits()
{
    QTemporaryDir dir;
    // Ninety Cyrillic letters take 180 bytes in UTF-8, within the usual limit of 255 for one name.
    // The folder is not created here, so the tool has to do it.
    const QString deep = dir.filePath(QString(90, u'п'));
    int exitCode = 0;
    const QString errors = run({deep}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(errors));
    const auto rows = rowsOf(QDir(deep).filePath(u"Start.adb"_s), u"Pred"_s);
    QCOMPARE(text(rows[0][2]), u"ЦехТАИ.adb"_s);
}

// Starts without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(MakeDatabasesTest)
#include "tst_makedatabases.moc"
