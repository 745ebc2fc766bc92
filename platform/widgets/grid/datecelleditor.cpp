/*
 * Edits a date cell as text in the dd.MM.yyyy form, with a calendar popup as a second way in. The
 * button, F4 and Alt+Down all lead to openCalendar, which seeds the calendar from the typed text.
 * A picked date comes back through changeText in the same format.
 */
#include "platform/widgets/grid/private/datecelleditor.h"

#include "platform/widgets/controls/private/calendarpopup.h"

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace widgets {

namespace {
const QString dateFormat = QStringLiteral("dd.MM.yyyy");
}

DateCellEditor::DateCellEditor(QWidget* parent) : CellEditorWidget(parent), m_popup(new CalendarPopup(this))
{
    QToolButton* button = addButton(Qt::DownArrow, QStringLiteral("Календарь"));
    connect(button, &QToolButton::clicked, this, &DateCellEditor::openCalendar);
    connect(m_popup, &CalendarPopup::picked, this, [this](const QDate& date) {
        m_popup->hide();
        changeText(date.toString(dateFormat));
        lineEdit()->setFocus(Qt::PopupFocusReason);
    });
}

void DateCellEditor::openCalendar()
{
    // Text that is not a full date in this format parses to an invalid QDate, and the calendar is
    // handed that.
    m_popup->setDate(QDate::fromString(lineEdit()->text().trimmed(), dateFormat));
    m_popup->adjustSize();
    placePopup(m_popup);
    m_popup->show();
}

bool DateCellEditor::takeKey(QKeyEvent* event)
{
    const bool open = (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) ||
                      (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier);
    if (open)
        openCalendar();
    return open;
}

} // namespace widgets
