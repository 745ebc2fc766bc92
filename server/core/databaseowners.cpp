/*
 * Builds the text that refuses an action on a database file someone else keeps data in. The stored
 * path is resolved to a location and compared with the configuration, the template and the other
 * departments in that order; the first match names the owner.
 */
#include "server/core/databaseowners.h"

#include "server/core/databasepath.h"

#include "platform/engine/samedatabase.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace kelmarin {

namespace {

QString departmentText(const DepartmentEntry& department)
{
    // A null number gives an empty text, and the message then leaves the code out.
    const QString code = department.number.toString();
    return code.isEmpty() ? u"база данных подразделения \"%1\""_s.arg(department.name)
                          : u"база данных подразделения \"%1\" (код %2)"_s.arg(department.name, code);
}

} // namespace

QString DatabaseOwners::refusal(const QString& action, const QString& storedPath) const
{
    if (storedPath.trimmed().isEmpty())
        return {};
    const QString location = resolveDatabasePath(storedPath, configurationFile);
    QString owner;
    if (engine::sameDatabase(location, configurationFile)) {
        owner = u"база данных конфигурации сервера \"%1\""_s.arg(QDir::toNativeSeparators(configurationFile));
    } else if (engine::sameDatabase(location, templateFile)) {
        owner = u"шаблон баз данных подразделений \"%1\""_s.arg(QDir::toNativeSeparators(templateFile));
    } else {
        // The department being edited must not be in this list, or its own database would be
        // refused.
        for (const DepartmentEntry& department : otherDepartments) {
            // Both paths are resolved against the same folder, so a relative and an absolute
            // spelling can meet.
            if (engine::sameDatabase(location, resolveDatabasePath(department.path, configurationFile))) {
                owner = departmentText(department);
                break;
            }
        }
    }
    if (owner.isEmpty())
        return {};
    return u"%1 нельзя: \"%2\" — это %3"_s.arg(action, storedPath, owner);
}

} // namespace kelmarin
