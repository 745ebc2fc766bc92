#pragma once

#include "workstation/schedule/calendar.h"

#include <QDate>
#include <optional>

namespace orvanta::schedule {

// What an instrument's row says about its verification and replacement.
struct InstrumentDates
{
    QDate lastVerification;         // `Дата последней пов`
    QDate storedNextVerification;   // `Дата последующей пов`
    std::optional<int> periodicity; // `Периодичность пов-ки`, months or years by the setting
    QDate installed;                // `Дата уст-ки`
    std::optional<int> serviceLife; // `Средний срок службы`, years
    QDate storedReplacement;        // `Дата замены прибора на но`
};

// The dates the schedule goes by.
struct DueDates
{
    QDate nextVerification;     // stored where set, else last plus the periodicity; null: not enough data
    QDate computedVerification; // last plus the periodicity; null when either is missing
    QDate replacement;          // stored where set, else installation plus the service life
    // A stored next date other than the computed one: shown as such, never replaced.
    bool disagrees() const
    {
        return nextVerification.isValid() && computedVerification.isValid() && nextVerification != computedVerification;
    }
};

DueDates dueDates(const InstrumentDates& dates, PeriodUnit unit);

// How a row of the instrument page is marked.
enum class DueMark
{
    None,
    DueSoon,
    Overdue,
    NoData
};
// soonDays: a verification within that many days of today is due soon.
DueMark dueMark(const DueDates& due, QDate today, int soonDays);

} // namespace orvanta::schedule
