/*
 * Reads rows of one engine table into packets or row callbacks, and writes a change log back to it
 * in one transaction. Reading selects rows through a range set on the table, converts cells to
 * values and, where details are declared, reads the matching detail rows for each delivered row.
 * Writing maps log fields to columns by name, then walks the changes in log order: a row that no
 * longer matches is kept as a conflict and the walk goes on, while an engine error stops it.
 * Either outcome rolls back and is put into words; otherwise the companion runs and the commit
 * follows.
 */
#include "platform/dataset/tableprovider.h"

#include "platform/engine/error.h"
#include "platform/engine/table.h"

#include <QHash>
#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// Clears a range the provider set on a table, also when reading throws.
class RangeGuard
{
public:
    explicit RangeGuard(engine::Table& table) : m_table(table) {}
    ~RangeGuard() { m_table.clearRange(); }
    RangeGuard(const RangeGuard&) = delete;
    RangeGuard& operator=(const RangeGuard&) = delete;

private:
    engine::Table& m_table;
};

// Register columns repeat their values (types, parameters, accuracy classes copied from the
// reference lists): one QString per recent distinct text, shared by the rows that hold it,
// saves a conversion and an allocation per cell. Columns that hardly repeat turn it off.
class TextCache
{
public:
    // The hash picks one slot, the full bytes decide whether it is a hit, and a miss overwrites
    // what the slot held. Two texts that share a slot evict each other but are not confused.
    QString text(QByteArrayView utf8)
    {
        if (!m_enabled)
            return QString::fromUtf8(utf8);
        if (m_slots.empty())
            m_slots.resize(slotCount);
        Slot& slot = m_slots[qHash(utf8) & (slotCount - 1)];
        ++m_lookups;
        if (QByteArrayView(slot.utf8) == utf8) {
            ++m_hits;
            return slot.text;
        }
        // Judged on each miss from the 1024th lookup on: at that point 255 hits give 1020 < 1024
        // and turn the cache off for good, while 256 hits keep it.
        if (m_lookups >= trial && m_hits * 4 < m_lookups) {
            m_enabled = false;
            // slot refers into m_slots and dangles from here on, so the text is converted from
            // utf8 itself.
            m_slots = {};
            return QString::fromUtf8(utf8);
        }
        slot.utf8.resize(utf8.size());
        std::memcpy(slot.utf8.data(), utf8.data(), std::size_t(utf8.size()));
        slot.text = QString::fromUtf8(utf8);
        return slot.text;
    }

private:
    // Must stay a power of two: the index is taken with the mask slotCount - 1.
    static constexpr std::size_t slotCount = 512;
    static constexpr int trial = 1024;
    struct Slot
    {
        QByteArray utf8;
        QString text;
    };
    std::vector<Slot> m_slots;
    int m_lookups = 0;
    int m_hits = 0;
    bool m_enabled = true;
};

// Typed rows of what the table selects, at most count of them (-1: all).
std::vector<std::vector<QVariant>> readRows(const engine::Table& table, int count, std::size_t width)
{
    const auto& columns = table.schema().fields;
    // One cache per column, so a column of mostly distinct texts turns off its own cache and no
    // other.
    std::vector<TextCache> caches(columns.size());
    std::vector<std::vector<QVariant>> rows;
    engine::Reader reader = table.read();
    // The limit is tested before next(), so no row past it is read.
    while ((count < 0 || rows.size() < std::size_t(count)) && reader.next()) {
        // width may exceed the number of columns: the cells after them, which stand for Dataset
        // fields, stay invalid.
        std::vector<QVariant> row(width);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].type != engine::FieldType::Char) {
                row[i] = reader.value(int(i));
                continue;
            }
            const QByteArrayView utf8 = reader.utf8(int(i)); // empty for null and for blanks
            if (!utf8.isEmpty())
                row[i] = QVariant(caches[i].text(utf8));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The values of a change as the log holds them, copied only to be changed.
class LogRow
{
public:
    explicit LogRow(const std::vector<QVariant>& values) : m_row(&values) {}
    // A member-wise copy could leave m_row pointing at the other object's m_copy.
    LogRow(const LogRow&) = delete;
    LogRow& operator=(const LogRow&) = delete;

    const std::vector<QVariant>& get() const { return *m_row; }
    // The first call copies the log's values and makes get() return the copy from then on; later
    // calls go on changing that same copy. The log itself stays as it was.
    std::vector<QVariant>& edit()
    {
        if (m_row != &m_copy) {
            m_copy = *m_row;
            m_row = &m_copy;
        }
        return m_copy;
    }

private:
    std::vector<QVariant> m_copy;
    const std::vector<QVariant>* m_row;
};

QString cellText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return u"пусто"_s;
    return v.toString();
}

// Whether two values of a column are the same as the engine's matching sees them: text without
// trailing blanks, empty text as null.
QVariant matchedForm(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() != QMetaType::QString)
        return v;
    // "ab  " becomes "ab", and "   " becomes an invalid value, equal to null. Leading blanks
    // count.
    QString text = v.toString();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    if (end == 0)
        return {};
    text.truncate(end);
    return text;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return matchedForm(a) == matchedForm(b);
}

// Names the fields an edit changed here, for the conflict text. Indexing before and after by log
// field is sound because applyUpdates calls this only for a change it has found complete.
QStringList changedFields(const ChangeLog& log, const Change& change)
{
    QStringList names;
    if (change.kind != Change::Kind::Edit)
        return names;
    for (std::size_t f = 0; f < log.fields.size(); ++f) {
        if (log.fields[f].kind != FieldDef::Kind::Dataset && !sameValue(change.before[f], change.after[f]))
            names.append(log.fields[f].name);
    }
    return names;
}

const char16_t* refusedVerb(Change::Kind kind)
{
    return kind == Change::Kind::Insert ? u"не добавлена" : kind == Change::Kind::Edit ? u"не изменена" : u"не удалена";
}

// All three texts are substituted in one pass, so a "%1" inside a caption or an engine message is
// left as it is.
QString refusalLine(const QString& caption, Change::Kind kind, const QString& why)
{
    return u"%1 %2: %3"_s.arg(caption, QString::fromUtf16(refusedVerb(kind)), why);
}

// With A changed here and B elsewhere the line ends "Изменено здесь: A; на другом рабочем месте:
// B"; with only B it ends "Изменено на другом рабочем месте: B". When describeStored() could not
// look the row up, the general wording and the fields changed here are what remains.
QString conflictLine(const Conflict& conflict, Change::Kind kind)
{
    QString line = refusalLine(conflict.row, kind, u"её удалили или изменили на другом рабочем месте"_s);
    if (conflict.deletedElsewhere)
        return line + u". На другом рабочем месте она удалена"_s;
    if (!conflict.changedHere.isEmpty())
        line += u". Изменено здесь: %1"_s.arg(conflict.changedHere.join(u", "_s));
    if (!conflict.changedElsewhere.isEmpty())
        line += u"%1 на другом рабочем месте: %2"_s.arg(conflict.changedHere.isEmpty() ? u". Изменено"_s : u";"_s,
                                                        conflict.changedElsewhere.join(u", "_s));
    return line;
}

} // namespace

// Keeps a reference, so the table must outlive the provider.
TableProvider::TableProvider(engine::Table& table) : m_table(table)
{
    for (const engine::Field& f : table.schema().fields) {
        if (f.type == engine::FieldType::AutoInc)
            m_captionFields.append(f.name);
    }
}

// Declaring a name again changes its column but keeps its place in m_params, and that place
// decides which parameter selectRange() prefers.
void TableProvider::setParamField(const QString& paramName, const QString& fieldName)
{
    const int field = m_table.requireField(fieldName);
    for (Param& p : m_params) {
        if (p.name == paramName) {
            p.field = field;
            return;
        }
    }
    m_params.push_back({paramName, field});
}

// Keeps a pointer to detail, which must outlive the provider. The columns are resolved to indexes
// here, so a wrong name fails now and not at the first read.
void TableProvider::addDetail(const QString& detailFieldName, engine::Table& detail, const QString& masterField,
                              const QString& detailField)
{
    m_details.push_back(
        {detailFieldName, &detail, m_table.requireField(masterField), detail.requireField(detailField)});
}

void TableProvider::setRowCaptionFields(QStringList fieldNames)
{
    m_captionFields = std::move(fieldNames);
}

// The fields come in column order, so a column's index is also its cell's index in a delivered
// row; getRecords() relies on this when it looks up masterField.
Fields TableProvider::tableFields(const engine::Table& table) const
{
    Fields fields;
    // Room for the Dataset fields that getRecords() appends after the columns of the main table.
    fields.reserve(table.schema().fields.size() + (&table == &m_table ? m_details.size() : 0));
    for (const engine::Field& f : table.schema().fields) {
        FieldDef def;
        def.name = f.name;
        def.type = f.type;
        def.size = f.type == engine::FieldType::Char ? f.size : 0;
        def.readOnly = f.type == engine::FieldType::AutoInc;
        fields.push_back(std::move(def));
    }
    return fields;
}

// Delivers the columns first, then one Dataset field per detail. packet.details runs parallel to
// packet.rows, and each entry holds one packet per detail in the order they were added. A count of
// 0 gives the field list alone; count limits the main rows, not the nested ones.
DataPacket TableProvider::getRecords(int count, const QVariantMap& params)
{
    DataPacket packet;
    packet.fields = tableFields(m_table);
    for (const Detail& d : m_details) {
        FieldDef def;
        def.name = d.fieldName;
        def.kind = FieldDef::Kind::Dataset;
        def.readOnly = true;
        packet.fields.push_back(std::move(def));
    }
    if (count == 0)
        return packet;

    // Made before the range is set, so a throw from selectRange() clears it as well.
    RangeGuard guard(m_table);
    selectRange(params);
    packet.rows = readRows(m_table, count, packet.fields.size());
    if (m_details.empty())
        return packet;

    packet.details.reserve(packet.rows.size());
    // The main rows are all in memory by now. Each detail table is read once per row: 100 rows
    // with 2 details make 200 reads.
    for (auto& row : packet.rows) {
        std::vector<DataPacket> nested;
        nested.reserve(m_details.size());
        for (const Detail& d : m_details) {
            RangeGuard detailGuard(*d.table);
            d.table->setRange(d.table->schema().fields[std::size_t(d.detailField)].name,
                              row[std::size_t(d.masterField)]);
            DataPacket detail;
            detail.fields = tableFields(*d.table);
            detail.rows = readRows(*d.table, -1, detail.fields.size());
            nested.push_back(std::move(detail));
        }
        packet.details.push_back(std::move(nested));
    }
    return packet;
}

// The order of declaration decides, not the order in params: with A declared before B and both
// given, only A restricts the rows. A parameter given with a null value still counts as given.
void TableProvider::selectRange(const QVariantMap& params)
{
    m_table.clearRange();
    // The table takes one range: the first declared parameter that the caller gave.
    for (const Param& p : m_params) {
        const auto it = params.constFind(p.name);
        if (it != params.constEnd()) {
            m_table.setRange(m_table.schema().fields[std::size_t(p.field)].name, it.value());
            break;
        }
    }
}

// Returns false before either callback runs when there are details, so the caller can turn to
// getRecords() with nothing half delivered. Otherwise the fields are handed over once, ahead of
// the first row.
bool TableProvider::readRecords(const QVariantMap& params, const std::function<void(const Fields&)>& fieldsRead,
                                const std::function<void(const engine::Reader&)>& rowRead)
{
    if (!m_details.empty())
        return false; // nested rows travel in the packet
    fieldsRead(tableFields(m_table));
    RangeGuard guard(m_table);
    selectRange(params);
    engine::Reader reader = m_table.read();
    // The same reader moves on after each call, so rowRead must take what it needs before it
    // returns.
    while (reader.next())
        rowRead(reader);
    return true;
}

// An insert is named by its new values, other changes by the values as read, which the user would
// recognise. Null fields are left out, so a new row without its N is plain "Запись".
QString TableProvider::rowCaption(const ChangeLog& log, const std::vector<int>& columnOfField,
                                  const Change& change) const
{
    const auto& values = change.kind == Change::Kind::Insert ? change.after : change.before;
    QStringList parts;
    for (const QString& name : m_captionFields) {
        const int f = fieldIndex(log.fields, name);
        // The size test matters: an incomplete change is refused too, and its caption is built
        // from whatever values it has.
        if (f < 0 || columnOfField[std::size_t(f)] < 0 || std::size_t(f) >= values.size())
            continue;
        const QVariant& v = values[std::size_t(f)];
        if (v.isValid() && !v.isNull())
            parts.append(u"%1 = %2"_s.arg(log.fields[std::size_t(f)].name, cellText(v)));
    }
    return parts.isEmpty() ? u"Запись"_s : u"Запись (%1)"_s.arg(parts.join(u", "_s));
}

// Reads the table once and finds the conflicts by key in a hash, instead of searching once per
// conflict. byKey points into conflicts, so the vector must not grow or move meanwhile.
void TableProvider::describeStored(std::vector<Conflict>& conflicts, const ChangeLog& log,
                                   const std::vector<int>& fieldOfColumn, int keyField) const
{
    if (keyField < 0 || conflicts.empty())
        return;
    const int keyColumn = int(std::find(fieldOfColumn.begin(), fieldOfColumn.end(), keyField) - fieldOfColumn.begin());
    QHash<qint64, Conflict*> byKey;
    for (Conflict& c : conflicts) {
        const QVariant& key = log.changes[std::size_t(c.change)].before[std::size_t(keyField)];
        if (key.isValid() && !key.isNull()) {
            // Assumed deleted until the scan below meets the key. A conflict without a key keeps
            // false, since nothing can be said of it.
            c.deletedElsewhere = true;
            byKey.insert(key.toLongLong(), &c);
        }
    }
    if (byKey.isEmpty())
        return;
    // A table object of its own: the provider's may carry a range someone else set.
    engine::Table stored(m_table.database(), m_table.name());
    engine::Reader reader = stored.read();
    while (reader.next()) {
        Conflict* conflict = byKey.value(reader.integer(keyColumn));
        if (!conflict)
            continue;
        conflict->deletedElsewhere = false;
        const std::vector<QVariant>& before = log.changes[std::size_t(conflict->change)].before;
        // Sized and ordered as the log's fields; Dataset fields have no column and stay invalid.
        conflict->stored.assign(log.fields.size(), QVariant());
        for (std::size_t c = 0; c < fieldOfColumn.size(); ++c) {
            const int f = fieldOfColumn[c];
            conflict->stored[std::size_t(f)] = reader.value(int(c));
            if (!sameValue(before[std::size_t(f)], conflict->stored[std::size_t(f)]))
                conflict->changedElsewhere.append(log.fields[std::size_t(f)].name);
        }
    }
}

ApplyResult TableProvider::applyUpdates(const ChangeLog& log, int maxErrors)
{
    return applyUpdates(log, maxErrors, {});
}

// The checks up to begin() throw with nothing written, and they precede the test for an empty log,
// so a read-only provider refuses even that. Afterwards a conflict or engine error met in a change
// is returned in the result, while a throw from the companion or the commit is passed on.
ApplyResult TableProvider::applyUpdates(const ChangeLog& log, int maxErrors, const Companion& companion)
{
    const QString tableName = m_table.name();
    if (m_readOnly)
        throw engine::Error(u"Изменение таблицы \"%1\" через этот поставщик данных запрещено"_s.arg(tableName));
    if (maxErrors != 0)
        throw engine::Error(
            u"Изменения таблицы \"%1\" сохраняются только целиком, без допуска ошибок"_s.arg(tableName));
    ApplyResult result;
    if (log.isEmpty())
        return result;

    // Two maps, one each way. For table columns A, B, C and log fields C, A, B, columnOfField is
    // {2, 0, 1} and fieldOfColumn is {1, 2, 0}. Dataset fields keep -1 in the first; the second
    // has no -1 left after the checks.
    const auto& columns = m_table.schema().fields;
    std::vector<int> columnOfField(log.fields.size(), -1);
    std::vector<int> fieldOfColumn(columns.size(), -1);
    for (std::size_t i = 0; i < log.fields.size(); ++i) {
        if (log.fields[i].kind == FieldDef::Kind::Dataset)
            continue;
        const int c = m_table.fieldIndex(log.fields[i].name);
        if (c < 0)
            throw engine::Error(u"В таблице \"%1\" нет поля \"%2\""_s.arg(tableName, log.fields[i].name));
        columnOfField[i] = c;
        fieldOfColumn[std::size_t(c)] = int(i);
    }
    int autoIncColumn = -1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (fieldOfColumn[c] < 0)
            throw engine::Error(u"В изменениях таблицы \"%1\" нет поля \"%2\""_s.arg(tableName, columns[c].name));
        if (columns[c].type == engine::FieldType::AutoInc && autoIncColumn < 0)
            autoIncColumn = int(c);
    }

    // Rows stay in the log's order; the table maps its columns to them.
    const int keyField = autoIncColumn < 0 ? -1 : fieldOfColumn[std::size_t(autoIncColumn)];
    auto isNull = [](const QVariant& v) { return !v.isValid() || v.isNull(); };
    // Rows inserted by this log, as last written: a later change of such a row knows no N yet.
    std::vector<std::pair<std::vector<QVariant>, qint64>> inserted;
    // Finds the inserted row whose values, key aside, equal before, newest first, and fills in its
    // N. Insert (null, "a") gets 7; an edit from (null, "a") to (null, "b") is then resolved to 7
    // and the entry becomes (7, "b"), so a later deletion of (null, "b") finds 7 too. The returned
    // pointer holds only until inserted grows.
    auto resolveInserted = [&](std::vector<QVariant>& before) -> std::vector<QVariant>* {
        for (auto it = inserted.rbegin(); it != inserted.rend(); ++it) {
            const std::vector<QVariant>& candidate = it->first;
            const bool same = std::all_of(fieldOfColumn.begin(), fieldOfColumn.end(), [&](int f) {
                return f == keyField || candidate[std::size_t(f)] == before[std::size_t(f)];
            });
            if (same) {
                before[std::size_t(keyField)] = QVariant(it->second);
                return &it->first;
            }
        }
        return nullptr;
    };

    engine::Database db = m_table.database();
    db.begin();
    // A row changed elsewhere does not end the walk: the rest is tried too, so that one refusal
    // names every such row. Any other refusal ends it.
    std::vector<Conflict> conflicts;
    int refused = -1;
    QString refusal;
    for (std::size_t i = 0; i < log.changes.size(); ++i) {
        const Change& change = log.changes[i];
        QString why;
        bool notFound = false;
        try {
            // An insert needs only after, a deletion only before, an edit both. The indexing below
            // depends on it.
            const bool complete = (change.kind == Change::Kind::Insert || change.before.size() == log.fields.size()) &&
                                  (change.kind == Change::Kind::Delete || change.after.size() == log.fields.size());
            if (!complete) {
                why = u"изменение не содержит всех полей записи"_s;
            } else if (change.kind == Change::Kind::Insert) {
                // insert() takes the row in column order, unlike the matching calls below, which
                // get the log's order and fieldOfColumn.
                engine::Table::Row row(columns.size());
                for (std::size_t c = 0; c < columns.size(); ++c)
                    row[c] = change.after[std::size_t(fieldOfColumn[c])];
                const qint64 id = m_table.insert(std::move(row));
                std::vector<QVariant> written = change.after;
                if (keyField >= 0)
                    written[std::size_t(keyField)] = QVariant(id);
                inserted.emplace_back(std::move(written), id);
                result.assignedIds.emplace_back(int(i), id);
            } else {
                LogRow before(change.before);
                const bool keyUnknown = keyField >= 0 && isNull(before.get()[std::size_t(keyField)]);
                std::vector<QVariant>* insertedRow = keyUnknown ? resolveInserted(before.edit()) : nullptr;
                if (change.kind == Change::Kind::Edit) {
                    LogRow after(change.after);
                    // An edit without a key takes the one from before, including an N just
                    // resolved, so the update does not write null over it.
                    if (keyField >= 0 && isNull(after.get()[std::size_t(keyField)]))
                        after.edit()[std::size_t(keyField)] = before.get()[std::size_t(keyField)];
                    if (!m_table.updateMatching(before.get(), after.get(), fieldOfColumn))
                        notFound = true;
                    else if (insertedRow)
                        *insertedRow = std::move(after.edit());
                } else if (!m_table.removeMatching(before.get(), fieldOfColumn)) {
                    notFound = true;
                }
            }
        } catch (const engine::Error& e) {
            why = e.message();
        }
        if (notFound) {
            conflicts.push_back(
                {int(i), rowCaption(log, columnOfField, change), changedFields(log, change), {}, false, {}});
            continue;
        }
        if (why.isEmpty())
            continue;
        refused = int(i);
        refusal = refusalLine(rowCaption(log, columnOfField, change), change.kind, why);
        break;
    }
    if (refused >= 0 || !conflicts.empty()) {
        // Rolled back before the comparison, so that describeStored() does not see what this log
        // had written.
        db.rollback();
        describeStored(conflicts, log, fieldOfColumn, rowKeyField(log.fields));
        QStringList lines;
        for (const Conflict& c : conflicts)
            lines.append(conflictLine(c, log.changes[std::size_t(c.change)].kind));
        if (refused >= 0)
            lines.append(refusal);
        result.ok = false;
        // The first conflict always precedes the refusal, which ended the walk: conflicts at 2 and
        // 5 with a refusal at 7 give 2.
        result.refusedChange = conflicts.empty() ? refused : conflicts.front().change;
        result.reason = lines.join(u'\n');
        result.conflicts = std::move(conflicts);
        // These numbers belonged to rows that the rollback took away.
        result.assignedIds.clear();
        return result;
    }
    // Set before the companion runs, because it is given this result.
    result.appliedCount = int(log.changes.size());
    try {
        if (companion)
            companion(result);
        db.commit();
    } catch (...) {
        // A failed commit may have ended the transaction already, so it is rolled back only while
        // still open.
        if (db.inTransaction())
            db.rollback();
        throw;
    }
    return result;
}

} // namespace dataset
