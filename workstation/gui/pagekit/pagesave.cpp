/*
 * Saves a page's working copy and, when the save is refused over conflicts, leads the user through
 * resolving them. saveResolvingConflicts() tries the save and passes such a refusal to
 * resolveConflicts(), which shows the window, rebases the copy with the choices made and saves
 * again. permitsEdit() and fieldTitles() are helpers for the pages.
 */
#include "workstation/gui/pagekit/pagesave.h"

#include "platform/dataset/rebase.h"
#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/pagekit/conflictwindow.h"
#include "workstation/session/pagestore.h"
#include "workstation/session/rowhistory.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::pagekit {

namespace {

// "Сохранил" of each conflicting row: the newest entry of its history; empty where there is
// none or it cannot be read (the window then shows the stored values alone).
std::vector<QString> storedBy(const ConflictTitles& titles, dataset::WorkingCopy& copy,
                              const std::vector<dataset::Conflict>& conflicts)
{
    // Sized to match the conflicts from the start, so every early way out still returns one text,
    // perhaps empty, per row. An error midway keeps the texts already filled in.
    std::vector<QString> texts(conflicts.size());
    if (!titles.store)
        return texts;
    try {
        const session::RowHistory history(*titles.store, copy);
        for (std::size_t i = 0; i < conflicts.size(); ++i) {
            // An entry without a user shows its machine instead, as in "PC7, 05.03.2024 14:07", in
            // local time.
            if (const std::optional<session::HistoryEntry> last = history.newestOfChange(conflicts[i].change))
                texts[i] = u"%1, %2"_s.arg(last->user.isEmpty() ? last->machine : last->user,
                                           last->time.toLocalTime().toString(u"dd.MM.yyyy hh:mm"_s));
        }
    } catch (const UserError&) {
        // Who stored a row is a help to the choice, not a condition of it.
    }
    return texts;
}

} // namespace

bool permitsEdit(QWidget* parent, const session::PageStore& store, session::Right editRight)
{
    if (store.permits(editRight))
        return true;
    widgets::warn(parent, session::PageStore::refusal(editRight));
    return false;
}

QHash<QString, QString> fieldTitles(const widgets::ColumnLayout& layout)
{
    QHash<QString, QString> titles;
    // Lower-case keys match the lookup in the conflict window. If two columns show the same field,
    // the later title wins.
    for (const widgets::GridColumn& c : layout.columns)
        titles.insert(c.field.toLower(), c.title);
    return titles;
}

std::optional<registers::Outcome> saveResolvingConflicts(QWidget* parent, dataset::WorkingCopy& copy,
                                                         const ConflictTitles& titles,
                                                         const std::function<registers::Outcome()>& save)
{
    const registers::Outcome outcome = save();
    // A refusal without conflicts goes back to the caller with no message shown here.
    if (outcome.ok || outcome.conflicts.empty())
        return outcome;
    return resolveConflicts(parent, copy, outcome, titles, save);
}

std::optional<registers::Outcome> resolveConflicts(QWidget* parent, dataset::WorkingCopy& copy,
                                                   const registers::Outcome& refused, const ConflictTitles& titles,
                                                   const std::function<registers::Outcome()>& saveAgain)
{
    // The refusal may name no row (negative), hence the range check before moving to it.
    if (refused.row >= 0 && refused.row < copy.recordCount())
        copy.setCurrentRow(refused.row);
    ConflictWindow window(copy.changeLog(), refused.conflicts, titles.fieldTitles,
                          storedBy(titles, copy, refused.conflicts), parent);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt; // everything stays pending, as the refusal left it
    try {
        // The choices are keyed by index into the change log the window was built from, so the log
        // must not change between the two.
        dataset::rebase(copy, window.choices());
    } catch (const UserError& e) {
        // Row -1 keeps a row number out of the message, since the failed reading concerns the
        // whole copy.
        widgets::warn(parent, gui::messages::refusedSave({false, e.message(), -1, {}}));
        return std::nullopt;
    }
    // The second result is returned as it is: if rows were changed elsewhere yet again, the caller
    // receives those conflicts and no second window opens here.
    return saveAgain();
}

} // namespace orvanta::pagekit
