/*
 * Checks a workbook reader against files saved by real programs, small workbooks assembled part by
 * part, and files damaged on purpose. A test writes or picks a file, opens it with openWorkbook
 * and passes rows through readRows, mostly into a map of non-empty cells that the assertions look
 * up. Opening and reading are kept apart, since some damage has to be refused at once and some
 * only when rows are read. String records split across segments and the limits on unpacked size
 * are tested directly, without a file. Tests that write files share one temporary folder, so file
 * names matter.
 */
#include "tests/office/workbookfiles.h"

#include "platform/office/error.h"
#include "platform/office/private/biffrecords.h"
#include "platform/office/private/ziparchive.h"
#include "platform/office/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <functional>
#include <map>
#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;
using office::SheetCell;
using Kind = SheetCell::Kind;

// QFETCH and addColumn carry SheetParts inside a QVariant, which needs it known as a metatype. The
// macro specialises a template of Qt's, so it has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(SheetParts)

namespace {

// Keys are the row number as the sheet counts it, from 1, and the column from 0, so C2 is {2, 2}.
// Empty cells are dropped, hence the size of the map is the count of cells with content and a
// missing key means an empty cell.
std::map<std::pair<int, int>, SheetCell> readAll(const office::Workbook& workbook, int sheet = 0)
{
    std::map<std::pair<int, int>, SheetCell> cells;
    workbook.readRows(sheet, [&](const office::SheetRow& row) {
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            if (!row.cells[c].isEmpty())
                cells[{row.number, int(c)}] = row.cells[c];
        }
        // True lets the reading go on to the next row. The tests that count cells or rows rely on
        // no callback stopping early.
        return true;
    });
    return cells;
}

// A place without content gives a default SheetCell, so a caller cannot tell an empty cell from
// one absent in the file. The workbook is a temporary that lives until readAll has returned; the
// cells are copies and outlast it.
SheetCell cellOf(const QString& path, int row, int column)
{
    const auto cells = readAll(*office::openWorkbook(path));
    const auto found = cells.find({row, column});
    return found == cells.end() ? SheetCell{} : found->second;
}

// The rows of the fixture script, written with libxlsxwriter as a program using it would.
void writeWithLibxlsxwriter(const QString& path, bool constantMemory)
{
    lxw_workbook_options options{};
    // In this mode the library flushes a row once a later one is begun, so the calls below have to
    // go down the sheet row by row. Writing to an earlier row afterwards would lose the cell.
    options.constant_memory = constantMemory;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Приборы");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    const char* titles[] = {"Наименование", "Класс", "Дата поверки", "Годен", "Примечание"};
    for (lxw_col_t c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, c, titles[c], nullptr);
    worksheet_write_string(sheet, 1, 0, "Манометр МП-100", nullptr);
    worksheet_write_number(sheet, 1, 1, 0.5, nullptr);
    lxw_datetime d1{2019, 3, 14, 0, 0, 0};
    worksheet_write_datetime(sheet, 1, 2, &d1, date);
    worksheet_write_boolean(sheet, 1, 3, 1, nullptr);
    worksheet_write_string(sheet, 1, 4, "стенд; \"А\"\nвторая строка", nullptr);
    // The library does not calculate: 1.0 is stored as the cached result beside the formula. It
    // has to agree with B2*2 = 0.5 * 2 and with the 1 in the formula column of
    // readsWhatWritersProduce_data.
    worksheet_write_formula_num(sheet, 1, 5, "=B2*2", nullptr, 1.0);
    worksheet_write_string(sheet, 2, 0, "Термометр ТТЖ", nullptr);
    worksheet_write_number(sheet, 2, 1, 1, nullptr);
    lxw_datetime d2{1900, 1, 15, 0, 0, 0};
    worksheet_write_datetime(sheet, 2, 2, &d2, date);
    worksheet_write_boolean(sheet, 2, 3, 0, nullptr);
    workbook_add_worksheet(book, "Пустой");
    // Closing writes the file and frees the book with its sheets and formats, so none of them may
    // be used afterwards. A failed QCOMPARE leaves only this helper; the calling test goes on and
    // fails again when it opens the file.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

// Wraps bare row elements, leaving every other part at its default: no shared strings, styles or
// date system of its own.
SheetParts sheetOf(const QByteArray& rows)
{
    SheetParts parts;
    parts.sheetData = rows;
    return parts;
}

// The text goes in as it is, so it has to be UTF-8 and already escaped for XML.
// readsRepetitiveSheetsPastTheFloor relies on this to pass character references through.
QByteArray inlineCell(const QByteArray& reference, const QByteArray& text)
{
    return R"(<c r=")" + reference + R"(" t="inlineStr"><is><t>)" + text + "</t></is></c>";
}

} // namespace

// Qt Test runs a slot once for each row its _data twin adds, and the twin finishes before the
// first of those runs. Files made in a _data slot therefore all exist side by side in m_folder and
// need names of their own, while a file written inside the test slot can reuse one name. The
// folder goes away with the object.
class TestWorkbookReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // With stored set the entries are kept uncompressed, so the bytes of a part can be found in
    // the file as they are and its size is that of the data.
    QString write(const QString& name, const Parts& parts, bool stored = false)
    {
        const QString path = m_folder.filePath(name);
        writeZip(path, parts, stored);
        return path;
    }

private slots:
    // Workbooks as the writers users have save them: absolute sheet paths and inline strings
    // (openpyxl), the 1904 date system, shared strings with cached formula results
    // (libxlsxwriter), inline strings again (its constant-memory mode) and legacy .xls (xlwt):
    // logical values as such in every format, and no note of values the reader loses.
    void readsWhatWritersProduce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<int>("formula"); // F2: -1 uncalculated, else its cached value, 0: none
        QTest::newRow("openpyxl") << u"openpyxl.xlsx"_s << false << -1;
        QTest::newRow("openpyxl 1904") << u"openpyxl-1904.xlsx"_s << false << -1;
        QTest::newRow("libxlsxwriter") << u"libxlsxwriter"_s << false << 1;
        QTest::newRow("libxlsxwriter constant memory") << u"libxlsxwriter-constant"_s << false << 1;
        QTest::newRow("xlwt .xls") << u"xlwt.xls"_s << true << 0;
    }

    void readsWhatWritersProduce()
    {
        QFETCH(QString, file);
        QFETCH(bool, binary);
        QFETCH(int, formula);
        QString path = QStringLiteral(FIXTURES_DIR "/") + file;
        // These two names are no fixtures: the file is generated now. The ending is tested on the
        // name before .xlsx is added, so only "libxlsxwriter-constant" turns the constant-memory
        // mode on.
        if (file.startsWith(u"libxlsxwriter"_s)) {
            path = m_folder.filePath(file + u".xlsx"_s);
            writeWithLibxlsxwriter(path, file.endsWith(u"constant"_s));
        }
        const auto workbook = office::openWorkbook(path);
        // The parentheses keep the comma inside the braces from being taken as another argument of
        // the macro.
        QCOMPARE(workbook->sheetNames(), binary ? QStringList{u"Лист1"_s} : (QStringList{u"Приборы"_s, u"Пустой"_s}));
        QVERIFY(workbook->readingNote().isEmpty());
        const auto cells = readAll(*workbook);
        const auto at = [&](int row, int column) {
            const auto found = cells.find({row, column});
            return found == cells.end() ? SheetCell{} : found->second;
        };
        QCOMPARE(at(1, 0).text, u"Наименование"_s);
        QCOMPARE(at(2, 0).kind, Kind::Text);
        QCOMPARE(at(2, 0).text, u"Манометр МП-100"_s);
        QCOMPARE(at(2, 1).kind, Kind::Number);
        QCOMPARE(at(2, 1).number, 0.5);
        QCOMPARE(at(2, 2).kind, Kind::Date);
        QCOMPARE(at(2, 2).moment.date(), QDate(2019, 3, 14));
        // Before the day that never was; in the 1904 system a date before 1904 is no date.
        if (file.contains(u"1904"_s))
            QCOMPARE(at(3, 2).kind, Kind::Error);
        else
            QCOMPARE(at(3, 2).moment.date(), QDate(1900, 1, 15));
        QCOMPARE(at(2, 3).kind, Kind::Boolean);
        QCOMPARE(at(2, 3).number, 1.0);
        QCOMPARE(at(2, 4).text, u"стенд; \"А\"\nвторая строка"_s);
        QVERIFY(at(3, 4).isEmpty());
        // Below zero the file holds a formula but no result, which must not pass for an empty cell
        // or a zero. For 0 nothing is asserted about F2.
        if (formula < 0)
            QCOMPARE(at(2, 5).kind, Kind::Uncalculated);
        else if (formula > 0)
            QCOMPARE(at(2, 5).number, double(formula));
        // Only the .xlsx files have a second sheet. It exists but holds no rows, so the callback
        // must not be called even once.
        if (!binary) {
            int rows = 0;
            workbook->readRows(1, [&](const office::SheetRow&) { return ++rows, true; });
            QCOMPARE(rows, 0);
        }
    }

    // The same workbook saved by other programs as .xls and as .xlsx reads as the same cells,
    // sheet for sheet: every kind of value and formula result, strings that go on in CONTINUE
    // records, an empty sheet. A few cells are checked by value, so both cannot be wrong alike.
    void readsXlsAsTheSameWorkbookAsXlsx_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("LibreOffice") << u"libreoffice"_s;
        QTest::newRow("LibreOffice, 1904 dates") << u"libreoffice-1904"_s;
        QTest::newRow("Gnumeric") << u"gnumeric"_s;
    }

    // Every sheet is compared cell by cell between the two formats, then the .xls alone is checked
    // by value: once the two are known to be equal, that covers both.
    void readsXlsAsTheSameWorkbookAsXlsx()
    {
        QFETCH(QString, file);
        const QString base = QStringLiteral(FIXTURES_DIR "/") + file;
        const auto xls = office::openWorkbook(base + u".xls"_s);
        const auto xlsx = office::openWorkbook(base + u".xlsx"_s);
        QCOMPARE(xls->sheetNames(), xlsx->sheetNames());
        QCOMPARE(xls->sheetNames().mid(0, 3), (QStringList{u"Приборы"_s, u"Длинные"_s, u"Пустой"_s}));
        for (int sheet = 0; sheet < xls->sheetNames().size(); ++sheet) {
            const auto binary = readAll(*xls, sheet);
            const auto open = readAll(*xlsx, sheet);
            // Equal sizes let the loop below go one way only. If each place of the .xls is also in
            // the .xlsx and the counts match, the .xlsx can have no cell to spare.
            QCOMPARE(binary.size(), open.size());
            for (const auto& [place, cell] : binary) {
                // The two-argument arg fills %1 and %2 in one pass, and the next one puts the row
                // number in %3. The label is shown on failure, to name the cell among hundreds.
                const QString where =
                    u"%1!%2%3"_s.arg(xls->sheetNames()[sheet], office::columnName(place.second)).arg(place.first);
                QVERIFY2(open.count(place), qPrintable(where));
                const SheetCell& other = open.at(place);
                // Numbers are compared with ==, not with the tolerance QCOMPARE has for doubles,
                // so both formats must give the very same value.
                QVERIFY2(cell.kind == other.kind && cell.text == other.text && cell.number == other.number &&
                             cell.moment == other.moment,
                         qPrintable(where));
            }
        }
        const auto cells = readAll(*xls);
        const auto at = [&](int row, int column) {
            const auto found = cells.find({row, column});
            return found == cells.end() ? SheetCell{} : found->second;
        };
        QCOMPARE(at(2, 3).kind, Kind::Boolean);
        QCOMPARE(at(3, 3).number, 0.0);
        QCOMPARE(at(2, 4).number, 12.0);
        QCOMPARE(at(2, 5).number, 6.0);
        QCOMPARE(at(2, 6).text, u"Манометр МП-100 №12"_s);
        QCOMPARE(at(2, 7).kind, Kind::Boolean);
        QCOMPARE(at(2, 8).text, u"#DIV/0!"_s);
        QCOMPARE(at(2, 9).text, u"#N/A"_s);
        QVERIFY(at(2, 10).isEmpty());
        QCOMPARE(at(2, 11).kind, Kind::Date);
        QCOMPARE(at(2, 12).kind, Kind::DateTime);
        QCOMPARE(at(2, 12).moment.time(), QTime(12, 30));
        // The second date is 365 days after the first, as 29 February 2020 lies between them. The
        // 1904 pair is held to the kinds above and to the equality of its two files.
        if (!file.contains(u"1904"_s)) {
            QCOMPARE(at(2, 2).moment.date(), QDate(2019, 3, 14));
            QCOMPARE(at(2, 11).moment.date(), QDate(2020, 3, 13));
        }
        QCOMPARE(at(4, 0).number, 100000.0);
        QCOMPARE(at(4, 2).number, -0.01);
        QCOMPARE(at(4, 4).number, 1e300);
        QCOMPARE(at(6, 0).text, u"стенд; \"А\"\nвторая строка"_s);
        // A BIFF8 record holds at most 8224 bytes of data. 5000 Cyrillic letters take 10000 bytes
        // and 9000 Latin ones take 9000, so each of these strings has to run on into a CONTINUE
        // record. The fourth adds Cyrillic after 1500 * 6 = 9000 Latin characters.
        const auto long_ = readAll(*xls, 1);
        QCOMPARE(long_.at({1, 0}).text, QString(5000, u'Щ'));
        QCOMPARE(long_.at({1, 1}).text, QString(5000, u'Ж'));
        QCOMPARE(long_.at({2, 0}).text, QString(9000, u'x'));
        QCOMPARE(long_.at({3, 0}).text, u"Latin "_s.repeated(1500) + u"Кириллица"_s);
        // 399 % 37 is 29, so the row ends in 29 letters. The varying lengths move the ends of the
        // strings about, and a reader that loses its place in the table gets the late rows wrong.
        QCOMPARE(long_.at({399, 0}).text, u"строка 399 "_s + QString(399 % 37, u'ъ'));
        // This fits one cell in each of 399 rows plus the second cell of row 1.
        QCOMPARE(long_.size(), std::size_t(400));
        QVERIFY(readAll(*xls, 2).empty());
    }

    // Strings of the string table go on in CONTINUE records, each saying again how wide its
    // characters are; rich text runs and phonetic data may be split anywhere.
    void readsStringsAcrossContinueRecords_data()
    {
        // A string is laid out as a two-byte count of characters, a byte of flags (1 two-byte
        // characters, 4 phonetic data, 8 rich text), then, if flagged, a two-byte count of runs
        // and a four-byte phonetic size, then the characters, four bytes a run and the phonetic
        // data. Numbers are little-endian. Each element of segments is the data of one record.
        QTest::addColumn<QByteArrayList>("segments");
        QTest::addColumn<QString>("expected"); // empty: refused as damaged
        // The letter в, U+0432, low byte first. Lengths are given for all these literals because
        // the bytes may hold zeros, where a plain C string would end.
        const QByteArray wideVe("\x32\x04", 2);
        // Three characters: a and b as single bytes, then a new width byte of 1 and в in two. The
        // literal is cut before "ab" because a and b are hex digits and would be drawn into the
        // escape \x00.
        QTest::newRow("one byte, then two") << QByteArrayList{QByteArray("\x03\x00\x00"
                                                                         "ab",
                                                                         5),
                                                              QByteArray("\x01", 1) + wideVe}
                                            << u"abв"_s;
        // The reverse case: two bytes for в, then the width byte 0 and a single byte for z.
        // Carrying the first width over would read past the end.
        QTest::newRow("two bytes, then one")
            << QByteArrayList{QByteArray("\x02\x00\x01", 3) + wideVe, QByteArray("\x00z", 2)} << u"вz"_s;
        // The first record ends with the header, before any character. The width byte of the next
        // one still applies, here changing 0 to 1.
        QTest::newRow("characters begin in the next record")
            << QByteArrayList{QByteArray("\x01\x00\x00", 3), QByteArray("\x01", 1) + wideVe} << u"в"_s;
        // Flags 0x0D are 8 + 4 + 1: one run, two phonetic bytes, wide characters. The break falls
        // inside the run, after the characters, so the second segment has no width byte: two bytes
        // end the run and two are phonetic. Taking the first for a width would leave the cursor
        // one byte off.
        QTest::newRow("runs and phonetic data split")
            << QByteArrayList{QByteArray("\x01\x00\x0D\x01\x00\x02\x00\x00\x00", 9) + wideVe +
                                  QByteArray("\x00\x00", 2),
                              QByteArray("\x00\x00\x07\x07", 4)}
            << u"в"_s;
        QTest::newRow("shorter than its length") << QByteArrayList{QByteArray("\x05\x00\x00"
                                                                              "ab",
                                                                              5)}
                                                 << QString();
        // The record ends after 0x32, the low half of в. A character may not be cut in two, so
        // this is damage, although the bytes after the width byte would complete it.
        QTest::newRow("a character split")
            << QByteArrayList{QByteArray("\x02\x00\x01\x32", 4), QByteArray("\x01\x04\x32\x04", 4)} << QString();
        // The phonetic size is 0xFFFFFFFF with no data behind it. The skip has to be checked
        // against what is left, without the sum wrapping round.
        QTest::newRow("phonetic data beyond the end") << QByteArrayList{QByteArray("\x01\x00\x04\xFF\xFF\xFF\xFF"
                                                                                   "a",
                                                                                   8)}
                                                      << QString();
    }

    void readsStringsAcrossContinueRecords()
    {
        QFETCH(QByteArrayList, segments);
        QFETCH(QString, expected);
        // The views own nothing: segments has to outlive the cursor that reads through them.
        std::vector<QByteArrayView> views(segments.begin(), segments.end());
        office::BiffCursor cursor(views);
        try {
            QCOMPARE(cursor.string(), expected);
            // The text alone does not show that runs and phonetic data were skipped. In the string
            // table the next string begins right there, so the cursor must have used up every
            // byte.
            QVERIFY(cursor.atEnd());
        } catch (const office::BiffDamage& damage) {
            QVERIFY2(expected.isEmpty(), qPrintable(damage.why));
        }
    }

    void readsEachKindOfCell_data()
    {
        QTest::addColumn<SheetParts>("parts");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("expected"); // text, number or date

        // Indexes count from 0, so 1 is the second string, "Мано" and "метр" joined. The rPh text
        // is a reading aid and must not end up in the value. Index 7 points past the two strings
        // and makes an error cell, not a failed read.
        SheetParts rich;
        rich.sharedStrings =
            R"(<si><t>ноль</t></si><si><r><t>Мано</t></r><r><rPr><b/></rPr><t>метр</t></r><rPh sb="0" eb="1"><t>ЛИШНЕЕ</t></rPh></si>)";
        rich.sheetData = R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>7</v></c></row>)";
        QTest::newRow("rich text runs, phonetic hint left out")
            << rich << 1 << 0 << int(Kind::Text) << QVariant(u"Манометр"_s);
        QTest::newRow("shared string out of range") << rich << 1 << 1 << int(Kind::Error) << QVariant();

        // Positions can be left out or jump. In row 5 the cells have no reference and count on
        // from column A; the row after 70000 has no number and becomes 70001. AA is the 27th
        // column, 26 from zero. _x000D_ is the way the format writes a carriage return.
        SheetParts sparse;
        sparse.sheetData =
            R"(<row r="5"><c t="inlineStr"><is><t>A5</t></is></c><c t="inlineStr"><is><t>B5</t></is></c></row>)"
            R"(<row r="70000"><c r="AA70000"><v>3</v></c></row><row><c r="C70001" t="str"><v>x_x000D_y</v></c></row>)";
        QTest::newRow("cell without reference follows the last")
            << sparse << 5 << 1 << int(Kind::Text) << QVariant(u"B5"_s);
        QTest::newRow("sparse row") << sparse << 70000 << 26 << int(Kind::Number) << QVariant(3.0);
        QTest::newRow("row without number, escaped CR")
            << sparse << 70001 << 2 << int(Kind::Text) << QVariant(u"x\ry"_s);

        // A cell's s is a position in cellXfs, counted from 0, whose numFmtId decides whether its
        // number is a date. Style 2 has a locale prefix and a text section around a date format;
        // style 3 has a letter in quotes that must not be taken for a day. The serial 61 appears
        // under both, so only the format can tell them apart.
        SheetParts dates;
        dates.numFmts =
            R"(<numFmt numFmtId="164" formatCode="[$-419]dd/mm/yy;@"/><numFmt numFmtId="165" formatCode="&quot;д&quot;0.00"/>)";
        dates.cellXfs =
            R"(<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/>)";
        dates.sheetData =
            R"(<row r="1"><c r="A1" s="1"><v>59</v></c><c r="B1" s="1"><v>60</v></c><c r="C1" s="2"><v>61</v></c>)"
            R"(<c r="D1" s="3"><v>61</v></c><c r="E1" s="4"><v>45000.5</v></c><c r="F1" t="d"><v>2024-02-29T00:00:00</v></c>)"
            R"(<c r="G1" t="e"><v>#N/A</v></c><c r="H1"><f>A1+1</f></c><c r="I1" t="b"><v>0</v></c>)"
            R"(<c r="J1" t="str"><f>""</f><v></v></c></row>)";
        // Serial 1 is 1 January 1900, so 59 = 31 + 28 is 28 February. The 1900 system counts a 29
        // February that year did not have as 60, and 61 is 1 March. Dates on either side of 60
        // thus need bases one day apart.
        QTest::newRow("serial 59: 28.02.1900") << dates << 1 << 0 << int(Kind::Date) << QVariant(QDate(1900, 2, 28));
        QTest::newRow("serial 60: the day that never was") << dates << 1 << 1 << int(Kind::Error) << QVariant();
        QTest::newRow("serial 61 in a custom format")
            << dates << 1 << 2 << int(Kind::Date) << QVariant(QDate(1900, 3, 1));
        QTest::newRow("quoted letter is no date") << dates << 1 << 3 << int(Kind::Number) << QVariant(61.0);
        QTest::newRow("date and time") << dates << 1 << 4 << int(Kind::DateTime)
                                       << QVariant(QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
        QTest::newRow("ISO date cell") << dates << 1 << 5 << int(Kind::Date) << QVariant(QDate(2024, 2, 29));
        QTest::newRow("error value") << dates << 1 << 6 << int(Kind::Error) << QVariant(u"#N/A"_s);
        // H1 has a formula and no v element; J1 has one with nothing in it. The first was never
        // calculated, the second was and gave an empty text, so it counts as empty.
        QTest::newRow("formula without cached value") << dates << 1 << 7 << int(Kind::Uncalculated) << QVariant();
        QTest::newRow("false") << dates << 1 << 8 << int(Kind::Boolean) << QVariant(0.0);
        QTest::newRow("formula with an empty text") << dates << 1 << 9 << int(Kind::Empty) << QVariant();

        SheetParts numbers;
        numbers.sheetData =
            R"(<row r="1"><c r="A1"><v>1.5E-3</v></c><c r="B1"><v>-2.5e+10</v></c><c r="C1"><v> +7 </v></c>)"
            R"(<c r="D1"><v>12,5</v></c><c r="E1"><v>123456789012345678901</v></c></row>)";
        QTest::newRow("exponent") << numbers << 1 << 0 << int(Kind::Number) << QVariant(0.0015);
        QTest::newRow("signed exponent") << numbers << 1 << 1 << int(Kind::Number) << QVariant(-2.5e10);
        QTest::newRow("blanks and a plus sign") << numbers << 1 << 2 << int(Kind::Number) << QVariant(7.0);
        QTest::newRow("decimal comma is no number") << numbers << 1 << 3 << int(Kind::Error) << QVariant();
        // More than a 64-bit integer holds, so the digits have to be gathered as a double.
        // QCOMPARE allows doubles a small relative difference, which leaves room for rounding.
        QTest::newRow("21 digits") << numbers << 1 << 4 << int(Kind::Number) << QVariant(123456789012345678901.0);

        // Copied for its styles, so s="1" still means a date; only the date system and the rows
        // change. Day 0 is a valid date here. 43538 is 45000 - 1462, the same 15 March 2023 as E1
        // above: the systems lie 1462 days apart.
        SheetParts mac = dates;
        mac.date1904 = true;
        mac.sheetData = R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="1"><v>43538</v></c></row>)";
        QTest::newRow("1904: day 0") << mac << 1 << 0 << int(Kind::Date) << QVariant(QDate(1904, 1, 1));
        QTest::newRow("1904: four years on") << mac << 1 << 1 << int(Kind::Date) << QVariant(QDate(2023, 3, 15));

        // The text takes 80000 bytes in UTF-8, two a letter, and has to come back whole, however
        // the parser hands it over in pieces.
        SheetParts big;
        big.absoluteTargets = true;
        big.sheetData = "<row r=\"1\">" + inlineCell("A1", QString(40000, u'Щ').toUtf8()) + "</row>";
        QTest::newRow("40 000 characters, absolute targets")
            << big << 1 << 0 << int(Kind::Text) << QVariant(QString(40000, u'Щ'));
    }

    void readsEachKindOfCell()
    {
        QFETCH(SheetParts, parts);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, kind);
        QFETCH(QVariant, expected);
        const SheetCell cell = cellOf(write(u"cells.xlsx"_s, workbookParts(parts)), row, column);
        QCOMPARE(int(cell.kind), kind);
        // The type of the expected value picks the field to check. An invalid QVariant, given for
        // errors, uncalculated and empty cells, falls to the default and leaves the kind as the
        // only check.
        switch (expected.typeId()) {
        case QMetaType::QString:
            QCOMPARE(cell.text, expected.toString());
            break;
        case QMetaType::Double:
            QCOMPARE(cell.number, expected.toDouble());
            break;
        case QMetaType::QDate:
            QCOMPARE(cell.moment.date(), expected.toDate());
            // A pure date must come with midnight, not with an invalid time.
            QCOMPARE(cell.moment.time(), QTime(0, 0));
            break;
        case QMetaType::QDateTime:
            // Date and time are compared apart, so a difference in time zone or time specification
            // between the two QDateTime values plays no part.
            QCOMPARE(cell.moment.date(), expected.toDateTime().date());
            QCOMPARE(cell.moment.time(), expected.toDateTime().time());
            break;
        default:
            break;
        }
    }

    // Each is told in words, never a crash and never an empty sheet taken as read.
    void refusesBadFiles_data()
    {
        // The message is a fragment looked for in the error text, so a file refused for another
        // reason than the one meant fails the test. All files are built here, before the first is
        // opened.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("whenRead"); // refused while reading rows, not on opening

        const Parts good = workbookParts(sheetOf(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"));
        QFile::copy(write(u"good.xlsx"_s, good), m_folder.filePath(u"cut.xlsx"_s));
        QFile cut(m_folder.filePath(u"cut.xlsx"_s));
        QVERIFY(cut.open(QIODevice::ReadWrite));
        // A zip keeps its central directory at the end, so half the file has lost the list of its
        // entries.
        cut.resize(cut.size() / 2);
        QTest::newRow("damaged zip") << cut.fileName() << u"повреждён"_s << false;

        QFile text(m_folder.filePath(u"text.xlsx"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Наименование;Класс\r\n");
        text.close();
        QTest::newRow("not a workbook") << text.fileName() << u"не является книгой MS Excel"_s << false;
        QTest::newRow("a zip but no workbook")
            << write(u"other.xlsx"_s, {{u"word/document.xml"_s, "<w/>"}}) << u"не является книгой MS Excel"_s << false;

        // A copy, since good is written again further down. Just the workbook part is replaced;
        // the rest stays as it was.
        Parts noSheets = good;
        for (auto& [name, data] : noSheets) {
            if (name == u"xl/workbook.xml"_s)
                data =
                    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)";
        }
        QTest::newRow("no sheets") << write(u"nosheets.xlsx"_s, noSheets) << u"нет ни одного листа"_s << false;

        QFile encrypted(m_folder.filePath(u"secret.xlsx"_s));
        QVERIFY(encrypted.open(QIODevice::WriteOnly));
        // The signature of a compound file with zeros behind it, then the stream name that marks
        // an encrypted workbook: 16 UTF-16 characters, hence 32 bytes. It must be told as a
        // password, not as damage.
        encrypted.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1000, '\0'));
        encrypted.write(reinterpret_cast<const char*>(u"EncryptedPackage"), 32);
        encrypted.close();
        QTest::newRow("encrypted") << encrypted.fileName() << u"зашифрована паролем"_s << false;

        SheetParts bomb;
        bomb.sharedStrings = "<si><t>&lol9;</t></si>";
        Parts bombParts = workbookParts(bomb);
        for (auto& [name, data] : bombParts) {
            if (name == u"xl/sharedStrings.xml"_s) {
                QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY lol \"lol\">";
                // Each entity names the one before it ten times, and the first names lol. &lol9;
                // would thus unfold to 10^9 times three letters. The message expected speaks of
                // the DTD, so the refusal does not wait for the expansion.
                for (int i = 1; i <= 9; ++i)
                    dtd += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
                           QByteArray("&lol").append(i == 1 ? "" : QByteArray::number(i - 1)).append(';').repeated(10) +
                           "\">";
                data = dtd + "]>" + data;
            }
        }
        QTest::newRow("entity expansion bomb") << write(u"bomb.xlsx"_s, bombParts) << u"DTD"_s << false;

        // A stored sheet whose size in the central directory claims more than its data.
        const QString liar = write(u"liar.xlsx"_s, good, true);
        QFile patched(liar);
        QVERIFY(patched.open(QIODevice::ReadWrite));
        QByteArray bytes = patched.readAll();
        // The part's name occurs last in the central directory, and the search back from it finds
        // the signature that begins its record. The unpacked size is 24 bytes into that record.
        // Only four bytes change, so the offsets of the archive hold and the file can be
        // overwritten in place.
        const qsizetype central = bytes.lastIndexOf("PK\x01\x02", bytes.lastIndexOf("xl/worksheets/sheet1.xml"));
        QVERIFY(central >= 0);
        quint32 size = 0;
        memcpy(&size, bytes.constData() + central + 24, 4);
        size += 1000;
        memcpy(bytes.data() + central + 24, &size, 4);
        patched.seek(0);
        patched.write(bytes);
        patched.close();
        QTest::newRow("entry claims a size it has not") << liar << u"повреждён"_s << true;

        // Legacy workbooks damaged where the container or the records keep their bounds.
        QFile xlwt(QStringLiteral(FIXTURES_DIR "/xlwt.xls"));
        QVERIFY(xlwt.open(QIODevice::ReadOnly));
        const QByteArray xls = xlwt.readAll();
        // The directory entry of the stream begins with its name in UTF-16, 16 bytes for
        // "Workbook". Within the entry, 64 holds the length of the name, 116 the first sector and
        // 120 the size. The header gives the first sector of the allocation table at 0x4C. Sector
        // n begins at 512 + n * 512.
        const qsizetype entry = xls.indexOf(QByteArray(reinterpret_cast<const char*>(u"Workbook"), 16));
        const quint32 start = qFromLittleEndian<quint32>(xls.constData() + entry + 116);
        const quint32 fatSector = qFromLittleEndian<quint32>(xls.constData() + 0x4C);
        // A shared-string cell record: type 0x00FD, length 10, row 0, column 0, two bytes each.
        // The column is therefore at cell + 6.
        const qsizetype cell = xls.indexOf(QByteArray("\xFD\x00\x0A\x00\x00\x00\x00\x00", 8));
        QVERIFY(entry > 0 && cell > 0);
        // Each case changes a fresh copy of the fixture, so damage does not add up. The lambda
        // returns a value, where QVERIFY, which returns nothing, could not be used; hence qFatal.
        const auto damaged = [&](const QString& name, const std::function<void(QByteArray&)>& change) {
            QByteArray bytes = xls;
            change(bytes);
            QFile file(m_folder.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(name));
            return file.fileName();
        };
        const auto put = [](QByteArray& bytes, qsizetype at, quint32 value) {
            qToLittleEndian(value, bytes.data() + at);
        };
        QTest::newRow(".xls cut in half")
            << damaged(u"half.xls"_s, [](QByteArray& b) { b.truncate(b.size() / 2); }) << u"повреждён"_s << false;
        // 0x2C holds the number of sectors in the allocation table. 0xFFFFFF of them would take
        // about 8 GiB, so the count has to be checked against the file before memory is reserved
        // for it.
        QTest::newRow(".xls table larger than the file")
            << damaged(u"fat.xls"_s, [&](QByteArray& b) { put(b, 0x2C, 0xFFFFFF); })
            << u"таблица размещения больше файла"_s << false;
        QTest::newRow(".xls stream larger than the file")
            << damaged(u"size.xls"_s, [&](QByteArray& b) { put(b, entry + 120, 0x7FFFFFFF); })
            << u"поток больше файла"_s << false;
        // The table has four bytes a sector, naming the next in the chain. The stream's first
        // sector is made to name itself, and a reader that follows the chain unchecked would never
        // come to the end.
        QTest::newRow(".xls sectors in a circle") << damaged(u"circle.xls"_s, [&](QByteArray& b) {
            put(b, 512 + qsizetype(fatSector) * 512 + start * 4, start);
        }) << u"замкнута в круг"_s << false;
        QTest::newRow(".xls directory off the table")
            << damaged(u"directory.xls"_s, [&](QByteArray& b) { put(b, 0x30, 0xFFFFFF); }) << u"повреждён"_s << false;
        // The stream begins with a record of type and length, two bytes each. The length at + 2
        // becomes 65535, more than the stream has left.
        QTest::newRow(".xls record beyond the stream") << damaged(u"record.xls"_s, [&](QByteArray& b) {
            qToLittleEndian<quint16>(0xFFFF, b.data() + 512 + start * 512 + 2);
        }) << u"запись за концом потока"_s << false;
        // Column 0x300 is 768, while an .xls sheet has 256. The record itself is sound, so this
        // shows only when rows are read.
        QTest::newRow(".xls cell beyond the sheet")
            << damaged(u"column.xls"_s, [&](QByteArray& b) { qToLittleEndian<quint16>(0x300, b.data() + cell + 6); })
            << u"вне листа"_s << true;
        // The older format names its stream "Book". The 18 bytes cover the old name with its
        // terminator, and the length at 64 becomes (4 + 1) * 2 = 10, so the entry stays well
        // formed.
        QTest::newRow(".xls of Excel 95") << damaged(u"book.xls"_s, [&](QByteArray& b) {
            b.replace(entry, 18, QByteArray(reinterpret_cast<const char*>(u"Book\0\0\0\0\0"), 18));
            qToLittleEndian<quint16>(10, b.data() + entry + 64);
        }) << u"MS Excel 5.0/95"_s << false;
        // Offset 14 is the low byte of the eighth letter, so the stream is now called "Workbooq"
        // and the container is otherwise intact.
        QTest::newRow(".xls without a workbook")
            << damaged(u"nobook.xls"_s, [&](QByteArray& b) { b[entry + 14] = 'q'; }) << u"не является книгой MS Excel"_s
            << false;
        QTest::newRow(".xls with a password")
            << QStringLiteral(FIXTURES_DIR "/libreoffice-password.xls") << u"зашифрована паролем"_s << false;

        // A deflated sheet whose headers claim less than it unpacks to: refused at that size.
        const QByteArray rows = QByteArray("<row><c><v>1</v></c></row>").repeated(40000);
        const QString small = write(u"small.xlsx"_s, workbookParts(sheetOf(rows)));
        QFile claims(small);
        QVERIFY(claims.open(QIODevice::ReadWrite));
        bytes = claims.readAll();
        // The first occurrence of the name is in the entry's local header, which begins 30 bytes
        // before it and has the unpacked size at 22. The loop halves that and the copy in the
        // central directory, so the headers agree and only the unpacking can show the truth. The
        // rows come to 1040000 bytes, too few for the check of the ratio.
        const qsizetype name = bytes.indexOf("xl/worksheets/sheet1.xml");
        for (const qsizetype field :
             {name - 30 + 22, bytes.lastIndexOf("PK\x01\x02", bytes.lastIndexOf("xl/worksheets/sheet1.xml")) + 24}) {
            memcpy(&size, bytes.constData() + field, 4);
            size /= 2;
            memcpy(bytes.data() + field, &size, 4);
        }
        claims.seek(0);
        claims.write(bytes);
        claims.close();
        QTest::newRow("entry unpacks to more than it claims") << small << u"больше заявленных"_s << true;
    }

    void refusesBadFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(bool, whenRead);
        try {
            const auto workbook = office::openWorkbook(file);
            // A file marked to fail on opening must not get this far. The others open and have to
            // fail in readAll.
            QVERIFY2(whenRead, "opened");
            readAll(*workbook);
            QFAIL("read");
        } catch (const office::Error& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    // What a part may unpack to: the sizes measured on real writers' sheets pass, zip bombs' not.
    void boundsExpansion_data()
    {
        QTest::addColumn<quint64>("packed");
        QTest::addColumn<quint64>("declared");
        QTest::addColumn<bool>("refused");
        // The columns are quint64 and a value streamed in has to be of just that type, hence the
        // typed constant and the casts below.
        constexpr quint64 MiB = 1 << 20;
        QTest::newRow("1 048 576 rows of 20 texts (openpyxl), 24:1") << 98 * MiB << 2360 * MiB << false;
        QTest::newRow("20 000 rows of 19 equal long texts (openpyxl), 106:1")
            << quint64(2347710) << quint64(249036104) << false;
        QTest::newRow("1 048 576 rows of 20 equal texts (libxlsxwriter), 30:1")
            << quint64(45402805) << quint64(1342961818) << false;
        QTest::newRow("a small part at any ratio") << quint64(1000) << 16 * MiB << false;
        QTest::newRow("empty") << quint64(0) << quint64(0) << false;
        QTest::newRow("the bomb of 0.97 MB, 483:1") << quint64(1017118) << quint64(491520000) << true;
        // Together the rows fix three limits: up to 16 MiB any ratio passes, above that 251:1 is
        // too much, and beyond 16 GiB even 10:1 is refused. Changing a limit in
        // implausibleExpansion means moving the rows that lie next to it.
        QTest::newRow("just over the ratio") << 1 * MiB << 251 * MiB << true;
        QTest::newRow("nothing packed") << quint64(0) << 17 * MiB << true;
        QTest::newRow("16 GiB at 10:1") << 1639 * MiB << 16384 * MiB << false;
        QTest::newRow("over 16 GiB at 10:1") << 1700 * MiB << 17000 * MiB << true;
    }
    void boundsExpansion()
    {
        QFETCH(quint64, packed);
        QFETCH(quint64, declared);
        QFETCH(bool, refused);
        // The function returns the reason for refusing, and an empty string when the sizes are
        // acceptable.
        QCOMPARE(!office::implausibleExpansion(packed, declared).isEmpty(), refused);
    }

    // A sheet of 16 384 cells a row deflated some 500:1, as the bomb of 0.97 MB for 32 768 000
    // cells was: refused, naming the file, when the workbook is opened, before a row is read.
    void refusesAZipBombWhenOpened()
    {
        // A row is 5 + 16384 * 15 + 6 = 245771 bytes, and 80 of them make 19661680. That is above
        // the 16 MiB under which any ratio passes; with 68 rows the sheet would be let through.
        const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(16384) + "</row>";
        const QString path = write(u"zipbomb.xlsx"_s, workbookParts(sheetOf(row.repeated(80))));
        QVERIFY(QFileInfo(path).size() < 100 * 1024);
        try {
            // No rows are asked for, so the error can come only from opening.
            office::openWorkbook(path);
            QFAIL("opened");
        } catch (const office::Error& error) {
            QVERIFY2(error.message().startsWith(u"Файл \""_s + path + u"\" отклонён"_s), qPrintable(error.message()));
        }
    }

    // A genuine sheet past the ratio's floor, as openpyxl writes 19 equal long notes a row
    // (some 100:1), is read whole.
    void readsRepetitiveSheetsPastTheFloor()
    {
        QByteArray note;
        // Letters beyond ASCII are written as character references, seven bytes for a Cyrillic
        // one, such as &#1055; for П. This makes the sheet large and repetitive while the text
        // stays short.
        for (const QChar c : u"Прибор снят с учета в связи с заменой на новый, акт списания оформлен отделом"_s)
            note += c.unicode() < 128 ? QByteArray(1, char(c.unicode())) : "&#" + QByteArray::number(c.unicode()) + ';';
        constexpr int rows = 3000;
        QByteArray data;
        for (int r = 1; r <= rows; ++r) {
            const QByteArray n = QByteArray::number(r);
            data += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"n\"><v>" + n + "</v></c>";
            // B to T are 19 columns. With the number in A that makes 20 cells a row, the 20 in the
            // count at the end.
            for (char column = 'B'; column <= 'T'; ++column)
                data += inlineCell(column + n, note);
            data += "</row>";
        }
        // These two checks guard the test itself: the sheet has to exceed 16 MiB and pack better
        // than 60:1, or the rule on the ratio would not come into play.
        QVERIFY(data.size() > 16 << 20);
        const QString path = write(u"notes.xlsx"_s, workbookParts(sheetOf(data)));
        QVERIFY(QFileInfo(path).size() * 60 < data.size());
        data = QByteArray();
        QCOMPARE(int(readAll(*office::openWorkbook(path)).size()), rows * 20);
    }

    // The whole height of a sheet is read as a stream: memory stays flat while rows pass.
    void readsAMillionRowsInBoundedMemory()
    {
        // 2^20 rows, the most an .xlsx sheet can have.
        constexpr int rows = 1048576;
        QByteArray data;
        data.reserve(rows * 40);
        for (int r = 1; r <= rows; ++r)
            data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                    QByteArray::number(r) + "</v></c></row>";
        // Stored, so the file is as large as its rows, some 56 million bytes. A reader that held
        // the whole sheet would go past the 32 MiB allowed below.
        const QString path = write(u"tall.xlsx"_s, workbookParts(sheetOf(data)), true);
        data = QByteArray();
        // The second field of statm is the number of resident pages, counted here as 4096 bytes
        // each. The file exists on Linux.
        const auto resident = [] {
            QFile statm(u"/proc/self/statm"_s);
            statm.open(QIODevice::ReadOnly);
            return statm.readAll().split(' ').value(1).toLongLong() * 4096;
        };
        const auto workbook = office::openWorkbook(path);
        // Measured after the source text is released and the workbook opened, so only what the
        // reading adds is counted.
        const qint64 start = resident();
        qint64 peak = start;
        int seen = 0;
        double last = 0;
        // The callback keeps one number and a count. readAll would not do here: its map of a
        // million cells would itself break the bound.
        workbook->readRows(0, [&](const office::SheetRow& row) {
            ++seen;
            last = row.cells[0].number;
            // Reading statm costs a system call, so it is done 16 times over the sheet, the last
            // time on the final row.
            if (seen % 65536 == 0)
                peak = std::max(peak, resident());
            return true;
        });
        QCOMPARE(seen, rows);
        QCOMPARE(last, double(rows));
        QVERIFY2(peak - start < 32 * 1024 * 1024, qPrintable(QString::number(peak - start)));
    }
};

// Starts a QCoreApplication, so no display is needed. The moc output is included below because the
// class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
