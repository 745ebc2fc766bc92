#pragma once

#include "celleditorwidget.h"

class QCalendarWidget;

namespace widgets {

// A date typed as dd.MM.yyyy or picked from a calendar opened by its button, F4 or Alt+Down.
// An empty cell stays empty until a date is typed or picked.
class DateCellEditor : public CellEditorWidget
{
    Q_OBJECT
public:
    explicit DateCellEditor(QWidget* parent = nullptr);

    void openCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }
    bool takeKey(QKeyEvent* event) override;

private:
    void pick(const QDate& date);

    QWidget* m_popup;
    QCalendarWidget* m_calendar;
};

} // namespace widgets
