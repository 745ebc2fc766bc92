#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QDateEdit;
class QSpinBox;

namespace orvanta::schedule {

// "Отметить поверку": the date of the verification (today at first) and, where one of the
// instruments has none, the periodicity to give it.
class VerificationDialog : public QDialog
{
    Q_OBJECT
public:
    // periodicityUnit: "мес." or "лет", as the department counts.
    VerificationDialog(QDate today, bool askPeriodicity, const QString& periodicityUnit, QWidget* parent = nullptr);

    QDate date() const;
    std::optional<int> periodicity() const; // none when not asked
    QDateEdit* dateEdit() const { return m_date; }
    QSpinBox* periodicityEdit() const { return m_periodicity; }

private:
    QDateEdit* m_date;
    QSpinBox* m_periodicity = nullptr;
};

} // namespace orvanta::schedule
