#pragma once

#include "workstation/schedule/calendar.h"

#include <optional>
#include <vector>

namespace dataset {
class WorkingCopy;
}

namespace orvanta::schedule {

// Of the visible rows given, those whose `Периодичность пов-ки` is missing (or not above zero).
std::vector<int> rowsWithoutPeriodicity(const dataset::WorkingCopy& instruments, const std::vector<int>& rows);

// "Отметить поверку": each visible row gets the date as its last verification and the next one
// computed from its periodicity; a row without one takes `periodicity`. Every row is one pending
// edit of the list, stored by the page's save. Throws UserError when the list refuses a row
// (the rows done so far stay pending) or when a row has no periodicity and none is given (nothing
// is changed then).
void markVerified(dataset::WorkingCopy& instruments, const std::vector<int>& rows, QDate date,
                  std::optional<int> periodicity, PeriodUnit unit);

} // namespace orvanta::schedule
