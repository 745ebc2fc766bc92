#pragma once

#include "workstation/session/configurationlists.h"
#include "workstation/session/departmentdatabase.h"
#include "workstation/session/pagestore.h"
#include "workstation/session/private/configurationlink.h"

#include <QObject>
#include <functional>
#include <vector>

namespace orvanta::session {

// What the opening of the department chosen in the lists came to.
struct DepartmentOpening
{
    bool opened = false;                              // false: the file could not be opened, and nothing was renumbered
    std::vector<registers::RegisterFailure> failures; // registers whose renumbering or save was refused
};

// How far the opening's renumbering is, 0 to 100; called whenever the figure changes.
using OpeningProgress = std::function<void(int percent)>;

// Everything a signed-in workstation holds without a window: the link to the configurator
// server, the department and user lists read through it, the chosen department's database and
// the one path by which its pages are stored.
class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    // Connects to the server and opens both lists. Throws automation::Error or AppServerError
    // with the reason.
    void start();

    // Opens the department chosen in the lists, then renumbers and stores every register as the
    // opening's housekeeping (without the user's edit right, see PageStore::Opening). A failure
    // is handed back, never shown: the caller tells the user.
    DepartmentOpening openDepartment(const OpeningProgress& progress = {});

    ConfigurationLink& link() { return m_link; }
    ConfigurationLists& lists() const { return *m_lists; }
    DepartmentDatabase& department() const { return *m_department; }
    // Under the rights of the user list's current row, the signed-in user; the registers'
    // working copies are bound to it from the start.
    PageStore& store() { return m_store; }

private:
    ConfigurationLink m_link;
    PageStore m_store;
    ConfigurationLists* m_lists;
    DepartmentDatabase* m_department;
};

} // namespace orvanta::session
