/*
 * Runs the configurator window: three grids with their navigators edit the departments and two
 * user lists held in d->tables, while buttons and a corner menu start the database commands. The
 * constructor wires everything to tables that are still closed and opens the databases last, so
 * the handlers are in place before rows are loaded. Creating and deleting a department database is
 * handed to free functions through a DepartmentDatabaseContext built for each command. A close
 * request goes through closeEvent, where m_endRequested separates ending the server from hiding
 * the window.
 */
#include "server/gui/configuratorwindow.h"

#include "server/core/datafolder.h"
#include "server/gui/messages.h"
#include "server/gui/private/configurationtables.h"
#include "server/gui/private/departmentdatabase.h"
#include "server/gui/private/departmentsave.h"
#include "server/gui/private/passwordcolumn.h"
#include "ui_configuratorwindow.h"

#include "data-model/configuration.h"
#include "platform/errors/usererror.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;
using widgets::DBNavigator;

namespace kelmarin {

namespace {

// Passed to DatabaseOwners::refusal both by the check made on saving and by departmentPathRefusal.
// The two must use the same text: reportDepartmentSaveFailure recognises a path refusal by
// comparing the messages.
const QString savePathAction = u"Сохранить запись"_s;

} // namespace

// Members are destroyed in reverse order, so the password columns go before the tables they work
// on, and the tables before the connection they were opened with. Keep that order when adding a
// member.
struct ConfiguratorWindow::Private
{
    // After a failed open this holds an unopened database that carries the reason.
    engine::Database configuration;    // ACRDatabase1
    // Closed by createDepartmentDatabase before the template file is copied.
    engine::Database templateDatabase; // db
    QString configurationFile;
    QString templateFile;
    ConfigurationTables tables;
    std::vector<std::unique_ptr<PasswordColumn>> passwordColumns;
    // Empty until setCloseGuard is called; an empty guard counts as consent.
    std::function<bool()> closeGuard;
    QMenu* systemMenu = nullptr;
};

// The order of the set-up calls matters: placeWindow measures the menu bar, so it follows
// setUpSystemMenu, which puts a button into that bar.
ConfiguratorWindow::ConfiguratorWindow(const QString& dataFolder, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::ConfiguratorWindow>()), d(std::make_unique<Private>())
{
    ui->setupUi(this);
    // No caption buttons: the window is hidden and closed only by its own commands.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    d->configurationFile = QDir(dataFolder).filePath(u"Start.adb"_s);
    d->templateFile = QDir(dataFolder).filePath(u"Шаблон.adb"_s);

    setUpGrids();
    setUpCommands();
    setUpSystemMenu();
    placeWindow();
    openDatabases();
}

// Members are destroyed before the QWidget base deletes its children. Without the explicit delete
// the grids would still exist for a moment after their working copies had gone.
ConfiguratorWindow::~ConfiguratorWindow()
{
    // The grids and navigators work on the tables, which go with d.
    delete takeCentralWidget();
}

engine::Database ConfiguratorWindow::configuration() const
{
    return d->configuration;
}

void ConfiguratorWindow::setCloseGuard(std::function<bool()> guard)
{
    d->closeGuard = std::move(guard);
}

// Stops at the first refusal, and what was saved before it stays saved: when wwDBGrid1 refuses its
// row, the department from wwDBGrid2 is already stored and wwDBGrid3 has not been asked.
bool ConfiguratorWindow::saveEditedRows()
{
    // A refused row is reported by its grid and keeps the window where it is.
    for (widgets::DataGrid* grid : {ui->wwDBGrid2, ui->wwDBGrid1, ui->wwDBGrid3}) {
        if (!grid->settleCurrentRow())
            return false;
    }
    return true;
}

void ConfiguratorWindow::closeEvent(QCloseEvent* event)
{
    // Closed otherwise than by the server's own commands (a close box or Alt+F4 the window
    // manager offers anyway) the window is hidden as "Закрыть" hides it.
    if (!m_endRequested) {
        // Ignored before hiding is tried, because hideWindow may itself decline, and then the
        // window simply stays visible.
        event->ignore();
        hideWindow();
        return;
    }
    // Rows are saved before the guard is asked. A refused row means the guard is not consulted,
    // while a guard that says no leaves the rows saved.
    if (!saveEditedRows() || (d->closeGuard && !d->closeGuard())) {
        event->ignore();
        return;
    }
    event->accept();
    // Emitted on this path alone, so hiding the window never looks like the end of the server to a
    // receiver.
    emit closed();
}

// Binds the grids and navigators to the working copies and installs the save rules. The copies are
// members of d->tables, so the pointers handed out stay valid after the local setup array is gone.
void ConfiguratorWindow::setUpGrids()
{
    ConfigurationTables& tables = d->tables;
    // The department list selects several rows and has no delete button; the user lists the
    // other way round.
    struct GridSetup
    {
        widgets::DataGrid* grid;
        DBNavigator* navigator;
        dataset::WorkingCopy& copy;
        QString layout;
        bool departments;
    };
    const GridSetup grids[] = {
        {ui->wwDBGrid2, ui->wwDBNavigator2, tables.departments(), u":/server/grids/departments.json"_s, true},
        {ui->wwDBGrid1, ui->wwDBNavigator1, tables.users(), u":/server/grids/head_users.json"_s, false},
        {ui->wwDBGrid3, ui->wwDBNavigator3, tables.metrologists(), u":/server/grids/metrologist_users.json"_s, false},
    };
    for (const GridSetup& setup : grids) {
        setup.grid->setSource(&setup.copy, widgets::ColumnLayout::load(setup.layout));
        setup.grid->setMultiSelect(setup.departments);
        setup.navigator->setVisibleButtons(setup.departments ? DBNavigator::withoutDelete()
                                                             : DBNavigator::allButtons());
        setup.navigator->setWorkingCopy(&setup.copy);
        setup.navigator->setGrid(setup.grid);
    }

    for (dataset::WorkingCopy* users : {&tables.users(), &tables.metrologists()})
        d->passwordColumns.push_back(std::make_unique<PasswordColumn>(*users, datamodel::passwordColumn(), this));

    // A user list moving to another department first saves the row being edited in it.
    tables.setSettleDetail([this](dataset::WorkingCopy& detail) {
        // The callback serves both user lists; the address of the detail tells which grid shows
        // it.
        widgets::DataGrid* grid = &detail == &d->tables.users() ? ui->wwDBGrid1 : ui->wwDBGrid3;
        // A row that cannot be saved is given up with what was typed. The callback returns
        // nothing, so it cannot report a refusal to the table that is moving on.
        if (!grid->postCurrentRow())
            detail.cancel();
    });

    // However the row is saved, its path must not name a database someone else keeps data in.
    tables.setDepartmentPathCheck(
        [this](const QString& path) { return databaseOwners().refusal(savePathAction, path); });
    // The path refusal is passed as a function, not as a text, so it is worked out from the row as
    // it stands when the save fails.
    const auto departmentSaveFailed = [this](const QString& message) {
        reportDepartmentSaveFailure(
            this, d->tables.departments(), d->tables.departmentTable(), [this] { return departmentPathRefusal(); },
            message);
    };
    const auto otherFailure = [this](const QString& message) { reportError(this, message); };
    connect(ui->wwDBGrid2, &widgets::DataGrid::postFailed, this, departmentSaveFailed);
    connect(ui->wwDBNavigator2, &DBNavigator::errorOccurred, this,
            [this, departmentSaveFailed](const QString& message) {
                // In Browse no row is being edited, so the failure is not that of a row still
                // waiting to be saved, and searching its values for a bad one would mislead.
                if (d->tables.departments().state() == dataset::WorkingCopy::State::Browse)
                    reportError(this, message);
                else
                    departmentSaveFailed(message);
            });
    for (widgets::DataGrid* grid : {ui->wwDBGrid1, ui->wwDBGrid3})
        connect(grid, &widgets::DataGrid::postFailed, this, otherFailure);
    for (DBNavigator* navigator : {ui->wwDBNavigator1, ui->wwDBNavigator3})
        connect(navigator, &DBNavigator::errorOccurred, this, otherFailure);
}

void ConfiguratorWindow::setUpCommands()
{
    connect(ui->XPButton4, &QPushButton::clicked, this, &ConfiguratorWindow::createDatabase);
    connect(ui->XPButton18, &QPushButton::clicked, this, &ConfiguratorWindow::backupRequested);
    connect(ui->XPButton43, &QPushButton::clicked, this, &ConfiguratorWindow::restoreRequested);
    connect(ui->XPButton2, &QPushButton::clicked, this, &ConfiguratorWindow::deleteDatabase);
    connect(ui->XPButton3, &QPushButton::clicked, this, &ConfiguratorWindow::hideWindow);
    connect(ui->N2, &QAction::triggered, this, &ConfiguratorWindow::endServer);
    connect(ui->MenuItem1, &QAction::triggered, this, &ConfiguratorWindow::changePasswordRequested);
    connect(ui->MenuItem2, &QAction::triggered, this, &ConfiguratorWindow::signInJournalRequested);

    // Adding a department enables "Создать БД"; a double click on a department that has its
    // code, name and path disables it. Nothing else changes it.
    connect(&d->tables.departments(), &dataset::WorkingCopy::stateChanged, this,
            [this](dataset::WorkingCopy::State state) {
                // Other states leave the button alone, so it stays enabled after the new row is
                // posted and returns to Browse.
                if (state == dataset::WorkingCopy::State::Insert)
                    ui->XPButton4->setEnabled(true);
            });
    connect(ui->wwDBGrid2, &widgets::DataGrid::gridDoubleClicked, this,
            &ConfiguratorWindow::departmentGridDoubleClicked);
}

void ConfiguratorWindow::setUpSystemMenu()
{
    d->systemMenu = new QMenu(this);
    d->systemMenu->setObjectName(u"bsSkinPopupMenu2"_s);
    // The action is a pointer to member, which lets one table hold slots such as createDatabase
    // and signals such as backupRequested; a connection to a signal just forwards the click.
    struct Item
    {
        const char* name;
        QString text;
        QStyle::StandardPixmap picture;
        void (ConfiguratorWindow::*action)();
    };
    // N12 ends the server through endServer, although its text speaks only of closing the window;
    // the button XPButton3 is the one that hides it.
    const Item items[] = {
        {"N6", u"Создать базу данных"_s, QStyle::SP_FileDialogNewFolder, &ConfiguratorWindow::createDatabase},
        {"N9", u"Создать архив базы данных"_s, QStyle::SP_DialogSaveButton, &ConfiguratorWindow::backupRequested},
        {"N10", u"Восстановить базу данных"_s, QStyle::SP_BrowserReload, &ConfiguratorWindow::restoreRequested},
        {"N11", u"Удалить базу данных"_s, QStyle::SP_TrashIcon, &ConfiguratorWindow::deleteDatabase},
        {"N12", u"Закрыть окно конфигуратора"_s, QStyle::SP_DialogCloseButton, &ConfiguratorWindow::endServer},
    };
    for (const Item& item : items) {
        QAction* action = d->systemMenu->addAction(style()->standardIcon(item.picture), item.text);
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, item.action);
    }

    auto* button = new QToolButton(ui->bsSkinMainMenuBar1);
    button->setObjectName(u"systemMenuButton"_s);
    // Read once, during construction: an icon given to the window later does not reach this
    // button.
    button->setIcon(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_TitleBarMenuButton) : windowIcon());
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(d->systemMenu);
    ui->bsSkinMainMenuBar1->setCornerWidget(button, Qt::TopLeftCorner);
}

void ConfiguratorWindow::placeWindow()
{
    // Restored, the window has its designed size, centred on the desktop; shown, it is maximised.
    resize(938, 579 + ui->bsSkinMainMenuBar1->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // With an available area of 1920 by 1040 at the origin, the centre is (959, 519), and a
        // window of 938 by 600 gets its top left corner at (491, 220).
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Set after the size and position, so that those remain the geometry to which the window is
    // restored.
    setWindowState(Qt::WindowMaximized);
}

// The tables are opened last. If only the template fails to open, the configuration connection
// stays usable for its other holders, but the tables remain closed and the commands that need them
// return at once.
void ConfiguratorWindow::openDatabases()
{
    try {
        d->configuration.close();
        // The reason is looked up for the folder holding the file, not for the file itself; an
        // empty one means that the configuration may be opened for writing.
        const QString readOnly = configurationReadOnlyReason(QFileInfo(d->configurationFile).path());
        d->configuration = readOnly.isEmpty() ? engine::Database::open(d->configurationFile)
                                              : engine::Database::openReadOnly(d->configurationFile, readOnly);
        d->templateDatabase.close();
        d->templateDatabase = engine::Database::open(d->templateFile);
        d->tables.open(d->configuration);
    } catch (const UserError& error) {
        // The clients then fail with this reason, not with a bare "not open".
        if (!d->configuration.isOpen())
            d->configuration = engine::Database::unopened(error.message());
        reportError(this, error.message());
    }
}

// Built anew for each command, because owners is a snapshot that leaves out the department current
// at this moment. Kept across a change of row, it would leave out the wrong one.
DepartmentDatabaseContext ConfiguratorWindow::departmentContext()
{
    DepartmentDatabaseContext context;
    context.window = this;
    context.departments = &d->tables.departments();
    context.templateDatabase = &d->templateDatabase;
    context.owners = databaseOwners();
    context.saveDepartment = [this] {
        return saveDepartmentRow(this, d->tables.departments(), d->tables.departmentTable(),
                                 [this] { return departmentPathRefusal(); });
    };
    return context;
}

// The current department is left out so that saving it is not refused because of its own path.
DatabaseOwners ConfiguratorWindow::databaseOwners() const
{
    return {d->configurationFile, d->templateFile, d->tables.otherDepartments()};
}

// With closed tables or no current row there is nothing to refuse, and the result is empty, which
// callers read as permission.
QString ConfiguratorWindow::departmentPathRefusal() const
{
    const dataset::WorkingCopy& pred = d->tables.departments();
    if (!pred.isOpen() || pred.currentRow() < 0)
        return {};
    return databaseOwners().refusal(savePathAction, pred.value(datamodel::databasePathColumn()).toString());
}

QString ConfiguratorWindow::restoreRefusal(const QString& target) const
{
    // Restoring is what a department's own database is for; the server's two files it keeps open.
    return DatabaseOwners{d->configurationFile, d->templateFile, {}}.refusal(u"Восстановить базу данных"_s, target);
}

bool ConfiguratorWindow::refusedWhileReadOnly()
{
    // A department file made or removed with no row to record it would be lost or dangling.
    const QString readOnly = d->configuration.readOnlyReason();
    if (!readOnly.isEmpty())
        warning(this, readOnly);
    return !readOnly.isEmpty();
}

void ConfiguratorWindow::createDatabase()
{
    // The table is tested first, so with closed tables the command does nothing and no read-only
    // warning appears.
    if (!d->tables.departments().isOpen() || refusedWhileReadOnly())
        return;
    // The text in an open cell editor has to reach the row before its code, name and path are
    // checked.
    ui->wwDBGrid2->commitEditor();
    createDepartmentDatabase(departmentContext());
}

void ConfiguratorWindow::deleteDatabase()
{
    if (!d->tables.departments().isOpen() || d->tables.departments().currentRow() < 0 || refusedWhileReadOnly())
        return;
    // For a row never saved, the path as typed decides which file is deleted, so the open editor
    // is committed first. A row in Edit is judged by its saved path.
    ui->wwDBGrid2->commitEditor();
    // A user being typed in is counted once saved; left unsaved, it would be saved later for a
    // department that is gone.
    if (!ui->wwDBGrid1->settleCurrentRow())
        return;
    int users = 0;
    try {
        // A failed count must end the command: going on with users still 0 would pass the test in
        // deleteDepartmentDatabase that protects a department with users.
        users = d->tables.savedDepartmentUserCount();
    } catch (const UserError& error) {
        reportError(this, error.message());
        return;
    }
    deleteDepartmentDatabase(departmentContext(), users);
}

void ConfiguratorWindow::hideWindow()
{
    // Tested before saving, so with no users the window stays and no row is posted. Ending the
    // server makes no such test.
    if (d->tables.departmentUserCount() == 0) {
        notice(this, u"Создайте пользователя\r"_s);
        return;
    }
    if (saveEditedRows())
        hide();
}

void ConfiguratorWindow::endServer()
{
    m_endRequested = true;
    close();
    // close() runs closeEvent before it returns. Resetting the flag keeps a refused end from
    // turning a later Alt+F4 into one. The window must still exist here, so a receiver of closed()
    // may not delete it directly.
    m_endRequested = false;
}

void ConfiguratorWindow::departmentGridDoubleClicked()
{
    const dataset::WorkingCopy& pred = d->tables.departments();
    if (!pred.isOpen() || pred.currentRow() < 0)
        return;
    // This only disables: a row lacking its code, name or path leaves the button as it was.
    if (departmentDatabaseNamed(pred))
        ui->XPButton4->setEnabled(false);
}

} // namespace kelmarin
