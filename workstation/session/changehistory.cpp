#include "workstation/session/changehistory.h"

#include "data-model/changehistory.h"
#include "platform/engine/table.h"
#include "platform/errors/usererror.h"
#include "workstation/session/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace session {

namespace {

using datamodel::HistoryColumn;

// Values are kept in the forms the engine reads back into their columns; null for none.
QString storedText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    case QMetaType::Bool: return value.toBool() ? u"1"_s : u"0"_s;
    default: return value.toString(); // the engine keeps empty text as no value
    }
}

// JSON written by hand: an import writes an entry per row, and a document per entry would
// cost more than the row itself.
class FieldsJson
{
public:
    void add(const QString& field, const QVariant& before, const QVariant& after)
    {
        open();
        key(datamodel::fieldKey());
        string(field);
        m_text += u',';
        key(datamodel::beforeKey());
        value(before);
        m_text += u',';
        key(datamodel::afterKey());
        value(after);
        m_text += u'}';
    }
    void addCount(const QString& field, qint64 count)
    {
        open();
        key(datamodel::fieldKey());
        string(field);
        m_text += u',';
        key(datamodel::countKey());
        m_text += QString::number(count);
        m_text += u'}';
    }
    bool isEmpty() const { return m_text.isEmpty(); }
    QString take() { return std::exchange(m_text, {}) + u']'; }

private:
    void open() { m_text += m_text.isEmpty() ? u"[{"_s : u",{"_s; }
    void key(const QString& name)
    {
        string(name);
        m_text += u':';
    }
    void value(const QVariant& v)
    {
        const QString text = storedText(v);
        if (text.isEmpty())
            m_text += u"null"_s;
        else
            string(text);
    }
    void string(const QString& text)
    {
        m_text += u'"';
        for (const QChar c : text) {
            if (c == u'"' || c == u'\\') {
                m_text += u'\\';
                m_text += c;
            } else if (c.unicode() < 0x20) {
                m_text += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
            } else {
                m_text += c;
            }
        }
        m_text += u'"';
    }

    QString m_text;
};

bool isData(const dataset::FieldDef& field)
{
    return field.kind != dataset::FieldDef::Kind::Dataset;
}

bool isEmptyValue(const QVariant& value)
{
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// The fields an edit changes, by index into the log's fields. Most fields of an edit are equal
// values: they are told apart without making their text.
std::vector<std::size_t> changedFields(const dataset::ChangeLog& log, const dataset::Change& change)
{
    std::vector<std::size_t> changed;
    for (std::size_t f = 0; f < log.fields.size(); ++f) {
        const QVariant& before = change.before[f];
        const QVariant& after = change.after[f];
        if (!isData(log.fields[f]) || (before.typeId() == after.typeId() && before == after)
            || (isEmptyValue(before) && isEmptyValue(after)))
            continue;
        if (storedText(before) != storedText(after))
            changed.push_back(f);
    }
    return changed;
}

class EntryWriter
{
public:
    EntryWriter(engine::Table& history, const QString& table, const Author& author)
        : m_history(history), m_row(datamodel::historyTable().fields.size())
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_row[std::size_t(HistoryColumn::Time)] = now.addMSecs(-now.time().msec());
        m_row[std::size_t(HistoryColumn::User)] = author.user;
        m_row[std::size_t(HistoryColumn::Machine)] = author.machine;
        m_row[std::size_t(HistoryColumn::Table)] = table;
    }

    void write(const QVariant& key, const QString& action, FieldsJson& fields)
    {
        const QString json = fields.take();
        if (json.size() > m_width)
            throw session::Error(u"Изменение записи таблицы \"%1\" слишком велико для истории изменений"_s.arg(
                m_row[std::size_t(HistoryColumn::Table)].toString()));
        m_row[std::size_t(HistoryColumn::Key)] = key.toString();
        m_row[std::size_t(HistoryColumn::Action)] = action;
        m_row[std::size_t(HistoryColumn::Fields)] = json;
        m_history.insert(m_row);
    }

private:
    engine::Table& m_history;
    engine::Table::Row m_row;
    const int m_width = datamodel::historyTable().fields[std::size_t(HistoryColumn::Fields)].size;
};

std::vector<HistoryEntry> readEntries(const engine::Database& database, const QString& table, const QString& key)
{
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
        entry.time = QDateTime(stored.date(), stored.time(), Qt::UTC);
        entry.user = QString::fromUtf8(reader.utf8(col(HistoryColumn::User)));
        entry.machine = QString::fromUtf8(reader.utf8(col(HistoryColumn::Machine)));
        entry.table = QString::fromUtf8(reader.utf8(col(HistoryColumn::Table)));
        entry.key = QString::fromUtf8(reader.utf8(col(HistoryColumn::Key)));
        entry.action = QString::fromUtf8(reader.utf8(col(HistoryColumn::Action)));
        const QJsonArray fields = QJsonDocument::fromJson(reader.utf8(col(HistoryColumn::Fields)).toByteArray()).array();
        for (const QJsonValue& v : fields) {
            const QJsonObject o = v.toObject();
            HistoryField field;
            field.field = o.value(datamodel::fieldKey()).toString();
            field.before = o.value(datamodel::beforeKey()).toVariant();
            field.after = o.value(datamodel::afterKey()).toVariant();
            field.count = o.value(datamodel::countKey()).toInt(-1);
            entry.fields.push_back(std::move(field));
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) { return a.entry > b.entry; });
    return entries;
}

} // namespace

void ensureChangeHistory(const engine::Database& database)
{
    if (database.hasTable(datamodel::historyTableName()))
        return;
    const auto refused = [&](const QString& why) {
        return session::Error(u"В базе данных \"%1\" нет истории изменений, а добавить её нельзя: %2"_s.arg(
            database.fileName(), why));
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
        throw refused(e.message());
    }
}

void recordChanges(engine::Table& history, const RecordedTable& table, const dataset::ChangeLog& log,
                   const dataset::ApplyResult& applied, const Author& author)
{
    EntryWriter writer(history, table.name, author);
    const int numberField = table.numberColumn.isEmpty() ? -1 : dataset::fieldIndex(log.fields, table.numberColumn);
    const int keyIndex = dataset::fieldIndex(log.fields, table.keyColumn);
    if (keyIndex < 0)
        throw session::Error(u"В изменениях таблицы \"%1\" нет поля \"%2\""_s.arg(table.name, table.keyColumn));
    const auto keyField = std::size_t(keyIndex);
    std::vector<std::size_t> numberOnly;
    std::vector<std::vector<std::size_t>> changedOf(log.changes.size());
    for (std::size_t i = 0; i < log.changes.size(); ++i) {
        const dataset::Change& change = log.changes[i];
        if (change.kind == dataset::Change::Kind::Edit) {
            changedOf[i] = changedFields(log, change);
            const std::vector<std::size_t>& changed = changedOf[i];
            if (numberField >= 0 && changed.size() == 1 && changed.front() == std::size_t(numberField))
                numberOnly.push_back(i);
        }
    }
    const bool renumbering = numberOnly.size() >= 2;
    FieldsJson fields;
    if (renumbering) {
        fields.addCount(log.fields[std::size_t(numberField)].name, qint64(numberOnly.size()));
        writer.write({}, datamodel::renumberAction(), fields);
    }
    std::size_t nextNumberOnly = 0;
    std::size_t nextAssigned = 0;
    for (std::size_t i = 0; i < log.changes.size(); ++i) {
        if (renumbering && nextNumberOnly < numberOnly.size() && numberOnly[nextNumberOnly] == i) {
            ++nextNumberOnly;
            continue;
        }
        const dataset::Change& change = log.changes[i];
        if (change.kind == dataset::Change::Kind::Edit) {
            for (std::size_t f : changedOf[i])
                fields.add(log.fields[f].name, change.before[f], change.after[f]);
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
        if (insert && nextAssigned < applied.assignedIds.size() && applied.assignedIds[nextAssigned].first == int(i)
            && log.fields[keyField].type == engine::FieldType::AutoInc)
            key = applied.assignedIds[nextAssigned].second;
        for (std::size_t f = 0; f < log.fields.size(); ++f) {
            // An insert lists the values it gave; a deletion keeps the whole row.
            if (isData(log.fields[f]) && !(insert && isEmptyValue(values[f])))
                fields.add(log.fields[f].name, insert ? QVariant() : values[f], insert ? values[f] : QVariant());
        }
        writer.write(key, insert ? datamodel::insertAction() : datamodel::deleteAction(), fields);
    }
}

std::vector<HistoryEntry> rowHistory(const engine::Database& database, const QString& table, const QString& key)
{
    return readEntries(database, table, key);
}

std::vector<HistoryEntry> wholeHistory(const engine::Database& database)
{
    return readEntries(database, {}, {});
}

} // namespace session
