#include "platform/dataset/private/loadedrows.h"

#include "platform/dataset/provider.h"
#include "platform/dataset/valuecheck.h"

#include "platform/engine/error.h"
#include "platform/engine/table.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace dataset {

namespace {

// Cells come in the column's own form; anything else is converted as a write would, but loaded
// text keeps its full length: cutting it here would lose stored data unasked. A text cell points
// into value or converted (which may be the same), both kept until the row is packed.
Cell cellOf(const FieldDef& field, RowLayout::Slot slot, const QVariant& value, QVariant& converted)
{
    // A packet's null is an invalid QVariant.
    if (slot == RowLayout::Slot::None || !value.isValid())
        return {};
    const int type = value.typeId();
    const void* data = value.constData();
    if (slot == RowLayout::Slot::Text && type == QMetaType::QString)
        return {Cell::Kind::Text, 0, withoutTrailingBlanks(*static_cast<const QString*>(data)), {}};
    if (slot == RowLayout::Slot::Number && type == QMetaType::LongLong)
        return {Cell::Kind::Number, *static_cast<const qint64*>(data), {}, {}};
    if (slot == RowLayout::Slot::Date && type == QMetaType::QDate) {
        const QDate& date = *static_cast<const QDate*>(data);
        return date.isValid() ? Cell{Cell::Kind::Number, date.toJulianDay(), {}, {}} : Cell();
    }
    QVariant checked = slot == RowLayout::Slot::Text ? QVariant(value.toString()) : checkedValue(field, value);
    converted = std::move(checked);
    Cell cell = Cell::of(slot, converted);
    if (slot == RowLayout::Slot::Text)
        cell.text = withoutTrailingBlanks(cell.text);
    return cell;
}

// A reader's cell: text, whole numbers and logicals straight from the bytes and numbers the
// engine reads, without a value made for them; the rest as the packet would carry it.
Cell cellOf(const FieldDef& field, RowLayout::Slot slot, const engine::Reader& reader, int column,
            engine::FieldType columnType, QVariant& converted)
{
    if (slot == RowLayout::Slot::None)
        return {};
    if (slot == RowLayout::Slot::Text && columnType == engine::FieldType::Char) {
        const QByteArrayView bytes = reader.utf8(column); // empty for null and for blanks
        if (const std::optional<Cell> cell = Cell::ofUtf8(bytes))
            return *cell;
    } else if (reader.isNull(column)) {
        return {};
    } else if (slot == RowLayout::Slot::Number && engine::isWholeNumber(columnType)) {
        return {Cell::Kind::Number, reader.integer(column), {}, {}};
    } else if (slot == RowLayout::Slot::Boolean && columnType == engine::FieldType::Boolean) {
        return {Cell::Kind::Number, reader.integer(column) != 0 ? 1 : 0, {}, {}};
    }
    converted = reader.value(column); // kept there, as the cell may point into it
    return cellOf(field, slot, converted, converted);
}

class Loader
{
public:
    explicit Loader(const Fields& declared) : m_declared(declared) {}

    void start(const Fields& delivered)
    {
        m_loaded.fields = m_declared.empty() ? delivered : m_declared;
        const Fields& fields = m_loaded.fields;
        m_source.assign(fields.size(), -1);
        m_sourceTypes.assign(fields.size(), engine::FieldType::Char);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int source = dataset::fieldIndex(delivered, fields[i].name);
            if (source < 0 && fields[i].kind == FieldDef::Kind::Value)
                throw engine::Error(u"В данных нет поля \"%1\""_s.arg(fields[i].name));
            m_source[i] = source;
            if (source >= 0)
                m_sourceTypes[i] = delivered[std::size_t(source)].type;
        }
        m_loaded.layout = RowLayout(fields);
        m_cells.assign(fields.size(), Cell());
        m_converted.assign(fields.size(), QVariant());
    }

    void add(const engine::Reader& reader)
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            m_cells[i] = m_source[i] < 0 ? Cell()
                                         : cellOf(m_loaded.fields[i], m_loaded.layout.slot(int(i)), reader, m_source[i],
                                                  m_sourceTypes[i], m_converted[i]);
        }
        pack();
    }

    void add(const std::vector<QVariant>& values)
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const int source = m_source[i];
            m_cells[i] = source < 0 || source >= int(values.size())
                             ? Cell()
                             : cellOf(m_loaded.fields[i], m_loaded.layout.slot(int(i)), values[std::size_t(source)],
                                      m_converted[i]);
        }
        pack();
    }

    void reserve(std::size_t count) { m_loaded.rows.reserve(count); }
    LoadedRows take() { return std::move(m_loaded); }

private:
    void pack() { m_loaded.rows.push_back(PackedRow::pack(m_loaded.layout, m_cells.data(), nullptr, m_scratch)); }

    const Fields& m_declared;
    LoadedRows m_loaded;
    std::vector<int> m_source;
    std::vector<engine::FieldType> m_sourceTypes;
    std::vector<Cell> m_cells;
    std::vector<QVariant> m_converted;
    std::vector<std::uint8_t> m_scratch;
};

} // namespace

LoadedRows loadRows(Provider& provider, const QVariantMap& params, const Fields& declared)
{
    Loader loader(declared);
    if (provider.readRecords(
            params, [&](const Fields& fields) { loader.start(fields); },
            [&](const engine::Reader& reader) { loader.add(reader); }))
        return loader.take();
    DataPacket packet = provider.getRecords(-1, params);
    loader.start(packet.fields);
    loader.reserve(packet.rows.size());
    for (std::vector<QVariant>& values : packet.rows) {
        loader.add(values);
        values = {}; // the packet's rows go as the copy's come
    }
    return loader.take();
}

} // namespace dataset
