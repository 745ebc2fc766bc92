#pragma once

#include "workstation/schedule/calendar.h"

#include <QString>

namespace orvanta::schedule {

// The department's way of keeping the schedule, from the workstation's settings file: group
// [Schedule], PeriodicityUnit=months (the default) or years, DueSoonDays=30.
struct ScheduleSettings
{
    PeriodUnit unit = PeriodUnit::Months;
    int dueSoonDays = 30;

    static ScheduleSettings load(const QString& settingsFile);
};

} // namespace orvanta::schedule
