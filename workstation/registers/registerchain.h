#pragma once

#include "data-model/registers.h"
#include "platform/dataset/outcome.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/dataset/workingcopymodel.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <QObject>
#include <functional>
#include <memory>

namespace orvanta::registers {

using Outcome = dataset::Outcome; // what a register page reports

// Called with the running count of renumbered rows, for the progress bar.
using Progress = std::function<void(int renumbered)>;

// One register: engine table (ACRTable2..), provider (DataSetProvider2..), working copy
// (ClientDataSet2..) and data source (wwDataSource2..), named as the chain table names them.
// The working copy and its data source live as long as the chain; the engine table and the
// provider exist while the table is open.
class RegisterChain : public QObject
{
    Q_OBJECT
public:
    explicit RegisterChain(const datamodel::RegisterChain& info, QObject* parent = nullptr);
    ~RegisterChain() override;

    const datamodel::RegisterChain& info() const { return m_info; }

    // Opens the engine table without an index (natural order) and its provider; throws
    // engine::Error when the file has no such table.
    void openTable(const engine::Database& database);
    void closeTable();
    bool isTableOpen() const { return m_table != nullptr; }
    engine::Table* table() const { return m_table.get(); }
    dataset::TableProvider* provider() const { return m_provider.get(); }

    // Loads every row of the open table into the working copy; throws UserError.
    void openWorkingCopy();
    void closeWorkingCopy(); // pending changes are dropped
    dataset::WorkingCopy* workingCopy() const { return m_copy; }
    dataset::WorkingCopyModel* dataSource() const { return m_dataSource; }

    // Rewrites the row number as 1, 2, 3, ... in the displayed order, one posted edit per row,
    // and returns to the row that was current. The new numbers are pending changes.
    Outcome renumberRows(const Progress& progress = {});
    // Applies the pending changes with a tolerance of zero. A refused change leaves every
    // pending change in place and names the row and the reason.
    Outcome applyChanges();
    // Applies, reloads the working copy from the table (keeping the sort column), renumbers and
    // applies the new numbers. Stops at the first failure, keeping what is pending.
    Outcome save(const Progress& progress = {});

    // The single-record view: while the engine table's filtering is on, it selects only the
    // record whose N equals the N of the working copy's current row. Absent where the chain
    // table says so.
    bool hasRecordFilter() const { return m_info.singleRecordFilter; }

private:
    Outcome notOpen() const;

    datamodel::RegisterChain m_info;
    std::unique_ptr<engine::Table> m_table;
    std::unique_ptr<dataset::TableProvider> m_provider;
    dataset::WorkingCopy* m_copy;
    dataset::WorkingCopyModel* m_dataSource;
};

} // namespace orvanta::registers
