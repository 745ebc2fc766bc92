/*
 * Asks for a new configurator password twice and stores its hash. OK is enabled only while both
 * entries match, and the dialog ends only through apply(), after the hash has been stored and
 * announced by passwordStored.
 */
#include "server/gui/newpassworddialog.h"

#include "server/core/passwordstore.h"
#include "server/gui/messages.h"
#include "server/gui/private/pictures.h"
#include "ui_newpassworddialog.h"

#include "data-model/password.h"
#include "platform/automation/error.h"
#include "platform/errors/usererror.h"
#include "platform/widgets/controls/passwordmask.h"

#include <QCloseEvent>
#include <QScreen>

namespace kelmarin {

NewPasswordDialog::NewPasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::NewPasswordDialog>())
{
    try {
        // A failure to create the key is reported when a password is stored.
        createPasswordKey();
    } catch (const automation::Error&) {
    }
    ui->setupUi(this);
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2})
        widgets::maskWithAsterisks(edit);
    ui->Image1->setPixmap(pictures::newPasswordDecoration());
    // Subtracting the dialog's own centre gives its corner: a screen centre of (959, 519) and a
    // dialog of 400 by 200 give (760, 420).
    move(screen()->availableGeometry().center() - rect().center());
    connect(ui->Edit1, &QLineEdit::textChanged, this, &NewPasswordDialog::firstEntryChanged);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &NewPasswordDialog::secondEntryChanged);
    connect(ui->OKBtn, &QPushButton::clicked, this, &NewPasswordDialog::apply);
    // Two empty entries count as equal.
    ui->OKBtn->setEnabled(textsEqual());
}

NewPasswordDialog::~NewPasswordDialog() = default;

void NewPasswordDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

// Does nothing, so Escape does not dismiss the dialog.
void NewPasswordDialog::reject() {}

bool NewPasswordDialog::textsEqual() const
{
    return ui->Edit1->text() == ui->Edit2->text();
}

void NewPasswordDialog::firstEntryChanged()
{
    // clear() signals a change only if Edit2 held text; when it was already empty, the next line
    // alone updates the button.
    ui->Edit2->clear();
    ui->OKBtn->setEnabled(textsEqual());
}

void NewPasswordDialog::secondEntryChanged()
{
    ui->OKBtn->setEnabled(textsEqual());
}

void NewPasswordDialog::apply()
{
    if (!textsEqual())
        return;
    QString failure;
    try {
        const QString stored = datamodel::hashPassword(ui->Edit2->text());
        // A UserError thrown here skips both the signal and accept(), so receivers hear only of a
        // password that was stored.
        storeConfiguratorPassword(stored);
        emit passwordStored(stored);
        accept();
        return;
    } catch (const UserError& error) {
        failure = error.message();
    }
    // Nothing was stored: the dialog stays open with what was typed.
    reportError(this, failure);
}

} // namespace kelmarin
