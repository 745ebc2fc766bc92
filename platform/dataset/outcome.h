#pragma once

#include "platform/dataset/provider.h"

#include <QString>
#include <vector>

namespace dataset {

class WorkingCopy;

// Outcome of an operation on a working copy that its window reports. On refusal: why, the
// visible row to blame (-1 when none) and the rows of a refused save that someone else changed.
// Every pending change stays where it was; the data layer never shows it.
struct Outcome
{
    bool ok = true;
    QString reason;
    int row = -1;
    std::vector<Conflict> conflicts;
};

// What applying the copy's changes came to, the refused change found among the copy's rows.
Outcome outcomeOf(const WorkingCopy& copy, const ApplyResult& applied);

} // namespace dataset
