/*
 * Builds one list object per entry of the data model's table, then finds, opens and closes them
 * over one connection. Lists are created once and live as long as this object, so pointers handed
 * out survive closing and reopening.
 */
#include "workstation/references/referencelists.h"

#include "platform/engine/schema.h"

namespace orvanta::references {

ReferenceLists::ReferenceLists(QObject* parent) : QObject(parent)
{
    for (const datamodel::ReferencePageList& info : datamodel::referencePageLists())
        m_lists.push_back(new ReferenceList(info, this));
}

ReferenceList* ReferenceLists::list(const QString& table) const
{
    for (ReferenceList* list : m_lists) {
        if (engine::sameName(list->info().table, table))
            return list;
    }
    return nullptr;
}

void ReferenceLists::open(const engine::Database& database)
{
    for (ReferenceList* list : m_lists) {
        list->open(database);
        // Reached for lists that were already open too, so a filter switched off in between comes
        // back on.
        list->setKindsFilter(true);
    }
}

void ReferenceLists::close()
{
    for (ReferenceList* list : m_lists)
        list->close();
}

} // namespace orvanta::references
