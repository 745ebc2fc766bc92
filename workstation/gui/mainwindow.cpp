/*
 * Ties one session's pages, rights, department data and journals into a single main window. The
 * constructor builds the panels and status bar, then hands page factories to m_commands and
 * control rules to m_rights, which applyUserRights later sets against the signed-in user's rights.
 * At sign-in the rights go on first, then the placement, the due counts and the journals of
 * unsaved work. Closing and switching users share one path: ask, store through saveAll, end the
 * journals and keep the placement; a refused save stops either one with the changes still in
 * place.
 */
#include "workstation/gui/mainwindow.h"

#include "platform/errors/usererror.h"
#include "platform/widgets/controls/groupbar.h"
#include "platform/widgets/controls/sizepanel.h"
#include "platform/widgets/controls/statuspanes.h"
#include "platform/widgets/dialogs/toolbarcustomizedialog.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/windowplacement.h"
#include "ui_mainwindow.h"
#include "workstation/gui/explorer/explorerpage.h"
#include "workstation/gui/help/programhelp.h"
#include "workstation/gui/history/departmenthistorywindow.h"
#include "workstation/gui/history/historycommand.h"
#include "workstation/gui/instruments/instrumentpage.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/pageframe.h"
#include "workstation/gui/private/pagecommands.h"
#include "workstation/gui/private/pendingworkquestion.h"
#include "workstation/gui/references/referencepage.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/gui/reports/reportsframe.h"
#include "workstation/gui/streamentry/streamentrypanel.h"
#include "workstation/schedule/departmentduecounts.h"
#include "workstation/schedule/schedulesettings.h"
#include "workstation/session/session.h"
#include "workstation/session/settingsfile.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>

#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {

// showSignedIn reads this section, and closeEvent and switchUser write it; the three have to agree
// or the stored placement is not found.
const QString PlacementSection = u"frmMainFormState"_s;
const QString NoDatabaseHeader = u"База данных не загружена   -->"_s;

// Puts together the message for a refused save: what was refused, the record if one is known, then
// the reason on its own line.
QString refusalText(const QString& what, const registers::Outcome& outcome)
{
    QString text = u"Изменения не сохранены: %1."_s.arg(what);
    // Rows count from zero and a negative one means that no single record is to blame. Row 4 is
    // told to the user as "Запись 5.", row -1 adds no line.
    if (outcome.row >= 0)
        text += u"\nЗапись %1."_s.arg(outcome.row + 1);
    return text + u"\n"_s + outcome.reason;
}

} // namespace

// m_context takes references to m_rights and the progress bar, so both are declared before it in
// the class; members are initialised in declaration order, whatever order this list has. The
// settings folder is the placement file's own directory.
MainWindow::MainWindow(session::Session& session, const QString& placementFile, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()), m_session(session), m_placementFile(placementFile),
      m_progress(new QProgressBar(this)), m_context{session,  session.store(),
                                                    m_rights, *m_progress,
                                                    this,     QFileInfo(placementFile).absolutePath()}
{
    // Everything below reaches into ui for actions, layouts and tabs, which exist only after this
    // call.
    ui->setupUi(this);

    const struct
    {
        QAction* action;
        QStyle::StandardPixmap glyph;
    } glyphs[] = {
        {ui->actWelcome, QStyle::SP_FileDialogDetailedView},
        {ui->actButtons, QStyle::SP_FileDialogListView},
        {ui->actPribors, QStyle::SP_ComputerIcon},
        {ui->actDatabase, QStyle::SP_FileDialogContentsView},
        {ui->actShell, QStyle::SP_DirOpenIcon},
        {ui->actToolbarHelp, QStyle::SP_DialogHelpButton},
        {ui->actHelp, QStyle::SP_DialogHelpButton},
        {ui->actExit, QStyle::SP_DialogCloseButton},
        {ui->actCustomizeToolbars, QStyle::SP_FileDialogDetailedView},
    };
    for (const auto& g : glyphs)
        g.action->setIcon(style()->standardIcon(g.glyph));

    // The left panel goes in at index 0 and the notes panel is appended, so the work area lies
    // between them; its stretch of 1 lets it take the width gained when the window grows.
    m_groupBar = new widgets::SizePanel(widgets::SizePanel::Side::Left, 154, ui->centralArea);
    m_groupBar->setObjectName(u"pnlGroupBar"_s);
    ui->centralLayout->insertWidget(0, m_groupBar);
    m_notes = new widgets::SizePanel(widgets::SizePanel::Side::Right, 209, ui->centralArea);
    m_notes->setObjectName(u"pnlNotes"_s);
    ui->centralLayout->addWidget(m_notes);
    ui->centralLayout->setStretchFactor(ui->pgcWorkArea, 1);

    // These keys are the names that select, setFrameFactory, run and frame are called with
    // throughout the class, so a renamed action has to change in all those places.
    const std::map<QString, QAction*> pageActions = {
        {u"actWelcome"_s, ui->actWelcome},   {u"actButtons"_s, ui->actButtons}, {u"actPribors"_s, ui->actPribors},
        {u"actDatabase"_s, ui->actDatabase}, {u"actShell"_s, ui->actShell},
    };
    // Needs the notes panel made above, and has to exist before installPages, which registers the
    // factories on it.
    m_commands = new PageCommands(m_context, *ui->pgcWorkArea, *m_notes, pageActions, this);
    buildGroupBar();
    buildStatusBar();
    buildDuePane();

    // Leaving through the action ends in closeEvent, so the question of saving is asked just as
    // for the window's close button.
    connect(ui->actExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actSwitchUser, &QAction::triggered, this, &MainWindow::switchUser);
    // Action and toolbar drive each other without a loop, because setChecked emits toggled only
    // when the state really changes.
    connect(ui->actShowToolbar, &QAction::toggled, ui->tbrMain, &QWidget::setVisible);
    // Also hidden from its own context menu and the customisation dialog: the tick follows.
    connect(ui->tbrMain, &QToolBar::visibilityChanged, ui->actShowToolbar, &QAction::setChecked);
    connect(ui->actShowStatusBar, &QAction::toggled, ui->stbMain, &QWidget::setVisible);
    connect(ui->actCustomizeToolbars, &QAction::triggered, this, &MainWindow::customizeToolbars);
    connect(ui->actHistory, &QAction::triggered, this, &MainWindow::openHistory);
    connect(ui->actHelp, &QAction::triggered, this, [this] { openProgramHelp(HelpContents, this); });
    // Unlike actHelp, this one also puts the notes panel away before the help opens.
    connect(ui->actToolbarHelp, &QAction::triggered, this, [this] {
        m_notes->hide();
        openProgramHelp(HelpContents, this);
    });
    connect(ui->btnRegistersHelp, &QPushButton::clicked, this, [this] { openProgramHelp(HelpRegisters, this); });
    connect(ui->actAbout, &QAction::triggered, this, &MainWindow::aboutRequested);

    ui->pgcWorkArea->setCurrentWidget(ui->tabWelcome);
    m_commands->select(u"actWelcome"_s);
    // installPages enters the pages' controls in the rights table, so the rights are applied after
    // it; the other way round those controls would miss this first pass.
    installPages();
    applyUserRights();
}

// Defined here because unique_ptr needs the complete Ui::TfrmMain to delete it, and the header
// only declares that type.
MainWindow::~MainWindow() = default;

// The register tabs are built at once, since journals, saving and history titles all walk through
// them. The other four pages only leave a factory, called with the context and the tab widget that
// is to hold the frame.
void MainWindow::installPages()
{
    // The register page (pgcPreview with its eight registers) goes into ui->registerArea, and
    // each frame page gets its factory here.
    session::DepartmentDatabase& department = m_session.department();
    m_registerTabs = new registers::RegisterTabs(
        department.registers(), {&department.database(), m_progress, m_context.settingsFolder, &m_session.store()},
        ui->registerArea);
    ui->registerAreaLayout->addWidget(m_registerTabs);
    for (registers::RegisterPage* page : m_registerTabs->pages()) {
        m_rights.add(session::Right::RegistersEdit, page->grid(), UserRightsTable::Effect::Editable);
        // These controls are not switched directly: the right is passed to the page through
        // allowControl, so the page has its say in the final state. The lambda copies page and key
        // because it runs long after the loop variables are gone.
        for (const QString& key : registers::RegisterPage::editRightKeys()) {
            m_rights.add(session::Right::RegistersEdit, page->control(key)->objectName(),
                         [page, key](bool granted) { page->allowControl(key, granted); });
        }
    }
    auto* streamEntry = new streamentry::StreamEntryPanel(*m_registerTabs, department, m_progress, m_notes);
    m_notes->setContent(streamEntry);
    for (QAbstractButton* button : streamEntry->commandButtons())
        m_rights.add(session::Right::RegistersEdit, button, UserRightsTable::Effect::Enabled);
    // After the page command has shown the panel: not over the staff list, which has no inputs.
    connect(ui->actWelcome, &QAction::triggered, streamEntry, &streamentry::StreamEntryPanel::followRegisterTab);
    m_commands->setFrameFactory(u"actButtons"_s, [](PageContext& context, QWidget* page) {
        return new references::ReferencePage(context, page);
    });
    // The signal is connected inside the factory, so a frame made anew after a change of user also
    // refreshes the due counts when its list is stored.
    m_commands->setFrameFactory(u"actPribors"_s, [this](PageContext& context, QWidget* page) {
        auto* frame = new instruments::InstrumentPage(context, page);
        connect(frame, &instruments::InstrumentPage::instrumentsSaved, this, &MainWindow::updateDuePane);
        return frame;
    });
    connect(ui->actSchedule, &QAction::triggered, this, &MainWindow::openSchedule);
    m_commands->setFrameFactory(u"actDatabase"_s, [this](PageContext& context, QWidget* page) {
        // The department name goes in as a callback and is looked up when the frame asks for it,
        // so it is not fixed at the moment the frame is made.
        auto* frame = new ReportsFrame(
            context.session.department().registers(), [&context] { return context.session.lists().departmentName(); },
            page);
        for (QWidget* control : frame->editControls())
            context.rights.add(session::Right::ReportsEdit, control, UserRightsTable::Effect::Enabled);
        connect(frame, &ReportsFrame::failed, this,
                [this](const QString& message) { messages::reportError(this, message); });
        return frame;
    });
    m_commands->setFrameFactory(u"actShell"_s, [](PageContext&, QWidget* page) {
        auto* explorer = new ExplorerPage(page);
        explorer->setObjectName(u"TFmeShell"_s);
        return explorer;
    });
}

void MainWindow::buildGroupBar()
{
    // The entries are the window's own actions, not copies of them; finish() comes after the last
    // group has been filled.
    auto* bar = new widgets::GroupBar;
    bar->setObjectName(u"groupBar"_s);
    bar->addGroup(u"grpMenu"_s, u"МЕНЮ"_s);
    bar->addEntry(ui->actWelcome);
    bar->addDivider();
    for (QAction* action : {ui->actButtons, ui->actPribors, ui->actDatabase, ui->actShell, ui->actHelp, ui->actExit})
        bar->addEntry(action);
    bar->addGroup(u"grpTools"_s, u"ИНСТРУМЕНТЫ"_s);
    bar->addEntry(ui->actCustomizeToolbars);
    bar->finish();
    m_groupBar->setContent(bar);
}

// The marquee takes all free width on the left, while permanent widgets line up on the right in
// the order they are added: clock, key states, progress bar.
void MainWindow::buildStatusBar()
{
    using widgets::KeyStatePane;
    auto* marquee = new widgets::MarqueePane(messages::ApplicationTitle, 50, ui->stbMain);
    marquee->setObjectName(u"marquee"_s);
    // The program speaks Russian on any system.
    auto* clock = new widgets::ClockPane(u"dddddd"_s, QLocale(QLocale::Russian), ui->stbMain);
    clock->setObjectName(u"clock"_s);
    ui->stbMain->addWidget(marquee, 1);
    ui->stbMain->addPermanentWidget(clock);
    const struct
    {
        KeyStatePane::Key key;
        const char16_t* name;
    } keys[] = {{KeyStatePane::Key::CapsLock, u"capsLock"},
                {KeyStatePane::Key::NumLock, u"numLock"},
                {KeyStatePane::Key::ScrollLock, u"scrollLock"}};
    for (const auto& k : keys) {
        auto* pane = new KeyStatePane(k.key, ui->stbMain);
        pane->setObjectName(QString::fromUtf16(k.name));
        ui->stbMain->addPermanentWidget(pane);
    }
    // The bar was created in the constructor's initialiser list because m_context refers to it;
    // here it only gets its place and look. The range of 0 to 100 matches the percent that
    // openDepartment reports.
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setMaximumWidth(200);
    m_progress->setAccessibleName(u"Ход выполнения"_s);
    ui->stbMain->addPermanentWidget(m_progress);
}

void MainWindow::buildDuePane()
{
    m_duePane = new QToolButton(ui->stbMain);
    m_duePane->setObjectName(u"duePane"_s);
    m_duePane->setAutoRaise(true);
    m_duePane->setToolTip(u"Открыть график поверок"_s);
    m_duePane->setAccessibleName(u"График поверок"_s);
    m_duePane->hide(); // until a department's instruments are counted
    connect(m_duePane, &QToolButton::clicked, this, &MainWindow::openSchedule);
    // Added after buildStatusBar has run, so it stands to the right of the progress bar.
    ui->stbMain->addPermanentWidget(m_duePane);
}

// Shows the counts, or hides the pane when no department is open or the count fails. Runs at
// sign-in and whenever the instrument page reports a stored list.
void MainWindow::updateDuePane()
{
    const session::DepartmentDatabase& department = m_session.department();
    if (!department.isOpen()) {
        m_duePane->hide();
        return;
    }
    // Read again on each call, so a changed unit in the file counts from the next update on.
    const schedule::ScheduleSettings settings =
        schedule::ScheduleSettings::load(session::settingsFile(u"Orvanta.ini"_s));
    try {
        // Counts from the system date, not from the instrument page's today(), which stays at the
        // day that page was last selected.
        const schedule::DueCounts counts =
            schedule::departmentDueCounts(department.database(), QDate::currentDate(), settings.unit);
        // With 3 overdue and 5 due the pane reads "Поверка: просрочено 3, в этом месяце 5", and
        // the accessible name follows the same text.
        m_duePane->setText(u"Поверка: просрочено %1, в этом месяце %2"_s.arg(counts.overdue).arg(counts.dueThisMonth));
        m_duePane->setAccessibleName(m_duePane->text());
        m_duePane->show();
    } catch (const UserError& e) {
        // Hidden so that numbers from an earlier count do not stay on view as if they were
        // current.
        m_duePane->hide();
        messages::reportError(this, e.message());
    }
}

// Does nothing when the action for the instrument page is disabled, which is how a missing right
// shows here.
void MainWindow::openSchedule()
{
    if (!ui->actPribors->isEnabled())
        return;
    // The page command goes first because the frame may not have been made yet; the cast then
    // yields null if there is still no instrument page, and nothing opens.
    m_commands->run(u"actPribors"_s);
    if (auto* page = qobject_cast<instruments::InstrumentPage*>(m_commands->frame(u"actPribors"_s)))
        page->openSchedule();
}

void MainWindow::customizeToolbars()
{
    // The texts are assigned by position, so their order has to follow the fields of Texts.
    const widgets::ToolbarCustomizeDialog::Texts texts{
        u"Конфигурация панелей инструментов"_s,
        u"Вкл.\\Выкл. панель инструментов"_s,
        u"Закрыть"_s,
        u"Вверх"_s,
        u"Вниз"_s,
        u"Конфигурация кнопок"_s,
        u"Убрать текст"_s,
        u"Текст с низу"_s,
        u"Текст справа"_s,
    };
    widgets::ToolbarCustomizeDialog dialog({ui->tbrMain}, texts, this);
    dialog.exec();
}

void MainWindow::showSignedIn()
{
    // Before the window shows anything: it may have been another user's a moment ago.
    applyUserRights();
    widgets::WindowPlacement(m_placementFile, PlacementSection).restore(this);
    // Work starts in the register shown, not on the first button of the window.
    m_registerTabs->currentPage()->grid()->setFocus(Qt::OtherFocusReason);

    updateDuePane();
    activateWindow();
    raise();
    // Comes last because it may ask about restoring changes and open the instrument page, both of
    // which belong over a window already in place.
    startJournals();
}

// Gives the session's store a fresh set of journals for this user and department, after settling
// what an earlier session left behind.
void MainWindow::startJournals()
{
    session::PageStore& store = m_session.store();
    // Cleared before the check below, so that without an open department the store is not left
    // holding the journals of the previous sign-in.
    store.setJournals(nullptr);
    const session::DepartmentDatabase& department = m_session.department();
    if (!department.isOpen())
        return;
    const session::ConfigurationLists& lists = m_session.lists();
    // A journal put aside or not written is told as it happens.
    auto journals = std::make_unique<session::PendingJournals>(
        session::PendingJournals::defaultRoot(), lists.userName(), lists.departmentName(), department.fileName(),
        [this](const QString& text) { messages::warn(this, text); });
    // The user is asked only when something was left; with nothing left the answer is false and
    // settleLeft still runs.
    const bool restore =
        !journals->left().empty() && askRestorePendingWork(this, journals->left(), department.registers());
    journals->settleLeft(restore);
    // The instrument page's lists are read when it opens: it opens now to take its changes back.
    const bool instrumentsLeft = std::any_of(journals->left().begin(), journals->left().end(), [&](const auto& left) {
        return std::none_of(
            department.registers().chains().begin(), department.registers().chains().end(),
            [&](const registers::RegisterChain* chain) { return engine::sameName(chain->info().table, left.table); });
    });
    // The move empties the local pointer, so instrumentsLeft is worked out above. The page is run
    // only afterwards, when it can find the journals in the store.
    store.setJournals(std::move(journals));
    if (instrumentsLeft)
        m_commands->run(u"actPribors"_s);
}

void MainWindow::endJournals()
{
    session::PageStore& store = m_session.store();
    // What was not saved ends with the session, as the user answered or his rights decided.
    if (store.journals())
        store.journals()->dropAll();
    store.setJournals(nullptr);
}

void MainWindow::openDepartmentDatabase(QWidget* caller)
{
    ui->XPLabel1->setText(m_session.lists().departmentName());
    session::DepartmentOpening opening;
    {
        // The inner block ends the freeze before any message appears, so the grids are live again
        // while the user reads the warnings.
        const registers::RegisterTabs::Freeze frozen(*m_registerTabs); // the grids catch up at the end
        opening = m_session.openDepartment([this](int percent) {
            m_progress->setValue(percent);
            // Keeps the window painting during a long load. Clicks and keys are held back, not
            // discarded, so no command can start on a half-opened department.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    m_progress->setValue(0);
    // Two kinds of failure: a department that did not open gives one message and ends here, while
    // an open one may still have single registers that failed, each told with its own reason.
    if (!opening.opened) {
        messages::warn(caller, messages::NoDatabaseConnection);
        return;
    }
    for (const registers::RegisterFailure& failure : opening.failures)
        messages::warn(caller, refusalText(failure.chain->info().caption, failure.outcome));
}

void MainWindow::applyUserRights()
{
    // actSchedule and the due pane copy the state of actPribors, so the table has to be applied
    // before they are set.
    m_rights.apply(m_session.lists().rights(), session::windowRights());
    // The schedule is the instrument page's: it goes with the right to open that page.
    ui->actSchedule->setEnabled(ui->actPribors->isEnabled());
    if (m_duePane)
        m_duePane->setEnabled(ui->actPribors->isEnabled());
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Activation may arrive after the window was hidden for the next user: it stays for him then.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        // m_signIn is a QPointer and turns null once that window is destroyed, so the test covers
        // both a window never set and one already gone.
        if (m_signIn)
            m_signIn->hide();
        applyUserRights();
    }
}

// Stores the registers in opening order, then the frames, and stops at the first refusal. What was
// stored before it stays stored: if the third register refuses, the first two are already written
// and the frames are not reached.
bool MainWindow::saveAll()
{
    // A page the user may not change is never written: its pending results end with the program.
    const session::PageStore& store = m_session.store();
    const bool registersWritable = store.permits(session::Right::RegistersEdit);
    session::DepartmentDatabase& department = m_session.department();
    for (registers::RegisterChain* chain : department.registers().inOpeningOrder()) {
        if (!registersWritable || !chain->workingCopy()->isOpen())
            continue; // not his to store, or nothing was loaded, so nothing is pending
        const auto page = std::find_if(m_registerTabs->pages().begin(), m_registerTabs->pages().end(),
                                       [chain](const registers::RegisterPage* p) { return &p->chain() == chain; });
        // Rows changed elsewhere open the conflict window first.
        const registers::Outcome outcome = (*page)->storeChanges();
        if (!outcome.ok) {
            messages::warn(this, refusalText(u"«%1»"_s.arg(chain->info().caption), outcome));
            return false;
        }
    }
    for (const PageCommands::Command& command : PageCommands::commands()) {
        // The cast gives null for a page not opened yet and for a frame that is not a PageFrame;
        // both are passed over, as are commands without an edit right.
        auto* frame = qobject_cast<PageFrame*>(m_commands->frame(command.action));
        if (!frame || !command.editRight || !store.permits(*command.editRight))
            continue;
        const registers::Outcome outcome = frame->saveChanges();
        if (!outcome.ok) {
            messages::warn(this, refusalText(frame->windowTitle(), outcome));
            return false;
        }
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // "Нет" skips saveAll altogether and the window closes; only "Да" followed by a refused save
    // keeps it open.
    if (messages::ask(this, messages::SaveOnClose) && !saveAll()) {
        // The changes stay where they are: closing now would lose what the user asked to keep.
        event->ignore();
        return;
    }
    endJournals();
    widgets::WindowPlacement(m_placementFile, PlacementSection).save(this);
    event->accept();
    if (m_signIn)
        m_signIn->close();
}

void MainWindow::openHistory()
{
    const session::PageStore& store = m_session.store();
    // One of the three viewing rights is enough to open the window; the store goes along with it,
    // so the rights can be consulted there too.
    if (!store.permits(session::Right::RegistersView) && !store.permits(session::Right::ReferencesView) &&
        !store.permits(session::Right::InstrumentsView)) {
        messages::warn(this, u"Нет права на просмотр истории изменений"_s);
        return;
    }
    try {
        // The window is modal and lives in this block, so the callback holding this cannot outlast
        // the main window. A UserError from its construction is caught below as well.
        DepartmentHistoryWindow window(
            m_session.department().database(), store,
            [this](const QString& table, const QString& field) { return historyFieldTitle(table, field); },
            session::settingsFile(u"export.ini"_s), this);
        window.exec();
    } catch (const UserError& e) {
        messages::reportError(this, e.message());
    }
}

// A register's table takes the column title from its own page; a table that no register shows
// falls through to listFieldTitle.
QString MainWindow::historyFieldTitle(const QString& table, const QString& field) const
{
    for (const registers::RegisterPage* page : m_registerTabs->pages()) {
        if (engine::sameName(page->chain().info().table, table))
            return page->fieldTitle(field);
    }
    return listFieldTitle(table, field);
}

void MainWindow::switchUser()
{
    switch (messages::askOrCancel(this, messages::SaveOnClose)) {
    case messages::Answer::Cancel:
        return;
    case messages::Answer::Yes:
        if (!saveAll())
            return; // he stays signed in with his changes, told why they were refused
        break;
    case messages::Answer::No:
        break; // the department's reopening drops them
    }
    endJournals();
    // Taken while the window is still on the screen and before its contents are dropped.
    widgets::WindowPlacement(m_placementFile, PlacementSection).save(this);
    dropUserWork();
    // Hidden before the signal, so a late activation event fails the isVisible() test in
    // changeEvent and the sign-in window stays up for the next user.
    hide();
    emit userSwitchRequested();
}

void MainWindow::dropUserWork()
{
    // Report previews and the like stand over the window on their own until closed.
    for (QWidget* window : findChildren<QWidget*>()) {
        if (window->isWindow())
            window->close();
    }
    // The frames go after the windows opened over them have been closed. Then the welcome tab is
    // selected with the same two calls as in the constructor, so the next user starts from the
    // same page.
    m_commands->dropFrames();
    ui->pgcWorkArea->setCurrentWidget(ui->tabWelcome);
    m_commands->select(u"actWelcome"_s);
}

} // namespace orvanta::gui
