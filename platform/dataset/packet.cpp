/*
 * Turns data packets into CBOR and back, checking what it reads. A packet is a map of a field list
 * and a row list, and a nested packet stands in the place of its Dataset cell, so both directions
 * recurse. Writing goes from encode() through toCbor() to the single cells; reading goes from
 * decode() through fromCbor() to packetFromCbor(), which takes the fields first because the cells
 * are checked against them. A packet that does not fit ends in an engine::Error, never in a partly
 * filled result.
 */
#include "platform/dataset/packet.h"

#include "platform/engine/error.h"

#include <QCborArray>
#include <QCborMap>
#include <QDate>
#include <QDateTime>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// Bounds that no packet of a real table comes near; anything beyond them is damage.
constexpr int maxDepth = 8;
constexpr int maxFields = 1024;
constexpr qint64 maxCharSize = 32767;
constexpr int maxNameLength = 255;

// cellFromCbor() also compares the text length with these formats, 10 and 19 characters, so the
// two must change together. Milliseconds are not carried.
const auto dateFormat = u"yyyy-MM-dd"_s;
const auto dateTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

struct WireType
{
    const char16_t* name;
    engine::FieldType type;
    FieldDef::Kind kind;
};

// Both directions use this one table, so a renamed entry makes packets encoded under the old name
// unreadable. The type in the dataset entry is only a filler, which is why the kind has to be
// compared as well.
constexpr WireType wireTypes[] = {
    {u"autoinc", engine::FieldType::AutoInc, FieldDef::Kind::Value},
    {u"integer", engine::FieldType::Integer, FieldDef::Kind::Value},
    {u"smallint", engine::FieldType::SmallInt, FieldDef::Kind::Value},
    {u"bigint", engine::FieldType::BigInt, FieldDef::Kind::Value},
    {u"char", engine::FieldType::Char, FieldDef::Kind::Value},
    {u"date", engine::FieldType::Date, FieldDef::Kind::Value},
    {u"datetime", engine::FieldType::DateTime, FieldDef::Kind::Value},
    {u"boolean", engine::FieldType::Boolean, FieldDef::Kind::Value},
    {u"dataset", engine::FieldType::Integer, FieldDef::Kind::Dataset},
};

// A Dataset field is matched by its kind alone, whatever type it carries. A field that matches no
// entry gets an empty name, which the reading side refuses.
QString wireTypeName(const FieldDef& field)
{
    for (const WireType& t : wireTypes) {
        if (t.kind == field.kind && (field.kind == FieldDef::Kind::Dataset || t.type == field.type))
            return QString::fromUtf16(t.name);
    }
    return {};
}

// Being noreturn, it lets the checks below go on without a return after a failure.
[[noreturn]] void damaged(const QString& what)
{
    throw engine::Error(u"Пакет данных повреждён: "_s + what);
}

// Rows are counted from one in messages. The name and the reason are filled in by one arg call, so
// that a field name containing %3 is not taken for a place to fill.
[[noreturn]] void badCell(const FieldDef& field, std::size_t row, const QString& what)
{
    damaged(u"строка %1, поле \"%2\": %3"_s.arg(row + 1).arg(field.name, what));
}

// Types without a narrower range pass, as the value already fits a qint64.
bool inIntegerRange(engine::FieldType type, qint64 v)
{
    switch (type) {
    case engine::FieldType::SmallInt:
        return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    case engine::FieldType::AutoInc:
    case engine::FieldType::Integer:
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    default:
        return true;
    }
}

// Looks at the type the variant holds and does not try to convert: the text "12" in an integer
// field throws, although QVariant could turn it into a number.
QCborValue cellToCbor(const FieldDef& field, const QVariant& v, std::size_t row)
{
    if (!v.isValid() || v.isNull())
        return QCborValue(nullptr);
    const int id = v.metaType().id();
    switch (field.type) {
    case engine::FieldType::AutoInc:
    case engine::FieldType::Integer:
    case engine::FieldType::SmallInt:
    case engine::FieldType::BigInt:
        if (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Short || id == QMetaType::UInt ||
            id == QMetaType::UShort)
            return QCborValue(v.toLongLong());
        break;
    case engine::FieldType::Char:
        if (id == QMetaType::QString)
            return QCborValue(v.toString());
        break;
    case engine::FieldType::Date:
        if (id == QMetaType::QDate)
            return QCborValue(v.toDate().toString(dateFormat));
        break;
    case engine::FieldType::DateTime:
        if (id == QMetaType::QDateTime)
            return QCborValue(v.toDateTime().toString(dateTimeFormat));
        break;
    case engine::FieldType::Boolean:
        if (id == QMetaType::Bool)
            return QCborValue(v.toBool());
        break;
    }
    throw engine::Error(u"Значение строки %1 не подходит к полю \"%2\""_s.arg(row + 1).arg(field.name));
}

// The reverse of cellToCbor(), with stricter checks: ranges and text lengths are held against the
// field too. Integers of any width come back as qint64, the form DataPacket promises for its
// cells.
QVariant cellFromCbor(const FieldDef& field, const QCborValue& c, std::size_t row)
{
    if (c.isNull())
        return {};
    switch (field.type) {
    case engine::FieldType::AutoInc:
    case engine::FieldType::Integer:
    case engine::FieldType::SmallInt:
    case engine::FieldType::BigInt: {
        if (!c.isInteger())
            badCell(field, row, u"ожидалось целое число"_s);
        const qint64 v = c.toInteger();
        if (!inIntegerRange(field.type, v))
            badCell(field, row, u"число вне допустимого диапазона"_s);
        return QVariant(v);
    }
    case engine::FieldType::Char: {
        if (!c.isString())
            badCell(field, row, u"ожидался текст"_s);
        QString s = c.toString();
        // The length is counted in UTF-16 units, so a character outside the basic plane counts as
        // two.
        if (s.size() > field.size)
            badCell(field, row, u"текст длиннее поля"_s);
        return QVariant(std::move(s));
    }
    case engine::FieldType::Date: {
        const QString s = c.toString();
        // A value that is not text, has another length or names no real day, such as 2023-02-30,
        // ends up as an invalid date, so the one check below refuses them all.
        const QDate d = c.isString() && s.size() == 10 ? QDate::fromString(s, dateFormat) : QDate();
        if (!d.isValid())
            badCell(field, row, u"ожидалась дата ГГГГ-ММ-ДД"_s);
        return QVariant(d);
    }
    case engine::FieldType::DateTime: {
        const QString s = c.toString();
        const QDateTime d = c.isString() && s.size() == 19 ? QDateTime::fromString(s, dateTimeFormat) : QDateTime();
        if (!d.isValid())
            badCell(field, row, u"ожидались дата и время ГГГГ-ММ-ДД ЧЧ:ММ:СС"_s);
        return QVariant(d);
    }
    case engine::FieldType::Boolean:
        if (!c.isBool())
            badCell(field, row, u"ожидалось логическое значение"_s);
        return QVariant(c.toBool());
    }
    badCell(field, row, u"неизвестный тип"_s);
}

// Reads the field list, and throws at the first description that is incomplete, repeated or out of
// bounds.
Fields fieldsFromCbor(const QCborValue& value)
{
    if (!value.isArray())
        damaged(u"нет списка полей"_s);
    const QCborArray list = value.toArray();
    if (list.size() > maxFields)
        damaged(u"слишком много полей"_s);
    Fields fields;
    fields.reserve(std::size_t(list.size()));
    for (const QCborValue& item : list) {
        if (!item.isMap())
            damaged(u"описание поля не является словарём"_s);
        const QCborMap m = item.toMap();
        const QCborValue name = m.value(u"name"_s);
        const QCborValue type = m.value(u"type"_s);
        const QCborValue size = m.value(u"size"_s);
        if (!name.isString() || name.toString().isEmpty() || name.toString().size() > maxNameLength)
            damaged(u"недопустимое имя поля"_s);
        FieldDef field;
        field.name = name.toString();
        // Only the fields read so far are searched, which is enough to catch the second of two
        // equal names.
        if (fieldIndex(fields, field.name) >= 0)
            damaged(u"поле \"%1\" повторяется"_s.arg(field.name));
        const WireType* wire = nullptr;
        for (const WireType& t : wireTypes) {
            if (type.isString() && type.toString() == QString::fromUtf16(t.name))
                wire = &t;
        }
        if (!wire)
            damaged(u"неизвестный тип поля \"%1\""_s.arg(field.name));
        field.type = wire->type;
        field.kind = wire->kind;
        const bool isChar = field.kind == FieldDef::Kind::Value && field.type == engine::FieldType::Char;
        // A char field needs a size from 1 to 32767 and the others exactly 0. The integer test
        // comes first because toInteger() gives 0 for a value of another type, which would pass
        // for a field that is not char.
        if (!size.isInteger() ||
            (isChar ? size.toInteger() < 1 || size.toInteger() > maxCharSize : size.toInteger() != 0))
            damaged(u"недопустимый размер поля \"%1\""_s.arg(field.name));
        field.size = int(size.toInteger());
        // The flag does not travel in the packet; it is derived from the type.
        field.readOnly = field.type == engine::FieldType::AutoInc && field.kind == FieldDef::Kind::Value;
        fields.push_back(std::move(field));
    }
    return fields;
}

// Reads one packet and, through its Dataset cells, the packets nested in it; depth is 0 for the
// outermost.
DataPacket packetFromCbor(const QCborValue& value, int depth)
{
    // Checked before anything is read, so the recursion is bounded: depths 0 to 8 pass, which is
    // nine levels, and a tenth throws.
    if (depth > maxDepth)
        damaged(u"слишком глубокая вложенность"_s);
    if (!value.isMap())
        damaged(u"пакет не является словарём"_s);
    const QCborMap map = value.toMap();
    DataPacket packet;
    packet.fields = fieldsFromCbor(map.value(u"fields"_s));
    const QCborValue rowsValue = map.value(u"rows"_s);
    if (!rowsValue.isArray())
        damaged(u"нет списка строк"_s);
    const QCborArray rows = rowsValue.toArray();

    int datasetFields = 0;
    for (const FieldDef& f : packet.fields)
        datasetFields += f.kind == FieldDef::Kind::Dataset ? 1 : 0;

    const std::size_t width = packet.fields.size();
    packet.rows.reserve(std::size_t(rows.size()));
    // Without Dataset fields details stays empty instead of holding an empty list for each row.
    if (datasetFields > 0)
        packet.details.reserve(std::size_t(rows.size()));
    for (const QCborValue& rowValue : rows) {
        const std::size_t r = packet.rows.size();
        if (!rowValue.isArray())
            damaged(u"строка %1 не является списком"_s.arg(r + 1));
        const QCborArray cells = rowValue.toArray();
        // Cells are matched to fields by position alone, so a row of another width cannot be read.
        if (std::size_t(cells.size()) != width)
            damaged(u"в строке %1 %2 значений вместо %3"_s.arg(r + 1).arg(cells.size()).arg(width));
        std::vector<QVariant> row(width);
        std::vector<DataPacket> nested;
        nested.reserve(std::size_t(datasetFields));
        for (std::size_t i = 0; i < width; ++i) {
            const FieldDef& field = packet.fields[i];
            const QCborValue cell = cells.at(qsizetype(i));
            // A null still adds an empty packet, since detail() finds a nested packet by counting
            // Dataset fields and a gap would shift the later ones. The cell itself stays null in
            // the row.
            if (field.kind == FieldDef::Kind::Dataset)
                nested.push_back(cell.isNull() ? DataPacket() : packetFromCbor(cell, depth + 1));
            else
                row[i] = cellFromCbor(field, cell, r);
        }
        packet.rows.push_back(std::move(row));
        if (datasetFields > 0)
            packet.details.push_back(std::move(nested));
    }
    return packet;
}

} // namespace

const DataPacket& DataPacket::detail(int row, int field) const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const DataPacket empty;
    if (row < 0 || std::size_t(row) >= details.size() || field < 0 || std::size_t(field) >= fields.size() ||
        fields[std::size_t(field)].kind != FieldDef::Kind::Dataset)
        return empty;
    // Counts the Dataset fields before this one: with the kinds Value, Dataset, Value, Dataset,
    // field 3 gives k = 1.
    std::size_t k = 0;
    for (int i = 0; i < field; ++i)
        k += fields[std::size_t(i)].kind == FieldDef::Kind::Dataset ? 1 : 0;
    const auto& nested = details[std::size_t(row)];
    return k < nested.size() ? nested[k] : empty;
}

QCborValue DataPacket::toCbor() const
{
    QCborArray fieldList;
    for (const FieldDef& f : fields) {
        QCborMap m;
        m.insert(u"name"_s, f.name);
        m.insert(u"type"_s, wireTypeName(f));
        // Only a char field sends its size; the others send 0, the one value the reader accepts
        // for them.
        m.insert(u"size"_s, f.kind == FieldDef::Kind::Value && f.type == engine::FieldType::Char ? f.size : 0);
        fieldList.append(m);
    }
    QCborArray rowList;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        // Tested before the cells, as the loop below takes fields[i] by the position in the row.
        if (row.size() != fields.size())
            throw engine::Error(
                u"В строке %1 пакета данных %2 значений вместо %3"_s.arg(r + 1).arg(row.size()).arg(fields.size()));
        QCborArray cells;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const FieldDef& f = fields[i];
            // A nested packet that was not delivered is written as a packet with empty lists, not
            // as null.
            if (f.kind == FieldDef::Kind::Dataset)
                cells.append(detail(int(r), int(i)).toCbor());
            else
                cells.append(cellToCbor(f, row[i], r));
        }
        rowList.append(cells);
    }
    QCborMap map;
    map.insert(u"fields"_s, fieldList);
    map.insert(u"rows"_s, rowList);
    return map;
}

DataPacket DataPacket::fromCbor(const QCborValue& value)
{
    return packetFromCbor(value, 0);
}

QByteArray DataPacket::encode() const
{
    // The first call builds the CBOR value of the packet, the second is Qt's own and turns that
    // value into bytes.
    return toCbor().toCbor();
}

DataPacket DataPacket::decode(const QByteArray& bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError)
        damaged(error.errorString());
    // The parser stops after one complete value, so an offset short of the end means that further
    // bytes follow it.
    if (error.offset != bytes.size())
        damaged(u"лишние данные после пакета"_s);
    return fromCbor(value);
}

} // namespace dataset
