#include "delivereddata.h"
#include "engine/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

// make-databases [folder]: writes the delivered databases into folder, by default the Data
// folder beside this program.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() > 1) {
        err << "Использование: make-databases [папка]\n";
        return 2;
    }
    const QString folder = arguments.isEmpty() ? QDir(app.applicationDirPath()).filePath(u"Data"_s)
                                               : arguments.first();
    try {
        tools::writeDeliveredDatabases(folder);
    } catch (const engine::Error& error) {
        err << error.message() << '\n';
        return 1;
    }
    QTextStream(stdout) << "Базы данных записаны в " << QDir(folder).absolutePath() << '\n';
    return 0;
}
