#include "departmentregisters.h"

#include <algorithm>

namespace registers {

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

RegisterChain* DepartmentRegisters::chainOfPage(int page) const
{
    for (RegisterChain* c : m_chains) {
        if (c->info().page == page)
            return c;
    }
    return nullptr;
}

std::vector<RegisterChain*> DepartmentRegisters::byComponent() const
{
    // ClientDataSet2..9 and ACRTable2..9 share their numbers; pages 5 and 6 cross over.
    auto number = [](const RegisterChain* c) {
        const QString& name = c->info().workingCopy;
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit())
            --digits;
        return name.mid(digits).toInt();
    };
    std::vector<RegisterChain*> ordered = m_chains;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const RegisterChain* a, const RegisterChain* b) { return number(a) < number(b); });
    return ordered;
}

void DepartmentRegisters::openTables(const engine::Database& database)
{
    for (RegisterChain* c : byComponent())
        c->openTable(database);
}

void DepartmentRegisters::openWorkingCopies()
{
    for (RegisterChain* c : byComponent())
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
    for (RegisterChain* c : byComponent()) {
        const Outcome outcome = c->applyChanges();
        if (!outcome.ok)
            failures.push_back({c, outcome});
    }
    return failures;
}

void DepartmentRegisters::close()
{
    for (RegisterChain* c : byComponent()) {
        c->closeWorkingCopy();
        c->closeTable();
    }
}

} // namespace registers
