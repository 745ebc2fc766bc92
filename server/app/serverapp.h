#pragma once

#include "platform/automation/switches.h"

#include <QObject>
#include <QString>
#include <memory>

namespace automation {
class Endpoint;
}

namespace kelmarin {

class ConfiguratorWindow;
class PasswordDialog;
class NewPasswordDialog;
class TrayIcon;

// The running server: its windows, its notification icon and its endpoint, and the rules by
// which it ends. Lives on the main thread.
class ServerApp : public QObject
{
    Q_OBJECT
public:
    // Creates the windows in their order (the configurator window first: it opens the
    // configuration every data module shares), none of them shown, and shows the icon.
    ServerApp(const QString& dataFolder, automation::StartMode mode, QObject* parent = nullptr);
    ~ServerApp() override;

    // Starts serving clients. Throws automation::Error when the endpoint cannot listen.
    void start();

    ConfiguratorWindow* configurator() const { return m_form.get(); }
    NewPasswordDialog* newPasswordDialog() const { return m_newPassword.get(); }
    PasswordDialog* passwordDialog() const { return m_password.get(); }
    TrayIcon* trayIcon() const { return m_tray.get(); }
    int liveInstances() const;

signals:
    // The process should end: the main window was closed, or in automation mode the last
    // client went.
    void finished();

private:
    // Asked before the main window closes: live clients may still refer to their instances.
    bool mayClose();
    void instanceReleased(int liveCount);

    automation::StartMode m_mode;
    std::unique_ptr<ConfiguratorWindow> m_form;
    std::unique_ptr<NewPasswordDialog> m_newPassword;
    std::unique_ptr<PasswordDialog> m_password;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<automation::Endpoint> m_endpoint;
};

} // namespace kelmarin
