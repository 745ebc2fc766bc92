/*
 * Stands between a page's working copy and its provider. bind() installs a store function on the
 * copy, and what the copy stores later arrives in store(), which checks the edit right, insists on
 * a department table and applies the change log along with its history entries. The bindings also
 * tell which copies are journaled, whether the journals or the copy come first. The installed
 * function captures this object, which must therefore outlive the stores of the bound copies.
 */
#include "workstation/session/pagestore.h"

#include "data-model/changehistory.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/table.h"

#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

PageStore::PageStore(std::function<UserRights()> rights, std::function<QString()> userName)
    : m_rights(std::move(rights)), m_userName(std::move(userName)), m_machine(QSysInfo::machineHostName())
{
}

PageStore::~PageStore() = default;

namespace {

// The pages whose work a crash must not lose; lists edited directly are stored at once.
bool journaled(Right editRight)
{
    return editRight == Right::RegistersEdit || editRight == Right::InstrumentsEdit;
}

} // namespace

void PageStore::setJournals(std::unique_ptr<PendingJournals> journals)
{
    // The assignment destroys the previous journals, whose destructor takes them off their copies,
    // before the loop below attaches the new ones. In the other order the copies would end up
    // without a journal.
    m_journals = std::move(journals);
    if (!m_journals)
        return;
    for (const Binding& b : m_bindings) {
        if (b.copy && journaled(b.editRight))
            m_journals->attach(*b.copy);
    }
}

bool PageStore::permits(Right editRight) const
{
    // The exception during an Opening covers RegistersEdit alone; InstrumentsEdit must still be
    // granted.
    return m_rights().granted(editRight) || (m_opening && editRight == Right::RegistersEdit);
}

void PageStore::bind(dataset::WorkingCopy& copy, Right editRight, const QString& numberColumn)
{
    // Clears out destroyed copies and an earlier binding of this copy, so editRightOf() finds the
    // right given last.
    std::erase_if(m_bindings, [&](const Binding& b) { return !b.copy || b.copy == &copy; });
    m_bindings.push_back({&copy, editRight});
    copy.setStore([this, &copy, editRight, numberColumn](dataset::Provider& provider, const dataset::ChangeLog& log,
                                                         int maxErrors) {
        return store(copy, editRight, numberColumn, provider, log, maxErrors);
    });
    if (m_journals && journaled(editRight))
        m_journals->attach(copy);
}

std::optional<Right> PageStore::editRightOf(const dataset::WorkingCopy& copy) const
{
    for (const Binding& b : m_bindings) {
        if (b.copy == &copy)
            return b.editRight;
    }
    return std::nullopt;
}

QString PageStore::refusal(Right editRight)
{
    return u"Нет права на изменение раздела «%1»"_s.arg(sectionTitle(editRight));
}

dataset::WorkingCopy* PageStore::boundCopy(const QString& table) const
{
    for (const Binding& b : m_bindings) {
        // The cast gives nullptr for a missing provider as well as for one that is not over a
        // department table; both are passed over.
        const auto* provider = b.copy ? dynamic_cast<const dataset::TableProvider*>(b.copy->provider()) : nullptr;
        if (provider && engine::sameName(provider->table().name(), table))
            return b.copy;
    }
    return nullptr;
}

dataset::ApplyResult PageStore::store(const dataset::WorkingCopy& copy, Right editRight, const QString& numberColumn,
                                      dataset::Provider& provider, const dataset::ChangeLog& log, int maxErrors) const
{
    // A refusal is returned as a failed result and not thrown, before anything touches the
    // provider.
    if (!permits(editRight)) {
        dataset::ApplyResult refused;
        refused.ok = false;
        refused.reason = refusal(editRight);
        return refused;
    }
    auto* table = dynamic_cast<dataset::TableProvider*>(&provider);
    if (!table) {
        dataset::ApplyResult refused;
        refused.ok = false;
        refused.reason = u"Изменения не сохранены: их нельзя записать в историю изменений"_s;
        return refused;
    }
    engine::Table history(table->table().database(), datamodel::historyTableName());
    const RecordedTable recorded{table->table().name(), table->table().schema().fields.front().name, numberColumn};
    // The renumbering at the department's opening is done before anyone signs in.
    const Author author{m_opening ? QString() : m_userName(), m_machine};
    // The rights and the author are read here, on the copy's thread: the lists they come from are
    // the window's. Only the engine's share runs where the copy says.
    dataset::ApplyResult result;
    // The lambdas hold result, history and author by reference, so run() has to finish the work
    // before it returns.
    copy.run([&] {
        result = table->applyUpdates(log, maxErrors, [&](const dataset::ApplyResult& applied) {
            recordChanges(history, recorded, log, applied, author);
        });
    });
    return result;
}

} // namespace orvanta::session
