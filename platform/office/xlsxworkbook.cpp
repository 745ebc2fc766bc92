/*
 * Opens an .xlsx package and turns its worksheets into rows of typed cells. The constructor
 * follows the relationships to the workbook part, then loads the sheet list, the date system, the
 * shared strings and the date styles into members. Sheet contents are not kept: readRows streams a
 * sheet's part and passes each row that has cells to the visitor, with readCell parsing a cell and
 * valueCell converting its value. Those const methods depend on the tables the constructor filled,
 * because a cell holds just indices into them.
 */
#include "platform/office/private/xlsxworkbook.h"

#include "platform/office/error.h"
#include "platform/office/private/partreader.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <array>
#include <charconv>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace office {

namespace {

// Columns are counted from 0 and rows from 1, so the last accepted column is 16383 while row
// 1048576 itself is still accepted.
constexpr int maxColumns = 16384;
constexpr int maxRows = 1048576;
// Shared strings are held in memory: a part claiming more text than any sheet can hold is a
// bomb, not a workbook.
constexpr qint64 maxSharedText = qint64(256) * 1024 * 1024;
// Upper bound for a style number, so that readCell can narrow it to int without overflow.
constexpr qint64 maxStyle = std::numeric_limits<int>::max();

// A part named by a relationship: relative to the folder of the part that names it, or from
// the root of the package when it starts with "/".
QString resolve(const QString& fromPart, const QString& target)
{
    // Entry names in the zip have no leading slash: "/xl/workbook.xml" becomes "xl/workbook.xml".
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target).mid(1);
    const qsizetype slash = fromPart.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : fromPart.left(slash + 1);
    QString joined = QDir::cleanPath(folder + target);
    // A path that climbs above the package root is held at the root: "../../a.xml" named by
    // "xl/workbook.xml" cleans to "../a.xml" and ends as "a.xml".
    while (joined.startsWith(u"../"_s))
        joined = joined.mid(3);
    return joined;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash the index is -1, so the
// folder is empty and the whole name is kept: "_rels/workbook.xml.rels".
QString relationshipsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
}

// Id -> (type, target) of a relationships part; empty when the part is absent.
QHash<QString, std::pair<QString, QString>> readRelationships(const ZipArchive& zip, const QString& part)
{
    QHash<QString, std::pair<QString, QString>> found;
    if (!zip.contains(part))
        return found;
    PartReader reader(zip, part);
    while (reader.next()) {
        if (reader.isStart(u"Relationship")) {
            const QXmlStreamAttributes a = reader.xml().attributes();
            found.insert(a.value("Id"_L1).toString(), {a.value("Type"_L1).toString(), a.value("Target"_L1).toString()});
        }
    }
    return found;
}

// Relationship types are URIs whose beginning differs between the transitional and strict variants
// of the format, so the last segment alone is compared. The added slash prevents a match on the
// tail of a longer word.
bool isType(const QString& type, QStringView kind)
{
    return type.endsWith(u'/' + kind.toString());
}

// Control characters are stored as _xHHHH_ in the text of a workbook.
QString decodeEscapes(QString text)
{
    if (!text.contains(u"_x"_s))
        return text;
    // Matches do not overlap, which makes an escaped underscore work: in "_x005F_x000D_" the first
    // seven characters become "_", and the remaining "x000D_" no longer matches, leaving the
    // literal text "_x000D_".
    static const QRegularExpression escaped(u"_x([0-9A-Fa-f]{4})_"_s);
    QString out;
    qsizetype last = 0;
    for (auto it = escaped.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        out += QChar(char16_t(m.capturedView(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out;
}

// The text of a string item (<si>, <is>): plain or in rich text runs; phonetic hints left out.
QString stringItem(PartReader& reader, QStringView element)
{
    // Expects the reader on the start of the element and leaves it on its end. The texts of all
    // runs are joined, so runs "ab" and "cd" give "abcd". A phonetic hint has a <t> of its own and
    // must be skipped whole, or its reading would be added to the text.
    QString text;
    while (reader.next() && !reader.isEnd(element)) {
        if (reader.isStart(u"rPh"))
            reader.skip();
        else if (reader.isStart(u"t"))
            text += reader.text();
    }
    return decodeEscapes(std::move(text));
}

// A bad value becomes a cell that carries the reason, so one unreadable cell does not stop the
// reading of the sheet.
SheetCell errorCell(const QString& why)
{
    SheetCell cell;
    cell.kind = SheetCell::Kind::Error;
    cell.text = why;
    return cell;
}

// Numbers as workbooks write them (plain digits, a point, an exponent) are read without
// QString's parsing, which costs more than the rest of a cell; anything else goes to it.
std::optional<qint64> wholeNumber(QStringView text)
{
    // Eighteen digits always fit in qint64, so the loop needs no overflow check. A sign, a space
    // or a longer number goes to toLongLong, which reports failure.
    if (!text.isEmpty() && text.size() <= 18) {
        qint64 n = 0;
        qsizetype i = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            n = n * 10 + (text[i].unicode() - u'0');
        if (i == text.size())
            return n;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

std::optional<double> decimalNumber(QStringView text)
{
    constexpr qsizetype longest = 64;
    if (!text.isEmpty() && text.size() <= longest) {
        std::array<char, longest> ascii;
        bool plain = true;
        for (qsizetype i = 0; i < text.size() && plain; ++i) {
            const char16_t c = text[i].unicode();
            plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
            ascii[std::size_t(i)] = char(c);
        }
        double number = 0;
        const char* end = ascii.data() + text.size();
        if (plain) {
            const auto [stop, error] = std::from_chars(ascii.data(), end, number);
            if (error == std::errc() && stop == end)
                return number;
        }
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// "D20" gives 20; a reference with no digits gives 0.
int rowOfReference(QStringView reference)
{
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter())
        ++i;
    return reference.sliced(i).toInt();
}

} // namespace

// A cell without a type attribute is a number, and so is one with a type not listed here.
XlsxWorkbook::ValueType XlsxWorkbook::valueType(QStringView t)
{
    if (t == u"s")
        return ValueType::Shared;
    if (t == u"inlineStr")
        return ValueType::Inline;
    if (t == u"str")
        return ValueType::Formula;
    if (t == u"b")
        return ValueType::Boolean;
    if (t == u"e")
        return ValueType::Error;
    if (t == u"d")
        return ValueType::Date;
    return ValueType::Number;
}

XlsxWorkbook::XlsxWorkbook(const QString& path) : m_path(path), m_zip(path)
{
    const auto package = readRelationships(m_zip, u"_rels/.rels"_s);
    QString workbookPart;
    for (const auto& [type, target] : package) {
        if (isType(type, u"officeDocument"))
            workbookPart = resolve(QString(), target);
    }
    // Fallback to the usual location when the package relationships are absent or name no main
    // document.
    if (workbookPart.isEmpty() && m_zip.contains(u"xl/workbook.xml"_s))
        workbookPart = u"xl/workbook.xml"_s;
    if (workbookPart.isEmpty() || !m_zip.contains(workbookPart))
        throw Error(u"Файл \"%1\" не является книгой MS Excel"_s.arg(path));
    readWorkbook(workbookPart);
}

// Sheets are kept in the order of the workbook part, and that position is the index the public
// methods take. Entries that are not worksheets, such as chart sheets, are left out and do not
// count.
void XlsxWorkbook::readWorkbook(const QString& part)
{
    const auto relations = readRelationships(m_zip, relationshipsOf(part));
    PartReader reader(m_zip, part);
    while (reader.next()) {
        if (reader.isStart(u"workbookPr")) {
            const QStringView value = reader.xml().attributes().value("date1904"_L1);
            if (value == u"1" || value == u"true")
                m_dates = DateSystem::From1904;
        } else if (reader.isStart(u"sheet")) {
            const QXmlStreamAttributes a = reader.xml().attributes();
            // The relationship id is in the relationships namespace, whatever its prefix.
            QString id;
            for (const QXmlStreamAttribute& attribute : a) {
                if (attribute.name() == u"id")
                    id = attribute.value().toString();
            }
            const auto found = relations.constFind(id);
            if (found != relations.constEnd() && isType(found->first, u"worksheet"))
                m_sheets.push_back({a.value("name"_L1).toString(), resolve(part, found->second)});
        }
    }
    if (m_sheets.empty())
        throw Error(u"В книге \"%1\" нет ни одного листа"_s.arg(m_path));
    // A sheet that is a zip bomb refuses the workbook when it is picked, not at its first row.
    for (const Sheet& sheet : m_sheets) {
        // refuseImplausible throws for an absent part, so without this check one missing sheet
        // would refuse the whole workbook.
        if (m_zip.contains(sheet.part))
            m_zip.refuseImplausible(sheet.part);
    }
    for (const auto& [type, target] : relations) {
        if (isType(type, u"sharedStrings"))
            readSharedStrings(resolve(part, target));
        else if (isType(type, u"styles"))
            readStyles(resolve(part, target));
    }
}

// A string's position in m_strings is the index cells refer to, so empty items are stored too;
// leaving one out would shift all later ones.
void XlsxWorkbook::readSharedStrings(const QString& part)
{
    if (!m_zip.contains(part))
        return;
    PartReader reader(m_zip, part);
    qint64 characters = 0;
    while (reader.next()) {
        if (reader.isStart(u"si")) {
            m_strings.push_back(stringItem(reader, u"si"));
            characters += m_strings.back().size();
            if (characters > maxSharedText)
                throw Error(u"Файл отклонён: таблица строк книги слишком велика"_s);
        }
    }
}

// m_dateStyles has one entry per <xf> of cellXfs, in order, because a cell's style number is an
// index into that list. A format defined in the part decides by its code; other ids go to
// isDateFormat. Definitions must be read first, and the format puts numFmts before cellXfs.
void XlsxWorkbook::readStyles(const QString& part)
{
    if (!m_zip.contains(part))
        return;
    QHash<int, bool> customDates;
    PartReader reader(m_zip, part);
    while (reader.next()) {
        if (reader.isStart(u"numFmt")) {
            const QXmlStreamAttributes a = reader.xml().attributes();
            customDates.insert(a.value("numFmtId"_L1).toInt(), isDateFormatCode(a.value("formatCode"_L1)));
        } else if (reader.isStart(u"cellXfs")) {
            // Restricted to cellXfs because cellStyleXfs holds <xf> elements too, and counting
            // those would shift the style numbers.
            while (reader.next() && !reader.isEnd(u"cellXfs")) {
                if (reader.isStart(u"xf")) {
                    const int id = reader.xml().attributes().value("numFmtId"_L1).toInt();
                    m_dateStyles.push_back(customDates.value(id, isDateFormat(id)));
                    reader.skip();
                }
            }
        }
    }
}

QStringList XlsxWorkbook::sheetNames() const
{
    QStringList names;
    for (const Sheet& sheet : m_sheets)
        names << sheet.name;
    return names;
}

// Indices start at 0, but the message counts sheets from 1.
const XlsxWorkbook::Sheet& XlsxWorkbook::sheetAt(int sheet) const
{
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        throw Error(u"В книге нет листа с номером %1"_s.arg(sheet + 1));
    return m_sheets[std::size_t(sheet)];
}

// Takes the last row from the range the sheet declares: "A1:D20" gives 20, a single "A1" gives 1,
// and no range gives 0. The search ends at sheetData, so no rows are parsed and the figure is not
// checked against them.
int XlsxWorkbook::lastRowHint(int sheet) const
{
    PartReader reader(m_zip, sheetAt(sheet).part);
    while (reader.next()) {
        if (reader.isStart(u"dimension")) {
            const QStringView reference = reader.xml().attributes().value("ref"_L1);
            const qsizetype colon = reference.indexOf(u':');
            return std::clamp(rowOfReference(colon < 0 ? reference : reference.sliced(colon + 1)), 0, maxRows);
        }
        if (reader.isStart(u"sheetData"))
            break;
    }
    return 0;
}

// Starts on <c> and ends on its closing tag. The column is carried between calls: a cell without a
// reference takes the one after the previous cell, even if that cell was empty and not stored.
void XlsxWorkbook::readCell(PartReader& reader, SheetRow& row, int& column) const
{
    ValueType type = ValueType::Number;
    int style = 0;
    {
        // Read and let go before the reader moves on: a copy held would make it copy its
        // attributes at the next element.
        const QXmlStreamAttributes a = reader.xml().attributes();
        const QStringView reference = a.value("r"_L1);
        if (!reference.isEmpty()) {
            qsizetype letters = 0;
            while (letters < reference.size() && reference[letters].isLetter())
                ++letters;
            column = columnIndex(reference.first(letters));
        } else {
            ++column;
        }
        // This check also limits the resize below, so a false reference cannot make the row grow
        // past the sheet's width.
        if (column < 0 || column >= maxColumns)
            throw Error(u"Файл повреждён: ячейка \"%1\" в строке %2 вне листа"_s.arg(reference).arg(row.number));
        type = valueType(a.value("t"_L1));
        const QStringView styleText = a.value("s"_L1);
        // A missing or unreadable style counts as 0; a negative one becomes -1, which valueCell
        // treats as not a date.
        style = styleText.isEmpty() ? 0 : int(std::clamp<qint64>(wholeNumber(styleText).value_or(0), -1, maxStyle));
    }

    SheetCell cell;
    bool hasValue = false;
    bool hasFormula = false;
    bool emptyText = false; // a text result that is empty, not missing
    while (reader.next() && !reader.isEnd(u"c")) {
        if (reader.isStart(u"v")) {
            // Converted where it is read: the text is the reader's until its next element.
            const QStringView value = reader.text();
            hasValue = !value.isEmpty();
            emptyText = type == ValueType::Formula && !hasValue;
            if (type != ValueType::Inline)
                cell = hasValue ? valueCell(type, style, value) : SheetCell();
        } else if (reader.isStart(u"f")) {
            hasFormula = true;
            reader.skip();
        } else if (reader.isStart(u"is")) {
            QString text = stringItem(reader, u"is");
            if (type == ValueType::Inline)
                cell = text.isEmpty() ? SheetCell() : SheetCell{SheetCell::Kind::Text, std::move(text), 0, {}};
        } else if (reader.xml().isStartElement()) {
            reader.skip();
        }
    }
    // A formula with no stored result is marked, not passed off as blank. With type "str" and an
    // empty <v>, the result is known to be empty text, so the cell stays empty.
    if (type != ValueType::Inline && !hasValue && hasFormula && !emptyText)
        cell.kind = SheetCell::Kind::Uncalculated;
    if (cell.isEmpty())
        return;
    // The row only grows, so cells may come in any order. With two cells stored, column 4 resizes
    // it to five and leaves 2 and 3 as default cells.
    if (int(row.cells.size()) <= column)
        row.cells.resize(std::size_t(column) + 1);
    row.cells[std::size_t(column)] = std::move(cell);
}

SheetCell XlsxWorkbook::valueCell(ValueType type, int style, QStringView value) const
{
    switch (type) {
    case ValueType::Shared: {
        const std::optional<qint64> index = wholeNumber(value);
        if (!index || *index < 0 || *index >= qint64(m_strings.size()))
            return errorCell(u"ссылка на строку %1 вне таблицы строк книги"_s.arg(value));
        const QString& text = m_strings[std::size_t(*index)];
        return text.isEmpty() ? SheetCell() : SheetCell{SheetCell::Kind::Text, text, 0, {}};
    }
    case ValueType::Formula:
        // Decoded here because this text is in the cell itself; shared strings were decoded when
        // loaded.
        return {SheetCell::Kind::Text, decodeEscapes(value.toString()), 0, {}};
    case ValueType::Boolean:
        return {SheetCell::Kind::Boolean, {}, value == u"1" || value == u"true" ? 1.0 : 0.0, {}};
    case ValueType::Error:
        return errorCell(value.toString());
    case ValueType::Date: {
        QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        // Keeps the date and time as written and drops any offset: 10:30+03:00 stays 10:30.
        // Marking it UTC keeps the local time zone from shifting it.
        moment = QDateTime(moment.date(), moment.time(), Qt::UTC);
        if (!moment.isValid())
            return errorCell(u"дата \"%1\" не читается"_s.arg(value));
        return {moment.time() == QTime(0, 0) ? SheetCell::Kind::Date : SheetCell::Kind::DateTime, {}, 0, moment};
    }
    case ValueType::Inline:
        return {};
    case ValueType::Number:
        break;
    }
    const std::optional<double> number = decimalNumber(value);
    if (!number)
        return errorCell(u"число \"%1\" не читается"_s.arg(value));
    // Dates are stored as plain numbers, and just the style tells them apart. A style outside the
    // table leaves the value a number.
    if (style >= 0 && style < int(m_dateStyles.size()) && m_dateStyles[std::size_t(style)])
        return dateCell(*number, m_dates);
    return {SheetCell::Kind::Number, {}, *number, {}};
}

// One SheetRow is reused for all rows, so a visitor must copy what it wants to keep. Rows without
// stored cells are not visited, so row numbers may jump; a visitor returning false ends the
// reading.
void XlsxWorkbook::readRows(int sheet, const RowVisitor& visit) const
{
    PartReader reader(m_zip, sheetAt(sheet).part);
    SheetRow row;
    int previous = 0;
    while (reader.next()) {
        if (reader.isEnd(u"sheetData"))
            break;
        if (!reader.isStart(u"row"))
            continue;
        const QStringView number = reader.xml().attributes().value("r"_L1);
        // A row without a number follows the previous one. Clamping to maxRows + 1 lets an
        // oversized number fit an int and still fail the check below; an unreadable one becomes 0
        // and fails too.
        row.number =
            number.isEmpty() ? previous + 1 : int(std::clamp<qint64>(wholeNumber(number).value_or(0), 0, maxRows + 1));
        // Row numbers must strictly increase, so a repeated row is refused as well.
        if (row.number <= previous || row.number > maxRows)
            throw Error(
                u"Файл повреждён: строка %1 листа \"%2\" не на своём месте"_s.arg(number).arg(sheetAt(sheet).name));
        previous = row.number;
        row.cells.clear();
        int column = -1;
        while (reader.next() && !reader.isEnd(u"row")) {
            if (reader.isStart(u"c"))
                readCell(reader, row, column);
            else if (reader.xml().isStartElement())
                reader.skip();
        }
        if (!row.cells.empty() && !visit(row))
            return;
    }
}

} // namespace office
