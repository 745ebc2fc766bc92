#pragma once

#include <functional>

namespace dataset {
class WorkingCopy;
}

namespace orvanta::instruments {

// Sets `Всего` of every model the models list shows, in its order and under its filter, to the
// number of instruments of that name (`Наименование` equal to `NameMarki`) that are not
// indicators (`Индикатор` other than "Да"). Instrument rows count as they stand: pending inserts
// in, pending deletes out, and whatever filter the user set on the instrument list, which is left
// in force. Two models of one name get the same number. The new counts are pending changes of
// the models list. One pass over the instruments, then one over the models.
// progress: the number of models done so far, of total. Returns how many models were counted.
// Throws engine::Error when the models list refuses a count (it stays in its edit state).
int countInstrumentsPerModel(dataset::WorkingCopy& models, const dataset::WorkingCopy& instruments,
                             const std::function<void(int done, int total)>& progress = {});

} // namespace orvanta::instruments
