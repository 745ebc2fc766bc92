#pragma once

#include "workstation/schedule/private/duedates.h"

#include <vector>

namespace dataset {
class WorkingCopy;
}

namespace orvanta::schedule {

// Why an instrument stands in the schedule.
enum class Standing
{
    Overdue,
    Due,
    NoData
};

struct ScheduleEntry
{
    int storedRow; // of the instrument list
    Standing standing;
    DueDates due;
    int daysLeft; // to the next verification from today; negative when overdue, 0 without data
};

// The instruments whose verification falls in the period, every overdue one (before today) and
// every one without the data to tell its next date, in the instrument list's stored order.
// Reads the list as it stands, pending changes included, whatever filter it shows.
std::vector<ScheduleEntry> scheduleOf(const dataset::WorkingCopy& instruments, Period period, QDate today,
                                      PeriodUnit unit);

// The status bar's figures: overdue now, and due from today to the end of this month.
struct DueCounts
{
    int overdue = 0;
    int dueThisMonth = 0;
};
DueCounts dueCounts(const dataset::WorkingCopy& instruments, QDate today, PeriodUnit unit);

} // namespace orvanta::schedule
