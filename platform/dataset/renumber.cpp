#include "platform/dataset/renumber.h"

#include "platform/dataset/workingcopy.h"

#include <optional>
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
    copy.settle();                        // as leaving the row would: post what was typed, drop an untouched new row
    const WorkingCopy::Batch batch(copy); // the new numbers go to the journal as one record
    const WorkingCopy::Bookmark remembered = copy.bookmark();
    // The order as it stands: posting a number moves a row when the copy is sorted by it.
    std::vector<int> order(std::size_t(copy.recordCount()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = copy.storedRow(int(i));
    int numbered = 0;
    int expected = 0;
    for (const int stored : order) {
        const int position = positionOfStored(copy, stored, expected);
        if (position < 0)
            continue; // left the view before its turn: numbering follows what is shown
        const std::optional<qint64> held = copy.storedNumber(stored, field);
        ++numbered;
        // A number that stands already records no change.
        const int placed = held == numbered ? position : copy.postValue(position, field, qint64(numbered));
        // The next row follows this one, or takes its place when the number hid it.
        expected = placed >= 0 ? placed + 1 : position;
        if (progress)
            progress(numbered);
    }
    copy.gotoBookmark(remembered);
}

} // namespace dataset
