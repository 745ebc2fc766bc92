#pragma once

#include "data-model/registers.h"
#include "data-model/schema.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "workstation/registers/departmentregisters.h"

#include <QDate>
#include <QStringList>
#include <map>
#include <memory>

// A department file for the report tests: every register holds the rows "Вега", "Альфа",
// "Бета" in the column each register's rows are told apart by, numbered 1 to 3 and dated.
namespace reportdepartment {

using namespace orvanta;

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

// The eight reports of the reports page in the order of its captions: caption, delivered
// template, the register it prints.
struct DeliveredReport
{
    const char16_t* caption;
    const char16_t* file;
    const char16_t* table;
};
inline const DeliveredReport reports[] = {
    {u"Приборы учета тепловой энергии (технический учет)", u"Приборы учета тепловой этергии (техучет).frf", u"UCHET"},
    {u"Приборы учета тепловой энергии (коммерческий учет)", u"Приборы учета тепловой этергии (комучет).frf", u"UCHET1"},
    {u"Приборы учета топливо-энергетических ресурсов", u"Приборы учета топливо-энергетических ресурсов.frf", u"UCHET2"},
    {u"Оснащение основного оборудования автоматическими регуляторами",
     u"Оснащение основного оборудования автоматическими регуляторами.frf", u"UCHET3"},
    {u"Оснащение котлоагрегатов запально-защитными устройствами ЗЗУ (ЗУ)", u"Оснащение котлоагрегатов ЗЗУ.frf", u"ZZU"},
    {u"Оснащение основного оборудования технологическими защитами", u"Оснащение технологическими защитами.frf",
     u"UCHET4"},
    {u"Список персонала цеха ТАИ и АСУ ТП ", u"Список сотрудников.frf", u"Personal"},
    {u"Автоматизированные системы управления технологическими процессами", u"АСУ ТП.frf", u"ASUTP"},
};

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

// Makes the file and opens its registers with their working copies over database.
inline std::unique_ptr<registers::DepartmentRegisters> open(const QString& file, engine::Database& database)
{
    make(file);
    database = engine::Database::open(file);
    auto chains = std::make_unique<registers::DepartmentRegisters>();
    chains->openTables(database);
    chains->openWorkingCopies();
    return chains;
}

} // namespace reportdepartment
