#include "workstation/gui/passworddialog.h"

#include "platform/errors/usererror.h"
#include "platform/widgets/controls/passwordmask.h"
#include "ui_passworddialog.h"
#include "workstation/gui/messages.h"
#include "workstation/session/configurationlists.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>

namespace orvanta::gui {

const QString PasswordDialog::WaitingText = QStringLiteral("Проверка пароля, ждите…");

PasswordDialog::PasswordDialog(session::ConfigurationLists& lists, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::TPasDlg>()),
      m_lists(lists)
{
    ui->setupUi(this);
    widgets::maskWithAsterisks(ui->Edit1);
    connect(ui->XPButton1, &QPushButton::clicked, this, &PasswordDialog::check);
    connect(ui->XPButton2, &QPushButton::clicked, this, [this] {
        emit closeRequested();
        reject();
    });
}

PasswordDialog::~PasswordDialog() = default;

bool PasswordDialog::serverMatches()
{
    // The server may hold the answer for a while after wrong tries: the dialog says it waits.
    const QString prompt = ui->Label1->text();
    ui->Label1->setText(WaitingText);
    ui->XPButton1->setEnabled(false);
    ui->XPButton2->setEnabled(false);
    ui->Label1->repaint();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([&] {
        QGuiApplication::restoreOverrideCursor();
        ui->Label1->setText(prompt);
        ui->XPButton1->setEnabled(true);
        ui->XPButton2->setEnabled(true);
    });
    // Exactly what was typed: nothing trimmed, case counts.
    return m_lists.passwordMatches(ui->Edit1->text());
}

void PasswordDialog::check()
{
    bool matches = false;
    try {
        matches = serverMatches();
    } catch (const UserError& e) {
        messages::reportError(this, e.message());
        ui->Edit1->setFocus();
        return;
    }
    if (!matches) {
        messages::notify(this, messages::WrongPassword);
        ui->Edit1->setFocus();
        return;
    }
    accept();
}

void PasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Each sign-in types its own: the previous user's password is not left in the field.
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

void PasswordDialog::keyPressEvent(QKeyEvent* event)
{
    // The dialog has no way out but its two buttons: Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace orvanta::gui
