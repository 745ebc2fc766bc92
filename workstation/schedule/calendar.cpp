/*
 * Month arithmetic on dates and the month and quarter spans built on it.
 */
#include "workstation/schedule/calendar.h"

namespace orvanta::schedule {

QDate addMonths(QDate date, int months)
{
    if (!date.isValid())
        return {};
    // Months are counted from year 0: 31 January 2024 plus 1 gives 24289, so year 2024, month 2,
    // and day 31 is cut to 29.
    const int index = date.year() * 12 + (date.month() - 1) + months;
    // Integer division rounds toward zero, so negative counts are shifted to round down: -1 gives
    // year -1, month 12.
    const int year = index >= 0 ? index / 12 : (index - 11) / 12;
    const int month = index - year * 12 + 1;
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::min(date.day(), last));
}

QDate addPeriod(QDate date, int count, PeriodUnit unit)
{
    return addMonths(date, unit == PeriodUnit::Years ? count * 12 : count);
}

Period monthOf(QDate day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addDays(first.daysInMonth() - 1)};
}

Period nextMonthOf(QDate day)
{
    return monthOf(addMonths(QDate(day.year(), day.month(), 1), 1));
}

Period quarterOf(QDate day)
{
    // The division drops to the quarter's first month: August gives 7 / 3 * 3 + 1 = 7, July.
    const QDate first(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
    return {first, addMonths(first, 3).addDays(-1)};
}

} // namespace orvanta::schedule
