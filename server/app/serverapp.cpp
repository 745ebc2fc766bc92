#include "server/app/serverapp.h"

#include "server/core/answercache.h"
#include "server/core/datamodule.h"
#include "server/gui/newpassworddialog.h"
#include "server/gui/configuratorwindow.h"
#include "server/core/classidentity.h"
#include "server/gui/trayicon.h"
#include "server/gui/messages.h"
#include "server/gui/passworddialog.h"

#include "platform/automation/endpoint.h"
#include "platform/widgets/messageservice.h"

#include <QAction>
#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace kelmarin {

namespace {

// The message service belongs to the main thread; modules report from their own threads.
void reportOnServerScreen(const QString& text)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text] { reportError(nullptr, text); },
        Qt::QueuedConnection);
}

} // namespace

ServerApp::ServerApp(const QString& dataFolder, automation::StartMode mode, QObject* parent)
    : QObject(parent), m_mode(mode)
{
    m_form = std::make_unique<ConfiguratorWindow>(dataFolder);
    m_newPassword = std::make_unique<NewPasswordDialog>();
    m_newPassword->setWindowModality(Qt::ApplicationModal);
    m_password = std::make_unique<PasswordDialog>();
    m_tray = std::make_unique<TrayIcon>();

    m_form->setCloseGuard([this] { return mayClose(); });
    connect(m_form.get(), &ConfiguratorWindow::closed, this, &ServerApp::finished);
    connect(m_form.get(), &ConfiguratorWindow::changePasswordRequested, m_newPassword.get(), &QWidget::show);

    connect(m_tray->configuratorAction(), &QAction::triggered, m_password.get(), [this] {
        m_password->show();
        m_password->raise();
        m_password->activateWindow();
    });
    connect(m_tray->closeServerAction(), &QAction::triggered, m_form.get(), &QWidget::close);
    connect(m_password.get(), &PasswordDialog::passwordAccepted, this, [this] {
        m_tray->configuratorAction()->setEnabled(true);
        m_form->showMaximized();
        m_form->raise();
        m_form->activateWindow();
    });
    connect(m_password.get(), &PasswordDialog::closedByUser, this, [this] { m_tray->configuratorAction()->setEnabled(false); });

    m_tray->show();
    // Without a notification area the icon's menu cannot be reached: a user who started the
    // server is offered the configurator's password at once instead.
    if (!m_tray->isShown() && m_mode == automation::StartMode::User)
        m_tray->configuratorAction()->trigger();

    // Every module works through the one connection the configurator window opened.
    const engine::Database configuration = m_form->configuration();
    auto answers = std::make_shared<AnswerCache>(configuration.fileName());
    m_endpoint = std::make_unique<automation::Endpoint>(classidentity::progId, [configuration, answers] {
        return std::make_unique<DataModule>(configuration, reportOnServerScreen, answers);
    });
    connect(m_endpoint.get(), &automation::Endpoint::instanceReleased, this, &ServerApp::instanceReleased);
}

ServerApp::~ServerApp() = default;

void ServerApp::start()
{
    m_endpoint->listen();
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
    // The window may be open with a row being typed: it is saved as closing the window would.
    m_form->saveEditedRows();
    emit finished();
}

} // namespace kelmarin
