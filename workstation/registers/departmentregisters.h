#pragma once

#include "workstation/registers/registerchain.h"

#include <QObject>
#include <vector>

namespace orvanta::registers {

// A register whose opening renumbering or save failed, and why.
struct RegisterFailure
{
    RegisterChain* chain;
    Outcome outcome;
};

// The eight register chains of a department database, all over its one connection.
class DepartmentRegisters : public QObject
{
    Q_OBJECT
public:
    explicit DepartmentRegisters(QObject* parent = nullptr);

    // In page order.
    const std::vector<RegisterChain*>& chains() const { return m_chains; }
    RegisterChain* chain(const QString& table) const; // by table name; nullptr when unknown
    // As their tables and working copies open: ClientDataSet2 to ClientDataSet9.
    std::vector<RegisterChain*> inOpeningOrder() const;

    // The steps of opening a department, in the order they run there: the engine tables
    // (ACRTable2 to ACRTable9), later the working copies (ClientDataSet2 to ClientDataSet9),
    // then renumbering in page order and applying in opening order. Each opening step
    // throws UserError and leaves open what it opened before the failure.
    void openTables(const engine::Database& database);
    void openWorkingCopies();
    // Every register is renumbered and applied even when another one fails.
    std::vector<RegisterFailure> renumberAndApply(const Progress& progress = {});
    // Closes the working copies (dropping pending changes) and the engine tables.
    void close();

private:
    std::vector<RegisterChain*> m_chains;
};

} // namespace orvanta::registers
