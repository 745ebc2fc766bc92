#pragma once

#include "data-model/configuration.h"

#include <QString>
#include <QStringList>

// A configuration as an administrator leaves it: three departments in an order that is not
// alphabetical, one of them without users.
namespace fixture {

struct User
{
    QString department;
    QString name;
};

// Departments of Pred in natural order: "Цех Б", "Цех А", "Без пользователей".
QStringList departments();
// Users of Clients and of Clients1 in stored order.
QList<User> workstationUsers();
QList<User> metrologistUsers();

// Writes Start.adb with the rows above and an empty template Шаблон.adb into dataFolder.
// tables: the configuration tables to create (all three by default).
void writeConfiguration(const QString& dataFolder,
                        const QStringList& tables = {datamodel::departmentsTable(), datamodel::usersTable(),
                                                     datamodel::metrologistsTable()});

} // namespace fixture
