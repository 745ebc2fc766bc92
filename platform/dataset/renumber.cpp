#include "renumber.h"

#include "engine/error.h"
#include "workingcopy.h"

#include <vector>

namespace dataset {

namespace {

// The visible position of a stored row, which numbering the sort column itself may have moved;
// the guess saves a search in the usual case.
int positionOfStored(const WorkingCopy& copy, int stored, int expected)
{
    return copy.storedRow(expected) == stored ? expected : copy.rowOfStored(stored);
}

} // namespace

void renumber(WorkingCopy& copy, int field, const std::function<void(int)>& progress)
{
    copy.settle(); // as leaving the row would: post what was typed, drop an untouched new row
    const WorkingCopy::Bookmark remembered = copy.bookmark();
    // The order as it stands: posting a number moves a row when the copy is sorted by it.
    std::vector<int> order(std::size_t(copy.recordCount()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = copy.storedRow(int(i));
    try {
        int numbered = 0;
        int expected = 0;
        for (const int stored : order) {
            const int position = positionOfStored(copy, stored, expected);
            if (position < 0)
                continue; // left the view before its turn: numbering follows what is shown
            const QVariant held = copy.storedValue(stored, field);
            if (!held.isNull() && held.toLongLong() == numbered + 1) {
                // Already right: the same number records no change, and moving the cursor
                // there costs every view that follows it.
                ++numbered;
                expected = position + 1;
                if (progress)
                    progress(numbered);
                continue;
            }
            copy.setCurrentRow(position);
            copy.setValue(field, qint64(++numbered));
            copy.post();
            // The next row follows this one, or takes its place when the number hid it.
            expected = copy.storedRow(copy.currentRow()) == stored ? copy.currentRow() + 1 : copy.currentRow();
            if (progress)
                progress(numbered);
        }
    } catch (const engine::Error&) {
        copy.cancel();
        throw;
    }
    copy.gotoBookmark(remembered);
}

} // namespace dataset
