#include "workstation/gui/streamentry/referencesource.h"

#include "platform/engine/error.h"
#include "platform/engine/table.h"
#include "workstation/session/departmentdatabase.h"

namespace streamentry {

ReferenceSource::ReferenceSource(const session::DepartmentDatabase& department, QString registerTable,
                                 QString registerColumn)
    : m_department(department), m_registerTable(std::move(registerTable)), m_registerColumn(std::move(registerColumn))
{
}

std::vector<std::vector<QVariant>> ReferenceSource::rows(const widgets::CellEditor& editor, const QStringList& fields)
{
    engine::Table* table = m_department.isOpen() ? m_department.referenceObject(m_registerTable, m_registerColumn) : nullptr;
    if (!table)
        throw engine::Error(QStringLiteral("Нет связи с базой данных"));
    if (!engine::sameName(table->name(), editor.table))
        throw engine::Error(QStringLiteral("Список \"%1\" недоступен").arg(editor.table));
    std::vector<int> wanted;
    for (const QString& field : fields)
        wanted.push_back(table->requireField(field));
    std::vector<std::vector<QVariant>> result;
    engine::Reader reader = table->read();
    while (reader.next()) {
        std::vector<QVariant> row;
        row.reserve(wanted.size());
        for (int field : wanted)
            row.push_back(reader.value(field));
        result.push_back(std::move(row));
    }
    return result;
}

} // namespace streamentry
