/*
 * Runs the configurator window: three grids edit the departments and two user lists, and commands
 * create or delete a department's database or ask for archive work. The constructor binds grids
 * and navigators to the tables before openDatabases opens them. Buttons, menu and system menu lead
 * to the same handlers, and the database commands get what they work on from departmentContext.
 * Edited rows are settled by saveEditedRows before the window hides or closes by its own commands.
 */
#include "ServMain.h"

#include "configurator_database_commands.h"
#include "configurator_department_save.h"
#include "configurator_messages.h"
#include "configurator_password.h"
#include "configurator_tables.h"
#include "ui_ServMain.h"

#include "../platform/engine/error.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;
using widgets::DBNavigator;

namespace {

const QString passwordField = u"Пароль"_s;

} // namespace

// The order of the members matters, as they are destroyed in reverse: the password columns go
// before the tables they were built on, and the tables before the databases they were opened from.
struct TForm1::Private
{
    engine::Database configuration; // ACRDatabase1
    engine::Database templateDatabase; // db
    QString configurationFile;
    QString templateFile;
    configurator::ConfigurationTables tables;
    std::vector<std::unique_ptr<configurator::PasswordColumn>> passwordColumns;
    // Empty until setCloseGuard is called; closeEvent then closes without asking.
    std::function<bool()> closeGuard;
    QMenu* systemMenu = nullptr;
};

TForm1::TForm1(const QString& dataFolder, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()), d(std::make_unique<Private>())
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

// Members are destroyed before the base class deletes its child widgets, so the central widget has
// to be deleted here, while d still exists.
TForm1::~TForm1()
{
    // The grids and navigators work on the tables, which go with d.
    delete takeCentralWidget();
}

engine::Database TForm1::ACRDatabase1() const
{
    return d->configuration;
}

void TForm1::setCloseGuard(std::function<bool()> guard)
{
    d->closeGuard = std::move(guard);
}

bool TForm1::saveEditedRows()
{
    // A refused row is reported by its grid and keeps the window where it is.
    for (widgets::DataGrid* grid : {ui->wwDBGrid2, ui->wwDBGrid1, ui->wwDBGrid3}) {
        // Stops at the first refusal: rows settled in earlier grids stay settled, and later grids
        // are not touched.
        if (!grid->settleCurrentRow())
            return false;
    }
    return true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The guard is asked only once the rows are settled, so a refused row keeps the window open
    // without the guard's question. A refusal by the guard leaves the rows settled.
    if (!saveEditedRows() || (d->closeGuard && !d->closeGuard())) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void TForm1::setUpGrids()
{
    configurator::ConfigurationTables& tables = d->tables;
    // The department list selects several rows and has no delete button; the user lists the
    // other way round.
    struct GridSetup
    {
        widgets::DataGrid* grid;
        DBNavigator* navigator;
        // A reference, so the address handed on below is that of the working copy inside d, which
        // outlives this local array.
        dataset::WorkingCopy& copy;
        QString layout;
        bool departments;
    };
    const GridSetup grids[] = {
        {ui->wwDBGrid2, ui->wwDBNavigator2, tables.departments(),
         u":/configurator/departments.json"_s, true},
        {ui->wwDBGrid1, ui->wwDBNavigator1, tables.users(), u":/configurator/head_users.json"_s, false},
        {ui->wwDBGrid3, ui->wwDBNavigator3, tables.metrologists(),
         u":/configurator/metrologist_users.json"_s, false},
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
        d->passwordColumns.push_back(std::make_unique<configurator::PasswordColumn>(*users, passwordField, this));

    // A user list moving to another department first saves the row being edited in it.
    tables.setSettleDetail([this](dataset::WorkingCopy& detail) {
        // The callback serves both user lists and tells them apart by address.
        widgets::DataGrid* grid = &detail == &d->tables.users() ? ui->wwDBGrid1 : ui->wwDBGrid3;
        // The callback returns nothing and so cannot hold the move back: a row that cannot be
        // posted is cancelled, and what was typed in it is lost.
        if (!grid->postCurrentRow())
            detail.cancel();
    });

    const auto departmentSaveFailed = [this](const QString& message) {
        configurator::reportDepartmentSaveFailure(this, d->tables.departments(), d->tables.departmentTable(), message);
    };
    const auto otherFailure = [this](const QString& message) { configurator::reportError(this, message); };
    connect(ui->wwDBGrid2, &widgets::DataGrid::postFailed, this, departmentSaveFailed);
    // The navigator reports failures of several kinds. In Browse state no department row is being
    // edited, so the message is shown as it is; in another state it is treated as a failed save of
    // that row.
    connect(ui->wwDBNavigator2, &DBNavigator::errorOccurred, this, [this, departmentSaveFailed](const QString& message) {
        if (d->tables.departments().state() == dataset::WorkingCopy::State::Browse)
            configurator::reportError(this, message);
        else
            departmentSaveFailed(message);
    });
    for (widgets::DataGrid* grid : {ui->wwDBGrid1, ui->wwDBGrid3})
        connect(grid, &widgets::DataGrid::postFailed, this, otherFailure);
    for (DBNavigator* navigator : {ui->wwDBNavigator1, ui->wwDBNavigator3})
        connect(navigator, &DBNavigator::errorOccurred, this, otherFailure);
}

void TForm1::setUpCommands()
{
    connect(ui->XPButton4, &QPushButton::clicked, this, &TForm1::createDatabase);
    connect(ui->XPButton18, &QPushButton::clicked, this, &TForm1::backupRequested);
    connect(ui->XPButton43, &QPushButton::clicked, this, &TForm1::restoreRequested);
    connect(ui->XPButton2, &QPushButton::clicked, this, &TForm1::deleteDatabase);
    connect(ui->XPButton3, &QPushButton::clicked, this, &TForm1::hideWindow);
    connect(ui->N2, &QAction::triggered, this, &TForm1::close);
    connect(ui->MenuItem1, &QAction::triggered, this, &TForm1::changePasswordRequested);

    // Adding a department enables "Создать БД"; a double click on a department that has its
    // code, name and path disables it. Nothing else changes it.
    connect(&d->tables.departments(), &dataset::WorkingCopy::stateChanged, this,
            [this](dataset::WorkingCopy::State state) {
                if (state == dataset::WorkingCopy::State::Insert)
                    ui->XPButton4->setEnabled(true);
            });
    connect(ui->wwDBGrid2, &widgets::DataGrid::gridDoubleClicked, this, &TForm1::departmentGridDoubleClicked);
}

void TForm1::setUpSystemMenu()
{
    d->systemMenu = new QMenu(this);
    d->systemMenu->setObjectName(u"bsSkinPopupMenu2"_s);
    struct Item
    {
        const char* name;
        QString text;
        QStyle::StandardPixmap picture;
        // One pointer type serves the whole table, so an action takes no arguments and returns
        // nothing; connect drops the checked flag that triggered carries.
        void (TForm1::*action)();
    };
    const Item items[] = {
        {"N6", u"Создать базу данных"_s, QStyle::SP_FileDialogNewFolder, &TForm1::createDatabase},
        {"N9", u"Создать архив базы данных"_s, QStyle::SP_DialogSaveButton, &TForm1::backupRequested},
        {"N10", u"Восстановить базу данных"_s, QStyle::SP_BrowserReload, &TForm1::restoreRequested},
        {"N11", u"Удалить базу данных"_s, QStyle::SP_TrashIcon, &TForm1::deleteDatabase},
        {"N12", u"Закрыть окно конфигуратора"_s, QStyle::SP_DialogCloseButton, &TForm1::closeWindow},
    };
    for (const Item& item : items) {
        QAction* action = d->systemMenu->addAction(style()->standardIcon(item.picture), item.text);
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, item.action);
    }

    auto* button = new QToolButton(ui->bsSkinMainMenuBar1);
    button->setObjectName(u"systemMenuButton"_s);
    // The icon is read once, here. A program icon set after this window is constructed does not
    // reach the button, which then keeps the standard picture.
    button->setIcon(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_TitleBarMenuButton) : windowIcon());
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(d->systemMenu);
    ui->bsSkinMainMenuBar1->setCornerWidget(button, Qt::TopLeftCorner);
}

void TForm1::placeWindow()
{
    // Restored, the window has its designed size, centred on the desktop; shown, it is maximised.
    resize(938, 579 + ui->bsSkinMainMenuBar1->sizeHint().height());
    // Without a screen the position is left alone. With a menu bar 21 high and a free area of 1920
    // by 1040 at the origin, the 938 by 600 window goes to 491, 220.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    setWindowState(Qt::WindowMaximized);
}

void TForm1::openDatabases()
{
    // The steps depend on their order: a failure to open either file skips tables.open. The window
    // still comes up after the report, which is why the database commands test isOpen first.
    try {
        d->configuration.close();
        d->configuration = engine::Database::open(d->configurationFile);
        d->templateDatabase.close();
        d->templateDatabase = engine::Database::open(d->templateFile);
        d->tables.open(d->configuration);
    } catch (const engine::Error& error) {
        configurator::reportError(this, error.message());
    }
}

// Built afresh for each command. It holds pointers into d and a callback on this window, so it
// must not be kept beyond the window's life.
configurator::DepartmentDatabaseContext TForm1::departmentContext()
{
    configurator::DepartmentDatabaseContext context;
    context.window = this;
    context.departments = &d->tables.departments();
    context.templateDatabase = &d->templateDatabase;
    context.templateFile = d->templateFile;
    context.saveDepartment = [this] {
        return configurator::saveDepartmentRow(this, d->tables.departments(), d->tables.departmentTable());
    };
    return context;
}

void TForm1::createDatabase()
{
    if (!d->tables.departments().isOpen())
        return;
    // Text still in an open cell editor is committed first, so that the command sees it in the
    // row.
    ui->wwDBGrid2->commitEditor();
    configurator::createDepartmentDatabase(departmentContext());
}

void TForm1::deleteDatabase()
{
    // Deleting needs a current department; currentRow is negative when there is none.
    if (!d->tables.departments().isOpen() || d->tables.departments().currentRow() < 0)
        return;
    ui->wwDBGrid2->commitEditor();
    // A user being typed in is counted once saved; left unsaved, it would be saved later for a
    // department that is gone.
    if (!ui->wwDBGrid1->settleCurrentRow())
        return;
    int users = 0;
    try {
        // The count is taken after the row above is settled, so a user just typed in is included.
        // If it cannot be read, nothing is deleted, as the command must be given a true number.
        users = d->tables.savedDepartmentUserCount();
    } catch (const engine::Error& error) {
        configurator::reportError(this, error.message());
        return;
    }
    configurator::deleteDepartmentDatabase(departmentContext(), users);
}

void TForm1::hideWindow()
{
    // The window cannot be hidden while the department has no user. Hiding raises no close event,
    // so the close guard is not asked and closed is not emitted.
    if (d->tables.departmentUserCount() == 0) {
        configurator::notice(this, u"Создайте пользователя\r"_s);
        return;
    }
    if (saveEditedRows())
        hide();
}

// Wraps close, which returns bool and so does not fit the action pointer of the system menu's
// table.
void TForm1::closeWindow()
{
    close();
}

void TForm1::departmentGridDoubleClicked()
{
    const dataset::WorkingCopy& pred = d->tables.departments();
    if (!pred.isOpen() || pred.currentRow() < 0)
        return;
    // Only this button changes; the create command of the system menu stays enabled.
    if (configurator::departmentDatabaseNamed(pred))
        ui->XPButton4->setEnabled(false);
}
