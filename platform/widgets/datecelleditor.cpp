/*
 * Adds a popup calendar to a cell editor's text line. The button and the keys taken by takeKey()
 * lead to openCalendar(), and a chosen day comes back through pick(), which writes it to the line
 * in the same format that openCalendar() reads.
 */
#include "datecelleditor.h"

#include <QCalendarWidget>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace widgets {

namespace {
const QString dateFormat = QStringLiteral("dd.MM.yyyy");
}

DateCellEditor::DateCellEditor(QWidget* parent)
    : CellEditorWidget(parent), m_popup(new QWidget(this, Qt::Popup)), m_calendar(new QCalendarWidget(m_popup))
{
    QToolButton* button = addButton(Qt::DownArrow, QStringLiteral("Календарь"));
    connect(button, &QToolButton::clicked, this, &DateCellEditor::openCalendar);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Enter on a day emits activated and a mouse click emits clicked; both are needed for either
    // to pick.
    connect(m_calendar, &QCalendarWidget::activated, this, &DateCellEditor::pick);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateCellEditor::pick);
}

void DateCellEditor::openCalendar()
{
    const QDate shown = QDate::fromString(lineEdit()->text().trimmed(), dateFormat);
    // An empty or unfinished date opens the calendar on today; the cell's text stays as it is
    // until a day is picked.
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    m_popup->adjustSize();
    placePopup(m_popup);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateCellEditor::pick(const QDate& date)
{
    m_popup->hide();
    changeText(date.toString(dateFormat));
    lineEdit()->setFocus(Qt::PopupFocusReason);
}

bool DateCellEditor::takeKey(QKeyEvent* event)
{
    // Modifiers must match exactly, so Alt+F4 and a plain Down are not taken here. True tells the
    // caller that the key was used.
    const bool open = (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)
        || (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier);
    if (open)
        openCalendar();
    return open;
}

} // namespace widgets
