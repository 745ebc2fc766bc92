#include "workstation/session/session.h"

#include "data-model/registers.h"
#include "platform/dataset/runaside.h"
#include "platform/errors/usererror.h"

#include <algorithm>

namespace orvanta::session {

Session::Session(QObject* parent)
    : QObject(parent), m_store([this] { return m_lists->rights(); }, [this] { return m_lists->userName(); }),
      m_lists(new ConfigurationLists(this)), m_department(new DepartmentDatabase(this))
{
    for (registers::RegisterChain* chain : m_department->registers().chains()) {
        m_store.bind(*chain->workingCopy(), Right::RegistersEdit, datamodel::rowNumberColumn());
        // The department's connection is the window thread's; it is lent to a worker for each
        // read and store of a register, while that thread only paints and runs its timers.
        chain->workingCopy()->setRunner(dataset::runAside);
    }
}

Session::~Session()
{
    // The lists read through the link: they go before it.
    delete m_lists;
    m_lists = nullptr;
    // The register copies store through m_store: they go before it.
    delete m_department;
    m_department = nullptr;
}

void Session::start()
{
    m_link.connect();
    m_lists->open(m_link.server());
}

DepartmentOpening Session::openDepartment(const OpeningProgress& progress)
{
    DepartmentOpening opening;
    try {
        m_department->open(m_lists->databasePath());
    } catch (const UserError&) {
        return opening; // the caller says there is no connection, as it always has
    }
    opening.opened = true;

    int total = 0;
    for (const registers::RegisterChain* chain : m_department->registers().chains())
        total += chain->workingCopy()->recordCount();
    int lastPercent = -1;
    const auto advance = [&, done = 0](int) mutable {
        const int percent = total > 0 ? int(std::min<qint64>(qint64(++done) * 100 / total, 100)) : 100;
        if (percent != lastPercent && progress) {
            lastPercent = percent;
            progress(percent);
        }
    };
    const PageStore::Opening housekeeping(m_store);
    opening.failures = m_department->renumberAndSave(advance);
    return opening;
}

} // namespace orvanta::session
