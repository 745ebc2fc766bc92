#pragma once

#include "data-model/referencelists.h"

#include <QObject>
#include <QString>
#include <memory>

namespace dataset {
class TableProvider;
class WorkingCopy;
} // namespace dataset
namespace engine {
class Database;
class Table;
} // namespace engine

namespace orvanta::references {

// What a title click did to a list.
struct SortOutcome
{
    enum class Result
    {
        Sorted,        // ordered, and renumbered where that was asked and the list renumbers
        NotSortable,   // the order could not be set; nothing changed
        NotRenumbered, // ordered, but the new numbers were refused: every row keeps its number
    };
    Result result = Result::Sorted;
    QString reason; // the engine's words, when it failed
};

// One list of the reference page bound directly to its table: a posted row and a deletion are
// written to the table at once, there is no save step. The table is opened with the list's
// fixed index, which gives the list's first order.
class ReferenceList : public QObject
{
    Q_OBJECT
public:
    explicit ReferenceList(const datamodel::ReferencePageList& info, QObject* parent = nullptr);
    ~ReferenceList() override;

    const datamodel::ReferencePageList& info() const { return m_info; }
    dataset::WorkingCopy* workingCopy() const { return m_copy; }
    bool isOpen() const;
    // True for the kinds of measurement, whose codes are what registers store.
    bool isKindList() const;

    // Opens the table on the connection and reads it; a list already open stays as it is.
    // Throws engine::Error naming the table or index.
    void open(const engine::Database& database);
    void close(); // the list becomes empty

    // The kinds list shows only the rows of the group in use, and a row added there joins that
    // group (else it would vanish from every list once posted). Nothing for the other lists.
    void setKindsFilter(bool on);
    bool kindsFilter() const { return m_kindsFilter; }

    // Orders the list by the field and, when renumber is true and the list has a sequence that
    // sorting rewrites, numbers its rows 1, 2, 3, ... in the new order, all in one transaction:
    // either every row takes its new number or none does. The list ends on its first row.
    SortOutcome sortBy(const QString& field, bool renumber);

private:
    datamodel::ReferencePageList m_info;
    std::unique_ptr<engine::Table> m_table;
    std::unique_ptr<dataset::TableProvider> m_provider;
    dataset::WorkingCopy* m_copy;
    bool m_kindsFilter = false;
};

} // namespace orvanta::references
