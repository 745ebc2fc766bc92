#pragma once

#include <QString>
#include <memory>

namespace orvanta::session {
class Session;
}

namespace orvanta::gui {
class AboutWindow;
class MainWindow;
class PasswordDialog;
class SignInWindow;
} // namespace orvanta::gui

namespace orvanta::app {

// The workstation's windows and session, created in the start-up order: the sign-in window, the
// main window (which links to the configurator server and opens the two lists), the About window,
// the password dialog. They live until the program ends.
class Workstation
{
public:
    // placementFile: where the main window keeps its placement.
    explicit Workstation(QString placementFile);
    ~Workstation();

    // Creates the windows. When the server cannot be reached, returns what to tell the user
    // (empty on success); the program is then to end without showing the sign-in window.
    QString start();
    // The program's report of a start-up that failed.
    static void reportStartFailure(const QString& reason);

    session::Session& session() const { return *m_session; }
    gui::SignInWindow& signInWindow() const { return *m_signIn; }
    gui::MainWindow& mainWindow() const { return *m_main; }
    gui::PasswordDialog& passwordDialog() const { return *m_password; }
    gui::AboutWindow& aboutWindow() const { return *m_about; }

private:
    void askPassword();

    QString m_placementFile;
    std::unique_ptr<session::Session> m_session;
    std::unique_ptr<gui::SignInWindow> m_signIn;
    std::unique_ptr<gui::MainWindow> m_main;
    std::unique_ptr<gui::AboutWindow> m_about;
    std::unique_ptr<gui::PasswordDialog> m_password;
};

} // namespace orvanta::app
