#pragma once

#include "server/core/databaseowners.h"

#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/table.h"

#include <QObject>
#include <functional>
#include <memory>

namespace kelmarin {

class MasterLink;

// A check consulted before rows are stored: the text of a refusal, empty to let them through.
using StoreCheck = std::function<QString(const dataset::ChangeLog& log)>;

// One configuration table edited directly: every saved row goes to the file at once.
struct DirectTable
{
    std::unique_ptr<engine::Table> table;
    std::unique_ptr<dataset::TableProvider> provider;
    std::unique_ptr<dataset::Provider> checkedProvider; // the provider behind the check
    dataset::WorkingCopy copy;

    void open(const engine::Database& database, const QString& name, const QString& index, StoreCheck check = {});
};

// The three tables of the configuration database as the configurator shows them: the departments
// in natural order, the head's users of the current department, and the metrologist's users of
// the department of the current head's user (they follow Clients, not Pred).
class ConfigurationTables : public QObject
{
    Q_OBJECT
public:
    // Settles an edit in progress on a detail before its master moves it to other rows.
    using SettleDetail = std::function<void(dataset::WorkingCopy& detail)>;
    // The refusal of a department path about to be stored; empty lets the row through.
    using PathCheck = std::function<QString(const QString& path)>;

    explicit ConfigurationTables(QObject* parent = nullptr);
    ~ConfigurationTables() override;

    // Opens Clients, Pred and Clients1 in that order; throws engine::Error, leaving the tables
    // not yet reached closed.
    void open(const engine::Database& database);

    dataset::WorkingCopy& departments() { return m_pred.copy; }      // Pred
    dataset::WorkingCopy& users() { return m_clients.copy; }         // Clients
    dataset::WorkingCopy& metrologists() { return m_clients1.copy; } // Clients1
    // The engine table behind Pred, for checking values against its columns; null while closed.
    const engine::Table* departmentTable() const { return m_pred.table.get(); }

    void setSettleDetail(SettleDetail settle);
    // Consulted for every department row stored with a path, whichever way it is saved.
    void setDepartmentPathCheck(PathCheck check);

    // Every department but the current one, as the copy holds them.
    std::vector<DepartmentEntry> otherDepartments() const;

    // Users of the current department in Clients; a new row not yet saved does not count.
    int departmentUserCount() const;
    // Users in the file's Clients of the current department under the name it was saved with
    // (the user list already follows a name being typed); throws engine::Error.
    int savedDepartmentUserCount() const;

private:
    DirectTable m_pred;
    DirectTable m_clients;
    DirectTable m_clients1;
    SettleDetail m_settle;
    PathCheck m_pathCheck;
    std::unique_ptr<MasterLink> m_usersLink;
    std::unique_ptr<MasterLink> m_metrologistsLink;
};

} // namespace kelmarin
