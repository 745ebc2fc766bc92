/*
 * Runs one reference list as a working copy over a table, with posted rows written straight
 * through. Opening builds the table and provider and puts back the remembered kinds filter;
 * closing releases them in reverse. Sorting can also renumber the rows, and for that walk direct
 * writing is held back so that the new numbers go to the table in one apply or are cancelled
 * together.
 */
#include "workstation/references/referencelist.h"

#include "data-model/schema.h"
#include "platform/dataset/renumber.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/table.h"
#include "platform/errors/usererror.h"

namespace orvanta::references {

namespace {

// Switches the copy's direct writing off for a walk whose changes go in one apply.
class HeldWrites
{
public:
    explicit HeldWrites(dataset::WorkingCopy& copy) : m_copy(copy) { copy.setAutoApply(false); }
    // Switches writing on without asking for the earlier state, which fits a copy that had it on,
    // as the constructor of the list sets it. Being a destructor, it also runs when the walk
    // throws.
    ~HeldWrites() { m_copy.setAutoApply(true); }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;

private:
    dataset::WorkingCopy& m_copy;
};

// The table's columns as the data model lays them out, known before the table is open so that
// the grid can lay out its columns at once.
dataset::Fields fieldsOf(const QString& table)
{
    dataset::Fields fields;
    // A table unknown to the data model gives an empty field list.
    if (const engine::TableSchema* schema = datamodel::findTable(table)) {
        for (const engine::Field& f : schema->fields) {
            dataset::FieldDef def;
            def.name = f.name;
            def.type = f.type;
            def.size = f.size;
            fields.push_back(std::move(def));
        }
    }
    return fields;
}

} // namespace

ReferenceList::ReferenceList(const datamodel::ReferencePageList& info, QObject* parent)
    : QObject(parent), m_info(info), m_copy(new dataset::WorkingCopy(this))
{
    setObjectName(info.table);
    m_copy->setObjectName(info.table);
    m_copy->setFields(fieldsOf(info.table));
    m_copy->setAutoApply(true);
}

ReferenceList::~ReferenceList()
{
    close();
}

bool ReferenceList::isOpen() const
{
    return m_copy->isOpen();
}

bool ReferenceList::isKindList() const
{
    return engine::sameName(m_info.table, datamodel::kindList().table);
}

void ReferenceList::open(const engine::Database& database)
{
    if (m_table && m_copy->isOpen())
        return;
    // Clears what is left when only one of the two conditions holds, before a new provider is set.
    close();
    auto table = std::make_unique<engine::Table>(database, m_info.table, m_info.index);
    auto provider = std::make_unique<dataset::TableProvider>(*table);
    if (!m_info.sequenceColumn.isEmpty())
        provider->setRowCaptionFields({m_info.sequenceColumn});
    m_copy->setProvider(provider.get());
    try {
        m_copy->open();
    } catch (...) {
        // The provider is still a local here and dies as the exception leaves, so the copy must
        // let go of it first.
        m_copy->setProvider(nullptr);
        throw;
    }
    // Members are filled only after a successful open, so a failed one leaves the list without a
    // table.
    m_table = std::move(table);
    m_provider = std::move(provider);
    setKindsFilter(m_kindsFilter);
}

void ReferenceList::close()
{
    m_copy->close();
    m_copy->setProvider(nullptr);
    m_provider.reset();
    m_table.reset();
}

void ReferenceList::setKindsFilter(bool on)
{
    // The wish is stored even while the list is closed; open passes it back in here to set the
    // range.
    m_kindsFilter = on;
    if (!isKindList() || !m_copy->isOpen())
        return;
    const datamodel::KindList& kinds = datamodel::kindList();
    if (on)
        m_copy->setRange(kinds.groupColumn, kinds.shownGroup);
    else
        m_copy->clearRange();
}

SortOutcome ReferenceList::sortBy(const QString& field, bool renumber)
{
    SortOutcome outcome;
    dataset::WorkingCopy& copy = *m_copy;
    try {
        copy.settle(); // the row being edited is written first, as leaving it would
        copy.setSortField(field);
    } catch (const UserError& e) {
        // A refusal to write the edited row ends here too, under the same result as a field that
        // cannot be sorted by.
        return {SortOutcome::Result::NotSortable, e.message()};
    }
    // Numbers are given after the sort, so the rows must already stand in their new order. An
    // empty list has nothing to number and is skipped.
    if (renumber && m_info.renumbered && copy.recordCount() > 0) {
        const HeldWrites held(copy);
        try {
            dataset::renumber(copy, copy.requireField(m_info.sequenceColumn));
            const dataset::ApplyResult applied = copy.applyUpdates();
            if (!applied.ok)
                outcome = {SortOutcome::Result::NotRenumbered, applied.reason};
        } catch (const UserError& e) {
            outcome = {SortOutcome::Result::NotRenumbered, e.message()};
        }
        // Nothing of a refused renumbering stays: the rows show the numbers the table holds.
        if (outcome.result != SortOutcome::Result::Sorted)
            copy.cancelChanges();
    }
    copy.first();
    return outcome;
}

} // namespace orvanta::references
