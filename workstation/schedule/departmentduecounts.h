#pragma once

#include "workstation/schedule/schedule.h"

namespace engine {
class Database;
}

namespace orvanta::schedule {

// The status bar's figures read from the department's `Instrument` table as stored. Throws
// engine::Error when the table cannot be read.
DueCounts departmentDueCounts(const engine::Database& department, QDate today, PeriodUnit unit);

} // namespace orvanta::schedule
