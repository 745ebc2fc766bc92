/*
 * Asks for a date and, on request, a periodicity, and hands both back through getters. The
 * constructor decides once whether the periodicity box exists; periodicity() later reads that
 * decision from the pointer alone. The dialog stores nothing and compares the date with nothing.
 */
#include "workstation/gui/schedule/verificationdialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::schedule {

VerificationDialog::VerificationDialog(QDate today, bool askPeriodicity, const QString& periodicityUnit,
                                       QWidget* parent)
    : QDialog(parent), m_date(new QDateEdit(today, this))
{
    setObjectName(u"dlgMarkVerified"_s);
    setWindowTitle(u"Отметить поверку"_s);
    auto* form = new QFormLayout(this);
    m_date->setObjectName(u"edtVerificationDate"_s);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(u"dd.MM.yyyy"_s);
    form->addRow(u"Дата поверки:"_s, m_date);
    // When not asked, m_periodicity stays null, so periodicityEdit() returns null as well.
    if (askPeriodicity) {
        m_periodicity = new QSpinBox(this);
        m_periodicity->setObjectName(u"spnPeriodicity"_s);
        // Zero cannot be entered, so a periodicity that is given is at least 1.
        m_periodicity->setRange(1, 600);
        m_periodicity->setValue(12);
        m_periodicity->setSuffix(u" "_s + periodicityUnit);
        form->addRow(u"Периодичность поверки (где не указана):"_s, m_periodicity);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Отмена"_s);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QDate VerificationDialog::date() const
{
    return m_date->date();
}

std::optional<int> VerificationDialog::periodicity() const
{
    // An empty optional means the question was not put, which differs from any number the box can
    // hold.
    return m_periodicity ? std::optional<int>(m_periodicity->value()) : std::nullopt;
}

} // namespace orvanta::schedule
