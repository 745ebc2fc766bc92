/*
 * A successful apply yields the default Outcome; a refusal carries over its reason, blamed row and
 * conflicts.
 */
#include "platform/dataset/outcome.h"

#include "platform/dataset/workingcopy.h"

namespace dataset {

Outcome outcomeOf(const WorkingCopy& copy, const ApplyResult& applied)
{
    if (applied.ok)
        return {};
    return {false, applied.reason, copy.rowOfChange(applied.refusedChange), applied.conflicts};
}

} // namespace dataset
