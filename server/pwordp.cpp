/*
 * Compares the typed password with the one read at construction and reports the result by signals,
 * leaving it to their receivers to act. A failed read is kept as text instead of leaving the
 * constructor; from then on the accept button only shows that text.
 */
#include "pwordp.h"

#include "ConfiguratorPassword.h"
#include "configurator_messages.h"
#include "resources/pictures.h"
#include "ui_pwordp.h"

#include "../data-model/password.h"
#include "../platform/automation/error.h"
#include "../platform/widgets/messageservice.h"

#include <QGuiApplication>
#include <QScreen>

TPasDlgP::TPasDlgP(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TPasDlgP>())
{
    try {
        m_storedPassword = kelmarin::readConfiguratorPassword();
    } catch (const automation::Error& error) {
        m_unreadable = error.message();
    }
    ui->setupUi(this);
    setWindowIcon(kelmarin::pictures::passwordDialogIcon());
    // Comes after setupUi, because centring depends on the size the form gives the dialog.
    move(screen()->availableGeometry().center() - rect().center());
    connect(ui->XPButton1, &QPushButton::clicked, this, &TPasDlgP::XPButton1Click);
    connect(ui->XPButton2, &QPushButton::clicked, this, &TPasDlgP::XPButton2Click);
}

TPasDlgP::~TPasDlgP() = default;

void TPasDlgP::XPButton1Click()
{
    // An unreadable password store opens nothing: no password would otherwise match the empty one.
    if (!m_unreadable.isEmpty()) {
        configurator::reportError(this, m_unreadable);
        return;
    }
    // Directly connected slots run before the dialog hides. A mismatch emits nothing and leaves
    // the dialog open for another try.
    if (datamodel::passwordMatches(ui->Edit1->text(), m_storedPassword)) {
        emit passwordAccepted();
        hide();
        return;
    }
    widgets::Message message;
    message.caption = QGuiApplication::applicationDisplayName();
    message.text = QStringLiteral("Забыли пароль? Повторите ввод пароля или закройте программу.");
    widgets::showMessage(this, message);
}

void TPasDlgP::XPButton2Click()
{
    emit closedByUser();
    hide();
}
