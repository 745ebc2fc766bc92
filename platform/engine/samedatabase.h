#pragma once

#include <QString>

namespace engine {

// Whether two locations name one database. Files: the same file on disk whatever path leads
// there (relative to the working folder, "." and "..", links followed, the name as the file
// system matches it); a file not there yet by its real folder and its name. Servers: the same
// database on the same server, however the URL is written (host case, the default port, the
// order of parameters, percent-escapes); a service of pg_service.conf is known by its name only.
// A file and a server are never one database; an empty location names none.
bool sameDatabase(const QString& first, const QString& second);

} // namespace engine
