#pragma once

#include "workstation/session/changehistory.h"
#include "workstation/session/pendingjournals.h"
#include "workstation/session/rights.h"

#include "platform/dataset/provider.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dataset {
class WorkingCopy;
}

namespace orvanta::session {

// The one path by which a page's changes reach the department database, whichever command
// starts the store (Save, closing, a page's own writing): the signed-in user's edit right for
// the page is checked, then the change log is applied in one transaction. Every working copy of
// a page is bound to it when it is made, so no page can write past the right.
class PageStore
{
public:
    // rights and userName: the signed-in user's, read afresh at every store.
    PageStore(std::function<UserRights()> rights, std::function<QString()> userName);
    ~PageStore();

    // Whether the pages the edit right governs may be written.
    bool permits(Right editRight) const;
    // What a store refused for want of the edit right says.
    static QString refusal(Right editRight);

    // Every store of the copy, direct editing's included, takes this path under the right.
    // numberColumn: the column a renumbering of the copy rewrites, recorded as one entry.
    void bind(dataset::WorkingCopy& copy, Right editRight, const QString& numberColumn);
    // The edit right a copy was bound under; none for a copy never bound.
    std::optional<Right> editRightOf(const dataset::WorkingCopy& copy) const;
    // The living copy bound over the department table of that name; nullptr when there is none.
    dataset::WorkingCopy* boundCopy(const QString& table) const;

    // The signed-in user's journals of pending changes: every register and instrument page copy
    // bound, now or later, is journaled in them; nullptr ends journaling (what was journaled
    // stays on the disk).
    void setJournals(std::unique_ptr<PendingJournals> journals);
    PendingJournals* journals() const { return m_journals.get(); }

    // The department's opening stores its renumbering before anyone signs in, as renumbering is
    // housekeeping done for every user: while one lives, the registers are written without
    // their edit right.
    class Opening
    {
    public:
        explicit Opening(PageStore& store) : m_store(store) { m_store.m_opening = true; }
        ~Opening() { m_store.m_opening = false; }
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;

    private:
        PageStore& m_store;
    };

private:
    dataset::ApplyResult store(const dataset::WorkingCopy& copy, Right editRight, const QString& numberColumn,
                               dataset::Provider& provider, const dataset::ChangeLog& log, int maxErrors) const;

    struct Binding
    {
        QPointer<dataset::WorkingCopy> copy;
        Right editRight;
    };

    std::function<UserRights()> m_rights;
    std::function<QString()> m_userName;
    std::vector<Binding> m_bindings;
    std::unique_ptr<PendingJournals> m_journals;
    QString m_machine;
    bool m_opening = false;
};

} // namespace orvanta::session
