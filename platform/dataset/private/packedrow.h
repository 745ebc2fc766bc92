#pragma once

#include "platform/dataset/field.h"

#include <QByteArrayView>
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace dataset {

// How a row of given fields is laid out in one PackedRow: a null bitmap, then a slot per field
// (8 bytes for numbers, Booleans, dates as Julian days and date-times as milliseconds from the
// Julian epoch; 4 bytes for text: the end offset of its UTF-8 bytes), then the text bytes.
class RowLayout
{
public:
    enum class Slot : std::uint8_t
    {
        Number,
        Boolean,
        Date,
        DateTime,
        Text,
        None
    };

    RowLayout() = default;
    explicit RowLayout(const Fields& fields);

    int fieldCount() const { return int(m_slots.size()); }
    Slot slot(int field) const { return m_slots[std::size_t(field)]; }

private:
    friend class PackedRow;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_offsets; // of each field's slot
    std::vector<int> m_previousText;      // the text field before each, -1 for none
    std::uint32_t m_textStart = 0;
};

// One cell on its way into a PackedRow: the column's own form of a value (see checkedValue),
// or Keep to take the cell of the row being replaced.
struct Cell
{
    enum class Kind : std::uint8_t
    {
        Null,
        Number,
        Text,
        Utf8,
        Keep
    };
    Kind kind = Kind::Null;
    qint64 number = 0;
    QStringView text;    // without trailing blanks; the QString must outlive the packing
    QByteArrayView utf8; // the same as UTF-8 bytes, for Utf8; they too must outlive it

    static Cell keep() { return {Kind::Keep, 0, {}, {}}; }
    // value: as checkedValue gives it for a field of the slot's kind.
    static Cell of(RowLayout::Slot slot, const QVariant& value);
    // Text as UTF-8 without trailing blanks, taken byte for byte (null when empty); none when
    // the bytes are not well-formed UTF-8 or begin with a byte order mark, which only a QString
    // mends or drops as the copy must.
    static std::optional<Cell> ofUtf8(QByteArrayView bytes);
};

// The values of one row in a single allocation; QVariants are made only when a cell is read.
class PackedRow
{
public:
    PackedRow() = default;
    PackedRow(PackedRow&&) noexcept = default;
    PackedRow& operator=(PackedRow&&) noexcept = default;

    // cells: one per field of the layout; Keep takes the cell of base (null without one).
    // scratch is reused between calls to avoid an allocation per row.
    static PackedRow pack(const RowLayout& layout, const Cell* cells, const PackedRow* base,
                          std::vector<std::uint8_t>& scratch);
    PackedRow copy() const;

    bool isEmpty() const { return !m_bytes; }
    bool isNull(const RowLayout& layout, int field) const;
    qint64 number(const RowLayout& layout, int field) const; // 0 for null
    QByteArrayView utf8(const RowLayout& layout, int field) const;
    QVariant value(const RowLayout& layout, int field) const;
    std::vector<QVariant> values(const RowLayout& layout) const;

    std::size_t byteSize() const;
    // The row's bytes as they are kept, for a journal; fromBytes() takes them back, none when
    // they cannot be a row of the layout.
    QByteArrayView bytes() const;
    static std::optional<PackedRow> fromBytes(const RowLayout& layout, QByteArrayView bytes);
    bool operator==(const PackedRow& other) const;

private:
    static PackedRow patched(const RowLayout& layout, const Cell* cells, const PackedRow& base);
    std::unique_ptr<std::uint8_t[]> m_bytes;
};

} // namespace dataset
