/*
 * Reads the schedule options from an INI file, replacing a default only where the stored value is
 * usable.
 */
#include "workstation/schedule/schedulesettings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::schedule {

ScheduleSettings ScheduleSettings::load(const QString& settingsFile)
{
    QSettings ini(settingsFile, QSettings::IniFormat);
    ScheduleSettings settings;
    const QString unit = ini.value(u"Schedule/PeriodicityUnit"_s).toString().trimmed().toLower();
    if (unit == u"years"_s)
        settings.unit = PeriodUnit::Years;
    bool number = false;
    // Missing, non-numeric and negative values all keep the default of 30, while 0 is accepted.
    const int days = ini.value(u"Schedule/DueSoonDays"_s).toInt(&number);
    if (number && days >= 0)
        settings.dueSoonDays = days;
    return settings;
}

} // namespace orvanta::schedule
