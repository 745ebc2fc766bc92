#include "platform/appfiles/filesizelimit.h"
#include "platform/widgets/shell/programstyle.h"
#include "platform/widgets/shell/translations.h"
#include "workstation/app/splash.h"
#include "workstation/app/workstation.h"
#include "workstation/gui/signinwindow.h"
#include "workstation/session/settingsfile.h"

#include <QApplication>

using namespace orvanta;

int main(int argc, char* argv[])
{
    appfiles::reportFileSizeLimitAsWriteError();
    QApplication application(argc, argv);
    // The installed desktop entry, which desktops on Wayland match windows with.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvanta"));
    widgets::installRussianTranslations(application);
    application.setStyle(new widgets::ProgramStyle(500));
    // The sign-in window is the program's main window: its closing alone ends the program.
    application.setQuitOnLastWindowClosed(false);

    auto splash = std::make_unique<app::SplashScreen>();
    splash->play();
    application.setApplicationName(QStringLiteral("Orvanta"));
    app::Workstation workstation(session::settingsFile(QStringLiteral("Orvanta.ini")));
    const QString failure = workstation.start();
    // Gone before the message loop, whether the windows came up or not, and before any report
    // it would stand over.
    splash.reset();
    if (!failure.isEmpty()) {
        app::Workstation::reportStartFailure(failure);
        return 1;
    }
    workstation.signInWindow().show();
    return application.exec();
}
