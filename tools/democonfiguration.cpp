/*
 * Supplies the demo departments and users, and writes them into the configuration database.
 * fillConfiguration() creates the tables, stores one row per department, then calls fillUsers()
 * twice, pairing each user list with its own table and set of rights. allRights() serves both
 * sides: it grants a user everything, and it names the columns fillUsers() writes.
 */
#include "tools/private/democonfiguration.h"

#include "data-model/configuration.h"
#include "data-model/password.h"
#include "data-model/schema.h"
#include "platform/engine/databasewriter.h"

using namespace Qt::StringLiterals;

namespace tools {

namespace {

// Flattens the pairs into column names, access before change, so two pairs give four names.
QStringList allRights(const std::vector<datamodel::RightsPair>& pairs)
{
    QStringList columns;
    for (const datamodel::RightsPair& pair : pairs)
        columns << pair.accessColumn() << pair.changeColumn();
    return columns;
}

void fillUsers(engine::Database& database, const QString& tableName, const std::vector<DemoUser>& users,
               const std::vector<datamodel::RightsPair>& rights)
{
    engine::Table table(database, tableName);
    // Numbers start again from 1 in each table: the user present in both lists is 4 in one and 2
    // in the other.
    int number = 0;
    for (const DemoUser& user : users) {
        engine::Values values = {{datamodel::userNumberColumn(), ++number},
                                 {datamodel::departmentColumn(), user.department},
                                 {datamodel::userNameColumn(), user.name},
                                 {datamodel::passwordColumn(), datamodel::hashPassword(user.password)}};
        // Every right of the table gets an explicit true or false. A granted name that matches
        // none of these columns is not written, so the spelling in the user lists must equal the
        // schema's.
        for (const QString& column : allRights(rights))
            values.push_back({column, user.granted.contains(column)});
        insert(table, values);
    }
}

} // namespace

// Built on the first call and kept for the life of the program, so callers may hold the reference.
// The department names are repeated as text in the user lists and must be changed together.
const std::vector<DemoDepartment>& demoDepartments()
{
    static const std::vector<DemoDepartment> departments = {
        {1, u"Цех ТАИ"_s, u"ЦехТАИ.adb"_s, true},
        {2, u"Метрологическая служба"_s, u"Метрология.adb"_s, false},
    };
    return departments;
}

const std::vector<DemoUser>& demoUsers()
{
    static const std::vector<DemoUser> users = {
        {u"Цех ТАИ"_s, u"Иванов И.И."_s, u"ivanov"_s, allRights(datamodel::workstationRights())},
        {u"Цех ТАИ"_s,
         u"Петров П.П."_s,
         u"petrov"_s,
         {u"Справочники1"_s, u"ПараметрыПриборов1"_s, u"УчетПриборов1"_s, u"Отчеты1"_s}},
        {u"Цех ТАИ"_s, u"Сидорова Н.В."_s, u"sidorova"_s, {u"УчетПриборов1"_s, u"УчетПриборов2"_s, u"Отчеты1"_s}},
        {u"Метрологическая служба"_s, u"Кузнецов А.С."_s, u"kuznetsov"_s, allRights(datamodel::workstationRights())},
    };
    return users;
}

const std::vector<DemoUser>& demoMetrologists()
{
    static const std::vector<DemoUser> users = {
        {u"Цех ТАИ"_s, u"Смирнова Е.А."_s, u"smirnova"_s, allRights(datamodel::metrologistRights())},
        {u"Метрологическая служба"_s,
         u"Кузнецов А.С."_s,
         u"kuznetsov"_s,
         {u"БазаДанных1"_s, u"БазаДанных2"_s, u"Приборы1"_s, u"Приборы2"_s, u"НормативныеДокументы1"_s,
          u"ПланГрафики1"_s}},
        {u"Метрологическая служба"_s,
         u"Орлова Т.М."_s,
         u"orlova"_s,
         {u"Приборы1"_s, u"ПланГрафики1"_s, u"ПланГрафики2"_s}},
    };
    return users;
}

void fillConfiguration(engine::Database& database)
{
    createTables(database, datamodel::configurationTables());

    engine::Table departments(database, datamodel::departmentsTable());
    for (const DemoDepartment& department : demoDepartments()) {
        insert(departments, {{datamodel::departmentCodeColumn(), department.number},
                             {datamodel::departmentColumn(), department.name},
                             {datamodel::databasePathColumn(), department.fileName}});
    }
    fillUsers(database, datamodel::usersTable(), demoUsers(), datamodel::workstationRights());
    fillUsers(database, datamodel::metrologistsTable(), demoMetrologists(), datamodel::metrologistRights());
}

} // namespace tools
