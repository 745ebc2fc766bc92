#pragma once

#include "platform/engine/database.h"

namespace tools {

// Fills a copy of the template with a plausible department: dozens of rows in every register
// and the instrument register, drawn from the starting lists (fixed seed, same file every run).
void fillDemoDepartment(engine::Database& database);

} // namespace tools
