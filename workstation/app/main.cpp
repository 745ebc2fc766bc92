#include "workstation/app/workstation.h"
#include "workstation/gui/signinwindow.h"
#include "workstation/session/placementfile.h"
#include "platform/widgets/programstyle.h"
#include "platform/widgets/translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Orvanta"));
    widgets::installRussianTranslations(application);
    application.setStyle(new widgets::ProgramStyle(500));
    // The sign-in window is the program's main window: its closing alone ends the program.
    application.setQuitOnLastWindowClosed(false);

    app::Workstation workstation(session::placementFile(QCoreApplication::applicationFilePath()));
    if (!workstation.start())
        return 1;
    workstation.signInWindow().show();
    return application.exec();
}
