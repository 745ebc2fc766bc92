#include "workstation/session/pagestore.h"

#include "platform/dataset/workingcopy.h"

using namespace Qt::Literals::StringLiterals;

namespace session {

bool PageStore::permits(Right editRight) const
{
    return m_rights().granted(editRight) || (m_opening && editRight == Right::RegistersEdit);
}

void PageStore::bind(dataset::WorkingCopy& copy, Right editRight)
{
    copy.setStore([this, editRight](dataset::Provider& provider, const dataset::ChangeLog& log, int maxErrors) {
        return store(editRight, provider, log, maxErrors);
    });
}

dataset::ApplyResult PageStore::store(Right editRight, dataset::Provider& provider, const dataset::ChangeLog& log,
                                      int maxErrors) const
{
    if (!permits(editRight)) {
        dataset::ApplyResult refused;
        refused.ok = false;
        refused.reason = u"Нет права на изменение раздела «%1»"_s.arg(sectionTitle(editRight));
        return refused;
    }
    return provider.applyUpdates(log, maxErrors);
}

} // namespace session
