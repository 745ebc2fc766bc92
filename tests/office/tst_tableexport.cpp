/*
 * Exports tables to each offered format and reads the files back with small readers, so that what
 * was written is compared as plain text cells. The readers turn a file into a Table, a list of
 * rows of strings. For the round trip, sample() gives the input and expected() the same rows as
 * text, so the two have to be changed together. Further tests cover long and awkward texts, RTF
 * escapes, stopped exports, and a working copy as the source. Each test writes into one temporary
 * folder under its own file names.
 */
#include "platform/office/error.h"
#include "platform/office/exportsource.h"
#include "platform/office/private/importvalue.h"
#include "platform/office/private/partreader.h"
#include "platform/office/private/ziparchive.h"
#include "platform/office/tableexport.h"
#include "platform/office/workbook.h"

#include "platform/dataset/workingcopy.h"
#include "tests/widgets/memoryprovider.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using engine::FieldType;
using office::ExportFormat;
using Table = std::vector<QStringList>;

Q_DECLARE_METATYPE(office::ExportFormat)

namespace {

// Holds the table as plain vectors. value() does no range check, so each row needs as many values
// as there are columns.
class MemorySource : public office::ExportSource
{
public:
    std::vector<office::ExportColumn> cols;
    std::vector<std::vector<QVariant>> rows;
    const std::vector<office::ExportColumn>& columns() const override { return cols; }
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, int column) const override { return rows[std::size_t(row)][std::size_t(column)]; }
};

// What users put in registers, and what breaks writers: Cyrillic, quotes, the separator,
// line breaks inside cells, empty cells, dates, numbers with a decimal part, braces.
MemorySource sample()
{
    MemorySource s;
    s.cols = {{u"Наименование\nприбора"_s, 30, FieldType::Char},
              {u"Кол-во"_s, 6, FieldType::Integer},
              {u"Дата"_s, 10, FieldType::Date},
              {u"Класс"_s, 5, FieldType::Char}};
    // The last column is declared Char but gets the number 0.5 in one row and the text "0,5" in
    // the next; both have to come out as the same text. The date in January 1900 lies before the
    // 29 February 1900 that Excel counts though it never existed, where day numbers are easily off
    // by one.
    s.rows = {{u"Манометр \"МП\"; {стенд}\\"_s, qlonglong(3), QDate(2019, 3, 14), 0.5},
              {u"строка 1\nстрока 2"_s, QVariant(), QDate(1900, 1, 15), u"0,5"_s},
              {QVariant(), qlonglong(-7), QVariant(), QVariant()}};
    return s;
}

Table expected()
{
    // Titles come first, then dates as day.month.year and decimals with a comma. Empty values are
    // null strings, which compare equal to empty ones.
    return {{u"Наименование\nприбора"_s, u"Кол-во"_s, u"Дата"_s, u"Класс"_s},
            {u"Манометр \"МП\"; {стенд}\\"_s, u"3"_s, u"14.03.2019"_s, u"0,5"_s},
            {u"строка 1\nстрока 2"_s, QString(), u"15.01.1900"_s, u"0,5"_s},
            {QString(), u"-7"_s, QString(), QString()}};
}

// A file that cannot be opened yields empty bytes, so the comparison in the calling test is where
// that shows.
QByteArray contents(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

Table readXlsx(const QString& path)
{
    Table table;
    const auto workbook = office::openWorkbook(path);
    workbook->readRows(0, [&](const office::SheetRow& row) {
        QStringList texts;
        // A row may hold fewer cells than the table has columns; the missing ones become empty
        // strings, so each row has four.
        for (int c = 0; c < 4; ++c)
            texts << (c < int(row.cells.size()) ? office::cellDisplay(row.cells[std::size_t(c)]) : QString());
        // Rows are numbered from 1 and may be skipped in the sheet. If row 4 follows row 2, one
        // blank row is added first, which keeps row n at index n - 1.
        while (int(table.size()) < row.number - 1)
            table.push_back(QStringList(4, QString()));
        table.push_back(texts);
        return true;
    });
    return table;
}

Table readDocx(const QString& path)
{
    office::ZipArchive zip(path);
    office::PartReader reader(zip, u"word/document.xml"_s);
    Table table;
    QString cell;
    // A cell is gathered from its text runs and breaks between the start and the end of tc, and
    // goes to the row opened by the last tr. The single cell buffer means that a table inside a
    // cell is not handled.
    while (reader.next()) {
        if (reader.isStart(u"tr"))
            table.emplace_back();
        else if (reader.isStart(u"tc"))
            cell.clear();
        else if (reader.isStart(u"t"))
            cell += reader.text();
        else if (reader.isStart(u"br"))
            cell += u'\n';
        else if (reader.isEnd(u"tc"))
            table.back() << cell;
    }
    return table;
}

// Our own writer's RTF: rows end in \row, cells in \cell; \uN? and escapes decoded.
Table readRtf(const QString& path)
{
    const QByteArray rtf = contents(path);
    Table table;
    QStringList row;
    QString cell;
    bool inTable = false;
    // Starts at the first row definition, so the document header and title are passed over.
    // Without a table the index is -1 and the result is empty.
    for (qsizetype i = rtf.indexOf("\\trowd"); i >= 0 && i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            const QByteArray rest = rtf.mid(i + 1, 12);
            // A control word is letters, an optional signed number and one optional space. That
            // space ends the word and is not text, so it is consumed with it.
            static const QRegularExpression control(u"^([a-z]+)(-?\\d+)? ?"_s);
            const QRegularExpressionMatch m = control.match(QString::fromLatin1(rest));
            if (!m.hasMatch()) {
                // No letters after the backslash means an escaped brace or backslash: the next
                // character is taken literally.
                cell += QLatin1Char(rtf[++i]);
                continue;
            }
            const QString word = m.captured(1);
            if (word == u"u"_s) {
                // RTF writes UTF-16 units as signed 16-bit numbers, so those above 32767 come as
                // negatives: -10179 turns back into 0xD83D. A character beyond the first plane
                // arrives as two such words and joins up in the string.
                cell += QChar(char16_t(qint16(m.captured(2).toInt())));
                i += m.capturedLength() + 1; // the replacement character
                continue;
            }
            if (word == u"cell"_s) {
                row << cell;
                cell.clear();
            } else if (word == u"row"_s) {
                table.push_back(row);
                row.clear();
            } else if (word == u"line"_s) {
                cell += u'\n';
            } else if (word == u"intbl"_s) {
                inTable = true;
            }
            // Lands on the last character of the control word; the loop's step then goes on to
            // what follows.
            i += m.capturedLength();
            continue;
        }
        // A bare line feed has no meaning in RTF, and real line breaks come as \line.
        if (c == '\n' || c == '{')
            continue;
        // The first unescaped closing brace ends the reading, so a group within the table would
        // cut it short.
        if (c == '}')
            break;
        // Plain characters before the first \intbl belong to the row definition, not to a cell.
        if (inTable)
            cell += QLatin1Char(c);
        // Drops a space at the start of a cell, so " a" reads as "a" and a cell of spaces reads as
        // empty.
        if (cell == u" "_s)
            cell.clear();
    }
    return table;
}

Table readCsv(const QString& path)
{
    // Skips the three bytes of the UTF-8 mark at the start; roundTrip checks separately that they
    // are there.
    const QString text = QString::fromUtf8(contents(path).mid(3));
    Table table;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and a single quote closes. Separators
            // and line breaks met here are ordinary text: "a;""b""" reads as a;"b".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            // A row is complete only at CR LF outside quotes. Text after the last line end is not
            // returned, so a file that lacks its final line end fails the comparison.
            field.clear();
        } else if (c == u'\r' && text.mid(i, 2) == u"\r\n"_s) {
            row << field;
            field.clear();
            table.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return table;
}

} // namespace

class TestTableExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<ExportFormat>("format");
        // The rows come from the list of formats itself, so a newly added format is tested at once
        // and needs its own case in the switch of roundTrip.
        for (const office::ExportFormatInfo& info : office::exportFormats())
            QTest::newRow(qPrintable(info.key)) << info.format;
    }

    void roundTrip()
    {
        QFETCH(ExportFormat, format);
        const QString path = m_folder.filePath(u"журнал."_s + office::formatInfo(format).suffix);
        int lastProgress = 0;
        // The title holds a colon and brackets, which Excel does not allow in a sheet name; the
        // xlsx case looks for the cleaned name.
        office::exportTable(format, sample(), path, {true, u"Журнал: [учёт]"_s}, [&](int done, int total) {
            lastProgress = done;
            // Lets the export run on, but would stop it if the count ever passed the total.
            return done <= total;
        });
        // Three data rows: the row of titles is not counted as progress.
        QCOMPARE(lastProgress, 3);
        Table table;
        // A copy, because the CSV case has to change one title.
        Table wanted = expected();
        const QByteArray bytes = contents(path);
        switch (format) {
        case ExportFormat::Xlsx: {
            table = readXlsx(path);
            office::ZipArchive zip(path);
            const QByteArray sheet = zip.read(u"xl/worksheets/sheet1.xml"_s, 1 << 20);
            // The width of 30 asked for in sample() is written as 31 and a fraction.
            QVERIFY(sheet.contains("<col min=\"1\" max=\"1\" width=\"31.")); // widths in characters
            QVERIFY(zip.read(u"xl/styles.xml"_s, 1 << 20).contains("<b/>"));
            QVERIFY(zip.read(u"xl/workbook.xml"_s, 1 << 20).contains(u"name=\"Журнал учёт\""_s.toUtf8()));
            // Dates went as dates, numbers as numbers.
            std::vector<office::SheetCell> second;
            // Comparing texts alone cannot tell a date from a string that looks like one, so the
            // cell kinds of the first data row, sheet row 2, are checked too.
            office::openWorkbook(path)->readRows(0, [&](const office::SheetRow& row) {
                if (row.number == 2)
                    second = row.cells;
                return true;
            });
            QCOMPARE(second.at(1).kind, office::SheetCell::Kind::Number);
            QCOMPARE(second.at(2).kind, office::SheetCell::Kind::Date);
            break;
        }
        case ExportFormat::Docx: {
            table = readDocx(path);
            office::ZipArchive zip(path);
            const QByteArray document = zip.read(u"word/document.xml"_s, 1 << 20);
            QVERIFY(document.contains("<w:tblHeader/>"));
            QVERIFY(document.contains("<w:insideV w:val=\"single\""));
            // Exactly one row is marked as a heading to repeat on each page; a data row with the
            // mark would repeat as well.
            QCOMPARE(document.count("<w:tblHeader/>"), 1);
            break;
        }
        case ExportFormat::Rtf:
            table = readRtf(path);
            QVERIFY(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
            QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }));
            QVERIFY(bytes.contains("\\u1052?")); // М
            QVERIFY(bytes.contains("\\trhdr"));
            break;
        case ExportFormat::Csv:
            table = readCsv(path);
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            // Only the field with quotes and a separator is put in quotes, its inner quotes
            // doubled; the backslash stays single, and the row ends in CR LF.
            QVERIFY(bytes.contains("\"Манометр \"\"МП\"\"; {стенд}\\\";3;14.03.2019;0,5\r\n"));
            wanted[0][0].replace(u'\n', u' '); // a title keeps to one line
            break;
        }
        QCOMPARE(table, wanted);
    }

    // Texts are written in their cells (no shared table, so the writer holds one row at a time):
    // the reader gets back what was written, spaces at the ends, markup characters, control
    // characters, the escape pattern of the format and the longest text a cell takes included
    // (its escapes counted in it).
    void xlsxTextsReadBackAsWritten()
    {
        // The order counts, as the last two are addressed by index below. A literal "_x0041_" is
        // the format's escape for the letter A, so unless the writer escapes it the reader would
        // return A.
        const QStringList texts{u"  с пробелами  "_s,   u"<a & b> \"c\" 'd'"_s,
                                u"таб\tи\r\nперевод"_s, u"_x0041_ не буква"_s,
                                u"\u0001\u001F"_s,      u"😀 Ёж"_s,
                                QString(40000, u'ж'),   u"_x0041_"_s + QString(40000, u'ж')};
        MemorySource source;
        source.cols = {{u"Текст"_s, 10, FieldType::Char}};
        for (const QString& text : texts)
            source.rows.push_back({text});
        const QString path = m_folder.filePath(u"texts.xlsx"_s);
        office::ExportOptions options;
        // Without titles the first text is in the first row, and the texts read line up with the
        // list.
        options.header = false;
        office::exportTable(ExportFormat::Xlsx, source, path, options);
        QStringList read;
        office::openWorkbook(path)->readRows(0, [&](const office::SheetRow& row) {
            read << office::cellDisplay(row.cells.at(0));
            return true;
        });
        QStringList wanted = texts;
        // A cell takes 32767 characters; the rest of the 40000 is dropped.
        wanted[6].truncate(32767);
        // The first underscore is written as _x005F_, seven characters for one. So 32761 source
        // characters fit: the 7 of the pattern and 32754 letters.
        wanted[7].truncate(32767 - 6); // the escape of its underscore takes six more
        QCOMPARE(read, wanted);
    }

    // A stopped or failed export leaves the file that was there as it was.
    void failureKeepsTheOldFile()
    {
        const QString path = m_folder.filePath(u"old.csv"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("прежнее");
        old.close();
        // The format argument alone decides what is written: the other formats go to the same .csv
        // path here, so one old file serves for the whole loop.
        for (const office::ExportFormatInfo& info : office::exportFormats()) {
            try {
                // Refuses at the first call. The export reports a stop as an error, where the
                // import returns it in its report.
                office::exportTable(info.format, sample(), path, {}, [](int, int) { return false; });
                QFAIL("not stopped");
            } catch (const office::Error& error) {
                QCOMPARE(error.message(), u"Экспорт прерван"_s);
            }
            QCOMPARE(contents(path), QByteArray("прежнее"));
        }
        // The folder does not exist, so this export fails on opening its target instead of being
        // stopped.
        QVERIFY_THROWS_EXCEPTION(
            office::Error, office::exportTable(ExportFormat::Csv, sample(), m_folder.filePath(u"нет/такой.csv"_s), {}));
    }

    // The register as it stands: its column order, its filter and its pending changes.
    void workingCopyRowsAsShown()
    {
        MemoryProvider provider;
        provider.packet = samplePacket(4);
        dataset::WorkingCopy copy;
        copy.setProvider(&provider);
        copy.open();
        copy.setCurrentRow(0);
        // Posted but not saved to the provider, so the new name exists only as a pending change in
        // the copy.
        copy.setValue(0, u"Изменено"_s);
        copy.post();
        // The filter gets the index of a stored row, hence storedValue; the row numbers used by
        // value() count only the rows shown.
        copy.setFilter(
            [](const dataset::WorkingCopy& c, int stored) { return c.storedValue(stored, 1).toInt() != 20; });
        // The first map gives titles, where a tilde marks a line break, and the second gives
        // widths. A field in neither map keeps its own name as title.
        const office::WorkingCopySource source(copy, {{u"Имя"_s, u"Имя~прибора"_s}}, {{u"Имя"_s, 25}});
        QCOMPARE(source.columns().size(), std::size_t(4));
        QCOMPARE(source.columns()[0].title, u"Имя\nприбора"_s);
        QCOMPARE(source.columns()[0].width, 25);
        QCOMPARE(source.columns()[1].title, u"Количество"_s);
        const QString path = m_folder.filePath(u"copy.csv"_s);
        office::exportTable(ExportFormat::Csv, source, path, {});
        const Table table = readCsv(path);
        // The row of titles and three of the four records: the one with 20 is filtered out, which
        // is why 30 follows 10 below.
        QCOMPARE(table.size(), std::size_t(4));
        QCOMPARE(table[1], (QStringList{u"Изменено"_s, u"0"_s, u"Да"_s, u"secret0"_s}));
        QCOMPARE(table[2][1], u"10"_s);
        QCOMPARE(table[3][1], u"30"_s);
    }

    // A working copy's cells are written from what it keeps, without a value between: the same
    // text as cellText() of the value, for each kind of column and for empty cells.
    void workingCopyCellsAsTheirValues()
    {
        MemoryProvider provider;
        provider.packet.fields = {{u"Номер"_s, FieldType::Integer}, {u"Большое"_s, FieldType::BigInt},
                                  {u"Дата"_s, FieldType::Date},     {u"Момент"_s, FieldType::DateTime},
                                  {u"Годен"_s, FieldType::Boolean}, {u"Имя"_s, FieldType::Char, 20}};
        // The edges of each type: 9007199254740993 is 2^53 + 1, which a double cannot hold
        // exactly, and the smallest 64-bit number is written as a subtraction because its positive
        // part does not fit the type. The last row is empty in every column.
        provider.packet.rows = {
            {qint64(-42), qint64(9007199254740993), QDate(2024, 12, 31), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)),
             true, u"Щит"_s},
            {qint64(0), qint64(-9223372036854775807LL - 1), QDate(1, 1, 1), QVariant(), false, u""_s},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        };
        dataset::WorkingCopy copy;
        copy.setProvider(&provider);
        copy.open();
        const office::WorkingCopySource source(copy, {});
        for (int r = 0; r < source.rowCount(); ++r) {
            for (int c = 0; c < int(source.columns().size()); ++c)
                QCOMPARE(source.utf8(r, c).toByteArray(), office::cellText(source.value(r, c)).toUtf8());
        }
        // The loop only shows that both ways agree, so a few texts are fixed here in case both
        // should be wrong alike.
        QCOMPARE(source.utf8(0, 2).toByteArray(), QByteArray("31.12.2024"));
        QCOMPARE(source.utf8(0, 4).toByteArray(), QByteArray("Да"));
        QCOMPARE(source.utf8(1, 4).toByteArray(), QByteArray("Нет"));
    }

    // RTF escapes: tabs, line breaks (the most a character grows), a character beyond the
    // first plane as its two halves, braces and backslashes.
    void rtfEscapes()
    {
        MemorySource source;
        source.cols = {{u"Текст"_s, 10, FieldType::Char}};
        source.rows = {{u"a\tb\nЖ😀{}\\"_s}, {QString(300, u'\n')}, {u"\u0001x"_s}};
        const QString path = m_folder.filePath(u"escapes.rtf"_s);
        office::ExportOptions options;
        options.header = false;
        office::exportTable(ExportFormat::Rtf, source, path, options);
        const QByteArray bytes = contents(path);
        // The emoji's halves are 0xD83D and 0xDE00; less 65536 they are -10179 and -8704. Each is
        // followed by the question mark that readers without Unicode show instead.
        QVERIFY(bytes.contains("\\pard\\intbl a\\tab b\\line \\u1046?\\u-10179?\\u-8704?\\{\\}\\\\\\cell\n"));
        // Each line break becomes six bytes, so 300 of them make 1800, enough to show a buffer
        // sized too small for the growth.
        QVERIFY(bytes.contains("\\pard\\intbl " + QByteArray("\\line ").repeated(300) + "\\cell\n"));
        // The control character is left out and the x after it stays.
        QVERIFY(bytes.contains("\\pard\\intbl x\\cell\n"));
    }
};

QTEST_GUILESS_MAIN(TestTableExport)
#include "tst_tableexport.moc"
