#pragma once

#include "platform/engine/database.h"
#include "workstation/registers/departmentregisters.h"

#include <QObject>
#include <memory>
#include <vector>

namespace engine {
class Table;
}

namespace orvanta::session {

// A department's database (ACRDatabase2) with its 49 table objects: the eight register tables
// and the reference objects, and the eight register working copies over them.
class DepartmentDatabase : public QObject
{
    Q_OBJECT
public:
    explicit DepartmentDatabase(QObject* parent = nullptr);
    ~DepartmentDatabase() override;

    // Closes what was open (pending changes are dropped), then opens the file by path, the
    // register tables, the reference objects and the working copies, in that order. Throws
    // engine::Error; what opened before the failure stays open.
    void open(const QString& path);
    void close();
    bool isOpen() const { return m_database.isOpen(); }
    const engine::Database& database() const { return m_database; }
    QString fileName() const { return m_fileName; }

    // Renumbers every register in page order and stores the numbers at once; the registers store
    // through the session's PageStore, which the opening lets write (PageStore::Opening).
    std::vector<registers::RegisterFailure> renumberAndSave(const registers::Progress& progress = {});

    registers::DepartmentRegisters& registers() const { return *m_registers; }
    // The table objects in opening order: eight registers, then the reference objects.
    std::vector<engine::Table*> tableObjects() const;
    // The reference object feeding a register column; nullptr when none is open for it.
    engine::Table* referenceObject(const QString& registerTable, const QString& registerColumn) const;

signals:
    void opened();
    void closed();

private:
    engine::Database m_database;
    QString m_fileName;
    registers::DepartmentRegisters* m_registers;
    std::vector<std::unique_ptr<engine::Table>> m_references; // in the order of referenceObjects()
};

} // namespace orvanta::session
