#pragma once

#include <QDate>

namespace orvanta::schedule {

// How a department counts the periodicity of verification.
enum class PeriodUnit
{
    Months,
    Years
};

// The date so many months later (or earlier), as a calendar counts: a day the month lacks
// becomes its last day (31 January plus one month is 28 or 29 February).
QDate addMonths(QDate date, int months);
// count months or years, by the unit.
QDate addPeriod(QDate date, int count, PeriodUnit unit);

// A span of days, both ends included.
struct Period
{
    QDate from;
    QDate to;
    bool contains(QDate day) const { return day >= from && day <= to; }
};
Period monthOf(QDate day);
Period nextMonthOf(QDate day);
Period quarterOf(QDate day); // the calendar quarter holding the day

} // namespace orvanta::schedule
