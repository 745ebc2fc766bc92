#include "workstation/session/session.h"

namespace session {

Session::Session(QObject* parent)
    : QObject(parent), m_lists(new ConfigurationLists(this)), m_department(new DepartmentDatabase(this))
{
}

Session::~Session()
{
    // The lists read through the link: they go before it.
    delete m_lists;
    m_lists = nullptr;
}

void Session::start()
{
    m_link.connect();
    m_lists->open(m_link.server());
}

} // namespace session
