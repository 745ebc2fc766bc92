#pragma once

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace widgets {

class CalendarPopup;

// A date typed as "дд.мм.гггг" or picked from a calendar (its button, Alt+Down or F4). The text
// may stay empty (no date); it is checked by whoever stores it.
class DateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setReadOnly(bool readOnly);
    QLineEdit* lineEdit() const { return m_edit; }
    // Shows the calendar on the typed date (today when there is none).
    void showCalendar();
    CalendarPopup* calendarPopup() const { return m_popup; }

signals:
    void textEdited(const QString& text); // by the user, typing or picking

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    CalendarPopup* m_popup;
};

} // namespace widgets
