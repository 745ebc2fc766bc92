/*
 * Exercises the table layer of the engine against a real database: values go in through Table and
 * come back through Table's own reads or through a separate raw connection that sees what is
 * actually stored. Before a test function, and before each data row of one, init() builds a new
 * database holding the sample table, so keys start at 1 and the tests can state them as plain
 * numbers. The data functions feed the function of the same name with a column index, an input and
 * the outcome. Tests of refused or unmatched writes take a text snapshot of the table first and
 * compare it afterwards. The raw connection also plants rows that Table itself would not write,
 * such as names with trailing blanks.
 */
#include "platform/engine/private/sql.h"
#include "tests/engine/fixture.h"

#include <QDate>
#include <QDateTime>

using engine::Database;
using engine::Error;
using engine::FieldType;
using engine::Table;
using fixture::RawConnection;
using Row = Table::Row;

Q_DECLARE_METATYPE(Row)

namespace {

// Sample columns: 0 N, 1 НомерПП, 2 Вид-код (smallint), 3 Имя №1 (char 10), 4 Дата, 5 Время,
// 6 Флаг, 7 Большое (bigint).
enum Column
{
    // The values double as positions in a Row and in sampleSchema().fields, so the order here has
    // to follow the schema. A column added in the middle of one and not the other shifts every
    // later test value.
    N,
    Number,
    Kind,
    Name,
    Date,
    Time,
    Flag,
    Big
};

// Goes through read(), so index, order, range and filter all apply. Comparing the list of keys
// therefore checks which rows come back and in what order at the same time.
std::vector<qint64> ids(const Table& table)
{
    std::vector<qint64> result;
    engine::Reader reader = table.read();
    while (reader.next())
        result.push_back(reader.integer(N));
    return result;
}

} // namespace

// Qt Test runs the private slots in the order declared, except that init() and cleanup() wrap each
// data row, and a slot ending in _data supplies the rows of the slot it is named after.
class EngineTableTest : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the directory, which deletes its files when it
    // goes, has to stay ahead of the database and the table that use it.
    QTemporaryDir m_dir;
    QString m_file;
    Database m_database;
    std::unique_ptr<Table> m_table;
    // The snapshot reads the table by file name and not through m_table, so a range or filter set
    // on m_table does not affect it. Rows are joined by "|" and columns by ",", with NULL spelled
    // out.
    QString contents() const { return fixture::tableContents(m_file, fixture::sampleSchema().name); }

private slots:
    void initTestCase() { REQUIRE_TEST_SERVER(); }
    void init();
    void cleanup();

    void coerceAccepts_data();
    void coerceAccepts();
    void refusedValueChangesNothing_data();
    void refusedValueChangesNothing();
    void textIsCutToWidthInCharacters();
    void insertReturnsTheAutoIncValue();
    void insertRowsWritesEachAsInsertWould();
    void order_data();
    void order();
    void rangeRestrictsReadsAndFillsInserts();
    void recordFilterIsConsultedOnlyWhileSwitchedOn();
    void readerCutsTrailingBlanksOfOldFiles();
    void updateMatchingComparesNullSafely();
    void rowChangedByAnotherConnectionIsNotMatched();
    void oldTrailingBlanksAndEmptyTextStillMatch();
    void removeMatchingRemovesOneOfTwoEqualRows();
    void updateWithoutDifferenceReportsWhetherTheRowIsThere();
    void storedFormReadableByOtherTools_data();
    void storedFormReadableByOtherTools();
};

void EngineTableTest::init()
{
    // The name comes from the test function alone, so all data rows of one function share it. The
    // file left by the previous row has to be removed, or the next row would not start from an
    // empty table.
    m_file =
        testlocation::fresh(m_dir.path(), QStringLiteral("%1.adb").arg(QLatin1String(QTest::currentTestFunction())));
    QFile::remove(m_file);
    m_database = Database::create(m_file);
    m_database.createTable(fixture::sampleSchema());
    m_table = std::make_unique<Table>(m_database, fixture::sampleSchema().name);
}

void EngineTableTest::cleanup()
{
    // The table was built on m_database, so it is released before the database closes.
    m_table.reset();
    m_database.close();
}

void EngineTableTest::coerceAccepts_data()
{
    // An empty QVariant in "expected" stands for null. Integer columns expect a 64-bit value
    // whatever the width of the column.
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    const QDate leapDay(2024, 2, 29);
    // Twelve letters go into a column of ten, so the last two are dropped without an error. Text
    // that is too long is cut, while numbers out of range are refused.
    QTest::newRow("char cut to width") << int(Name) << QVariant(QStringLiteral("АБВГДЕЁЖЗИЙК"))
                                       << QVariant(QStringLiteral("АБВГДЕЁЖЗИ"));
    QTest::newRow("char trailing blanks")
        << int(Name) << QVariant(QStringLiteral("Ток  ")) << QVariant(QStringLiteral("Ток"));
    // The cut comes before the trimming. The first ten characters are "Тип  А" and four blanks,
    // which then fall away; trimming first would leave those blanks at the end. The two blanks
    // inside the text stay.
    QTest::newRow("char blanks before the cut")
        << int(Name) << QVariant(QStringLiteral("Тип  А    Б")) << QVariant(QStringLiteral("Тип  А"));
    QTest::newRow("char leading blanks kept")
        << int(Name) << QVariant(QStringLiteral("  ДТ")) << QVariant(QStringLiteral("  ДТ"));
    // Text with nothing left after trimming becomes null, so a Char column has a single form for
    // "no value".
    QTest::newRow("char only blanks") << int(Name) << QVariant(QStringLiteral("   ")) << QVariant();
    QTest::newRow("char from a number") << int(Name) << QVariant(12) << QVariant(QStringLiteral("12"));
    QTest::newRow("integer text") << int(Number) << QVariant(QStringLiteral(" 42 ")) << QVariant(42LL);
    QTest::newRow("integer negative") << int(Number) << QVariant(QStringLiteral("-7")) << QVariant(-7LL);
    // A double is taken when it has no fraction: 5.0 passes here, and 2.5 is among the refused
    // values.
    QTest::newRow("integer whole double") << int(Number) << QVariant(5.0) << QVariant(5LL);
    // The last value that fits 32 bits; 2147483648 is in the refused list. The smallint row below
    // does the same with -32768 against -32769.
    QTest::newRow("integer maximum") << int(Number) << QVariant(2147483647) << QVariant(2147483647LL);
    QTest::newRow("integer empty text") << int(Number) << QVariant(QString()) << QVariant();
    QTest::newRow("smallint minimum") << int(Kind) << QVariant(QStringLiteral("-32768")) << QVariant(-32768LL);
    QTest::newRow("bigint beyond 32 bits")
        << int(Big) << QVariant(QStringLiteral("9000000000")) << QVariant(9000000000LL);
    QTest::newRow("date iso") << int(Date) << QVariant(QStringLiteral("2024-02-29")) << QVariant(leapDay);
    QTest::newRow("date as typed in Russian")
        << int(Date) << QVariant(QStringLiteral("29.02.2024")) << QVariant(leapDay);
    // The time of day is dropped, not rounded: one minute before midnight still gives the same
    // day.
    QTest::newRow("date from date-time") << int(Date) << QVariant(QDateTime(leapDay, QTime(23, 59)))
                                         << QVariant(leapDay);
    QTest::newRow("date empty text") << int(Date) << QVariant(QStringLiteral(" ")) << QVariant();
    QTest::newRow("date-time text") << int(Time) << QVariant(QStringLiteral("2024-03-01 07:05:09"))
                                    << QVariant(QDateTime(QDate(2024, 3, 1), QTime(7, 5, 9)));
    QTest::newRow("date-time to the second") << int(Time) << QVariant(QDateTime(leapDay, QTime(1, 2, 3, 456)))
                                             << QVariant(QDateTime(leapDay, QTime(1, 2, 3)));
    // A bare date becomes midnight at the start of that day.
    QTest::newRow("date-time from date") << int(Time) << QVariant(leapDay) << QVariant(QDateTime(leapDay, QTime(0, 0)));
    // A Flag takes these two words and the numbers 1 and 0. Being non-zero is not enough, as 2 is
    // refused, and so is "yes".
    QTest::newRow("boolean True") << int(Flag) << QVariant(QStringLiteral("True")) << QVariant(true);
    QTest::newRow("boolean False") << int(Flag) << QVariant(QStringLiteral("False")) << QVariant(false);
    QTest::newRow("boolean 1") << int(Flag) << QVariant(1) << QVariant(true);
    QTest::newRow("boolean 0") << int(Flag) << QVariant(0) << QVariant(false);
    QTest::newRow("null") << int(Number) << QVariant() << QVariant();
}

void EngineTableTest::coerceAccepts()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    const QVariant coerced = m_table->coerce(field, value);
    QCOMPARE(coerced, expected);

    // What coerce promises is what a write stores and a read gives back.
    Row row(fixture::sampleSchema().fields.size());
    // The raw value goes in, not the coerced one, so insert() has to do the same conversion itself
    // for the comparison below to hold.
    row[std::size_t(field)] = value;
    m_table->insert(row);
    const std::vector<Row> rows = m_table->rows();
    // Exactly one row, because init() rebuilt the table for this data row.
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0][std::size_t(field)], expected);
}

void EngineTableTest::refusedValueChangesNothing_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text in integer") << int(Number) << QVariant(QStringLiteral("abc"));
    QTest::newRow("fraction in integer") << int(Number) << QVariant(2.5);
    QTest::newRow("integer beyond 32 bits") << int(Number) << QVariant(2147483648LL);
    QTest::newRow("smallint above range") << int(Kind) << QVariant(40000);
    QTest::newRow("smallint below range") << int(Kind) << QVariant(QStringLiteral("-32769"));
    QTest::newRow("date in integer") << int(Number) << QVariant(QDate(2024, 1, 1));
    QTest::newRow("malformed date") << int(Date) << QVariant(QStringLiteral("2024-13-01"));
    // The text has the accepted day.month.year shape, but February has no 30th: the calendar is
    // checked as well as the pattern.
    QTest::newRow("impossible date") << int(Date) << QVariant(QStringLiteral("30.02.2023"));
    QTest::newRow("words for a date") << int(Date) << QVariant(QStringLiteral("вчера"));
    // A number is not read as year, month and day digits run together.
    QTest::newRow("number for a date") << int(Date) << QVariant(20240101);
    QTest::newRow("impossible time") << int(Time) << QVariant(QStringLiteral("2024-03-01 25:00:00"));
    QTest::newRow("boolean 2") << int(Flag) << QVariant(2);
    QTest::newRow("boolean word") << int(Flag) << QVariant(QStringLiteral("yes"));
}

void EngineTableTest::refusedValueChangesNothing()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    const Row existing{{}, 1, 2, QStringLiteral("Ток"), QDate(2020, 5, 1), {}, false, 3};
    m_table->insert(existing);
    // Read back rather than reused, so that it carries the assigned key and can serve as the
    // before-values of an update.
    const Row before = m_table->rows().at(0);
    const QString stored = contents();
    const QString column = fixture::sampleSchema().fields[std::size_t(field)].name;

    // The copy keeps the key of the stored row. An insert that let the bad value through would
    // meet a taken key, yet the message below must still be about the column and its value.
    Row changed = before;
    changed[std::size_t(field)] = value;
    // Five ways a value can enter, each expected to throw. The batch puts a good row ahead of the
    // bad one, so a batch that wrote rows as it went would leave one behind. The removal must
    // throw too, not merely report that no row matched.
    const std::vector<std::function<void()>> writes{
        [&] { m_table->coerce(field, value); },
        [&] { m_table->insert(changed); },
        [&] {
            std::vector<Row> rows{existing, changed};
            m_table->insertRows(rows);
        },
        [&] { m_table->updateMatching(before, changed); },
        [&] { m_table->removeMatching(changed); },
    };
    for (const auto& write : writes) {
        try {
            write();
            // QFAIL ends the test function here, so one accepted value stops the remaining writes.
            QFAIL("accepted");
        } catch (const Error& error) {
            // The message has to give the column in double quotes, the table name and the value as
            // QVariant prints it, for instance 2.5 or 2024-01-01, so that a user can find the
            // offending cell.
            QVERIFY2(error.message().contains(QLatin1Char('"') + column + QLatin1Char('"')) &&
                         error.message().contains(fixture::sampleSchema().name) &&
                         error.message().contains(value.toString()),
                     qPrintable(error.message()));
        }
    }
    // Checked once after all five attempts: a trace left by one of them is enough to make the
    // texts differ.
    QCOMPARE(contents(), stored);
}

// More rows than one statement takes, text shared between rows and not, keys assigned and one
// given: each row arrives as insert() writes it, in order, and the numbering goes on past the
// given key.
void EngineTableTest::insertRowsWritesEachAsInsertWould()
{
    const QString shared = QStringLiteral("Манометр");
    const QDateTime moment(QDate(2024, 3, 1), QTime(7, 5, 9, 500));
    std::vector<Row> rows;
    for (int i = 0; i < 150; ++i) {
        // Each row lists seven of the eight columns. The missing last one, Big, is read back as
        // null further down, so a short row is filled up with nulls.
        rows.push_back({i == 70 ? QVariant(1000) : QVariant(),
                        i,
                        {},
                        i % 3 ? shared : QString::number(i),
                        QDate(2020, 1, 1).addDays(i),
                        moment,
                        i % 2 == 0});
    }
    m_table->insertRows(rows);
    const std::vector<Row> stored = m_table->rows();
    QCOMPARE(stored.size(), rows.size());
    for (int i = 0; i < 150; ++i) {
        const Row& row = stored[std::size_t(i)];
        // Rows 0 to 69 get keys 1 to 70, row 70 brings its own 1000, and row 149 ends at 1000 + 79
        // = 1079.
        QCOMPARE(row[N].toLongLong(), i < 70 ? i + 1 : 1000 + (i - 70));
        QCOMPARE(row[Number].toInt(), i);
        QCOMPARE(row[Name].toString(), i % 3 ? QStringLiteral("Манометр") : QString::number(i));
        QCOMPARE(row[Date].toDate(), QDate(2020, 1, 1).addDays(i));
        // The moment written had 9.5 seconds; the half is dropped and does not round up to 10.
        QCOMPARE(row[Time].toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(7, 5, 9)));
        QCOMPARE(row[Flag].toBool(), i % 2 == 0);
        QVERIFY(row[Big].isNull());
    }
    // The last key of the batch was 1079, so a single insert afterwards must continue with 1080.
    QCOMPARE(m_table->insert({{}, 150}), qint64(1080));
}

void EngineTableTest::textIsCutToWidthInCharacters()
{
    // Ten Cyrillic letters are twenty bytes: the width counts characters.
    m_table->insert({{}, {}, {}, QString(25, QChar(0x0416))});
    RawConnection raw(m_file);
    // length() of a text counts characters, so the bytes need another expression: octet_length on
    // the server, and a cast to BLOB in a file, where length() then counts bytes.
    const QString bytes = testlocation::onServer() ? QStringLiteral("octet_length(\"Имя №1\")")
                                                   : QStringLiteral("length(CAST(\"Имя №1\" AS BLOB))");
    // Twenty-five letters went in. Ten are kept, at two bytes each in UTF-8, which gives "10/20".
    QCOMPARE(raw.text(QStringLiteral("SELECT length(\"Имя №1\") || '/' || %1 FROM \"Учёт (тест)\"").arg(bytes)),
             QStringLiteral("10/20"));
    // A character outside the basic plane is one character, never split in half.
    const QString wide = QString(9, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("yz");
    // The emoji takes two QChars, so the ten characters kept are nine x and the emoji, 9 + 2 = 11
    // QChars. Cutting at ten QChars would leave half of the pair.
    QCOMPARE(m_table->coerce(Name, wide).toString(), wide.left(11));
}

void EngineTableTest::insertReturnsTheAutoIncValue()
{
    // An empty row is allowed: every column is null and the key is assigned.
    QCOMPARE(m_table->insert({}), 1);
    // A given key is used as it is and moves the numbering on, so the next insert without a key
    // gets 11 and not 2.
    QCOMPARE(m_table->insert({QVariant(10), 5}), 10);
    QCOMPARE(m_table->insert({QVariant(), 6}), 11);
    QCOMPARE(ids(*m_table), (std::vector<qint64>{1, 10, 11}));
    // Taken before the clash, to show that the refused insert leaves the three rows as they were.
    const QString stored = contents();
    try {
        m_table->insert({QVariant(10), 7});
        QFAIL("a taken key was accepted");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(QStringLiteral("ключа")) && error.message().contains(m_table->name()),
                 qPrintable(error.message()));
    }
    QCOMPARE(contents(), stored);
}

void EngineTableTest::order_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<std::vector<qint64>>("expected");
    QTest::newRow("natural") << QString() << QString() << std::vector<qint64>{1, 2, 3, 4, 5};
    // The rows are those inserted in order(). By number they are 1 (rows 2 and 4), 2 (row 3) and 3
    // (rows 1 and 5); equal numbers fall back to the key.
    QTest::newRow("index on one column") << QStringLiteral("a") << QString() << std::vector<qint64>{2, 4, 3, 1, 5};
    // Name first, then number: rows 3 and 4 are both "а", and row 4 comes first because its number
    // is 1 against 2. Rows 1 and 5 are equal in both, so the key decides.
    QTest::newRow("index on two columns") << QStringLiteral("B") << QString() << std::vector<qint64>{4, 3, 1, 5, 2};
    // Sorting needs no index on the column, and its name is found regardless of case. Without the
    // number as second column, rows 3 and 4 now stand in key order, unlike in the row above.
    QTest::newRow("any column") << QString() << QStringLiteral("имя №1") << std::vector<qint64>{3, 4, 1, 5, 2};
    // Nulls come first, rows 2 and 5 by key, followed by the dates of 2020, 2021 and 2022.
    QTest::newRow("column with nulls") << QString() << QStringLiteral("Дата \"изг\"")
                                       << std::vector<qint64>{2, 5, 4, 1, 3};
}

void EngineTableTest::order()
{
    QFETCH(QString, index);
    QFETCH(QString, orderBy);
    QFETCH(std::vector<qint64>, expected);
    const int numbers[] = {3, 1, 2, 1, 3};
    const char* names[] = {"б", "в", "а", "а", "б"};
    const QVariant dates[] = {QDate(2021, 1, 1), {}, QDate(2022, 1, 1), QDate(2020, 1, 1), {}};
    // The names are UTF-8 byte strings, so they are decoded explicitly before they become
    // variants.
    for (int i = 0; i < 5; ++i)
        m_table->insert({{}, numbers[i], {}, QString::fromUtf8(names[i]), dates[i]});
    m_table->setIndex(index);
    m_table->setOrderBy(orderBy);
    QCOMPARE(ids(*m_table), expected);
    // An index can also be given on construction. Only the number of rows is checked here, the
    // order having been checked above.
    QCOMPARE(Table(m_database, fixture::sampleSchema().name, index).rows().size(), std::size_t(5));
}

void EngineTableTest::rangeRestrictsReadsAndFillsInserts()
{
    // The four rows get keys 1 to 4, and number 1 falls on keys 1 and 3.
    for (int number : {1, 2, 1, 3})
        m_table->insert({{}, number, {}, QStringLiteral("Узел %1").arg(number)});
    // The range value is coerced like a written one, so the text "1" matches the integer 1. The
    // column name is found although its case differs.
    m_table->setRange(QStringLiteral("номерпп"), QStringLiteral("1"));
    QCOMPARE(m_table->recordCount(), 2);
    QCOMPARE(ids(*m_table), (std::vector<qint64>{1, 3}));

    // The 99 is overridden by the range value 1. Otherwise the new row would vanish from the very
    // view it was added through.
    const qint64 added = m_table->insert({{}, 99, {}, QStringLiteral("Новый")});
    QCOMPARE(ids(*m_table), (std::vector<qint64>{1, 3, added}));
    QCOMPARE(m_table->rows().back()[Number], QVariant(1LL));

    // A text range matches a stored value with trailing blanks left by an old file.
    RawConnection(m_file).exec(QStringLiteral("INSERT INTO \"Учёт (тест)\" (\"Имя №1\") VALUES ('Узел 2   ')"));
    // A new range replaces the old one instead of narrowing it: row 2 has number 2 and would fail
    // the earlier range. The raw row took the key after "added".
    m_table->setRange(QStringLiteral("Имя №1"), QStringLiteral("Узел 2"));
    QCOMPARE(ids(*m_table), (std::vector<qint64>{2, added + 1}));
    // A null range value is accepted. Every row here has a name, so none is in the range.
    m_table->setRange(QStringLiteral("Имя №1"), QVariant());
    QCOMPARE(m_table->recordCount(), 0);
    m_table->clearRange();
    // Four rows at first, one inserted through the range and one raw: six in all.
    QCOMPARE(m_table->recordCount(), 6);
    // The value is checked when the range is set, not at the first read.
    QVERIFY_THROWS_EXCEPTION(Error, m_table->setRange(QStringLiteral("НомерПП"), QStringLiteral("один")));
}

void EngineTableTest::recordFilterIsConsultedOnlyWhileSwitchedOn()
{
    for (int i = 0; i < 6; ++i)
        m_table->insert({});
    int consulted = 0;
    // Setting a filter does not switch it on. The counter shows whether reads call it at all,
    // which the rows alone could not prove.
    m_table->setRecordFilter([&](const engine::Reader& reader) {
        ++consulted;
        return reader.integer(N) % 2 == 0;
    });
    QCOMPARE(ids(*m_table), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(consulted, 0);
    m_table->setFiltered(true);
    QCOMPARE(ids(*m_table), (std::vector<qint64>{2, 4, 6}));
    QCOMPARE(m_table->rows().size(), std::size_t(3));
    // The filter passes three rows, but recordCount() still gives six: unlike a range, a filter
    // does not change the count.
    QCOMPARE(m_table->recordCount(), 6);
    // Switching off brings every row back without removing the filter function.
    m_table->setFiltered(false);
    QCOMPARE(ids(*m_table), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
}

void EngineTableTest::readerCutsTrailingBlanksOfOldFiles()
{
    // Written past Table, since its own writes would trim these names. The column name contains
    // quotes, which SQL needs doubled inside a quoted identifier.
    RawConnection(m_file).exec(QStringLiteral("INSERT INTO \"Учёт (тест)\" (\"НомерПП\", \"Имя №1\", \"Дата "
                                              "\"\"изг\"\"\") VALUES (4, 'Ток   ', '2001-02-03'),"
                                              "(NULL, '   ', NULL)"));
    engine::Reader reader = m_table->read();
    QCOMPARE(reader.fieldCount(), 8);
    QVERIFY(reader.next());
    QCOMPARE(reader.rowId(), 1);
    // The blanks are cut in the raw UTF-8 access as well as in value(), so both ways of reading
    // agree.
    QCOMPARE(QString::fromUtf8(reader.utf8(Name)), QStringLiteral("Ток"));
    QCOMPARE(reader.value(Name), QVariant(QStringLiteral("Ток")));
    QCOMPARE(reader.integer(Number), 4);
    QCOMPARE(reader.value(Number), QVariant(4LL));
    QCOMPARE(reader.value(Date), QVariant(QDate(2001, 2, 3)));
    QCOMPARE(reader.utf8(Date), QByteArrayView("2001-02-03"));
    QVERIFY(reader.next());
    QVERIFY(reader.isNull(Number));
    // The stored text is three blanks, not NULL, yet the reader reports it as null, just as
    // coerce() treats blank text.
    QVERIFY(reader.isNull(Name));
    QCOMPARE(reader.value(Name), QVariant());
    QCOMPARE(reader.value(Date), QVariant());
    // Reading past the end may be repeated and keeps returning false.
    QVERIFY(!reader.next());
    QVERIFY(!reader.next());
}

void EngineTableTest::updateMatchingComparesNullSafely()
{
    // Nearly all columns are null. In SQL a comparison "= NULL" is never true, so a match built
    // that way would not find this row.
    m_table->insert({{}, 1, {}, {}, {}, {}, {}, {}});
    m_table->insert({{}, 1, 5, QStringLiteral("Ток"), QDate(2020, 1, 2), {}, true, {}});
    const std::vector<Row> rows = m_table->rows();

    Row after = rows[0];
    after[Name] = QStringLiteral("Давление");
    // After-values may be in typed form: this text is coerced and stored as 3 April 2021.
    after[Date] = QStringLiteral("03.04.2021");
    QVERIFY(m_table->updateMatching(rows[0], after));
    const std::vector<Row> updated = m_table->rows();
    QCOMPARE(updated[0][Name], QVariant(QStringLiteral("Давление")));
    QCOMPARE(updated[0][Date], QVariant(QDate(2021, 4, 3)));
    QCOMPARE(updated[0][Kind], QVariant());
    // The second row has the same number 1, so an update that matched too loosely would show here.
    QCOMPARE(updated[1], rows[1]);

    // The same before-values no longer describe any row.
    QVERIFY(!m_table->updateMatching(rows[0], after));
    QVERIFY(!m_table->removeMatching(rows[0]));
    // With the current values the removal succeeds, and only key 2 remains.
    QVERIFY(m_table->removeMatching(updated[0]));
    QCOMPARE(ids(*m_table), (std::vector<qint64>{2}));
}

void EngineTableTest::rowChangedByAnotherConnectionIsNotMatched()
{
    m_table->insert({{}, 1, {}, QStringLiteral("Ток")});
    const Row before = m_table->rows().at(0);
    // The key stays the same and only the name changes, a column the update below does not touch.
    // The match must still fail, because all before-values count and not just the key or the
    // edited column.
    RawConnection(m_file).exec(QStringLiteral("UPDATE \"Учёт (тест)\" SET \"Имя №1\" = 'Напряжение'"));
    const QString stored = contents();
    Row after = before;
    after[Number] = 2;
    QVERIFY(!m_table->updateMatching(before, after));
    QVERIFY(!m_table->removeMatching(before));
    QCOMPARE(contents(), stored);
}

void EngineTableTest::oldTrailingBlanksAndEmptyTextStillMatch()
{
    RawConnection(m_file).exec(
        QStringLiteral("INSERT INTO \"Учёт (тест)\" (\"НомерПП\", \"Имя №1\") VALUES (1, 'Ток    '), (2, '')"));
    const std::vector<Row> rows = m_table->rows();
    // The stored empty text reads as null, so the before-values hold null where the table holds
    // ''. The match has to accept the two as equal, and "Ток" as equal to "Ток" with blanks.
    QCOMPARE(rows[1][Name], QVariant());
    for (const Row& before : rows) {
        Row after = before;
        after[Number] = before[Number].toLongLong() * 10;
        QVERIFY(m_table->updateMatching(before, after));
    }
    // The numbers became 10 and 20, while the blanks and the empty text are still there: an update
    // writes the differing columns and leaves the others untouched.
    QCOMPARE(contents(), QStringLiteral("1,10,NULL,'Ток    ',NULL,NULL,NULL,NULL|2,20,NULL,'',NULL,NULL,NULL,NULL"));
}

void EngineTableTest::removeMatchingRemovesOneOfTwoEqualRows()
{
    // A list without an AutoInc key may hold two identical rows; one removal takes one.
    m_database.createTable(
        {QStringLiteral("Marki"),
         {{QStringLiteral("НомерПП"), FieldType::Integer, 0}, {QStringLiteral("Марка"), FieldType::Char, 30}},
         {}});
    // The table was created as "Marki"; its name is found regardless of case.
    Table list(m_database, QStringLiteral("marki"));
    list.insert({1, QStringLiteral("Метран")});
    list.insert({1, QStringLiteral("Метран")});
    list.insert({2, QStringLiteral("Сапфир")});
    // Before-values are trimmed like written ones, so the two trailing blanks do not prevent the
    // match.
    QVERIFY(list.removeMatching({1, QStringLiteral("Метран  ")}));
    // Unlike insert(), matching does not fill up a short row with nulls: it throws, so a missing
    // value cannot be taken for a null one.
    QVERIFY_THROWS_EXCEPTION(Error, list.removeMatching({1}));
    QCOMPARE(list.recordCount(), 2);
    // This changes the one remaining copy, and the removal after it finds no "Метран" left.
    QVERIFY(list.updateMatching({1, QStringLiteral("Метран")}, {1, QStringLiteral("Метран-100")}));
    QVERIFY(!list.removeMatching({1, QStringLiteral("Метран")}));
    QCOMPARE(fixture::tableContents(m_file, QStringLiteral("Marki")), QStringLiteral("1,'Метран-100'|2,'Сапфир'"));
}

void EngineTableTest::updateWithoutDifferenceReportsWhetherTheRowIsThere()
{
    m_table->insert({{}, 1, {}, QStringLiteral("Ток")});
    const Row row = m_table->rows().at(0);
    const QString stored = contents();
    // With nothing to change, the result still says whether the row exists: true here with the
    // table unaltered, and false below once the row has been removed.
    QVERIFY(m_table->updateMatching(row, row));
    QCOMPARE(contents(), stored);
    QVERIFY(m_table->removeMatching(row));
    QVERIFY(!m_table->updateMatching(row, row));
}

void EngineTableTest::storedFormReadableByOtherTools_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("stored"); // the bytes another program reads from the file
    QTest::addColumn<QVariant>("readBack");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QDate leapDay(2024, 2, 29);
    QTest::newRow("Cyrillic") << int(Name) << QVariant(QStringLiteral("Ёжик №5 ъ"))
                              << QStringLiteral("Ёжик №5 ъ").toUtf8() << QVariant(QStringLiteral("Ёжик №5 ъ"));
    QTest::newRow("emoji") << int(Name) << QVariant(QStringLiteral("Ток ") + emoji)
                           << QByteArray("\xD0\xA2\xD0\xBE\xD0\xBA \xF0\x9F\x98\x80")
                           << QVariant(QStringLiteral("Ток ") + emoji);
    // A lone surrogate has no UTF-8 form: it is stored as "?", and the file stays valid UTF-8.
    QTest::newRow("lone high surrogate") << int(Name) << QVariant(QStringLiteral("А") + QChar(0xD83D) + u'B')
                                         << QByteArray("\xD0\x90?B") << QVariant(QStringLiteral("А?B"));
    QTest::newRow("lone low surrogate at the end") << int(Name) << QVariant(QStringLiteral("x") + QChar(0xDE00))
                                                   << QByteArray("x?") << QVariant(QStringLiteral("x?"));
    // The year is padded to four digits, so stored dates sort as text in calendar order.
    QTest::newRow("date year 1") << int(Date) << QVariant(QDate(1, 1, 1)) << QByteArray("0001-01-01")
                                 << QVariant(QDate(1, 1, 1));
    QTest::newRow("date year 9999") << int(Date) << QVariant(QDate(9999, 12, 31)) << QByteArray("9999-12-31")
                                    << QVariant(QDate(9999, 12, 31));
    QTest::newRow("date leap day typed") << int(Date) << QVariant(QStringLiteral("29.02.2024"))
                                         << QByteArray("2024-02-29") << QVariant(leapDay);
    // The fraction .999 is cut, so 58 seconds do not become 59.
    QTest::newRow("date-time with seconds")
        << int(Time) << QVariant(QDateTime(leapDay, QTime(23, 59, 58, 999))) << QByteArray("2024-02-29 23:59:58")
        << QVariant(QDateTime(leapDay, QTime(23, 59, 58)));
    QTest::newRow("date-time year 1") << int(Time) << QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0, 1)))
                                      << QByteArray("0001-01-01 00:00:01")
                                      << QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0, 1)));
    QTest::newRow("date-time year 9999") << int(Time) << QVariant(QStringLiteral("31.12.9999 23:59:59"))
                                         << QByteArray("9999-12-31 23:59:59")
                                         << QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    QTest::newRow("date-time from a date")
        << int(Time) << QVariant(QDate(2000, 2, 29)) << QByteArray("2000-02-29 00:00:00")
        << QVariant(QDateTime(QDate(2000, 2, 29), QTime(0, 0)));
}

void EngineTableTest::storedFormReadableByOtherTools()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, readBack);
    const std::size_t f = std::size_t(field);
    const QString column = fixture::sampleSchema().fields[f].name;

    // Written once by an insert and once by an update of an empty row: both bind the same bytes.
    Row inserted(fixture::sampleSchema().fields.size());
    inserted[f] = value;
    m_table->insert(inserted);
    const qint64 second = m_table->insert({});
    // The second row in key order, with every column but the key null, which makes the update
    // below depend on nulls matching nulls.
    const Row empty = m_table->rows().at(1);
    Row updated = empty;
    updated[f] = value;
    QVERIFY(m_table->updateMatching(empty, updated));

    RawConnection raw(m_file);
    // A server keeps its own types: what other programs read there is its text of the value.
    const QString expected = testlocation::onServer()
                                 ? QString::fromUtf8(stored)
                                 : QStringLiteral("text:") + QString::fromLatin1(stored.toHex().toUpper());
    const QString query = testlocation::onServer()
                              ? QStringLiteral("SELECT %1::text FROM \"Учёт (тест)\" WHERE \"N\" = %2")
                              : QStringLiteral("SELECT typeof(%1) || ':' || hex(%1) FROM \"Учёт (тест)\" WHERE N = %2");
    // The column name is quoted because sample names hold blanks and even quotes. Key 1 is the
    // inserted row, "second" the updated one.
    for (const qint64 id : {qint64(1), second})
        QCOMPARE(raw.text(query.arg(engine::sql::quote(column)).arg(id)), expected);

    const std::vector<Row> rows = m_table->rows();
    QCOMPARE(rows.size(), std::size_t(2));
    for (const Row& row : rows) {
        QCOMPARE(row[f], readBack);
        // The value read back finds its row again: reading and writing agree on the form.
        QVERIFY(m_table->removeMatching(row));
    }
}

// Starts without a GUI, so no display is needed. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(EngineTableTest)
#include "tst_engine_table.moc"
