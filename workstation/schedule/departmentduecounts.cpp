/*
 * Counts due instruments straight from the stored table, through a temporary working copy that is
 * discarded on return, so edits pending elsewhere do not show in the figures.
 */
#include "workstation/schedule/departmentduecounts.h"

#include "data-model/instrument.h"
#include "platform/dataset/tableprovider.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/table.h"

namespace orvanta::schedule {

DueCounts departmentDueCounts(const engine::Database& department, QDate today, PeriodUnit unit)
{
    // Declared in order of dependence: destruction runs backwards, copy, provider, then table.
    engine::Table table(department, datamodel::instrumentRegister().table);
    dataset::TableProvider provider(table);
    dataset::WorkingCopy instruments;
    instruments.setProvider(&provider);
    instruments.open();
    return dueCounts(instruments, today, unit);
}

} // namespace orvanta::schedule
