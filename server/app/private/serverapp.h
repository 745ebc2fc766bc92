#pragma once

#include "platform/automation/switches.h"
#include "server/core/archiveengine.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace automation {
class Endpoint;
}

namespace kelmarin {

class ArchiveJob;
class BackupDialog;
class ConfiguratorWindow;
class PasswordDialog;
class ProgressWindow;
class RestoreDialog;
class SignInJournal;
class SignInJournalWindow;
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
    // archives: what the backup and restore dialogs call.
    ServerApp(const QString& dataFolder, automation::StartMode mode, ArchiveEngine archives = ArchiveEngine::engine(),
              QObject* parent = nullptr);
    // How long a server the system started waits for its first client before it ends: the
    // workstation that asked for it may have gone before it connected.
    static constexpr std::chrono::milliseconds FirstClientWait{60000};
    ~ServerApp() override;

    // Starts serving clients on this machine and, when kelmarin.conf says so, on the network.
    // Throws automation::Error when the endpoint cannot listen.
    void start(std::chrono::milliseconds firstClientWait = FirstClientWait);
    // The TCP port served, 0 when the server answers on this machine only.
    quint16 networkPort() const;

    ConfiguratorWindow* configurator() const { return m_form.get(); }
    NewPasswordDialog* newPasswordDialog() const { return m_newPassword.get(); }
    PasswordDialog* passwordDialog() const { return m_password.get(); }
    BackupDialog* backupDialog() const { return m_backup.get(); }
    RestoreDialog* restoreDialog() const { return m_restore.get(); }
    ProgressWindow* progressWindow() const { return m_progress.get(); }
    TrayIcon* trayIcon() const { return m_tray.get(); }
    SignInJournalWindow* signInJournalWindow() const { return m_journalWindow.get(); }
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
    QString m_dataFolder;
    std::shared_ptr<SignInJournal> m_journal; // before the endpoint, whose modules write it
    std::unique_ptr<ConfiguratorWindow> m_form;
    std::unique_ptr<SignInJournalWindow> m_journalWindow;
    std::unique_ptr<NewPasswordDialog> m_newPassword;
    std::unique_ptr<PasswordDialog> m_password;
    // The job works through the progress window, the dialogs through the job.
    std::unique_ptr<ProgressWindow> m_progress;
    std::unique_ptr<ArchiveJob> m_job;
    std::unique_ptr<BackupDialog> m_backup;
    std::unique_ptr<RestoreDialog> m_restore;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<automation::Endpoint> m_endpoint;
};

} // namespace kelmarin
