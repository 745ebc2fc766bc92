/*
 * Takes a configurator password typed twice and stores its hash once both entries agree. Edits
 * re-evaluate the OK button through textsEqual, and OKBtnClick compares again before storing. The
 * dialog is accepted only when the store has returned without throwing.
 */
#include "NewPasword.h"

#include "ConfiguratorPassword.h"
#include "configurator_messages.h"
#include "resources/pictures.h"
#include "ui_NewPasword.h"

#include "../data-model/password.h"
#include "../platform/automation/error.h"
#include "../platform/engine/error.h"

#include <QScreen>

TPasNew::TPasNew(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TPasNew>())
{
    ui->setupUi(this);
    ui->Image1->setPixmap(kelmarin::pictures::newPasswordDecoration());
    move(screen()->availableGeometry().center() - rect().center());
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TPasNew::Edit1Change);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TPasNew::Edit2Change);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TPasNew::OKBtnClick);
    ui->OKBtn->setEnabled(textsEqual());
}

TPasNew::~TPasNew() = default;

bool TPasNew::textsEqual() const
{
    return ui->Edit1->text() == ui->Edit2->text();
}

void TPasNew::Edit1Change()
{
    // A changed first entry must be confirmed anew: with "abc" in both fields, typing "d" in the
    // first empties the second and disables OK. Clearing a field that is already empty emits no
    // textChanged, so the button is also set here.
    ui->Edit2->clear();
    ui->OKBtn->setEnabled(textsEqual());
}

void TPasNew::Edit2Change()
{
    ui->OKBtn->setEnabled(textsEqual());
}

void TPasNew::OKBtnClick()
{
    if (!textsEqual())
        return;
    QString failure;
    try {
        kelmarin::storeConfiguratorPassword(datamodel::hashPassword(ui->Edit2->text()));
        accept();
        return;
    } catch (const automation::Error& error) {
        failure = error.message();
    } catch (const engine::Error& error) {
        failure = error.message();
    }
    // Nothing was stored: the dialog stays open with what was typed.
    configurator::reportError(this, failure);
}
