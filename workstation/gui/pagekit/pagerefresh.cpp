/*
 * Rebases a working copy with no choices passed and afterwards warns of changes that collided with
 * other users' work. The rebase is wrapped in a function, so that the caller can run it inside its
 * own steps.
 */
#include "workstation/gui/pagekit/pagerefresh.h"

#include "platform/dataset/rebase.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/shell/messageservice.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::pagekit {

void refreshKeepingChanges(QWidget* parent, dataset::WorkingCopy& copy,
                           const std::function<void(const std::function<void()>& reread)>& around)
{
    dataset::RebaseOutcome outcome;
    // Writes to a local by reference, so around has to call it before returning, not store it for
    // later.
    const auto reread = [&] { outcome = dataset::rebase(copy); };
    try {
        if (around)
            around(reread);
        else
            reread();
    } catch (const UserError& e) {
        widgets::warn(parent, u"Данные не обновлены.\n%1"_s.arg(e.message()));
        return;
    }
    // Both cases can occur in one refresh; they are joined into a single warning, and without
    // either nothing is shown.
    QStringList told;
    if (!outcome.gone.empty())
        told
            << u"Записи, изменённые вами, удалили на другом рабочем месте; они добавлены заново с вашими значениями: %1"_s
                   .arg(outcome.gone.size());
    if (!outcome.overlapping.empty())
        told << u"Поля, изменённые вами, изменили и на другом рабочем месте; оставлены ваши значения, записей: %1"_s
                    .arg(outcome.overlapping.size());
    if (!told.isEmpty())
        widgets::warn(parent, told.join(u"\n"_s));
}

} // namespace orvanta::pagekit
