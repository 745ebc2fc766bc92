#pragma once

#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// Writes a database through a temporary file beside it, renamed over the old one at the end,
// so an interrupted run never leaves a half-written file under the delivered name.
// With a template the new file starts as its copy; otherwise it starts empty.
// Shared: a department file opened by every workstation keeps the access it gets today.
// OwnerOnly: a file holding password hashes is readable by its owner alone from its first byte.
enum class Access
{
    Shared,
    OwnerOnly
};
void writeDatabase(const QString& fileName, const std::function<void(Database&)>& fill,
                   const QString& templateFile = {}, Access access = Access::Shared);

void createTables(Database& database, const std::vector<TableSchema>& tables);

// Inserts one row given by column names; the columns not named stay empty.
using Values = std::vector<std::pair<QString, QVariant>>;
void insert(Table& table, const Values& values);

} // namespace engine
