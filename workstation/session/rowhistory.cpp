/*
 * Ties a page's working copy to the change history of its table, checking the user's rights before
 * history is read or put back. The constructor accepts only a copy over a table provider for which
 * the store has an edit right, and fixes the table name and key column the other methods rely on.
 * Reads look entries up by the row's key as text, while restore and putBack work through the copy.
 */
#include "workstation/session/rowhistory.h"

#include "data-model/changehistory.h"
#include "data-model/instrument.h"
#include "data-model/referencelists.h"
#include "data-model/registers.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/table.h"
#include "workstation/session/error.h"
#include "workstation/session/pagestore.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

namespace {

const dataset::TableProvider& tableOf(const PageStore& store, const dataset::WorkingCopy& copy)
{
    const auto* provider = dynamic_cast<const dataset::TableProvider*>(copy.provider());
    if (!provider || !store.editRightOf(copy))
        throw session::Error(u"У этого списка нет истории изменений"_s);
    return *provider;
}

QString keyText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// A register returns at once with its single right. Other tables may collect both, as the models
// list does, and a table on no page gets an empty list, for which mayViewHistory and
// mayPutBackInto answer false.
std::vector<Right> pageEditRights(const QString& table)
{
    if (datamodel::findRegister(table))
        return {Right::RegistersEdit};
    std::vector<Right> rights;
    if (engine::sameName(table, datamodel::instrumentRegister().table) ||
        engine::sameName(table, datamodel::modelList().table))
        rights.push_back(Right::InstrumentsEdit);
    if (datamodel::findReferencePageList(table))
        rights.push_back(Right::ReferencesEdit);
    return rights;
}

bool mayViewHistory(const PageStore& store, const QString& table)
{
    const std::vector<Right> rights = pageEditRights(table);
    return std::any_of(rights.begin(), rights.end(), [&](Right r) { return store.permits(viewRightOf(r)); });
}

bool mayPutBackInto(const PageStore& store, const QString& table)
{
    const std::vector<Right> rights = pageEditRights(table);
    return std::any_of(rights.begin(), rights.end(), [&](Right r) { return store.permits(r); });
}

RowHistory::RowHistory(const PageStore& store, dataset::WorkingCopy& copy) : m_store(store), m_copy(copy)
{
    const dataset::TableProvider& provider = tableOf(store, copy);
    m_table = provider.table().name();
    // The first field of the table's schema serves as the key; it is looked up by name because the
    // copy has its own field positions.
    m_keyField = copy.requireField(provider.table().schema().fields.front().name);
}

bool RowHistory::mayPutBack() const
{
    return m_store.permits(*m_store.editRightOf(m_copy));
}

void RowHistory::requireRight(bool edit) const
{
    // Dereferenced unchecked because the constructor refused a copy without an edit right; the
    // copy must stay bound while this object is in use.
    const Right editRight = *m_store.editRightOf(m_copy);
    const Right right = edit ? editRight : viewRightOf(editRight);
    if (!m_store.permits(right))
        throw session::Error(
            u"Нет права на %1 раздела «%2»"_s.arg(edit ? u"изменение"_s : u"просмотр"_s, sectionTitle(right)));
}

QString RowHistory::currentKey() const
{
    return m_copy.currentRow() < 0 ? QString() : keyText(m_copy.value(m_keyField));
}

std::vector<HistoryEntry> RowHistory::currentRow() const
{
    requireRight(false);
    const QString key = currentKey();
    if (key.isEmpty())
        return {};
    const auto& provider = dynamic_cast<const dataset::TableProvider&>(*m_copy.provider());
    return rowHistory(provider.table().database(), m_table, key);
}

std::optional<HistoryEntry> RowHistory::newestOfChange(int change) const
{
    requireRight(false);
    const dataset::ChangeLog& log = m_copy.changeLog();
    const dataset::Change& changed = log.changes.at(std::size_t(change));
    // The log has its own field list, so the key is found there by name, not by m_keyField. Its
    // value before the change is used; where that is null, there is no entry to look for.
    const int f = dataset::fieldIndex(log.fields, m_copy.fields()[std::size_t(m_keyField)].name);
    const QString key = f < 0 ? QString() : keyText(changed.before[std::size_t(f)]);
    if (key.isEmpty())
        return std::nullopt;
    const auto& provider = dynamic_cast<const dataset::TableProvider&>(*m_copy.provider());
    std::vector<HistoryEntry> entries = rowHistory(provider.table().database(), m_table, key);
    if (entries.empty())
        return std::nullopt;
    // Taking the front relies on rowHistory listing the newest entry first.
    return std::move(entries.front());
}

void RowHistory::restore(const HistoryEntry& deletion)
{
    requireRight(true);
    if (deletion.action != datamodel::deleteAction() || !engine::sameName(deletion.table, m_table))
        throw session::Error(u"Восстановить можно только удалённую запись этого списка"_s);
    // The row spans all the copy's fields; those that are read-only or absent from the deletion
    // stay invalid values.
    std::vector<QVariant> row(m_copy.fields().size());
    for (const HistoryField& field : deletion.fields) {
        const int f = m_copy.fieldIndex(field.field);
        if (f >= 0 && !m_copy.fields()[std::size_t(f)].readOnly)
            row[std::size_t(f)] = field.before;
    }
    m_copy.appendRows({row});
}

void RowHistory::putBack(const HistoryEntry& entry, const HistoryField& field)
{
    requireRight(true);
    const int f = m_copy.fieldIndex(field.field);
    if (!engine::sameName(entry.table, m_table) || entry.action != datamodel::editAction() || f < 0)
        throw session::Error(u"Вернуть можно только прежнее значение поля записи этого списка"_s);
    // Keys are compared as text, the form the entry holds, and the first match ends the search.
    for (int row = 0; row < m_copy.recordCount(); ++row) {
        if (keyText(m_copy.value(row, m_keyField)) != entry.key)
            continue;
        // setValue is given no row, so the row must be made current first; post then completes the
        // edit.
        m_copy.setCurrentRow(row);
        m_copy.setValue(f, field.before);
        m_copy.post();
        return;
    }
    throw session::Error(u"Записи «%1» нет среди показанных записей: её удалили или скрыл фильтр"_s.arg(entry.key));
}

} // namespace orvanta::session
