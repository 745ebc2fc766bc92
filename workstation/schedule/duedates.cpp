/*
 * Works out when an instrument is next due for verification and replacement, then grades the
 * verification date against today. A stored date wins over a computed one.
 */
#include "workstation/schedule/private/duedates.h"

namespace orvanta::schedule {

DueDates dueDates(const InstrumentDates& dates, PeriodUnit unit)
{
    DueDates due;
    // A periodicity of zero or less gives no next date: it would make the last one due again.
    if (dates.lastVerification.isValid() && dates.periodicity && *dates.periodicity > 0)
        due.computedVerification = addPeriod(dates.lastVerification, *dates.periodicity, unit);
    // The computed date is kept even when a stored one wins, so that disagrees() can compare them.
    due.nextVerification =
        dates.storedNextVerification.isValid() ? dates.storedNextVerification : due.computedVerification;
    if (dates.storedReplacement.isValid())
        due.replacement = dates.storedReplacement;
    else if (dates.installed.isValid() && dates.serviceLife && *dates.serviceLife > 0)
        due.replacement = addPeriod(dates.installed, *dates.serviceLife, PeriodUnit::Years);
    return due;
}

DueMark dueMark(const DueDates& due, QDate today, int soonDays)
{
    // Without this test a missing date would go into the day count below.
    if (!due.nextVerification.isValid())
        return DueMark::NoData;
    // Today itself counts as 0 days left, not overdue. With soonDays 30, a date 30 days ahead is
    // DueSoon and one 31 days ahead is None.
    const qint64 left = today.daysTo(due.nextVerification);
    if (left < 0)
        return DueMark::Overdue;
    return left <= soonDays ? DueMark::DueSoon : DueMark::None;
}

} // namespace orvanta::schedule
