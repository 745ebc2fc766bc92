#pragma once

#include <QDate>
#include <QFrame>

class QCalendarWidget;
class QComboBox;
class QLineEdit;

namespace widgets {

// A month to pick a day from, in Russian: the previous and next month, the month by name and
// the year typed ("Изменение года"; a year that is not one refuses with "Введите правильный год").
class CalendarPopup : public QFrame
{
    Q_OBJECT
public:
    explicit CalendarPopup(QWidget* parent = nullptr);

    void setDate(const QDate& date); // an invalid date shows today
    QCalendarWidget* calendar() const { return m_calendar; }

signals:
    void picked(const QDate& date);

private:
    void showPage(int year, int month);
    void takeYear();

    QCalendarWidget* m_calendar;
    QComboBox* m_month;
    QLineEdit* m_year;
};

} // namespace widgets
