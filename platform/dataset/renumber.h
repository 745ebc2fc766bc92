#pragma once

#include <functional>

namespace dataset {

class WorkingCopy;

// Rewrites a number column as 1, 2, 3, ... in the order the copy shows its rows when called,
// one posted edit a row (a row whose number stands already is passed by), and returns to
// the row that was current. A row the copy refuses throws engine::Error from postValue(), that
// row current and unchanged; the rows numbered before it keep their new numbers.
// progress is called with the running count of numbered rows.
void renumber(WorkingCopy& copy, int field, const std::function<void(int numbered)>& progress = {});

} // namespace dataset
