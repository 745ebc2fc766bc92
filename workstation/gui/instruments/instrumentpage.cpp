/*
 * Builds the page with the instruments list, a narrow models panel beside it and their toolbars,
 * and runs the commands of both. The two working copies belong to InstrumentLists; grids,
 * navigators, position labels and dialogs work on them by pointer or reference. Edits gather in
 * the copies and stay pending until a save. activate connects the lists, and until then commands
 * that need a connection do not get to their work; the destructor detaches the widgets from the
 * copies. The date in m_today and the schedule settings decide which rows are marked overdue or
 * due soon.
 */
#include "workstation/gui/instruments/instrumentpage.h"

#include "workstation/gui/history/historycommand.h"

#include "data-model/instrument.h"
#include "data-model/referencelists.h"
#include "platform/dataset/renumber.h"
#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"
#include "platform/office/dialogs/importwizard.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/controls/recordlabel.h"
#include "platform/widgets/dialogs/filterdialog.h"
#include "platform/widgets/dialogs/recordeditor.h"
#include "platform/widgets/dialogs/searchdialog.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/gridfreeze.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/help/helpstrip.h"
#include "workstation/gui/help/programhelp.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/pagecontext.h"
#include "workstation/gui/pagekit/guardedcommand.h"
#include "workstation/gui/pagekit/pagerefresh.h"
#include "workstation/gui/pagekit/pagesave.h"
#include "workstation/gui/pagekit/progresspump.h"
#include "workstation/gui/pagekit/selecteddeletion.h"
#include "workstation/gui/pagekit/toolbar.h"
#include "workstation/gui/registers/registerpage.h"
#include "workstation/gui/schedule/schedulewindow.h"
#include "workstation/gui/schedule/verificationdialog.h"
#include "workstation/gui/userrightstable.h"
#include "workstation/instruments/instrumentcount.h"
#include "workstation/instruments/instrumentlists.h"
#include "workstation/schedule/verificationmark.h"
#include "workstation/session/pagestore.h"
#include "workstation/session/session.h"
#include "workstation/session/settingsfile.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::instruments {

namespace {

const QString forms = u":/workstation/instruments/"_s;
const QString& questionCaption = gui::messages::QuestionCaption;
const QString& notSortable = gui::messages::NotSortable;
const QString& saved = gui::messages::DataSaved;
const QString counted = u"Расчет произведен"_s;
const QString nothingToCount = u"Нет данных для расчета"_s;
const QString modelRowRefused = u"Такая запись уже существует. Измените запись"_s;
const QString modelStoreRefused = u"Такая запись уже существует. Измените или отмените запись \"Х\""_s;
constexpr int modelsPanelWidth = 208;
constexpr int instrumentTitleLines = 4;
constexpr int gridFontPoints = 8; // as on the register pages: the narrow models panel holds both columns

void setGridFont(widgets::DataGrid& grid)
{
    QFont font(u"Verdana"_s);
    font.setPointSize(gridFontPoints);
    grid.setFont(font);
}

// The edit right's controls: the seven buttons (the two grids are added apart).
const QStringList editingControls = {u"save"_s,      u"cancelAll"_s, u"undo"_s,   u"deleteSelected"_s,
                                     u"selectAll"_s, u"unselect"_s,  u"editor"_s, u"markVerified"_s};

// Not by colour alone: a sign beside the row's number and words in its hints.
const QString overdueSymbol = u"⚠"_s;
const QString dueSoonSymbol = u"◷"_s;

// The two-argument arg fills %1 and %2 together, and the chained arg then fills %3, the lowest
// marker left: soonDays 30 gives "в ближайшие 30 дн.".
QString legendText(int soonDays)
{
    return u"%1 — поверка просрочена    %2 — поверка в ближайшие %3 дн.    (срок — в подсказке строки)"_s
        .arg(overdueSymbol, dueSoonSymbol)
        .arg(soonDays);
}

widgets::GridColumn gridColumn(const QString& field, int width, const QString& title)
{
    widgets::GridColumn column;
    column.field = field;
    column.width = width;
    column.title = title;
    return column;
}

// Turns the data model's list columns into grid columns in the same order. The constructor uses it
// twice, for the grid and for the field titles of the conflict window, so both name a column
// alike.
widgets::ColumnLayout instrumentLayout()
{
    const datamodel::InstrumentRegister& reg = datamodel::instrumentRegister();
    widgets::ColumnLayout layout;
    layout.titleLines = instrumentTitleLines;
    layout.options.wrappedHints = true;
    // At its stored widths the list leaves a third of a wide screen empty while dates are cut.
    layout.options.proportionalColumns = true;
    for (const datamodel::InstrumentColumn& c : datamodel::instrumentListColumns()) {
        widgets::GridColumn column = gridColumn(c.field.name, c.listWidth, c.listTitle);
        // A yes/no column carries the register's own texts for both states, so a tick stands for a
        // text rather than a bool.
        if (c.checkBox) {
            column.checkedText = reg.yesText;
            column.uncheckedText = reg.noText;
            column.checkbox = true;
        }
        layout.columns.push_back(std::move(column));
    }
    return layout;
}

// The order of modelCountColumns matters: buildModelsPanel stretches section 0 over the width the
// others leave, so another column in first place would take the space meant for the name.
widgets::ColumnLayout modelLayout()
{
    widgets::ColumnLayout layout;
    layout.options.wrappedHints = true;
    for (const datamodel::GridColumn& c : datamodel::modelCountColumns())
        layout.columns.push_back(gridColumn(c.field, c.width, c.title));
    return layout;
}

// The presets come from two sources: the JSON resource, and the data model's editor columns,
// appended behind the fields the resource may already hold. A column added to
// instrumentEditorColumns thus reaches the record editor without a change to the resource.
widgets::DialogPresets instrumentDialogs()
{
    widgets::DialogPresets presets = widgets::DialogPresets::load(forms + u"instruments.json"_s);
    for (const datamodel::InstrumentColumn& c : datamodel::instrumentEditorColumns())
        presets.recordEditor.fields.push_back({c.field.name, c.editorLabel, 0, false});
    return presets;
}

void tell(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent, {questionCaption, text, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok});
}

// The models navigator offers movement alone, with no button to insert, delete or post a row.
std::vector<widgets::DBNavigator::Button> modelNavigatorButtons()
{
    using B = widgets::DBNavigator::Button;
    return {B::First, B::Prior, B::Next, B::Last};
}

} // namespace

// Members are initialised in the order the class declares them, and m_dateFields dereferences
// m_lists, so m_lists has to stay declared ahead of it. In the body the order counts as well: a
// grid exists before its toolbar, which takes it as an option, and both toolbars exist before
// control() looks up the buttons for the rights table.
InstrumentPage::InstrumentPage(gui::PageContext& context, QWidget* parent)
    : gui::PageFrame(parent), m_context(context),
      m_scheduleSettings(schedule::ScheduleSettings::load(session::settingsFile(u"Orvanta.ini"_s))),
      m_today(QDate::currentDate()), m_lists(new InstrumentLists(this)), m_dateFields(*m_lists->instruments()),
      m_instrumentTitles(pagekit::fieldTitles(instrumentLayout())), m_modelTitles(pagekit::fieldTitles(modelLayout())),
      m_instrumentDialogs(instrumentDialogs()), m_modelDialogs(widgets::DialogPresets::load(forms + u"models.json"_s))
{
    setObjectName(u"TFmeTabs"_s);
    setWindowTitle(gui::messages::InstrumentPageTitle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* line = new QFrame(this);
    line->setObjectName(u"bvlInstrumentsTop"_s);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    QWidget* header = gui::helpStrip(gui::HelpInstruments, u"btnInstrumentsHelp"_s, this);
    header->setObjectName(u"pnlInstrumentsHeader"_s);
    m_help = header->findChild<QToolButton*>(u"btnInstrumentsHelp"_s);
    column->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    column->addLayout(body, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"pgcInstruments"_s);
    auto* tab = new QWidget;
    tab->setObjectName(u"tabInstruments"_s);
    auto* tabColumn = new QVBoxLayout(tab);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    tabColumn->setSpacing(0);
    m_instrumentGrid = new widgets::DataGrid(tab);
    m_instrumentGrid->setObjectName(u"grdInstruments"_s);
    m_instrumentGrid->setAccessibleName(u"Характеристики приборов"_s);
    // Toolbar keys and the methods they run. The keys in editingControls must agree with these,
    // because control() looks the buttons up by key and gives null for one it does not know.
    const std::map<QString, Command> instrumentCommands = {
        {u"import"_s, &InstrumentPage::openImport},
        {u"filter"_s, &InstrumentPage::openFilter},
        {u"search"_s, &InstrumentPage::openSearch},
        {u"editor"_s, &InstrumentPage::openRecordEditor},
        {u"refresh"_s, &InstrumentPage::refresh},
        {u"save"_s, &InstrumentPage::save},
        {u"cancelAll"_s, &InstrumentPage::cancelAll},
        {u"undo"_s, &InstrumentPage::undo},
        {u"selectAll"_s, &InstrumentPage::selectAll},
        {u"unselect"_s, &InstrumentPage::unselect},
        {u"deleteSelected"_s, &InstrumentPage::deleteSelected},
        {u"schedule"_s, &InstrumentPage::openSchedule},
        {u"markVerified"_s, &InstrumentPage::markVerified},
        {u"history"_s, &InstrumentPage::openHistory},
    };
    tabColumn->addWidget(buildToolbar(pagekit::loadToolbarSettings(forms + u"toolbar.json"_s), QString(),
                                      instrumentCommands, m_instrumentGrid, m_lists->instruments(), tab));
    tabColumn->addWidget(m_instrumentGrid, 1);
    auto* legend = new QLabel(legendText(m_scheduleSettings.dueSoonDays), tab);
    legend->setObjectName(u"lblScheduleLegend"_s);
    legend->setContentsMargins(4, 1, 4, 1);
    tabColumn->addWidget(legend);
    m_tabs->addTab(tab, u"Характеристики приборов"_s);
    body->addWidget(m_tabs, 1);
    body->addWidget(buildModelsPanel(this));

    setGridFont(*m_instrumentGrid);
    m_instrumentGrid->setSource(m_lists->instruments(), instrumentLayout());
    // rowMark is asked at call time and reads the current m_today and dates, so a new day or an
    // edited row needs a repaint, not a new marker.
    m_instrumentGrid->setRowMarker([this](int row) { return rowMark(row); }, overdueSymbol);
    // A press in the grid turns multi-select on; the filter and search commands turn it off again
    // before their dialogs open.
    connect(m_instrumentGrid, &widgets::DataGrid::mousePressed, this,
            [this] { m_instrumentGrid->setMultiSelect(true); });
    connect(m_instrumentGrid, &widgets::DataGrid::titleClicked, this, &InstrumentPage::sortInstruments);
    connect(m_instrumentGrid, &widgets::DataGrid::postFailed, this,
            [this](const QString& text) { gui::messages::reportError(this, text); });

    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this, this, &InstrumentPage::refresh);
    // F5 works only while the focus is in this page or its children. With the default window-wide
    // context, another F5 shortcut active in the same window would make the key ambiguous, and
    // neither would run its command.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);

    // Counts and imports stay pending for any user; only the store decides whether they are written.
    context.store.bind(*m_lists->instruments(), session::Right::InstrumentsEdit,
                       datamodel::instrumentRegister().sequenceColumn);
    context.store.bind(*m_lists->models(), session::Right::InstrumentsEdit, datamodel::modelList().sequenceColumn);
    // The instruments action is kept because openHistory triggers it for the toolbar button. The
    // models panel has no such button, so the action made for its grid is not stored.
    m_instrumentHistory = gui::addRowHistoryCommand(*m_instrumentGrid, context.store, gui::listFieldTitle);
    gui::addRowHistoryCommand(*m_modelGrid, context.store, gui::listFieldTitle);
    // The toolbars must be built by now, as control() searches what they left in m_controls.
    // Buttons follow the edit right by being enabled, the two grids by being editable.
    for (const QString& key : editingControls)
        context.rights.add(session::Right::InstrumentsEdit, control(key), gui::UserRightsTable::Effect::Enabled);
    context.rights.add(session::Right::InstrumentsEdit, m_instrumentGrid, gui::UserRightsTable::Effect::Editable);
    context.rights.add(session::Right::InstrumentsEdit, m_modelGrid, gui::UserRightsTable::Effect::Editable);
    // Marki is read over the main window's connection; the models list lets go when it closes.
    connect(&context.session.department(), &session::DepartmentDatabase::closed, m_lists,
            &InstrumentLists::closeModels);
}

InstrumentPage::~InstrumentPage()
{
    // The grids let go of the working copies, which belong to the lists.
    m_instrumentGrid->setSource(nullptr, {});
    m_modelGrid->setSource(nullptr, {});
    // Navigators and position labels point to the same copies as the grids. m_controls holds them
    // among other widgets, so the casts pick out these two kinds; for the rest qobject_cast gives
    // null and they are passed over.
    for (const auto& [key, widget] : m_controls) {
        if (auto* navigator = qobject_cast<widgets::DBNavigator*>(widget))
            navigator->setWorkingCopy(nullptr);
        if (auto* label = qobject_cast<widgets::RecordLabel*>(widget))
            label->setWorkingCopy(nullptr);
    }
}

// Creates m_modelGrid and sets its toolbar above it. The constructor has to call this before it
// adds the history command and the edit right to that grid.
QWidget* InstrumentPage::buildModelsPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(u"pnlModels"_s);
    panel->setFixedWidth(modelsPanelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_modelGrid = new widgets::DataGrid(panel);
    m_modelGrid->setObjectName(u"grdModels"_s);
    m_modelGrid->setAccessibleName(u"Марки приборов"_s);
    const std::map<QString, Command> commands = {
        {u"filter"_s, &InstrumentPage::openModelFilter},
        {u"search"_s, &InstrumentPage::openModelSearch},
        {u"count"_s, &InstrumentPage::count},
    };
    column->addWidget(buildToolbar(pagekit::loadToolbarSettings(forms + u"modelstoolbar.json"_s), u"model"_s, commands,
                                   m_modelGrid, m_lists->models(), panel));
    column->addWidget(m_modelGrid, 1);
    setGridFont(*m_modelGrid);
    // The source goes in before the resize mode below: section 0 exists only once the grid has
    // columns, and Qt cannot set a mode for a missing section.
    m_modelGrid->setSource(m_lists->models(), modelLayout());
    // 25 characters do not fit the 208-pixel panel beside the row indicator: the name takes
    // what "Всего" leaves, so that the count is always in sight.
    m_modelGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_modelGrid->setReadOnly(true); // until the edit right says otherwise
    connect(m_modelGrid, &widgets::DataGrid::mousePressed, this, [this] { m_modelGrid->setMultiSelect(true); });
    connect(m_modelGrid, &widgets::DataGrid::titleClicked, this, &InstrumentPage::sortModels);
    // The row stays in its edit state; the reason follows the page's own words.
    connect(m_modelGrid, &widgets::DataGrid::postFailed, this,
            [this](const QString& text) { tell(this, modelRowRefused + u"\n\n"_s + text); });
    return panel;
}

// Builds the bar for either grid: an empty prefix means the instruments toolbar, a filled one the
// models toolbar with its shorter navigator and second row. The controls of both bars end up in
// m_controls, where control() finds them by key.
QWidget* InstrumentPage::buildToolbar(const pagekit::ToolbarSettings& settings, const QString& prefix,
                                      const std::map<QString, Command>& commands, widgets::DataGrid* grid,
                                      dataset::WorkingCopy* copy, QWidget* parent)
{
    pagekit::ToolbarOptions options;
    options.grid = grid;
    options.copy = copy;
    // The lambda copies the member pointer, since the commands map is a local of the caller and is
    // gone by the time a button is clicked.
    for (const auto& [key, command] : commands)
        options.commands[key] = [this, command] { (this->*command)(); };
    options.keyPrefix = prefix;
    // "selectAll" becomes "tlbSelectAll". front() needs at least one character, so a key may not
    // be empty.
    options.objectName = [](const QString& key) { return u"tlb"_s + key.front().toUpper() + key.mid(1); };
    options.fixedHeight = false;
    if (!prefix.isEmpty()) {
        options.navigatorButtons = modelNavigatorButtons();
        options.stretchBeforePosition = false;
        // The narrow models panel takes its toolbar in two rows: moving and the filter, then the
        // search, the count and the position.
        options.secondRowAfter = u"filter"_s;
    }
    pagekit::Toolbar made = pagekit::buildToolbar(settings, options, parent);
    made.bar->setObjectName(u"tlb"_s + (prefix.isEmpty() ? u"Instruments"_s : u"Models"_s));
    // A toolbar without a row-height control leaves the pointer set by the other one in place
    // instead of clearing it.
    if (made.rowHeight)
        m_rowHeight = made.rowHeight;
    // merge keeps entries already present and leaves a repeated key behind in made.controls. Both
    // toolbars have a filter and a search, so the prefix is what keeps their keys apart, as with
    // "navigator" and "modelNavigator".
    m_controls.merge(made.controls);
    return made.bar;
}

// Gives null for an unknown key. Callers that need a certain kind of control pass the result
// through qobject_cast, which accepts null too.
QWidget* InstrumentPage::control(const QString& key) const
{
    const auto found = m_controls.find(key);
    return found == m_controls.end() ? nullptr : found->second;
}

QStringList InstrumentPage::editRightKeys()
{
    return editingControls;
}

// ---- the page command

void InstrumentPage::activate(gui::PageContext& context)
{
    const session::DepartmentDatabase& department = context.session.department();
    // The date is taken anew at each activation, so a page left open past midnight gets the right
    // marks when it is entered again.
    setToday(QDate::currentDate());
    // The lists use different connections: the instruments connect by file name, while the models
    // are read through the main window's open database. This is why the commands below test the
    // two separately.
    m_lists->reconnect(department.fileName());
    m_lists->openModels(department.database());
}

registers::Outcome InstrumentPage::saveChanges()
{
    // With both lists closed there is nothing to save, and the default outcome goes back before
    // anything is settled.
    if (!m_lists->instruments()->isOpen() && !m_lists->models()->isOpen())
        return {};
    // Settling brings rows still being edited into the pending changes, so the save takes them
    // along. A refusal arrives as a UserError and becomes a failed outcome with row -1, which
    // means no row to go to.
    try {
        m_lists->instruments()->settle();
        m_lists->models()->settle();
    } catch (const UserError& e) {
        return {false, e.message(), -1, {}};
    }
    const SaveRefusal first = m_lists->save();
    if (first.outcome.conflicts.empty())
        return first.outcome;
    // The close's save opens the conflict window too; the refusal stands when he leaves it.
    const std::optional<SaveRefusal> resolved = saveLists(first);
    return (resolved ? *resolved : first).outcome;
}

// Saves again until no conflict is left. The list is chosen anew on each pass, since once the
// conflicts of one are resolved the next save may stop at the other. The callback stores its
// result in refusal, which the loop condition then reads. An empty result means the conflict
// window was left unresolved; a filled one may still be a refusal of another kind, so callers must
// look at it.
std::optional<SaveRefusal> InstrumentPage::saveLists(SaveRefusal refusal)
{
    while (!refusal.outcome.conflicts.empty()) {
        const bool models = refusal.list == SaveRefusal::List::Models;
        const auto again = pagekit::resolveConflicts(
            this, models ? *m_lists->models() : *m_lists->instruments(), refusal.outcome,
            {models ? m_modelTitles : m_instrumentTitles, &m_context.store}, [this, &refusal] {
                refusal = m_lists->save();
                return refusal.outcome;
            });
        if (!again)
            return std::nullopt;
    }
    return refusal;
}

// ---- commands

bool InstrumentPage::ownConnection() const
{
    // Speaks for the instruments list alone; a command that touches the models has to ask
    // modelsOpen() besides.
    return m_lists->isConnected() && m_lists->instruments()->isOpen();
}

bool InstrumentPage::mainConnection() const
{
    return m_context.session.department().isOpen();
}

void InstrumentPage::guarded(const std::function<bool()>& connected, const std::function<void()>& body)
{
    // The connection test comes as a function so that it runs inside pagekit::guarded, directly
    // before the body, and sees the state of that moment. An exception from either passes through
    // the same wrapper.
    pagekit::guarded(this, [&] {
        pagekit::requireConnection(this, connected());
        body();
    });
}

void InstrumentPage::openImport()
{
    guarded([this] { return ownConnection(); },
            [this] {
                // The row being edited is settled before the wizard works on the same copy. On a
                // refusal the command ends here and the row stays for the user to mend.
                if (!m_instrumentGrid->settleCurrentRow())
                    return;
                const datamodel::InstrumentRegister& reg = datamodel::instrumentRegister();
                office::ImportWizardSettings settings;
                settings.behaviour = office::WizardBehaviour::CloseWhenDone;
                settings.templateFile =
                    registers::RegisterPage::importTemplateFile(m_context.settingsFolder, reg.table);
                // The wizard gets the headings the user sees in the grid, keyed by field name.
                for (const datamodel::InstrumentColumn& c : datamodel::instrumentListColumns())
                    settings.titles[c.field.name] = c.listTitle;
                office::ImportWizard wizard(*m_lists->instruments(), settings, this);
                wizard.exec();
            });
}

void InstrumentPage::openRecordEditor()
{
    guarded([this] { return ownConnection(); },
            [this] {
                m_instrumentGrid->commitEditor(); // the editor shows what was typed in the cell
                // The editor works on the grid's own copy, so a change made in it is pending there
                // like a cell edit and need not be carried over afterwards.
                widgets::RecordEditor editor(*m_lists->instruments(), m_instrumentDialogs.recordEditor, this);
                // The history of the row the editor shows, from its context menu and on Ctrl+H.
                gui::addEditorHistoryCommand(editor, m_context.store, *m_lists->instruments(), gui::listFieldTitle);
                editor.exec();
            });
}

// Triggers the action that addRowHistoryCommand gave the grid, so the toolbar button and the
// grid's own command do the same. No connection is tested at this level.
void InstrumentPage::openHistory()
{
    m_instrumentHistory->trigger();
}

void InstrumentPage::openFilter()
{
    // Filtering asks for the main connection and an open list but, unlike import, editing or
    // saving, not for the list's own connection.
    guarded([this] { return mainConnection() && m_lists->instruments()->isOpen(); },
            [this] {
                m_instrumentGrid->setMultiSelect(false);
                if (!m_instrumentGrid->settleCurrentRow())
                    return;
                widgets::FilterDialog dialog(*m_lists->instruments(), m_instrumentDialogs.filter, m_instrumentFilter,
                                             this);
                dialog.exec();
            });
}

void InstrumentPage::openSearch()
{
    guarded([this] { return mainConnection() && m_lists->instruments()->isOpen(); },
            [this] {
                m_instrumentGrid->setMultiSelect(false);
                if (!m_instrumentGrid->settleCurrentRow())
                    return;
                widgets::SearchDialog dialog(*m_lists->instruments(), m_instrumentDialogs.search, m_instrumentSearch,
                                             this);
                // Placed before exec, which blocks until the dialog closes; the grid has to stay
                // in sight for the user to see what was found.
                dialog.keepClearOf(m_instrumentGrid);
                dialog.exec();
            });
}

void InstrumentPage::openModelFilter()
{
    // The models are read over the main window's connection, so their own list being open is
    // enough; the state of the instruments list does not matter here.
    guarded([this] { return m_lists->modelsOpen(); },
            [this] {
                m_modelGrid->setMultiSelect(false);
                if (!m_modelGrid->settleCurrentRow())
                    return;
                widgets::FilterDialog dialog(*m_lists->models(), m_modelDialogs.filter, m_modelFilter, this);
                dialog.exec();
            });
}

void InstrumentPage::openModelSearch()
{
    guarded([this] { return m_lists->modelsOpen(); },
            [this] {
                m_modelGrid->setMultiSelect(false);
                if (!m_modelGrid->settleCurrentRow())
                    return;
                widgets::SearchDialog dialog(*m_lists->models(), m_modelDialogs.search, m_modelSearch, this);
                dialog.keepClearOf(m_modelGrid);
                dialog.exec();
            });
}

// Settles both grids, saves both lists and lets saveLists deal with conflicts. What comes back has
// no conflicts left, so the switch has to tell only success from a refusal by one of the lists. A
// refusal moves to the row at fault where one is known.
void InstrumentPage::save()
{
    guarded([this] { return ownConnection(); },
            [this] {
                // What is typed goes with the save; a refused value has been told already.
                if (!m_instrumentGrid->settleCurrentRow() || !m_modelGrid->settleCurrentRow())
                    return;
                const std::optional<SaveRefusal> resolved = saveLists(m_lists->save());
                if (!resolved)
                    return; // everything stays pending, as the refusal left it
                const SaveRefusal& refusal = *resolved;
                switch (refusal.list) {
                case SaveRefusal::List::None:
                    // Only a full success gets to this signal; a refused or abandoned save returns
                    // without it.
                    emit instrumentsSaved();
                    tell(this, saved);
                    return;
                case SaveRefusal::List::Instruments:
                    // The refused change stays pending where the user can mend it.
                    if (refusal.outcome.row >= 0)
                        m_lists->instruments()->setCurrentRow(refusal.outcome.row);
                    widgets::warn(this, gui::messages::refusedSave(refusal.outcome));
                    return;
                case SaveRefusal::List::Models:
                    // Has to be tested ahead of the row case, whose text asks the user to change
                    // or cancel a particular record.
                    if (refusal.wholeList) { // no row of it is to blame
                        widgets::warn(this, gui::messages::refusedSave(refusal.outcome));
                        return;
                    }
                    // A negative row means that none is known, and the current row then stays
                    // where it was.
                    if (refusal.outcome.row >= 0)
                        m_lists->models()->setCurrentRow(refusal.outcome.row);
                    tell(this, modelStoreRefused + u"\n\n"_s + refusal.outcome.reason);
                    return;
                }
            });
}

void InstrumentPage::refresh()
{
    guarded([this] { return ownConnection(); },
            [this] {
                if (!m_instrumentGrid->settleCurrentRow() || !m_modelGrid->settleCurrentRow())
                    return;
                pagekit::refreshKeepingChanges(this, *m_lists->instruments());
                // ownConnection says nothing of the models, which may be closed while the
                // instruments are open; in that case the instruments are refreshed alone.
                if (m_lists->modelsOpen())
                    pagekit::refreshKeepingChanges(this, *m_lists->models());
            });
}

// Drops the pending changes of the instruments only. Counts pending in the models list stay until
// they are saved or replaced.
void InstrumentPage::cancelAll()
{
    guarded([this] { return ownConnection(); },
            [this] {
                m_instrumentGrid->commitEditor(); // what was typed goes with the rest
                m_lists->instruments()->cancelChanges();
            });
}

void InstrumentPage::undo()
{
    guarded([this] { return ownConnection(); },
            [this] {
                // The open cell is committed first, so that its text is not left in the editor to
                // be written over the value that undo brings back.
                m_instrumentGrid->commitEditor();
                m_lists->instruments()->undoLastChange();
            });
}

void InstrumentPage::selectAll()
{
    guarded([this] { return ownConnection(); },
            [this] {
                // Multi-select has to be on before selectAll, as a single selection has room for
                // one row only.
                m_instrumentGrid->setMultiSelect(true);
                m_instrumentGrid->selectAll();
            });
}

void InstrumentPage::unselect()
{
    guarded([this] { return ownConnection(); }, [this] { m_instrumentGrid->clearSelection(); });
}

void InstrumentPage::deleteSelected()
{
    pagekit::deleteSelectedRows(this, *m_instrumentGrid);
}

void InstrumentPage::setRowHeight(int factor)
{
    // The factor applies to the instruments grid; the models grid keeps its row height.
    m_instrumentGrid->setRowHeightFactor(factor);
}

// Tests the lists itself instead of going through guarded, as it needs both of them open, and
// words a refused row in its own way. done is above zero after a count, 0 when there was nothing
// to count, and -1 after a refusal the user has already been told of.
void InstrumentPage::count()
{
    dataset::WorkingCopy& models = *m_lists->models();
    dataset::WorkingCopy& instruments = *m_lists->instruments();
    if (!m_lists->modelsOpen() || !instruments.isOpen()) {
        widgets::warn(this, gui::messages::NoDatabaseConnection);
        return;
    }
    // Pending inserts count, typed rows included; a row a list refuses has been told.
    if (!m_instrumentGrid->settleCurrentRow() || !m_modelGrid->settleCurrentRow())
        return;
    int done = 0;
    {
        const Qt::ScrollBarPolicy instrumentBars = m_instrumentGrid->verticalScrollBarPolicy();
        const Qt::ScrollBarPolicy modelBars = m_modelGrid->verticalScrollBarPolicy();
        // The bars of both grids are off during the count. Their former policies return after the
        // inner block, when the freeze and the pump are gone.
        m_instrumentGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_modelGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        {
            // Declared before the freeze and therefore destroyed after it: the grid is released
            // first, then the progress ends. The total is passed as a function that asks the
            // models copy when called.
            pagekit::ProgressPump pump(&m_context.progress, [&models] { return models.recordCount(); });
            const widgets::GridFreeze frozen(*m_modelGrid,
                                             qobject_cast<widgets::DBNavigator*>(control(u"modelNavigator"_s)),
                                             qobject_cast<widgets::RecordLabel*>(control(u"modelPosition"_s)));
            try {
                done = countInstrumentsPerModel(models, instruments, [&pump](int n, int) { pump(n); });
            } catch (const UserError& e) {
                done = -1;
                tell(this, modelRowRefused + u"\n\n"_s + e.message());
            }
        }
        m_instrumentGrid->setVerticalScrollBarPolicy(instrumentBars);
        m_modelGrid->setVerticalScrollBarPolicy(modelBars);
        // Done after a refused count as well, so the instruments list ends on its first row either
        // way; the test keeps first() off an empty list.
        if (instruments.recordCount() > 0)
            instruments.first();
    }
    // A negative done has had its message in the catch above, so a second one is held back.
    if (done >= 0)
        tell(this, done > 0 ? counted : nothingToCount);
}

// ---- verification schedule

void InstrumentPage::setToday(QDate today)
{
    m_today = today;
    // The marks depend on the date, so the row header is asked to repaint; the cells do not change
    // with it and are left alone.
    m_instrumentGrid->verticalHeader()->viewport()->update();
}

// Works out the mark of one grid row from its stored dates: readDates takes them from the copy,
// dueDates derives the next verification in the settings' unit, and dueMark compares that with
// m_today and the due-soon limit. An empty mark means the row is neither overdue nor due soon, or
// has no data to tell by.
widgets::RowMark InstrumentPage::rowMark(int row) const
{
    const dataset::WorkingCopy& copy = *m_lists->instruments();
    // The grid's row number has to be turned into the stored one before the dates are read. A
    // negative answer means there is no stored row behind it, and so no mark.
    const int stored = copy.storedRow(row);
    if (stored < 0)
        return {};
    const schedule::DueDates due =
        schedule::dueDates(schedule::readDates(copy, m_dateFields, stored), m_scheduleSettings.unit);
    const QString next = due.nextVerification.toString(u"dd.MM.yyyy"_s);
    switch (schedule::dueMark(due, m_today, m_scheduleSettings.dueSoonDays)) {
    case schedule::DueMark::Overdue:
        return {overdueSymbol, u"Поверка просрочена: срок был %1"_s.arg(next)};
    case schedule::DueMark::DueSoon:
        // daysTo counts from today to the due date: when that date is ten days ahead, the hint
        // says "через 10 дн." and then gives the date itself.
        return {dueSoonSymbol, u"Поверка через %1 дн.: %2"_s.arg(m_today.daysTo(due.nextVerification)).arg(next)};
    case schedule::DueMark::None:
    case schedule::DueMark::NoData:
        break;
    }
    return {};
}

void InstrumentPage::openSchedule()
{
    // An open list is enough here, with no connection asked for, because the window is built from
    // the working copy. It gets the same m_today as the row marks, so both judge the dates by one
    // day.
    guarded([this] { return m_lists->instruments()->isOpen(); },
            [this] {
                if (!m_instrumentGrid->settleCurrentRow())
                    return;
                schedule::ScheduleWindow window(*m_lists->instruments(), m_scheduleSettings,
                                                m_context.session.lists().departmentName(), m_today, this);
                window.exec();
            });
}

void InstrumentPage::markVerified()
{
    // Asked before the connection and the dialog, so that a user without the edit right does not
    // fill in a date for nothing.
    if (!pagekit::permitsEdit(this, m_context.store, session::Right::InstrumentsEdit))
        return;
    guarded([this] { return ownConnection(); },
            [this] {
                if (!m_instrumentGrid->settleCurrentRow())
                    return;
                dataset::WorkingCopy& copy = *m_lists->instruments();
                // Selected rows take precedence, and the current row stands in only when none is
                // selected. With three rows selected and the current one outside them, just the
                // three are marked.
                std::vector<int> rows = m_instrumentGrid->selectedRows();
                if (rows.empty() && copy.currentRow() >= 0)
                    rows.push_back(copy.currentRow());
                if (rows.empty())
                    return;
                // A single row without a periodicity is enough to turn ask on. The dialog names
                // the unit from the settings, and markVerified gets the same unit, so the number
                // entered keeps its meaning.
                const bool ask = !schedule::rowsWithoutPeriodicity(copy, rows).empty();
                schedule::VerificationDialog dialog(
                    m_today, ask, m_scheduleSettings.unit == schedule::PeriodUnit::Years ? u"лет"_s : u"мес."_s, this);
                if (dialog.exec() != QDialog::Accepted)
                    return;
                // Made only after the dialog is accepted, so the grid stays live behind it. The
                // freeze lasts to the end of the lambda and covers the marking of all rows,
                // together with the error message if one comes.
                const widgets::GridFreeze frozen(*m_instrumentGrid,
                                                 qobject_cast<widgets::DBNavigator*>(control(u"navigator"_s)),
                                                 qobject_cast<widgets::RecordLabel*>(control(u"position"_s)));
                try {
                    schedule::markVerified(copy, rows, dialog.date(), dialog.periodicity(), m_scheduleSettings.unit);
                } catch (const UserError& e) {
                    // The rows marked so far stay pending; the user is told which went wrong.
                    gui::messages::reportError(this, e.message());
                }
            });
}

// ---- sorting

bool InstrumentPage::sortAndRenumber(widgets::DataGrid& grid, const QString& field, const QString& sequence)
{
    dataset::WorkingCopy& copy = *grid.workingCopy();
    // True here means that there is no sorting failure to tell: the list is closed, or the row was
    // refused and that has been told already. False would make sortModels add a message about the
    // column, which is not to blame.
    if (!copy.isOpen() || !grid.settleCurrentRow())
        return true;
    bool sorted = true;
    {
        // The address of the grid decides which toolbar's navigator and position label are frozen
        // along with it.
        const bool instrumentsGrid = &grid == m_instrumentGrid;
        const widgets::GridFreeze frozen(
            grid, qobject_cast<widgets::DBNavigator*>(control(instrumentsGrid ? u"navigator"_s : u"modelNavigator"_s)),
            qobject_cast<widgets::RecordLabel*>(control(instrumentsGrid ? u"position"_s : u"modelPosition"_s)));
        // The sort order is set before the renumbering, so that the sequence numbers follow the
        // new order of the rows. Either step may throw; when the second one does, nothing here
        // takes back the sort order already set.
        try {
            copy.setSortField(field);
            dataset::renumber(copy, copy.requireField(sequence));
        } catch (const UserError&) {
            sorted = false;
        }
        // Runs after a failure too, and while the grid is still frozen, so the move to the first
        // row falls within the same freeze as the sorting.
        if (copy.recordCount() > 0)
            copy.first();
    }
    return sorted;
}

void InstrumentPage::sortInstruments(const QString& field)
{
    // A failure here is let pass: the list shows the order it could take.
    sortAndRenumber(*m_instrumentGrid, field, datamodel::instrumentRegister().sequenceColumn);
}

// Unlike the instruments list, the models list tells the user when a column cannot be sorted.
void InstrumentPage::sortModels(const QString& field)
{
    if (!sortAndRenumber(*m_modelGrid, field, datamodel::modelList().sequenceColumn))
        widgets::warn(this, notSortable);
}

} // namespace orvanta::instruments
