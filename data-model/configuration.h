#pragma once

#include <QString>
#include <vector>

// The names of the configuration database's tables and columns, and the rights of its two user
// tables. Every section is a pair of boolean columns: access (stem + "1") and change (stem + "2");
// null grants nothing.
namespace datamodel {

QString departmentsTable();  // "Pred"
QString usersTable();        // "Clients": the workstation's users
QString metrologistsTable(); // "Clients1": the metrologist's workstation's users
// "a", by department: the user tables are read in it, Pred is kept in its stored order.
QString byDepartmentIndex();

QString departmentCodeColumn(); // "Number", in Pred
// "Предприятие": a department's name in Pred, the department of a user in both user tables;
// users belong to a department by this text.
QString departmentColumn();
QString databasePathColumn(); // "ПутьКБазеДанных", in Pred (databasepath.h resolves it)
QString userNumberColumn();   // "НомерПП", in the user tables: the row number, as in a register
QString userNameColumn();     // "Пользователь"
QString passwordColumn();     // "Пароль": the stored form of password.h

struct RightsPair
{
    QString stem; // e.g. "УчетПриборов"

    QString accessColumn() const { return stem + QLatin1Char('1'); }
    QString changeColumn() const { return stem + QLatin1Char('2'); }
};

// Clients: the workstation's four sections, in stored order.
const std::vector<RightsPair>& workstationRights();
// Clients1: the metrologist's seven sections, in stored order.
const std::vector<RightsPair>& metrologistRights();

} // namespace datamodel
