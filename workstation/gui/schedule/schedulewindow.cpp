/*
 * Shows the verification schedule of the instruments for a chosen period, and filters, sorts,
 * exports and prints it. refresh() computes the schedule from the instruments, puts the rows into
 * the provider as a packet and reloads m_rows from it. The grid, the filter, the export and the
 * report model all work on that one working copy. Changes of the period reach refresh() through
 * the signals of the combo box and the date fields, so code that sets several of them at once has
 * to hold those signals back.
 */
#include "workstation/gui/schedule/schedulewindow.h"

#include "platform/dataset/workingcopy.h"
#include "platform/dataset/workingcopymodel.h"
#include "platform/errors/usererror.h"
#include "platform/office/dialogs/exportdialog.h"
#include "platform/office/exportsource.h"
#include "platform/reports/datasource.h"
#include "platform/reports/error.h"
#include "platform/reports/reportpreview.h"
#include "platform/widgets/dialogs/filterdialog.h"
#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/help/programhelp.h"
#include "workstation/schedule/schedule.h"
#include "workstation/schedule/schedulerows.h"
#include "workstation/session/datafiles.h"
#include "workstation/session/settingsfile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::schedule {

namespace {

const QString forms = u":/workstation/schedule/"_s;
const QString reportSource = u"frDBDataSetSchedule"_s;
const QString dateFormat = u"dd.MM.yyyy"_s;

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* made = new QPushButton(text, parent);
    made->setObjectName(name);
    // In a QDialog push buttons are auto-default, so Enter in a date field would otherwise press
    // one of them.
    made->setAutoDefault(false);
    return made;
}

} // namespace

ScheduleWindow::ScheduleWindow(const dataset::WorkingCopy& instruments, ScheduleSettings settings, QString department,
                               QDate today, QWidget* parent)
    : QDialog(parent), m_instruments(instruments), m_settings(settings), m_department(std::move(department)),
      m_today(today), m_rows(std::make_unique<dataset::WorkingCopy>()),
      m_presets(widgets::DialogPresets::load(forms + u"schedule.json"_s))
{
    setObjectName(u"frmSchedule"_s);
    setWindowTitle(u"График поверок"_s);
    resize(1000, 600);
    auto* column = new QVBoxLayout(this);

    auto* choiceRow = new QHBoxLayout;
    column->addLayout(choiceRow);
    auto* label = new QLabel(u"Период:"_s, this);
    m_choice = new QComboBox(this);
    m_choice->setObjectName(u"cmbPeriod"_s);
    // The order of the items must match the Choice values, since the index is cast to Choice and
    // back.
    m_choice->addItems({u"Этот месяц"_s, u"Следующий месяц"_s, u"Квартал"_s, u"Произвольный период"_s});
    label->setBuddy(m_choice);
    m_from = new QDateEdit(today, this);
    m_from->setObjectName(u"edtFrom"_s);
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(u"edtTo"_s);
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(dateFormat);
    }
    m_from->setAccessibleName(u"С"_s);
    m_to->setAccessibleName(u"По"_s);
    choiceRow->addWidget(label);
    choiceRow->addWidget(m_choice);
    choiceRow->addWidget(new QLabel(u"с"_s, this));
    choiceRow->addWidget(m_from);
    choiceRow->addWidget(new QLabel(u"по"_s, this));
    choiceRow->addWidget(m_to);
    choiceRow->addStretch(1);
    choiceRow->addWidget(new QLabel(u"Просроченные и без данных показываются всегда"_s, this));

    m_grid = new widgets::DataGrid(this);
    m_grid->setObjectName(u"grdSchedule"_s);
    m_grid->setAccessibleName(u"График поверок"_s);
    column->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    column->addLayout(buttons);
    QPushButton* filter = button(u"btnScheduleFilter"_s, u"Фильтр"_s, this);
    QPushButton* exporting = button(u"btnScheduleExport"_s, u"в MS Office"_s, this);
    QPushButton* printing = button(u"btnSchedulePrint"_s, u"Печать"_s, this);
    QPushButton* help = button(u"btnScheduleHelp"_s, u"Справка"_s, this);
    QPushButton* close = button(u"btnScheduleClose"_s, u"Закрыть"_s, this);
    for (QPushButton* b : {filter, exporting, printing})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(help);
    buttons->addWidget(close);

    m_rows->setObjectName(u"ClientDataSetSchedule"_s);
    m_rows->setProvider(&m_provider);
    // A packet with an empty schedule lets the working copy open, and the grid and the report
    // model attach to it, before refresh() at the end of the constructor brings the real rows.
    m_provider.setPacket(scheduleRows(m_instruments, {}));
    m_rows->open();
    m_grid->setSource(m_rows.get(), widgets::ColumnLayout::load(forms + u"schedulegrid.json"_s));
    m_grid->setReadOnly(true);
    // The model sits on the same working copy as the grid, so a printed report draws on the rows
    // the window works with and needs no second query.
    m_reportModel = std::make_unique<dataset::WorkingCopyModel>(m_rows.get());
    m_reportModel->setObjectName(reportSource);

    connect(m_grid, &widgets::DataGrid::titleClicked, this, [this](const QString& field) {
        m_rows->setSortField(field);
        // A new sort order leaves the cursor on its old record, so it is moved to the top; an
        // empty schedule has no first row to go to.
        if (m_rows->recordCount() > 0)
            m_rows->first();
    });
    // The date fields can be edited only for the free range; for the other choices period()
    // ignores them.
    connect(m_choice, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_from->setEnabled(Choice(index) == Choice::Range);
        m_to->setEnabled(Choice(index) == Choice::Range);
        refresh();
    });
    connect(m_from, &QDateEdit::dateChanged, this, &ScheduleWindow::refresh);
    connect(m_to, &QDateEdit::dateChanged, this, &ScheduleWindow::refresh);
    connect(filter, &QPushButton::clicked, this, &ScheduleWindow::openFilter);
    connect(exporting, &QPushButton::clicked, this, &ScheduleWindow::openExport);
    connect(printing, &QPushButton::clicked, this, &ScheduleWindow::print);
    connect(help, &QPushButton::clicked, this, [this] { gui::openProgramHelp(gui::HelpInstruments, this); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The combo box took its first item before its signal was connected, so the handler has not
    // run. The starting state is set by hand here and the first rows are fetched.
    m_from->setEnabled(false);
    m_to->setEnabled(false);
    refresh();
}

ScheduleWindow::~ScheduleWindow()
{
    // The grid is a child widget and is deleted by the base class destructor, after the members
    // are gone. It has to let go of m_rows first, and the report model has to go while m_rows
    // still exists.
    m_grid->setSource(nullptr, {});
    m_reportModel.reset();
}

void ScheduleWindow::choose(Choice choice)
{
    // The signal comes only when the index changes, so choosing the current period again does not
    // recompute the rows.
    m_choice->setCurrentIndex(int(choice));
}

void ScheduleWindow::setRange(QDate from, QDate to)
{
    // Without the blockers each setDate could start a refresh of its own, the first of them with
    // the new start and the old end.
    const QSignalBlocker fromQuiet(m_from);
    const QSignalBlocker toQuiet(m_to);
    m_from->setDate(from);
    m_to->setDate(to);
    // With the free range already chosen, setting the same index would emit nothing, so the
    // refresh is called directly. Otherwise the change of index enables the date fields and
    // refreshes, as the blockers cover only the two date fields.
    if (m_choice->currentIndex() == int(Choice::Range))
        refresh();
    else
        choose(Choice::Range);
}

Period ScheduleWindow::period() const
{
    // The fixed periods are counted from m_today, the day given to the constructor, so a window
    // left open past midnight keeps its month and quarter. The free range takes both dates as the
    // fields hold them.
    switch (Choice(m_choice->currentIndex())) {
    case Choice::ThisMonth:
        return monthOf(m_today);
    case Choice::NextMonth:
        return nextMonthOf(m_today);
    case Choice::Quarter:
        return quarterOf(m_today);
    case Choice::Range:
        break;
    }
    return {m_from->date(), m_to->date()};
}

QString ScheduleWindow::periodText() const
{
    const Period p = period();
    return u"с %1 по %2"_s.arg(p.from.toString(dateFormat), p.to.toString(dateFormat));
}

void ScheduleWindow::refresh()
{
    try {
        // The packet has to be in the provider before reload(), which would otherwise bring back
        // the previous period's rows.
        m_provider.setPacket(
            scheduleRows(m_instruments, scheduleOf(m_instruments, period(), m_today, m_settings.unit)));
        m_rows->reload();
        if (m_rows->recordCount() > 0)
            m_rows->first();
    } catch (const UserError& e) {
        widgets::warn(this, e.message());
    }
}

void ScheduleWindow::openFilter()
{
    widgets::FilterDialog dialog(*m_rows, m_presets.filter, m_filter, this);
    dialog.exec();
}

void ScheduleWindow::openExport()
{
    // Export headings come from the grid's layout, so they read as on screen; if two columns show
    // the same field, the later title wins.
    std::map<QString, QString> titles;
    for (const widgets::GridColumn& c : m_grid->columnLayout().columns)
        titles[c.field] = c.title;
    // Declared before the dialog so that it outlives it, as the dialog reads its rows from here.
    const office::WorkingCopySource source(*m_rows, titles);
    office::ExportDialog dialog(source,
                                {session::settingsFile(u"export.ini"_s), u"Schedule"_s, u"График поверок"_s,
                                 u"График поверок"_s, u"Экспорт данных в MS Office"_s},
                                this);
    dialog.exec();
}

QString ScheduleWindow::templateFile()
{
    return u"Report/График поверок.frf"_s;
}

void ScheduleWindow::print()
{
    try {
        const QString path = session::locateDataFile(templateFile());
        if (path.isEmpty())
            throw reports::Error(u"Шаблон отчета «%1» не найден"_s.arg(templateFile()));
        reports::ReportInputs inputs;
        // The inputs hold only a raw pointer, and this method returns while the preview is still
        // open, so a local object would be gone too early. If loading or preparing throws, the
        // shared pointer frees the source on the way out.
        auto source = std::make_shared<reports::ModelSource>(reportSource, m_reportModel.get());
        inputs.sources.push_back(source.get());
        inputs.variables.insert(u"department"_s, m_department);
        inputs.variables.insert(u"period"_s, periodText());
        auto prepared = std::make_unique<reports::Report>(reports::ReportTemplate::load(path), inputs);
        auto* preview = new reports::ReportPreview(std::move(prepared), path, inputs, this);
        // Closing a window normally just hides it. Deleting it makes destroyed fire and removes
        // the connection below, and with it the last hold on the source.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        // The source lives as long as the preview that may prepare the report again.
        connect(preview, &QObject::destroyed, this, [source] {});
        connect(preview, &reports::ReportPreview::helpRequested, preview,
                [preview] { gui::openProgramHelp(gui::HelpInstruments, preview); });
        preview->show();
    } catch (const UserError& e) {
        widgets::warn(this, e.message());
    }
}

} // namespace orvanta::schedule
