#include "workstation/gui/private/pendingworkquestion.h"

#include "platform/engine/table.h"
#include "workstation/gui/messages.h"
#include "workstation/registers/departmentregisters.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {

// A register by its tab caption; the instrument page's lists by the page's title.
QString titleOf(const QString& table, const registers::DepartmentRegisters& registers)
{
    for (const registers::RegisterChain* chain : registers.chains()) {
        if (engine::sameName(chain->info().table, table))
            return chain->info().caption;
    }
    return messages::InstrumentPageTitle;
}

} // namespace

bool askRestorePendingWork(QWidget* parent, const std::vector<session::PendingJournals::Left>& left,
                           const registers::DepartmentRegisters& registers)
{
    QStringList titles;
    std::vector<int> counts;
    bool replaced = false;
    for (const session::PendingJournals::Left& journal : left) {
        const QString title = titleOf(journal.table, registers);
        const qsizetype at = titles.indexOf(title);
        if (at < 0) {
            titles << title;
            counts.push_back(journal.changes);
        } else {
            counts[std::size_t(at)] += journal.changes;
        }
        replaced = replaced || journal.replaced;
    }
    QStringList lines;
    for (qsizetype i = 0; i < titles.size(); ++i)
        lines << messages::PendingWorkLine.arg(titles[i]).arg(counts[std::size_t(i)]);
    QString text = messages::PendingWorkLeft.arg(lines.join(u'\n'));
    if (replaced)
        text += u"\n\n"_s + messages::DepartmentFileReplaced;
    return messages::ask(parent, text + u"\n\n"_s + messages::RestorePendingWork);
}

} // namespace orvanta::gui
