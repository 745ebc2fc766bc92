// The configurator window through its object names, with every message and file dialog read
// through the recording services, over real configuration and template files.
#include "server/gui/configuratorwindow.h"
#include "tests/server/serversupport.h"

#include "data-model/password.h"
#include "data-model/schema.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "platform/widgets/controls/dbnavigator.h"
#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"

#include "tests/support/testlocation.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace kelmarin;
using widgets::Message;
using State = dataset::WorkingCopy::State;

// The macro specialises a Qt template, so it has to stand at global scope and before the first use
// of the type. deleteDatabase_data needs it to keep the answer to the deletion question as a
// column of test data, which QFETCH later reads back.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Caption expected on the window's notices and warnings. The question asked before a deletion is
// the exception: deleteDatabase expects it under a caption of its own.
const QString attention = u"Внимание"_s;

// The row is sized by the table's schema, not by the values passed, so a field left out stays a
// null QVariant. The third department in init gets its missing path this way. Fields are found by
// name, so the order of the pairs does not matter; if a name came twice, the later value would
// win.
engine::Table::Row makeRow(const engine::Table& table, const std::vector<std::pair<QString, QVariant>>& values)
{
    engine::Table::Row row(table.schema().fields.size());
    for (const auto& [field, value] : values)
        row[table.requireField(field)] = value;
    return row;
}

// Tables are made in the order of the list. The Database object is local, so it is gone on return,
// before init copies the file or opens it again.
void createDatabaseFile(const QString& file, const std::vector<engine::TableSchema>& tables)
{
    engine::Database database = engine::Database::create(file);
    for (const engine::TableSchema& table : tables)
        database.createTable(table);
}

// Keeps the order in which messages were shown, so one comparison with a QStringList checks their
// number, order and exact text together. No messages gives an empty list.
QStringList texts(const std::vector<Message>& messages)
{
    QStringList result;
    for (const Message& message : messages)
        result << message.text;
    return result;
}

} // namespace

// Each test gets its own folder with a configuration, a template and two department databases,
// built by init and removed by cleanup. A test first changes the files if it needs to, then calls
// openWindow, queues the answers the dialogs will give, and clicks a control found by object name.
// Results are checked in three places: the messages and requests kept by the recording services,
// the working copies behind the grids, and the files, reread through stored and storedValue. The
// pointers to the services are valid only between init and cleanup.
class ConfiguratorTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each data row, not just each test function, so
    // rows cannot see one another's files or messages.
    void init();
    void cleanup();

    void createDatabase_data();
    void createDatabase();
    void createRefusals_data();
    void createRefusals();
    void createAfterDeleteCopiesTemplate();
    void departmentOnAServerIsMadeAndDeleted();
    void createAvailability();
    void deleteDatabase_data();
    void deleteDatabase();
    void deleteWhileUserBeingAdded();
    void deleteWhilePathBeingTyped();
    void deleteWhileDepartmentBeingRenamed();
    void pathInUseRefused_data();
    void pathInUseRefused();
    void closeButton_data();
    void closeButton();
    void editSavedWhenWindowGoes_data();
    void editSavedWhenWindowGoes();
    void metrologistsFollowUsers();
    void passwordColumnIsMasked();
    void passwordsStoredHashed_data();
    void passwordsStoredHashed();
    void gridLayouts_data();
    void gridLayouts();
    void navigators();
    void windowTexts_data();
    void windowTexts();
    void departmentSaveDatabaseError_data();
    void departmentSaveDatabaseError();
    void departmentValueRefused();
    void missingDatabaseAtCreation_data();
    void missingDatabaseAtCreation();
    void tablesOpenInOrder();
    void commandsAndClosing();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString configurationFile() const { return path(u"Start.adb"_s); }
    QString templateFile() const { return path(u"Шаблон.adb"_s); }
    // Writes to the configuration file directly, past the window's working copies. The tests
    // therefore call it before openWindow; a window already open would not be told of the change.
    void setDepartmentPath(const QString& department, const QVariant& value);
    void openWindow();
    // Looks up by type and name together, so a control that exists under the name but has another
    // class counts as absent. Callers use the result without checking it, and a QVERIFY, which
    // returns no value, cannot stand in a function that returns a pointer; qFatal ends the whole
    // run instead.
    template <typename T> T* child(const QString& name) const
    {
        T* found = m_window->findChild<T*>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    widgets::DataGrid* grid(const char* name) const { return child<widgets::DataGrid>(QString::fromLatin1(name)); }
    // The reference belongs to the grid and dies with m_window. In these tests wwDBGrid2 holds the
    // departments (Pred), wwDBGrid1 the head's users (Clients) and wwDBGrid3 the metrologist's
    // users (Clients1).
    dataset::WorkingCopy& copy(const char* gridName) const { return *grid(gridName)->workingCopy(); }
    void selectDepartment(const QString& name);
    // Opens the configuration file anew rather than asking the window, so an edit that has not
    // been saved does not show up here.
    std::vector<engine::Table::Row> stored(const QString& table) const;
    QVariant storedValue(const QString& table, const QString& keyField, const QVariant& key,
                         const QString& field) const;
    QLineEdit* openEditor(widgets::DataGrid* grid, int row, const QString& field);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Both service pointers only observe: ownership passes to the services' install functions in
    // init. They dangle once cleanup installs nullptr, which is why it clears them too.
    widgets::RecordingMessageService* m_messages = nullptr;
    widgets::RecordingFileDialogService* m_dialogs = nullptr;
    std::unique_ptr<ConfiguratorWindow> m_window;
    QString m_ivanovHash;
    QString m_sidorovHash;
};

// Leaves three departments: Котельный with three head's users and one metrologist, Турбинный with
// a metrologist but no head's user, and Химический with neither users nor a path. Many expected
// counts below, such as three rows in Pred, rest on this set.
void ConfiguratorTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    createDatabaseFile(templateFile(), datamodel::departmentTables());
    createDatabaseFile(configurationFile(), datamodel::configurationTables());
    // The department databases are copies of the template, so the template file has to be complete
    // before these two lines run.
    engine::Database::copyDatabase(templateFile(), path(u"kotel.adb"_s));
    engine::Database::copyDatabase(templateFile(), path(u"turbo.adb"_s));

    // This handle and the tables built on it are local to init, so the setup's own access to the
    // configuration has ended before a test opens the window.
    engine::Database database = engine::Database::open(configurationFile());
    engine::Table pred(database, u"Pred"_s);
    pred.insert(makeRow(
        pred, {{u"Number"_s, 1}, {u"Предприятие"_s, u"Котельный"_s}, {u"ПутьКБазеДанных"_s, path(u"kotel.adb"_s)}}));
    pred.insert(makeRow(
        pred, {{u"Number"_s, 2}, {u"Предприятие"_s, u"Турбинный"_s}, {u"ПутьКБазеДанных"_s, path(u"turbo.adb"_s)}}));
    // No path is given, so the field stays null. Tests that need a department without a database,
    // or that supply a path of their own, start from this row.
    pred.insert(makeRow(pred, {{u"Number"_s, 3}, {u"Предприятие"_s, u"Химический"_s}}));

    // The first and third users get hashed passwords and the second a plain one.
    // passwordColumnIsMasked needs the values to differ, and passwordsStoredHashed needs both
    // forms to show that a plain value is upgraded and a hashed one is left alone.
    m_ivanovHash = datamodel::hashPassword(u"пароль1"_s);
    m_sidorovHash = datamodel::hashPassword(u"x"_s);
    engine::Table clients(database, u"Clients"_s);
    // Every user added through this lambda belongs to Котельный. That makes it the one department
    // whose deletion is refused for its users and whose window may be hidden without a reminder to
    // create one.
    const auto user = [&](int number, const QString& name, const QString& password) {
        clients.insert(makeRow(clients, {{u"НомерПП"_s, number},
                                         {u"Предприятие"_s, u"Котельный"_s},
                                         {u"Пользователь"_s, name},
                                         {u"Пароль"_s, password}}));
    };
    user(1, u"Иванов"_s, m_ivanovHash);
    user(2, u"Петров"_s, u"abc"_s);
    user(3, u"Сидоров"_s, m_sidorovHash);

    engine::Table clients1(database, u"Clients1"_s);
    clients1.insert(makeRow(clients1, {{u"НомерПП"_s, 1},
                                       {u"Предприятие"_s, u"Котельный"_s},
                                       {u"Пользователь"_s, u"Метролог1"_s},
                                       {u"Пароль"_s, u"m1"_s}}));
    // A metrologist in a department that has no head's user. Deleting Турбинный must still
    // succeed, and this row must still be in the file afterwards.
    clients1.insert(makeRow(clients1, {{u"НомерПП"_s, 2},
                                       {u"Предприятие"_s, u"Турбинный"_s},
                                       {u"Пользователь"_s, u"Метролог2"_s},
                                       {u"Пароль"_s, u"m2"_s}}));

    auto messages = std::make_unique<widgets::RecordingMessageService>();
    // The raw pointer has to be taken before the move, because the unique_ptr is empty after it.
    // The object itself stays where it is, so the pointer goes on reading what the installed
    // service records.
    m_messages = messages.get();
    widgets::MessageService::install(std::move(messages));
    auto dialogs = std::make_unique<widgets::RecordingFileDialogService>();
    m_dialogs = dialogs.get();
    widgets::FileDialogService::install(std::move(dialogs));
}

void ConfiguratorTest::cleanup()
{
    // The window is destroyed first, while the recording services are still installed and the data
    // folder still exists; anything it does on its way out finds both. The folder goes last, since
    // QTemporaryDir deletes its contents with it.
    m_window.reset();
    widgets::MessageService::install(nullptr);
    widgets::FileDialogService::install(nullptr);
    m_messages = nullptr;
    m_dialogs = nullptr;
    m_dir.reset();
}

// Replaces the path in each row whose department name matches; a null value clears it, and an
// unknown name changes nothing without a failure. The QVERIFY leaves only this helper when it
// fails: the test is marked as failed, but the caller runs on.
void ConfiguratorTest::setDepartmentPath(const QString& department, const QVariant& value)
{
    engine::Database database = engine::Database::open(configurationFile());
    engine::Table pred(database, u"Pred"_s);
    for (const engine::Table::Row& row : pred.rows()) {
        if (row[pred.requireField(u"Предприятие"_s)].toString() != department)
            continue;
        // The untouched row is kept beside the changed copy because updateMatching takes both, the
        // first to find the record and the second to replace it.
        engine::Table::Row after = row;
        after[pred.requireField(u"ПутьКБазеДанных"_s)] = value;
        QVERIFY(pred.updateMatching(row, after));
    }
}

// The constructor already opens the databases and reports failures, as missingDatabaseAtCreation
// shows, so files must be in their final state before this call. The window is not shown here;
// tests that need focus, the mouse or visibility call show themselves.
void ConfiguratorTest::openWindow()
{
    m_window = std::make_unique<ConfiguratorWindow>(m_dir->path());
}

// Moves the current row of the departments' working copy, which the user lists follow, without a
// click on the grid. An unknown name fails the test, but QFAIL returns only from this helper.
void ConfiguratorTest::selectDepartment(const QString& name)
{
    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    const int field = pred.requireField(u"Предприятие"_s);
    for (int row = 0; row < pred.recordCount(); ++row) {
        if (pred.value(row, field).toString() == name) {
            pred.setCurrentRow(row);
            return;
        }
    }
    QFAIL(qPrintable(u"no department "_s + name));
}

// The rows are returned by value, because the table and the database they are read through are
// temporaries that end with the statement.
std::vector<engine::Table::Row> ConfiguratorTest::stored(const QString& table) const
{
    return engine::Table(engine::Database::open(configurationFile()), table).rows();
}

// Returns the field of the first row whose key matches. A key given as an int also finds a 64-bit
// stored number, since QVariant compares numbers by value.
QVariant ConfiguratorTest::storedValue(const QString& table, const QString& keyField, const QVariant& key,
                                       const QString& field) const
{
    engine::Table reader(engine::Database::open(configurationFile()), table);
    for (const engine::Table::Row& row : reader.rows()) {
        if (row[reader.requireField(keyField)] == key)
            return row[reader.requireField(field)];
    }
    // A visible marker instead of a null value, so that a missing row and an empty field can be
    // told apart: a null path turns into an empty string, a deleted department into this text.
    return u"<no row>"_s;
}

// Making a cell current is what opens its editor in the grid. The current index is read back
// because the grid may stay on its old row when the move is refused; the result is then null, as
// it is when the cell holds no QLineEdit. The editor belongs to the grid.
QLineEdit* ConfiguratorTest::openEditor(widgets::DataGrid* grid, int row, const QString& field)
{
    grid->setCurrentIndex(grid->model()->index(row, grid->columnOfField(field)));
    const QModelIndex index = grid->currentIndex();
    if (index.row() != row)
        return nullptr;
    return qobject_cast<QLineEdit*>(grid->indexWidget(index));
}

// ---- "Создать БД"

void ConfiguratorTest::createDatabase_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("chosenExists");
    QTest::addColumn<QString>("created");
    QTest::newRow("name without extension") << u"новая"_s << false << u"новая.adb"_s;
    // The extension is appended whatever the chosen name ends in: old.adb becomes old.adb.adb,
    // just as новая becomes новая.adb. The existing old.adb is thus not the file the database is
    // written to.
    QTest::newRow("existing file ending in .adb") << u"old.adb"_s << true << u"old.adb.adb"_s;
}

void ConfiguratorTest::createDatabase()
{
    QFETCH(QString, chosen);
    QFETCH(bool, chosenExists);
    QFETCH(QString, created);
    // An empty file is enough, since only the presence of the name matters. The QFile goes out of
    // scope with the block, which closes it before the window opens.
    if (chosenExists) {
        QFile file(path(chosen));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    openWindow();
    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    // The row is left unposted on purpose. The create command has to save it together with the new
    // path, which the Browse state and the stored values confirm further down.
    pred.append();
    pred.setValue(u"Number"_s, 7);
    pred.setValue(u"Предприятие"_s, u"Новый"_s);
    // Answers are queued before the click, because the command asks and acts within the click
    // itself; there is no later moment to supply one.
    m_dialogs->answers = {path(chosen)};

    child<QPushButton>(u"XPButton4"_s)->click();

    // The count is checked before the first request is taken: a failing QCOMPARE returns, so the
    // index below cannot run past an empty list.
    QCOMPARE(m_dialogs->requests.size(), size_t(1));
    const widgets::FileDialogRequest& request = m_dialogs->requests[0];
    QCOMPARE(request.kind, widgets::FileDialogRequest::Kind::Save);
    QCOMPARE(request.nameFilters, QStringList{u"Файл базы данных (*.adb)"_s});
    QVERIFY(request.confirmOverwrite);
    QVERIFY(request.hideReadOnly);
    // The command appends the extension itself. A suffix added by the dialog as well would turn
    // новая into новая.adb.adb.
    QVERIFY(request.defaultSuffix.isEmpty());
    QVERIFY(request.directory.isEmpty());

    // The carriage return at the end is part of the message and is compared with it. Some texts in
    // this window have it and others, such as the warnings in createRefusals, do not.
    QCOMPARE(texts(m_messages->messages), QStringList{u"База данных создана\r"_s});
    QCOMPARE(m_messages->messages[0].caption, attention);
    QCOMPARE(m_messages->messages[0].icon, QMessageBox::NoIcon);
    QCOMPARE(m_messages->messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QVERIFY(engine::Database::databaseExists(path(created)));
    // Only the table names are compared, which shows that the new database was made after the
    // template; the contents of the tables are not looked at here.
    QCOMPARE(engine::Database::open(path(created)).tableNames(), engine::Database::open(templateFile()).tableNames());
    QCOMPARE(pred.state(), State::Browse);
    QCOMPARE(storedValue(u"Pred"_s, u"Number"_s, 7, u"ПутьКБазеДанных"_s).toString(), path(created));
    QCOMPARE(storedValue(u"Pred"_s, u"Number"_s, 7, u"Предприятие"_s).toString(), u"Новый"_s);
    // The new department is current and nobody is registered under its name, so the users' list
    // must be empty rather than still show another department's users.
    QCOMPARE(copy("wwDBGrid1").recordCount(), 0);
}

// A URL typed into the path names an empty database on a server: the template's tables are made
// there, no file is asked for; made once, it is not empty any more; "Удалить БД" drops them.
void ConfiguratorTest::departmentOnAServerIsMadeAndDeleted()
{
    // The macro supplies the variable location, the address that is typed into the path and later
    // opened directly to look at the server's tables.
    REQUIRE_SERVER_DATABASE(location);
    openWindow();
    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    pred.append();
    pred.setValue(u"Number"_s, 8);
    pred.setValue(u"Предприятие"_s, u"Серверный"_s);
    pred.setValue(u"ПутьКБазеДанных"_s, location);

    child<QPushButton>(u"XPButton4"_s)->click();
    QCOMPARE(texts(m_messages->messages), QStringList{u"База данных создана\r"_s});
    QCOMPARE(m_dialogs->requests.size(), size_t(0));
    QCOMPARE(engine::Database::open(location).tableNames(), engine::Database::open(templateFile()).tableNames());
    QCOMPARE(storedValue(u"Pred"_s, u"Number"_s, 8, u"ПутьКБазеДанных"_s).toString(), location);

    // The earlier message is dropped so that the second attempt is counted alone. The database now
    // holds the tables just made, so the same command must refuse it and say that it is not empty.
    m_messages->messages.clear();
    child<QPushButton>(u"XPButton4"_s)->click();
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(m_messages->messages[0].text.contains(u"не пуста"_s), qPrintable(m_messages->messages[0].text));

    m_messages->messages.clear();
    selectDepartment(u"Серверный"_s);
    m_messages->answers = {QMessageBox::Ok};
    child<QPushButton>(u"XPButton2"_s)->click();
    // The confirmation question is recorded first, so the outcome is the last text, not the only
    // one.
    QCOMPARE(texts(m_messages->messages).last(), u"База данных удалена\r"_s);
    // Deletion on a server leaves the database itself in place: it can still be opened here, but
    // has no tables left.
    QVERIFY(engine::Database::open(location).tableNames().isEmpty());
    QCOMPARE(storedValue(u"Pred"_s, u"Number"_s, 8, u"Предприятие"_s).toString(), u"<no row>"_s);

    // A server that cannot be reached is named, and the row stays.
    const QString unreachable = u"postgresql:///nowhere?host=/nonexistent-folder"_s;
    pred.append();
    pred.setValue(u"Number"_s, 9);
    pred.setValue(u"Предприятие"_s, u"Недоступный"_s);
    // PostgreSQL takes a host that begins with a slash as the folder of a local socket. No such
    // folder exists, so the connection fails without any network being involved.
    pred.setValue(u"ПутьКБазеДанных"_s, unreachable);
    m_messages->messages.clear();
    child<QPushButton>(u"XPButton4"_s)->click();
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(m_messages->messages[0].text.contains(u"Не удаётся подключиться"_s),
             qPrintable(m_messages->messages[0].text));
}

void ConfiguratorTest::createRefusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("department"); // empty: a new row with the values below
    // A QVariant rather than an int, so that a row can pass null for a code that was not filled
    // in.
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dialogAsked");
    QTest::addColumn<QString>("warning");
    QTest::newRow("already created") << u"XPButton4"_s << u"Котельный"_s << QVariant() << QString() << false
                                     << u"База данных с таким именем уже создана"_s;
    QTest::newRow("already created, system menu")
        << u"N6"_s << u"Котельный"_s << QVariant() << QString() << false << u"База данных с таким именем уже создана"_s;
    // In this row and the next exactly one field is left empty, so the single warning expected can
    // come only from the check for that field. The dialog must not be opened in either case, which
    // shows that the fields are checked before a file name is asked for.
    QTest::newRow("no code") << u"XPButton4"_s << QString() << QVariant() << u"Новый"_s << false
                             << u"Заполните поле \"Код подразделения\""_s;
    QTest::newRow("no name") << u"XPButton4"_s << QString() << QVariant(9) << QString() << false
                             << u"Заполните поле \"Предприятие\""_s;
    QTest::newRow("dialog cancelled") << u"XPButton4"_s << QString() << QVariant(9) << u"Новый"_s << true
                                      << u"Вы забыли ввести имя базы данных"_s;
}

void ConfiguratorTest::createRefusals()
{
    QFETCH(QString, command);
    QFETCH(QString, department);
    QFETCH(QVariant, number);
    QFETCH(QString, name);
    QFETCH(bool, dialogAsked);
    QFETCH(QString, warning);
    openWindow();
    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    if (department.isEmpty()) {
        pred.append();
        pred.setValue(u"Number"_s, number);
        pred.setValue(u"Предприятие"_s, name);
    } else {
        selectDepartment(department);
    }
    // An empty file name stands for a cancelled dialog. It is queued for each row, and the number
    // of requests further down tells whether the command got as far as asking.
    m_dialogs->answers = {QString()};
    // Taken before the command and compared after it, to show that a refused creation leaves no
    // new file behind.
    const QStringList filesBefore = QDir(m_dir->path()).entryList(QDir::Files);

    // The menu item is a QAction and the button a QPushButton, and child searches by type, so the
    // two need separate calls.
    if (command == u"N6"_s)
        child<QAction>(command)->trigger();
    else
        child<QPushButton>(command)->click();

    QCOMPARE(texts(m_messages->messages), QStringList{warning});
    QCOMPARE(m_messages->messages[0].caption, attention);
    QCOMPARE(m_messages->messages[0].icon, QMessageBox::Warning);
    QCOMPARE(m_dialogs->requests.size(), size_t(dialogAsked ? 1 : 0));
    // The two sides agree in both cases: an existing department keeps the path it had, and a new
    // row has none, even after the cancelled dialog.
    QVERIFY(pred.value(u"ПутьКБазеДанных"_s).toString().isEmpty() == department.isEmpty());
    QCOMPARE(stored(u"Pred"_s).size(), size_t(3));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), filesBefore);
}

// Runs both commands in one window, to show that deleting a department's database does not stop
// the template from serving the next creation. The queued answer is used up by the deletion
// question; creation asks only for a file name.
void ConfiguratorTest::createAfterDeleteCopiesTemplate()
{
    openWindow();
    m_messages->answers = {QMessageBox::Ok};
    selectDepartment(u"Турбинный"_s);
    child<QPushButton>(u"XPButton2"_s)->click();
    QVERIFY(!QFile::exists(path(u"turbo.adb"_s)));

    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    pred.append();
    pred.setValue(u"Number"_s, 8);
    pred.setValue(u"Предприятие"_s, u"Новый"_s);
    m_dialogs->answers = {path(u"after"_s)};
    child<QPushButton>(u"XPButton4"_s)->click();

    // Three messages are recorded by now: the question, the notice of the deletion and that of the
    // creation. Only the last one matters here.
    QCOMPARE(m_messages->messages.back().text, u"База данных создана\r"_s);
    QCOMPARE(engine::Database::open(path(u"after.adb"_s)).tableNames(),
             engine::Database::open(templateFile()).tableNames());
}

void ConfiguratorTest::createAvailability()
{
    openWindow();
    // The double clicks below are sent to a position in the viewport, so the grid has to be shown
    // and laid out first.
    m_window->show();
    auto* create = child<QPushButton>(u"XPButton4"_s);
    widgets::DataGrid* departments = grid("wwDBGrid2");
    QVERIFY(create->isEnabled());

    // Selects the row through the working copy, then double-clicks the middle of its first cell.
    // The grid's model has the same row numbers as the working copy, so the current row can be
    // used as the index.
    const auto doubleClick = [&](const QString& department) {
        selectDepartment(department);
        const QModelIndex index = departments->model()->index(departments->workingCopy()->currentRow(), 0);
        QTest::mouseDClick(departments->viewport(), Qt::LeftButton, {}, departments->visualRect(index).center());
    };
    doubleClick(u"Химический"_s); // no path yet: nothing changes
    QVERIFY(create->isEnabled());
    // This department has a path, so the double click switches the create button off. Starting a
    // new row with the navigator, below, must switch it on again.
    doubleClick(u"Котельный"_s);
    QVERIFY(!create->isEnabled());

    // The system menu's item runs the same checks whatever the button says.
    child<QAction>(u"N6"_s)->trigger();
    QCOMPARE(texts(m_messages->messages), QStringList{u"База данных с таким именем уже создана"_s});

    child<QToolButton>(u"wwDBNavigator2_insert"_s)->click();
    QCOMPARE(departments->workingCopy()->state(), State::Insert);
    QVERIFY(create->isEnabled());
}

// ---- "Удалить БД"

void ConfiguratorTest::deleteDatabase_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("file"); // what the department's path names
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("outcome"); // the message after the question; empty when none
    QTest::addColumn<bool>("rowGoes");

    const QString deleted = u"База данных удалена\r"_s;
    // Users are checked before the question is asked, so this row expects one message only,
    // although an answer is queued.
    QTest::newRow("head's users present")
        << u"Котельный"_s << u"database"_s << QMessageBox::Ok << u"Удалите вначале всех пользователей\r"_s << false;
    QTest::newRow("only metrologist users") << u"Турбинный"_s << u"database"_s << QMessageBox::Ok << deleted << true;
    QTest::newRow("cancelled") << u"Химический"_s << u"database"_s << QMessageBox::Cancel << QString() << false;
    // A path stored relative names the file beside Start.adb, wherever the server was started.
    QTest::newRow("relative path") << u"Химический"_s << u"relative"_s << QMessageBox::Ok << deleted << true;
    QTest::newRow("file missing") << u"Химический"_s << u"missing"_s << QMessageBox::Ok << deleted << true;
    QTest::newRow("no path") << u"Химический"_s << u"none"_s << QMessageBox::Ok << deleted << true;
    // The word refused is a marker, not a message text. For it the test expects a warning that
    // contains the path, instead of comparing the whole text.
    QTest::newRow("not a database") << u"Химический"_s << u"text"_s << QMessageBox::Ok << u"refused"_s << false;
    QTest::newRow("a folder") << u"Химический"_s << u"folder"_s << QMessageBox::Ok << u"refused"_s << false;
}

void ConfiguratorTest::deleteDatabase()
{
    QFETCH(QString, department);
    QFETCH(QString, file);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, outcome);
    QFETCH(bool, rowGoes);

    // Котельный and Турбинный use the files made by init; only Химический has its target built
    // here. For the kind missing nothing is created, so the stored path leads nowhere, and for
    // none the path itself is null.
    QString target = department == u"Котельный"_s ? path(u"kotel.adb"_s) : path(u"turbo.adb"_s);
    if (department == u"Химический"_s) {
        target = path(u"chem.adb"_s);
        if (file == u"database"_s || file == u"relative"_s) {
            engine::Database::copyDatabase(templateFile(), target);
        } else if (file == u"text"_s) {
            QFile text(target);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a database");
        } else if (file == u"folder"_s) {
            QVERIFY(QDir(m_dir->path()).mkdir(u"chem.adb"_s));
        }
        // A relative path is stored as the bare name, while target keeps the full path. The later
        // existence check therefore looks at the file in the data folder, which is where the
        // relative name has to lead.
        const QVariant stored = file == u"relative"_s ? QVariant(u"chem.adb"_s) : QVariant(target);
        setDepartmentPath(department, file == u"none"_s ? QVariant() : stored);
    }
    const bool existedBefore = QFileInfo::exists(target);
    openWindow();
    selectDepartment(department);
    m_messages->answers = {answer};

    child<QPushButton>(u"XPButton2"_s)->click();

    const bool refusedForUsers = department == u"Котельный"_s;
    if (!refusedForUsers) {
        QVERIFY(!m_messages->messages.empty());
        const Message& question = m_messages->messages[0];
        QCOMPARE(question.caption, u"УДАЛЕНИЕ БАЗЫ ДАННЫХ"_s);
        QCOMPARE(question.text, u"Вы действительно хотите удалить базу данных?"_s);
        QCOMPARE(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    // One message for the question, unless users prevent it, and one for the outcome, if there is
    // one. Котельный gives 0 + 1, a cancelled deletion 1 + 0 and a completed one 1 + 1.
    const size_t expectedCount = (refusedForUsers ? 0 : 1) + (outcome.isEmpty() ? 0 : 1);
    QCOMPARE(m_messages->messages.size(), expectedCount);
    if (!outcome.isEmpty()) {
        const Message& last = m_messages->messages.back();
        QCOMPARE(last.caption, attention);
        if (outcome == u"refused"_s) {
            QCOMPARE(last.icon, QMessageBox::Warning);
            QVERIFY2(last.text.contains(target), qPrintable(last.text));
        } else {
            QCOMPARE(last.text, outcome);
            QCOMPARE(last.icon, QMessageBox::NoIcon);
        }
    }

    bool rowStored = false;
    // Field 1, counted from zero, is read as the department's name, so this loop depends on the
    // order of fields in the schema of Pred.
    for (const engine::Table::Row& row : stored(u"Pred"_s))
        rowStored = rowStored || row[1].toString() == department;
    QCOMPARE(rowStored, !rowGoes);
    QCOMPARE(copy("wwDBGrid2").recordCount(), rowGoes ? 2 : 3);
    // A real database must vanish together with its row and stay if the row stays: for a completed
    // deletion the expected value is true && !(true && true), that is false. A text file or a
    // folder must survive in any case. The kinds missing and none are left out, having no file to
    // look at.
    const bool database = file == u"database"_s || file == u"relative"_s;
    if (database || file == u"text"_s || file == u"folder"_s)
        QCOMPARE(QFileInfo::exists(target), existedBefore && !(rowGoes && database));
    // The metrologist's users are neither counted nor deleted.
    QCOMPARE(storedValue(u"Clients1"_s, u"Пользователь"_s, u"Метролог2"_s, u"Предприятие"_s).toString(),
             u"Турбинный"_s);
}

// A head's user typed in and not yet saved counts: the database stays, and the user is not
// saved afterwards for a department that is gone.
void ConfiguratorTest::deleteWhileUserBeingAdded()
{
    openWindow();
    m_window->show();
    selectDepartment(u"Турбинный"_s);
    dataset::WorkingCopy& users = copy("wwDBGrid1");
    // Only the user's name is filled in. The department comes from the link to the selected row,
    // as the last check of this test confirms.
    users.append();
    users.setValue(u"Пользователь"_s, u"Новиков"_s);
    // No question is expected, but an agreeing answer is queued all the same: if the users were
    // overlooked, the deletion would go ahead and the checks below would fail.
    m_messages->answers = {QMessageBox::Ok};

    child<QPushButton>(u"XPButton2"_s)->click();

    QCOMPARE(texts(m_messages->messages), QStringList{u"Удалите вначале всех пользователей\r"_s});
    QVERIFY(QFile::exists(path(u"turbo.adb"_s)));
    QCOMPARE(copy("wwDBGrid2").recordCount(), 3);
    // The unfinished user has been saved under its department, which is how it comes to be counted
    // among the users that prevent the deletion.
    QCOMPARE(storedValue(u"Clients"_s, u"Пользователь"_s, u"Новиков"_s, u"Предприятие"_s).toString(), u"Турбинный"_s);
}

// The edit is abandoned with the row, so the file that goes is the one the row was saved with,
// not a path typed over it (perhaps another department's database).
void ConfiguratorTest::deleteWhilePathBeingTyped()
{
    engine::Database::copyDatabase(templateFile(), path(u"chem.adb"_s));
    setDepartmentPath(u"Химический"_s, path(u"chem.adb"_s));
    openWindow();
    m_window->show();
    selectDepartment(u"Химический"_s);
    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    // The path is changed in the working copy but not posted, so the file still says chem.adb
    // while the window says kotel.adb. The checks below tell which of the two the command
    // followed.
    pred.edit();
    pred.setValue(u"ПутьКБазеДанных"_s, path(u"kotel.adb"_s));
    m_messages->answers = {QMessageBox::Ok};

    child<QPushButton>(u"XPButton2"_s)->click();

    QCOMPARE(m_messages->messages.back().text, u"База данных удалена\r"_s);
    QVERIFY(!QFile::exists(path(u"chem.adb"_s)));
    QVERIFY(engine::Database::databaseExists(path(u"kotel.adb"_s)));
    QCOMPARE(pred.recordCount(), 2);
}

// A department being renamed keeps its users: the user lists already follow the new name, but
// the row that would go is the one saved under the old name.
void ConfiguratorTest::deleteWhileDepartmentBeingRenamed()
{
    openWindow();
    m_window->show();
    selectDepartment(u"Котельный"_s);
    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    pred.edit();
    pred.setValue(u"Предприятие"_s, u"Котельный цех"_s);
    // The visible list is already empty, because no user is registered under the new name. A check
    // that counted only the rows shown would let the deletion through, so the saved name has to
    // count as well.
    QCOMPARE(copy("wwDBGrid1").recordCount(), 0);
    m_messages->answers = {QMessageBox::Ok};

    child<QPushButton>(u"XPButton2"_s)->click();

    QCOMPARE(texts(m_messages->messages), QStringList{u"Удалите вначале всех пользователей\r"_s});
    QVERIFY(QFile::exists(path(u"kotel.adb"_s)));
    // The refusal leaves the rename open: the user can still finish or cancel it, and nothing has
    // been written to the file.
    QCOMPARE(pred.state(), State::Edit);
    QCOMPARE(stored(u"Pred"_s).size(), size_t(3));
}

// ---- Paths in use by someone else

// Deleting, creating or saving a department whose path names the configuration, the template or
// another department's database by any name would take that data away: refused, naming it.
// Котельный keeps kotel.adb; Турбинный is given a database on a server.
void ConfiguratorTest::pathInUseRefused_data()
{
    // There are seventeen spellings, each tried with all three commands, which makes 51 rows. The
    // first fourteen lead to something already in use; the last three must be let through.
    QTest::addColumn<QString>("command"); // "delete", "create" or "save" on Химический
    QTest::addColumn<QString>("written"); // {dir}: the data folder, {name}: its name
    QTest::addColumn<QString>("owner");   // in the refusal; empty when allowed

    const QString kotel = u"подразделения \"Котельный\" (код 1)"_s;
    const QString turbo = u"подразделения \"Турбинный\" (код 2)"_s;
    const QString configuration = u"конфигурации сервера"_s;
    const QString templateOwner = u"шаблон баз данных подразделений"_s;
    // The four server spellings with an owner lead to the address pathInUseRefused gives to
    // Турбинный. Host names ignore case, 5432 is the default PostgreSQL port, the order of
    // parameters does not matter, and %63 is the escaped letter c, so %63eh_tai reads as ceh_tai.
    const std::vector<std::tuple<const char*, QString, QString>> cases = {
        {"same path", u"{dir}/kotel.adb"_s, kotel},
        {"relative", u"kotel.adb"_s, kotel},
        {"dot", u"./kotel.adb"_s, kotel},
        {"up and back", u"../{name}/kotel.adb"_s, kotel},
        {"doubled slash", u"{dir}//kotel.adb"_s, kotel},
        {"link to the file", u"link.adb"_s, kotel},
        {"through a linked folder", u"{dir}/folderlink/kotel.adb"_s, kotel},
        {"configuration", u"Start.adb"_s, configuration},
        {"configuration by another path", u"{dir}/./Start.adb"_s, configuration},
        {"template", u"Шаблон.adb"_s, templateOwner},
        {"host case, default port", u"postgresql://DBHost.Plant.local:5432/ceh_tai"_s, turbo},
        {"parameter order", u"postgres://dbhost.plant.local/ceh_tai?connect_timeout=5&sslmode=require"_s, turbo},
        {"host as parameter", u"postgresql:///ceh_tai?port=5432&host=dbhost.plant.local"_s, turbo},
        {"escaped name", u"postgresql://dbhost.plant.local/%63eh_tai?sslmode=require"_s, turbo},
        // Linux tells names by their case: another file.
        {"another case", u"KOTEL.adb"_s, QString()},
        {"another file", u"new.adb"_s, QString()},
        {"another server", u"postgresql:///ceh_tai?host=/nonexistent-folder"_s, QString()},
    };
    for (const QString& command : {u"delete"_s, u"create"_s, u"save"_s}) {
        for (const auto& [name, written, owner] : cases)
            QTest::newRow(qPrintable(command + u": "_s + QString::fromLatin1(name))) << command << written << owner;
    }
}

void ConfiguratorTest::pathInUseRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, written);
    QFETCH(QString, owner);
    // The temporary folder's name is known only at run time, so the placeholders are filled in
    // here. {name} is the last part of the path, which lets ../{name}/kotel.adb step out of the
    // data folder and back into it.
    written.replace(u"{dir}"_s, m_dir->path()).replace(u"{name}"_s, QFileInfo(m_dir->path()).fileName());
    // Relative paths count from the data folder, never from the working folder.
    QTemporaryDir workingFolder;
    // The working folder belongs to the whole process, so it must be put back even when a check
    // returns early. The guard is declared after workingFolder and so runs before it is destroyed:
    // the process has left the temporary folder by the time that is removed.
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder.path()));
    const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(previousFolder); });
    // One symbolic link leads straight to the database and the other to the data folder that
    // contains it. Both names differ from the stored path although the file is the same, so
    // comparing the text of paths would not be enough.
    QVERIFY(QFile::link(path(u"kotel.adb"_s), path(u"link.adb"_s)));
    QVERIFY(QFile::link(m_dir->path(), path(u"folderlink"_s)));
    setDepartmentPath(u"Турбинный"_s, u"postgresql://dbhost.plant.local/ceh_tai?sslmode=require&connect_timeout=5"_s);
    // Deletion works on a saved path, so it is written before the window opens. The other two
    // commands receive theirs in the window, as a value typed into the row or as the dialog's
    // answer.
    if (command == u"delete"_s)
        setDepartmentPath(u"Химический"_s, written);
    const bool onServer = engine::isServerLocation(written);
    openWindow();
    m_window->show();
    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    m_messages->answers = {QMessageBox::Ok};

    if (command == u"delete"_s) {
        selectDepartment(u"Химический"_s);
        child<QPushButton>(u"XPButton2"_s)->click();
    } else if (command == u"create"_s) {
        pred.append();
        pred.setValue(u"Number"_s, 9);
        pred.setValue(u"Предприятие"_s, u"Новый"_s);
        // A server address is typed into the row, since no file dialog is asked for then. A file
        // goes through the dialog without its last four characters: ./kotel.adb is answered as
        // ./kotel, and the command makes it ./kotel.adb again.
        if (onServer)
            pred.setValue(u"ПутьКБазеДанных"_s, written);
        else
            m_dialogs->answers = {written.chopped(4)}; // the command appends ".adb"
        child<QPushButton>(u"XPButton4"_s)->click();
    } else {
        selectDepartment(u"Химический"_s);
        // No call to edit is made first: setting a value on a saved row opens the edit by itself,
        // which is why the Edit state is expected after a refused save.
        pred.setValue(u"ПутьКБазеДанных"_s, written);
        child<QToolButton>(u"wwDBNavigator2_post"_s)->click();
    }

    const QStringList shown = texts(m_messages->messages);
    if (!owner.isEmpty()) {
        const QString action = command == u"delete"_s   ? u"Удалить базу данных"_s
                               : command == u"create"_s ? u"Создать базу данных"_s
                                                        : u"Сохранить запись"_s;
        // A single message also means that the deletion question was not asked: the path is
        // checked before the user is asked to agree.
        QCOMPARE(m_messages->messages.size(), size_t(1));
        QCOMPARE(m_messages->messages[0].caption, attention);
        QCOMPARE(m_messages->messages[0].icon, QMessageBox::Warning);
        // The refusal quotes the path as it was written, not in its resolved form, followed by the
        // owner. For ./kotel.adb created anew it begins with the words that the database cannot be
        // created, then "./kotel.adb", then names Котельный with code 1.
        QVERIFY2(shown[0].startsWith(action + u" нельзя: \""_s + written + u"\" — это "_s) && shown[0].contains(owner),
                 qPrintable(shown[0]));
        for (const QString& file : {u"kotel.adb"_s, u"Start.adb"_s, u"Шаблон.adb"_s})
            QVERIFY(engine::Database::databaseExists(path(file)));
        QCOMPARE(stored(u"Pred"_s).size(), size_t(3));
        // Row 3 is Химический. For a deletion it must still hold the path written before the
        // window opened; for the other commands nothing was saved to it, so its path is still
        // empty.
        QCOMPARE(storedValue(u"Pred"_s, u"Number"_s, 3, u"ПутьКБазеДанных"_s).toString(),
                 command == u"delete"_s ? written : QString());
        // A refused create or save leaves the row open with what was typed, so the path can be
        // corrected. Deletion opened no edit, so there is no state to check.
        if (command != u"delete"_s)
            QCOMPARE(pred.state(), command == u"save"_s ? State::Edit : State::Insert);
        return;
    }
    // From here on the path belongs to nobody else. The outcome may still be a failure to reach
    // the server, but not a refusal because of use.
    for (const QString& text : shown)
        QVERIFY2(!text.contains(u" нельзя: "_s), qPrintable(text));
    // QStringList::value gives an empty string when there is no first element, so an empty list
    // fails the comparison instead of reading out of range.
    if (command == u"delete"_s) {
        QCOMPARE(shown.value(0), u"Вы действительно хотите удалить базу данных?"_s);
        QCOMPARE(shown.size(), 2); // deleted, or the server that cannot be reached
    } else if (command == u"create"_s && !onServer) {
        QCOMPARE(shown, QStringList{u"База данных создана\r"_s});
        QVERIFY(engine::Database::databaseExists(path(written)));
    } else if (command == u"save"_s) {
        QCOMPARE(shown, QStringList());
        QCOMPARE(storedValue(u"Pred"_s, u"Number"_s, 3, u"ПутьКБазеДанных"_s).toString(), written);
    }
    QVERIFY(engine::Database::databaseExists(path(u"kotel.adb"_s)));
    // Had a relative name been counted from the working folder, a created database would have been
    // left there. The folder must still be empty.
    QCOMPARE(QDir(workingFolder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// ---- "Закрыть"

void ConfiguratorTest::closeButton_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("byFrame");
    QTest::newRow("department with users") << u"Котельный"_s << true << false;
    QTest::newRow("department without users") << u"Турбинный"_s << false << false;
    // The frame's close command (or Alt+F4) takes the path of "Закрыть": the server goes on.
    QTest::newRow("frame, department with users") << u"Котельный"_s << true << true;
    QTest::newRow("frame, department without users") << u"Турбинный"_s << false << true;
}

void ConfiguratorTest::closeButton()
{
    QFETCH(QString, department);
    QFETCH(bool, hidden);
    QFETCH(bool, byFrame);
    openWindow();
    // The spy is attached before any command is given. In all four rows the signal must stay
    // silent: this way of closing either hides the window or keeps it open, but does not end it.
    QSignalSpy closed(m_window.get(), &ConfiguratorWindow::closed);
    m_window->show();
    selectDepartment(department);

    if (byFrame) {
        m_window->close();
    } else {
        child<QPushButton>(u"XPButton3"_s)->click();
    }

    QCOMPARE(m_window->isHidden(), hidden);
    QCOMPARE(closed.count(), 0);
    if (hidden) {
        QVERIFY(m_messages->messages.empty());
    } else {
        // Without a head's user the window stays open and asks for one to be created.
        QCOMPARE(texts(m_messages->messages), QStringList{u"Создайте пользователя\r"_s});
        QCOMPARE(m_messages->messages[0].caption, attention);
        QCOMPARE(m_messages->messages[0].icon, QMessageBox::NoIcon);
    }
}

void ConfiguratorTest::editSavedWhenWindowGoes_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Закрыть") << u"XPButton3"_s;
    QTest::newRow("Выход") << u"N2"_s;
}

// A name typed into a cell and not yet posted is not lost when the window hides or closes.
void ConfiguratorTest::editSavedWhenWindowGoes()
{
    QFETCH(QString, command);
    openWindow();
    m_window->show();
    selectDepartment(u"Котельный"_s);
    widgets::DataGrid* users = grid("wwDBGrid1");
    QLineEdit* editor = openEditor(users, 0, u"Пользователь"_s);
    QVERIFY(editor);
    editor->setFocus();
    // Moves the cursor to the end without selecting, so the typed letters are added to the name.
    // With the text still selected, typing would replace it.
    editor->end(false);
    support::typeText(editor, u"ович"_s);
    // The record is looked up by its number afterwards, because the name, the other obvious key,
    // is what the test changes.
    const QVariant number = users->workingCopy()->value(0, users->workingCopy()->requireField(u"НомерПП"_s));

    if (command == u"N2"_s)
        child<QAction>(command)->trigger();
    else
        child<QPushButton>(command)->click();

    QVERIFY(m_messages->messages.empty());
    QVERIFY(m_window->isHidden());
    // Browse means that the cell's text has reached the working copy and the row has been posted,
    // not merely that the window has gone.
    QCOMPARE(users->workingCopy()->state(), dataset::WorkingCopy::State::Browse);
    QCOMPARE(storedValue(u"Clients"_s, u"НомерПП"_s, number, u"Пользователь"_s).toString(), u"Ивановович"_s);
}

// ---- links

void ConfiguratorTest::metrologistsFollowUsers()
{
    openWindow();
    dataset::WorkingCopy& users = copy("wwDBGrid1");
    dataset::WorkingCopy& metrologists = copy("wwDBGrid3");
    selectDepartment(u"Котельный"_s);
    QCOMPARE(users.recordCount(), 3);
    QCOMPARE(metrologists.recordCount(), 1);
    QCOMPARE(metrologists.value(u"Пользователь"_s).toString(), u"Метролог1"_s);

    // Турбинный has a metrologist but no head's user: the list is tied to no department.
    selectDepartment(u"Турбинный"_s);
    QCOMPARE(users.recordCount(), 0);
    QCOMPARE(metrologists.recordCount(), 0);
    // With no head's user to take a department from, the new metrologist is saved with an empty
    // one, as the check below shows.
    metrologists.append();
    metrologists.setValue(u"Пользователь"_s, u"Метролог3"_s);
    metrologists.post();
    QVERIFY(storedValue(u"Clients1"_s, u"Пользователь"_s, u"Метролог3"_s, u"Предприятие"_s).toString().isEmpty());

    // A head's user added to a department ties its metrologist list to that department.
    users.append();
    users.setValue(u"Пользователь"_s, u"Новиков"_s);
    users.post();
    QCOMPARE(storedValue(u"Clients"_s, u"Пользователь"_s, u"Новиков"_s, u"Предприятие"_s).toString(), u"Турбинный"_s);
    // One row, not two: the metrologist saved above has no department, so only the one that init
    // registered for Турбинный belongs to the list that is now tied to it.
    QCOMPARE(metrologists.recordCount(), 1);
    QCOMPARE(metrologists.value(u"Пользователь"_s).toString(), u"Метролог2"_s);

    selectDepartment(u"Котельный"_s);
    QCOMPARE(metrologists.value(u"Пользователь"_s).toString(), u"Метролог1"_s);
}

// ---- passwords

void ConfiguratorTest::passwordColumnIsMasked()
{
    openWindow();
    m_window->show();
    selectDepartment(u"Котельный"_s);
    widgets::DataGrid* users = grid("wwDBGrid1");
    // Alternating colours would give neighbouring rows different backgrounds, and the pictures
    // compared below would differ for a reason that has nothing to do with the passwords.
    users->setAlternatingRowColors(false);
    const int column = users->columnOfField(u"Пароль"_s);
    // Three different stored values (two hashed, one plain) look the same, also to assistive
    // technology; the current row is marked, so it is compared with itself.
    QImage cells[3];
    for (int row = 0; row < 3; ++row) {
        users->setCurrentIndex(users->model()->index(row, 0));
        const QModelIndex cell = users->model()->index(row, column);
        cells[row] = users->viewport()->grab(users->visualRect(cell)).toImage();
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(users);
        QCOMPARE(table->tableInterface()->cellAt(row, column)->text(QAccessible::Name), u"********"_s);
    }
    QCOMPARE(cells[1], cells[2]);
    QCOMPARE(cells[0], cells[1]);
    // Row 1 holds the plain password. The hint that a cell can show for its content must stay
    // empty, or it would reveal what the mask hides.
    QVERIFY(users->cellHint(users->model()->index(1, column)).isEmpty());

    QLineEdit* editor = openEditor(users, 1, u"Пароль"_s);
    QVERIFY(editor);
    // The editor starts empty instead of with the stored value or the mask, so nothing is
    // disclosed and a typed password is not joined to old text.
    QVERIFY(editor->text().isEmpty());
}

void ConfiguratorTest::passwordsStoredHashed_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("field");   // the cell typed into, after any visited before it
    QTest::addColumn<QString>("typed");   // "\b" erases a character
    QTest::addColumn<bool>("kept");       // the stored value stays as it was
    QTest::addColumn<QString>("matches"); // else the password the new stored value matches

    QTest::newRow("typed password") << u"Иванов"_s << u"Пароль"_s << u"новый"_s << false << u"новый"_s;
    // Typing a character and erasing it counts as a change, unlike a mere visit: the old password
    // is replaced by the hash of an empty one, which is what the empty last column stands for.
    QTest::newRow("emptied password") << u"Иванов"_s << u"Пароль"_s << u"x\b"_s << false << QString();
    // Only the name is edited here, yet saving the row also turns the plain abc into its hash. In
    // the next row the value is hashed already and must come out unchanged rather than be hashed a
    // second time.
    QTest::newRow("plain value upgraded") << u"Петров"_s << u"Пользователь"_s << u"ич"_s << false << u"abc"_s;
    QTest::newRow("hashed value kept") << u"Сидоров"_s << u"Пользователь"_s << u"ич"_s << true << QString();
    // Passing through the password cell without typing is not emptying it.
    QTest::newRow("password cell only visited")
        << u"Иванов"_s << u"Пароль,Пользователь"_s << u"ич"_s << true << QString();
}

void ConfiguratorTest::passwordsStoredHashed()
{
    QFETCH(QString, user);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    QFETCH(QString, matches);
    openWindow();
    m_window->show();
    selectDepartment(u"Котельный"_s);
    widgets::DataGrid* users = grid("wwDBGrid1");
    dataset::WorkingCopy& clients = *users->workingCopy();
    int row = 0;
    while (row < clients.recordCount() &&
           clients.value(row, clients.requireField(u"Пользователь"_s)).toString() != user)
        ++row;
    QVERIFY(row < clients.recordCount());
    // The number identifies the record in the file before and after the edit, since some rows
    // change the name by which it was found.
    const QVariant number = clients.value(row, clients.requireField(u"НомерПП"_s));
    const QVariant before = storedValue(u"Clients"_s, u"НомерПП"_s, number, u"Пароль"_s);

    // The last cell in the list is the one typed into; those before it are only opened.
    // "Пароль,Пользователь" opens the password editor, leaves it untouched and types into the
    // name. A single field leaves nothing to visit first.
    const QStringList cells = field.split(u',');
    field = cells.back();
    for (const QString& cell : cells.first(cells.size() - 1))
        QVERIFY(openEditor(users, row, cell));
    QLineEdit* editor = openEditor(users, row, field);
    QVERIFY(editor);
    editor->setFocus();
    editor->end(false);
    // Characters are sent one at a time because "\b" stands for a press of Backspace, not for
    // text. For "x\b" the editor gets an x and then loses it.
    for (const QChar character : typed) {
        if (character == u'\b')
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            support::typeText(editor, QString(character));
    }
    QVERIFY(users->postCurrentRow());
    QVERIFY(m_messages->messages.empty());

    const QString storedPassword = storedValue(u"Clients"_s, u"НомерПП"_s, number, u"Пароль"_s).toString();
    // Whatever was edited, the saved value must be in hashed form. Where it was to be kept it must
    // equal the old string exactly; otherwise the expected password is matched against the new
    // hash.
    QVERIFY2(datamodel::isHashedForm(storedPassword), qPrintable(storedPassword));
    if (kept)
        QCOMPARE(QVariant(storedPassword), before);
    else
        QVERIFY(datamodel::passwordMatches(matches, storedPassword));
    // A name ends up as the old one with the typed letters added. The password field is left out,
    // as its stored form is not the text typed.
    if (field != u"Пароль"_s)
        QCOMPARE(storedValue(u"Clients"_s, u"НомерПП"_s, number, field).toString(), user + typed);
}

// ---- layouts and navigators

void ConfiguratorTest::gridLayouts_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("layoutFile");
    QTest::addColumn<int>("titleLines");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("checkbox");

    const QString departments = u"departments.json"_s;
    const QString head = u"head_users.json"_s;
    const QString metrologist = u"metrologist_users.json"_s;
    QTest::newRow("department code") << u"wwDBGrid2"_s << departments << 2 << 0 << u"Number"_s << 19
                                     << u"Код~подразделения"_s << QString() << false;
    QTest::newRow("department path") << u"wwDBGrid2"_s << departments << 2 << 2 << u"ПутьКБазеДанных"_s << 83
                                     << u"Путь к базе данных"_s << QString() << false;
    QTest::newRow("head's password") << u"wwDBGrid1"_s << head << 4 << 3 << u"Пароль"_s << 28 << u"Пароль"_s
                                     << QString() << false;
    QTest::newRow("head's first right") << u"wwDBGrid1"_s << head << 4 << 4 << u"УчетПриборов1"_s << 6 << u"допуск"_s
                                        << u"Учет приборов"_s << true;
    QTest::newRow("head's instrument change") << u"wwDBGrid1"_s << head << 4 << 9 << u"ПараметрыПриборов2"_s << 6
                                              << u"чтение~запись"_s << u"Параметры~приборов"_s << true;
    QTest::newRow("metrologist's user") << u"wwDBGrid3"_s << metrologist << 4 << 2 << u"Пользователь"_s << 18
                                        << u"Пользователь"_s << QString() << false;
    QTest::newRow("metrologist's plans") << u"wwDBGrid3"_s << metrologist << 4 << 10 << u"ПланГрафики1"_s << 6
                                         << u"допуск"_s << u"План графики"_s << true;
    QTest::newRow("metrologist's documents") << u"wwDBGrid3"_s << metrologist << 4 << 15 << u"НормативныеДокументы2"_s
                                             << 6 << u"чтение~запись"_s << u"Нормативные~документы"_s << true;
}

void ConfiguratorTest::gridLayouts()
{
    // This local string hides the member function grid, so the widget is fetched through child
    // below.
    QFETCH(QString, grid);
    QFETCH(QString, layoutFile);
    QFETCH(int, titleLines);
    QFETCH(int, column);
    QFETCH(QString, field);
    QFETCH(int, width);
    QFETCH(QString, title);
    QFETCH(QString, group);
    QFETCH(bool, checkbox);
    openWindow();
    // The layout is read again from the forms folder set at build time, and its order of fields is
    // compared with that of the grid on screen. One column is then checked against literal values,
    // which would also catch a change made in the layout file itself.
    const widgets::ColumnLayout file =
        widgets::ColumnLayout::load(QStringLiteral(KELMARIN_FORMS_DIR "/server/grids/") + layoutFile);
    const widgets::ColumnLayout& shown = child<widgets::DataGrid>(grid)->columnLayout();
    QCOMPARE(shown.fieldNames(), file.fieldNames());
    QCOMPARE(shown.titleLines, titleLines);
    const widgets::GridColumn& columnShown = shown.columns.at(column);
    QCOMPARE(columnShown.field, field);
    QCOMPARE(columnShown.width, width);
    QCOMPARE(columnShown.title, title);
    QCOMPARE(columnShown.group, group);
    QCOMPARE(columnShown.checkbox, checkbox);
    // Of the columns listed in the test data, only those showing a password may be masked.
    QCOMPARE(columnShown.masked, field == u"Пароль"_s);
}

void ConfiguratorTest::navigators()
{
    openWindow();
    using Button = widgets::DBNavigator::Button;
    auto* departments = child<widgets::DBNavigator>(u"wwDBNavigator2"_s);
    // A department cannot be removed row by row through its navigator. That is left to the delete
    // command, which looks after its users and its database file as well.
    QVERIFY(!departments->isButtonVisible(Button::Delete));
    for (const char* name : {"wwDBNavigator1", "wwDBNavigator3"}) {
        auto* users = child<widgets::DBNavigator>(QString::fromLatin1(name));
        for (Button button : widgets::DBNavigator::allButtons())
            QVERIFY(users->isButtonVisible(button));
        QCOMPARE(users->hint(Button::Delete), u"Удаление текущей записи"_s);
    }
    for (Button button : widgets::DBNavigator::withoutDelete())
        QVERIFY(departments->isButtonVisible(button));
    QCOMPARE(departments->hint(Button::Back10), u"Вернуться назад на 10 записей"_s);
    QCOMPARE(departments->hint(Button::Cancel), u"Отмена изменений, сделанных для текущей записи"_s);
    QCOMPARE(departments->hint(Button::GotoBookmark), u"Вернуться к помеченной записи"_s);
}

void ConfiguratorTest::windowTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Создать БД") << u"XPButton4"_s << u"Создать БД"_s << u"Создание базы данных"_s;
    QTest::newRow("Архив БД") << u"XPButton18"_s << u"Архив БД"_s << u"Создание архивной копии БД"_s;
    QTest::newRow("Восстановить БД") << u"XPButton43"_s << u"Восстановить БД"_s << u"Восстановление базы данных"_s;
    QTest::newRow("Удалить БД") << u"XPButton2"_s << u"Удалить БД"_s << u"Удаление базы данных без восстановления"_s;
    QTest::newRow("Справка") << u"XPButton6"_s << u"Справка"_s << u"Справка"_s;
    QTest::newRow("Закрыть") << u"XPButton3"_s << u"Закрыть"_s << u"Закрыть окно"_s;
    QTest::newRow("head's label") << u"headUserLabel"_s << u"Велмора"_s << QString();
    QTest::newRow("metrologist's label") << u"metrologistLabel"_s << u"Стенвика"_s << QString();
    QTest::newRow("Файл") << u"fileMenu"_s << u"Файл"_s << QString();
    QTest::newRow("Выход") << u"N2"_s << u"Выход"_s << QString();
    QTest::newRow("Допуск") << u"accessMenu"_s << u"Допуск"_s << QString();
    QTest::newRow("Смена пароля") << u"MenuItem1"_s << u"Смена пароля"_s << QString();
}

void ConfiguratorTest::windowTexts()
{
    QFETCH(QString, object);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    openWindow();
    QCOMPARE(m_window->windowTitle(), u"Конфигуратор баз данных"_s);
    // The frame has no caption buttons: the window is closed and hidden by its own commands.
    for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                  Qt::WindowSystemMenuHint})
        QVERIFY(!m_window->windowFlags().testFlag(button));
    // The object's kind is not in the data, so the types are tried in turn, ending with QAction;
    // in that last branch child ends the run if the name is unknown. The hint is checked for
    // buttons only, and the other rows leave it empty.
    if (auto* button = m_window->findChild<QPushButton*>(object)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->toolTip(), hint);
    } else if (auto* label = m_window->findChild<QLabel*>(object)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->font().bold());
    } else if (auto* menu = m_window->findChild<QMenu*>(object)) {
        QCOMPARE(menu->title(), text);
        // Finding the menu by name is not enough, as it could exist without being reachable; it
        // must hang on the menu bar.
        QVERIFY(m_window->menuBar()->actions().contains(menu->menuAction()));
    } else {
        QCOMPARE(child<QAction>(object)->text(), text);
    }
}

// ---- failures

void ConfiguratorTest::departmentSaveDatabaseError_data()
{
    QTest::addColumn<QString>("savedBy");
    QTest::newRow("navigator") << u"navigator"_s;
    QTest::newRow("grid") << u"grid"_s;
    QTest::newRow("create command") << u"command"_s;
}

void ConfiguratorTest::departmentSaveDatabaseError()
{
    QFETCH(QString, savedBy);
    {
        // The file refuses every change to Pred, as a damaged or locked file would.
        engine::Database database = engine::Database::open(configurationFile());
        // The trigger is stored in the file, so it also acts on the window's own connection. It
        // stops updates only: the table can still be read, and the window opens as usual. The
        // surrounding block ends this handle before that.
        QCOMPARE(
            sqlite3_exec(database.handle(),
                         "CREATE TRIGGER refuse_pred BEFORE UPDATE ON Pred BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    openWindow();
    m_window->show();
    selectDepartment(u"Химический"_s);
    dataset::WorkingCopy& pred = copy("wwDBGrid2");
    // The command takes the chosen path into the row and then fails to save it. No notice of a
    // created database may appear, and the path has to stay in the open edit, as the checks below
    // expect.
    if (savedBy == u"command"_s) {
        m_dialogs->answers = {path(u"chem"_s)};
        child<QPushButton>(u"XPButton4"_s)->click();
    } else {
        pred.setValue(u"Предприятие"_s, u"Химический цех"_s);
        if (savedBy == u"navigator"_s)
            child<QToolButton>(u"wwDBNavigator2_post"_s)->click();
        else
            QVERIFY(!grid("wwDBGrid2")->postCurrentRow());
    }

    QCOMPARE(texts(m_messages->messages), QStringList{u"Ошибка сохранения базы данных"_s});
    QCOMPARE(m_messages->messages[0].caption, attention);
    QCOMPARE(m_messages->messages[0].icon, QMessageBox::Warning);
    QCOMPARE(pred.state(), State::Edit);
    if (savedBy == u"command"_s)
        QCOMPARE(pred.value(u"ПутьКБазеДанных"_s).toString(), path(u"chem.adb"_s));
    else
        QCOMPARE(pred.value(u"Предприятие"_s).toString(), u"Химический цех"_s);
    // None of the three ways of saving changes the path in the file, which is still empty as init
    // left it.
    QVERIFY(storedValue(u"Pred"_s, u"Number"_s, 3, u"ПутьКБазеДанных"_s).toString().isEmpty());
}

// A value the column refuses is not a database error: it is shown with its own text.
void ConfiguratorTest::departmentValueRefused()
{
    openWindow();
    m_window->show();
    selectDepartment(u"Химический"_s);
    widgets::DataGrid* departments = grid("wwDBGrid2");
    QLineEdit* editor = openEditor(departments, departments->workingCopy()->currentRow(), u"Number"_s);
    QVERIFY(editor);
    // Letters go into the department's code, a numeric column. The value is refused with a message
    // that names the field, under the critical icon, whereas a failing database gives a warning.
    support::typeText(editor, u"код"_s);
    QVERIFY(!departments->postCurrentRow());

    QCOMPARE(m_messages->messages.size(), size_t(1));
    const Message& message = m_messages->messages[0];
    QVERIFY2(message.text.contains(u"Number"_s), qPrintable(message.text));
    QCOMPARE(message.icon, QMessageBox::Critical);
    QCOMPARE(departments->workingCopy()->state(), State::Edit);
    // Looked up by name, because the code is the value in doubt. It is still the 3 that init
    // stored, read back as a 64-bit integer.
    QCOMPARE(storedValue(u"Pred"_s, u"Предприятие"_s, u"Химический"_s, u"Number"_s), QVariant(qint64(3)));
}

void ConfiguratorTest::missingDatabaseAtCreation_data()
{
    QTest::addColumn<QString>("missing");
    QTest::newRow("configuration") << u"Start.adb"_s;
    QTest::newRow("template") << u"Шаблон.adb"_s;
}

void ConfiguratorTest::missingDatabaseAtCreation()
{
    QFETCH(QString, missing);
    QVERIFY(QFile::remove(path(missing)));
    openWindow();
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(m_messages->messages[0].text.contains(missing), qPrintable(m_messages->messages[0].text));
    // Either missing file leaves the three tables closed and their grids empty, so a missing
    // template has the same effect on the grids as a missing configuration.
    for (const char* name : {"wwDBGrid2", "wwDBGrid1", "wwDBGrid3"}) {
        QVERIFY(!copy(name).isOpen());
        QCOMPARE(grid(name)->model()->rowCount(), 0);
    }
    // The configuration database itself does open when only the template is absent, although its
    // tables are not shown.
    QCOMPARE(m_window->configuration().isOpen(), missing != u"Start.adb"_s);
    m_window->show();
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->windowTitle(), u"Конфигуратор баз данных"_s);
    // The server can still be ended through its window.
    QSignalSpy closed(m_window.get(), &ConfiguratorWindow::closed);
    child<QAction>(u"N2"_s)->trigger();
    QCOMPARE(closed.count(), 1);
    // Still only the message from the start: ending the program over closed tables must neither
    // complain nor ask for a user to be created.
    QCOMPARE(m_messages->messages.size(), size_t(1));
}

// Clients, then Pred, then Clients1: a table that cannot be opened leaves those after it closed.
void ConfiguratorTest::tablesOpenInOrder()
{
    {
        engine::Database database = engine::Database::open(configurationFile());
        // Pred is the second of the three tables, so removing it shows both sides: Clients, behind
        // wwDBGrid1, is already open, while Clients1, behind wwDBGrid3, is not tried any more. The
        // database stays open throughout.
        QCOMPARE(sqlite3_exec(database.handle(), "DROP TABLE Pred;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    openWindow();
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(m_messages->messages[0].text.contains(u"Pred"_s), qPrintable(m_messages->messages[0].text));
    QVERIFY(copy("wwDBGrid1").isOpen());
    QVERIFY(!copy("wwDBGrid2").isOpen());
    QVERIFY(!copy("wwDBGrid3").isOpen());
    QVERIFY(m_window->configuration().isOpen());
}

void ConfiguratorTest::commandsAndClosing()
{
    openWindow();
    struct Command
    {
        const char* object;
        void (ConfiguratorWindow::*signal)();
    };
    // Backup and restore can each be reached from a button and from a menu item, so they are
    // listed twice; the password change has a menu item only.
    const Command commands[] = {
        {"XPButton18", &ConfiguratorWindow::backupRequested},        {"N9", &ConfiguratorWindow::backupRequested},
        {"XPButton43", &ConfiguratorWindow::restoreRequested},       {"N10", &ConfiguratorWindow::restoreRequested},
        {"MenuItem1", &ConfiguratorWindow::changePasswordRequested},
    };
    for (const Command& command : commands) {
        // A new spy for each command, so a count of one belongs to that command alone even when
        // two commands share a signal.
        QSignalSpy spy(m_window.get(), command.signal);
        const QString name = QString::fromLatin1(command.object);
        if (auto* button = m_window->findChild<QPushButton*>(name))
            button->click();
        else
            child<QAction>(name)->trigger();
        QCOMPARE(spy.count(), 1);
    }
    auto* systemMenu = child<QMenu>(u"bsSkinPopupMenu2"_s);
    QStringList items;
    for (QAction* action : systemMenu->actions()) {
        items << action->text();
        QVERIFY(!action->icon().isNull());
    }
    // Checks the texts and their order at once; the loop above has already made sure that each
    // item has an icon.
    QCOMPARE(items,
             (QStringList{u"Создать базу данных"_s, u"Создать архив базы данных"_s, u"Восстановить базу данных"_s,
                          u"Удалить базу данных"_s, u"Закрыть окно конфигуратора"_s}));

    m_window->show();
    QSignalSpy closed(m_window.get(), &ConfiguratorWindow::closed);
    // The guard captures the variable by reference, so the later change to true takes effect
    // without installing it again. While it is false the command leaves the window visible and
    // closed is not emitted.
    bool allow = false;
    m_window->setCloseGuard([&allow] { return allow; });
    child<QAction>(u"N12"_s)->trigger();
    QVERIFY(m_window->isVisible());
    QCOMPARE(closed.count(), 0);
    allow = true;
    child<QAction>(u"N2"_s)->trigger();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(closed.count(), 1);
    QVERIFY(m_messages->messages.empty());
}

// Supplies main, with the QApplication that widgets need, and runs the private slots of the class.
// The moc output is included below because the class with Q_OBJECT is declared in a source file,
// not in a header.
QTEST_MAIN(ConfiguratorTest)
#include "tst_configuratorwindow.moc"
