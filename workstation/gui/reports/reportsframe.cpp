/*
 * Ties the captions of the reports form to previews and designers of report templates. The
 * constructor wraps each register's data source in a ModelSource, collects the captions that carry
 * a template name, and sorts them into the order that gives reports their numbers. A click passes
 * that number to preview or design, which find the template file through locate and gather the
 * rows and variables through inputs. The ModelSource objects belong to the frame, and the report
 * inputs only point at them.
 */
#include "workstation/gui/reports/reportsframe.h"

#include "platform/reports/datasource.h"
#include "platform/reports/error.h"
#include "platform/reports/reportdesigner.h"
#include "platform/reports/reportpreview.h"
#include "platform/widgets/controls/captionlink.h"
#include "platform/widgets/shell/messageservice.h"
#include "ui_reportsframe.h"
#include "workstation/gui/help/programhelp.h"
#include "workstation/registers/departmentregisters.h"
#include "workstation/session/datafiles.h"

#include <QStyle>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {

const QString PreviewFailed =
    u"После импорта данных из файлов MS Excel или редактирования отчетов, необходимо перезапустить программу"_s;

} // namespace

ReportsFrame::ReportsFrame(registers::DepartmentRegisters& registers, std::function<QString()> departmentName,
                           QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ReportsFrame>()), m_departmentName(std::move(departmentName))
{
    ui->setupUi(this);
    for (registers::RegisterChain* chain : registers.chains())
        m_sources.push_back(std::make_unique<reports::ModelSource>(chain->info().reportSource, chain->dataSource(),
                                                                   chain->info().caption));

    // The form carries each caption's template, data source and edit button, in caption order.
    for (auto* caption : ui->pnlReports->findChildren<widgets::CaptionLink*>(Qt::FindDirectChildrenOnly)) {
        // A caption without a template name gets no entry, and so neither a number nor an edit
        // button.
        const QString file = caption->property("reportTemplate").toString();
        if (file.isEmpty())
            continue;
        auto* edit = ui->pnlReports->findChild<QToolButton*>(caption->property("reportEditButton").toString());
        edit->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        m_entries.push_back({caption, edit, file, caption->property("reportSource").toString()});
    }
    // findChildren returns the captions in the order of the child list, which need not be their
    // order on screen. Sorting by height makes the topmost caption report 1, and it has to happen
    // before the numbers are bound to the clicks below.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.caption->y() < b.caption->y(); });
    for (int report = 1; report <= int(m_entries.size()); ++report) {
        const Entry& entry = m_entries[std::size_t(report - 1)];
        // The lambda keeps the number and not the entry, so m_entries must keep its order once the
        // clicks are connected.
        connect(entry.caption, &widgets::CaptionLink::clicked, this, [this, report] { preview(report); });
        connect(entry.edit, &QToolButton::clicked, this, [this, report] { design(report); });
    }
    connect(ui->lblReport9, &widgets::CaptionLink::clicked, this, &ReportsFrame::designNew);
    connect(ui->btnHelp, &QPushButton::clicked, this, [this] { openProgramHelp(HelpReports, this); });
}

// Defined here because the unique_ptr members need the complete Ui::ReportsFrame and ModelSource
// types to delete them, and the header only declares these.
ReportsFrame::~ReportsFrame() = default;

std::vector<QWidget*> ReportsFrame::editControls() const
{
    std::vector<QWidget*> controls;
    for (const Entry& entry : m_entries)
        controls.push_back(entry.edit);
    controls.push_back(ui->lblReport9);
    return controls;
}

reports::ReportInputs ReportsFrame::inputs(const QString& source) const
{
    reports::ReportInputs in;
    for (const auto& s : m_sources) {
        // An empty name takes every source, as designNew needs; a given name takes just the one
        // its report draws from, and an unknown name leaves the list empty.
        if (source.isEmpty() || s->name() == source)
            in.sources.push_back(s.get());
    }
    // Calling an empty std::function would throw, so a frame built without one gets an empty
    // department name.
    in.variables.insert(u"department"_s, m_departmentName ? m_departmentName() : QString());
    return in;
}

QString ReportsFrame::locate(const Entry& entry) const
{
    const QString path = session::locateDataFile(entry.templateFile);
    if (path.isEmpty())
        throw reports::Error(u"Шаблон отчета «%1» не найден"_s.arg(entry.templateFile));
    return path;
}

void ReportsFrame::preview(int report)
{
    // at() throws for a number outside the entries: report 1 reads index 0, and report 0 wraps to
    // a huge index. This happens before the try block, so the caller gets that exception instead
    // of the user a message.
    const Entry& entry = m_entries.at(std::size_t(report - 1));
    try {
        const QString path = locate(entry);
        const reports::ReportInputs in = inputs(entry.source);
        auto prepared = std::make_unique<reports::Report>(reports::ReportTemplate::load(path), in);
        auto* window = new reports::ReportPreview(std::move(prepared), path, in, this->window());
        // The preview is both sender and context, so the connection ends with it and help opens
        // over the preview, not over the main window.
        connect(window, &reports::ReportPreview::helpRequested, window,
                [window] { openProgramHelp(HelpReports, window); });
        window->show();
    } catch (const std::exception&) {
        // One message stands for every failure, as the page has always told it.
        widgets::warn(this->window(), PreviewFailed);
    }
}

void ReportsFrame::design(int report)
{
    const Entry& entry = m_entries.at(std::size_t(report - 1));
    // Declared outside the try block because the designer needs both after it. The designer itself
    // runs outside, so only failures to find or load the template are reported through failed().
    QString path;
    reports::ReportTemplate loaded;
    try {
        path = locate(entry);
        loaded = reports::ReportTemplate::load(path);
    } catch (const reports::Error& e) {
        emit failed(e.message());
        return;
    }
    reports::ReportDesigner designer(std::move(loaded), path, inputs(entry.source), this->window());
    designer.exec();
}

void ReportsFrame::designNew()
{
    reports::ReportTemplate empty;
    const reports::ReportInputs in = inputs();
    // A new report starts on the first register's source but is offered all of them; with no
    // registers the template keeps its default source. The empty path below stands for a template
    // that has no file yet.
    if (!in.sources.empty())
        empty.dataSource = in.sources.front()->name();
    reports::ReportDesigner designer(std::move(empty), {}, in, this->window());
    designer.exec();
}

} // namespace orvanta::gui
