/*
 * Joins a line edit, a drop-down button and a calendar popup into one date field. The text in the
 * line edit is the only stored value: opening the calendar parses it, and picking a day writes it
 * back as text. Changes by the user, typed or picked, leave through textEdited(), while setText()
 * stays silent.
 */
#include "platform/widgets/controls/dateedit.h"

#include "platform/engine/values.h"
#include "platform/widgets/controls/private/calendarpopup.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace widgets {

DateEdit::DateEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)), m_popup(new CalendarPopup(this))
{
    m_edit->setObjectName(QStringLiteral("dateText"));
    m_edit->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    m_edit->setMaxLength(10);
    m_edit->installEventFilter(this);
    m_button->setObjectName(QStringLiteral("calendarButton"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setToolTip(QStringLiteral("Календарь"));
    m_button->setAccessibleName(QStringLiteral("Календарь"));
    m_button->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // Focus given to the whole widget lands in the text, so callers need not reach for the inner
    // edit.
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, &DateEdit::textEdited);
    connect(m_button, &QToolButton::clicked, this, &DateEdit::showCalendar);
    // QLineEdit::setText() does not emit the edit's textEdited, so a picked date has to be
    // announced by hand, or listeners would miss it.
    connect(m_popup, &CalendarPopup::picked, this, [this](const QDate& date) {
        const QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
        m_edit->setText(text);
        m_edit->setFocus();
        emit textEdited(text);
    });
}

QString DateEdit::text() const
{
    return m_edit->text();
}

void DateEdit::setText(const QString& text)
{
    m_edit->setText(text);
}

void DateEdit::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
    m_button->setEnabled(!readOnly);
}

void DateEdit::showCalendar()
{
    // The disabled button does not cover F4 and Alt+Down, which arrive through the event filter,
    // so read-only is checked here as well.
    if (m_edit->isReadOnly())
        return;
    m_popup->setDate(engine::parseDate(m_edit->text().trimmed()));
    // The popup is a window of its own and needs screen coordinates; this point is the field's
    // lower left corner.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_popup->calendar()->setFocus();
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)) {
            showCalendar();
            // Returning true keeps the key from the line edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace widgets
