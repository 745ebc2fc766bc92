/*
 * Opens and closes one department's database together with the objects that read from it. Opening
 * goes from the file to the change history, the register tables, the reference tables and at last
 * the working copies; closing releases those objects before the database itself. m_references runs
 * parallel to referenceObjects(), and referenceObject() relies on these matching positions.
 */
#include "workstation/session/departmentdatabase.h"

#include "platform/engine/table.h"
#include "workstation/session/changehistory.h"
#include "workstation/session/private/referenceobjects.h"

namespace orvanta::session {

DepartmentDatabase::DepartmentDatabase(QObject* parent)
    : QObject(parent), m_registers(new registers::DepartmentRegisters(this))
{
    setObjectName(QStringLiteral("ACRDatabase2"));
}

DepartmentDatabase::~DepartmentDatabase()
{
    close();
}

void DepartmentDatabase::open(const QString& path)
{
    // Also empties m_references; otherwise a second open would append behind the old tables and
    // the positions would no longer match referenceObjects().
    close();
    m_fileName = path;
    m_database = engine::Database::open(path, engine::Threads::OneThread);
    ensureChangeHistory(m_database);
    m_registers->openTables(m_database);
    for (const datamodel::ValueSource& source : referenceObjects())
        m_references.push_back(std::make_unique<engine::Table>(m_database, source.referenceTable));
    m_registers->openWorkingCopies();
    emit opened();
}

void DepartmentDatabase::close()
{
    // Read before the database closes, so that closed() is not emitted when nothing was open, as
    // on the first open().
    const bool wasOpen = isOpen();
    m_registers->close();
    m_references.clear();
    m_database.close();
    if (wasOpen)
        emit closed();
}

std::vector<registers::RegisterFailure> DepartmentDatabase::renumberAndSave(const registers::Progress& progress)
{
    return m_registers->renumberAndApply(progress);
}

std::vector<engine::Table*> DepartmentDatabase::tableObjects() const
{
    std::vector<engine::Table*> tables;
    for (registers::RegisterChain* chain : m_registers->inOpeningOrder()) {
        if (chain->table())
            tables.push_back(chain->table());
    }
    for (const auto& table : m_references)
        tables.push_back(table.get());
    return tables;
}

engine::Table* DepartmentDatabase::referenceObject(const QString& registerTable, const QString& registerColumn) const
{
    const auto& sources = referenceObjects();
    // The bound is m_references, not sources: after an open that failed midway it may be the
    // shorter list.
    for (std::size_t i = 0; i < m_references.size(); ++i) {
        if (engine::sameName(sources[i].registerTable, registerTable) &&
            engine::sameName(sources[i].registerColumn, registerColumn))
            return m_references[i].get();
    }
    return nullptr;
}

} // namespace orvanta::session
