#pragma once

#include "platform/engine/schema.h"

#include <QString>
#include <QStringList>
#include <vector>

// The layouts of the configuration database and of a department database: the one source of
// truth that the tools, the providers, the grids, the pickers and the pages read.
namespace datamodel {

using engine::Field;
using engine::FieldType;
using engine::Index;
using engine::TableSchema;

// Configuration database Start.adb: Pred, Clients, Clients1.
const std::vector<TableSchema>& configurationTables();
// Department database (and the template Шаблон.adb): the eight registers, the 27 two-column
// lists, VidIzmeren, Marki, Factory, Instrument and the change history: 40 tables.
const std::vector<TableSchema>& departmentTables();
// Any table of either database by name (case-insensitive); nullptr when unknown.
const TableSchema* findTable(const QString& name);
// The named fields of a table in the order given, as the table lays them out: the columns a
// reader keeps of it. Throws datamodel::Error for a table or a column that is not there.
std::vector<Field> fieldsInOrder(const QString& table, const QStringList& names);

} // namespace datamodel
