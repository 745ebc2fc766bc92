#include "server/app/private/serverapp.h"

#include "server/core/answercache.h"
#include "server/core/classidentity.h"
#include "server/core/datamodule.h"
#include "server/core/networkconfiguration.h"
#include "server/core/signinjournal.h"
#include "server/core/signinthrottle.h"
#include "server/gui/archivejob.h"
#include "server/gui/backupdialog.h"
#include "server/gui/configuratorwindow.h"
#include "server/gui/messages.h"
#include "server/gui/newpassworddialog.h"
#include "server/gui/passworddialog.h"
#include "server/gui/progresswindow.h"
#include "server/gui/restoredialog.h"
#include "server/gui/signinjournalwindow.h"
#include "server/gui/trayicon.h"

#include "platform/automation/endpoint.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/shell/messageservice.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

namespace {

// The message service belongs to the main thread; modules report from their own threads.
void reportOnServerScreen(const QString& text)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [text] { reportError(nullptr, text); }, Qt::QueuedConnection);
}

// Shown over every other window of the server; it stays the dialog it was, fields and all.
void showModally(QDialog* dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// A server started for a client has nobody at its screen; what its modules cannot open is
// also told to each client as the failure of its calls.
DataModule::ErrorReporter moduleReporter(automation::StartMode mode)
{
    if (mode == automation::StartMode::Automation)
        return reportOnStandardError;
    return reportOnServerScreen;
}

// Every module works through one connection of the modules' own. On the window's connection a
// read made while the window saves would see rows the save may yet roll back, and the answer
// cache would go on serving them.
engine::Database modulesConnection(const engine::Database& window)
{
    if (!window.isOpen())
        return window;
    try {
        const QString readOnly = window.readOnlyReason();
        return readOnly.isEmpty() ? engine::Database::open(window.fileName())
                                  : engine::Database::openReadOnly(window.fileName(), readOnly);
    } catch (const UserError&) {
        return window; // its tables fail with the engine's own text for each client
    }
}

} // namespace

ServerApp::ServerApp(const QString& dataFolder, automation::StartMode mode, ArchiveEngine archives, QObject* parent)
    : QObject(parent), m_mode(mode), m_dataFolder(dataFolder)
{
    const UnattendedMessages unattended(mode == automation::StartMode::Automation);
    // Before the windows: the configurator's system-menu button shows the program's icon.
    QGuiApplication::setWindowIcon(QIcon(u":/icons/kelmarin.svg"_s));
    m_journal = std::make_shared<SignInJournal>(QDir(dataFolder).filePath(SignInJournal::FileName));
    m_form = std::make_unique<ConfiguratorWindow>(dataFolder);
    m_newPassword = std::make_unique<NewPasswordDialog>();
    m_newPassword->setWindowModality(Qt::ApplicationModal);
    m_password = std::make_unique<PasswordDialog>();
    m_progress = std::make_unique<ProgressWindow>();
    m_job = std::make_unique<ArchiveJob>(*m_progress);
    m_backup = std::make_unique<BackupDialog>(*m_job, archives);
    m_restore = std::make_unique<RestoreDialog>(*m_job, archives);
    m_restore->setTargetCheck([this](const QString& target) { return m_form->restoreRefusal(target); });
    m_tray = std::make_unique<TrayIcon>();

    m_form->setCloseGuard([this] { return mayClose(); });
    connect(m_form.get(), &ConfiguratorWindow::closed, this, &ServerApp::finished);
    connect(m_form.get(), &ConfiguratorWindow::changePasswordRequested, m_newPassword.get(), &QWidget::show);
    m_journalWindow = std::make_unique<SignInJournalWindow>(*m_journal);
    connect(m_form.get(), &ConfiguratorWindow::signInJournalRequested, m_journalWindow.get(), &QWidget::show);
    // A password changed because it leaked must not keep opening the configurator.
    connect(m_newPassword.get(), &NewPasswordDialog::passwordStored, m_password.get(),
            &PasswordDialog::useStoredPassword);

    connect(m_tray->configuratorAction(), &QAction::triggered, m_password.get(), [this] {
        m_password->show();
        m_password->raise();
        m_password->activateWindow();
    });
    connect(m_tray->closeServerAction(), &QAction::triggered, m_form.get(), &ConfiguratorWindow::endServer);
    // The icon's archive items ask for no password.
    const auto showBackup = [this] { showModally(m_backup.get()); };
    const auto showRestore = [this] { showModally(m_restore.get()); };
    connect(m_tray->backupAction(), &QAction::triggered, this, showBackup);
    connect(m_tray->restoreAction(), &QAction::triggered, this, showRestore);
    connect(m_form.get(), &ConfiguratorWindow::backupRequested, this, showBackup);
    connect(m_form.get(), &ConfiguratorWindow::restoreRequested, this, showRestore);
    connect(m_password.get(), &PasswordDialog::passwordAccepted, this, [this] {
        m_tray->configuratorAction()->setEnabled(true);
        m_form->showMaximized();
        m_form->raise();
        m_form->activateWindow();
    });
    connect(m_password.get(), &PasswordDialog::closedByUser, this,
            [this] { m_tray->configuratorAction()->setEnabled(false); });

    // The configuration is served, unchangeable: whoever looks is told why saves are refused.
    const QString readOnly = m_form->configuration().readOnlyReason();
    if (!readOnly.isEmpty()) {
        reportOnStandardError(readOnly);
        m_tray->setToolTip(readOnly);
    }
    m_tray->show();
    // Without a notification area the icon's menu cannot be reached: a user who started the
    // server is offered the configurator's password at once instead.
    if (!m_tray->isShown() && m_mode == automation::StartMode::User)
        m_tray->configuratorAction()->trigger();

    const engine::Database configuration = modulesConnection(m_form->configuration());
    auto answers = std::make_shared<AnswerCache>(configuration.fileName());
    auto throttle = std::make_shared<SignInThrottle>();
    const DataModule::ErrorReporter report = moduleReporter(mode);
    m_endpoint = std::make_unique<automation::Endpoint>(
        classidentity::progId, [configuration, report, answers, throttle, journal = m_journal] {
            return std::make_unique<DataModule>(configuration, report, answers, throttle, journal);
        });
    connect(m_endpoint.get(), &automation::Endpoint::instanceReleased, this, &ServerApp::instanceReleased);
}

ServerApp::~ServerApp() = default;

void ServerApp::start(std::chrono::milliseconds firstClientWait)
{
    // Read first: a server told to serve the network and unable to is not started half open.
    const auto network = readNetworkConfiguration(m_dataFolder);
    m_endpoint->listen();
    if (network)
        m_endpoint->listenNetwork(*network);
    if (m_mode == automation::StartMode::Automation)
        QTimer::singleShot(firstClientWait, this, [this] {
            if (liveInstances() == 0)
                instanceReleased(0);
        });
}

quint16 ServerApp::networkPort() const
{
    return m_endpoint->networkPort();
}

int ServerApp::liveInstances() const
{
    return m_endpoint->liveCount();
}

bool ServerApp::mayClose()
{
    if (liveInstances() == 0)
        return true;
    widgets::Message question;
    question.caption = u"Предупреждение COM Сервера"_s;
    question.text = u"В приложении имеются активные COM объекты. Один или более клиентов могут ссылаться "
                    u"на эти объекты, таким образом, закрытие приложения может вызвать сбой клиентских "
                    u"приложений.\n\nВы уверены, что хотите закрыть это приложение?"_s;
    question.icon = QMessageBox::Warning;
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    return widgets::showMessage(m_form.get(), question) == QMessageBox::Yes;
}

void ServerApp::instanceReleased(int liveCount)
{
    // A server the system started lives for its clients only, whatever windows are open.
    if (m_mode != automation::StartMode::Automation || liveCount != 0)
        return;
    // A backup or restore under way is finished first; a client may come back meanwhile.
    if (m_job->isRunning()) {
        connect(
            m_job.get(), &ArchiveJob::idle, this, [this] { instanceReleased(liveInstances()); },
            Qt::SingleShotConnection);
        return;
    }
    // From here a newcomer is refused at once and its broker starts a new server, instead of
    // being accepted by one that is ending.
    m_endpoint->close();
    // The window may be open with a row being typed: it is saved as closing the window would.
    m_form->saveEditedRows();
    emit finished();
}

} // namespace kelmarin
