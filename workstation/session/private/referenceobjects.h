#pragma once

#include "data-model/valuesources.h"

#include <vector>

namespace orvanta::session {

// The reference table objects a department database opens beside its eight registers: one per
// register column that picks its value from a reference list, so several objects may stand for
// one table. In their opening order.
const std::vector<datamodel::ValueSource>& referenceObjects();

} // namespace orvanta::session
