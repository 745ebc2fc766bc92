#pragma once

#include "platform/dataset/packetprovider.h"
#include "platform/widgets/dialogs/dialogpresets.h"
#include "platform/widgets/dialogs/filteroptions.h"
#include "workstation/schedule/calendar.h"
#include "workstation/schedule/schedulesettings.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace dataset {
class WorkingCopy;
class WorkingCopyModel;
} // namespace dataset
namespace widgets {
class DataGrid;
}

namespace orvanta::schedule {

// "График поверок": the instruments due in the chosen period (this month, next month, this
// quarter or any range), the overdue ones and those without the data to tell, read from the
// instrument list as it stands. Sorted by a title click and filtered as the other grids;
// exported through the export dialog; printed through its own report template.
class ScheduleWindow : public QDialog
{
    Q_OBJECT
public:
    enum class Choice
    {
        ThisMonth,
        NextMonth,
        Quarter,
        Range
    };

    // instruments: the instrument page's list, which must outlive the window. today: the day
    // the schedule counts from.
    ScheduleWindow(const dataset::WorkingCopy& instruments, ScheduleSettings settings, QString department, QDate today,
                   QWidget* parent = nullptr);
    ~ScheduleWindow() override;

    void choose(Choice choice);
    void setRange(QDate from, QDate to); // and chooses Range
    Period period() const;
    widgets::DataGrid* grid() const { return m_grid; }
    dataset::WorkingCopy* rows() const { return m_rows.get(); }

    void refresh(); // reads the instrument list again
    void openFilter();
    void openExport();
    void print();

    static QString templateFile(); // relative to the data folders

private:
    QString periodText() const;

    const dataset::WorkingCopy& m_instruments;
    ScheduleSettings m_settings;
    QString m_department;
    QDate m_today;
    dataset::PacketProvider m_provider;
    std::unique_ptr<dataset::WorkingCopy> m_rows;
    std::unique_ptr<dataset::WorkingCopyModel> m_reportModel;
    widgets::DialogPresets m_presets;
    widgets::FilterChoices m_filter;
    QComboBox* m_choice = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    widgets::DataGrid* m_grid = nullptr;
};

} // namespace orvanta::schedule
