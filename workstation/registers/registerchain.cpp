/*
 * Ties an engine table to an editable working copy through a provider. Opening the table attaches
 * the provider, the working copy then loads its rows, edits gather there as pending changes, and
 * applying sends them back. The copy outlives each opening of the table, so views can stay
 * attached to it. Engine and data set failures in the renumbering and saving steps come back as
 * outcomes, while the opening steps throw.
 */
#include "workstation/registers/registerchain.h"

#include "platform/dataset/renumber.h"
#include "platform/errors/usererror.h"
#include "workstation/registers/error.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::registers {

namespace {

dataset::Fields workingCopyFields(const QString& table)
{
    dataset::Fields fields;
    for (const engine::Field& f : datamodel::workingCopyFields(table)) {
        dataset::FieldDef def;
        def.name = f.name;
        def.type = f.type;
        def.size = f.size;
        // Users cannot edit the identity column: the record filter finds a row's stored record by
        // it.
        def.readOnly = engine::sameName(f.name, datamodel::identityColumn());
        fields.push_back(std::move(def));
    }
    return fields;
}

} // namespace

RegisterChain::RegisterChain(const datamodel::RegisterChain& info, QObject* parent)
    : QObject(parent), m_info(info), m_copy(new dataset::WorkingCopy(this))
{
    setObjectName(info.table);
    m_copy->setObjectName(info.workingCopy);
    m_copy->setFields(workingCopyFields(info.table));
    m_dataSource = new dataset::WorkingCopyModel(m_copy, {}, this);
    m_dataSource->setObjectName(info.dataSource);
}

RegisterChain::~RegisterChain()
{
    delete m_dataSource; // before the copy it adapts
    // The copy is a child object, deleted only by the QObject destructor, after the members are
    // gone. Closing here detaches it from the provider before that provider is destroyed.
    closeTable();
}

void RegisterChain::openTable(const engine::Database& database)
{
    // The members are set only at the end, so a throw on the way leaves the chain closed rather
    // than half open.
    closeTable();
    auto table = std::make_unique<engine::Table>(database, m_info.table);
    auto provider = std::make_unique<dataset::TableProvider>(*table);
    provider->setRowCaptionFields({datamodel::rowNumberColumn(), datamodel::identityColumn()});
    if (m_info.singleRecordFilter) {
        // The field is looked up on each side, since a position in the table need not be the same
        // in the copy.
        const int tableField = table->requireField(datamodel::identityColumn());
        const int copyField = m_copy->requireField(datamodel::identityColumn());
        // The filter reads the copy's current row each time it is called, so it follows the cursor
        // without being set again. With no current row, or a null key as in a new row, it accepts
        // no record.
        table->setRecordFilter([copy = m_copy, tableField, copyField](const engine::Reader& record) {
            const QVariant current = copy->isOpen() && copy->currentRow() >= 0 ? copy->value(copyField) : QVariant();
            return !record.isNull(tableField) && current.isValid() && !current.isNull() &&
                   record.integer(tableField) == current.toLongLong();
        });
    }
    m_table = std::move(table);
    m_provider = std::move(provider);
    m_copy->setProvider(m_provider.get());
}

void RegisterChain::closeTable()
{
    // Users go before what they use: the copy lets go of the provider, and the provider holds a
    // reference to the table.
    m_copy->setProvider(nullptr);
    m_provider.reset();
    m_table.reset();
}

void RegisterChain::openWorkingCopy()
{
    if (!m_provider)
        throw registers::Error(u"Таблица \"%1\" не открыта"_s.arg(m_info.table));
    m_copy->open();
}

void RegisterChain::closeWorkingCopy()
{
    m_copy->close();
}

Outcome RegisterChain::notOpen() const
{
    return {false, u"Журнал \"%1\" не открыт"_s.arg(m_info.table), -1, {}};
}

Outcome RegisterChain::renumberRows(const Progress& progress)
{
    dataset::WorkingCopy& copy = *m_copy;
    if (!copy.isOpen())
        return notOpen();
    Outcome outcome;
    // Renumbering moves through the rows, so the user's place is kept for the failure path.
    const dataset::WorkingCopy::Bookmark remembered = copy.bookmark();
    try {
        dataset::renumber(copy, copy.requireField(datamodel::rowNumberColumn()), progress);
    } catch (const UserError& e) {
        // The row is noted before the bookmark is restored; the other way round, the outcome would
        // name the user's row instead of the one where renumbering stopped.
        outcome = {false, e.message(), copy.currentRow(), {}};
        copy.gotoBookmark(remembered);
    }
    return outcome;
}

Outcome RegisterChain::applyChanges()
{
    dataset::WorkingCopy& copy = *m_copy;
    if (!copy.isOpen() || !m_provider)
        return notOpen();
    try {
        const dataset::ApplyResult result = copy.applyUpdates(0);
        if (!result.ok)
            return dataset::outcomeOf(copy, result);
    } catch (const UserError& e) {
        return {false, e.message(), copy.currentRow(), {}};
    }
    return {};
}

Outcome RegisterChain::save(const Progress& progress)
{
    // Edits go to the table first, because the reload replaces the copy's rows with the stored
    // ones. Numbering follows the reload so that it counts the rows as they now stand, and the
    // second apply stores the numbers. A failure after this step does not take back the edits
    // already applied.
    Outcome outcome = applyChanges();
    if (!outcome.ok)
        return outcome;
    // The engine table keeps no rows between reads, so reloading the copy reads it afresh; the
    // table object stays the same for those who hold it (the stream entry's single-record view).
    try {
        m_copy->reload();
    } catch (const UserError& e) {
        // No single row is to blame for a failed reload, hence -1.
        return {false, e.message(), -1, {}};
    }
    outcome = renumberRows(progress);
    if (!outcome.ok)
        return outcome;
    return applyChanges();
}

} // namespace orvanta::registers
