/*
 * Keeps the record of who changed which rows, and reads it back. recordChanges goes over a change
 * log twice: the first pass finds the fields each edit changed and the edits that only renumber,
 * the second builds the JSON of each entry in one reused FieldsJson and hands it to EntryWriter,
 * which inserts rows in batches. rowHistory and wholeHistory share readEntries, which parses that
 * JSON into fields and sorts the entries. ensureChangeHistory adds the table these functions work
 * on where a database lacks it.
 */
#include "workstation/session/changehistory.h"

#include "data-model/changehistory.h"
#include "platform/engine/table.h"
#include "platform/errors/usererror.h"
#include "workstation/session/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <span>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

namespace {

using datamodel::HistoryColumn;

// A value's type as the variant keeps it: QVariant's own questions are calls into the library,
// and a save compares every field of every edit.
QMetaType typeOf(const QVariant& value)
{
    // A variant without a value gives the default QMetaType, which the callers compare against.
    return value.data_ptr().type();
}

bool isText(const QVariant& value)
{
    // A true answer is what makes it valid to cast constData() to a QString in value() and
    // isEmptyValue().
    return typeOf(value) == QMetaType::fromType<QString>();
}

// Values are kept in the forms the engine reads back into their columns; null for none.
QString storedText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    case QMetaType::Bool:
        return value.toBool() ? u"1"_s : u"0"_s;
    default:
        return value.toString(); // the engine keeps empty text as no value
    }
}

// JSON written by hand: an import writes an entry per row, and a document per entry would
// cost more than the row itself.
class FieldsJson
{
public:
    void add(const QString& field, const QVariant& before, const QVariant& after)
    {
        // Built once, on the first call. member() works on a FieldsJson of its own and does not
        // come back to add(), so the initialisation cannot re-enter itself.
        static const QString keys[] = {member(datamodel::fieldKey(), true), member(datamodel::beforeKey(), false),
                                       member(datamodel::afterKey(), false)};
        open(keys[0]);
        string(field);
        m_text += keys[1];
        value(before);
        m_text += keys[2];
        value(after);
        m_text += u'}';
    }
    void addCount(const QString& field, qint64 count)
    {
        static const QString keys[] = {member(datamodel::fieldKey(), true), member(datamodel::countKey(), false)};
        open(keys[0]);
        string(field);
        m_text += keys[1];
        m_text += QString::number(count);
        m_text += u'}';
    }
    bool isEmpty() const { return m_text.isEmpty(); }
    // The array; the text's buffer is kept for the next entry's.
    QString take()
    {
        m_text += u']';
        // A deep copy, made from the raw characters. A plain copy would share the buffer with
        // m_text, and the next entry would have to allocate again instead of reusing it.
        QString array(m_text.constData(), m_text.size());
        m_text.truncate(0);
        return array;
    }

private:
    // "name": as it opens an object (first) or follows a value.
    static QString member(const QString& name, bool first)
    {
        // For a name n the result is {"n": when first, and ,"n": otherwise.
        FieldsJson json;
        json.string(name);
        return (first ? u"{"_s : u","_s) + json.m_text + u':';
    }
    void open(const QString& firstKey)
    {
        // Empty text means this is the entry's first field, which starts the array; later fields
        // follow a comma.
        m_text += m_text.isEmpty() ? u'[' : u',';
        m_text += firstKey;
    }
    void value(const QVariant& v)
    {
        // Whatever its type, a value is written as a JSON string or null: the number 5 becomes
        // "5". Empty text and a missing value both become null and cannot be told apart when read
        // back.
        if (isText(v)) {
            const QString& text = *static_cast<const QString*>(v.constData());
            if (text.isEmpty())
                m_text += u"null"_s;
            else
                string(text);
            return;
        }
        const QString text = storedText(v);
        if (text.isEmpty())
            m_text += u"null"_s;
        else
            string(text);
    }
    void string(const QString& text)
    {
        m_text += u'"';
        // Runs without a character to escape are appended whole.
        qsizetype run = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != u'"' && c != u'\\' && c.unicode() >= 0x20)
                continue;
            // For a"b the quote at index 1 first flushes the run a, then goes out with a
            // backslash, and the run restarts at index 2, leaving b to the append after the loop.
            m_text += QStringView(text).sliced(run, i - run);
            if (c.unicode() < 0x20) {
                m_text += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
            } else {
                m_text += u'\\';
                m_text += c;
            }
            run = i + 1;
        }
        // The tail after the last escaped character, or the whole text when nothing needed
        // escaping.
        m_text += QStringView(text).sliced(run);
        m_text += u'"';
    }

    QString m_text;
};

// Nested datasets are left out of the history, both when comparing edits and when listing inserted
// or deleted rows.
bool isData(const dataset::FieldDef& field)
{
    return field.kind != dataset::FieldDef::Kind::Dataset;
}

// Empty text counts as no value, in line with the null it is stored as.
bool isEmptyValue(const QVariant& value)
{
    if (isText(value))
        return static_cast<const QString*>(value.constData())->isEmpty();
    return typeOf(value) == QMetaType() || value.isNull();
}

// Whether an edit changed a field, as its stored text tells. Most fields of an edit hold equal
// values, and values of one type compare without making their text; a date-time's text is to
// the second.
bool changedValue(const QVariant& before, const QVariant& after)
{
    const QMetaType type = typeOf(before);
    if (type == typeOf(after)) {
        if (type == QMetaType())
            return false;
        if (type == QMetaType::fromType<QString>())
            return *static_cast<const QString*>(before.constData()) != *static_cast<const QString*>(after.constData());
    }
    const bool emptyBefore = isEmptyValue(before);
    const bool emptyAfter = isEmptyValue(after);
    if (emptyBefore && emptyAfter)
        return false;
    // The cheap comparison needs two values of one type. Date-times are kept out of it because
    // they could differ by milliseconds that the stored text drops.
    if (!emptyBefore && !emptyAfter && type == typeOf(after) && type != QMetaType::fromType<QDateTime>())
        return !(before == after);
    // Reached by date-times, by values of different types and where just one side is empty. An
    // integer 5 against the text "5" is thus no change, while a value against nothing is one.
    return storedText(before) != storedText(after);
}

// Appends to changed the fields an edit changes, by index into the log's fields.
void addChangedFields(const dataset::ChangeLog& log, const dataset::Change& change, std::vector<std::size_t>& changed)
{
    // The before and after values are indexed like log.fields, so one index serves all three.
    for (std::size_t f = 0; f < log.fields.size(); ++f) {
        if (isData(log.fields[f]) && changedValue(change.before[f], change.after[f]))
            changed.push_back(f);
    }
}

// Entries are held and written many to a statement: an import writes one per row.
class EntryWriter
{
public:
    EntryWriter(engine::Table& history, const QString& table, const Author& author)
        : m_history(history), m_entry(datamodel::historyTable().fields.size())
    {
        // One time, cut to the whole second, serves all entries of this writer. Time cannot order
        // them, and the entry number, which is left unset here, is what readEntries sorts by.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_entry[std::size_t(HistoryColumn::Time)] = now.addMSecs(-now.time().msec());
        m_entry[std::size_t(HistoryColumn::User)] = author.user;
        m_entry[std::size_t(HistoryColumn::Machine)] = author.machine;
        m_entry[std::size_t(HistoryColumn::Table)] = table;
    }

    void write(const QVariant& key, const QString& action, FieldsJson& fields)
    {
        QString json = fields.take();
        // An entry too long for its column is refused rather than cut, since a cut array would not
        // parse when read back. The exception leaves the entry unwritten.
        if (json.size() > m_width)
            throw session::Error(u"Изменение записи таблицы \"%1\" слишком велико для истории изменений"_s.arg(
                m_entry[std::size_t(HistoryColumn::Table)].toString()));
        // The batch grows only until it has kBatch rows; after a flush its rows are reused. The
        // 257th entry overwrites row 0, which works because the shared columns stay the same and
        // the other three are set anew below.
        if (m_held == m_batch.size())
            m_batch.push_back(m_entry);
        engine::Table::Row& row = m_batch[m_held++];
        row[std::size_t(HistoryColumn::Key)] = key.toString();
        row[std::size_t(HistoryColumn::Action)] = action;
        row[std::size_t(HistoryColumn::Fields)] = std::move(json);
        if (m_held == kBatch)
            flush();
    }

    // Writes the entries still held.
    void flush()
    {
        // Only the first m_held rows are current; those after them may be left from an earlier
        // batch. The span is empty when nothing is held.
        m_history.insertRows(std::span(m_batch).first(m_held));
        m_held = 0;
    }

private:
    static constexpr std::size_t kBatch = 256;
    engine::Table& m_history;
    engine::Table::Row m_entry; // the columns every entry of the change shares
    std::vector<engine::Table::Row> m_batch;
    std::size_t m_held = 0;
    const int m_width = datamodel::historyTable().fields[std::size_t(HistoryColumn::Fields)].size;
};

std::vector<HistoryEntry> readEntries(const engine::Database& database, const QString& table, const QString& key)
{
    // An empty table name asks for the whole history: neither the key range nor the table check
    // below then applies.
    engine::Table history(database, datamodel::historyTableName(), table.isEmpty() ? QString() : u"a"_s);
    // The index leads with the key: the few entries of the same key in other tables are passed by.
    if (!table.isEmpty())
        history.setRange(datamodel::historyColumn(HistoryColumn::Key), key);
    std::vector<HistoryEntry> entries;
    const auto col = [](HistoryColumn c) { return int(c); };
    engine::Reader reader = history.read();
    while (reader.next()) {
        if (!table.isEmpty() && QString::fromUtf8(reader.utf8(col(HistoryColumn::Table))) != table)
            continue;
        HistoryEntry entry;
        entry.entry = reader.integer(col(HistoryColumn::Entry));
        const QDateTime stored = reader.value(col(HistoryColumn::Time)).toDateTime();
        // The stored date and time were written in UTC, so they are labelled as UTC here, not
        // converted.
        entry.time = QDateTime(stored.date(), stored.time(), Qt::UTC);
        entry.user = QString::fromUtf8(reader.utf8(col(HistoryColumn::User)));
        entry.machine = QString::fromUtf8(reader.utf8(col(HistoryColumn::Machine)));
        entry.table = QString::fromUtf8(reader.utf8(col(HistoryColumn::Table)));
        entry.key = QString::fromUtf8(reader.utf8(col(HistoryColumn::Key)));
        entry.action = QString::fromUtf8(reader.utf8(col(HistoryColumn::Action)));
        // Text that does not parse gives an empty array, and the entry is still listed, without
        // fields.
        const QJsonArray fields =
            QJsonDocument::fromJson(reader.utf8(col(HistoryColumn::Fields)).toByteArray()).array();
        for (const QJsonValue& v : fields) {
            const QJsonObject o = v.toObject();
            HistoryField field;
            field.field = o.value(datamodel::fieldKey()).toString();
            field.before = o.value(datamodel::beforeKey()).toVariant();
            field.after = o.value(datamodel::afterKey()).toVariant();
            // A missing count reads as -1, which tells an ordinary field change from a
            // renumbering.
            field.count = o.value(datamodel::countKey()).toInt(-1);
            entry.fields.push_back(std::move(field));
        }
        entries.push_back(std::move(entry));
    }
    // Rows arrive in the order of the read, so the newest-first order is made here from the entry
    // numbers.
    std::sort(entries.begin(), entries.end(),
              [](const HistoryEntry& a, const HistoryEntry& b) { return a.entry > b.entry; });
    return entries;
}

} // namespace

void ensureChangeHistory(const engine::Database& database)
{
    // The usual case ends here, without opening a transaction.
    if (database.hasTable(datamodel::historyTableName()))
        return;
    const auto refused = [&](const QString& why) {
        return session::Error(
            u"В базе данных \"%1\" нет истории изменений, а добавить её нельзя: %2"_s.arg(database.fileName(), why));
    };
    if (const QString readOnly = database.readOnlyReason(); !readOnly.isEmpty())
        throw refused(readOnly);
    engine::Database writable = database;
    try {
        writable.transaction([&] {
            // Another workstation may have added it since the look above.
            if (!writable.hasTable(datamodel::historyTableName()))
                writable.createTable(datamodel::historyTable());
        });
    } catch (const UserError& e) {
        // The engine's reason is wrapped in a message that names the database file.
        throw refused(e.message());
    }
}

void recordChanges(engine::Table& history, const RecordedTable& table, const dataset::ChangeLog& log,
                   const dataset::ApplyResult& applied, const Author& author)
{
    EntryWriter writer(history, table.name, author);
    // A negative index, as for a table without a number column, turns the search for renumbering
    // edits off.
    const int numberField = table.numberColumn.isEmpty() ? -1 : dataset::fieldIndex(log.fields, table.numberColumn);
    const int keyIndex = dataset::fieldIndex(log.fields, table.keyColumn);
    if (keyIndex < 0)
        throw session::Error(u"В изменениях таблицы \"%1\" нет поля \"%2\""_s.arg(table.name, table.keyColumn));
    const auto keyField = std::size_t(keyIndex);
    std::vector<std::size_t> numberOnly;
    // The changed fields of change i are changed[changedFrom[i]] up to changed[changedFrom[i + 1]].
    std::vector<std::size_t> changed;
    // One element more than there are changes, starting at 0, so that the last change has an end
    // as well. An edit of two fields, an insert and an edit of one field give 0, 2, 2, 3; the
    // insert's range is empty.
    std::vector<std::size_t> changedFrom(log.changes.size() + 1);
    for (std::size_t i = 0; i < log.changes.size(); ++i) {
        const dataset::Change& change = log.changes[i];
        if (change.kind == dataset::Change::Kind::Edit) {
            addChangedFields(log, change, changed);
            // True when this edit added exactly one field to changed and that field is the number
            // column.
            if (numberField >= 0 && changed.size() == changedFrom[i] + 1 && changed.back() == std::size_t(numberField))
                numberOnly.push_back(i);
        }
        changedFrom[i + 1] = changed.size();
    }
    // A single such edit stays an ordinary entry with its before and after values; from two on,
    // only their count is kept.
    const bool renumbering = numberOnly.size() >= 2;
    FieldsJson fields;
    if (renumbering) {
        fields.addCount(log.fields[std::size_t(numberField)].name, qint64(numberOnly.size()));
        // Written with a null key, as the entry stands for many rows and not for one.
        writer.write({}, datamodel::renumberAction(), fields);
    }
    std::size_t nextNumberOnly = 0;
    std::size_t nextAssigned = 0;
    for (std::size_t i = 0; i < log.changes.size(); ++i) {
        // numberOnly is in ascending order, so a single cursor finds the edits already covered by
        // the renumbering entry.
        if (renumbering && nextNumberOnly < numberOnly.size() && numberOnly[nextNumberOnly] == i) {
            ++nextNumberOnly;
            continue;
        }
        const dataset::Change& change = log.changes[i];
        if (change.kind == dataset::Change::Kind::Edit) {
            for (std::size_t c = changedFrom[i]; c < changedFrom[i + 1]; ++c)
                fields.add(log.fields[changed[c]].name, change.before[changed[c]], change.after[changed[c]]);
            // An edit that changed nothing leaves no entry. Otherwise the entry is filed under the
            // key the row had before, so an edit of the key itself shows the new one only among
            // the fields.
            if (!fields.isEmpty())
                writer.write(change.before[keyField], datamodel::editAction(), fields);
            continue;
        }
        const bool insert = change.kind == dataset::Change::Kind::Insert;
        const std::vector<QVariant>& values = insert ? change.after : change.before;
        QVariant key = values[keyField];
        // The assigned numbers stand in the order of their changes.
        while (nextAssigned < applied.assignedIds.size() && applied.assignedIds[nextAssigned].first < int(i))
            ++nextAssigned;
        // The log cannot know a number given on applying, so the assigned one replaces it. With
        // assigned pairs (2, 40) and (5, 41), change 5 skips the first pair and takes 41.
        if (insert && nextAssigned < applied.assignedIds.size() && applied.assignedIds[nextAssigned].first == int(i) &&
            log.fields[keyField].type == engine::FieldType::AutoInc)
            key = applied.assignedIds[nextAssigned].second;
        for (std::size_t f = 0; f < log.fields.size(); ++f) {
            // An insert lists the values it gave; a deletion keeps the whole row.
            if (isData(log.fields[f]) && !(insert && isEmptyValue(values[f])))
                fields.add(log.fields[f].name, insert ? QVariant() : values[f], insert ? values[f] : QVariant());
        }
        writer.write(key, insert ? datamodel::insertAction() : datamodel::deleteAction(), fields);
    }
    // The last batch is rarely full and goes out only here; EntryWriter has no destructor that
    // would write it.
    writer.flush();
}

std::vector<HistoryEntry> rowHistory(const engine::Database& database, const QString& table, const QString& key)
{
    return readEntries(database, table, key);
}

// The empty table name is what makes readEntries return all entries.
std::vector<HistoryEntry> wholeHistory(const engine::Database& database)
{
    return readEntries(database, {}, {});
}

} // namespace orvanta::session
