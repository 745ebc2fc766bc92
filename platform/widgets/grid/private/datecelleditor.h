#pragma once

#include "platform/widgets/grid/private/celleditorwidget.h"

namespace widgets {

class CalendarPopup;

// A date typed as dd.MM.yyyy or picked from the calendar opened by its button, F4 or Alt+Down.
// An empty cell stays empty until a date is typed or picked.
class DateCellEditor : public CellEditorWidget
{
    Q_OBJECT
public:
    explicit DateCellEditor(QWidget* parent = nullptr);

    void openCalendar();
    CalendarPopup* calendarPopup() const { return m_popup; }
    bool takeKey(QKeyEvent* event) override;

private:
    CalendarPopup* m_popup;
};

} // namespace widgets
