/*
 * Holds the instrument register and the models list as two working copies, each fed by a provider
 * over a table. The instrument chain hangs on a connection owned here and is rebuilt by reconnect;
 * the models chain hangs on the caller's connection and lives from openModels to closeModels.
 * Edits gather in the copies until save applies them, instruments first. In each chain the
 * provider refers to the table and the table to the connection, so they are released in that
 * order.
 */
#include "workstation/instruments/instrumentlists.h"

#include "data-model/instrument.h"
#include "data-model/referencelists.h"
#include "data-model/schema.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/engine/table.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::instruments {

namespace {

// A table's columns as the data model lays them out, known before the table is open so that
// the grids can lay out their columns at once.
dataset::Fields fieldsOf(const QString& table)
{
    dataset::Fields fields;
    for (const engine::Field& f : datamodel::findTable(table)->fields) {
        dataset::FieldDef def;
        def.name = f.name;
        def.type = f.type;
        def.size = f.size;
        fields.push_back(std::move(def));
    }
    return fields;
}

SaveRefusal apply(dataset::WorkingCopy& copy, SaveRefusal::List list)
{
    if (!copy.isOpen() || !copy.hasChanges())
        return {};
    const dataset::ApplyResult result = copy.applyUpdates();
    if (result.ok)
        return {};
    // A negative index means that no single change was to blame, so the refusal concerns the whole
    // list.
    return {list, dataset::outcomeOf(copy, result), result.refusedChange < 0};
}

} // namespace

InstrumentLists::InstrumentLists(QObject* parent)
    : QObject(parent), m_instruments(new dataset::WorkingCopy(this)), m_models(new dataset::WorkingCopy(this))
{
    m_instruments->setObjectName(u"ClientDataSetInstrument"_s);
    m_instruments->setFields(fieldsOf(datamodel::instrumentRegister().table));
    m_models->setObjectName(u"ClientDataSetMarki"_s);
    m_models->setFields(fieldsOf(datamodel::modelList().table));
}

InstrumentLists::~InstrumentLists()
{
    // The providers and tables are members and go before the QObject base deletes the copies, so
    // the copies are closed while those still exist.
    m_instruments->close();
    m_models->close();
}

bool InstrumentLists::reconnect(const QString& path)
{
    // With pending edits from path A, reconnect(A) keeps the rows and returns false; reconnect(B)
    // closes the list, reads B and returns true.
    const bool keep = m_instruments->isOpen() && m_instruments->hasChanges() && path == m_fileName;
    if (!keep)
        m_instruments->close();
    // Detached first, because disconnect destroys the provider the copy points to.
    m_instruments->setProvider(nullptr);
    disconnect();
    try {
        m_connection = engine::Database::open(path, engine::Threads::OneThread);
        // Set only once the file is open, so after a failed attempt the kept changes still belong
        // to the path remembered here.
        m_fileName = path;
        const datamodel::InstrumentRegister& reg = datamodel::instrumentRegister();
        m_instrumentTable = std::make_unique<engine::Table>(m_connection, reg.table, reg.index);
        m_instrumentProvider = std::make_unique<dataset::TableProvider>(*m_instrumentTable);
        m_instrumentProvider->setRowCaptionFields({reg.sequenceColumn, reg.modelColumn});
        m_instruments->setProvider(m_instrumentProvider.get());
        if (!keep)
            m_instruments->open();
    } catch (...) {
        m_instruments->setProvider(nullptr);
        disconnect();
        throw;
    }
    return !keep;
}

void InstrumentLists::disconnect()
{
    m_instrumentProvider.reset();
    m_instrumentTable.reset();
    m_connection.close();
}

void InstrumentLists::openModels(const engine::Database& main)
{
    // A table that exists marks the list as bound: later calls do not look at the connection
    // passed in until closeModels resets it.
    if (!m_modelTable) {
        const datamodel::ModelList& list = datamodel::modelList();
        auto table = std::make_unique<engine::Table>(main, list.table);
        auto provider = std::make_unique<dataset::TableProvider>(*table);
        provider->setRowCaptionFields({list.sequenceColumn, list.nameColumn});
        m_models->setProvider(provider.get());
        // Moving the pointers does not move the objects, so the provider set on the copy stays
        // valid. If opening fails below, the next call only tries to open again.
        m_modelTable = std::move(table);
        m_modelProvider = std::move(provider);
    }
    if (!m_models->isOpen())
        m_models->open();
}

void InstrumentLists::closeModels()
{
    m_models->close();
    m_models->setProvider(nullptr);
    m_modelProvider.reset();
    m_modelTable.reset();
}

bool InstrumentLists::modelsOpen() const
{
    return m_modelTable && m_models->isOpen();
}

SaveRefusal InstrumentLists::save()
{
    // Without the page's own connection the models list is not saved either, although it uses
    // another one.
    if (!isConnected())
        return {SaveRefusal::List::Instruments, {false, u"Нет связи с базой данных"_s, -1, {}}};
    const SaveRefusal instruments = apply(*m_instruments, SaveRefusal::List::Instruments);
    if (instruments.refused())
        return instruments;
    return apply(*m_models, SaveRefusal::List::Models);
}

} // namespace orvanta::instruments
