/*
 * Checks the sheet import at two levels: the conversion of one cell for one field, and whole xlsx
 * workbooks read into a working copy. The workbooks are built as raw sheet XML in a temporary
 * folder, and the register comes from a memory provider. initTestCase prepares one shared workbook
 * and mapping; the importing tests get a new working copy from openCopy, run the import and
 * compare rows, counts, undo state or the log. The process's current folder is shared state,
 * because the log is asked for by a relative name. A test that moves the current folder has to put
 * it back for those after it.
 */
#include "tests/office/workbookfiles.h"

#include "platform/office/error.h"
#include "platform/office/importmapping.h"
#include "platform/office/private/importvalue.h"
#include "platform/office/sheetimport.h"
#include "platform/office/workbook.h"

#include "platform/dataset/workingcopy.h"
#include "tests/widgets/memoryprovider.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using engine::FieldType;
using office::ImportedValue;
using office::SheetCell;
using Kind = SheetCell::Kind;
using Status = ImportedValue::Status;

// QTest data columns need their types known to the meta-type system, and the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(office::SheetCell)
Q_DECLARE_METATYPE(dataset::FieldDef)

namespace {

SheetCell text(const QString& t)
{
    return {Kind::Text, t, 0, {}};
}
SheetCell number(double n)
{
    return {Kind::Number, {}, n, {}};
}
// The time decides the kind: midnight, also the default, gives Date, and 8:30 gives DateTime. A
// DateTime cell at exactly midnight cannot be made with this helper.
SheetCell date(QDate d, QTime t = {0, 0})
{
    return {t == QTime(0, 0) ? Kind::Date : Kind::DateTime, {}, 0, QDateTime(d, t)};
}

// The text sits in the cell itself, so the workbook needs no shared strings for it. The value goes
// into the XML unescaped: callers must not pass markup characters such as < or &.
QByteArray inlineCell(const QByteArray& reference, const QString& value)
{
    return R"(<c r=")" + reference + R"(" t="inlineStr"><is><t>)" + value.toUtf8() + "</t></is></c>";
}

// Наименование char(10), Кол integer, Дата date, Флаг boolean, Класс char(5).
dataset::DataPacket registerPacket()
{
    dataset::DataPacket packet;
    // The order matters: tests read values by these positions, 0 for the name up to 4 for the
    // class. The width of 10 is what makes the long name in the workbook get cut.
    packet.fields = {{u"Наименование"_s, FieldType::Char, 10},
                     {u"Кол"_s, FieldType::Integer},
                     {u"Дата"_s, FieldType::Date},
                     {u"Флаг"_s, FieldType::Boolean},
                     {u"Класс"_s, FieldType::Char, 5}};
    // Two rows, so that imported ones can be seen to land between them.
    packet.rows = {{u"первая"_s, qint64(1), QVariant(), QVariant(), QVariant()},
                   {u"вторая"_s, qint64(2), QVariant(), QVariant(), QVariant()}};
    return packet;
}

// Lists the first column in the copy's own row order, so one comparison checks both which rows are
// there and where they stand.
QStringList names(const dataset::WorkingCopy& copy)
{
    QStringList result;
    for (int row = 0; row < copy.recordCount(); ++row)
        result << copy.value(row, 0).toString();
    return result;
}

} // namespace

class TestSheetImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_book;
    MemoryProvider m_provider;
    // Declared after the provider it points to, so it is destroyed before it.
    std::unique_ptr<dataset::WorkingCopy> m_copy;
    office::ImportMapping m_mapping;

    // Gives a copy with no changes on a fresh packet. The reference holds until the next call,
    // which replaces the copy.
    dataset::WorkingCopy& openCopy()
    {
        m_provider.packet = registerPacket();
        m_copy = std::make_unique<dataset::WorkingCopy>();
        m_copy->setProvider(&m_provider);
        m_copy->open();
        // Makes "вторая" the current row; the import inserts before it, that is, after "первая".
        m_copy->setCurrentRow(1);
        return *m_copy;
    }

private slots:
    void initTestCase()
    {
        // Has to come before any import: the relative "error.log" is resolved against this folder,
        // and the tests expect to find it here.
        QVERIFY(QDir::setCurrent(m_folder.path()));
        SheetParts parts;
        // One case per row: 1 titles, 2 good values, 3 a name too long plus words for empty and
        // false, 4 a fraction for the integer column, 5 a day that does not exist, 6 a formula
        // with no stored value, 7 text only in the unmapped column H, 8 a row past the mapped
        // range. C2 carries a style, which is what lets its number be read as a date.
        parts.sheetData =
            "<row r=\"1\">" + inlineCell("A1", u"Наименование"_s) + inlineCell("B1", u"Кол"_s) + "</row>" +
            "<row r=\"2\">" + inlineCell("A2", u"Манометр"_s) +
            R"(<c r="B2"><v>3</v></c><c r="C2" s="1"><v>43538</v></c>)" + inlineCell("D2", u"True"_s) +
            R"(<c r="E2"><v>0.5</v></c></row>)" + "<row r=\"3\">" + inlineCell("A3", u"Очень длинное наименование"_s) +
            inlineCell("B3", u"Null"_s) + inlineCell("C3", u"01.02.2020"_s) + inlineCell("D3", u"False"_s) +
            inlineCell("E3", u"1,5"_s) + "</row>" + "<row r=\"4\">" + inlineCell("A4", u"Дробь"_s) +
            R"(<c r="B4"><v>2.5</v></c></row>)" + "<row r=\"5\">" + inlineCell("A5", u"Дата"_s) +
            inlineCell("C5", u"31.02.2020"_s) + "</row>" + "<row r=\"6\">" + inlineCell("A6", u"Формула"_s) +
            R"(<c r="B6"><f>1/0</f></c></row>)" + "<row r=\"7\">" + inlineCell("H7", u"вне столбцов"_s) + "</row>" +
            "<row r=\"8\">" + inlineCell("A8", u"За пределом"_s) + "</row>";
        m_book = m_folder.filePath(u"журнал.xlsx"_s);
        writeZip(m_book, workbookParts(parts));
        // Sheet rows count from 1 and both ends are included: 2 skips the titles, 7 leaves out row
        // 8. The column indexes below count from 0, so 0 is A.
        m_mapping.firstRow = 2;
        m_mapping.lastRow = 7;
        m_mapping.columns = {{u"Наименование"_s, 0}, {u"Кол"_s, 1}, {u"Дата"_s, 2}, {u"Флаг"_s, 3}, {u"Класс"_s, 4}};
    }

    void convertsForTheColumn_data()
    {
        QTest::addColumn<SheetCell>("cell");
        QTest::addColumn<dataset::FieldDef>("field");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("value");
        const dataset::FieldDef name{u"Имя"_s, FieldType::Char, 150};
        const dataset::FieldDef small{u"Год"_s, FieldType::SmallInt};
        const dataset::FieldDef day{u"Дата"_s, FieldType::Date};
        const dataset::FieldDef flag{u"Флаг"_s, FieldType::Boolean};
        // The status travels as int, so the enum itself needs no meta-type declaration.
        const auto taken = int(Status::Taken);
        const auto refused = int(Status::Refused);
        QTest::newRow("True is logical") << text(u" True"_s) << flag << taken << QVariant(true);
        QTest::newRow("false is logical") << text(u"false"_s) << flag << taken << QVariant(false);
        QTest::newRow("True stays a word in text") << text(u"True"_s) << name << taken << QVariant(u"True"_s);
        // The word Null gives an empty value that counts as taken, not as refused.
        QTest::newRow("Null is empty") << text(u"Null"_s) << small << taken << QVariant();
        QTest::newRow("decimal comma in text") << number(0.5) << name << taken << QVariant(u"0,5"_s);
        QTest::newRow("whole number in text") << number(12) << name << taken << QVariant(u"12"_s);
        QTest::newRow("number") << number(1998) << small << taken << QVariant(qlonglong(1998));
        // A SmallInt ends at 32767, so 70000 is refused instead of wrapping round.
        QTest::newRow("number too big") << number(70000) << small << refused << QVariant();
        QTest::newRow("number as text") << text(u" 42 "_s) << small << taken << QVariant(qlonglong(42));
        QTest::newRow("date into text") << date({2019, 3, 14}) << name << taken << QVariant(u"14.03.2019"_s);
        QTest::newRow("date and time into a date")
            << date({2019, 3, 14}, {8, 30}) << day << taken << QVariant(QDate(2019, 3, 14));
        QTest::newRow("date typed as text") << text(u"14.03.2019"_s) << day << taken << QVariant(QDate(2019, 3, 14));
        // The same number is a date in C2 of the workbook, where the cell has a style. Without a
        // date kind it is refused rather than guessed at.
        QTest::newRow("plain number is no date") << number(43538) << day << refused << QVariant();
        QTest::newRow("logical into text")
            << SheetCell{Kind::Boolean, {}, 1, {}} << name << taken << QVariant(u"True"_s);
        // Text longer than the field is shortened to its 150 characters and reported as Cut, which
        // is a status apart from Refused.
        QTest::newRow("40 000 characters cut")
            << text(QString(40000, u'Щ')) << name << int(Status::Cut) << QVariant(QString(150, u'Щ'));
        QTest::newRow("error cell") << SheetCell{Kind::Error, u"#DIV/0!"_s, 0, {}} << name << refused << QVariant();
        QTest::newRow("uncalculated formula")
            << SheetCell{Kind::Uncalculated, {}, 0, {}} << name << refused << QVariant();
    }

    void convertsForTheColumn()
    {
        QFETCH(SheetCell, cell);
        QFETCH(dataset::FieldDef, field);
        QFETCH(int, status);
        QFETCH(QVariant, value);
        const ImportedValue imported = office::importValue(cell, field);
        QCOMPARE(int(imported.status), status);
        // A reason is present exactly when something was lost: both Cut and Refused must carry
        // one, Taken must not.
        QCOMPARE(imported.reason.isEmpty(), status == int(Status::Taken));
        // For a refused cell the value is left unchecked; callers should go by the status.
        if (status != int(Status::Refused))
            QCOMPARE(imported.value, value);
    }

    // Rows go in before the current row in the sheet's order; rejected rows are logged, none vanish.
    void importsRowsAndLogsTheRest()
    {
        dataset::WorkingCopy& copy = openCopy();
        const auto workbook = office::openWorkbook(m_book);
        const office::ImportReport report = office::importSheet(*workbook, m_mapping, copy, u"error.log"_s, m_book);
        // The name from row 3 keeps its first 10 characters, the space included: "Очень длин".
        QCOMPARE(names(copy), (QStringList{u"первая"_s, u"Манометр"_s, u"Очень длин"_s, u"вторая"_s}));
        // Rows 2 to 7 are six: 2 and 3 taken, 4 to 6 rejected, 7 empty. The cut count is of
        // values, not rows, so row 3 appears in both taken and cut.
        QCOMPARE(report.taken, 2);
        QCOMPARE(report.rejected, 3);
        QCOMPARE(report.cut, 1);
        QCOMPARE(report.empty, 1);
        QCOMPARE(copy.value(1, 2), QVariant(QDate(2019, 3, 14)));
        QCOMPARE(copy.value(1, 3), QVariant(true));
        QCOMPARE(copy.value(1, 4), QVariant(u"0,5"_s));
        QCOMPARE(copy.value(2, 1), QVariant());
        QCOMPARE(copy.value(2, 3), QVariant(false));
        QCOMPARE(copy.value(3, 0), QVariant(u"вторая"_s));
        // The current row follows its record: "вторая" was at 1 and two rows went in before it, so
        // it is now at 3.
        QCOMPARE(copy.currentRow(), 3);

        QCOMPARE(report.logPath, QDir(m_folder.path()).absoluteFilePath(u"error.log"_s));
        QFile file(report.logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Two opening lines, four entries (one cut, three refusals) and the total make 7. The
        // empty row 7 gets no entry.
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines[0].contains(u"журнал.xlsx"_s));
        // An entry is tab-separated: sheet row, column letter, field, the value as it stood in the
        // sheet, then the outcome. The value is logged whole even where the copy got it shortened.
        QVERIFY(lines[2].startsWith(u"3\tA\tНаименование\tОчень длинное наименование\tобрезано: "_s));
        QVERIFY(lines[3].startsWith(u"4\tB\tКол\t2,5\tстрока не загружена: "_s));
        QVERIFY(lines[4].startsWith(u"5\tC\tДата\t31.02.2020\tстрока не загружена: "_s));
        QVERIFY(lines[5].startsWith(u"6\tB\tКол\t(формула)\tстрока не загружена: формула без вычисленного значения"_s));
        QCOMPARE(lines[6], u"Загружено строк: 2, отклонено: 3, обрезано значений: 1"_s);

        // One undo step per row.
        copy.undoLastChange();
        // The last row taken goes first, so the record from sheet row 3 disappears while the one
        // from row 2 stays.
        QCOMPARE(names(copy), (QStringList{u"первая"_s, u"Манометр"_s, u"вторая"_s}));
        copy.undoLastChange();
        QVERIFY(!copy.hasChanges());
    }

    // A stopped import takes back what it took; the log says it stopped.
    void stoppedImportLeavesTheCopy()
    {
        dataset::WorkingCopy& copy = openCopy();
        const auto workbook = office::openWorkbook(m_book);
        office::ImportMapping whole = m_mapping;
        // A last row of 0 does not make the range empty: the import still gets as far as row 4,
        // where the callback refuses.
        whole.lastRow = 0;
        const office::ImportReport report =
            office::importSheet(*workbook, whole, copy, u"error.log"_s, m_book, [](int row, int) { return row < 4; });
        // A stop is reported in the result, not thrown. Rows 2 and 3 are good, yet the taken count
        // must be back at 0.
        QVERIFY(report.stopped);
        QCOMPARE(report.taken, 0);
        QCOMPARE(names(copy), (QStringList{u"первая"_s, u"вторая"_s}));
        QVERIFY(!copy.hasChanges());
    }

    // Thousands of rows are read ahead of the conversion: the rows keep their order and every
    // count is exact; a stop deep in the sheet and a sheet damaged after many rows both leave
    // the copy as it was.
    void longSheetsReadAhead_data()
    {
        QTest::addColumn<int>("stopAt");   // 0: never
        QTest::addColumn<bool>("damaged"); // a row out of its place at the end
        QTest::newRow("whole sheet") << 0 << false;
        QTest::newRow("stopped") << 2500 << false;
        QTest::newRow("damaged at the end") << 0 << true;
    }

    void longSheetsReadAhead()
    {
        QFETCH(int, stopAt);
        QFETCH(bool, damaged);
        constexpr int rows = 5000;
        SheetParts parts;
        for (int r = 1; r <= rows; ++r) {
            // Every seventh row holds a fraction in the integer column and is refused.
            const QByteArray count = r % 7 == 0 ? "2.5" : QByteArray::number(r);
            // Row 6 holds "Р6" and 6, row 7 holds "Р7" and 2.5, so name and number can both be
            // checked against r later.
            parts.sheetData += "<row r=\"" + QByteArray::number(r) + "\">" +
                               inlineCell("A" + QByteArray::number(r), u"Р%1"_s.arg(r)) + "<c r=\"B" +
                               QByteArray::number(r) + "\"><v>" + count + "</v></c></row>";
        }
        // Row 3 after row 5000 breaks the ascending order, and the reader can only find that out
        // once the good rows have gone by.
        if (damaged)
            parts.sheetData += R"(<row r="3"><c r="A3"><v>1</v></c></row>)";
        const QString book = m_folder.filePath(u"длинный.xlsx"_s);
        writeZip(book, workbookParts(parts));
        office::ImportMapping mapping;
        mapping.firstRow = 1;
        mapping.columns = {{u"Наименование"_s, 0}, {u"Кол"_s, 1}};

        dataset::WorkingCopy& copy = openCopy();
        const auto workbook = office::openWorkbook(book);
        int lastSeen = 0;
        // Refuses at row 2500 itself, since 2500 < 2500 is false. Comparing lastSeen with stopAt
        // then shows that no call followed the refusal.
        const auto progress = [&](int row, int) {
            lastSeen = row;
            return stopAt == 0 || row < stopAt;
        };
        if (damaged) {
            // Damage is thrown as an error, unlike a stop, so there is no report on this path and
            // the copy is checked directly.
            QVERIFY_THROWS_EXCEPTION(office::Error,
                                     office::importSheet(*workbook, mapping, copy, u"error.log"_s, book, progress));
            QCOMPARE(lastSeen, rows); // every row before the damage was taken first
            QCOMPARE(names(copy), (QStringList{u"первая"_s, u"вторая"_s}));
            QVERIFY(!copy.hasChanges());
            return;
        }
        const office::ImportReport report =
            office::importSheet(*workbook, mapping, copy, u"error.log"_s, book, progress);
        if (stopAt > 0) {
            QVERIFY(report.stopped);
            QCOMPARE(lastSeen, stopAt);
            QCOMPARE(report.taken, 0);
            QCOMPARE(names(copy), (QStringList{u"первая"_s, u"вторая"_s}));
            QVERIFY(!copy.hasChanges());
            return;
        }
        // Integer division gives 714 refused rows, so 4286 are taken and the copy ends with 4288.
        QCOMPARE(report.rejected, rows / 7);
        QCOMPARE(report.taken, rows - rows / 7);
        QCOMPARE(copy.recordCount(), 2 + report.taken);
        // Starts at 1 because "первая" stays at 0, and moves on only for rows that were taken: r =
        // 8 is found at row 7.
        int row = 1;
        for (int r = 1; r <= rows; ++r) {
            if (r % 7 == 0)
                continue;
            QCOMPARE(copy.value(row, 0).toString(), u"Р%1"_s.arg(r));
            QCOMPARE(copy.value(row, 1), QVariant(qlonglong(r)));
            ++row;
        }
        // After the loop row is 4287, the place just past the imported ones.
        QCOMPARE(copy.value(row, 0).toString(), u"вторая"_s);
        QFile log(report.logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Earlier tests wrote a log of the same name with such lines in it, so an exact 714 also
        // shows that the log is begun afresh for an import.
        QCOMPARE(log.readAll().count("строка не загружена"), rows / 7);
    }

    // Where the current folder cannot take the log, the home folder does.
    void logFallsBackToTheHomeFolder()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // The current folder is removed while the process stands in it, which Unix allows; a file
        // can then no longer be created there.
        const QString gone = m_folder.filePath(u"ушла"_s);
        QVERIFY(QDir().mkpath(gone));
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir(gone).removeRecursively());
        dataset::WorkingCopy& copy = openCopy();
        const office::ImportReport report =
            office::importSheet(*office::openWorkbook(m_book), m_mapping, copy, u"error.log"_s, m_book);
        // Folder and HOME go back before the comparisons, because a failing QCOMPARE leaves the
        // function at once and would pass the changed state on to the next test.
        QVERIFY(QDir::setCurrent(m_folder.path()));
        qputenv("HOME", oldHome);
        QCOMPARE(report.logPath, QDir(home.path()).absoluteFilePath(u"error.log"_s));
        QVERIFY(QFile::exists(report.logPath));
    }

    void templateRoundTrip()
    {
        const QString path = m_folder.filePath(u"шаблон.json"_s);
        office::ImportMapping mapping = m_mapping;
        mapping.sheet = u"Лист1"_s;
        // Counted from 0, Z is 25 and AA is 26, so this also covers a column with a two-letter
        // name.
        mapping.columns[u"Кол"_s] = 27; // AB
        mapping.save(path);
        QCOMPARE(office::ImportMapping::load(path), mapping);

        // Opening for writing empties the template just saved. The new text is valid JSON, but its
        // column name has a digit before the letter.
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(R"({"firstRow": 2, "columns": {"Кол": "1A"}})");
        bad.close();
        // Caught by hand because the message matters too: it has to quote the wrong column name.
        // QFAIL leaves the test if loading succeeds.
        try {
            office::ImportMapping::load(path);
            QFAIL("loaded");
        } catch (const office::Error& error) {
            QVERIFY2(error.message().contains(u"\"1A\" не является столбцом"_s), qPrintable(error.message()));
        }
        QVERIFY_THROWS_EXCEPTION(office::Error, office::ImportMapping::load(m_folder.filePath(u"нет.json"_s)));
    }
};

// Runs without a window system. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
