/*
 * Replays a working copy's pending changes over freshly read rows. The edit in progress is settled
 * and the log taken before the reload. Logged deletions and edits then find their row by key,
 * while inserts, and edits whose row is gone, are gathered and appended together at the end.
 */
#include "platform/dataset/rebase.h"

#include "platform/dataset/workingcopy.h"

#include "platform/engine/error.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// Empty text and null are the same value, as the copy holds them.
bool sameCell(const QVariant& a, const QVariant& b)
{
    const auto empty = [](const QVariant& v) {
        return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    // Null and empty text are equal here, but null and 0 are not: a zero is a value.
    if (empty(a) || empty(b))
        return empty(a) && empty(b);
    return a == b;
}

} // namespace

RebaseOutcome rebase(WorkingCopy& copy, const std::map<int, Rebase>& choices)
{
    const int key = rowKeyField(copy.fields());
    // A number the user may change is his to put back; the engine's own is not.
    const bool engineKey = key >= 0 && copy.fields()[std::size_t(key)].type == engine::FieldType::AutoInc;
    if (key < 0)
        throw engine::Error(u"Записи без ключевого поля нельзя перечитать, сохранив изменения"_s);
    if (copy.isFiltered())
        throw engine::Error(u"Снимите фильтр: отфильтрованные записи нельзя перечитать, сохранив изменения"_s);
    copy.settle();
    const ChangeLog log = copy.changeLog();
    // The journal begins anew with the changes put back, in one record: a crash in between
    // finds the old journal whole.
    const WorkingCopy::Batch batch(copy);
    copy.reload();

    // Filled once from the fresh rows, so a key edited during the replay does not disturb later
    // lookups. Rows without a key number stay out.
    QHash<qint64, int> storedOfKey;
    for (const int stored : copy.liveRows()) {
        if (const auto k = copy.storedNumber(stored, key))
            storedOfKey.insert(*k, stored);
    }
    // The visible position is asked for on each call, since earlier removals and posts may have
    // shifted it.
    auto rowOfKey = [&](const std::vector<QVariant>& values) {
        const QVariant& k = values[std::size_t(key)];
        const auto it = k.isNull() ? storedOfKey.cend() : storedOfKey.constFind(k.toLongLong());
        return it == storedOfKey.cend() ? -1 : copy.rowOfStored(it.value());
    };

    RebaseOutcome outcome;
    std::vector<std::vector<QVariant>> added;
    for (std::size_t i = 0; i < log.changes.size(); ++i) {
        const Change& change = log.changes[i];
        const auto chosen = choices.find(int(i));
        if (chosen != choices.end() && chosen->second == Rebase::TakeStored)
            continue;
        // An insert has an empty before, so it must branch off ahead of the key lookup.
        if (change.kind == Change::Kind::Insert) {
            added.push_back(change.after);
            continue;
        }
        const int row = rowOfKey(change.before);
        if (change.kind == Change::Kind::Delete) {
            if (row >= 0) {
                copy.setCurrentRow(row);
                copy.remove();
            }
            continue;
        }
        if (row < 0) {
            std::vector<QVariant> typed = change.after;
            // An AutoInc number belonged to the deleted row, so the new row starts without one;
            // another kind of key stays as typed.
            if (engineKey)
                typed[std::size_t(key)] = QVariant();
            added.push_back(std::move(typed));
            outcome.gone.push_back(int(i));
            continue;
        }
        copy.setCurrentRow(row);
        bool overlap = false;
        // Read as 5, typed as 7: if 5 is still stored, 7 is written. If 6 is stored now, the edits
        // overlap: Merge leaves 6, KeepMine or no choice writes 7.
        for (std::size_t f = 0; f < log.fields.size(); ++f) {
            if ((int(f) == key && engineKey) || log.fields[f].readOnly || sameCell(change.before[f], change.after[f]))
                continue;
            const bool elsewhere = !sameCell(change.before[f], copy.value(int(f)));
            overlap = overlap || elsewhere;
            if (!elsewhere || chosen == choices.end() || chosen->second == Rebase::KeepMine)
                copy.setValue(int(f), change.after[f]);
        }
        copy.post();
        if (overlap && chosen == choices.end())
            outcome.overlapping.push_back(int(i));
    }
    if (!added.empty())
        copy.appendRows(added);
    return outcome;
}

} // namespace dataset
