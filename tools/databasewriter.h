#pragma once

#include "engine/database.h"
#include "engine/table.h"

#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace tools {

// Writes a database through a temporary file beside it, renamed over the old one at the end,
// so an interrupted run never leaves a half-written file under the delivered name.
// With a template the new file starts as its copy; otherwise it starts empty.
void writeDatabase(const QString& fileName, const std::function<void(engine::Database&)>& fill,
                   const QString& templateFile = {});

void createTables(engine::Database& database, const std::vector<engine::TableSchema>& tables);

// Inserts one row given by column names; the columns not named stay empty.
using Values = std::vector<std::pair<QString, QVariant>>;
void insert(engine::Table& table, const Values& values);

} // namespace tools
