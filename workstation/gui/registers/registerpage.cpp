/*
 * Shows one register as a toolbar above a grid, both working on the working copy that belongs to
 * the RegisterChain. Toolbar keys are mapped to member functions; apart from deletion, these
 * commands run through guarded(), which wants an open database and an open copy, and many first
 * settle the row or commit the cell being edited. Saving, refreshing and renumbering walk the rows
 * inside whileFrozen(), which holds the page still and reports progress. Conflicts met while
 * saving go to pagekit, together with the step that applies the changes.
 */
#include "workstation/gui/registers/registerpage.h"

#include "platform/errors/usererror.h"
#include "workstation/gui/error.h"

#include "platform/engine/database.h"
#include "platform/office/dialogs/exportdialog.h"
#include "platform/office/dialogs/importwizard.h"
#include "platform/office/exportsource.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/controls/recordlabel.h"
#include "platform/widgets/dialogs/filterdialog.h"
#include "platform/widgets/dialogs/recordeditor.h"
#include "platform/widgets/dialogs/searchdialog.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/gridheader.h"
#include "platform/widgets/grid/lookupsource.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/history/historycommand.h"
#include "workstation/gui/history/historytexts.h"
#include "workstation/gui/history/rowhistorydialog.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/pagekit/guardedcommand.h"
#include "workstation/gui/pagekit/pagerefresh.h"
#include "workstation/gui/pagekit/pagesave.h"
#include "workstation/gui/pagekit/progresspump.h"
#include "workstation/gui/pagekit/selecteddeletion.h"
#include "workstation/gui/pagekit/toolbar.h"
#include "workstation/registers/registerchain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::registers {

namespace {

const QString& warningCaption = gui::messages::WarningCaption;
const QString& questionCaption = gui::messages::QuestionCaption;
const QString& noConnection = gui::messages::NoDatabaseConnection;
const QString& openDatabase = gui::messages::CreateOrOpenDatabase;
const QString& notSortable = gui::messages::NotSortable;
const QString& saved = gui::messages::DataSaved;
const QString gridFont = u"Verdana"_s;
constexpr int gridFontPoints = 8;

// Controls the edit right governs.
const QStringList editingControls = {u"import"_s, u"editor"_s,    u"save"_s,     u"cancelAll"_s,
                                     u"undo"_s,   u"selectAll"_s, u"unselect"_s, u"deleteSelected"_s};

// The drop-down lists read the reference tables over the main window's connection as it is
// when a list opens (the department may have been changed since the page was built).
class ConnectionLookups : public widgets::LookupSource
{
public:
    explicit ConnectionLookups(const engine::Database* database) : m_database(database) {}

    // Checks the connection on every call and makes a DatabaseLookupSource for that call alone, so
    // nothing read from a closed connection is carried over. A null or closed database ends in
    // gui::Error.
    std::vector<std::vector<QVariant>> rows(const widgets::CellEditor& editor, const QStringList& fields) override
    {
        if (!m_database || !m_database->isOpen())
            throw gui::Error(noConnection);
        return widgets::DatabaseLookupSource(*m_database).rows(editor, fields);
    }

private:
    const engine::Database* m_database;
};

QString applicationTitle()
{
    return widgets::programTitle();
}

} // namespace

RegisterPage::RegisterPage(const PageSettings& settings, const pagekit::ToolbarSettings& toolbar,
                           const widgets::ColumnLayout& layout, RegisterChain& chain,
                           const RegisterPageContext& context, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_chain(chain), m_context(context)
{
    setObjectName(chain.info().tab);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The grid is made before the toolbar, whose options need it, but joins the layout after it,
    // so the toolbar stands on top. buildToolbar() casts layout() to QVBoxLayout, so the column
    // must exist by then.
    m_grid = new widgets::DataGrid(this);
    buildToolbar(toolbar);
    column->addWidget(m_grid, 1);
    setUpGrid(layout);
    m_fieldTitles = pagekit::fieldTitles(layout);
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this, this, &RegisterPage::refresh);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    // Has to follow buildToolbar(), which fills m_controls; before that there would be no buttons
    // to set.
    updateEditButtons();
    auto* history = new QAction(gui::historyTexts().command, this);
    history->setObjectName(m_settings.name(u"historyAction"_s));
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    history->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(history, &QAction::triggered, this, &RegisterPage::openHistory);
    // Added to the page so that Ctrl+H works wherever the focus is inside it, and to the grid
    // because ActionsContextMenu builds the context menu from the grid's own actions.
    addAction(history);
    m_grid->addAction(history);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

RegisterPage::~RegisterPage()
{
    // The grid lets go of the working copy, which belongs to the chain.
    m_grid->setSource(nullptr, {});
}

// Gives nullptr for a key this page's toolbar does not have, so callers test the result before
// using it.
QWidget* RegisterPage::control(const QString& key) const
{
    const auto found = m_controls.find(key);
    return found == m_controls.end() ? nullptr : found->second;
}

// Gives the title as one line: "Unit~price" becomes "Unit price". A field that is unknown or has
// an empty title is shown by its own name.
QString RegisterPage::fieldTitle(const QString& field) const
{
    const auto title = m_titles.find(field);
    // The grid's titles break lines with "~".
    return title == m_titles.end() || title->second.isEmpty() ? field : QString(title->second).replace(u'~', u' ');
}

// ---- building

void RegisterPage::buildToolbar(const pagekit::ToolbarSettings& toolbar)
{
    pagekit::ToolbarOptions options;
    options.grid = m_grid;
    options.copy = m_chain.workingCopy();
    const std::map<QString, void (RegisterPage::*)()> commands = {
        {u"import"_s, &RegisterPage::openImport},
        {u"export"_s, &RegisterPage::openExport},
        {u"editor"_s, &RegisterPage::openRecordEditor},
        {u"filter"_s, &RegisterPage::openFilter},
        {u"search"_s, &RegisterPage::openSearch},
        {u"refresh"_s, &RegisterPage::refresh},
        {u"save"_s, &RegisterPage::save},
        {u"cancelAll"_s, &RegisterPage::cancelAll},
        {u"undo"_s, &RegisterPage::undo},
        {u"selectAll"_s, &RegisterPage::selectAll},
        {u"unselect"_s, &RegisterPage::unselect},
        {u"deleteSelected"_s, &RegisterPage::deleteSelected},
        {u"history"_s, &RegisterPage::openHistory},
    };
    // The member pointer is captured by value, since the map is gone when this method returns
    // while the commands live on with the toolbar.
    for (const auto& [key, command] : commands)
        options.commands[key] = [this, command] { (this->*command)(); };
    options.hiddenTooltips = m_settings.hiddenTooltips;
    options.objectName = [this](const QString& key) { return m_settings.name(key); };
    const pagekit::Toolbar made = pagekit::buildToolbar(toolbar, options, this);
    made.bar->setObjectName(m_settings.name(u"toolbar"_s));
    static_cast<QVBoxLayout*>(layout())->addWidget(made.bar);
    m_controls = made.controls;
    m_navigator = made.navigator;
    m_position = made.position;
    m_rowHeight = made.rowHeight;
    if (m_rowHeight) {
        // A click into the box applies its value too, as the grid may have been changed
        // since by dragging a row.
        m_rowHeight->installEventFilter(this);
        // A click on the number lands on the spin box's inner line edit and not on the box, so
        // both are watched; eventFilter() knows the line edit by its parent.
        m_rowHeight->findChild<QLineEdit*>()->installEventFilter(this);
    }
    // The filter command stays pressed while a filter is on, as the position label says.
    if (auto* filter = qobject_cast<QToolButton*>(control(u"filter"_s))) {
        filter->setCheckable(true);
        // Each reset of the copy reads the filter state again, so the button follows the copy and
        // not just its own clicks.
        connect(m_chain.workingCopy(), &dataset::WorkingCopy::reset, this, &RegisterPage::showFilterState);
    }
}

void RegisterPage::showFilterState()
{
    if (auto* filter = qobject_cast<QToolButton*>(control(u"filter"_s)))
        filter->setChecked(m_chain.workingCopy()->isFiltered());
}

void RegisterPage::setUpGrid(const widgets::ColumnLayout& layout)
{
    // Kept by field for later: fieldTitle(), the import wizard and the export source use the
    // titles, and the export source the widths as well.
    for (const widgets::GridColumn& column : layout.columns) {
        m_titles[column.field] = column.title;
        m_widths[column.field] = column.width;
    }
    m_grid->setObjectName(m_chain.info().grid);
    m_grid->setAccessibleName(m_chain.info().caption);
    QFont font(gridFont);
    font.setPointSize(gridFontPoints);
    m_grid->setFont(font);
    m_grid->titleHeader()->setFont(font);
    m_lookups = std::make_unique<ConnectionLookups>(m_context.database);
    // The page owns the lookup source and the grid gets a bare pointer, so replacing m_lookups
    // means setting it on the grid again.
    m_grid->setLookupSource(m_lookups.get());
    m_grid->setSource(m_chain.workingCopy(), layout); // with the page's grid options
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The corner above the row indicator would select every row past the rights that govern
    // "Выделить все записи"; it is only the corner of the table here.
    m_grid->setCornerButtonEnabled(false);
    // QTableView gives no access to its corner button, so it is looked up as the direct child that
    // is a QAbstractButton.
    if (auto* corner = m_grid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        corner->setAccessibleName(u"Угол таблицы"_s);
    if (m_settings.fitColumnOnDividerDoubleClick)
        connect(m_grid->titleHeader(), &QHeaderView::sectionHandleDoubleClicked, m_grid,
                &QTableView::resizeColumnToContents);

    connect(m_grid, &widgets::DataGrid::titleClicked, this, &RegisterPage::titleClicked);
    connect(m_grid, &widgets::DataGrid::postFailed, this, &RegisterPage::reportFailedPost);
    connect(m_grid, &widgets::DataGrid::errorOccurred, this,
            [this](const QString& message) { widgets::warn(this, message, warningCaption); });
    // The setting decides whether moving the mouse or pressing it turns multi-selection on.
    // openSearch() turns it off and openFilter() may, so the next such mouse event in the grid
    // brings it back.
    if (m_settings.multiSelectOn == MultiSelectTrigger::MouseMove)
        connect(m_grid, &widgets::DataGrid::mouseMoved, this, [this] { m_grid->setMultiSelect(true); });
    else
        connect(m_grid, &widgets::DataGrid::mousePressed, this, [this] { m_grid->setMultiSelect(true); });
}

bool RegisterPage::eventFilter(QObject* watched, QEvent* event)
{
    // Applies the value the box holds before the press takes effect. The event is then passed on,
    // so the click still reaches the box.
    if (event->type() == QEvent::MouseButtonPress && m_rowHeight &&
        (watched == m_rowHeight || watched->parent() == m_rowHeight))
        setRowHeight(m_rowHeight->value());
    return QWidget::eventFilter(watched, event);
}

// ---- rights

void RegisterPage::setEditAllowed(bool allowed)
{
    m_editAllowed = allowed;
    // Not to be called while a Freeze stands: on its end the grid goes back to the read-only state
    // the Freeze found, over the one set here.
    m_grid->setReadOnly(!allowed);
    updateEditButtons();
}

QStringList RegisterPage::editRightKeys()
{
    return editingControls;
}

// Sets one control alone and ignores a key the toolbar lacks. For the keys in editingControls the
// next updateEditButtons() sets the state again from m_editAllowed, so the later call wins.
void RegisterPage::allowControl(const QString& key, bool granted)
{
    if (QWidget* widget = control(key))
        widget->setEnabled(granted);
}

void RegisterPage::updateEditButtons()
{
    // Controls outside editingControls, such as export and filter, are left as they are.
    for (const auto& [key, widget] : m_controls) {
        if (editingControls.contains(key))
            widget->setEnabled(m_editAllowed);
    }
}

// ---- commands

void RegisterPage::guarded(const std::function<void()>& body)
{
    pagekit::guarded(this, [&] {
        // A missing database counts as a closed one. When the copy is not open, throwing Abandoned
        // to pagekit::guarded() skips the body, so the commands need not test for either again.
        pagekit::requireConnection(this, m_context.database && m_context.database->isOpen());
        if (!m_chain.workingCopy()->isOpen())
            throw pagekit::Abandoned{};
        body();
    });
}

RegisterPage::Freeze::Freeze(RegisterPage& page)
    : m_page(page), m_readOnly(page.m_grid->isReadOnly()), m_autoScroll(page.m_grid->hasAutoScroll())
{
    // Freezes may nest, and only the outermost does the work. An inner one raises the count from 1
    // to 2 and returns; its destructor brings it back to 1 and returns too.
    if (page.m_freezes++ > 0)
        return;
    // The grid keeps its current index on the copy's cursor, but without its cell editor, which
    // it would open and close on each row, and without the view reacting to each move.
    page.m_grid->commitEditor();
    // The navigator and the position label are taken off the copy, so neither follows the cursor
    // through every row.
    page.m_navigator->setWorkingCopy(nullptr);
    page.m_position->setWorkingCopy(nullptr);
    page.m_grid->setReadOnly(true);
    page.m_grid->setAutoScroll(false);
    page.m_grid->setUpdatesEnabled(false);
    // Taken before bulk change starts and released after it ends, so the cursor signals are held
    // across both switches.
    m_cursorSignals.emplace(page.m_grid->selectionModel());
    page.m_grid->setBulkChange(true);
    // Disabling the page makes Qt move the focus away, so the widget that has it is noted first,
    // and only if it lies inside this page. m_disabled records that this Freeze did the disabling;
    // a page found disabled stays so afterwards.
    if (page.isEnabled()) {
        QWidget* focused = QApplication::focusWidget();
        m_focus = focused && page.isAncestorOf(focused) ? focused : nullptr;
        page.setEnabled(false);
        m_disabled = true;
    }
}

RegisterPage::Freeze::~Freeze()
{
    if (--m_page.m_freezes > 0)
        return;
    widgets::DataGrid* grid = m_page.m_grid;
    grid->setBulkChange(false); // the cursor taken as the walk's last move did, signals still held
    m_cursorSignals.reset();
    grid->setUpdatesEnabled(true);
    grid->setAutoScroll(m_autoScroll);
    grid->setReadOnly(m_readOnly);
    m_page.m_navigator->setWorkingCopy(m_page.m_chain.workingCopy());
    m_page.m_position->setWorkingCopy(m_page.m_chain.workingCopy());
    // Auto-scroll was off during the walk, so the view may have been left far from the current
    // row.
    if (grid->currentIndex().isValid())
        grid->scrollTo(grid->currentIndex());
    if (m_disabled) {
        // Enabled before the focus is given back, because a disabled widget cannot take it.
        m_page.setEnabled(true);
        if (m_focus)
            m_focus->setFocus(Qt::OtherFocusReason);
    }
}

// Runs an operation with the page frozen and hands back its outcome. Messages belong after the
// return, when the page is usable again.
Outcome RegisterPage::whileFrozen(const std::function<Outcome(const Progress&)>& operation)
{
    const dataset::WorkingCopy* copy = m_chain.workingCopy();
    // Declared before the freeze and so destroyed after it: the page thaws first. The total is
    // passed as a function, so the record count is read when asked for and not fixed at the start.
    pagekit::ProgressPump pump(m_context.progressBar, [copy] { return copy->recordCount(); });
    const Freeze freeze(*this);
    // std::ref hands the operation this very pump and not a copy of it.
    return operation(std::ref(pump));
}

Outcome RegisterPage::renumberFrozen()
{
    return whileFrozen([this](const Progress& progress) { return m_chain.renumberRows(progress); });
}

bool RegisterPage::renumberRows()
{
    const Outcome outcome = renumberFrozen();
    // The setting silences only the message; the caller learns of the failure from the result
    // either way.
    if (!outcome.ok && m_settings.reportsRenumberFailure)
        widgets::warn(this, notSortable, warningCaption);
    return outcome.ok;
}

// A click renumbers the rows whether or not it sorts them. When sorting is on and the field is
// refused, the user is warned and the numbering is left alone.
void RegisterPage::titleClicked(const QString& field)
{
    if (m_settings.titleClickSorts) {
        // The typed value goes into its row before sorting can move that row.
        m_grid->commitEditor();
        try {
            m_chain.workingCopy()->setSortField(field);
        } catch (const UserError&) {
            widgets::warn(this, notSortable, warningCaption);
            return;
        }
    }
    renumberRows();
}

void RegisterPage::openImport()
{
    guarded([this] {
        // The wizard works on the same copy as the grid, so the row being edited is settled first;
        // if that fails, the wizard does not open.
        if (!m_grid->settleCurrentRow())
            return;
        office::ImportWizardSettings settings;
        // Only the exact text "A" closes the wizard when done; any other value, "a" included,
        // keeps it open.
        settings.behaviour = m_settings.importSettings == u"A"_s ? office::WizardBehaviour::CloseWhenDone
                                                                 : office::WizardBehaviour::StayOpen;
        settings.templateFile = importTemplateFile(m_context.settingsFolder, m_settings.table);
        settings.titles = m_titles;
        office::ImportWizard wizard(*m_chain.workingCopy(), settings, this);
        wizard.exec();
    });
}

void RegisterPage::openExport()
{
    guarded([this] {
        if (!m_grid->settleCurrentRow())
            return;
        // Declared before the dialog that reads from it, so it outlives the dialog.
        const office::WorkingCopySource source(*m_chain.workingCopy(), m_titles, m_widths);
        office::ExportDialog dialog(source,
                                    {exportSettingsFile(m_context.settingsFolder), m_settings.table,
                                     m_chain.info().table, m_chain.info().caption, u"Экспорт данных в MS Office"_s},
                                    this);
        dialog.exec();
    });
}

// Asking for the path also creates the folder, with any missing parents: settings folder "/cfg"
// and table "goods" give "/cfg/import/goods.json".
QString RegisterPage::importTemplateFile(const QString& settingsFolder, const QString& table)
{
    const QDir folder(QDir(settingsFolder).filePath(u"import"_s));
    folder.mkpath(u"."_s);
    return folder.filePath(u"%1.json"_s.arg(table));
}

// One file serves all registers in the settings folder, as the path holds no table name; the table
// is passed to ExportDialog beside it.
QString RegisterPage::exportSettingsFile(const QString& settingsFolder)
{
    return QDir(settingsFolder).filePath(u"export.ini"_s);
}

void RegisterPage::openRecordEditor()
{
    guarded([this] {
        m_grid->commitEditor(); // the editor shows what was typed in the cell
        widgets::RecordEditor editor(*m_chain.workingCopy(), m_settings.dialogs.recordEditor, this);
        // The history of the row the editor shows, from its context menu and on Ctrl+H.
        if (m_context.store)
            gui::addEditorHistoryCommand(editor, *m_context.store, *m_chain.workingCopy(),
                                         [this](const QString&, const QString& field) { return fieldTitle(field); });
        editor.exec();
    });
}

void RegisterPage::openHistory()
{
    if (!m_context.store)
        return; // a page shown without a department's store has no history to show
    guarded([this] {
        m_grid->commitEditor();
        gui::showRowHistory(
            *m_context.store, *m_chain.workingCopy(),
            [this](const QString&, const QString& field) { return fieldTitle(field); }, this);
    });
}

void RegisterPage::openFilter()
{
    guarded([this] {
        // Here the setting decides whether multi-selection is dropped; openSearch() drops it
        // regardless.
        if (m_settings.filterClearsMultiSelect)
            m_grid->setMultiSelect(false);
        if (!m_grid->settleCurrentRow())
            return;
        widgets::FilterDialog dialog(*m_chain.workingCopy(), m_settings.dialogs.filter, m_filterChoices, this);
        dialog.exec();
    });
    showFilterState(); // the click toggled the button, whatever became of the filter
}

void RegisterPage::openSearch()
{
    guarded([this] {
        m_grid->setMultiSelect(false);
        if (!m_grid->settleCurrentRow())
            return;
        widgets::SearchDialog dialog(*m_chain.workingCopy(), m_settings.dialogs.search, m_searchChoices, this);
        dialog.keepClearOf(m_grid);
        dialog.exec();
    });
}

void RegisterPage::save()
{
    guarded([this] {
        // What is typed in the row goes with the save; a refused value has been told already.
        if (!m_grid->settleCurrentRow())
            return;
        // The freeze covers only the callback: it ends when m_chain.save() returns, so the page is
        // enabled again before this method shows a row or a message.
        const std::optional<Outcome> outcome =
            pagekit::saveResolvingConflicts(this, *m_chain.workingCopy(), {m_fieldTitles, m_context.store}, [this] {
                return whileFrozen([this](const Progress& progress) { return m_chain.save(progress); });
            });
        // Without an outcome there is neither a refusal nor a success to tell, so the command ends
        // silently.
        if (!outcome)
            return;
        if (!outcome->ok) {
            // The refused change stays pending where the user can mend it.
            showRow(outcome->row);
            widgets::warn(this, gui::messages::refusedSave(*outcome), warningCaption);
            return;
        }
        widgets::showMessage(this, {questionCaption, saved, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok});
    });
}

void RegisterPage::showRow(int row)
{
    dataset::WorkingCopy* copy = m_chain.workingCopy();
    // The row of an outcome may not exist in the copy; one out of range leaves the cursor where it
    // is. With 5 records, 0 to 4 are taken, while -1 and 5 are ignored.
    if (row >= 0 && row < copy->recordCount())
        copy->setCurrentRow(row);
}

// Applies the pending changes for a caller that wants the outcome itself, so unlike save() it
// shows no refusal or success message of its own. Only conflicts can involve the user here.
Outcome RegisterPage::storeChanges()
{
    dataset::WorkingCopy& copy = *m_chain.workingCopy();
    const auto apply = [this, &copy]() -> Outcome {
        try {
            copy.settle(); // a record being edited is posted first
            return m_chain.applyChanges();
        } catch (const UserError& e) {
            // A UserError becomes a refusal at the current row with an empty conflict list, so the
            // test below returns it at once and does not offer conflicts to resolve.
            return {false, e.message(), copy.currentRow(), {}};
        }
    };
    const Outcome refused = apply();
    if (refused.ok || refused.conflicts.empty())
        return refused;
    // apply goes along so that the same settle and apply steps can be run again. If resolving
    // yields no outcome, the caller gets the first refusal.
    return pagekit::resolveConflicts(this, copy, refused, {m_fieldTitles, m_context.store}, apply).value_or(refused);
}

void RegisterPage::refresh()
{
    guarded([this] {
        if (!m_grid->settleCurrentRow())
            return;
        // The page frozen and disabled while the rows are read again; the outcome is told after.
        pagekit::refreshKeepingChanges(this, *m_chain.workingCopy(), [this](const std::function<void()>& reread) {
            // The empty Outcome only satisfies whileFrozen() and is dropped; a failure in reread()
            // has to come out as an exception, and the freeze then ends through its destructor.
            whileFrozen([&](const Progress&) {
                reread();
                return Outcome{};
            });
        });
    });
}

void RegisterPage::cancelAll()
{
    guarded([this] {
        m_grid->commitEditor(); // what was typed goes with the rest
        m_chain.workingCopy()->cancelChanges();
    });
}

void RegisterPage::undo()
{
    guarded([this] {
        // Puts the typed value into the copy first, so that undo does not run beside an open cell
        // editor.
        m_grid->commitEditor();
        m_chain.workingCopy()->undoLastChange();
    });
}

void RegisterPage::selectAll()
{
    guarded([this] {
        // Multi-selection comes first, as a grid limited to a single row could not take the whole
        // selection.
        m_grid->setMultiSelect(true);
        m_grid->selectAll();
    });
}

void RegisterPage::unselect()
{
    guarded([this] { m_grid->clearSelection(); });
}

void RegisterPage::deleteSelected()
{
    pagekit::deleteSelectedRows(this, *m_grid);
}

void RegisterPage::setRowHeight(int factor)
{
    m_grid->setRowHeightFactor(factor);
}

// A text set for the page replaces the reason given by the grid and is shown as a warning. Without
// one, the reason itself is shown as an error under the program's title.
void RegisterPage::reportFailedPost(const QString& message)
{
    if (!m_settings.failedPostMessage.isEmpty()) {
        widgets::warn(this, m_settings.failedPostMessage, warningCaption);
        return;
    }
    widgets::showMessage(this, {applicationTitle(), message, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok});
}

} // namespace orvanta::registers
