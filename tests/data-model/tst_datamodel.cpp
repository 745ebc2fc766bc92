/*
 * Pins the data model's built-in descriptions to literal expected values: table layouts, indexes,
 * working copies, register chains, value sources, reference lists and instrument views. Most
 * checks come in pairs, where a slot ending in _data lists expected rows and its partner looks the
 * same item up in the model and compares. Other tests walk whole collections and check that one
 * description names tables and columns that exist in another. The table() and names() helpers turn
 * a table name into its layout and a layout into its column names. The tests keep no members
 * between them, so none depends on another having run first.
 */
#include "data-model/changehistory.h"
#include "data-model/error.h"
#include "data-model/instrument.h"
#include "data-model/referencelists.h"
#include "data-model/registers.h"
#include "data-model/schema.h"
#include "data-model/valuesources.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace datamodel;
using engine::FieldType;

// FieldType is a column type in two of the data tables, and Qt Test holds row values by meta type.
// The macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(engine::FieldType)

namespace {

// Looks a table up and hands back a reference, so callers can chain straight into fields or
// indexes. QVERIFY can't be used here because it expands to a bare return, which a function with a
// result doesn't allow. An unknown name therefore ends the whole run through qFatal instead of
// failing a single test.
const TableSchema& table(const QString& name)
{
    const TableSchema* t = findTable(name);
    if (!t)
        qFatal("no table %s", qPrintable(name));
    return *t;
}

// Reduces a layout to its column names in stored order, so that two layouts can be compared by
// order alone. Types and widths are lost here and are checked separately in workingCopyWidths.
QStringList names(const std::vector<engine::Field>& fields)
{
    QStringList list;
    for (const engine::Field& f : fields)
        list << f.name;
    return list;
}

// The eight tables expected to have a working copy and an identity column N. QStringList::contains
// compares case-sensitively by default, so the spelling has to equal the layout's own. A new
// register has to be added here and also raises the count of 8 and the opening orders in chains().
const QStringList registerNames = {u"UCHET"_s,  u"UCHET1"_s, u"UCHET2"_s,   u"UCHET3"_s,
                                   u"UCHET4"_s, u"ZZU"_s,    u"Personal"_s, u"ASUTP"_s};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot named
// like another plus _data isn't a test itself: it fills the rows, and its partner then runs once
// per row. The pairing is by name alone, so both have to be renamed together.
class DataModelTest : public QObject
{
    Q_OBJECT
private slots:
    void tableSets();
    void columns_data();
    void columns();
    void columnCounts_data();
    void columnCounts();
    void identityOnlyInRegisters();
    void indexes_data();
    void indexes();
    void everyIndexNamesItsOwnColumns();
    void workingCopyOrders_data();
    void workingCopyOrders();
    void workingCopyWidths();
    void workingCopyOfNonRegisterRefused();
    void fieldsPickedByName();
    void chains_data();
    void chains();
    void valueSourceRows_data();
    void valueSourceRows();
    void valueSourcesNameRealColumns();
    void columnsFedByAList();
    void twoColumnListRows_data();
    void twoColumnListRows();
    void referencePage();
    void kindPicker();
    void instrumentViews_data();
    void instrumentViews();
};

// Fixes how many tables each set holds and how lookup treats names: letter case is ignored, the
// result carries the layout's own spelling, and an unknown name gives a null pointer.
void DataModelTest::tableSets()
{
    QCOMPARE(configurationTables().size(), size_t(3));
    QCOMPARE(departmentTables().size(), size_t(40));
    // Lowercasing before the insert makes two names that differ only in case collapse into one
    // entry. The set would then hold fewer than 40, which matters because findTable couldn't tell
    // such tables apart.
    QSet<QString> seen;
    for (const TableSchema& t : departmentTables())
        seen.insert(t.name.toLower());
    QCOMPARE(seen.size(), 40);
    QCOMPARE(twoColumnLists().size(), size_t(27));
    // Each two-column list has to be backed by a real table. The failing table's name is passed as
    // the message because the loop itself wouldn't show which entry broke.
    for (const TwoColumnList& list : twoColumnLists())
        QVERIFY2(findTable(list.table), qPrintable(list.table));
    QCOMPARE(findTable(u"uchet1"_s)->name, u"UCHET1"_s);
    QCOMPARE(findTable(u"pred"_s)->name, u"Pred"_s);
    QCOMPARE(findTable(u"NoSuchTable"_s), nullptr);
}

// Samples columns across the tables, often at the start, the end or a turning point of a layout,
// so a column inserted or dropped earlier shows up as a shifted position. Positions count from 1.
// The size is 0 for types without a declared width, such as dates, numbers and booleans.
void DataModelTest::columns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("position");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("size");
    // Takes the five values in the order the addColumn calls declared them. Qt Test matches
    // streamed values to columns by position and checks their types, so a new column needs a
    // change both here and above.
    auto row = [](const char* tag, const QString& t, const QString& c, int pos, FieldType type, int size) {
        QTest::newRow(tag) << t << c << pos << type << size;
    };
    row("Pred path", u"Pred"_s, u"ПутьКБазеДанных"_s, 3, FieldType::Char, 100);
    row("Clients password", u"Clients"_s, u"Пароль"_s, 4, FieldType::Char, 50);
    row("Clients first right", u"Clients"_s, u"Справочники1"_s, 5, FieldType::Boolean, 0);
    row("Clients last right", u"Clients"_s, u"Отчеты2"_s, 12, FieldType::Boolean, 0);
    row("Clients1 first right", u"Clients1"_s, u"БазаДанных1"_s, 5, FieldType::Boolean, 0);
    row("Clients1 documents", u"Clients1"_s, u"НормативныеДокументы2"_s, 14, FieldType::Boolean, 0);
    row("Clients1 last right", u"Clients1"_s, u"Кадры2"_s, 18, FieldType::Boolean, 0);
    row("UCHET identity", u"UCHET"_s, u"N"_s, 1, FieldType::AutoInc, 0);
    row("UCHET factory no 1", u"UCHET"_s, u"Завод№1"_s, 10, FieldType::Char, 20);
    row("UCHET date 2", u"UCHET"_s, u"ДатаИзготовления2"_s, 14, FieldType::Date, 0);
    row("UCHET P", u"UCHET"_s, u"P"_s, 18, FieldType::Char, 20);
    row("UCHET1 range", u"UCHET1"_s, u"Диапазон"_s, 14, FieldType::Char, 20);
    row("UCHET2 parameter", u"UCHET2"_s, u"ИзмерПараметр"_s, 4, FieldType::Char, 100);
    row("UCHET2 account no", u"UCHET2"_s, u"УчетНомер"_s, 11, FieldType::Integer, 0);
    // Odd spellings in the column names are part of the names. They are compared letter by letter,
    // so tidying one up here, or in the layout alone, makes the row fail.
    row("UCHET3 loops", u"UCHET3"_s, u"КолКонурРрегулирования"_s, 8, FieldType::Integer, 0);
    row("UCHET4 remark", u"UCHET4"_s, u"Примечание"_s, 18, FieldType::Char, 50);
    row("ZZU burners", u"ZZU"_s, u"ГолелокКотла"_s, 4, FieldType::Integer, 0);
    row("ZZU flame date", u"ZZU"_s, u"ГодУстановкиЗФакела"_s, 17, FieldType::Date, 0);
    row("Personal position", u"Personal"_s, u"Должность"_s, 5, FieldType::Char, 150);
    row("ASUTP workstations", u"ASUTP"_s, u"КоличествоАРМ"_s, 15, FieldType::Integer, 0);
    row("MestoUstanov sequence", u"MestoUstanov"_s, u"Number"_s, 1, FieldType::Integer, 0);
    row("MestoUstanov value", u"MestoUstanov"_s, u"Место установки"_s, 2, FieldType::Char, 50);
    row("ARU sequence", u"ARU"_s, u"НомерПП"_s, 1, FieldType::BigInt, 0);
    row("TipZZU value", u"TipZZU"_s, u"ТипЗЗУ"_s, 2, FieldType::Char, 30);
    row("VidIzmeren code", u"VidIzmeren"_s, u"N"_s, 1, FieldType::SmallInt, 0);
    row("VidIzmeren name", u"VidIzmeren"_s, u"VidIzmeren"_s, 4, FieldType::Char, 60);
    row("VidIzmeren 7", u"VidIzmeren"_s, u"7"_s, 14, FieldType::Integer, 0);
    row("Marki NRec", u"Marki"_s, u"NRec"_s, 1, FieldType::Integer, 0);
    row("Marki name", u"Marki"_s, u"NameMarki"_s, 2, FieldType::Char, 40);
    row("Marki verification year", u"Marki"_s, u"ГодПоверки"_s, 7, FieldType::DateTime, 0);
    row("Marki 12", u"Marki"_s, u"12"_s, 21, FieldType::Integer, 0);
    row("Marki kind", u"Marki"_s, u"Вид"_s, 27, FieldType::SmallInt, 0);
    row("Marki indicator", u"Marki"_s, u"Индикатор"_s, 33, FieldType::Char, 3);
    row("Factory", u"Factory"_s, u"Завод - изготовитель"_s, 1, FieldType::Char, 50);
    row("Instrument Num", u"Instrument"_s, u"Num"_s, 1, FieldType::Integer, 0);
    // The column name ends after 25 characters, in the middle of a word. The full wording appears
    // only as the editor label, which instrumentViews_data checks.
    row("Instrument replacement", u"Instrument"_s, u"Дата замены прибора на но"_s, 17, FieldType::DateTime, 0);
    row("Instrument month", u"Instrument"_s, u"Месяц"_s, 30, FieldType::Date, 0);
    // The escapes show which letters are Cyrillic, since they look the same as Latin ones on
    // screen. Here all three letters after the space are Cyrillic, while the next row has a
    // Cyrillic first letter followed by Latin "in". Retyping either with look-alike letters gives
    // a different string and a failed comparison.
    row("Instrument max (Cyrillic)", u"Instrument"_s, u"Пределы \u041C\u0430\u0445"_s, 35, FieldType::Char, 20);
    row("Instrument min (Cyrillic М, Latin in)", u"Instrument"_s, u"Пределы \u041Cin"_s, 36, FieldType::Char, 20);
    row("Instrument Years", u"Instrument"_s, u"Years"_s, 40, FieldType::Char, 20);
}

void DataModelTest::columns()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, position);
    QFETCH(FieldType, type);
    QFETCH(int, size);
    // The fetched variable named table hides the helper function, so the global qualifier is
    // needed to reach it. The same holds in the other tests that fetch a column of that name.
    const TableSchema& t = ::table(table);
    // Checked before the access so that a short layout fails as a plain test failure instead of an
    // exception from at(). For "UCHET P" the position is 18, so the layout needs at least 18
    // fields and the code reads index 17.
    QVERIFY(static_cast<int>(t.fields.size()) >= position);
    const engine::Field& f = t.fields.at(static_cast<size_t>(position - 1));
    QCOMPARE(f.name, column);
    QCOMPARE(f.type, type);
    QCOMPARE(f.size, size);
}

// Complements columns(), which samples positions but wouldn't notice an extra column added at the
// end of a table.
void DataModelTest::columnCounts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("count");
    const std::pair<const char*, int> counts[] = {
        {"Pred", 3},    {"Clients", 12},    {"Clients1", 18}, {"UCHET", 18},  {"UCHET1", 19},
        {"UCHET2", 18}, {"UCHET3", 13},     {"UCHET4", 18},   {"ZZU", 18},    {"Personal", 15},
        {"ASUTP", 15},  {"VidIzmeren", 14}, {"Marki", 33},    {"Factory", 1}, {"Instrument", 40},
    };
    for (const auto& [name, count] : counts)
        QTest::newRow(name) << QString::fromUtf8(name) << count;
    // The two-column lists get their rows from the model itself, so a newly added list is checked
    // here without another line. The expected 2 stands for one sequence column and one value
    // column.
    for (const TwoColumnList& list : twoColumnLists())
        QTest::newRow(qPrintable(list.table)) << list.table << 2;
}

void DataModelTest::columnCounts()
{
    QFETCH(QString, table);
    QFETCH(int, count);
    QCOMPARE(static_cast<int>(::table(table).fields.size()), count);
}

// Compares two booleans, so the rule holds in both directions: an AutoInc column anywhere else
// fails, and so does an N in a numbered table that isn't AutoInc. VidIzmeren.N is a SmallInt in a
// table outside the list, so both sides are false and it passes. A register's N being there at all
// is checked by workingCopyOrders.
void DataModelTest::identityOnlyInRegisters()
{
    // The change history numbers its entries as the registers number their rows.
    for (const auto* tables : {&configurationTables(), &departmentTables()})
        for (const TableSchema& t : *tables)
            for (const engine::Field& f : t.fields) {
                const bool numbered = registerNames.contains(t.name) || t.name == datamodel::historyTableName();
                const bool expected = numbered && f.name == u"N"_s;
                QVERIFY2((f.type == FieldType::AutoInc) == expected, qPrintable(t.name + u'.' + f.name));
            }
}

// Index names are unique only within a table: several tables have an "a", each over different
// columns. That is why a row needs the table, the index and the column list together.
void DataModelTest::indexes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("Pred a") << u"Pred"_s << u"a"_s << QStringList{u"Предприятие"_s};
    QTest::newRow("Clients1 a") << u"Clients1"_s << u"a"_s << QStringList{u"Предприятие"_s};
    QTest::newRow("UCHET b") << u"UCHET"_s << u"b"_s << QStringList{u"ГдеИзмеряется"_s};
    // The letters run against the dates here: h covers the first manufacturing date and g the
    // second.
    QTest::newRow("UCHET h") << u"UCHET"_s << u"h"_s << QStringList{u"ДатаИзготовления1"_s};
    QTest::newRow("UCHET g") << u"UCHET"_s << u"g"_s << QStringList{u"ДатаИзготовления2"_s};
    // The only index in these rows that spans several columns. The lists are compared in order, so
    // swapping two of the six columns fails even though the set of columns stays the same.
    QTest::newRow("UCHET1 composite") << u"UCHET1"_s << u"a"_s
                                      << QStringList{u"НомерПП"_s,           u"ВнутрДиаметрТруб"_s,
                                                     u"ДатаИзготовления1"_s, u"ДатаИзготовления2"_s,
                                                     u"Потребитель"_s,       u"КодВида"_s};
    QTest::newRow("ZZU a") << u"ZZU"_s << u"a"_s << QStringList{u"НомерПП"_s};
    QTest::newRow("ASUTP c") << u"ASUTP"_s << u"c"_s << QStringList{u"КотроллерыАСУ"_s};
    QTest::newRow("ASUTP e") << u"ASUTP"_s << u"e"_s << QStringList{u"Разработчик"_s};
    QTest::newRow("MestoUstanov") << u"MestoUstanov"_s << u"Index_7484"_s << QStringList{u"Number"_s};
    QTest::newRow("TipObrazov") << u"TipObrazov"_s << u"Index_994"_s << QStringList{u"НомерПП"_s};
    QTest::newRow("Dolgnost") << u"Dolgnost"_s << u"a"_s << QStringList{u"НомерПП"_s};
    QTest::newRow("VidIzmeren a") << u"VidIzmeren"_s << u"a"_s << QStringList{u"VidIzmeren"_s};
    QTest::newRow("VidIzmeren b") << u"VidIzmeren"_s << u"b"_s << QStringList{u"N"_s};
    QTest::newRow("Marki a") << u"Marki"_s << u"a"_s << QStringList{u"NRec"_s};
    QTest::newRow("Factory q") << u"Factory"_s << u"q"_s << QStringList{u"Завод - изготовитель"_s};
    QTest::newRow("Instrument") << u"Instrument"_s << u"Index_8145"_s << QStringList{u"Num"_s};
}

void DataModelTest::indexes()
{
    QFETCH(QString, table);
    QFETCH(QString, index);
    QFETCH(QStringList, columns);
    const engine::Index* i = ::table(table).index(index);
    // The lookup gives a pointer, and a missing index has to stop the test here, before the next
    // line reads through it.
    QVERIFY(i);
    QCOMPARE(i->fields, columns);
}

// Checks index counts for a sample of tables, then checks the columns of every index in both table
// sets. The counts catch an index that was added or lost, which the loops below can't see because
// they only visit what is there.
void DataModelTest::everyIndexNamesItsOwnColumns()
{
    const std::pair<const char*, int> indexCounts[] = {{"UCHET", 8},      {"UCHET1", 1},     {"ASUTP", 4},  {"ARU", 0},
                                                       {"VidIzmeren", 2}, {"Instrument", 1}, {"Clients", 1}};
    for (const auto& [name, count] : indexCounts)
        QCOMPARE(static_cast<int>(table(QString::fromUtf8(name)).indexes.size()), count);
    for (const auto* tables : {&configurationTables(), &departmentTables()})
        for (const TableSchema& t : *tables)
            for (const engine::Index& i : t.indexes)
                for (const QString& column : i.fields)
                    QVERIFY2(t.fieldIndex(column) >= 0, qPrintable(t.name + u'.' + i.name + u'.' + column));
}

// A register's working copy holds the stored columns in another order. For seven registers only N
// moves, from the front to the end, so their expected order is derived from the stored layout.
// UCHET2 moves a second column and is written out in full.
void DataModelTest::workingCopyOrders_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("order");
    // УчетНомер is column 11 in the stored layout, as columns_data shows, but comes fourteenth of
    // eighteen here, after both instruments' details. N closes the list as in the other registers.
    QTest::newRow("UCHET2 moves the account number") << u"UCHET2"_s
                                                     << QStringList{u"НомерПП"_s,
                                                                    u"КодВида"_s,
                                                                    u"ИзмерПараметр"_s,
                                                                    u"ГдеИзмеряется"_s,
                                                                    u"ПределИзмерения"_s,
                                                                    u"Тип1"_s,
                                                                    u"Погрешность1"_s,
                                                                    u"Завод№1"_s,
                                                                    u"ДатаИзготовления1"_s,
                                                                    u"Тип2"_s,
                                                                    u"Погрешность2"_s,
                                                                    u"Завод№2"_s,
                                                                    u"ДатаИзготовления2"_s,
                                                                    u"УчетНомер"_s,
                                                                    u"Pp"_s,
                                                                    u"Tp"_s,
                                                                    u"P"_s,
                                                                    u"N"_s};
    for (const QString& name : registerNames) {
        // UCHET2 already has its own row above. The derived order would leave the account number
        // in its stored place and contradict that row.
        if (name == u"UCHET2"_s)
            continue;
        QStringList order = names(table(name).fields);
        order.removeFirst(); // N stands first in every table
        order << u"N"_s;
        QTest::newRow(qPrintable(name)) << name << order;
    }
}

void DataModelTest::workingCopyOrders()
{
    QFETCH(QString, table);
    QFETCH(QStringList, order);
    QCOMPARE(names(workingCopyFields(table)), order);
    // The derived rows drop the first stored column without looking at its name. This line proves
    // that the dropped column was N, which those expectations rest on.
    QCOMPARE(::table(table).fields.front().name, u"N"_s);
}

// Types have to match the stored layout exactly, and widths too with one exception:
// Personal.Должность is stored with 150 characters but has 100 in the working copy. Fields are
// matched by name, not by position, because the working copy has a different order.
void DataModelTest::workingCopyWidths()
{
    for (const QString& name : registerNames) {
        const TableSchema& t = table(name);
        for (const engine::Field& f : workingCopyFields(name)) {
            const engine::Field& stored = t.fields.at(static_cast<size_t>(t.fieldIndex(f.name)));
            QCOMPARE(f.type, stored.type);
            const int expected = (name == u"Personal"_s && f.name == u"Должность"_s) ? 100 : stored.size;
            QCOMPARE(f.size, expected);
        }
    }
}

// Marki is an existing table that isn't a register, while Nothing isn't a table at all. Both have
// to throw, so a caller never receives an empty column list that looks like a valid one.
void DataModelTest::workingCopyOfNonRegisterRefused()
{
    QVERIFY_THROWS_EXCEPTION(datamodel::Error, workingCopyFields(u"Marki"_s));
    QVERIFY_THROWS_EXCEPTION(datamodel::Error, workingCopyFields(u"Nothing"_s));
}

// A reader's columns come in its order with the layout's types and widths, the names matched
// as the engine matches them; a column or table that is not there is refused, not skipped.
void DataModelTest::fieldsPickedByName()
{
    // The request writes the table and the second column in lower case, yet the result carries the
    // layout's spelling НомерПП. The columns also come back in the order asked for.
    const std::vector<engine::Field> picked = fieldsInOrder(u"clients"_s, {u"Пароль"_s, u"номерпп"_s});
    QCOMPARE(names(picked), QStringList({u"Пароль"_s, u"НомерПП"_s}));
    QCOMPARE(picked[0].type, FieldType::Char);
    QCOMPARE(picked[0].size, 50);
    QCOMPARE(picked[1].type, FieldType::Integer);
    // Throwing rather than leaving a column out keeps results lined up with the request. After a
    // silent gap, each later column would sit one place too early for a caller that reads by
    // position.
    QVERIFY_THROWS_EXCEPTION(datamodel::Error, fieldsInOrder(u"Pred"_s, {u"Number"_s, u"Путь"_s}));
    QVERIFY_THROWS_EXCEPTION(datamodel::Error, fieldsInOrder(u"Nothing"_s, {u"N"_s}));
}

// Each chain lists nine names in the order in which chains() gathers them from the structure: tab,
// caption, table, engine table, provider, working copy, data source, grid and report source.
// Inserting a name in the middle means changing both places.
void DataModelTest::chains_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("chain");
    QTest::newRow("1") << 1
                       << QStringList{u"tabDates"_s,
                                      u"Приборы учета тепловой энергии (технический учет)"_s,
                                      u"UCHET"_s,
                                      u"ACRTable2"_s,
                                      u"DataSetProvider2"_s,
                                      u"ClientDataSet2"_s,
                                      u"wwDataSource2"_s,
                                      u"wwDBGrid1"_s,
                                      u"frDBDataSet1"_s};
    QTest::newRow("3") << 3 << QStringList{u"tabNotes"_s,         u"Приборы учета топливо - энергетических ресурсов"_s,
                                           u"UCHET2"_s,           u"ACRTable4"_s,
                                           u"DataSetProvider4"_s, u"ClientDataSet4"_s,
                                           u"wwDataSource4"_s,    u"wwDBGrid3"_s,
                                           u"frDBDataSet3"_s};
    // On pages 1, 3, 7 and 8 the engine objects carry the page number plus one, so page 1 uses
    // ACRTable2. Pages 5 and 6 break this: page 5 uses number 7 and page 6 uses number 6. Their
    // report sources cross as well, 6 and 5, while the grids keep the page number. Numbering them
    // by rule would connect the wrong objects.
    QTest::newRow("5 crosses over") << 5
                                    << QStringList{
                                           u"tabPrint"_s,
                                           u"Оснащение котлоагрегатов запально -защитными устройствами ЗЗУ (ЗУ)"_s,
                                           u"ZZU"_s,
                                           u"ACRTable7"_s,
                                           u"DataSetProvider7"_s,
                                           u"ClientDataSet7"_s,
                                           u"wwDataSource7"_s,
                                           u"wwDBGrid5"_s,
                                           u"frDBDataSet6"_s};
    QTest::newRow("6 crosses over")
        << 6 << QStringList{u"tabHighlighting"_s,  u"Оснащение основного оборудования техническими защитами"_s,
                            u"UCHET4"_s,           u"ACRTable6"_s,
                            u"DataSetProvider6"_s, u"ClientDataSet6"_s,
                            u"wwDataSource6"_s,    u"wwDBGrid6"_s,
                            u"frDBDataSet5"_s};
    QTest::newRow("7") << 7 << QStringList{u"tabTemplates"_s,     u"Список персонала цеха ТАИ и АСУ ТП"_s,
                                           u"Personal"_s,         u"ACRTable8"_s,
                                           u"DataSetProvider8"_s, u"ClientDataSet8"_s,
                                           u"wwDataSource8"_s,    u"wwDBGrid7"_s,
                                           u"frDBDataSet7"_s};
    QTest::newRow("8") << 8
                       << QStringList{u"tabAutoComplete"_s,
                                      u"Автоматизированные системы управления технологическими процессами"_s,
                                      u"ASUTP"_s,
                                      u"ACRTable9"_s,
                                      u"DataSetProvider9"_s,
                                      u"ClientDataSet9"_s,
                                      u"wwDataSource9"_s,
                                      u"wwDBGrid8"_s,
                                      u"frDBDataSet8"_s};
}

void DataModelTest::chains()
{
    QFETCH(int, page);
    QFETCH(QStringList, chain);
    QCOMPARE(registerChains().size(), size_t(8));
    // Pages count from 1 and the chains have to be stored in page order, so page 5 is read from
    // index 4. The next line confirms that the entry found there carries the expected page.
    const RegisterChain& c = registerChains().at(static_cast<size_t>(page - 1));
    QCOMPARE(c.page, page);
    // The extra parentheses are needed because the preprocessor doesn't treat braces as grouping.
    // Without them the commas in the list would split it into several macro arguments.
    QCOMPARE((QStringList{c.tab, c.caption, c.table, c.engineTable, c.provider, c.workingCopy, c.dataSource, c.grid,
                          c.reportSource}),
             chain);
    // Compares addresses, not contents: findRegister has to return the very element held by
    // registerChains(), not a copy. The lowercased name shows at the same time that this lookup
    // ignores letter case.
    QCOMPARE(findRegister(chain.at(2).toLower()), &c);
    // Personal is the one register among these rows expected to have the flag off.
    QCOMPARE(c.singleRecordFilter, c.table != u"Personal"_s);
    // Pages 5 and 6 open crossed over, as their engine objects do.
    static const int openingOrders[] = {1, 2, 3, 4, 6, 5, 7, 8};
    QCOMPARE(c.openingOrder, openingOrders[page - 1]);
}

// Each row says which reference column supplies the values for a register column. Empty reference
// names mean that no source is expected, as for UCHET.Погрешность1.
void DataModelTest::valueSourceRows_data()
{
    QTest::addColumn<QString>("registerTable");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("referenceTable");
    QTest::addColumn<QString>("referenceColumn");
    QTest::newRow("UCHET kind") << u"UCHET"_s << u"КодВида"_s << u"VidIzmeren"_s << u"N"_s;
    QTest::newRow("UCHET place") << u"UCHET"_s << u"ГдеИзмеряется"_s << u"MestoUstanov"_s << u"Место установки"_s;
    QTest::newRow("UCHET1 type 2") << u"UCHET1"_s << u"Тип2"_s << u"Marki"_s << u"NameMarki"_s;
    QTest::newRow("UCHET2 kind") << u"UCHET2"_s << u"КодВида"_s << u"VidIzmeren"_s << u"N"_s;
    QTest::newRow("UCHET3 regulator") << u"UCHET3"_s << u"АвтоРегулятор"_s << u"ARU"_s << u"НаименованиеАР"_s;
    QTest::newRow("UCHET3 has no type 2") << u"UCHET3"_s << u"Тип2"_s << QString() << QString();
    QTest::newRow("ZZU valve") << u"ZZU"_s << u"ТипЗГА"_s << u"TipArmaturi"_s << u"ТипАрматуры"_s;
    QTest::newRow("UCHET4 alarm") << u"UCHET4"_s << u"УставкаСрабСигнал"_s << u"UstavkaSegnal"_s
                                  << u"УставкаСигнализации"_s;
    QTest::newRow("Personal equipment") << u"Personal"_s << u"Оборудование"_s << u"ObslujOborudov"_s
                                        << u"КакоеОборОбслуживает"_s;
    QTest::newRow("ASUTP software") << u"ASUTP"_s << u"ТипПО"_s << u"TipVerhUrovny"_s << u"ТипВерхнегоУровня"_s;
    QTest::newRow("typed only") << u"UCHET"_s << u"Погрешность1"_s << QString() << QString();
}

void DataModelTest::valueSourceRows()
{
    QFETCH(QString, registerTable);
    QFETCH(QString, column);
    QFETCH(QString, referenceTable);
    QFETCH(QString, referenceColumn);
    const ValueSource* s = findValueSource(registerTable, column);
    // A missing source is turned into empty strings, so rows with and without a source share the
    // same two comparisons and the null pointer is never read.
    QCOMPARE(s ? s->referenceTable : QString(), referenceTable);
    QCOMPARE(s ? s->referenceColumn : QString(), referenceColumn);
}

// Checks both ends of each link, so renaming a column in a layout without updating its value
// source fails here. The register end also has to be a known register, not just an existing table.
void DataModelTest::valueSourcesNameRealColumns()
{
    QCOMPARE(valueSources().size(), size_t(41));
    for (const ValueSource& s : valueSources()) {
        const QString where = s.registerTable + u'.' + s.registerColumn;
        QVERIFY2(findRegister(s.registerTable), qPrintable(where));
        QVERIFY2(table(s.registerTable).fieldIndex(s.registerColumn) >= 0, qPrintable(where));
        QVERIFY2(table(s.referenceTable).fieldIndex(s.referenceColumn) >= 0, qPrintable(where));
    }
    QCOMPARE(valueSourcesOf(u"ZZU"_s).size(), size_t(5));
}

// Follows the links in reverse, from a reference list to the register columns that draw on it. The
// order of the result is part of the check: for MestoUstanov, UCHET comes before UCHET2.
void DataModelTest::columnsFedByAList()
{
    auto fed = [](const QString& list) {
        QStringList columns;
        for (const ValueSource& s : columnsFedBy(list))
            columns << s.registerTable + u'.' + s.registerColumn;
        return columns;
    };
    QCOMPARE(fed(u"OsnOborudov"_s), (QStringList{u"UCHET3.ОсновноеОборудование"_s, u"UCHET4.ОсновноеОборудование"_s}));
    QCOMPARE(fed(u"MestoUstanov"_s), (QStringList{u"UCHET.ГдеИзмеряется"_s, u"UCHET2.ГдеИзмеряется"_s}));
    QCOMPARE(fed(u"Dolgnost"_s), QStringList{u"Personal.Должность"_s});
    // A list may feed nothing. UCHET1 does have a column called Диапазон, but the list Deapazon
    // isn't linked to it, so an equal name alone doesn't make a source.
    QVERIFY(fed(u"Deapazon"_s).isEmpty());
    QVERIFY(fed(u"Factory"_s).isEmpty());
    QCOMPARE(fed(u"Marki"_s).size(), 9);
}

// Picks lists that differ in some way from each other: the sequence column's name or type, the
// value width, or the index. The title is stored separately from the value column's name and can't
// be derived from it; TipArmaturi, for example, has different words in the two.
void DataModelTest::twoColumnListRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<FieldType>("sequenceType");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("title");
    QTest::newRow("MestoUstanov") << u"MestoUstanov"_s << u"Number"_s << FieldType::Integer << u"Место установки"_s
                                  << 50 << u"Index_7484"_s << u"Место установки"_s;
    QTest::newRow("Truba") << u"Truba"_s << u"НомерПП"_s << FieldType::Integer << u"НаименованиеТрубопровода"_s << 100
                           << u"Index_5134"_s << u"Наименование трубопровода"_s;
    QTest::newRow("TipArmaturi") << u"TipArmaturi"_s << u"НомерПП"_s << FieldType::Integer << u"ТипАрматуры"_s << 30
                                 << u"Index_5620"_s << u"Тип аппаратуры"_s;
    QTest::newRow("TipTexZashit") << u"TipTexZashit"_s << u"НомерПП"_s << FieldType::Integer
                                  << u"ТипАрматурыТехЗащиты"_s << 50 << u"Index_3878"_s
                                  << u"Тип аппатуры технологической защиты"_s;
    QTest::newRow("Deapazon") << u"Deapazon"_s << u"НомерПП"_s << FieldType::Integer << u"Диапазон"_s << 30 << u"a"_s
                              << u"Диапазон"_s;
    // The exception in two respects: its sequence is a BigInt and it has no index, written as an
    // empty string. This agrees with the count of 0 for ARU in everyIndexNamesItsOwnColumns.
    QTest::newRow("ARU") << u"ARU"_s << u"НомерПП"_s << FieldType::BigInt << u"НаименованиеАР"_s << 100 << QString()
                         << u"Наименование автоматических регуляторов"_s;
    // The doubled backslash is a C++ escape, so the title itself contains a single one.
    QTest::newRow("OperRemont") << u"OperRemont"_s << u"НомерПП"_s << FieldType::Integer << u"ОперативныйРемонтный"_s
                                << 50 << u"Index_1692"_s << u"Оперативный\\Ремонтный"_s;
    QTest::newRow("TipVerhUrovny") << u"TipVerhUrovny"_s << u"НомерПП"_s << FieldType::Integer << u"ТипВерхнегоУровня"_s
                                   << 50 << u"Index_4577"_s << u"Тип ПО верхнего уровня"_s;
}

void DataModelTest::twoColumnListRows()
{
    QFETCH(QString, table);
    QFETCH(QString, sequence);
    QFETCH(FieldType, sequenceType);
    QFETCH(QString, value);
    QFETCH(int, width);
    QFETCH(QString, index);
    QFETCH(QString, title);
    const TwoColumnList* list = findTwoColumnList(table);
    QVERIFY(list);
    QCOMPARE(list->sequenceColumn, sequence);
    QCOMPARE(list->sequenceType, sequenceType);
    QCOMPARE(list->valueColumn, value);
    QCOMPARE(list->width, width);
    QCOMPARE(list->index, index);
    QCOMPARE(list->title, title);
    // The layout of the table is the list's own.
    const TableSchema& t = ::table(table);
    QCOMPARE(t.fields.at(0).name, sequence);
    QCOMPARE(t.fields.at(1).size, width);
    // An empty index name stands for a table without indexes, so ARU expects 0 and the other rows
    // 1.
    QCOMPARE(t.indexes.size(), size_t(index.isEmpty() ? 0 : 1));
}

// Checks that each list on the page points at a real value column and, where it names an index, at
// a real index. The details of a few special lists follow.
void DataModelTest::referencePage()
{
    const auto& lists = referencePageLists();
    QCOMPARE(lists.size(), size_t(30));
    int renumbered = 0;
    for (const ReferencePageList& l : lists) {
        // Adds 1 for each flag that is set. Of the 30 lists, VidIzmeren and Factory are checked
        // below to have it off, which leaves 28, so every other list has to be renumbered.
        renumbered += l.renumbered;
        QVERIFY2(table(l.table).fieldIndex(l.valueColumn) >= 0, qPrintable(l.table));
        if (!l.index.isEmpty())
            QVERIFY2(table(l.table).index(l.index), qPrintable(l.table));
    }
    QCOMPARE(renumbered, 28);

    const ReferencePageList* kinds = findReferencePageList(u"VidIzmeren"_s);
    QCOMPARE((QStringList{kinds->index, kinds->sequenceColumn, kinds->sequenceTitle, kinds->valueTitle}),
             (QStringList{u"b"_s, u"N"_s, u"Код"_s, u"Вид измерения"_s}));
    // The registers' КодВида columns draw on this table's N, as valueSourceRows_data shows. N is
    // therefore a code others refer to and not a running number, and renumbering would change what
    // a code stands for.
    QVERIFY(!kinds->renumbered);
    const ReferencePageList* models = findReferencePageList(u"Marki"_s);
    QCOMPARE((QStringList{models->index, models->sequenceColumn, models->sequenceTitle, models->valueTitle}),
             (QStringList{u"a"_s, u"NRec"_s, u"№ п.п."_s, u"Марки приборов"_s}));
    const ReferencePageList* factory = findReferencePageList(u"Factory"_s);
    QCOMPARE(factory->index, u"q"_s);
    // Factory has a single column, so there is no sequence to show and nothing to renumber.
    QVERIFY(factory->sequenceColumn.isEmpty());
    QCOMPARE(factory->valueTitle, u"Завод - изготовитель"_s);
    QVERIFY(!factory->renumbered);
    QVERIFY(findReferencePageList(u"ARU"_s)->index.isEmpty());
    QCOMPARE(findReferencePageList(u"Parametr"_s)->sequenceTitle, u"№ п.п."_s);
}

// The picker uses index b, which indexes_data shows to be on the code column N. It is set to show
// group 1 of the column Namber, and that column is itself among the hidden ones. The name's width
// here is 50 although the stored column holds 60 characters, so the two numbers mustn't be taken
// for one another.
void DataModelTest::kindPicker()
{
    const KindList& k = kindList();
    QCOMPARE(k.index, u"b"_s);
    QCOMPARE(k.groupColumn, u"Namber"_s);
    QCOMPARE(k.shownGroup, 1);
    QCOMPARE(k.hiddenInPicker, (QStringList{u"Namber"_s, u"Kod"_s}));
    QCOMPARE(k.codeLabel, u"Код"_s);
    QCOMPARE(k.codeWidth, 3);
    QCOMPARE(k.nameLabel, u"Вид измерения"_s);
    QCOMPARE(k.nameWidth, 50);
    QCOMPARE(modelList().pickerTitle, u"Тип прибора"_s);
}

// One column description serves two views, the list and the editor, and a position of 0 means the
// column is absent from that view. The rows cover all four cases: Num is in both, Индикатор only
// in the list, Инвентарный № only in the editor, and Код СИ in neither.
void DataModelTest::instrumentViews_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("listPosition");
    QTest::addColumn<QString>("listTitle");
    QTest::addColumn<int>("listWidth");
    QTest::addColumn<int>("editorPosition");
    QTest::addColumn<QString>("editorLabel");
    QTest::newRow("Num") << u"Num"_s << 1 << u"№~п.п."_s << 4 << 1 << u"№ п.п."_s;
    // The ~ marks belong to the list title and are compared as they stand. The editor label for
    // the same column has none and is worded differently, so neither text can be derived from the
    // other.
    QTest::newRow("factory no") << u"Заводской №"_s << 6 << u"Завод-~ской~номер"_s << 6 << 16 << u"Заводской №"_s;
    QTest::newRow("inventory no") << u"Инвентарный №"_s << 0 << QString() << 0 << 17 << u"Инвентарный №"_s;
    QTest::newRow("replacement") << u"Дата замены прибора на но"_s << 0 << QString() << 0 << 13
                                 << u"Дата замены прибора на новый"_s;
    QTest::newRow("place") << u"Место уст-ки"_s << 13 << u"Место~уст-ки"_s << 8 << 6 << u"Место установки"_s;
    QTest::newRow("indicator") << u"Индикатор"_s << 14 << u"Инди-~катор"_s << 5 << 0 << QString();
    QTest::newRow("state") << u"Состояние"_s << 15 << u"Состоя~ние"_s << 7 << 19 << u"Состояние"_s;
    QTest::newRow("input signal") << u"Вид входного сигнала"_s << 0 << QString() << 0 << 8 << u"Вид входного сигнала"_s;
    QTest::newRow("code") << u"Код СИ"_s << 0 << QString() << 0 << 0 << QString();
}

void DataModelTest::instrumentViews()
{
    QFETCH(QString, column);
    QFETCH(int, listPosition);
    QFETCH(QString, listTitle);
    QFETCH(int, listWidth);
    QFETCH(int, editorPosition);
    QFETCH(QString, editorLabel);

    const auto list = instrumentListColumns();
    const auto editor = instrumentEditorColumns();
    QCOMPARE(list.size(), size_t(15));
    QCOMPARE(editor.size(), size_t(19));
    // Demands positions 1 to 15 without gaps, duplicates or disorder. The lookups below rely on
    // this when they use position minus one as an index; the editor loop does the same for 1 to
    // 19.
    for (size_t i = 0; i < list.size(); ++i)
        QCOMPARE(list[i].listPosition, static_cast<int>(i + 1));
    for (size_t i = 0; i < editor.size(); ++i)
        QCOMPARE(editor[i].editorPosition, static_cast<int>(i + 1));

    // Zero means the column isn't in the list, and subtracting one from it would give no valid
    // index. The titles and widths are therefore compared only for columns that are shown.
    if (listPosition) {
        const InstrumentColumn& c = list.at(static_cast<size_t>(listPosition - 1));
        QCOMPARE(c.field.name, column);
        QCOMPARE(c.listTitle, listTitle);
        QCOMPARE(c.listWidth, listWidth);
        // Among the listed columns in these rows, only Индикатор is expected to be drawn as a
        // check box.
        QCOMPARE(c.checkBox, column == u"Индикатор"_s);
    }
    if (editorPosition) {
        const InstrumentColumn& c = editor.at(static_cast<size_t>(editorPosition - 1));
        QCOMPARE(c.field.name, column);
        QCOMPARE(c.editorLabel, editorLabel);
    }
    // Goes through the full set of columns because the two views can't show that a column was left
    // out on purpose. For Код СИ both branches above are skipped, and this loop is where its two
    // zeros are compared.
    for (const InstrumentColumn& c : instrumentColumns())
        if (c.field.name == column) {
            QCOMPARE(c.listPosition, listPosition);
            QCOMPARE(c.editorPosition, editorPosition);
        }
}

// Supplies a main() that creates no application object, since the slots use no event loop or
// widgets. The include after it brings in the meta-object code for the class above; it is needed
// because Q_OBJECT is used in a source file, and it has to follow the class definition.
QTEST_APPLESS_MAIN(DataModelTest)
#include "tst_datamodel.moc"
