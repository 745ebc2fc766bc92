#include "server/app/startup.h"

#include "server/app/private/serverapp.h"
#include "server/core/classidentity.h"
#include "server/core/datafolder.h"
#include "server/gui/messages.h"

#include "platform/appfiles/filesizelimit.h"
#include "platform/automation/classregistration.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/switches.h"
#include "platform/engine/backup.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/shell/translations.h"

#include <QApplication>

using automation::StartMode;
using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

namespace {

QStringList switchArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Writes or removes the class registration for this executable; throws automation::Error.
void updateRegistration(StartMode mode)
{
    automation::Registry classesRoot(automation::Hive::ClassesRoot);
    const automation::ClassDescription description =
        classidentity::classDescription(QCoreApplication::applicationFilePath());
    if (mode == StartMode::UnregServer)
        automation::unregisterClass(classesRoot, description);
    else
        automation::registerClass(classesRoot, description);
}

// The folder the server opens. One away from the program is made on first start; what could not
// be made is told (on standard error when started for a client) and the server goes on, so its
// windows and clients report what they cannot open.
QString preparedDataFolder(StartMode mode)
{
    const appfiles::DataFolder folder = serverDataFolder();
    if (!folder.besideProgram) {
        const UnattendedMessages unattended(mode == StartMode::Automation);
        try {
            provideDataFolder(folder.path);
        } catch (const UserError& error) {
            reportError(nullptr, error.message());
        }
    }
    return folder.path;
}

} // namespace

int runServer(int argc, char** argv)
{
    appfiles::reportFileSizeLimitAsWriteError();
    const StartMode mode = automation::parseSwitches(switchArguments(argc, argv));

    if (mode == StartMode::RegServer || mode == StartMode::UnregServer) {
        // No window and no display needed: the registration is all there is to do.
        QCoreApplication app(argc, argv);
        try {
            updateRegistration(mode);
        } catch (const automation::Error& error) {
            reportOnStandardError(error.message());
            return 1;
        }
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kelmarin"_s);
    // The installed desktop entry, which desktops on Wayland match windows with.
    QGuiApplication::setDesktopFileName(u"kelmarin"_s);
    // The server lives in the notification area; hiding its last window ends nothing.
    QApplication::setQuitOnLastWindowClosed(false);
    widgets::installRussianTranslations(app);

    try {
        updateRegistration(mode);
    } catch (const automation::Error&) {
        // Without rights to the registry the server still serves those who find it.
    }

    const QString dataFolder = preparedDataFolder(mode);
    // A restore killed half way left its copy beside the database it was restoring.
    engine::removeAbandonedFiles(dataFolder);
    ServerApp server(dataFolder, mode);
    QObject::connect(&server, &ServerApp::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    try {
        server.start();
    } catch (const automation::Error& error) {
        reportOnStandardError(error.message());
        return 1;
    }
    return app.exec();
}

} // namespace kelmarin
