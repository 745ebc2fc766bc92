/*
 * Asks for the configurator password and compares it with a stored value, which the constructor
 * reads once and useStoredPassword can replace later. A failed read is kept as text and blocks
 * checkEntry until a new stored value arrives. The outcome leaves as one of two signals, after
 * which the dialog only hides, so the same object can be shown again.
 */
#include "server/gui/passworddialog.h"

#include "server/core/passwordstore.h"
#include "server/gui/messages.h"
#include "server/gui/private/pictures.h"
#include "ui_passworddialog.h"

#include "data-model/password.h"
#include "platform/automation/error.h"
#include "platform/widgets/controls/passwordmask.h"
#include "platform/widgets/shell/messageservice.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace kelmarin {

PasswordDialog::PasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::PasswordDialog>())
{
    try {
        // A failure to create the key shows when a password is stored, where it matters.
        createPasswordKey();
    } catch (const automation::Error&) {
    }
    try {
        m_storedPassword = readConfiguratorPassword();
    } catch (const automation::Error& error) {
        // The text doubles as a flag: while it is non-empty, checkEntry reports it and compares
        // nothing.
        m_unreadable = error.message();
    }
    ui->setupUi(this);
    widgets::maskWithAsterisks(ui->Edit1);
    setWindowIcon(pictures::passwordDialogIcon());
    // Centring uses the dialog's own size, so it has to follow setupUi.
    move(screen()->availableGeometry().center() - rect().center());
    connect(ui->XPButton1, &QPushButton::clicked, this, &PasswordDialog::checkEntry);
    connect(ui->XPButton2, &QPushButton::clicked, this, &PasswordDialog::giveUp);
}

PasswordDialog::~PasswordDialog() = default;

void PasswordDialog::useStoredPassword(const QString& storedValue)
{
    m_storedPassword = storedValue;
    // Without this an earlier read error would keep refusing even the new password.
    m_unreadable.clear();
}

void PasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Typing replaces the previous entry and Enter checks it, wherever the focus was left.
    ui->Edit1->setFocus(Qt::OtherFocusReason);
    ui->Edit1->selectAll();
}

void PasswordDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

// QDialog sends Escape here, and the base version would hide the dialog without either signal.
void PasswordDialog::reject() {}

void PasswordDialog::checkEntry()
{
    // An unreadable password store opens nothing: no password would otherwise match the empty one.
    if (!m_unreadable.isEmpty()) {
        reportError(this, m_unreadable);
        return;
    }
    if (datamodel::passwordMatches(ui->Edit1->text(), m_storedPassword)) {
        // Directly connected slots run before the dialog disappears.
        emit passwordAccepted();
        hide();
        return;
    }
    widgets::Message message;
    message.caption = QGuiApplication::applicationDisplayName();
    message.text = QStringLiteral("Забыли пароль? Повторите ввод пароля или закройте программу.");
    widgets::showMessage(this, message);
}

void PasswordDialog::giveUp()
{
    emit closedByUser();
    hide();
}

} // namespace kelmarin
