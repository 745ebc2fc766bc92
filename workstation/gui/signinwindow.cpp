#include "workstation/gui/signinwindow.h"

#include "ui_signinwindow.h"
#include "workstation/gui/messages.h"
#include "workstation/session/configurationlists.h"

#include "data-model/configuration.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

SignInWindow::SignInWindow(session::ConfigurationLists& lists, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TFormPred>()), m_lists(lists)
{
    ui->setupUi(this);
    ui->wwDBLookupComboDlg2->setSource(&lists.departments(), datamodel::departmentColumn());
    ui->wwDBLookupComboDlg2->setListDialog({u"Выбор подразделения"_s, datamodel::departmentColumn(), 50, 209});
    ui->wwDBLookupComboDlg1->setSource(&lists.users(), datamodel::userNameColumn());
    ui->wwDBLookupComboDlg1->setListDialog({u"Выбор пользователя"_s, datamodel::userNameColumn(), 50, 209});

    connect(ui->wwDBLookupComboDlg2, &widgets::LookupDialogBox::changed, this, [this] {
        // The user list now holds another department's users: the name is to be chosen again.
        ui->wwDBLookupComboDlg1->clear();
        emit departmentChanged();
    });
    connect(&lists, &session::ConfigurationLists::usersFailed, this, &SignInWindow::tellUsersFailure);
    connect(&lists, &session::ConfigurationLists::usersReloaded, this, [this] { m_usersFailure.clear(); });
    connect(ui->XPButton1, &QPushButton::clicked, this, &SignInWindow::openDatabase);
    connect(ui->XPButton2, &QPushButton::clicked, this, &QWidget::close);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

SignInWindow::~SignInWindow() = default;

void SignInWindow::showForNextUser()
{
    ui->wwDBLookupComboDlg1->clear();
    show();
    activateWindow();
    raise();
}

void SignInWindow::openDatabase()
{
    if (ui->wwDBLookupComboDlg2->isEmpty()) {
        messages::warn(this, messages::ChooseDepartment);
        return;
    }
    if (ui->wwDBLookupComboDlg1->isEmpty() || !m_lists.hasUser()) {
        // An empty list the server could not give is no want of a choice.
        messages::warn(this, m_usersFailure.isEmpty() ? messages::ChooseUser : m_usersFailure);
        return;
    }
    emit passwordRequested();
}

void SignInWindow::tellUsersFailure(const QString& reason)
{
    m_usersFailure = messages::UsersNotFetched.arg(m_lists.departmentName(), reason);
    // The first department's users are fetched at start, before this window is up: that
    // failure is told when the user asks to sign in.
    if (isVisible())
        messages::warn(this, m_usersFailure);
}

// Reached by the title bar's button and by XPButton2 alike, since both go through close().
void SignInWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}

} // namespace orvanta::gui
