/*
 * Builds the program's windows around one session and wires them together by signals. start()
 * makes the sign-in window, starts the session, then makes the rest. From there a department
 * change or a user switch reopens the department database through the main window, and an accepted
 * password dialog leads to showSignedIn(). Teardown destroys the windows before the session.
 */
#include "workstation/app/workstation.h"

#include "workstation/gui/about/aboutwindow.h"
#include "workstation/gui/mainwindow.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/passworddialog.h"
#include "workstation/gui/signinwindow.h"
#include "workstation/session/session.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::app {

Workstation::Workstation(QString placementFile)
    : m_placementFile(std::move(placementFile)), m_session(std::make_unique<session::Session>())
{
    gui::messages::setApplicationTitle();
    QGuiApplication::setWindowIcon(QIcon(u":/icons/orvanta.svg"_s));
}

Workstation::~Workstation()
{
    // Windows first: they hold on to the session.
    m_password.reset();
    // The About window is a Qt child of the main window, so it goes first; a parent destroyed
    // earlier would delete it and leave m_about to delete it again.
    m_about.reset();
    m_main.reset();
    m_signIn.reset();
}

void Workstation::reportStartFailure(const QString& reason)
{
    gui::messages::reportError(nullptr, u"Нет связи с сервером конфигурации Kelmarin.\n%1"_s.arg(reason));
}

QString Workstation::start()
{
    m_signIn = std::make_unique<gui::SignInWindow>(m_session->lists());
    try {
        m_session->start();
    } catch (const std::exception& e) {
        // Returning here leaves m_main, m_about and m_password null, so their accessors must not
        // be used after a non-empty result.
        return QString::fromUtf8(e.what());
    }
    m_main = std::make_unique<gui::MainWindow>(*m_session, m_placementFile);
    m_about = std::make_unique<gui::AboutWindow>(m_main.get());
    m_password = std::make_unique<gui::PasswordDialog>(m_session->lists(), m_signIn.get());

    m_main->setSignInWindow(m_signIn.get());
    QObject::connect(m_main.get(), &gui::MainWindow::aboutRequested, m_about.get(), &QDialog::exec);
    QObject::connect(m_signIn.get(), &gui::SignInWindow::departmentChanged, m_main.get(),
                     [this] { m_main->openDepartmentDatabase(m_signIn.get()); });
    QObject::connect(m_main.get(), &gui::MainWindow::userSwitchRequested, m_signIn.get(), [this] {
        m_signIn->showForNextUser();
        // As the sign-in opens it: the previous user's pending work and page data go with it.
        m_main->openDepartmentDatabase(m_signIn.get());
    });
    QObject::connect(m_signIn.get(), &gui::SignInWindow::passwordRequested, m_main.get(), [this] { askPassword(); });
    QObject::connect(m_password.get(), &gui::PasswordDialog::closeRequested, m_signIn.get(), &QWidget::close);
    // Queued, so quit() runs from the event loop once the closing code has returned; a direct call
    // before the loop starts would have no effect.
    QObject::connect(m_signIn.get(), &gui::SignInWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return {};
}

void Workstation::askPassword()
{
    if (m_password->exec() == QDialog::Accepted)
        m_main->showSignedIn();
}

} // namespace orvanta::app
