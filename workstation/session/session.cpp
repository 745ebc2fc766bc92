#include "workstation/session/session.h"

#include "data-model/registers.h"

namespace session {

Session::Session(QObject* parent)
    : QObject(parent)
    , m_store([this] { return m_lists->rights(); }, [this] { return m_lists->userName(); })
    , m_lists(new ConfigurationLists(this))
    , m_department(new DepartmentDatabase(this))
{
    for (registers::RegisterChain* chain : m_department->registers().chains())
        m_store.bind(*chain->workingCopy(), Right::RegistersEdit, datamodel::rowNumberColumn());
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

} // namespace session
