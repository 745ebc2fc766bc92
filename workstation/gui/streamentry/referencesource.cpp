/*
 * Finds the table object behind one register column at each call and lets widgets::lookupRows read
 * it. The department is held by reference and must outlive the source.
 */
#include "workstation/gui/streamentry/private/referencesource.h"

#include "platform/engine/table.h"
#include "workstation/gui/error.h"
#include "workstation/session/departmentdatabase.h"

namespace orvanta::streamentry {

ReferenceSource::ReferenceSource(const session::DepartmentDatabase& department, QString registerTable,
                                 QString registerColumn)
    : m_department(department), m_registerTable(std::move(registerTable)), m_registerColumn(std::move(registerColumn))
{
}

std::vector<std::vector<QVariant>> ReferenceSource::rows(const widgets::CellEditor& editor, const QStringList& fields)
{
    // A closed department is not asked for its table; it ends in the same error as a table not
    // found.
    engine::Table* table =
        m_department.isOpen() ? m_department.referenceObject(m_registerTable, m_registerColumn) : nullptr;
    if (!table)
        throw gui::Error(QStringLiteral("Нет связи с базой данных"));
    // The editor's fields belong to the table it names, so another table's rows are refused.
    if (!engine::sameName(table->name(), editor.table))
        throw gui::Error(QStringLiteral("Список \"%1\" недоступен").arg(editor.table));
    return widgets::lookupRows(*table, editor, fields);
}

} // namespace orvanta::streamentry
