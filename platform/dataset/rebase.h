#pragma once

#include <map>
#include <vector>

namespace dataset {

class WorkingCopy;

// How a row's pending edit meets what someone else stored in that row meanwhile.
enum class Rebase
{
    Merge,      // the stored row with this copy's edits of the fields nobody else changed
    KeepMine,   // the stored row with every edit of this copy, also where both changed a field
    TakeStored, // the stored row as it is: this copy's change of the row is dropped
};

struct RebaseOutcome
{
    // Changes of the log as it stood whose row was deleted elsewhere: an edit comes back as a
    // new row with the values typed, so that nothing typed is lost unseen.
    std::vector<int> gone;
    // Changes that wrote fields changed elsewhere too, put back whole for want of a choice.
    std::vector<int> overlapping;
};

// Reads the copy's rows again and puts its pending changes back on top of them, each row found
// by its AutoInc key. choices: by index into the change log as it stood; a change without one
// is put back whole. The copy must be unfiltered and have a key; throws engine::Error, the copy
// as it was, when either is missing or the rows cannot be read.
RebaseOutcome rebase(WorkingCopy& copy, const std::map<int, Rebase>& choices = {});

} // namespace dataset
