/*
 * Asks for the chosen user's password and stays open until it matches or the user gives up. A
 * match accepts the dialog; the second button announces closeRequested and then rejects.
 */
#include "workstation/gui/passworddialog.h"

#include "platform/widgets/passwordmask.h"
#include "ui_passworddialog.h"
#include "workstation/gui/messages.h"
#include "workstation/session/configurationlists.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace gui {

PasswordDialog::PasswordDialog(session::ConfigurationLists& lists, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TPasDlg>())
    , m_lists(lists)
{
    ui->setupUi(this);
    widgets::maskWithAsterisks(ui->Edit1);
    connect(ui->XPButton1, &QPushButton::clicked, this, &PasswordDialog::check);
    connect(ui->XPButton2, &QPushButton::clicked, this, [this] {
        // Emitted before reject(), so directly connected slots run while the dialog hasn't yet
        // finished.
        emit closeRequested();
        reject();
    });
}

PasswordDialog::~PasswordDialog() = default;

void PasswordDialog::check()
{
    // Exactly what was typed: nothing trimmed, case counts.
    if (!m_lists.passwordMatches(ui->Edit1->text())) {
        messages::notify(this, messages::WrongPassword);
        ui->Edit1->setFocus();
        return;
    }
    accept();
}

void PasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres on the area left free by taskbars. For a free area of 1920x1040 at the origin and a
    // 300x200 dialog, the centres are (959, 519) and (149, 99), so it moves to (810, 420).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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

} // namespace gui
