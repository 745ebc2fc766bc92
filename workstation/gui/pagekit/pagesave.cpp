#include "workstation/gui/pagekit/pagesave.h"

#include "platform/dataset/rebase.h"
#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/pagekit/conflictwindow.h"
#include "workstation/session/pagestore.h"

using namespace Qt::Literals::StringLiterals;

namespace pagekit {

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
    for (const widgets::GridColumn& c : layout.columns)
        titles.insert(c.field.toLower(), c.title);
    return titles;
}

std::optional<registers::Outcome> saveResolvingConflicts(QWidget* parent, dataset::WorkingCopy& copy,
                                                         const ConflictTitles& titles,
                                                         const std::function<registers::Outcome()>& save)
{
    const registers::Outcome outcome = save();
    if (outcome.ok || outcome.conflicts.empty())
        return outcome;
    return resolveConflicts(parent, copy, outcome, titles, save);
}

std::optional<registers::Outcome> resolveConflicts(QWidget* parent, dataset::WorkingCopy& copy,
                                                   const registers::Outcome& refused, const ConflictTitles& titles,
                                                   const std::function<registers::Outcome()>& saveAgain)
{
    if (refused.row >= 0 && refused.row < copy.recordCount())
        copy.setCurrentRow(refused.row);
    ConflictWindow window(copy.changeLog(), refused.conflicts, titles.fieldTitles, {}, parent);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt; // everything stays pending, as the refusal left it
    try {
        dataset::rebase(copy, window.choices());
    } catch (const UserError& e) {
        widgets::warn(parent, gui::messages::refusedSave({false, e.message(), -1, {}}));
        return std::nullopt;
    }
    return saveAgain();
}

} // namespace pagekit
