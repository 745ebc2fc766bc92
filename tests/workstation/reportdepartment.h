#pragma once

#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <QDate>
#include <QStringList>
#include <map>

// A department file for the report tests: every register holds the rows "Вега", "Альфа",
// "Бета" in the column each register's rows are told apart by, numbered 1 to 3 and dated.
namespace reportdepartment {

inline QString textColumn(const QString& table)
{
    static const std::map<QString, QString> columns = {
        {QStringLiteral("UCHET"), QStringLiteral("Тип1")},
        {QStringLiteral("UCHET1"), QStringLiteral("Трубопровод")},
        {QStringLiteral("UCHET2"), QStringLiteral("ИзмерПараметр")},
        {QStringLiteral("UCHET3"), QStringLiteral("ОсновноеОборудование")},
        {QStringLiteral("ZZU"), QStringLiteral("НаименованиеКотлоагрегата")},
        {QStringLiteral("UCHET4"), QStringLiteral("ОсновноеОборудование")},
        {QStringLiteral("Personal"), QStringLiteral("Фамилия")},
        {QStringLiteral("ASUTP"), QStringLiteral("НаименованиеАСУ")},
    };
    return columns.at(table);
}

inline const QStringList rowTexts = {QStringLiteral("Вега"), QStringLiteral("Альфа"), QStringLiteral("Бета")};

// Each register's rows carry its table name after the text ("Вега UCHET4"), so a report
// printing the wrong register shows it.
inline QString rowText(const QString& table, int row)
{
    return rowTexts.at(row) + u' ' + table;
}

inline void make(const QString& file)
{
    engine::Database db = engine::Database::create(file);
    for (const engine::TableSchema& schema : datamodel::departmentTables())
        db.createTable(schema);
    for (const datamodel::RegisterChain& info : datamodel::registerChains()) {
        engine::Table table(db, info.table);
        const engine::TableSchema& schema = table.schema();
        for (int i = 0; i < int(rowTexts.size()); ++i) {
            engine::Table::Row row(schema.fields.size());
            row[std::size_t(schema.fieldIndex(datamodel::rowNumberColumn()))] = i + 1;
            row[std::size_t(schema.fieldIndex(textColumn(info.table)))] = rowText(info.table, i);
            table.insert(row);
        }
    }
    db.close();
}

} // namespace reportdepartment
