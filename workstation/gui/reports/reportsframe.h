#pragma once

#include "platform/reports/report.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QToolButton;

namespace Ui {
class ReportsFrame;
}
namespace reports {
class ModelSource;
}
namespace orvanta::registers {
class DepartmentRegisters;
}
namespace widgets {
class CaptionLink;
}

namespace orvanta::gui {

// The reports page (TFmeReservations): eight captions, each opening the preview of its
// register's report, an edit button beside each opening its template in the designer, and
// "Генератор отчетов" opening the designer on an empty report. The reports draw their rows
// from the data sources frDBDataSet1 to frDBDataSet8 over the registers' working copies, so
// they print what the register pages hold: order, filter and changes not yet saved. A template
// is read afresh on each click, from Report/ in the program's data folders.
class ReportsFrame : public QWidget
{
    Q_OBJECT
public:
    // departmentName: the {department} of the titles, asked at each click.
    ReportsFrame(registers::DepartmentRegisters& registers, std::function<QString()> departmentName,
                 QWidget* parent = nullptr);
    ~ReportsFrame() override;

    // What the right to edit reports governs: the eight edit buttons and "Генератор отчетов".
    std::vector<QWidget*> editControls() const;

    // Report 1..8 in the order of the captions.
    void preview(int report);
    void design(int report);
    void designNew();

signals:
    // A failure the page does not handle itself, for the program's general error report.
    void failed(const QString& message);

private:
    struct Entry
    {
        widgets::CaptionLink* caption;
        QToolButton* edit;
        QString templateFile; // relative, as the page names it
        QString source;       // the one data source its report draws from
    };

    reports::ReportInputs inputs(const QString& source = {}) const;
    // The template's file in the data folders; throws reports::Error when none holds it.
    QString locate(const Entry& entry) const;

    std::unique_ptr<Ui::ReportsFrame> ui;
    std::function<QString()> m_departmentName;
    std::vector<Entry> m_entries;
    std::vector<std::unique_ptr<reports::ModelSource>> m_sources;
};

} // namespace orvanta::gui
