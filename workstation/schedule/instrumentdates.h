#pragma once

#include "workstation/schedule/private/duedates.h"

namespace dataset {
class WorkingCopy;
}

namespace orvanta::schedule {

// The columns of the instrument list that the schedule reads and writes, found once.
struct InstrumentFields
{
    explicit InstrumentFields(const dataset::WorkingCopy& instruments); // throws engine::Error
    int name, type, serial, place;
    int periodicity, lastVerification, nextVerification;
    int installed, serviceLife, replacement;
};

// A stored row's dates as they stand, pending changes included.
InstrumentDates readDates(const dataset::WorkingCopy& instruments, const InstrumentFields& fields, int storedRow);

} // namespace orvanta::schedule
