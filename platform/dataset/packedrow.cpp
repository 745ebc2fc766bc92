/*
 * Packs a table row into one block of bytes and reads its cells back. The block begins with its
 * own size in four bytes, then a bitmap with one null bit a field, then a fixed part (eight bytes
 * for a number, date or boolean, four for the end of a text) and last the joined UTF-8 of the
 * texts. RowLayout works out the positions from the field list, Cell brings a value into a
 * storable form, and PackedRow::pack writes the cells, over a base row if one is given. The block
 * does not describe its fields, so a row must be read with the layout it was packed with.
 */
#include "platform/dataset/private/packedrow.h"

#include <QDate>
#include <QDateTime>
#include <cstring>

namespace dataset {

namespace {

constexpr qint64 msPerDay = 86'400'000;
constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

// Copied rather than read through a cast pointer, since the positions are not aligned: with three
// fields the bitmap takes one byte and the fixed part begins at byte 5.
std::uint32_t readU32(const std::uint8_t* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void writeU32(std::uint8_t* at, std::uint32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

// Writes text as UTF-8 at out, which has room for three bytes a UTF-16 unit; returns the end.
std::uint8_t* writeUtf8(std::uint8_t* out, QStringView text)
{
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = units[i];
        if (code < 0x80) {
            *out++ = std::uint8_t(code);
            continue;
        }
        // Two bytes carry eleven bits: U+0416 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96.
        if (code < 0x800) {
            *out++ = std::uint8_t(0xC0 | (code >> 6));
            *out++ = std::uint8_t(0x80 | (code & 0x3F));
            continue;
        }
        if (QChar::isHighSurrogate(code) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            // Two units make these four bytes, within the room of six.
            code = QChar::surrogateToUcs4(char16_t(code), units[++i]);
            *out++ = std::uint8_t(0xF0 | (code >> 18));
            *out++ = std::uint8_t(0x80 | ((code >> 12) & 0x3F));
        } else {
            if (QChar::isSurrogate(code))
                code = 0xFFFD; // a lone half of a pair cannot be encoded
            *out++ = std::uint8_t(0xE0 | (code >> 12));
        }
        *out++ = std::uint8_t(0x80 | ((code >> 6) & 0x3F));
        *out++ = std::uint8_t(0x80 | (code & 0x3F));
    }
    return out;
}

// Reads back what writeUtf8 wrote, always well-formed, into UTF-16 at out; returns the end.
char16_t* readUtf8(char16_t* out, QByteArrayView bytes)
{
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::uint8_t* const end = in + bytes.size();
    // The lead byte alone decides how many bytes follow, and they are read without checking
    // against end, which is why the input must be well-formed.
    while (in < end) {
        const char32_t lead = *in++;
        if (lead < 0x80) {
            *out++ = char16_t(lead);
        } else if (lead < 0xE0) {
            *out++ = char16_t(((lead & 0x1F) << 6) | (*in++ & 0x3F));
        } else if (lead < 0xF0) {
            const char32_t code = ((lead & 0x0F) << 12) | (char32_t(in[0] & 0x3F) << 6) | (in[1] & 0x3F);
            in += 2;
            *out++ = char16_t(code);
        } else {
            // Four bytes become two UTF-16 units, so the output never has more units than the
            // input has bytes; values() sizes its block by that.
            const char32_t code =
                ((lead & 0x07) << 18) | (char32_t(in[0] & 0x3F) << 12) | (char32_t(in[1] & 0x3F) << 6) | (in[2] & 0x3F);
            in += 3;
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
        }
    }
    return out;
}

// The kind is looked at before the type, because a Dataset field has a type too but keeps nothing
// in the row. The integer types share the Number slot and its eight bytes, whatever their own
// width.
RowLayout::Slot slotOf(const FieldDef& field)
{
    if (field.kind == FieldDef::Kind::Dataset)
        return RowLayout::Slot::None;
    switch (field.type) {
    case engine::FieldType::Char:
        return RowLayout::Slot::Text;
    case engine::FieldType::Date:
        return RowLayout::Slot::Date;
    case engine::FieldType::DateTime:
        return RowLayout::Slot::DateTime;
    case engine::FieldType::Boolean:
        return RowLayout::Slot::Boolean;
    default:
        return RowLayout::Slot::Number;
    }
}

} // namespace

// For an integer, a char and a date field the bitmap takes one byte, so the positions are 5, 13
// and 17 and the text starts at 25. The date's previous text is field 1; the other two have none,
// written as -1.
RowLayout::RowLayout(const Fields& fields)
{
    const std::uint32_t bitmapBytes = std::uint32_t((fields.size() + 7) / 8);
    std::uint32_t offset = sizeof(std::uint32_t) + bitmapBytes;
    int lastText = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Slot slot = slotOf(fields[i]);
        m_slots.push_back(slot);
        m_offsets.push_back(offset);
        // Stored before lastText moves on, so that a text field refers to the text before it and
        // not to itself.
        m_previousText.push_back(lastText);
        if (slot == Slot::Text) {
            offset += sizeof(std::uint32_t);
            lastText = int(i);
        } else if (slot != Slot::None) {
            // A field without a slot still has an entry in the offsets, equal to that of the field
            // after it, so it must not be read or written through that offset.
            offset += sizeof(qint64);
        }
    }
    m_textStart = offset;
}

// Makes a cell from a variant by the slot of its field. A text cell only views the string inside
// the variant, so the variant must stay alive and unchanged until the row is packed.
Cell Cell::of(RowLayout::Slot slot, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (slot) {
    case RowLayout::Slot::Number:
        return {Kind::Number, value.toLongLong(), {}, {}};
    case RowLayout::Slot::Boolean:
        return {Kind::Number, value.toBool() ? 1 : 0, {}, {}};
    case RowLayout::Slot::Date:
        return {Kind::Number, value.toDate().toJulianDay(), {}, {}};
    case RowLayout::Slot::DateTime: {
        const QDateTime moment = value.toDateTime();
        // Days and milliseconds are joined into one number that value() splits again: 2000-01-01
        // 00:00:01 is day 2451545, giving 211813488001000. The date and clock time are stored as
        // they read, without a time zone.
        return {Kind::Number, moment.date().toJulianDay() * msPerDay + moment.time().msecsSinceStartOfDay(), {}, {}};
    }
    case RowLayout::Slot::Text:
        // The exact type is required because the string is reached by a cast into the variant's
        // storage, with no conversion.
        if (value.typeId() == QMetaType::QString)
            return {Kind::Text, 0, QStringView(*static_cast<const QString*>(value.constData())), {}};
        return {};
    case RowLayout::Slot::None:
        return {};
    }
    return {};
}

// Checks the bytes once here so that readUtf8 can later decode them unchecked. The cell views the
// caller's bytes, which must outlive packing; nullopt means that they cannot be stored as they
// stand.
std::optional<Cell> Cell::ofUtf8(QByteArrayView bytes)
{
    if (bytes.startsWith(byteOrderMark))
        return std::nullopt; // which a QString drops

    // Well-formed sequences as Unicode lists them: no overlong forms, no surrogates, nothing
    // above U+10FFFF.
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::uint8_t* const end = p + bytes.size();
    while (p < end) {
        const std::uint8_t lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // Leads 0xC0 and 0xC1 are left out, since they could only begin overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) { // two bytes, as Cyrillic letters are
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return std::nullopt;
            p += 2;
            continue;
        }
        // Only the second byte has a range that depends on the lead. E0 80 is refused as overlong
        // (below A0), ED A0 as the start of a surrogate (above 9F) and F4 90 as lying beyond
        // U+10FFFF (above 8F).
        std::ptrdiff_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return std::nullopt;
        }
        // The length is compared first, so that p[1] and the bytes after it are read only when
        // they exist.
        if (end - p < length || p[1] < low || p[1] > high)
            return std::nullopt;
        for (std::ptrdiff_t i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return std::nullopt;
        }
        p += length;
    }
    if (bytes.isEmpty())
        return Cell();
    return Cell{Kind::Utf8, 0, {}, bytes};
}

// Builds a row from one cell a field. A Keep cell takes the base row's value, or null when there
// is no base. The row is put together in scratch, which only grows and can be reused from call to
// call, and then copied into a block of its exact size.
PackedRow PackedRow::pack(const RowLayout& layout, const Cell* cells, const PackedRow* base,
                          std::vector<std::uint8_t>& scratch)
{
    // A base without bytes has nothing to keep, and patched() would have no block to write into.
    if (base && base->isEmpty())
        base = nullptr;
    const int count = layout.fieldCount();
    if (base) {
        // When no text cell changes, the text part and its ends stay valid, so a copy of the base
        // with new numbers is enough.
        bool textKept = true;
        for (int i = 0; i < count && textKept; ++i)
            textKept = layout.m_slots[std::size_t(i)] != RowLayout::Slot::Text || cells[i].kind == Cell::Kind::Keep;
        if (textKept)
            return patched(layout, cells, *base);
    }
    // Room for the worst case first, so that the cells are written without further checks.
    std::size_t room = layout.m_textStart;
    for (int i = 0; i < count; ++i) {
        if (layout.m_slots[std::size_t(i)] != RowLayout::Slot::Text)
            continue;
        if (cells[i].kind == Cell::Kind::Keep && base)
            room += std::size_t(base->utf8(layout, i).size());
        else if (cells[i].kind == Cell::Kind::Text)
            room += std::size_t(cells[i].text.size()) * 3;
        else if (cells[i].kind == Cell::Kind::Utf8)
            room += std::size_t(cells[i].utf8.size());
    }
    if (scratch.size() < room)
        scratch.resize(room);
    std::uint8_t* const data = scratch.data();
    std::uint8_t* const text = data + layout.m_textStart;
    // Scratch may hold an earlier row. The null bits are only ever set below, and null numbers are
    // not written at all, so both rely on these zeros; operator== also needs equal rows to have
    // equal bytes.
    std::memset(data, 0, layout.m_textStart);
    std::uint8_t* end = text;
    for (int i = 0; i < count; ++i) {
        const RowLayout::Slot slot = layout.m_slots[std::size_t(i)];
        if (slot == RowLayout::Slot::None)
            continue;
        const std::uint32_t at = layout.m_offsets[std::size_t(i)];
        const Cell& cell = cells[i];
        bool null = cell.kind == Cell::Kind::Null;
        if (cell.kind == Cell::Kind::Keep)
            null = !base || base->isNull(layout, i);
        if (slot == RowLayout::Slot::Text) {
            if (!null) {
                if (cell.kind == Cell::Kind::Keep || cell.kind == Cell::Kind::Utf8) {
                    const QByteArrayView bytes = cell.kind == Cell::Kind::Keep ? base->utf8(layout, i) : cell.utf8;
                    // memcpy must not be given a null pointer, even for no bytes, and an empty
                    // view may have one.
                    if (!bytes.isEmpty())
                        std::memcpy(end, bytes.data(), std::size_t(bytes.size()));
                    end += bytes.size();
                } else {
                    end = writeUtf8(end, cell.text);
                }
            }
            // Written for a null text as well, because the next text begins where this one ends.
            // The texts "ab", null and "c" give the ends 2, 2 and 3; only the null bit tells a
            // null text from an empty one.
            writeU32(data + at, std::uint32_t(end - text));
        } else if (!null) {
            const qint64 number = cell.kind == Cell::Kind::Keep ? base->number(layout, i) : cell.number;
            std::memcpy(data + at, &number, sizeof number);
        }
        // Field 10 has bit 2 of the second bitmap byte.
        if (null)
            data[sizeof(std::uint32_t) + std::size_t(i / 8)] |= std::uint8_t(1u << (i % 8));
    }
    const std::size_t size = std::size_t(end - data);
    writeU32(data, std::uint32_t(size));
    PackedRow row;
    row.m_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::memcpy(row.m_bytes.get(), data, size);
    return row;
}

// Needs a base with bytes and Keep in the text cells: a number written to a text slot would
// overrun its four-byte end.
PackedRow PackedRow::patched(const RowLayout& layout, const Cell* cells, const PackedRow& base)
{
    // Only numbers change (renumbering): the text part is taken over byte for byte.
    PackedRow row = base.copy();
    std::uint8_t* bytes = row.m_bytes.get();
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const Cell& cell = cells[i];
        if (cell.kind == Cell::Kind::Keep || layout.m_slots[std::size_t(i)] == RowLayout::Slot::None)
            continue;
        std::uint8_t& nullBits = bytes[sizeof(std::uint32_t) + std::size_t(i / 8)];
        const std::uint8_t bit = std::uint8_t(1u << (i % 8));
        // A cell turned null gets a zero, as pack() leaves it, so that both ways of building a row
        // give the same bytes.
        const qint64 number = cell.kind == Cell::Kind::Null ? 0 : cell.number;
        std::memcpy(bytes + layout.m_offsets[std::size_t(i)], &number, sizeof number);
        nullBits = cell.kind == Cell::Kind::Null ? std::uint8_t(nullBits | bit) : std::uint8_t(nullBits & ~bit);
    }
    return row;
}

// The block has a single owner, so duplicating a row takes this explicit deep copy; a row without
// bytes gives another such row.
PackedRow PackedRow::copy() const
{
    PackedRow row;
    if (m_bytes) {
        const std::size_t size = byteSize();
        row.m_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        std::memcpy(row.m_bytes.get(), m_bytes.get(), size);
    }
    return row;
}

// A row without bytes reads as null in every field, and a Dataset field is null in any row.
bool PackedRow::isNull(const RowLayout& layout, int field) const
{
    if (!m_bytes || layout.m_slots[std::size_t(field)] == RowLayout::Slot::None)
        return true;
    return m_bytes[sizeof(std::uint32_t) + std::size_t(field / 8)] & (1u << (field % 8));
}

// Gives 0 for a null or a text field, so a caller that must tell null from zero asks isNull()
// first.
qint64 PackedRow::number(const RowLayout& layout, int field) const
{
    if (isNull(layout, field) || layout.m_slots[std::size_t(field)] == RowLayout::Slot::Text)
        return 0;
    qint64 value;
    std::memcpy(&value, m_bytes.get() + layout.m_offsets[std::size_t(field)], sizeof value);
    return value;
}

// A text runs from the end of the text before it to its own end, the first one from 0. With the
// ends 2, 2 and 3 the third text is the single byte at 2, and the null second one comes out empty.
// The view points into the row's block and must not outlive it.
QByteArrayView PackedRow::utf8(const RowLayout& layout, int field) const
{
    if (!m_bytes || layout.m_slots[std::size_t(field)] != RowLayout::Slot::Text)
        return {};
    const int previous = layout.m_previousText[std::size_t(field)];
    const std::uint32_t begin = previous < 0 ? 0 : readU32(m_bytes.get() + layout.m_offsets[std::size_t(previous)]);
    const std::uint32_t end = readU32(m_bytes.get() + layout.m_offsets[std::size_t(field)]);
    return QByteArrayView(m_bytes.get() + layout.m_textStart + begin, qsizetype(end - begin));
}

// Integer fields come back as qint64 whatever their declared width, and nulls as an invalid
// QVariant.
QVariant PackedRow::value(const RowLayout& layout, int field) const
{
    if (isNull(layout, field))
        return {};
    switch (layout.m_slots[std::size_t(field)]) {
    case RowLayout::Slot::Number:
        return number(layout, field);
    case RowLayout::Slot::Boolean:
        return number(layout, field) != 0;
    case RowLayout::Slot::Date:
        return QDate::fromJulianDay(number(layout, field));
    case RowLayout::Slot::DateTime: {
        const qint64 n = number(layout, field);
        // The quotient is the Julian day and the remainder the time within it, undoing the sum
        // made in Cell::of.
        return QDateTime(QDate::fromJulianDay(n / msPerDay), QTime::fromMSecsSinceStartOfDay(int(n % msPerDay)));
    }
    case RowLayout::Slot::Text:
        return QString::fromUtf8(utf8(layout, field));
    case RowLayout::Slot::None:
        return {};
    }
    return {};
}

// Gives the same cells as calling value() for each field, with fewer allocations for text.
std::vector<QVariant> PackedRow::values(const RowLayout& layout) const
{
    const int count = layout.fieldCount();
    std::vector<QVariant> result(static_cast<std::size_t>(count));
    // A change log makes every cell of thousands of rows: the text of a row is decoded into one
    // block its cells share, each a terminated piece of it, one allocation a row, not a cell.
    // A leading byte order mark is left to value(), which drops it as QString::fromUtf8 does.
    const auto shared = [&](int field) {
        return layout.m_slots[std::size_t(field)] == RowLayout::Slot::Text && !isNull(layout, field) &&
               !utf8(layout, field).isEmpty() && !utf8(layout, field).startsWith(byteOrderMark);
    };
    qsizetype room = 0;
    // Two Cyrillic letters take four bytes, so five units are reserved, of which three are used
    // with the terminator.
    for (int i = 0; i < count; ++i) {
        if (shared(i))
            room += utf8(layout, i).size() + 1; // a UTF-16 unit at most for each byte
    }
    QString block;
    char16_t* out = nullptr;
    if (room > 0) {
        block = QString(room, Qt::Uninitialized);
        // The pointer is taken while block is the only owner. Once a piece shares the data, a call
        // of block.data() would detach it into a new copy.
        out = reinterpret_cast<char16_t*>(block.data());
    }
    for (int i = 0; i < count; ++i) {
        if (!shared(i)) {
            result[std::size_t(i)] = value(layout, i);
            continue;
        }
        char16_t* start = out;
        out = readUtf8(out, utf8(layout, i));
        // The piece narrows its view to one text but holds on to the whole block, so the block is
        // freed only when the last cell sharing it is gone.
        QString::DataPointer piece = block.data_ptr(); // a reference to the block
        piece.setBegin(start);
        piece.size = out - start;
        *out++ = u'\0';
        result[std::size_t(i)] = QVariant(QString(std::move(piece)));
    }
    return result;
}

// Read from the head of the block, whose size is kept nowhere else.
std::size_t PackedRow::byteSize() const
{
    return m_bytes ? readU32(m_bytes.get()) : 0;
}

// The block as it can be stored elsewhere and given to fromBytes(); the view is valid while the
// row keeps its block.
QByteArrayView PackedRow::bytes() const
{
    return QByteArrayView(m_bytes.get(), qsizetype(byteSize()));
}

// Rebuilds a row from the bytes that bytes() gave, with the same layout. No bytes make an empty
// row; a size or text end that does not fit the layout gives nullopt.
std::optional<PackedRow> PackedRow::fromBytes(const RowLayout& layout, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return PackedRow();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The length is tested first: the fixed part includes the four size bytes, so readU32 then
    // stays inside the input.
    if (std::size_t(bytes.size()) < layout.m_textStart || readU32(data) != std::uint32_t(bytes.size()))
        return std::nullopt;
    // Text ends follow one another inside the row, so that every read stays within it.
    std::uint32_t end = 0;
    for (int i = 0; i < layout.fieldCount(); ++i) {
        if (layout.m_slots[std::size_t(i)] != RowLayout::Slot::Text)
            continue;
        const std::uint32_t next = readU32(data + layout.m_offsets[std::size_t(i)]);
        // Ends of 5 and then 3 are refused, since utf8() would work out a negative length for the
        // second text.
        if (next < end || layout.m_textStart + std::size_t(next) > std::size_t(bytes.size()))
            return std::nullopt;
        end = next;
    }
    PackedRow row;
    row.m_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(bytes.size()));
    std::memcpy(row.m_bytes.get(), data, std::size_t(bytes.size()));
    return row;
}

// Comparing bytes is enough because null numbers are zeroed and the texts lie without gaps. Both
// rows must have the same layout. Rows without bytes are equal and never reach memcmp with null
// pointers.
bool PackedRow::operator==(const PackedRow& other) const
{
    const std::size_t size = byteSize();
    return size == other.byteSize() && (size == 0 || std::memcmp(m_bytes.get(), other.m_bytes.get(), size) == 0);
}

} // namespace dataset
