#pragma once

#include "platform/dataset/provider.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace engine {
class Database;
class Table;
} // namespace engine

namespace orvanta::session {

// Who stores a change, as the history keeps it.
struct Author
{
    QString user;
    QString machine;
};

// One changed field of a history entry; a renumbering's one field has count set instead.
struct HistoryField
{
    QString field;
    QVariant before; // null: the field had no value (or the row did not exist)
    QVariant after;  // null: the field has no value (or the row was deleted)
    int count = -1;  // rows renumbered
};

struct HistoryEntry
{
    qint64 entry = 0;
    QDateTime time; // UTC
    QString user;
    QString machine;
    QString table;
    QString key;
    QString action;
    std::vector<HistoryField> fields;
};

// Gives a department database that lacks it its change history, in one transaction; a
// database that has it is left as it is. Throws session::Error, saying why, where the file may
// not be changed.
void ensureChangeHistory(const engine::Database& database);

// The table a change log was applied to, as its history names it.
struct RecordedTable
{
    QString name;
    QString keyColumn;    // the table's first column, naming its rows
    QString numberColumn; // rewritten by a renumbering; empty where there is none
};

// Appends to history (of the same database, inside the change's transaction) one entry for each
// change applied from log: edits that only rewrite the number column, two or more, are one
// renumbering entry. Throws UserError where an entry cannot be written.
void recordChanges(engine::Table& history, const RecordedTable& table, const dataset::ChangeLog& log,
                   const dataset::ApplyResult& applied, const Author& author);

// What the history holds for one row, newest first.
std::vector<HistoryEntry> rowHistory(const engine::Database& database, const QString& table, const QString& key);
// Every entry of the history, newest first.
std::vector<HistoryEntry> wholeHistory(const engine::Database& database);

} // namespace orvanta::session
