#pragma once

#include "server/core/databaseowners.h"

#include <QString>
#include <functional>

class QWidget;

namespace dataset {
class WorkingCopy;
}
namespace engine {
class Database;
}

namespace kelmarin {

// What the create and delete commands work on: the current row of the department table.
struct DepartmentDatabaseContext
{
    QWidget* window = nullptr;
    dataset::WorkingCopy* departments = nullptr;  // Pred
    engine::Database* templateDatabase = nullptr; // the template connection, closed before a copy
    // The configuration (relative department paths count from its folder), the template (the
    // source of every new department database) and the other departments: the databases the
    // current department's path must not name.
    DatabaseOwners owners;
    // Saves the current department row; false when refused (the user has been told).
    std::function<bool()> saveDepartment;
};

// The current department has its code, name and path: its database counts as created.
bool departmentDatabaseNamed(const dataset::WorkingCopy& departments);

// "Создать БД": after its refusals, asks for a file name, copies the template to that name with
// ".adb" appended and saves the department row with the path. A name that is the configuration,
// the template or another department's database is refused, naming it. A path that is a "postgresql://"
// URL (typed into the row, or into the dialog) is used as it is: the template's tables are made
// in that existing, empty database on the server. True when the database was made.
bool createDepartmentDatabase(const DepartmentDatabaseContext& context);

// "Удалить БД": refused while the department has users in Clients, and when its path names the
// configuration, the template or another department's database; after the question, removes
// the database file and then the department row. A file that is missing lets the row go; a file
// that exists and cannot be removed is reported and the row stays. On a server the department's
// tables are dropped; an unreachable server or a database with other tables keeps the row.
// True when the row went.
bool deleteDepartmentDatabase(const DepartmentDatabaseContext& context, int departmentUsers);

} // namespace kelmarin
