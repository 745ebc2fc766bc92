/*
 * Writes a small, fixed configuration to disk for tests: a start database with departments and
 * users, and a template database with tables but no rows. The lists returned by the functions are
 * also the rows written, so a test can compare what it reads with the same lists. Which
 * configuration tables exist is up to the caller, and rows go only into tables that were created.
 */
#include "tests/server/configurationfixture.h"

#include "data-model/configuration.h"
#include "data-model/password.h"
#include "data-model/schema.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace fixture {

QStringList departments()
{
    return {u"Цех Б"_s, u"Цех А"_s, u"Без пользователей"_s};
}

// The departments alternate, so picking the users of "Цех А" must skip a row in the middle:
// Иванов, then Сидоров.
QList<User> workstationUsers()
{
    return {{u"Цех А"_s, u"Иванов"_s}, {u"Цех Б"_s, u"Петров"_s}, {u"Цех А"_s, u"Сидоров"_s}};
}

QList<User> metrologistUsers()
{
    return {{u"Цех Б"_s, u"Смирнов"_s}};
}

namespace {

void insertUsers(engine::Database& db, const QString& table, const QList<User>& users)
{
    engine::Table t(db, table);
    int number = 1;
    // Numbers start at 1 in each table. Cells are found by column name; those not set here stay
    // null. The stored hash is made from the user's own name, so the name is also the password.
    for (const User& user : users) {
        engine::Table::Row row(t.schema().fields.size());
        row[std::size_t(t.requireField(datamodel::userNumberColumn()))] = number++;
        row[std::size_t(t.requireField(datamodel::departmentColumn()))] = user.department;
        row[std::size_t(t.requireField(datamodel::userNameColumn()))] = user.name;
        row[std::size_t(t.requireField(datamodel::passwordColumn()))] = datamodel::hashPassword(user.name);
        t.insert(std::move(row));
    }
}

} // namespace

void writeConfiguration(const QString& dataFolder, const QStringList& tables)
{
    // The folder must exist before the databases are created in it.
    QDir().mkpath(dataFolder);
    const QDir dir(dataFolder);
    engine::Database db = engine::Database::create(dir.filePath(u"Start.adb"_s));
    for (const engine::TableSchema& schema : datamodel::configurationTables()) {
        if (tables.contains(schema.name))
            db.createTable(schema);
    }
    if (tables.contains(datamodel::departmentsTable())) {
        engine::Table pred(db, datamodel::departmentsTable());
        // Codes fall as rows are added: 20, 15, 10. Sorting by code therefore gives the reverse of
        // the stored order.
        int code = 20;
        for (const QString& name : departments()) {
            // Values go in by position. "Цех Б" gets the file name "Цех Б.adb"; the department
            // without users gets null.
            pred.insert({code, name, name == u"Без пользователей"_s ? QVariant() : QVariant(name + u".adb"_s)});
            code -= 5;
        }
    }
    if (tables.contains(datamodel::usersTable()))
        insertUsers(db, datamodel::usersTable(), workstationUsers());
    if (tables.contains(datamodel::metrologistsTable()))
        insertUsers(db, datamodel::metrologistsTable(), metrologistUsers());

    engine::Database templ = engine::Database::create(dir.filePath(u"Шаблон.adb"_s));
    for (const engine::TableSchema& schema : datamodel::departmentTables())
        templ.createTable(schema);
}

} // namespace fixture
