#include "platform/dataset/workingcopy.h"

#include "platform/dataset/private/gapvector.h"
#include "platform/dataset/private/loadedrows.h"
#include "platform/dataset/private/packedrow.h"
#include "platform/dataset/private/textorder.h"
#include "platform/dataset/valuecheck.h"
#include "platform/errors/usererror.h"

#include "platform/engine/error.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace dataset {

namespace {

enum RowFlag : std::uint8_t
{
    Inserted = 1, // new since the last load or apply
    Deleted = 2,  // removed by a pending change; kept for undo
    Dead = 4,     // gone for good: an insert cancelled or undone, a deletion applied
    Visible = 8,  // listed in the visible rows
    Net = 16,     // contributes a change to the log
};

struct RowRecord
{
    PackedRow current;
    PackedRow original;            // the values as loaded, kept while a loaded row has pending changes
    std::uint32_t firstChange = 0; // sequence number of the row's entry in changedRows
    std::uint32_t undoRefs = 0;    // undo entries that name the row
    std::uint64_t rank = 0;        // place in the delivered order, for ties of the sort
    std::uint8_t flags = 0;
};

// The first edit of a loaded row hands the old values to RowRecord::original and sets toOriginal,
// which saves a second copy; other edits keep theirs in previous. A deletion stores no values,
// since clearing its flag is enough to bring the row back.
struct UndoEntry
{
    int row = -1;
    Change::Kind kind = Change::Kind::Edit;
    bool toOriginal = false; // an edit whose previous values are the row's original
    PackedRow previous;
};

// Text and null compare as the column holds them: empty text and null are the same.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const auto empty = [](const QVariant& v) {
        return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    // Null against an empty string counts as equal, while null against 0 does not, because a
    // number is not empty text.
    if (empty(a) || empty(b))
        return empty(a) && empty(b);
    return a == b;
}

} // namespace

struct WorkingCopy::Private
{
    WorkingCopy* q;
    Fields declared;
    Fields fields;
    RowLayout layout;
    // Not owned: the destructor leaves it alone, so it has to stay alive while the copy may load
    // or apply.
    Provider* provider = nullptr;
    QVariantMap params;
    bool open = false;
    // Goes up by one at each open(), so a bookmark taken before a reload is refused instead of
    // pointing at another row.
    qint64 generation = 0;

    std::vector<RowRecord> rows; // stored rows, by stored index
    GapVector natural;           // live stored rows (deleted ones too) in delivered order
    std::uint64_t nextRank = 0;
    GapVector visible; // the rows shown, sorted and filtered
    int current = -1;
    State state = State::Inactive;

    // The edit in progress: typed values of the fields set so far.
    std::vector<QVariant> buffer;
    // touched answers whether a field was set; touchedList names the same fields once each, so
    // clearing or packing an edit need not walk the whole row.
    std::vector<char> touched;
    std::vector<int> touchedList;
    // Set by setValue() but not when a range fills its own field, so leaving a new row that holds
    // just the range value drops it.
    bool modified = false;

    std::vector<UndoEntry> undo;
    mutable std::vector<std::pair<int, std::uint32_t>> changedRows; // in order of first change
    std::uint32_t sequence = 0;
    int netCount = 0;
    mutable ChangeLog log;
    mutable std::vector<int> logRows; // stored row of each change of log
    mutable bool logValid = false;
    bool autoApply = false;
    Store store;
    Runner runner;

    ChangeJournal* journal = nullptr;
    int batchDepth = 0;
    JournalBatch journalBatch;     // what the current command journaled so far
    std::vector<qint64> ordinalOf; // by stored row: its place among the rows added, or -1
    qint64 nextOrdinal = 0;
    // Without a key: each loaded row's place among the loaded rows when the journal began, and
    // those the journal named so far.
    std::vector<qint64> baselineOf;
    std::unordered_map<int, qint64> namedRows;

    // The name outlives close() and a reload, when the column may have another index; open() looks
    // sortField up from it again.
    QString sortName;
    int sortField = -1;
    TextOrder textOrder;
    std::vector<TextOrder::Key> keys; // by stored row, while sorting by a text field

    RowPredicate filter;
    QString rangeName;
    int rangeField = -1;
    QVariant rangeValue;

    std::vector<std::uint8_t> scratch;
    std::vector<Cell> editCells; // reused by every post
    std::vector<Cell> keptCells; // all Keep between two postValue() calls
    std::vector<QVariant> editConverted;

    explicit Private(WorkingCopy* owner) : q(owner) {}

    void requireOpen() const
    {
        if (!open)
            throw engine::Error(u"Набор данных закрыт"_s);
    }

    const FieldDef& fieldAt(int field) const
    {
        if (field < 0 || field >= int(fields.size()))
            throw engine::Error(u"Нет поля с номером %1"_s.arg(field));
        return fields[std::size_t(field)];
    }

    const FieldDef& writableField(int field) const
    {
        const FieldDef& def = fieldAt(field);
        if (def.readOnly || def.kind == FieldDef::Kind::Dataset)
            throw engine::Error(u"Поле \"%1\" доступно только для чтения"_s.arg(def.name));
        return def;
    }

    int visibleCount() const { return int(visible.size()); }
    // Gives the stored index of the current row, or -1 when there is none. Take it before a call
    // that can move the current row, since the visible position may then name another one.
    int currentStored() const { return current >= 0 ? visible[std::size_t(current)] : -1; }
    bool has(int stored, std::uint8_t flag) const { return rows[std::size_t(stored)].flags & flag; }
    void setFlag(int stored, std::uint8_t flag, bool on)
    {
        std::uint8_t& flags = rows[std::size_t(stored)].flags;
        flags = on ? std::uint8_t(flags | flag) : std::uint8_t(flags & ~flag);
    }

    QVariant stored(int row, int field) const { return rows[std::size_t(row)].current.value(layout, field); }

    bool sortsByText() const { return sortField >= 0 && layout.slot(sortField) == RowLayout::Slot::Text; }

    // Must run after the row's new values are in place, since the key is made from them. Sorting
    // by a number column needs no key, and keys is then empty.
    void updateKey(int row)
    {
        if (!sortsByText())
            return;
        const QByteArrayView bytes = rows[std::size_t(row)].current.utf8(layout, sortField);
        keys[std::size_t(row)] = textOrder.key(QString::fromUtf8(bytes));
    }

    // Puts new values into a row and returns the old ones; the sort key is made again only
    // when the sorted text changed, so renumbering another column costs no collation.
    PackedRow replaceValues(int row, PackedRow values)
    {
        RowRecord& rec = rows[std::size_t(row)];
        bool keyChanged = false;
        if (sortsByText()) {
            const QByteArrayView before = rec.current.utf8(layout, sortField);
            const QByteArrayView after = values.utf8(layout, sortField);
            keyChanged = before.size() != after.size() ||
                         std::memcmp(before.data(), after.data(), std::size_t(before.size())) != 0;
        }
        PackedRow previous = std::exchange(rec.current, std::move(values));
        if (keyChanged)
            updateKey(row);
        return previous;
    }

    void computeKeys()
    {
        keys.clear();
        if (!sortsByText())
            return;
        keys =
            textOrder.keys(rows.size(), [this](std::size_t row) { return rows[row].current.utf8(layout, sortField); });
    }

    int compareKeys(int a, int b) const
    {
        if (sortsByText())
            return TextOrder::compare(keys[std::size_t(a)], keys[std::size_t(b)]);
        const PackedRow& x = rows[std::size_t(a)].current;
        const PackedRow& y = rows[std::size_t(b)].current;
        const bool nullX = x.isNull(layout, sortField);
        const bool nullY = y.isNull(layout, sortField);
        // Nulls sort first: with x null and y not, the result is 0 - 1 = -1; with both null it is
        // 0 and the rank decides.
        if (nullX || nullY)
            return int(nullY) - int(nullX);
        const qint64 p = x.number(layout, sortField);
        const qint64 r = y.number(layout, sortField);
        return p < r ? -1 : p > r ? 1 : 0;
    }

    // The sorted order: by key, equal keys in delivered order. A total order, so a row put
    // in place after an edit lands exactly where sorting everything again would put it.
    bool less(int a, int b) const
    {
        // Without a sort field there is no key to compare; callers then follow the delivered order
        // or compare ranks themselves.
        if (sortField < 0)
            return false;
        const int order = compareKeys(a, b);
        return order != 0 ? order < 0 : rows[std::size_t(a)].rank < rows[std::size_t(b)].rank;
    }

    // Ranks leave room between neighbours, so a row inserted between two takes the middle
    // instead of every row being ranked again.
    static constexpr std::uint64_t rankSpacing = std::uint64_t(1) << 32;
    // Where neighbours' ranks touch, the ranks in an aligned range around them are spread
    // again, the range doubling until it holds few enough rows for its width; allowing fewer
    // rows the wider the range keeps the spreading amortised logarithmic however many rows
    // go in at one place (order maintenance after Bender et al.).
    static constexpr double rankDensity = 1.5;

    void rankNatural()
    {
        // Spreads the ranks evenly without changing the order: the first row gets one spacing, the
        // second two, and nextRank follows the last. Starting at one spacing leaves room before
        // the first row too.
        for (std::size_t i = 0; i < natural.size(); ++i)
            rows[std::size_t(natural[i])].rank = (i + 1) * rankSpacing;
        nextRank = (natural.size() + 1) * rankSpacing;
    }

    std::uint64_t rankAt(std::size_t index) const
    {
        if (index >= natural.size())
            return nextRank;
        return rows[std::size_t(natural[index])].rank;
    }

    // The rank before the row at index; 0 before the first, which no row takes.
    std::uint64_t rankBefore(std::size_t index) const { return index > 0 ? rankAt(index - 1) : 0; }

    // Spreads ranks around index so that a new row fits before the one there.
    void makeRankRoom(std::size_t index)
    {
        const std::uint64_t base = rankBefore(index);
        std::size_t first = index; // the rows [first, last) have ranks in the range
        std::size_t last = index;
        for (int bits = 1; bits < 63; ++bits) {
            const std::uint64_t width = std::uint64_t(1) << bits;
            const std::uint64_t low = base & ~(width - 1);
            while (first > 0 && rankAt(first - 1) >= low)
                --first;
            while (last < natural.size() && rankAt(last) < low + width)
                ++last;
            const std::size_t count = last - first + 1; // with the new row
            if (double(count) > std::pow(2.0 / rankDensity, bits))
                continue;
            // The new row's place is left free: it then takes the middle of two steps.
            const std::uint64_t step = width / (count + 1);
            for (std::size_t i = first; i < last; ++i)
                rows[std::size_t(natural[i])].rank = low + (i - first + (i < index ? 1 : 2)) * step;
            nextRank = std::max(nextRank, low + width);
            return;
        }
        rankNatural();
    }

    // Puts a new row into the delivered order before the one at index (at the end: append).
    void insertNatural(std::size_t index, int row)
    {
        if (index >= natural.size()) {
            rows[std::size_t(row)].rank = nextRank;
            nextRank += rankSpacing;
            natural.push_back(row);
            return;
        }
        if (rankAt(index) - rankBefore(index) < 2)
            makeRankRoom(index);
        const std::uint64_t low = rankBefore(index);
        rows[std::size_t(row)].rank = low + (rankAt(index) - low) / 2;
        natural.insert(index, row);
    }

    // Where a row stands in the delivered order, which its rank gives; natural.size() when it
    // is not there.
    std::size_t naturalIndex(int row) const
    {
        const std::uint64_t rank = rows[std::size_t(row)].rank;
        const auto found =
            std::lower_bound(natural.begin(), natural.end(), rank, [this](int other, std::uint64_t wanted) {
                return rows[std::size_t(other)].rank < wanted;
            });
        return found != natural.end() && *found == row ? std::size_t(found - natural.begin()) : natural.size();
    }

    bool passes(int row) const
    {
        // Tested first, so neither the range nor the filter is asked about a row that is gone.
        if (has(row, Deleted) || has(row, Dead))
            return false;
        if (rangeField >= 0 && !sameValue(stored(row, rangeField), rangeValue))
            return false;
        // The filter gets the stored index, not a visible position, because the row may not be
        // shown at this moment.
        return !filter || filter(*q, row);
    }

    void rebuildVisible()
    {
        for (RowRecord& record : rows)
            record.flags &= std::uint8_t(~Visible);
        std::vector<int> shown;
        shown.reserve(natural.size());
        for (int row : natural) {
            if (passes(row))
                shown.push_back(row);
        }
        if (sortField >= 0)
            std::stable_sort(shown.begin(), shown.end(), [this](int a, int b) { return less(a, b); });
        for (int row : shown)
            setFlag(row, Visible, true);
        visible = std::move(shown);
    }

    // The order of the visible rows: by less(), unsorted by rank.
    bool shownBefore(int a, int b) const
    {
        return sortField >= 0 ? less(a, b) : rows[std::size_t(a)].rank < rows[std::size_t(b)].rank;
    }

    // hint: where the row probably stands; otherwise the current row is tried, which undo and
    // apply mostly name, before the search.
    int positionOf(int row, int hint = -1) const
    {
        if (row < 0 || !has(row, Visible))
            return -1;
        for (const int guess : {hint, current}) {
            if (guess >= 0 && guess < visibleCount() && visible[std::size_t(guess)] == row)
                return guess;
        }
        // A row whose values changed may wait out of order to be put in place: then it is looked
        // for one by one.
        const auto placed =
            std::lower_bound(visible.begin(), visible.end(), row, [this](int a, int b) { return shownBefore(a, b); });
        if (placed != visible.end() && *placed == row)
            return int(placed - visible.begin());
        const auto found = std::find(visible.begin(), visible.end(), row);
        return found == visible.end() ? -1 : int(found - visible.begin());
    }

    void setCurrent(int row)
    {
        current = row;
        emit q->currentRowChanged(row);
    }

    // Rebuilds the visible rows inside a reset, keeping the current row where it still shows.
    template <typename Fn> void resetView(Fn&& change)
    {
        const int keep = currentStored();
        const int oldIndex = current;
        emit q->aboutToReset();
        change();
        rebuildVisible();
        int index = positionOf(keep);
        if (index < 0)
            index = visible.empty() ? -1 : std::clamp(oldIndex, 0, int(visible.size()) - 1);
        current = index;
        emit q->reset();
        emit q->currentRowChanged(current);
    }

    void removeVisibleAt(int position)
    {
        emit q->rowsAboutToBeRemoved(position, position);
        setFlag(visible[std::size_t(position)], Visible, false);
        visible.erase(std::size_t(position));
        const int count = int(visible.size());
        if (current > position) {
            --current;
        } else if (current == position) {
            current = count == 0 ? -1 : std::min(position, count - 1);
        }
        emit q->rowsRemoved(position, position);
        if (current >= position || count == 0)
            emit q->currentRowChanged(current);
    }

    void insertVisibleAt(int position, int row)
    {
        emit q->rowsAboutToBeInserted(position, position);
        visible.insert(std::size_t(position), row);
        setFlag(row, Visible, true);
        const bool moved = current >= position || current < 0;
        current = current < 0 ? position : current >= position ? current + 1 : current;
        emit q->rowsInserted(position, position);
        if (moved)
            emit q->currentRowChanged(current);
    }

    // Where a row that is not shown belongs among the visible rows: unsorted, they stand in
    // the delivered order, which the ranks follow.
    int insertionPoint(int row) const
    {
        const auto found =
            std::upper_bound(visible.begin(), visible.end(), row, [this](int a, int b) { return shownBefore(a, b); });
        return int(found - visible.begin());
    }

    // Moves a shown row to its sorted place when its key left it out of order.
    int resort(int position)
    {
        if (sortField < 0)
            return position;
        const int row = visible[std::size_t(position)];
        const int count = int(visible.size());
        const auto lessRow = [this](int a, int b) { return less(a, b); };
        int target = position;
        int destination = position;
        if (position > 0 && less(row, visible[std::size_t(position - 1)])) {
            target = int(std::upper_bound(visible.begin(), visible.begin() + position, row, lessRow) - visible.begin());
            destination = target;
        } else if (position + 1 < count && less(visible[std::size_t(position + 1)], row)) {
            target =
                int(std::upper_bound(visible.begin() + position + 1, visible.end(), row, lessRow) - visible.begin()) -
                1;
            destination = target + 1;
        }
        if (target == position)
            return position;
        emit q->rowsAboutToBeMoved(position, destination);
        if (target < position)
            std::rotate(visible.begin() + target, visible.begin() + position, visible.begin() + position + 1);
        else
            std::rotate(visible.begin() + position, visible.begin() + position + 1, visible.begin() + target + 1);
        int moved = current;
        if (current == position)
            moved = target;
        else if (position < current && current <= target)
            --moved;
        else if (target <= current && current < position)
            ++moved;
        current = moved;
        emit q->rowsMoved(position, destination);
        emit q->currentRowChanged(current);
        return target;
    }

    // After a row's values or flags changed: shows, hides, refreshes or moves it as needed.
    // Returns its visible position, -1 when it is not shown.
    // reordered: false when the sort field kept its value, which leaves the row in its place.
    int place(int row, int position = -1, bool reordered = true)
    {
        if (position < 0)
            position = positionOf(row);
        const bool show = passes(row);
        if (position >= 0 && !show) {
            removeVisibleAt(position);
            return -1;
        }
        if (position < 0 && show) {
            position = insertionPoint(row);
            insertVisibleAt(position, row);
            return position;
        }
        if (position >= 0) {
            emit q->rowChanged(position);
            return reordered ? resort(position) : position;
        }
        return -1;
    }

    void eraseNatural(int row)
    {
        const std::size_t index = naturalIndex(row);
        if (index < natural.size())
            natural.erase(index);
    }

    void kill(int row)
    {
        // Frees the values but leaves the record and its Visible flag. The caller takes the row
        // out of natural, and out of the visible rows if it is still there.
        RowRecord& record = rows[std::size_t(row)];
        record.flags = std::uint8_t((record.flags | Dead) & ~(Deleted | Inserted | Net));
        record.current = {};
        record.original = {};
        if (sortsByText())
            keys[std::size_t(row)].reset();
    }

    // A new row leaves for good, its insert cancelled or undone; views see it go with its
    // values. Returns where it stood, -1 when it was not shown.
    int dropNewRow(int row)
    {
        // The row leaves the view before kill() empties it; otherwise a view reading it during the
        // removal would find no values.
        const int position = positionOf(row);
        if (position >= 0)
            removeVisibleAt(position);
        eraseNatural(row);
        kill(row);
        return position;
    }

    // Editing ------------------------------------------------------------------------------

    void clearBuffer()
    {
        // Resets just the fields that were set, then forgets them. The buffer itself keeps its
        // length of one entry per field.
        for (int field : touchedList) {
            buffer[std::size_t(field)] = QVariant();
            touched[std::size_t(field)] = 0;
        }
        touchedList.clear();
        modified = false;
    }

    void putBuffer(int field, const QVariant& value)
    {
        // A second value for the same field replaces the first without listing the field again.
        // The value is stored as typed; editedRow() checks it later.
        buffer[std::size_t(field)] = value;
        if (!touched[std::size_t(field)]) {
            touched[std::size_t(field)] = 1;
            touchedList.push_back(field);
        }
    }

    void setState(State next)
    {
        if (state == next)
            return;
        state = next;
        emit q->stateChanged(next);
    }

    // Shows a new row at position and starts its insertion; a range fills its field.
    void beginInsert(int row, int position)
    {
        // The new row is shown where asked even if the sort or filter would put it elsewhere. Its
        // right place is found by place() after post().
        insertVisibleAt(position, row);
        clearBuffer();
        if (rangeField >= 0)
            putBuffer(rangeField, rangeValue);
        setCurrent(position);
        setState(State::Insert);
    }

    // Adds an all-null record and returns its stored index. It is in neither order yet, so
    // insertNatural() must follow. Adding to rows can move the records, so no reference to one may
    // be held across this call.
    int newRow()
    {
        std::vector<Cell> cells(std::size_t(layout.fieldCount()));
        RowRecord record;
        record.current = PackedRow::pack(layout, cells.data(), nullptr, scratch);
        record.flags = Inserted;
        rows.push_back(std::move(record));
        if (sortsByText())
            keys.emplace_back();
        // The matching keys entry above keeps keys as long as rows; without it updateKey() would
        // index past the end.
        return int(rows.size()) - 1;
    }

    // The row's values with the edit in progress, each checked and converted for its column.
    PackedRow editedRow(int row)
    {
        // Works on a copy and leaves the row untouched, so a refused value thrown from here
        // changes nothing.
        const PackedRow& base = rows[std::size_t(row)].current;
        std::vector<Cell>& cells = editCells;
        cells.assign(std::size_t(layout.fieldCount()), Cell::keep());
        std::vector<QVariant>& converted = editConverted;
        // Sized before the loop, so the converted values stay where they are while cells are made
        // from them and packed.
        converted.resize(touchedList.size());
        for (std::size_t i = 0; i < touchedList.size(); ++i) {
            const int field = touchedList[i];
            converted[i] = checkedValue(fields[std::size_t(field)], buffer[std::size_t(field)]);
            // A value equal to the stored one keeps the base cell, so typing an empty string into
            // a null text field is no change.
            if (!sameValue(converted[i], base.value(layout, field)))
                cells[std::size_t(field)] = Cell::of(layout.slot(field), converted[i]);
        }
        return PackedRow::pack(layout, cells.data(), &base, scratch);
    }

    // Change log ----------------------------------------------------------------------------

    void updateNet(int row)
    {
        const RowRecord& record = rows[std::size_t(row)];
        bool net = false;
        // A new row counts unless it was deleted again, when the provider has nothing to do. A
        // loaded row counts if deleted or if its values differ from the original: editing A to B
        // and back to A leaves two undo entries but no net change.
        if (record.undoRefs > 0 && !(record.flags & Dead)) {
            if (record.flags & Inserted)
                net = !(record.flags & Deleted);
            else
                net = (record.flags & Deleted) || (!record.original.isEmpty() && !(record.current == record.original));
        }
        if (net != bool(record.flags & Net)) {
            netCount += net ? 1 : -1;
            setFlag(row, Net, net);
        }
        // Dropped even when the flag stayed the same, because a second edit changes the values the
        // log should carry.
        logValid = false;
    }

    // Records a change already made to the row; previous: its values before (edits).
    void record(int row, Change::Kind kind, PackedRow previous)
    {
        RowRecord& rec = rows[std::size_t(row)];
        UndoEntry entry{row, kind, false, {}};
        // First pending change of the row. An older entry may remain from a change since undone:
        // edit row 7, undo, edit row 3, edit row 7 gives (7,1), (3,2), (7,3). Row 7 now has
        // firstChange 3, so (7,1) is stale and readers skip it.
        if (rec.undoRefs == 0) {
            rec.firstChange = ++sequence;
            changedRows.emplace_back(row, sequence);
            // A new row has no loaded values to compare with, and a deletion leaves the values as
            // they are, so in both cases original stays empty.
            if (!(rec.flags & Inserted) && kind == Change::Kind::Edit) {
                rec.original = std::move(previous);
                entry.toOriginal = true;
            }
        }
        if (!entry.toOriginal)
            entry.previous = std::move(previous);
        // Counted before updateNet(), which treats a row without undo entries as unchanged.
        ++rec.undoRefs;
        undo.push_back(std::move(entry));
        // Reads the row's flags and values, so the caller must have made its change before calling
        // record().
        updateNet(row);
    }

    // Takes the most recent change back out of the row's values and the log; showing the
    // result is the caller's business.
    int revertLast()
    {
        // The list must not be empty. The entry is moved out first because its saved values go
        // back into the row below.
        UndoEntry entry = std::move(undo.back());
        undo.pop_back();
        RowRecord& rec = rows[std::size_t(entry.row)];
        --rec.undoRefs;
        switch (entry.kind) {
        case Change::Kind::Insert:
        case Change::Kind::Edit:
            if (entry.toOriginal)
                replaceValues(entry.row, rec.undoRefs == 0 ? std::move(rec.original) : rec.original.copy());
            else
                replaceValues(entry.row, std::move(entry.previous));
            break;
        case Change::Kind::Delete:
            rec.flags &= std::uint8_t(~Deleted);
            break;
        }
        // No change is left, so the present values are the loaded ones again and the second copy
        // can go.
        if (rec.undoRefs == 0)
            rec.original = {};
        updateNet(entry.row);
        return entry.row;
    }

    // An edit changes a few cells: the others share the text already made for before.
    std::vector<QVariant> editedValues(const RowRecord& rec, const std::vector<QVariant>& before) const
    {
        std::vector<QVariant> after;
        after.reserve(before.size());
        for (int i = 0; i < layout.fieldCount(); ++i) {
            const bool same = layout.slot(i) == RowLayout::Slot::Text &&
                              rec.current.isNull(layout, i) == rec.original.isNull(layout, i) &&
                              rec.current.utf8(layout, i) == rec.original.utf8(layout, i);
            after.push_back(same ? before[std::size_t(i)] : rec.current.value(layout, i));
        }
        return after;
    }

    void buildLog() const
    {
        if (logValid)
            return;
        log.fields = fields;
        log.changes.clear();
        logRows.clear();
        log.changes.reserve(changedRows.size());
        logRows.reserve(changedRows.size());
        // Undo leaves its entries in changedRows, and they are cleared out here: those of rows
        // with no pending change, and stale ones that would list a row twice.
        std::erase_if(changedRows, [this](const auto& entry) {
            const RowRecord& rec = rows[std::size_t(entry.first)];
            return rec.firstChange != entry.second || rec.undoRefs == 0;
        });
        for (const auto& [row, seq] : changedRows) {
            const RowRecord& rec = rows[std::size_t(row)];
            if (!(rec.flags & Net))
                continue;
            Change change;
            if (rec.flags & Inserted) {
                change.kind = Change::Kind::Insert;
                change.after = rec.current.values(layout);
            } else if (rec.flags & Deleted) {
                change.kind = Change::Kind::Delete;
                // A row deleted without an earlier edit has no original, and its current values
                // are then the loaded ones.
                change.before = (rec.original.isEmpty() ? rec.current : rec.original).values(layout);
            } else {
                change.kind = Change::Kind::Edit;
                change.before = rec.original.values(layout);
                change.after = editedValues(rec, change.before);
            }
            log.changes.push_back(std::move(change));
            logRows.push_back(row);
        }
        logValid = true;
    }

    // Journal ---------------------------------------------------------------------------

    int keyField() const
    {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].type == engine::FieldType::AutoInc)
                return int(i);
        }
        return -1;
    }

    bool journaling() const { return journal && open && !autoApply; }

    static QByteArray bytesOf(const PackedRow& row)
    {
        const QByteArrayView bytes = row.bytes();
        return QByteArray(bytes.data(), bytes.size());
    }

    // A row's bytes for a step: in place when the step goes to the journal at once, which takes
    // them before anything can change them; a batch keeps its own.
    QByteArray stepBytes(const PackedRow& row) const
    {
        const QByteArrayView bytes = row.bytes();
        return batchDepth > 0 ? QByteArray(bytes.data(), bytes.size())
                              : QByteArray::fromRawData(bytes.data(), bytes.size());
    }

    void setOrdinal(int row)
    {
        if (ordinalOf.size() < rows.size())
            ordinalOf.resize(rows.size(), -1);
        ordinalOf[std::size_t(row)] = nextOrdinal++;
    }

    // A loaded row is named by its key; without one, by its place among the loaded rows when
    // the journal began, the first step naming it giving its values as loaded (seen), by which
    // a replay checks it or finds it elsewhere. A row added before the journal was set has no
    // place in it: -1, which no replay accepts.
    RowRef refOf(int row, QByteArray& seen)
    {
        if (has(row, Inserted)) {
            return {std::size_t(row) < ordinalOf.size() ? ordinalOf[std::size_t(row)] : -1, true};
        }
        const RowRecord& rec = rows[std::size_t(row)];
        const int key = keyField();
        if (key >= 0)
            return {rec.current.number(layout, key), false};
        const qint64 place = std::size_t(row) < baselineOf.size() ? baselineOf[std::size_t(row)] : -1;
        if (namedRows.try_emplace(row, place).second)
            seen = bytesOf(rec.original.isEmpty() ? rec.current : rec.original);
        return {place, false};
    }

    void takeBaseline()
    {
        baselineOf.clear();
        namedRows.clear();
        if (keyField() >= 0)
            return;
        baselineOf.assign(rows.size(), -1);
        qint64 place = 0;
        for (const int row : natural) {
            if (!has(row, Inserted) && !has(row, Dead))
                baselineOf[std::size_t(row)] = place++;
        }
    }

    void flushJournal()
    {
        if (batchDepth > 0 || !journal || (!journalBatch.restart && journalBatch.steps.empty()))
            return;
        const JournalBatch batch = std::exchange(journalBatch, {});
        journal->write(batch);
    }

    void restartJournal()
    {
        if (!journal)
            return;
        journalBatch = {true, {}};
        std::fill(ordinalOf.begin(), ordinalOf.end(), -1); // kept: a copy of many rows fills it once
        nextOrdinal = 0;
        takeBaseline();
        flushJournal();
    }

    void journalStep(JournalStep step)
    {
        journalBatch.steps.push_back(std::move(step));
        flushJournal();
    }

    // After record() of an edit or a deletion of the row.
    void journalChange(int row, Change::Kind kind)
    {
        if (!journaling())
            return;
        const RowRecord& rec = rows[std::size_t(row)];
        const bool firstOfLoaded = rec.undoRefs == 1 && !(rec.flags & Inserted);
        JournalStep step;
        step.row = refOf(row, step.seen);
        step.kind = kind == Change::Kind::Delete ? JournalStep::Kind::Delete : JournalStep::Kind::Edit;
        if (kind != Change::Kind::Delete)
            step.rows.push_back(stepBytes(rec.current));
        if (firstOfLoaded && keyField() >= 0)
            step.seen = stepBytes(kind == Change::Kind::Delete ? rec.current : rec.original);
        journalStep(std::move(step));
    }

    // After new rows, one after another in the delivered order, were recorded and placed.
    void journalInsert(const std::vector<int>& added)
    {
        if (!journaling())
            return;
        JournalStep step;
        step.kind = JournalStep::Kind::Insert;
        step.rows.reserve(added.size());
        for (const int row : added) {
            setOrdinal(row);
            step.rows.push_back(stepBytes(rows[std::size_t(row)].current));
        }
        const std::size_t after = naturalIndex(added.back()) + 1;
        if (after < natural.size())
            step.before = refOf(natural[after], step.beforeSeen);
        journalStep(std::move(step));
    }

    // Within a batch an undo takes back the step it undoes, so that an import taken back
    // writes nothing.
    void journalUndo()
    {
        if (!journaling())
            return;
        std::vector<JournalStep>& steps = journalBatch.steps;
        if (steps.empty() || steps.back().kind == JournalStep::Kind::Undo) {
            journalStep({JournalStep::Kind::Undo, {}, {}, {}, {}, {}});
            return;
        }
        JournalStep& last = steps.back();
        if (last.kind == JournalStep::Kind::Insert) {
            last.rows.pop_back();
            --nextOrdinal; // the row is gone for good: the next one takes its place
        }
        if (last.kind == JournalStep::Kind::Insert && !last.rows.empty())
            return;
        // A row the step was first to name is named anew by the next step that needs it.
        if (keyField() < 0) {
            const auto unnamed = [this](bool firstNamed, const RowRef& ref) {
                if (firstNamed && !ref.isNew)
                    std::erase_if(namedRows, [&](const auto& named) { return named.second == ref.id; });
            };
            unnamed(!last.seen.isEmpty(), last.row);
            if (last.before)
                unnamed(!last.beforeSeen.isEmpty(), *last.before);
        }
        steps.pop_back();
    }

    int idField() const
    {
        // An AutoInc column wins over one named N; the result is -1 when there is neither, and
        // then assigned ids are not taken over.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].type == engine::FieldType::AutoInc)
                return int(i);
        }
        return dataset::fieldIndex(fields, u"N"_s);
    }

    // The log went through: what it held is now the copy's clean state.
    void finishApply(const ApplyResult& result, const std::vector<int>& rowsOfChanges)
    {
        bool anyDead = false;
        for (const auto& [row, seq] : changedRows) {
            RowRecord& rec = rows[std::size_t(row)];
            if (rec.firstChange != seq)
                continue;
            if (rec.flags & Deleted) {
                kill(row);
                anyDead = true;
            }
            rec.flags &= std::uint8_t(~(Inserted | Net));
            rec.original = {};
            rec.undoRefs = 0;
        }
        if (anyDead)
            natural.eraseIf([this](int row) { return has(row, Dead); });
        changedRows.clear();
        undo.clear();
        netCount = 0;
        // The applied values go now, not at the next change: a register's log holds every row.
        log = {};
        logRows.clear();
        logValid = false;
        restartJournal();

        const int id = idField();
        if (id < 0)
            return;
        // Each new row takes its N and its place before the next one does, so that only one row
        // at a time stands out of order. Thousands of imported rows: their places are found in
        // one pass, and again only after a row moved, showed or hid, shifting the others.
        std::vector<Cell> cells(std::size_t(layout.fieldCount()), Cell::keep());
        std::vector<int> where;
        bool shifted = true;
        for (const auto& [change, value] : result.assignedIds) {
            if (change < 0 || change >= int(rowsOfChanges.size()))
                continue;
            const int row = rowsOfChanges[std::size_t(change)];
            cells[std::size_t(id)] = Cell{Cell::Kind::Number, value, {}, {}};
            RowRecord& rec = rows[std::size_t(row)];
            rec.current = PackedRow::pack(layout, cells.data(), &rec.current, scratch);
            if (id == sortField)
                updateKey(row);
            if (shifted) {
                where.assign(rows.size(), -1);
                for (std::size_t i = 0; i < visible.size(); ++i)
                    where[std::size_t(visible[i])] = int(i);
            }
            const int position = where[std::size_t(row)];
            shifted = place(row, position) != position;
        }
    }

    // With direct editing on: the log as it stands goes to the provider now. On refusal the
    // last change is taken back out and the refusal is thrown.
    void applyNowOrRevert()
    {
        buildLog();
        const std::vector<int> rowsOfChanges = logRows;
        ApplyResult result;
        try {
            requireProvider();
            if (!log.isEmpty())
                result = write(0);
        } catch (const UserError&) {
            revertLast(); // the file could not be written at all (locked, gone, closed)
            throw;
        }
        if (!result.ok) {
            revertLast();
            throw engine::Error(result.reason);
        }
        finishApply(result, rowsOfChanges);
    }

    ApplyResult write(int maxErrors)
    {
        if (store)
            return store(*provider, log, maxErrors);
        ApplyResult result;
        q->run([&] { result = provider->applyUpdates(log, maxErrors); });
        return result;
    }

    // Leaves an edit as moving away from the row does: posts what was typed and drops a new
    // row nobody typed into.
    void leaveEdit()
    {
        // post() may throw for a refused value. Callers run this before their own change, so the
        // user stays on the row with the typed values intact.
        if (state != State::Edit && state != State::Insert)
            return;
        if (modified)
            q->post();
        else
            q->cancel();
    }

    void requireProvider() const
    {
        if (!provider)
            throw engine::Error(u"Не задан источник данных"_s);
    }
};

WorkingCopy::WorkingCopy(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

WorkingCopy::~WorkingCopy() = default;

void WorkingCopy::setFields(Fields fields)
{
    // Takes effect at the next open(); the fields in use by an open copy do not change.
    d->declared = std::move(fields);
}

const Fields& WorkingCopy::fields() const
{
    // After close() the last loaded fields still answer when none were declared.
    if (d->open || d->declared.empty())
        return d->fields;
    return d->declared;
}

int WorkingCopy::fieldIndex(const QString& name) const
{
    return dataset::fieldIndex(fields(), name);
}

int WorkingCopy::requireField(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw engine::Error(u"Поле \"%1\" не найдено"_s.arg(name));
    return index;
}

void WorkingCopy::setReadOnly(int field, bool readOnly)
{
    // Set in both lists: the loaded fields rule the copy now, the declared ones go into the next
    // open(). An index outside a list is ignored for that list.
    if (field >= 0 && field < int(d->declared.size()))
        d->declared[std::size_t(field)].readOnly = readOnly;
    if (field >= 0 && field < int(d->fields.size()))
        d->fields[std::size_t(field)].readOnly = readOnly;
}

void WorkingCopy::setProvider(Provider* provider)
{
    d->provider = provider;
}

Provider* WorkingCopy::provider() const
{
    return d->provider;
}

void WorkingCopy::setParams(const QVariantMap& params)
{
    d->params = params;
}

void WorkingCopy::open()
{
    d->requireProvider();
    // The rows held stay until the new ones are in hand: a table that cannot be read leaves
    // the copy as it was.
    LoadedRows loaded;
    run([&] { loaded = loadRows(*d->provider, d->params, d->declared); });
    std::vector<RowRecord> rows(loaded.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].current = std::move(loaded.rows[i]);
    loaded.rows = std::vector<PackedRow>();

    close();
    emit aboutToReset();
    d->fields = std::move(loaded.fields);
    d->layout = std::move(loaded.layout);
    d->rows = std::move(rows);
    std::vector<int> delivered(d->rows.size());
    for (std::size_t i = 0; i < delivered.size(); ++i)
        delivered[i] = int(i);
    d->natural = std::move(delivered);
    d->rankNatural();
    d->buffer.assign(d->fields.size(), QVariant());
    d->touched.assign(d->fields.size(), 0);
    d->touchedList.clear();
    ++d->generation;
    d->open = true;
    d->sortField = d->sortName.isEmpty() ? -1 : dataset::fieldIndex(d->fields, d->sortName);
    if (d->sortField < 0)
        d->sortName.clear();
    d->computeKeys();
    d->rangeField = d->rangeName.isEmpty() ? -1 : dataset::fieldIndex(d->fields, d->rangeName);
    if (d->rangeField < 0) {
        d->rangeName.clear();
        d->rangeValue = {};
    }
    d->rebuildVisible();
    d->current = d->visible.empty() ? -1 : 0;
    d->state = State::Browse;
    d->restartJournal();
    emit reset();
    emit currentRowChanged(d->current);
    emit stateChanged(d->state);
}

void WorkingCopy::close()
{
    if (!d->open)
        return;
    emit aboutToReset();
    d->open = false;
    d->rows.clear();
    d->rows.shrink_to_fit();
    d->natural = std::vector<int>();
    d->visible = std::vector<int>();
    d->keys = {};
    d->undo.clear();
    d->changedRows.clear();
    d->netCount = 0;
    d->logValid = false;
    d->log = {};
    d->logRows.clear();
    d->clearBuffer();
    d->current = -1;
    d->state = State::Inactive;
    d->restartJournal();
    emit reset();
    emit currentRowChanged(-1);
    emit stateChanged(State::Inactive);
}

void WorkingCopy::reload()
{
    open(); // which closes the copy only once the rows are read
}

bool WorkingCopy::isOpen() const
{
    return d->open;
}

int WorkingCopy::recordCount() const
{
    return int(d->visible.size());
}

int WorkingCopy::currentRow() const
{
    return d->current;
}

void WorkingCopy::setCurrentRow(int row)
{
    if (!d->open || d->visible.empty())
        return;
    // next() on the last row and prior() on the first are clamped back to the current row and
    // return below, so they do not post an edit in progress.
    row = std::clamp(row, 0, recordCount() - 1);
    if (row == d->current)
        return;
    // Leaving the row may drop it or move it to its sorted place: go to the row that was
    // shown at row when asked.
    const int asked = d->visible[std::size_t(row)];
    d->leaveEdit();
    if (d->visible.empty())
        return;
    // An untouched new row at 2 is dropped on leaving, so the row asked for at 5 now stands at 4
    // and is found there. If posting hid the asked row, the same position is used, clamped to the
    // rows left.
    const int position = d->positionOf(asked, row);
    d->setCurrent(position >= 0 ? position : std::clamp(row, 0, recordCount() - 1));
}

void WorkingCopy::first()
{
    setCurrentRow(0);
}

void WorkingCopy::last()
{
    setCurrentRow(recordCount() - 1);
}

void WorkingCopy::next()
{
    setCurrentRow(d->current + 1);
}

void WorkingCopy::prior()
{
    setCurrentRow(d->current - 1);
}

void WorkingCopy::moveBy(int delta)
{
    setCurrentRow(d->current + delta);
}

bool WorkingCopy::isFirst() const
{
    // An empty copy is at both ends: current is -1, which is <= 0 here and >= 0 - 1 in isLast().
    return d->current <= 0;
}

bool WorkingCopy::isLast() const
{
    return d->current >= recordCount() - 1;
}

QString WorkingCopy::positionText() const
{
    if (d->visible.empty())
        return u"0/0"_s;
    // Counted from 1 for the reader: current 0 of 12 rows gives "1/12".
    return u"%1/%2"_s.arg(d->current + 1).arg(recordCount());
}

QVariant WorkingCopy::value(int field) const
{
    if (!d->open || d->current < 0 || field < 0 || field >= int(d->fields.size()))
        return {};
    // The typed value comes back as it was set, not yet checked or converted for the column.
    if (d->state != State::Browse && d->touched[std::size_t(field)])
        return d->buffer[std::size_t(field)];
    return d->stored(d->currentStored(), field);
}

QVariant WorkingCopy::value(const QString& field) const
{
    return value(requireField(field));
}

QVariant WorkingCopy::value(int row, int field) const
{
    if (!d->open || row < 0 || row >= recordCount() || field < 0 || field >= int(d->fields.size()))
        return {};
    // Reads the stored values even on the row being edited; typed values show through value(field)
    // until post().
    return d->stored(d->visible[std::size_t(row)], field);
}

void WorkingCopy::setValue(int field, const QVariant& value)
{
    d->requireOpen();
    const FieldDef& def = d->writableField(field);
    if (d->state == State::Browse) {
        if (d->current >= 0) {
            try {
                if (sameValue(checkedValue(def, value), d->stored(d->currentStored(), field)))
                    return;
            } catch (const engine::Error&) {
                // Not a value the column takes: post() will say so.
            }
        }
        edit();
    }
    d->putBuffer(field, value);
    d->modified = true;
    emit rowChanged(d->current);
}

void WorkingCopy::setValue(const QString& field, const QVariant& value)
{
    setValue(requireField(field), value);
}

WorkingCopy::State WorkingCopy::state() const
{
    return d->state;
}

void WorkingCopy::edit()
{
    d->requireOpen();
    if (d->state != State::Browse)
        return;
    // Editing an empty view starts a new row instead.
    if (d->current < 0) {
        append();
        return;
    }
    d->setState(State::Edit);
}

void WorkingCopy::insert()
{
    d->requireOpen();
    d->leaveEdit();
    const int before = d->currentStored();
    const int row = d->newRow();
    d->insertNatural(before < 0 ? d->natural.size() : d->naturalIndex(before), row);
    d->beginInsert(row, d->current < 0 ? 0 : d->current);
}

void WorkingCopy::append()
{
    d->requireOpen();
    d->leaveEdit();
    const int row = d->newRow();
    d->insertNatural(d->natural.size(), row);
    // Goes after the last visible row, even when sorted; post() then moves it to its place.
    d->beginInsert(row, recordCount());
}

void WorkingCopy::post()
{
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    const int row = d->currentStored();
    PackedRow edited = d->editedRow(row); // throws for a value the column refuses
    RowRecord& rec = d->rows[std::size_t(row)];
    const bool inserting = d->state == State::Insert;
    if (!inserting && edited == rec.current) {
        d->clearBuffer();
        d->setState(State::Browse);
        emit rowChanged(d->current);
        return;
    }
    PackedRow previous = d->replaceValues(row, std::move(edited));
    d->record(row, inserting ? Change::Kind::Insert : Change::Kind::Edit, std::move(previous));
    if (inserting)
        d->journalInsert({row});
    else
        d->journalChange(row, Change::Kind::Edit);
    if (d->autoApply)
        d->applyNowOrRevert(); // on refusal the row keeps its edit state and typed values
    d->clearBuffer();
    d->setState(State::Browse);
    d->place(row, d->current);
}

int WorkingCopy::postValue(int row, int field, const QVariant& value)
{
    d->requireOpen();
    const FieldDef& def = d->writableField(field);
    d->leaveEdit();
    if (row < 0 || row >= recordCount())
        throw engine::Error(u"Нет строки с номером %1"_s.arg(row + 1));
    const int stored = d->visible[std::size_t(row)];
    const auto refused = [this, row] {
        if (d->current != row)
            d->setCurrent(row);
    };
    QVariant converted;
    try {
        converted = checkedValue(def, value);
    } catch (const engine::Error&) {
        refused();
        throw;
    }
    const Cell cell = Cell::of(d->layout.slot(field), converted);
    const PackedRow& held = d->rows[std::size_t(stored)].current;
    // A number is compared as the row keeps it, without making a value.
    const bool same = cell.kind == Cell::Kind::Number
                          ? !held.isNull(d->layout, field) && held.number(d->layout, field) == cell.number
                          : sameValue(converted, d->stored(stored, field));
    if (same)
        return row;
    std::vector<Cell>& cells = d->keptCells;
    cells.resize(std::size_t(d->layout.fieldCount()), Cell::keep());
    cells[std::size_t(field)] = cell;
    PackedRow edited = PackedRow::pack(d->layout, cells.data(), &held, d->scratch);
    cells[std::size_t(field)] = Cell::keep();
    d->record(stored, Change::Kind::Edit, d->replaceValues(stored, std::move(edited)));
    d->journalChange(stored, Change::Kind::Edit);
    if (d->autoApply) {
        try {
            d->applyNowOrRevert(); // the row has its values back, in its place
        } catch (const UserError&) {
            refused();
            throw;
        }
    }
    return d->place(stored, row, field == d->sortField);
}

void WorkingCopy::settle()
{
    d->leaveEdit();
}

void WorkingCopy::cancel()
{
    if (d->state == State::Edit) {
        d->clearBuffer();
        d->setState(State::Browse);
        emit rowChanged(d->current);
    } else if (d->state == State::Insert) {
        // Taken before the state changes, while current still names the new row; the signals sent
        // below may lead a listener to ask for the current row.
        const int row = d->currentStored();
        d->clearBuffer();
        d->setState(State::Browse);
        d->dropNewRow(row);
    }
}

void WorkingCopy::remove()
{
    d->requireOpen();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (d->current < 0)
        return;
    const int row = d->currentStored();
    d->setFlag(row, Deleted, true);
    d->record(row, Change::Kind::Delete, {});
    d->journalChange(row, Change::Kind::Delete);
    if (d->autoApply)
        d->applyNowOrRevert();
    d->place(row, d->current);
}

void WorkingCopy::insertRows(const std::vector<std::vector<QVariant>>& values)
{
    addRows(values, false);
}

void WorkingCopy::appendRows(const std::vector<std::vector<QVariant>>& values)
{
    addRows(values, true);
}

void WorkingCopy::addRows(const std::vector<std::vector<QVariant>>& values, bool atEnd)
{
    d->requireOpen();
    d->leaveEdit();
    if (values.empty())
        return;
    const std::size_t count = std::size_t(d->layout.fieldCount());
    std::vector<std::vector<QVariant>> checked(values.size());
    for (std::size_t r = 0; r < values.size(); ++r) {
        checked[r].resize(count);
        for (std::size_t f = 0; f < count; ++f) {
            const QVariant& given = int(f) == d->rangeField ? d->rangeValue
                                    : f < values[r].size()  ? values[r][f]
                                                            : QVariant();
            try {
                checked[r][f] = checkedValue(d->fields[f], given);
            } catch (const engine::Error& error) {
                throw engine::Error(u"Строка %1: %2"_s.arg(r + 1).arg(error.message()));
            }
        }
    }
    if (d->autoApply) {
        // Direct editing applies each row as it is posted, so each goes on its own.
        for (const std::vector<QVariant>& row : checked) {
            atEnd ? append() : insert();
            for (std::size_t f = 0; f < count; ++f)
                setValue(int(f), row[f]);
            post();
            if (!atEnd)
                next();
        }
        return;
    }

    const int before = atEnd ? -1 : d->currentStored();
    const std::size_t at = before < 0 ? d->natural.size() : d->naturalIndex(before);
    std::vector<int> added;
    added.reserve(checked.size());
    std::vector<Cell> cells(count);
    const std::vector<Cell> empty(count);
    for (const std::vector<QVariant>& row : checked) {
        for (std::size_t f = 0; f < count; ++f)
            cells[f] = Cell::of(d->layout.slot(int(f)), row[f]);
        RowRecord record;
        record.current = PackedRow::pack(d->layout, cells.data(), nullptr, d->scratch);
        record.flags = Inserted;
        d->rows.push_back(std::move(record));
        if (d->sortsByText())
            d->keys.emplace_back();
        const int stored = int(d->rows.size()) - 1;
        d->updateKey(stored);
        added.push_back(stored);
        // Undo puts the values of an empty new row back before the row leaves, as after post().
        d->record(stored, Change::Kind::Insert, PackedRow::pack(d->layout, empty.data(), nullptr, d->scratch));
    }
    for (std::size_t i = 0; i < added.size(); ++i)
        d->insertNatural(at + i, added[i]); // the rows around keep their ranks but for a few
    d->journalInsert(added);

    if (d->sortField >= 0 || d->filter || d->rangeField >= 0) {
        d->resetView([] {});
        // As append() and post() of each would leave it: on the last new row, where it shows.
        const int shown = atEnd ? d->positionOf(added.back()) : -1;
        if (shown >= 0 && shown != d->current)
            d->setCurrent(shown);
        return;
    }
    const int position = atEnd || d->current < 0 ? d->visibleCount() : d->current;
    const int last = position + int(added.size()) - 1;
    emit rowsAboutToBeInserted(position, last);
    d->visible.insert(std::size_t(position), added.begin(), added.end());
    for (const int row : added)
        d->setFlag(row, Visible, true);
    d->current = atEnd ? last : d->current < 0 ? position : d->current + int(added.size());
    emit rowsInserted(position, last);
    emit currentRowChanged(d->current);
}

const ChangeLog& WorkingCopy::changeLog() const
{
    d->buildLog();
    // A reference to the cached log: the next rebuild or successful apply changes what it holds,
    // so copy what must last longer.
    return d->log;
}

bool WorkingCopy::hasChanges() const
{
    // Typed values not yet posted do not count, nor do changes that cancel out.
    return d->netCount > 0;
}

void WorkingCopy::undoLastChange()
{
    if (!d->open)
        return;
    cancel();
    if (d->undo.empty())
        return;
    const Change::Kind kind = d->undo.back().kind;
    const int row = d->revertLast();
    d->journalUndo();
    const bool gone = kind == Change::Kind::Insert && d->rows[std::size_t(row)].undoRefs == 0;
    if (gone) {
        const int position = d->dropNewRow(row);
        if (position >= 0 && !d->visible.empty() && d->current != std::min(position, d->visibleCount() - 1))
            d->setCurrent(std::min(position, d->visibleCount() - 1));
        return;
    }
    const int position = d->place(row);
    if (position >= 0 && position != d->current)
        d->setCurrent(position);
}

void WorkingCopy::cancelChanges()
{
    if (!d->open)
        return;
    cancel();
    if (d->undo.empty()) {
        d->restartJournal(); // steps undone to the last one leave nothing to keep
        return;
    }
    d->resetView([this] {
        bool anyDead = false;
        for (const auto& [row, seq] : d->changedRows) {
            RowRecord& rec = d->rows[std::size_t(row)];
            if (rec.firstChange != seq || rec.undoRefs == 0)
                continue;
            if (rec.flags & Inserted) {
                d->kill(row);
                anyDead = true;
                continue;
            }
            if (!rec.original.isEmpty())
                d->replaceValues(row, std::move(rec.original));
            rec.original = {};
            rec.flags &= std::uint8_t(~(Deleted | Net));
            rec.undoRefs = 0;
        }
        if (anyDead)
            d->natural.eraseIf([this](int row) { return d->has(row, Dead); });
        d->changedRows.clear();
        d->undo.clear();
        d->netCount = 0;
        d->logValid = false;
    });
    d->restartJournal();
}

ApplyResult WorkingCopy::applyUpdates(int maxErrors)
{
    d->requireOpen();
    d->requireProvider();
    d->leaveEdit();
    // The log reads every changed row: for a renumbered register that takes longer than the
    // engine's store, so it is built where the store runs, the rows only read meanwhile.
    run([this] { d->buildLog(); });
    if (d->log.isEmpty())
        return {};
    const std::vector<int> rowsOfChanges = d->logRows;
    ApplyResult result = d->write(maxErrors);
    if (result.ok)
        d->finishApply(result, rowsOfChanges);
    return result;
}

void WorkingCopy::setStore(Store store)
{
    d->store = std::move(store);
}

void WorkingCopy::setRunner(Runner runner)
{
    d->runner = std::move(runner);
}

void WorkingCopy::run(const std::function<void()>& work) const
{
    if (d->runner)
        d->runner(work);
    else
        work();
}

void WorkingCopy::setAutoApply(bool on)
{
    // Switching it on sends nothing by itself; the next post() or remove() applies the whole log,
    // including changes pending from before.
    d->autoApply = on;
}

bool WorkingCopy::autoApply() const
{
    return d->autoApply;
}

int WorkingCopy::rowOfChange(int changeIndex) const
{
    d->buildLog();
    if (changeIndex < 0 || changeIndex >= int(d->logRows.size()))
        return -1;
    // Gives -1 also for a change whose row is not in view, such as a deletion or a row the filter
    // hides.
    return d->positionOf(d->logRows[std::size_t(changeIndex)]);
}

void WorkingCopy::setSortField(const QString& field)
{
    if (field.isEmpty()) {
        if (d->sortName.isEmpty())
            return;
        d->sortName.clear();
        if (d->open) {
            d->leaveEdit();
            d->resetView([this] {
                d->sortField = -1;
                d->keys = {};
            });
        }
        return;
    }
    // An unknown name throws before the edit is left or the view reset. On a closed copy the name
    // is kept unchecked until open() looks it up.
    const int index = d->open ? requireField(field) : -1;
    if (d->open && index == d->sortField)
        return;
    if (!d->open) {
        d->sortName = field;
        return;
    }
    // Done outside resetView(), because posting sends row signals of its own, which must not fall
    // inside a reset.
    d->leaveEdit();
    d->resetView([this, index] {
        d->sortField = index;
        d->sortName = d->fields[std::size_t(index)].name;
        d->computeKeys();
    });
}

QString WorkingCopy::sortField() const
{
    return d->sortName;
}

void WorkingCopy::setFilter(RowPredicate predicate)
{
    if (!d->open) {
        d->filter = std::move(predicate);
        return;
    }
    d->leaveEdit();
    // An empty predicate removes the filter, as passes() then lets rows through.
    d->resetView([this, &predicate] { d->filter = std::move(predicate); });
}

bool WorkingCopy::isFiltered() const
{
    return bool(d->filter);
}

void WorkingCopy::setRange(const QString& field, const QVariant& value)
{
    d->requireOpen();
    const int index = requireField(field);
    // Converted as the column's own values are, so that passes() compares like with like; a
    // refused value throws before anything changes.
    QVariant converted = checkedValue(d->fields[std::size_t(index)], value);
    d->leaveEdit();
    d->resetView([this, index, &converted] {
        d->rangeName = d->fields[std::size_t(index)].name;
        d->rangeField = index;
        d->rangeValue = std::move(converted);
    });
}

void WorkingCopy::clearRange()
{
    if (d->rangeField < 0)
        return;
    // Shared by both paths: a closed copy has no rows to rebuild and needs no reset.
    const auto clear = [this] {
        d->rangeName.clear();
        d->rangeField = -1;
        d->rangeValue = {};
    };
    if (!d->open) {
        clear();
        return;
    }
    d->leaveEdit();
    d->resetView(clear);
}

WorkingCopy::Bookmark WorkingCopy::bookmark() const
{
    const int row = d->currentStored();
    // The generation goes in the upper 32 bits and the stored index in the lower: generation 3 and
    // row 5 give 3 * 2^32 + 5 = 12884901893. The stored index survives sorting and filtering.
    return row < 0 ? -1 : (d->generation << 32) | row;
}

bool WorkingCopy::gotoBookmark(Bookmark mark)
{
    if (!d->open || mark < 0 || (mark >> 32) != d->generation)
        return false;
    const int row = int(mark & 0xFFFFFFFF);
    if (row >= int(d->rows.size()))
        return false;
    const int position = d->positionOf(row);
    if (position < 0)
        return false;
    setCurrentRow(position);
    // Leaving an edit on the way can post it and hide or drop rows, so success is judged by the
    // row reached.
    return d->currentStored() == row;
}

QVariant WorkingCopy::storedValue(int storedRow, int field) const
{
    // A closed copy has no rows, so the range check covers it too. Hidden and deleted rows can be
    // read; a filter relies on this.
    if (storedRow < 0 || storedRow >= int(d->rows.size()) || field < 0 || field >= int(d->fields.size()))
        return {};
    return d->stored(storedRow, field);
}

QByteArrayView WorkingCopy::storedUtf8(int storedRow, int field) const
{
    if (storedRow < 0 || storedRow >= int(d->rows.size()) || field < 0 || field >= int(d->fields.size()))
        return {};
    // The view does not own its bytes, so use it before the row changes or the copy closes.
    return d->rows[std::size_t(storedRow)].current.utf8(d->layout, field);
}

std::optional<qint64> WorkingCopy::storedNumber(int storedRow, int field) const
{
    if (storedRow < 0 || storedRow >= int(d->rows.size()) || field < 0 || field >= int(d->fields.size()) ||
        d->layout.slot(field) == RowLayout::Slot::Text)
        return {};
    const PackedRow& row = d->rows[std::size_t(storedRow)].current;
    if (row.isNull(d->layout, field))
        return {};
    return row.number(d->layout, field);
}

int WorkingCopy::storedRow(int row) const
{
    return row >= 0 && row < recordCount() ? d->visible[std::size_t(row)] : -1;
}

int WorkingCopy::rowOfStored(int storedRow) const
{
    // A negative index is turned away by positionOf(); just the upper end needs a check here.
    return storedRow < int(d->rows.size()) ? d->positionOf(storedRow) : -1;
}

std::vector<int> WorkingCopy::liveRows() const
{
    std::vector<int> live;
    live.reserve(d->natural.size());
    // Takes the rows in delivered order whatever the sort, range or filter, and includes a new row
    // still being inserted.
    for (const int row : d->natural) {
        if (!d->has(row, Deleted) && !d->has(row, Dead))
            live.push_back(row);
    }
    return live;
}

void WorkingCopy::setJournal(ChangeJournal* journal)
{
    d->journal = journal;
    d->journalBatch = {};
    d->restartJournal();
}

namespace {

engine::Error unfitSteps()
{
    return engine::Error(u"Изменения журнала не подходят к записям"_s);
}

} // namespace

void WorkingCopy::replay(const std::vector<JournalStep>& steps)
{
    d->requireOpen();
    d->leaveEdit();
    if (!d->undo.empty())
        throw engine::Error(u"Изменения журнала восстанавливаются только в набор без изменений"_s);
    const int key = d->keyField();
    // Loaded rows by key; without one, by their place when the journal began and their values.
    QHash<qint64, int> storedOfKey;
    std::vector<int> storedOfPlace;
    QMultiHash<QByteArray, int> storedOfValues;
    for (const int row : d->natural) {
        const RowRecord& rec = d->rows[std::size_t(row)];
        if (rec.flags & (Inserted | Dead))
            continue;
        if (key >= 0) {
            if (!rec.current.isNull(d->layout, key))
                storedOfKey.insert(rec.current.number(d->layout, key), row);
        } else {
            storedOfPlace.push_back(row);
            storedOfValues.insert(Private::bytesOf(rec.current), row);
        }
    }

    // Everything is checked before anything changes. A loaded row is known by its key, or
    // without one by the step that first names it with its values.
    struct Decoded
    {
        std::vector<PackedRow> rows;
        std::optional<PackedRow> seen;
        std::optional<PackedRow> beforeSeen;
    };
    std::vector<Decoded> decoded(steps.size());
    QSet<qint64> named;
    qint64 made = 0;
    std::size_t depth = 0;
    const auto known = [&](const RowRef& ref, bool withSeen) {
        if (ref.isNew)
            return ref.id >= 0 && ref.id < made;
        if (withSeen)
            named.insert(ref.id);
        return named.contains(ref.id) || storedOfKey.contains(ref.id);
    };
    const auto decode = [this](const QByteArray& bytes) {
        std::optional<PackedRow> row = PackedRow::fromBytes(d->layout, bytes);
        if (!row || row->isEmpty())
            throw unfitSteps();
        return std::move(*row);
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const JournalStep& step = steps[i];
        for (const QByteArray& bytes : step.rows)
            decoded[i].rows.push_back(decode(bytes));
        if (!step.seen.isEmpty())
            decoded[i].seen = decode(step.seen);
        if (!step.beforeSeen.isEmpty())
            decoded[i].beforeSeen = decode(step.beforeSeen);
        const bool fits = [&] {
            switch (step.kind) {
            case JournalStep::Kind::Insert: {
                // A keyed row gone from the file leaves the new rows at the end.
                const bool placed = !step.before || (key >= 0 && !step.before->isNew) ||
                                    known(*step.before, !step.beforeSeen.isEmpty());
                made += qint64(step.rows.size());
                depth += step.rows.size();
                return placed && !step.rows.empty();
            }
            case JournalStep::Kind::Edit:
            case JournalStep::Kind::Delete:
                ++depth;
                return step.rows.size() == (step.kind == JournalStep::Kind::Edit ? 1u : 0u) &&
                       known(step.row, !step.seen.isEmpty());
            case JournalStep::Kind::Undo:
                return depth-- > 0;
            }
            return false;
        }();
        if (!fits)
            throw unfitSteps();
    }

    std::vector<int> storedOfOrdinal;
    QHash<qint64, int> storedOfNamed; // without a key: what each place of the journal became
    const auto addRecord = [this](PackedRow values, std::uint8_t flags) {
        RowRecord record;
        record.current = std::move(values);
        record.flags = flags;
        d->rows.push_back(std::move(record));
        if (d->sortsByText())
            d->keys.emplace_back();
        const int stored = int(d->rows.size()) - 1;
        d->updateKey(stored);
        return stored;
    };
    // A loaded row the file no longer holds comes back as it was seen, at the end, after the
    // places of the rows loaded.
    qint64 nextPlace = qint64(storedOfPlace.size());
    const auto comeBack = [&](const PackedRow& seen) {
        const int stored = addRecord(seen.copy(), 0);
        d->insertNatural(d->natural.size(), stored);
        if (key < 0) {
            d->baselineOf.resize(d->rows.size(), -1);
            d->baselineOf[std::size_t(stored)] = nextPlace++;
        }
        return stored;
    };
    // Without a key: the row at the journal's place when its values are the ones seen, else the
    // first other row with them, else the row as seen; -1 for a place an insert names that is
    // gone.
    const auto findLoaded = [&](qint64 place, const QByteArray& seenBytes, const PackedRow* seen) {
        const int atPlace = place >= 0 && place < qint64(storedOfPlace.size()) ? storedOfPlace[std::size_t(place)] : -1;
        int stored = atPlace >= 0 && storedOfValues.contains(seenBytes, atPlace) ? atPlace : -1;
        if (stored < 0) {
            for (const int candidate : storedOfValues.values(seenBytes)) {
                if (stored < 0 || d->rows[std::size_t(candidate)].rank < d->rows[std::size_t(stored)].rank)
                    stored = candidate;
            }
        }
        if (stored >= 0)
            storedOfValues.remove(seenBytes, stored);
        else if (seen)
            stored = comeBack(*seen);
        return stored;
    };
    // The row a ref names, -1 for an insert's place that is gone; the ref is made the copy's own.
    const auto rowOf = [&](RowRef& ref, const QByteArray& seenBytes, std::optional<PackedRow>* seen) {
        if (ref.isNew)
            return storedOfOrdinal[std::size_t(ref.id)];
        const PackedRow* seenRow = seen && *seen ? &**seen : nullptr;
        int stored = -1;
        if (key >= 0) {
            const auto found = storedOfKey.constFind(ref.id);
            if (found != storedOfKey.cend()) {
                stored = *found;
                // A keyed row's first change starts from the values shown then.
                RowRecord& rec = d->rows[std::size_t(stored)];
                if (seenRow && rec.undoRefs == 0 && !(rec.current == *seenRow))
                    d->replaceValues(stored, seenRow->copy());
            } else if (seenRow) {
                stored = comeBack(*seenRow);
                storedOfKey.insert(ref.id, stored);
            }
            return stored;
        }
        const auto found = storedOfNamed.constFind(ref.id);
        stored = found != storedOfNamed.cend() ? *found : findLoaded(ref.id, seenBytes, seenRow);
        storedOfNamed.insert(ref.id, stored);
        if (stored >= 0) {
            QByteArray unused;
            ref = d->refOf(stored, unused); // named in the copy's journal by its place now
        }
        return stored;
    };
    std::vector<Cell> empty(std::size_t(d->layout.fieldCount()));
    d->resetView([&] {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            JournalStep step = steps[i];
            switch (step.kind) {
            case JournalStep::Kind::Insert: {
                const int before = step.before ? rowOf(*step.before, step.beforeSeen, &decoded[i].beforeSeen) : -1;
                if (before < 0)
                    step.before.reset();
                const std::size_t at = before < 0 ? d->natural.size() : d->naturalIndex(before);
                std::size_t offset = 0;
                for (PackedRow& values : decoded[i].rows) {
                    const int stored = addRecord(std::move(values), Inserted);
                    d->record(stored, Change::Kind::Insert,
                              PackedRow::pack(d->layout, empty.data(), nullptr, d->scratch));
                    d->setOrdinal(stored);
                    storedOfOrdinal.push_back(stored);
                    d->insertNatural(at + offset++, stored);
                }
                break;
            }
            case JournalStep::Kind::Edit: {
                const int row = rowOf(step.row, step.seen, &decoded[i].seen);
                d->record(row, Change::Kind::Edit, d->replaceValues(row, std::move(decoded[i].rows.front())));
                break;
            }
            case JournalStep::Kind::Delete: {
                const int row = rowOf(step.row, step.seen, &decoded[i].seen);
                d->setFlag(row, Deleted, true);
                d->record(row, Change::Kind::Delete, {});
                break;
            }
            case JournalStep::Kind::Undo: {
                const Change::Kind kind = d->undo.back().kind;
                const int row = d->revertLast();
                if (kind == Change::Kind::Insert && d->rows[std::size_t(row)].undoRefs == 0) {
                    d->eraseNatural(row);
                    d->kill(row);
                }
                break;
            }
            }
            if (d->journaling())
                d->journalBatch.steps.push_back(std::move(step));
        }
    });
    d->flushJournal();
}

WorkingCopy::Batch::Batch(WorkingCopy& copy) : m_copy(copy)
{
    ++m_copy.d->batchDepth;
}

WorkingCopy::Batch::~Batch()
{
    if (--m_copy.d->batchDepth == 0)
        m_copy.d->flushJournal();
}

std::size_t WorkingCopy::memoryUsage() const
{
    // Allocator bookkeeping is counted at 16 bytes a block, as glibc spends it.
    constexpr std::size_t blockOverhead = 16;
    const auto blockSize = [](const PackedRow& row) { return row.isEmpty() ? 0 : row.byteSize() + blockOverhead; };
    std::size_t total = d->rows.capacity() * sizeof(RowRecord) + d->natural.capacity() * sizeof(int) +
                        d->visible.capacity() * sizeof(int) + d->keys.capacity() * sizeof(TextOrder::Key) +
                        d->undo.capacity() * sizeof(UndoEntry) +
                        d->changedRows.capacity() * sizeof(std::pair<int, std::uint32_t>);
    for (const RowRecord& rec : d->rows)
        total += blockSize(rec.current) + blockSize(rec.original);
    for (const UndoEntry& entry : d->undo)
        total += blockSize(entry.previous);
    // A sort key: its shared block and the collation bytes, about as long as the text.
    if (d->sortsByText()) {
        for (const RowRecord& rec : d->rows)
            total += rec.current.utf8(d->layout, d->sortField).size() + 3 * blockOverhead + 24;
    }
    return total;
}

} // namespace dataset
