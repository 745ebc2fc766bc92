/*
 * Writes a set of databases in an order the steps depend on: the template first, then departments
 * that start as copies of it, then the configuration that lists those departments.
 * demoDepartments() gives both the files written here and the rows fillConfiguration() stores, so
 * the two agree.
 */
#include "tools/delivereddata.h"

#include "data-model/schema.h"
#include "platform/appfiles/privatefolder.h"
#include "platform/engine/databasewriter.h"
#include "tools/error.h"
#include "tools/private/democonfiguration.h"
#include "tools/private/demodepartment.h"
#include "tools/private/startingvalues.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace tools {

QString configurationFileName()
{
    return u"Start.adb"_s;
}
QString templateFileName()
{
    return u"Шаблон.adb"_s;
}

void writeDeliveredDatabases(const QString& folder)
{
    const QDir dir(folder);
    if (!appfiles::makePrivateFolder(folder))
        throw tools::Error(u"Не удаётся создать папку \"%1\"."_s.arg(folder));

    const QString templateFile = dir.absoluteFilePath(templateFileName());
    engine::writeDatabase(templateFile, [](engine::Database& database) {
        createTables(database, datamodel::departmentTables());
        fillStartingLists(database);
    });
    // The template must already be complete here, since each department file begins as its copy;
    // one without withRows keeps just the tables and starting lists it inherits.
    for (const DemoDepartment& department : demoDepartments())
        engine::writeDatabase(
            dir.absoluteFilePath(department.fileName),
            [&](engine::Database& database) {
                if (department.withRows)
                    fillDemoDepartment(database);
            },
            templateFile);
    // Last, so that every department it lists exists by the time it does.
    // It holds the users' password hashes.
    engine::writeDatabase(
        dir.absoluteFilePath(configurationFileName()), [](engine::Database& database) { fillConfiguration(database); },
        {}, engine::Access::OwnerOnly);
}

} // namespace tools
