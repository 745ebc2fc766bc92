/*
 * Goes through the live rows of the instrument list, derives each row's due dates and sets the
 * next verification against today. One function lists the rows that belong in a period's schedule,
 * the other only counts them for the current month. Both take today from the caller, so one date
 * holds for the whole pass.
 */
#include "workstation/schedule/schedule.h"

#include "platform/dataset/workingcopy.h"
#include "workstation/schedule/instrumentdates.h"

namespace orvanta::schedule {

std::vector<ScheduleEntry> scheduleOf(const dataset::WorkingCopy& instruments, Period period, QDate today,
                                      PeriodUnit unit)
{
    const InstrumentFields fields(instruments);
    std::vector<ScheduleEntry> entries;
    for (const int row : instruments.liveRows()) {
        const DueDates due = dueDates(readDates(instruments, fields, row), unit);
        // Rows with no date are listed whatever the period; their 0 days left means nothing.
        if (!due.nextVerification.isValid()) {
            entries.push_back({row, Standing::NoData, due, 0});
            continue;
        }
        const int left = int(today.daysTo(due.nextVerification));
        // Tested before the period: an overdue row is listed even when its date lies outside the
        // period, and a past date inside it is Overdue, not Due.
        if (left < 0)
            entries.push_back({row, Standing::Overdue, due, left});
        else if (period.contains(due.nextVerification))
            entries.push_back({row, Standing::Due, due, left});
    }
    return entries;
}

DueCounts dueCounts(const dataset::WorkingCopy& instruments, QDate today, PeriodUnit unit)
{
    const InstrumentFields fields(instruments);
    const QDate monthEnd = monthOf(today).to;
    DueCounts counts;
    for (const int row : instruments.liveRows()) {
        const QDate next = dueDates(readDates(instruments, fields, row), unit).nextVerification;
        // Unlike in the schedule, rows with no date are left out of both figures.
        if (!next.isValid())
            continue;
        // On 10 March, 9 March is overdue, 10 to 31 March is due this month, and 1 April is in
        // neither count.
        if (next < today)
            ++counts.overdue;
        else if (next <= monthEnd)
            ++counts.dueThisMonth;
    }
    return counts;
}

} // namespace orvanta::schedule
