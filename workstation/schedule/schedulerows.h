#pragma once

#include "platform/dataset/packet.h"
#include "workstation/schedule/schedule.h"

namespace orvanta::schedule {

// The schedule as the schedule window lists it: name, type, serial number, place, last date,
// periodicity, next date, days left, the standing in words (with a stored next date that
// disagrees with the computed one said so) and the date the instrument is due for replacement. Field names are the
// instrument table's where they come from it.
dataset::DataPacket scheduleRows(const dataset::WorkingCopy& instruments, const std::vector<ScheduleEntry>& entries);

QString standingText(const ScheduleEntry& entry);

} // namespace orvanta::schedule
