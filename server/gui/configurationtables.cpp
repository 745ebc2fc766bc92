/*
 * Opens the departments, users and metrologists tables as working copies and chains them as master
 * and detail. When a master's current row or its department changes, a MasterLink gives the detail
 * a new range: users follow the department, and metrologists follow the department of the current
 * user. Changes to departments pass through a CheckedProvider, which can refuse a whole change log
 * before it reaches the table. The links exist from construction on, but they have an effect only
 * once the copies are open.
 */
#include "server/gui/private/configurationtables.h"

#include "data-model/configuration.h"
#include "data-model/schema.h"
#include "platform/errors/usererror.h"

using namespace Qt::StringLiterals;

namespace kelmarin {

namespace {
// The copy's columns as the data model lays the table out, known even while it cannot be opened.
dataset::Fields layoutFields(const QString& tableName)
{
    dataset::Fields fields;
    // A table unknown to the data model gives an empty list of fields.
    if (const engine::TableSchema* schema = datamodel::findTable(tableName)) {
        for (const engine::Field& field : schema->fields)
            fields.push_back({field.name, field.type, field.size, dataset::FieldDef::Kind::Value, false});
    }
    return fields;
}

// Lets a change log through to a table's provider once its check finds nothing to refuse.
class CheckedProvider : public dataset::Provider
{
public:
    // Keeps only a reference, so the wrapped provider must live at least as long as this object.
    CheckedProvider(dataset::Provider& provider, StoreCheck check) : m_provider(provider), m_check(std::move(check)) {}

    dataset::DataPacket getRecords(int count, const QVariantMap& params) override
    {
        return m_provider.getRecords(count, params);
    }
    bool readRecords(const QVariantMap& params, const std::function<void(const dataset::Fields&)>& fieldsRead,
                     const std::function<void(const engine::Reader&)>& rowRead) override
    {
        return m_provider.readRecords(params, fieldsRead, rowRead);
    }
    dataset::ApplyResult applyUpdates(const dataset::ChangeLog& log, int maxErrors) override
    {
        // An empty text means the log may pass. Otherwise none of its changes are applied, not
        // even those the check had no objection to.
        const QString refusal = m_check(log);
        if (!refusal.isEmpty()) {
            dataset::ApplyResult refused;
            refused.ok = false;
            // The check returns a text without a position, so the refusal is reported on the first
            // change.
            refused.refusedChange = 0;
            refused.reason = refusal;
            return refused;
        }
        return m_provider.applyUpdates(log, maxErrors);
    }

private:
    dataset::Provider& m_provider;
    StoreCheck m_check;
};

// Finds a column by name without regard to case; -1 when the log does not carry it.
int logField(const dataset::ChangeLog& log, const QString& name)
{
    for (int field = 0; field < int(log.fields.size()); ++field) {
        if (log.fields[std::size_t(field)].name.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return -1;
}

} // namespace

// Keeps a detail restricted to the rows whose department equals that of the master's current
// row; with no current row the detail is tied to no department.
class MasterLink : public QObject
{
public:
    MasterLink(dataset::WorkingCopy& master, dataset::WorkingCopy& detail,
               const ConfigurationTables::SettleDetail& settle)
        : m_master(master), m_detail(detail), m_settle(settle)
    {
        // The master's department can change through a move, an edit, a reload or a removed row,
        // so all of these are heard. Several signals for one change do little harm, as follow()
        // stops when the key is the same.
        connect(&master, &dataset::WorkingCopy::currentRowChanged, this, &MasterLink::follow);
        connect(&master, &dataset::WorkingCopy::rowChanged, this, &MasterLink::follow);
        connect(&master, &dataset::WorkingCopy::stateChanged, this, &MasterLink::follow);
        connect(&master, &dataset::WorkingCopy::reset, this, &MasterLink::follow);
        connect(&master, &dataset::WorkingCopy::rowsRemoved, this, &MasterLink::follow);
    }

    void follow()
    {
        // Forgetting the tie makes the next call set the range again once the detail is open, even
        // if the key has not changed.
        if (!m_detail.isOpen()) {
            m_tied = false;
            return;
        }
        const QVariant key = masterKey();
        // The key alone is not enough: with no current row it is an invalid QVariant, equal to the
        // initial m_key, and the first call would leave the detail unrestricted.
        if (m_tied && key == m_key)
            return;
        // Settled here, where a refusal can be shown, rather than inside the range change.
        if (m_detail.state() != dataset::WorkingCopy::State::Browse && m_settle)
            m_settle(m_detail);
        try {
            m_detail.setRange(datamodel::departmentColumn(), key);
            // Noted only after setRange has succeeded; after an exception the next signal of the
            // master tries again, even with the same key.
            m_tied = true;
            m_key = key;
        } catch (const UserError&) {
            // The detail could not leave its row; it stays where it is until the master moves again.
            m_tied = false;
        }
    }

private:
    QVariant masterKey() const
    {
        if (!m_master.isOpen() || m_master.currentRow() < 0)
            return {};
        return m_master.value(datamodel::departmentColumn());
    }

    dataset::WorkingCopy& m_master;
    dataset::WorkingCopy& m_detail;
    // A reference to the owner's handler, so one set after the links were built is still used.
    const ConfigurationTables::SettleDetail& m_settle;
    bool m_tied = false;
    QVariant m_key;
};

// Builds the chain from the engine table through its provider and the optional check to the copy.
// Each link refers to the one before it, so the order of these steps matters.
void DirectTable::open(const engine::Database& database, const QString& name, const QString& index, StoreCheck check)
{
    table = std::make_unique<engine::Table>(database, name, index);
    provider = std::make_unique<dataset::TableProvider>(*table);
    if (check)
        checkedProvider = std::make_unique<CheckedProvider>(*provider, std::move(check));
    // With a check in place the copy knows only the checking provider, so its changes cannot go
    // around the check.
    copy.setProvider(checkedProvider ? checkedProvider.get() : provider.get());
    copy.setAutoApply(true);
    copy.open();
}

// The links connect to the copies while they are being built, so the copies must be declared
// before the links in the class.
ConfigurationTables::ConfigurationTables(QObject* parent)
    : QObject(parent), m_usersLink(std::make_unique<MasterLink>(m_pred.copy, m_clients.copy, m_settle)),
      m_metrologistsLink(std::make_unique<MasterLink>(m_clients.copy, m_clients1.copy, m_settle))
{
    m_pred.copy.setFields(layoutFields(datamodel::departmentsTable()));
    m_clients.copy.setFields(layoutFields(datamodel::usersTable()));
    m_clients1.copy.setFields(layoutFields(datamodel::metrologistsTable()));
}

ConfigurationTables::~ConfigurationTables() = default;

void ConfigurationTables::open(const engine::Database& database)
{
    m_clients.open(database, datamodel::usersTable(), datamodel::byDepartmentIndex());
    m_pred.open(database, datamodel::departmentsTable(), {}, [this](const dataset::ChangeLog& log) {
        // The check is looked up for each log, so one set after opening counts too. Without a
        // check, or without the path column in the log, nothing is refused.
        const int path = logField(log, datamodel::databasePathColumn());
        if (!m_pathCheck || path < 0)
            return QString();
        for (const dataset::Change& change : log.changes) {
            // A deleted row brings no new path to check.
            if (change.kind == dataset::Change::Kind::Delete)
                continue;
            const QString refusal = m_pathCheck(change.after[std::size_t(path)].toString());
            if (!refusal.isEmpty())
                return refusal;
        }
        return QString();
    });
    m_clients1.open(database, datamodel::metrologistsTable(), datamodel::byDepartmentIndex());
    // Signals sent during opening can meet a detail that is still closed, so both links are
    // brought up to date here. Users come first, because their current row decides the range of
    // the metrologists.
    m_usersLink->follow();
    m_metrologistsLink->follow();
}

void ConfigurationTables::setSettleDetail(SettleDetail settle)
{
    m_settle = std::move(settle);
}

void ConfigurationTables::setDepartmentPathCheck(PathCheck check)
{
    m_pathCheck = std::move(check);
}

std::vector<DepartmentEntry> ConfigurationTables::otherDepartments() const
{
    const dataset::WorkingCopy& pred = m_pred.copy;
    std::vector<DepartmentEntry> others;
    if (!pred.isOpen())
        return others;
    const int number = pred.requireField(datamodel::departmentCodeColumn());
    const int name = pred.requireField(datamodel::departmentColumn());
    const int path = pred.requireField(datamodel::databasePathColumn());
    // liveRows gives stored row numbers, so the current row is turned into one before the two are
    // compared.
    const int current = pred.storedRow(pred.currentRow());
    for (const int row : pred.liveRows()) {
        if (row != current)
            others.push_back({pred.storedValue(row, number), pred.storedValue(row, name).toString(),
                              pred.storedValue(row, path).toString()});
    }
    return others;
}

int ConfigurationTables::departmentUserCount() const
{
    const dataset::WorkingCopy& clients = m_clients.copy;
    if (!clients.isOpen())
        return 0;
    // A row still being inserted is in the record count but is not a user yet: 4 records with one
    // of them unsaved give 3.
    const bool unsavedRow = clients.state() == dataset::WorkingCopy::State::Insert;
    return clients.recordCount() - (unsavedRow ? 1 : 0);
}

// Counts in the table itself where it can. With the users table not opened, no current department
// or a department still being inserted, it falls back to the count of the copy.
int ConfigurationTables::savedDepartmentUserCount() const
{
    const dataset::WorkingCopy& pred = m_pred.copy;
    // A department not yet saved has no name of its own but the one typed.
    if (!m_clients.table || !pred.isOpen() || pred.currentRow() < 0 ||
        pred.state() == dataset::WorkingCopy::State::Insert)
        return departmentUserCount();
    // The count uses a table object of its own, so its range is not put on the one that m_clients
    // reads through.
    engine::Table users(m_clients.table->database(), datamodel::usersTable(), datamodel::byDepartmentIndex());
    users.setRange(datamodel::departmentColumn(),
                   pred.value(pred.currentRow(), pred.requireField(datamodel::departmentColumn())));
    return int(users.recordCount());
}

} // namespace kelmarin
