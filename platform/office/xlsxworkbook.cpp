#include "xlsxworkbook.h"

#include "error.h"
#include "partreader.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace office {

namespace {

constexpr int maxColumns = 16384;
constexpr int maxRows = 1048576;
// Shared strings are held in memory: a part claiming more text than any sheet can hold is a
// bomb, not a workbook.
constexpr qint64 maxSharedText = qint64(256) * 1024 * 1024;

// A part named by a relationship: relative to the folder of the part that names it, or from
// the root of the package when it starts with "/".
QString resolve(const QString& fromPart, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target).mid(1);
    const qsizetype slash = fromPart.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : fromPart.left(slash + 1);
    QString joined = QDir::cleanPath(folder + target);
    while (joined.startsWith(u"../"_s))
        joined = joined.mid(3);
    return joined;
}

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

bool isType(const QString& type, QStringView kind)
{
    return type.endsWith(u'/' + kind.toString());
}

// Control characters are stored as _xHHHH_ in the text of a workbook.
QString decodeEscapes(QString text)
{
    if (!text.contains(u"_x"_s))
        return text;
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
    QString text;
    while (reader.next() && !reader.isEnd(element)) {
        if (reader.isStart(u"rPh"))
            reader.skip();
        else if (reader.isStart(u"t"))
            text += reader.text();
    }
    return decodeEscapes(std::move(text));
}

SheetCell errorCell(const QString& why)
{
    SheetCell cell;
    cell.kind = SheetCell::Kind::Error;
    cell.text = why;
    return cell;
}

int rowOfReference(QStringView reference)
{
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter())
        ++i;
    return reference.sliced(i).toInt();
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QString& path) : m_path(path), m_zip(path)
{
    const auto package = readRelationships(m_zip, u"_rels/.rels"_s);
    QString workbookPart;
    for (const auto& [type, target] : package) {
        if (isType(type, u"officeDocument"))
            workbookPart = resolve(QString(), target);
    }
    if (workbookPart.isEmpty() && m_zip.contains(u"xl/workbook.xml"_s))
        workbookPart = u"xl/workbook.xml"_s;
    if (workbookPart.isEmpty() || !m_zip.contains(workbookPart))
        throw Error(u"Файл \"%1\" не является книгой MS Excel"_s.arg(path));
    readWorkbook(workbookPart);
}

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
    for (const auto& [type, target] : relations) {
        if (isType(type, u"sharedStrings"))
            readSharedStrings(resolve(part, target));
        else if (isType(type, u"styles"))
            readStyles(resolve(part, target));
    }
}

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

const XlsxWorkbook::Sheet& XlsxWorkbook::sheetAt(int sheet) const
{
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        throw Error(u"В книге нет листа с номером %1"_s.arg(sheet + 1));
    return m_sheets[std::size_t(sheet)];
}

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

void XlsxWorkbook::readCell(PartReader& reader, SheetRow& row, int& column) const
{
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
    if (column < 0 || column >= maxColumns)
        throw Error(u"Файл повреждён: ячейка \"%1\" в строке %2 вне листа"_s.arg(reference).arg(row.number));
    const QStringView type = a.value("t"_L1); // kept alive by the copy a
    const int style = a.value("s"_L1).toInt();

    QString value;
    QString inlineText;
    bool hasValue = false;
    bool hasFormula = false;
    bool hasInline = false;
    while (reader.next() && !reader.isEnd(u"c")) {
        if (reader.isStart(u"v")) {
            value = reader.text();
            hasValue = true;
        } else if (reader.isStart(u"f")) {
            hasFormula = true;
            reader.skip();
        } else if (reader.isStart(u"is")) {
            inlineText = stringItem(reader, u"is");
            hasInline = true;
        } else if (reader.xml().isStartElement()) {
            reader.skip();
        }
    }

    SheetCell cell;
    if (type == u"inlineStr") {
        if (hasInline && !inlineText.isEmpty()) {
            cell.kind = SheetCell::Kind::Text;
            cell.text = std::move(inlineText);
        }
    } else if (!hasValue || value.isEmpty()) {
        if (hasFormula)
            cell.kind = SheetCell::Kind::Uncalculated;
    } else if (type == u"s") {
        bool ok = false;
        const qint64 index = value.toLongLong(&ok);
        if (!ok || index < 0 || index >= qint64(m_strings.size()))
            cell = errorCell(u"ссылка на строку %1 вне таблицы строк книги"_s.arg(value));
        else if (!m_strings[std::size_t(index)].isEmpty())
            cell = {SheetCell::Kind::Text, m_strings[std::size_t(index)], 0, {}};
    } else if (type == u"str") {
        cell = {SheetCell::Kind::Text, decodeEscapes(std::move(value)), 0, {}};
    } else if (type == u"b") {
        cell = {SheetCell::Kind::Boolean, {}, value == u"1"_s || value == u"true"_s ? 1.0 : 0.0, {}};
    } else if (type == u"e") {
        cell = errorCell(value);
    } else if (type == u"d") {
        QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
        moment = QDateTime(moment.date(), moment.time(), Qt::UTC);
        if (!moment.isValid())
            cell = errorCell(u"дата \"%1\" не читается"_s.arg(value));
        else
            cell = {moment.time() == QTime(0, 0) ? SheetCell::Kind::Date : SheetCell::Kind::DateTime, {}, 0, moment};
    } else {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            cell = errorCell(u"число \"%1\" не читается"_s.arg(value));
        else if (style >= 0 && style < int(m_dateStyles.size()) && m_dateStyles[std::size_t(style)])
            cell = dateCell(number, m_dates);
        else
            cell = {SheetCell::Kind::Number, {}, number, {}};
    }
    if (cell.isEmpty())
        return;
    if (int(row.cells.size()) <= column)
        row.cells.resize(std::size_t(column) + 1);
    row.cells[std::size_t(column)] = std::move(cell);
}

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
        row.number = number.isEmpty() ? previous + 1 : number.toInt();
        if (row.number <= previous || row.number > maxRows)
            throw Error(u"Файл повреждён: строка %1 листа \"%2\" не на своём месте"_s.arg(number).arg(sheetAt(sheet).name));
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
