/*
 * Creates the register chains once, in page order, and takes them together through the stages of
 * opening a department. Tables have to be opened before working copies, because a copy loads
 * through the provider its chain makes with the table; renumbering and applying need both.
 */
#include "workstation/registers/departmentregisters.h"

#include <algorithm>

namespace orvanta::registers {

DepartmentRegisters::DepartmentRegisters(QObject* parent) : QObject(parent)
{
    for (const datamodel::RegisterChain& info : datamodel::registerChains())
        m_chains.push_back(new RegisterChain(info, this));
}

RegisterChain* DepartmentRegisters::chain(const QString& table) const
{
    for (RegisterChain* c : m_chains) {
        if (engine::sameName(c->info().table, table))
            return c;
    }
    return nullptr;
}

std::vector<RegisterChain*> DepartmentRegisters::inOpeningOrder() const
{
    std::vector<RegisterChain*> ordered = m_chains;
    // Sorts a copy, so the chains themselves stay in page order; equal opening orders keep their
    // page order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const RegisterChain* a, const RegisterChain* b) {
        return a->info().openingOrder < b->info().openingOrder;
    });
    return ordered;
}

void DepartmentRegisters::openTables(const engine::Database& database)
{
    for (RegisterChain* c : inOpeningOrder())
        c->openTable(database);
}

void DepartmentRegisters::openWorkingCopies()
{
    for (RegisterChain* c : inOpeningOrder())
        c->openWorkingCopy();
}

std::vector<RegisterFailure> DepartmentRegisters::renumberAndApply(const Progress& progress)
{
    std::vector<RegisterFailure> failures;
    for (RegisterChain* c : m_chains) {
        const Outcome outcome = c->renumberRows(progress);
        if (!outcome.ok)
            failures.push_back({c, outcome});
    }
    // A chain whose renumbering failed is still applied, so it can be in the result twice: a
    // closed one is, once from each loop.
    for (RegisterChain* c : inOpeningOrder()) {
        const Outcome outcome = c->applyChanges();
        if (!outcome.ok)
            failures.push_back({c, outcome});
    }
    return failures;
}

void DepartmentRegisters::close()
{
    for (RegisterChain* c : inOpeningOrder()) {
        // The copy closes while its provider still exists; closing the table destroys the
        // provider.
        c->closeWorkingCopy();
        c->closeTable();
    }
}

} // namespace orvanta::registers
