#pragma once

#include "platform/engine/private/backend.h"

#include <memory>

// Databases on a PostgreSQL server, reached through libpq by a "postgresql://" URL (internal).
namespace engine::pg {

// Connects; throws Error naming the location when the server cannot be reached, refuses the
// login or the URL carries a password (it belongs in libpq's password or service file).
std::shared_ptr<Backend> open(const QString& location);
// The same for a database that must hold no tables yet.
std::shared_ptr<Backend> createIn(const QString& location);
// Drops every table in one transaction; refuses a database holding a table that is not of the
// engine's layout. A database without tables is left as it is, as a missing file would be.
void dropTables(const QString& location);
// Whether the server answers and the database holds at least one table.
bool holdsTables(const QString& location);

} // namespace engine::pg
