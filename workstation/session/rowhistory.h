#pragma once

#include "workstation/session/changehistory.h"
#include "workstation/session/rights.h"

#include <optional>

namespace dataset {
class WorkingCopy;
}

namespace orvanta::session {

class PageStore;

// The edit rights of the pages that show a department table: a register's, the instrument
// page's, the reference page's (the models list is on both).
std::vector<Right> pageEditRights(const QString& table);
// Whether the store's user may see the history of a table: any of its pages' view rights.
bool mayViewHistory(const PageStore& store, const QString& table);
// Whether the store's user may put back into a table: any of its pages' edit rights.
bool mayPutBackInto(const PageStore& store, const QString& table);

// The history commands of a page over a copy bound to the store: what the history holds for the
// copy's current row, and putting back what it held as a pending change of the copy, stored
// later like every other. Reading takes the page's view right, putting back its edit right; a
// refusal throws session::Error saying why.
class RowHistory
{
public:
    // Throws session::Error for a copy not bound to the store over a department table.
    RowHistory(const PageStore& store, dataset::WorkingCopy& copy);

    QString table() const { return m_table; }
    // The key the history names the copy's current row by; empty without a current row.
    QString currentKey() const;
    std::vector<HistoryEntry> currentRow() const;
    // The newest entry of the row a change of the copy's log changes, as others stored it
    // last; none where the history holds nothing of the row.
    std::optional<HistoryEntry> newestOfChange(int change) const;

    // A deleted row back as a new row at the copy's end, its values as the deletion kept them
    // (the engine numbers it anew where it numbers rows).
    void restore(const HistoryEntry& deletion);
    // A field's value before the entry back into the entry's row, which becomes current.
    void putBack(const HistoryEntry& entry, const HistoryField& field);
    // Whether the user may put anything back: the page's edit right.
    bool mayPutBack() const;

private:
    void requireRight(bool edit) const;

    const PageStore& m_store;
    dataset::WorkingCopy& m_copy;
    QString m_table;
    int m_keyField = -1;
};

} // namespace orvanta::session
