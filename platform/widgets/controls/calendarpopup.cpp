/*
 * Shows a month calendar in a popup frame under its own header: two arrows, a month list and a
 * year field in place of the calendar's hidden navigation bar. The calendar's current page is the
 * state they share. The header controls only ask the calendar to turn the page, and its
 * currentPageChanged signal writes the new month and year back into the header. setDate() places
 * the selection and the page before the popup is shown; choosing a day emits picked() and closes
 * it.
 */
#include "platform/widgets/controls/private/calendarpopup.h"

#include "platform/widgets/shell/messageservice.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace widgets {

namespace {

const QString yearHint = QStringLiteral("Изменение года");

QToolButton* stepButton(QWidget* parent, Qt::ArrowType arrow, const QString& name, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

CalendarPopup::CalendarPopup(QWidget* parent)
    : QFrame(parent, Qt::Popup), m_calendar(new QCalendarWidget(this)), m_month(new QComboBox(this)),
      m_year(new QLineEdit(this))
{
    setObjectName(QStringLiteral("calendarPopup"));
    setFrameShape(QFrame::StyledPanel);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    setLocale(russian);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setLocale(russian);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setAccessibleName(QStringLiteral("Календарь"));

    m_month->setObjectName(QStringLiteral("month"));
    m_month->setAccessibleName(QStringLiteral("Месяц"));
    // The standalone form is the nominative, which suits a month named without a day ("март", not
    // "марта"). The items go in calendar order, so an item's index is the month minus one.
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(russian.standaloneMonthName(month));
    m_year->setObjectName(QStringLiteral("year"));
    m_year->setToolTip(yearHint);
    m_year->setAccessibleName(yearHint);
    m_year->setMaxLength(4);
    m_year->setFixedWidth(m_year->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);

    auto* previous =
        stepButton(this, Qt::LeftArrow, QStringLiteral("previousMonth"), QStringLiteral("Предыдущий месяц"));
    auto* next = stepButton(this, Qt::RightArrow, QStringLiteral("nextMonth"), QStringLiteral("Следующий месяц"));
    auto* header = new QHBoxLayout;
    header->addWidget(previous);
    header->addWidget(m_month, 1);
    header->addWidget(m_year);
    header->addWidget(next);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(header);
    layout->addWidget(m_calendar);

    connect(previous, &QToolButton::clicked, this, [this] { m_calendar->showPreviousMonth(); });
    connect(next, &QToolButton::clicked, this, [this] { m_calendar->showNextMonth(); });
    // activated comes only from the user's choice, not from setCurrentIndex(), so the write-back
    // below cannot loop into another page change. Index 0 is January, hence the + 1.
    connect(m_month, &QComboBox::activated, this, [this](int index) { showPage(m_calendar->yearShown(), index + 1); });
    connect(m_year, &QLineEdit::returnPressed, this, &CalendarPopup::takeYear);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        m_month->setCurrentIndex(month - 1);
        m_year->setText(QString::number(year));
    });
    // This signal covers Enter on the selected day; clicked below covers a single mouse click.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
        emit picked(date);
        close();
    });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& date) {
        emit picked(date);
        close();
    });
    setDate({});
}

void CalendarPopup::setDate(const QDate& date)
{
    // An invalid date stands for "no date yet" and opens the calendar on today.
    const QDate shown = date.isValid() ? date : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    showPage(shown.year(), shown.month());
    // The header is filled directly because the calendar signals a page change only when the page
    // differs. On a calendar already showing this month, as in the constructor, no signal comes
    // and the fields would stay blank.
    m_month->setCurrentIndex(shown.month() - 1);
    m_year->setText(QString::number(shown.year()));
}

void CalendarPopup::showPage(int year, int month)
{
    m_calendar->setCurrentPage(year, month);
}

// Turns the page to the typed year and keeps the month: 2024 entered on March 2023 shows March
// 2024. Text that is not a number, or a year outside both the calendar's own range and 1 to 9999,
// brings a warning and puts back the year still on show.
void CalendarPopup::takeYear()
{
    bool ok = false;
    const int year = m_year->text().trimmed().toInt(&ok);
    const int lowest = m_calendar->minimumDate().year();
    const int highest = m_calendar->maximumDate().year();
    if (!ok || year < std::max(lowest, 1) || year > std::min(highest, 9999)) {
        warn(this, QStringLiteral("Введите правильный год"));
        m_year->setText(QString::number(m_calendar->yearShown()));
        return;
    }
    showPage(year, m_calendar->monthShown());
}

} // namespace widgets
