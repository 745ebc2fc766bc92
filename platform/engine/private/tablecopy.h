#pragma once

#include "platform/engine/database.h"

namespace engine {

// Copies every table of source, layout and rows, into target, which holds none of them yet,
// as one transaction of target; source is read in one consistent state and left untouched.
// The rows of every table are counted on both sides before the copy is committed; a count
// that differs fails the copy and leaves target as it was.
void copyTables(const Database& source, const Database& target);

// Makes target hold exactly the tables and rows of source, in one transaction of target: a
// table of the same layout keeps its structure and gets the rows (so connections holding it
// open read the new rows), others are dropped or created; a table not of the engine's layouts
// (another program's, in a database on a server) is left alone. Counts are checked as by
// copyTables.
void replaceTables(const Database& source, const Database& target);

} // namespace engine
