#include "platform/office/private/xlsworkbook.h"

#include "platform/office/error.h"
#include "platform/office/private/biffrecords.h"
#include "platform/office/private/compoundfile.h"

#include <QHash>
#include <QtEndian>
#include <cstring>

using namespace Qt::StringLiterals;

namespace office {

namespace {

enum RecordType : quint16
{
    Bof = 0x0809,
    Eof = 0x000A,
    FilePass = 0x002F,
    DateMode = 0x0022,
    Format = 0x041E,
    Xf = 0x00E0,
    BoundSheet = 0x0085,
    SharedStrings = 0x00FC,
    Dimensions = 0x0200,
    Label = 0x0204,
    RichLabel = 0x00D6,
    LabelShared = 0x00FD,
    Number = 0x0203,
    Rk = 0x027E,
    MulRk = 0x00BD,
    BoolErr = 0x0205,
    Formula = 0x0006,
    FormulaText = 0x0207,
};

constexpr quint16 biff8 = 0x0600;
constexpr quint16 globalsKind = 0x0005;
constexpr quint16 worksheetKind = 0x0010;
constexpr int maxColumns = 256;

[[noreturn]] void damaged(const QString& why)
{
    throw BiffDamage{why};
}

// A number packed into 32 bits: 30 of an integer or of a double's high half, and whether it
// is a hundredth of that.
double rkNumber(quint32 rk)
{
    double number = 0;
    if (rk & 0x02) {
        number = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&number, &bits, sizeof number);
    }
    return rk & 0x01 ? number / 100 : number;
}

// The error values of a sheet by their codes, as the sheet shows them.
QString errorName(quint8 code)
{
    switch (code) {
    case 0x00:
        return u"#NULL!"_s;
    case 0x07:
        return u"#DIV/0!"_s;
    case 0x0F:
        return u"#VALUE!"_s;
    case 0x17:
        return u"#REF!"_s;
    case 0x1D:
        return u"#NAME?"_s;
    case 0x24:
        return u"#NUM!"_s;
    case 0x2A:
        return u"#N/A"_s;
    default:
        return u"ошибка с кодом %1"_s.arg(code);
    }
}

SheetCell errorCell(const QString& why)
{
    return {SheetCell::Kind::Error, why, 0, {}};
}

SheetCell textCell(QString text)
{
    return text.isEmpty() ? SheetCell() : SheetCell{SheetCell::Kind::Text, std::move(text), 0, {}};
}

SheetCell booleanCell(quint8 value)
{
    return {SheetCell::Kind::Boolean, {}, value ? 1.0 : 0.0, {}};
}

// The text result of a formula. Some writers go on with its characters in the CONTINUE
// records without saying their width again, even splitting a character between two records:
// the record's size then is the string's own, with no byte for that.
QString formulaText(const std::vector<QByteArrayView>& segments)
{
    const QByteArrayView first = segments.front();
    if (segments.size() > 1 && first.size() >= 3 && (first[2] & 0x0C) == 0) {
        qsizetype total = 0;
        for (const QByteArrayView segment : segments)
            total += segment.size();
        if (total == 3 + qFromLittleEndian<quint16>(first.data()) * (first[2] & 0x01 ? 2 : 1)) {
            QByteArray joined;
            for (const QByteArrayView segment : segments)
                joined += segment;
            const QByteArrayView whole(joined);
            return BiffCursor({&whole, 1}).string();
        }
    }
    return BiffCursor(segments).string();
}

QString olderFormat(const QString& path)
{
    return u"Книга \"%1\" сохранена в формате MS Excel 5.0/95: сохраните её в MS Excel как книгу 97–2003 или .xlsx"_s
        .arg(path);
}

// The version and kind of a substream that starts at its BOF record; none for another record.
std::pair<quint16, quint16> substream(const BiffRecord& bof)
{
    if (bof.type != Bof)
        return {};
    BiffCursor cursor({&bof.data, 1});
    const quint16 version = cursor.u16();
    return {version, cursor.u16()};
}

// The rows of a sheet as its cell records come, one row kept until a cell of a later row.
class RowCollector
{
public:
    explicit RowCollector(const RowVisitor& visit) : m_visit(visit) {}

    // False once the visitor wants no more rows.
    bool put(int row, int column, SheetCell cell)
    {
        if (row + 1 != m_row.number) {
            if (row + 1 < m_row.number)
                damaged(u"строка %1 листа не на своём месте"_s.arg(row + 1));
            if (!flush())
                return false;
            m_row.number = row + 1;
        }
        if (column >= maxColumns)
            damaged(u"ячейка в столбце %1 вне листа"_s.arg(column + 1));
        const auto at = std::size_t(column);
        if (!cell.isEmpty() && m_row.cells.size() <= at)
            m_row.cells.resize(at + 1);
        if (at < m_row.cells.size())
            m_row.cells[at] = std::move(cell);
        // A cell taken back (a formula whose text is empty) leaves no empty cells at the end.
        while (!m_row.cells.empty() && m_row.cells.back().isEmpty())
            m_row.cells.pop_back();
        return true;
    }

    bool flush()
    {
        const bool more = m_row.cells.empty() || m_visit(m_row);
        m_row.cells.clear();
        return more;
    }

private:
    const RowVisitor& m_visit;
    SheetRow m_row;
};

} // namespace

XlsWorkbook::XlsWorkbook(const QString& path) : m_path(path)
{
    const CompoundFile file(path);
    std::optional<QByteArray> stream = file.stream(u"Workbook");
    if (!stream) {
        if (file.stream(u"Book"))
            throw Error(olderFormat(path));
        throw Error(u"Файл \"%1\" не является книгой MS Excel"_s.arg(path));
    }
    m_stream = std::move(*stream);
    try {
        readGlobals();
    } catch (const BiffDamage& damage) {
        damaged(damage);
    }
    if (m_sheets.empty())
        throw Error(u"В книге \"%1\" нет ни одного листа"_s.arg(path));
}

void XlsWorkbook::damaged(const BiffDamage& damage) const
{
    throw Error(u"Файл \"%1\" повреждён: %2"_s.arg(m_path, damage.why));
}

void XlsWorkbook::readGlobals()
{
    BiffRecords records(m_stream, 0);
    BiffRecord record;
    if (!records.next(record) || record.type != Bof)
        office::damaged(u"нет начала книги"_s);
    const auto [version, kind] = substream(record);
    if (version != biff8)
        throw Error(olderFormat(m_path));
    if (kind != globalsKind)
        office::damaged(u"нет начала книги"_s);
    QHash<int, bool> customDates;
    std::vector<quint16> styleFormats;
    while (records.next(record) && record.type != Eof) {
        BiffCursor cursor({&record.data, 1});
        switch (record.type) {
        case FilePass:
            throw Error(encryptedWorkbookMessage());
        case DateMode:
            if (cursor.u16() == 1)
                m_dates = DateSystem::From1904;
            break;
        case Format: {
            const quint16 id = cursor.u16();
            customDates.insert(id, isDateFormatCode(cursor.string()));
            break;
        }
        case Xf:
            cursor.skip(2);
            styleFormats.push_back(cursor.u16());
            break;
        case BoundSheet: {
            const quint32 offset = cursor.u32();
            cursor.skip(1);
            const quint8 kind = cursor.u8();
            QString name = cursor.string(true);
            if (kind == 0)
                m_sheets.push_back({std::move(name), qsizetype(offset)});
            break;
        }
        case SharedStrings:
            readSharedStrings(records.continued(record.data));
            break;
        default:
            break;
        }
    }
    for (const quint16 format : styleFormats)
        m_dateStyles.push_back(customDates.value(format, isDateFormat(format)));
}

void XlsWorkbook::readSharedStrings(std::vector<QByteArrayView> segments)
{
    BiffCursor cursor(segments);
    cursor.skip(4);
    const quint32 unique = cursor.u32();
    // Each string takes three bytes at least: a count claimed beyond that is not believed.
    m_strings.reserve(std::min<qsizetype>(unique, m_stream.size() / 3));
    while (m_strings.size() < unique && !cursor.atEnd())
        m_strings.push_back(cursor.string());
}

QStringList XlsWorkbook::sheetNames() const
{
    QStringList names;
    for (const Sheet& sheet : m_sheets)
        names << sheet.name;
    return names;
}

const XlsWorkbook::Sheet& XlsWorkbook::sheetAt(int sheet) const
{
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        throw Error(u"В книге нет листа с номером %1"_s.arg(sheet + 1));
    return m_sheets[std::size_t(sheet)];
}

int XlsWorkbook::lastRowHint(int sheet) const
{
    try {
        BiffRecords records(m_stream, sheetAt(sheet).offset);
        BiffRecord record;
        if (!records.next(record) || substream(record) != std::pair(biff8, worksheetKind))
            return 0;
        while (records.next(record) && record.type != Eof && record.type != Bof) {
            if (record.type == Dimensions) {
                BiffCursor cursor({&record.data, 1});
                cursor.skip(4);
                return int(std::min<quint32>(cursor.u32(), 65536));
            }
        }
    } catch (const BiffDamage& damage) {
        damaged(damage);
    }
    return 0;
}

SheetCell XlsWorkbook::numberCell(double number, quint16 style) const
{
    if (style < m_dateStyles.size() && m_dateStyles[style])
        return dateCell(number, m_dates);
    return {SheetCell::Kind::Number, {}, number, {}};
}

void XlsWorkbook::readRows(int sheet, const RowVisitor& visit) const
{
    try {
        readSheet(sheetAt(sheet), visit);
    } catch (const BiffDamage& damage) {
        damaged(damage);
    }
}

void XlsWorkbook::readSheet(const Sheet& sheet, const RowVisitor& visit) const
{
    BiffRecords records(m_stream, sheet.offset);
    BiffRecord record;
    if (!records.next(record) || substream(record) != std::pair(biff8, worksheetKind))
        office::damaged(u"лист \"%1\" не найден в книге"_s.arg(sheet.name));
    RowCollector rows(visit);
    // A formula whose text result is in the STRING record after it.
    struct Place
    {
        int row = -1, column = -1;
    } awaitingText;
    int depth = 1; // charts and other substreams nest in a sheet
    while (records.next(record)) {
        if (record.type == Bof) {
            ++depth;
            continue;
        }
        if (record.type == Eof && --depth == 0)
            break;
        if (depth > 1)
            continue;
        BiffCursor cursor({&record.data, 1});
        bool more = true;
        switch (record.type) {
        case Label:
        case RichLabel:
        case LabelShared:
        case Number:
        case Rk:
        case BoolErr:
        case Formula: {
            const quint16 row = cursor.u16();
            const quint16 column = cursor.u16();
            const quint16 style = cursor.u16();
            awaitingText = {};
            SheetCell cell;
            if (record.type == Label || record.type == RichLabel) {
                cell = textCell(cursor.string());
            } else if (record.type == LabelShared) {
                const quint32 index = cursor.u32();
                cell = index < m_strings.size()
                           ? textCell(m_strings[index])
                           : errorCell(u"ссылка на строку %1 вне таблицы строк книги"_s.arg(index));
            } else if (record.type == Number) {
                cell = numberCell(cursor.f64(), style);
            } else if (record.type == Rk) {
                cell = numberCell(rkNumber(cursor.u32()), style);
            } else if (record.type == BoolErr) {
                const quint8 value = cursor.u8();
                cell = cursor.u8() ? errorCell(errorName(value)) : booleanCell(value);
            } else {
                if (record.data.size() < 14)
                    office::damaged(u"запись формулы короче своего содержимого"_s);
                // A result that is no number is marked by its two last bytes; its kind comes first.
                const QByteArrayView result = record.data.sliced(6, 8);
                if (quint8(result[6]) != 0xFF || quint8(result[7]) != 0xFF) {
                    cell = numberCell(cursor.f64(), style);
                } else if (result[0] == 0) {
                    awaitingText = {row, column};
                    cell.kind = SheetCell::Kind::Uncalculated; // until its text comes
                } else if (result[0] == 1) {
                    cell = booleanCell(quint8(result[2]));
                } else if (result[0] == 2) {
                    cell = errorCell(errorName(quint8(result[2])));
                }
            }
            more = rows.put(row, column, std::move(cell));
            break;
        }
        case MulRk: {
            if (record.data.size() < 6 || (record.data.size() - 6) % 6 != 0)
                office::damaged(u"запись ячеек не той длины"_s);
            const quint16 row = cursor.u16();
            const quint16 first = cursor.u16();
            for (qsizetype i = 0; more && i < (record.data.size() - 6) / 6; ++i) {
                const quint16 style = cursor.u16();
                more = rows.put(row, first + int(i), numberCell(rkNumber(cursor.u32()), style));
            }
            break;
        }
        case FormulaText:
            if (awaitingText.row >= 0) {
                const std::vector<QByteArrayView> segments = records.continued(record.data);
                more = rows.put(awaitingText.row, awaitingText.column, textCell(formulaText(segments)));
                awaitingText = {};
            }
            break;
        default:
            break;
        }
        if (!more)
            return;
    }
    rows.flush();
}

} // namespace office
