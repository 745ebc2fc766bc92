#include "data-model/schema.h"
#include "platform/appfiles/filesizelimit.h"
#include "platform/automation/endpoint.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "platform/errors/usererror.h"
#include "server/core/classidentity.h"
#include "server/core/datafolder.h"
#include "tools/delivereddata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// A configuration somebody filled (a department or a user in it) is never written over by the
// demo; the empty one a first start of the server made is.
bool holdsEntries(const QString& configurationFile)
{
    if (!QFileInfo::exists(configurationFile))
        return false;
    const engine::Database database = engine::Database::open(configurationFile, engine::Threads::OneThread);
    for (const engine::TableSchema& table : datamodel::configurationTables())
        if (database.hasTable(table.name) && engine::Table(database, table.name).recordCount() > 0)
            return true;
    return false;
}

} // namespace

// kelmarin-make-databases [folder]: writes the delivered databases into folder, by default the
// Data folder beside this program.
// kelmarin-make-databases --demo: writes them into the folder the server beside this program opens,
// unless a filled configuration is there.
int main(int argc, char* argv[])
{
    appfiles::reportFileSizeLimitAsWriteError();
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments().mid(1);
    const QString given = arguments.value(0);
    const bool intoServerFolder = given == u"--demo"_s;
    if (arguments.size() > 1 || (!intoServerFolder && given.startsWith(u'-'))) {
        err << "Использование: kelmarin-make-databases [папка] | kelmarin-make-databases --demo\n";
        return 2;
    }
    QString folder = given.isEmpty() ? QDir(app.applicationDirPath()).filePath(u"Data"_s) : given;
    if (intoServerFolder)
        folder = kelmarin::serverDataFolder().path;
    try {
        // A running server keeps the configuration it opened: edits made in it would go to the
        // replaced file and be lost.
        if (intoServerFolder && automation::Endpoint::isServed(kelmarin::classidentity::progId)) {
            err << "Сервер Kelmarin запущен: закройте его (\"Закрыть сервер\") и повторите; демонстрационные данные не "
                   "записаны.\n";
            return 1;
        }
        if (intoServerFolder && holdsEntries(QDir(folder).filePath(tools::configurationFileName()))) {
            err << "В папке " << QDir::toNativeSeparators(folder)
                << " уже есть конфигурация с подразделениями или пользователями; демонстрационные данные не "
                   "записаны.\n";
            return 1;
        }
        tools::writeDeliveredDatabases(folder);
    } catch (const UserError& error) { // the engine's, or the runtime folder's
        err << error.message() << '\n';
        return 1;
    }
    QTextStream(stdout) << "Базы данных записаны в " << QDir(folder).absolutePath() << '\n';
    return 0;
}
