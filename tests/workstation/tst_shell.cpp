#include "tests/server/serversupport.h"
#include "tests/support/testlocation.h"
#include "tests/workstation/kelmarinsandbox.h"

#include "data-model/password.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/engine/table.h"
#include "platform/widgets/controls/sizepanel.h"
#include "platform/widgets/dialogs/lookupdialogbox.h"
#include "platform/widgets/grid/datagrid.h"
#include "workstation/app/workstation.h"
#include "workstation/gui/instruments/instrumentpage.h"
#include "workstation/gui/mainwindow.h"
#include "workstation/gui/pagekit/conflictwindow.h"
#include "workstation/gui/passworddialog.h"
#include "workstation/gui/private/pagecommands.h"
#include "workstation/gui/references/referencepage.h"
#include "workstation/gui/registers/registerpage.h"
#include "workstation/gui/registers/registertabs.h"
#include "workstation/gui/signinwindow.h"
#include "workstation/instruments/instrumentlists.h"
#include "workstation/references/referencelists.h"
#include "workstation/session/session.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using sandbox::allRights;

namespace {

// Null is a default-constructed QVariant, so a right can be left without a value as well as set to
// No. The expectations below treat both as a refusal.
const QVariant Yes(true), No(false), Null;

// Searches all descendants and ends the whole run when nothing fits, so callers use the pointer
// without a null check. The window passed in matters: XPButton1 exists in the sign-in window, in
// the password dialog and on the register page. With T = QWidget a widget of any class with that
// name is accepted.
template <typename T> T* child(QWidget* window, const QString& name)
{
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

// Keeps the recorded order, so one comparison with a string list checks the number, the order and
// the wording of the messages together.
QStringList texts(const std::vector<widgets::Message>& messages)
{
    QStringList list;
    for (const widgets::Message& m : messages)
        list << m.text;
    return list;
}

} // namespace

// The workstation's shell end to end: the real Kelmarin process started by the broker, the
// windows driven through their object names.
class ShellTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<sandbox::KelmarinSandbox> m_box;
    // The three members are declared in the order they are built. Should they be destroyed without
    // cleanup(), C++ still releases the workstation first and the sandbox last.
    std::unique_ptr<support::RecordedMessages> m_recorded;
    std::unique_ptr<app::Workstation> m_workstation;

    std::vector<widgets::Message>& messages() { return m_recorded->messages(); }
    gui::SignInWindow& signIn() { return m_workstation->signInWindow(); }
    gui::MainWindow& mainWindow() { return m_workstation->mainWindow(); }
    widgets::LookupDialogBox* departmentBox()
    {
        return child<widgets::LookupDialogBox>(&signIn(), u"wwDBLookupComboDlg2"_s);
    }
    widgets::LookupDialogBox* userBox() { return child<widgets::LookupDialogBox>(&signIn(), u"wwDBLookupComboDlg1"_s); }
    QAction* action(const char16_t* name) { return child<QAction>(&mainWindow(), QString::fromUtf16(name)); }
    QWidget* page(const char16_t* name) { return child<QWidget>(&mainWindow(), QString::fromUtf16(name)); }
    QWidget* currentPage() { return child<QStackedWidget>(&mainWindow(), u"pgcWorkArea"_s)->currentWidget(); }

    // Cех 1 with a database of three rows a register, Цех 2 whose file is missing, a department
    // without users; the users' rights as the rights test needs them.
    void startWorkstation()
    {
        m_box = std::make_unique<sandbox::KelmarinSandbox>();
        m_box->writeDepartmentDatabase(u"cex1.adb"_s, 3);
        const QList<QVariant> viewOnly = {Yes, No, Yes, No, Yes, No, Yes, No};
        const QList<QVariant> registersOnly = {Null, Null, Null, Null, Yes, Yes, Null, Null};
        const QList<QVariant> instrumentsEditor = {Yes, No, Yes, Yes, Yes, No, Yes, No};
        m_box->writeConfiguration(
            {{u"Цех 1"_s, u"cex1.adb"_s}, {u"Цех 2"_s, u"missing.adb"_s}, {u"Без пользователей"_s, {}}},
            {{u"Цех 1"_s, u"Иванов"_s, datamodel::hashPassword(u"пароль"_s), allRights(Yes)},
             {u"Цех 1"_s, u"Пустой"_s, u"plain"_s, allRights(Null)},
             {u"Цех 1"_s, u"Читатель"_s, QString(), viewOnly},
             {u"Цех 1"_s, u"Учетчик"_s, QString(), registersOnly},
             {u"Цех 1"_s, u"Приборист"_s, QString(), instrumentsEditor},
             {u"Цех 2"_s, u"Петров"_s, QString(), allRights(Yes)}});
        m_recorded = std::make_unique<support::RecordedMessages>();
        m_workstation = std::make_unique<app::Workstation>(m_box->filePath(u"Orvanta.ini"_s));
        QCOMPARE(m_workstation->start(), QString());
        signIn().show();
    }

    // Looks in the session's current user list, which changes with the chosen department, so a
    // department has to be chosen first. The result is the row number that userBox()->choose()
    // takes, or -1 for a name not in the list; one test uses -1 as proof that the former
    // department's users are gone.
    int userRow(const QString& name)
    {
        const dataset::WorkingCopy& users = m_workstation->session().lists().users();
        for (int row = 0; row < users.recordCount(); ++row)
            if (users.value(row, users.requireField(u"Пользователь"_s)).toString() == name)
                return row;
        return -1;
    }

    // Works on the list of the department chosen last. An unknown name fails the check before -1
    // can reach choose().
    void chooseUser(const QString& name)
    {
        const int row = userRow(name);
        QVERIFY(row >= 0);
        userBox()->choose(row);
    }

    // Through the password dialog, which runs modally: typed from a timer.
    void signInWith(const QStringList& attempts)
    {
        gui::PasswordDialog& dialog = m_workstation->passwordDialog();
        QTimer::singleShot(0, this, [&dialog, attempts] {
            // Every sign-in starts from an empty field, the one after a change of user too.
            QCOMPARE(dialog.findChild<QLineEdit*>(u"Edit1"_s)->text(), QString());
            for (const QString& password : attempts) {
                auto* edit = dialog.findChild<QLineEdit*>(u"Edit1"_s);
                edit->clear();
                support::typeText(edit, password);
                QTest::mouseClick(dialog.findChild<QPushButton*>(u"XPButton1"_s), Qt::LeftButton);
            }
            if (dialog.isVisible()) // the last attempt failed: leave through "Закрыть"
                QTest::mouseClick(dialog.findChild<QPushButton*>(u"XPButton2"_s), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(&signIn(), u"XPButton1"_s), Qt::LeftButton);
    }

    // Department, user and password have to come in this order, because choosing the department
    // fills the list that chooseUser() searches. Messages raised on the way stay in the recorder:
    // Цех 2 leaves one about its missing database, so callers clear the record before counting
    // their own.
    void signInAs(const QString& department, const QString& user, const QString& password)
    {
        const auto& departments = m_workstation->session().lists().departments();
        for (int row = 0; row < departments.recordCount(); ++row)
            if (departments.value(row, 0).toString() == department)
                departmentBox()->choose(row);
        chooseUser(user);
        signInWith({password});
        QVERIFY(mainWindow().isVisible());
    }

    static QString passwordOf(const QString& user)
    {
        return user == u"Иванов"_s ? u"пароль"_s : user == u"Пустой"_s ? u"plain"_s : QString();
    }

    // Signed in as previous, with every frame page he may open made, then "Сменить
    // пользователя" answered "Нет": the next user signs in to the same window.
    void signInAfter(const QString& previous, const QString& user)
    {
        if (!previous.isEmpty()) {
            signInAs(u"Цех 1"_s, previous, passwordOf(previous));
            for (const char16_t* name : {u"actButtons", u"actPribors", u"actDatabase"})
                if (action(name)->isEnabled())
                    action(name)->trigger();
            m_recorded->service().answers = {QMessageBox::No};
            action(u"actSwitchUser")->trigger();
            QVERIFY(signIn().isVisible());
        }
        signInAs(u"Цех 1"_s, user, passwordOf(user));
    }

    // Leaves the conflict window once it shows. The store before it runs aside with the
    // window's events turning, so the loop's first turn may come before the window does.
    std::unique_ptr<QTimer> leaveConflictWindow(bool& shown)
    {
        auto timer = std::make_unique<QTimer>();
        QTimer* asking = timer.get();
        connect(asking, &QTimer::timeout, this, [asking, &shown] {
            auto* window = qobject_cast<pagekit::ConflictWindow*>(QApplication::activeModalWidget());
            if (!window)
                return;
            asking->stop();
            shown = true;
            window->reject();
        });
        asking->start(10);
        return timer;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_SERVER();
        QLocale::setDefault(QLocale(QLocale::English)); // a machine without a Russian locale
    }
    void cleanup()
    {
        m_workstation.reset();
        m_recorded.reset();
        m_box.reset(); // waits for the server to leave
    }

    void signInRefusesWithoutChoiceAndWrongPassword()
    {
        startWorkstation();
        QCOMPARE(signIn().windowTitle(), u"ВХОД В ПРОГРАММУ"_s);
        QCOMPARE(signIn().size(), QSize(307, 168));
        // The program's own icon on its windows.
        QVERIFY(!signIn().windowIcon().pixmap(32).isNull());
        QCOMPARE(mainWindow().windowIcon().cacheKey(), signIn().windowIcon().cacheKey());
        QCOMPARE(child<QLabel>(&mainWindow(), u"XPLabel1"_s)->text(), u"База данных не загружена   -->"_s);
        // The clock speaks the program's language.
        QCOMPARE(child<QLabel>(&mainWindow(), u"clock"_s)->text(),
                 QLocale(QLocale::Russian).toString(QDate::currentDate(), QLocale::LongFormat));
        auto* open = child<QPushButton>(&signIn(), u"XPButton1"_s);
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(messages().size(), std::size_t(1));
        QCOMPARE(messages()[0].caption, u"Внимание"_s);
        QCOMPARE(messages()[0].icon, QMessageBox::Warning);
        QCOMPARE(messages()[0].text, u"Выберите подразделение"_s);

        // The list dialog from the keyboard: it opens on the first department, Enter takes it.
        QTimer::singleShot(0, this, [] {
            auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), u"Выбор подразделения"_s);
            QVERIFY(list->height() <= 209);
            auto* table = list->findChild<QTableWidget*>();
            QCOMPARE(table->horizontalHeaderItem(0)->text(), u"Предприятие"_s);
            QCOMPARE(table->rowCount(), 3);
            list->accept();
        });
        departmentBox()->setFocus();
        QTest::keyClick(departmentBox(), Qt::Key_F4);
        QCOMPARE(departmentBox()->text(), u"Цех 1"_s);
        QCOMPARE(child<QLabel>(&mainWindow(), u"XPLabel1"_s)->text(), u"Цех 1"_s);
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(messages().back().text, u"Выберите пользователя"_s);

        chooseUser(u"Иванов"_s);
        messages().clear();
        // Wrong twice (another case, a trailing blank), then right: no limit on tries.
        signInWith({u"Пароль"_s, u"пароль "_s, u"пароль"_s});
        QCOMPARE(texts(messages()), QStringList(2, u"Забыли пароль? Повторите ввод пароля или закройте программу."_s));
        QCOMPARE(messages()[0].caption, u"Велмора"_s);
        QCOMPARE(messages()[0].icon, QMessageBox::NoIcon);
        QVERIFY(!m_workstation->passwordDialog().isVisible());
        QVERIFY(mainWindow().isVisible());
        QCOMPARE(mainWindow().windowTitle(), u"Велмора"_s);
        QTRY_VERIFY(!signIn().isVisible());
        // Work starts in the first register's grid.
        auto* firstGrid = child<widgets::DataGrid>(page(u"tabWelcome"), u"wwDBGrid1"_s);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() == firstGrid || firstGrid->isAncestorOf(QApplication::focusWidget())));

        // A page's result notice carries the title the program set at its start.
        messages().clear();
        m_recorded->service().answers = {QMessageBox::Yes};
        QTest::mouseClick(child<QToolButton>(page(u"tabWelcome"), u"XPButton48"_s), Qt::LeftButton);
        QCOMPARE(texts(messages()).last(), u"Выделите записи которые хотите удалить.(Shift + левая клавиша мышки)"_s);
        QCOMPARE(messages().back().caption, u"Велмора"_s);
        // Not through Qt's display name, which the platforms add to the title of every window.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    }

    // A change of department does two things, opening its database and replacing the user list.
    // The second must happen even when the first fails.
    void departmentChangeMovesUsersAndOpensItsDatabase()
    {
        startWorkstation();
        departmentBox()->choose(0);
        QVERIFY(messages().empty());
        QVERIFY(m_workstation->session().department().isOpen());
        // A user is chosen here so that the later check for an empty user box proves that the
        // change of department cleared it.
        chooseUser(u"Пустой"_s);
        // The other department's file is missing: told, and the user list still moves.
        departmentBox()->choose(1);
        QCOMPARE(texts(messages()), QStringList{u"Нет связи с базой данных"_s});
        QCOMPARE(child<QLabel>(&mainWindow(), u"XPLabel1"_s)->text(), u"Цех 2"_s);
        QVERIFY(userBox()->isEmpty());
        // Петров is the only user of Цех 2 and therefore sits in row 0.
        QCOMPARE(userRow(u"Петров"_s), 0);
        QCOMPARE(userRow(u"Пустой"_s), -1);
        // Sign-in still goes on without a database.
        chooseUser(u"Петров"_s);
        signInWith({QString()});
        QVERIFY(mainWindow().isVisible());

        // Back on the first department: its renumbering is in the file.
        departmentBox()->choose(0);
        // A second, separate opening of the file: it shows what has been stored, not what the
        // session holds in memory.
        engine::Database reader = engine::Database::open(m_box->location(u"cex1.adb"_s));
        engine::Table asutp(reader, u"ASUTP"_s);
        QList<qint64> numbers;
        for (const auto& row : asutp.rows())
            numbers << row[std::size_t(asutp.requireField(u"НомерПП"_s))].toLongLong();
        // Three rows were written, so the numbers must run from 1 to 3 without a gap, in the order
        // the table returns its rows.
        QCOMPARE(numbers, (QList<qint64>{1, 2, 3}));
    }

    // Having no file configured is reported in the same words as a missing file, and the empty
    // user list then stops the sign-in at its second check.
    void departmentWithoutUsers()
    {
        startWorkstation();
        departmentBox()->choose(2);
        QCOMPARE(texts(messages()), QStringList{u"Нет связи с базой данных"_s}); // it names no file
        QCOMPARE(m_workstation->session().lists().users().recordCount(), 0);
        // No timer is queued for this click. Without a user the password dialog must not open, as
        // nothing would be there to close it.
        QTest::mouseClick(child<QPushButton>(&signIn(), u"XPButton1"_s), Qt::LeftButton);
        QCOMPARE(messages().back().text, u"Выберите пользователя"_s);
    }

    // The server fails while it lists a department's users: the sign-in window says why, and
    // "Открыть БД" says it again rather than asking for a user the list could not offer.
    void userListFailureIsTold()
    {
        startWorkstation();
        departmentBox()->choose(1); // the users of Цех 1 are then fetched anew
        messages().clear();
        engine::Database::open(m_box->filePath(u"server/Data/Start.adb"_s)).dropTable(u"Clients"_s);
        departmentBox()->choose(0);
        QCOMPARE(messages().size(), std::size_t(1));
        const widgets::Message told = messages().front();
        QCOMPARE(told.caption, u"Внимание"_s);
        QVERIFY2(told.text.startsWith(u"Список пользователей подразделения «Цех 1» не получен"_s),
                 qPrintable(told.text));
        QVERIFY2(told.text.contains(u"Clients"_s), qPrintable(told.text)); // the server's own reason
        QVERIFY(userBox()->isEmpty());
        messages().clear();
        QTest::mouseClick(child<QPushButton>(&signIn(), u"XPButton1"_s), Qt::LeftButton);
        QCOMPARE(texts(messages()), QStringList{told.text});
    }

    void rightsGovernPagesAndCommands_data()
    {
        QTest::addColumn<QString>("previous"); // signed in before, then "Сменить пользователя"
        QTest::addColumn<QString>("user");
        QTest::addColumn<QList<bool>>("enabled"); // registers, references, instruments, reports, explorer
        QTest::addColumn<bool>("registersEditable");
        QTest::addColumn<bool>("reportsEditable");
        const QList<bool> all{true, true, true, true, true};
        const QList<bool> none{false, false, false, false, true};
        const QList<bool> registers{true, false, false, false, true};
        QTest::newRow("every right") << QString() << u"Иванов"_s << all << true << true;
        QTest::newRow("all null") << QString() << u"Пустой"_s << none << false << false;
        QTest::newRow("view without edit") << QString() << u"Читатель"_s << all << false << false;
        QTest::newRow("registers only") << QString() << u"Учетчик"_s << registers << true << false;
        QTest::newRow("all null after every right") << u"Иванов"_s << u"Пустой"_s << none << false << false;
        QTest::newRow("view without edit after every right") << u"Иванов"_s << u"Читатель"_s << all << false << false;
        QTest::newRow("registers only after every right") << u"Иванов"_s << u"Учетчик"_s << registers << true << false;
        QTest::newRow("every right after all null") << u"Пустой"_s << u"Иванов"_s << all << true << true;
    }
    void rightsGovernPagesAndCommands()
    {
        QFETCH(QString, previous);
        QFETCH(QString, user);
        QFETCH(QList<bool>, enabled);
        QFETCH(bool, registersEditable);
        QFETCH(bool, reportsEditable);
        startWorkstation();
        signInAfter(previous, user);
        const struct
        {
            const char16_t* action;
            const char16_t* page;
        } commands[] = {{u"actWelcome", u"tabWelcome"},
                        {u"actButtons", u"tabButtons"},
                        {u"actPribors", u"tabTabs"},
                        {u"actDatabase", u"tabDatabase"},
                        {u"actShell", u"tabShell"}};
        for (int i = 0; i < 5; ++i) {
            const QString what = QString::fromUtf16(commands[i].action);
            QVERIFY2(action(commands[i].action)->isEnabled() == enabled[i], qPrintable(what));
            QVERIFY2(page(commands[i].page)->isEnabled() == enabled[i], qPrintable(what));
            // The group bar's entry and the toolbar's button follow the command.
            QCOMPARE(child<QToolButton>(&mainWindow(), what + u"Entry"_s)->isEnabled(), enabled[i]);
        }
        // The schedule goes with the instrument page; its count stands in the status bar.
        QCOMPARE(action(u"actSchedule")->isEnabled(), enabled[2]);
        auto* duePane = child<QToolButton>(&mainWindow(), u"duePane"_s);
        QVERIFY(duePane->isVisibleTo(&mainWindow()));
        QVERIFY2(duePane->text().startsWith(u"Поверка: просрочено "_s), qPrintable(duePane->text()));
        QCOMPARE(duePane->isEnabled(), enabled[2]);
        // Without its right the register page stays the page at start, shown but disabled.
        QCOMPARE(currentPage(), page(u"tabWelcome"));
        // The register edit right: grids and editing buttons of all eight pages; filtering stays.
        QWidget* registers = page(u"tabWelcome");
        for (int n = 1; n <= 8; ++n) {
            QCOMPARE(child<widgets::DataGrid>(registers, u"wwDBGrid%1"_s.arg(n))->isReadOnly(), !registersEditable);
            QCOMPARE(child<QToolButton>(registers, u"XPButton%1"_s.arg(35 + 7 * n))->isEnabledTo(registers),
                     registersEditable);
            QCOMPARE(child<QToolButton>(registers, u"XPButton%1"_s.arg(97 + n))->isEnabledTo(registers),
                     registersEditable);
            QVERIFY(child<QToolButton>(registers, u"btnFilter%1"_s.arg(n))->isEnabledTo(registers));
            // Import is an edit; export is not.
            QCOMPARE(child<QToolButton>(registers, u"XPButton%1"_s.arg(2 * n - 1))->isEnabledTo(registers),
                     registersEditable);
            QVERIFY(child<QToolButton>(registers, u"btnExport%1"_s.arg(n))->isEnabledTo(registers));
        }
        // And the stream entry panel's Fill and Duplicate on each of its pages with inputs.
        auto* notes = child<QWidget>(&mainWindow(), u"pnlNotes"_s);
        for (const char16_t* name : {u"XPButton2", u"XPButton4", u"XPButton6", u"XPButton8", u"XPButton10",
                                     u"XPButton12", u"XPButton14", u"XPButton110", u"XPButton16", u"XPButton106",
                                     u"XPButton107", u"XPButton111", u"XPButton108", u"XPButton109"}) {
            QCOMPARE(child<QAbstractButton>(notes, QString::fromUtf16(name))->isEnabledTo(notes), registersEditable);
        }
        // The report edit right: the eight edit buttons and the report generator; every report
        // can be previewed with the page.
        if (!enabled[3])
            return;
        action(u"actDatabase")->trigger();
        QWidget* reports = child<QWidget>(page(u"tabDatabase"), u"TFmeReservations"_s);
        for (int n = 1; n <= 8; ++n) {
            QCOMPARE(child<QToolButton>(reports, u"btnEditReport%1"_s.arg(n))->isEnabled(), reportsEditable);
            QVERIFY(child<QWidget>(reports, u"lblReport%1"_s.arg(n))->isEnabled());
        }
        QCOMPARE(child<QWidget>(reports, u"lblReport9"_s)->isEnabled(), reportsEditable);
    }

    // The reference and instrument pages: each frame made once on its command's first run, and
    // its edit right applied at every run (navigators and grids of the lists; the instrument
    // grids and their seven buttons, import and the count staying).
    void framePagesTakeTheirEditRights_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("editable");
        QTest::newRow("every right") << QString() << u"Иванов"_s << true;
        QTest::newRow("view without edit") << QString() << u"Читатель"_s << false;
        QTest::newRow("view without edit after every right") << u"Иванов"_s << u"Читатель"_s << false;
        QTest::newRow("every right after view without edit") << u"Читатель"_s << u"Иванов"_s << true;
    }
    void framePagesTakeTheirEditRights()
    {
        QFETCH(QString, previous);
        QFETCH(QString, user);
        QFETCH(bool, editable);
        startWorkstation();
        signInAfter(previous, user);
        messages().clear();
        for (int run = 0; run < 2; ++run) {
            action(u"actButtons")->trigger();
            QCOMPARE(currentPage(), page(u"tabButtons"));
            QCOMPARE(page(u"tabButtons")->findChildren<QWidget*>(u"TFmeButtons"_s).size(), 1);
            QCOMPARE(child<widgets::DataGrid>(page(u"tabButtons"), u"grdParametr"_s)->isReadOnly(), !editable);
            QCOMPARE(child<QWidget>(page(u"tabButtons"), u"navParametr"_s)->isHidden(), !editable);
            QVERIFY(child<widgets::DataGrid>(page(u"tabButtons"), u"grdParametr"_s)->workingCopy()->isOpen());

            action(u"actPribors")->trigger();
            QWidget* instruments = page(u"tabTabs");
            QCOMPARE(currentPage(), instruments);
            QCOMPARE(instruments->findChildren<QWidget*>(u"TFmeTabs"_s).size(), 1);
            QCOMPARE(child<widgets::DataGrid>(instruments, u"grdInstruments"_s)->isReadOnly(), !editable);
            QCOMPARE(child<widgets::DataGrid>(instruments, u"grdModels"_s)->isReadOnly(), !editable);
            QCOMPARE(child<QToolButton>(instruments, u"tlbSave"_s)->isEnabled(), editable);
            QVERIFY(child<QToolButton>(instruments, u"tlbImport"_s)->isEnabled());
            QVERIFY(child<QToolButton>(instruments, u"tlbModelCount"_s)->isEnabled());
        }
        QVERIFY2(messages().empty(), qPrintable(texts(messages()).join(u" | "_s)));
    }

    void pageCommandsWithoutDatabase()
    {
        startWorkstation();
        signInAs(u"Цех 2"_s, u"Петров"_s, QString());
        messages().clear();
        auto* notes = mainWindow().findChild<widgets::SizePanel*>(u"pnlNotes"_s);
        for (const char16_t* name : {u"actButtons", u"actPribors", u"actDatabase"}) {
            action(name)->trigger();
            QCOMPARE(texts(messages()),
                     (QStringList{u"Нет связи с базой данных"_s, u"Создайте или откройте базу данных"_s}));
            QCOMPARE(messages()[1].caption, u"Внимание"_s);
            messages().clear();
            QCOMPARE(currentPage(), page(u"tabWelcome"));
            // One tick, on the page still shown: the refused command's action, entry and
            // button are not left pressed.
            QVERIFY(action(u"actWelcome")->isChecked());
            QVERIFY(!action(name)->isChecked());
            QVERIFY(!child<QToolButton>(&mainWindow(), QString::fromUtf16(name) + u"Entry"_s)->isChecked());
        }
        QVERIFY(!notes->isVisible());
        // The explorer needs no database; its frame comes on the first run, once.
        QVERIFY(!mainWindow().findChild<QWidget*>(u"TFmeShell"_s));
        action(u"actShell")->trigger();
        QWidget* explorer = child<QWidget>(page(u"tabShell"), u"TFmeShell"_s);
        action(u"actShell")->trigger();
        QCOMPARE(page(u"tabShell")->findChildren<QWidget*>(u"TFmeShell"_s), QList<QWidget*>{explorer});
        QVERIFY(messages().empty());
        QCOMPARE(currentPage(), page(u"tabShell"));
        QVERIFY(action(u"actShell")->isChecked());
        QVERIFY(!action(u"actWelcome")->isChecked());
        action(u"actWelcome")->trigger();
        QCOMPARE(currentPage(), page(u"tabWelcome"));
        QVERIFY(notes->isVisible());

        // The toolbar hidden from its own context menu: "Сервис → Панель инструментов" follows.
        auto* toolbar = child<QToolBar>(&mainWindow(), u"tbrMain"_s);
        std::unique_ptr<QMenu> contextMenu(mainWindow().createPopupMenu());
        QAction* toolbarItem = nullptr;
        for (QAction* item : contextMenu->actions())
            if (item->text() == toolbar->windowTitle())
                toolbarItem = item;
        QVERIFY(toolbarItem);
        toolbarItem->trigger();
        QVERIFY(!toolbar->isVisible());
        QVERIFY(!action(u"actShowToolbar")->isChecked());
        action(u"actShowToolbar")->trigger();
        QVERIFY(toolbar->isVisible());
        QVERIFY(action(u"actShowToolbar")->isChecked());
    }

    void closeSavesOnYesAndDiscardsOnNo_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("instruments"); // rows Instrument then holds
        QTest::newRow("Да") << QMessageBox::Yes << qint64(77) << qint64(1);
        QTest::newRow("Нет") << QMessageBox::No << qint64(1) << qint64(0);
    }
    void closeSavesOnYesAndDiscardsOnNo()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(qint64, stored);
        QFETCH(qint64, instruments);
        startWorkstation();
        signInAs(u"Цех 1"_s, u"Иванов"_s, u"пароль"_s);
        // The instrument page keeps a change log of its own: "Да" stores it too.
        action(u"actPribors")->trigger();
        dataset::WorkingCopy& added =
            *child<instruments::InstrumentPage>(page(u"tabTabs"), u"TFmeTabs"_s)->lists().instruments();
        added.append();
        added.setValue(u"Наименование"_s, u"Метран-100"_s);
        added.post();
        // A record still being edited: "Да" posts it before saving.
        dataset::WorkingCopy& uchet =
            *m_workstation->session().department().registers().chain(u"UCHET"_s)->workingCopy();
        uchet.setCurrentRow(0);
        uchet.edit();
        uchet.setValue(u"НомерПП"_s, 77);
        messages().clear();
        m_recorded->service().answers = {answer};
        QVERIFY(mainWindow().close());
        QCOMPARE(messages().size(), std::size_t(1));
        QCOMPARE(messages()[0].caption, u"СООБЩЕНИЕ"_s);
        QCOMPARE(messages()[0].text, u"Внимание!\n\nВы хотите сохранить данные?"_s);
        QCOMPARE(messages()[0].icon, QMessageBox::Information);
        QCOMPARE(messages()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // "Нет" discards every change: neither Esc nor the box's close button may stand for it.
        QVERIFY(messages()[0].answerRequired);
        QVERIFY(!signIn().isVisible());

        engine::Database reader = engine::Database::open(m_box->location(u"cex1.adb"_s));
        engine::Table table(reader, u"UCHET"_s);
        QCOMPARE(table.rows().front()[std::size_t(table.requireField(u"НомерПП"_s))].toLongLong(), stored);
        QCOMPARE(engine::Table(reader, u"Instrument"_s).recordCount(), instruments);

        // The placement went to the ini file's section.
        QSettings ini(m_box->filePath(u"Orvanta.ini"_s), QSettings::IniFormat);
        QCOMPARE(ini.value(u"frmMainFormState/Saved"_s).toInt(), 1);
        QVERIFY(ini.contains(u"frmMainFormState/Maximized"_s));
    }

    void refusedSaveKeepsTheWindowOpen()
    {
        startWorkstation();
        signInAs(u"Цех 1"_s, u"Иванов"_s, u"пароль"_s);
        dataset::WorkingCopy& zzu = *m_workstation->session().department().registers().chain(u"ZZU"_s)->workingCopy();
        zzu.setCurrentRow(1);
        zzu.edit();
        zzu.setValue(u"НомерПП"_s, 55);
        zzu.post();
        {
            // Someone else deletes that row meanwhile: the edit finds nothing to change.
            engine::Database other = engine::Database::open(m_box->location(u"cex1.adb"_s));
            engine::Table table(other, u"ZZU"_s);
            QVERIFY(table.removeMatching(table.rows().at(1)));
        }
        messages().clear();
        m_recorded->service().answers = {QMessageBox::Yes};
        // The close's save opens the conflict window as "Сохранить" does; he leaves it.
        bool windowShown = false;
        const auto leaving = leaveConflictWindow(windowShown);
        QVERIFY(!mainWindow().close());
        QVERIFY(windowShown);
        QVERIFY(mainWindow().isVisible());
        QCOMPARE(messages().size(), std::size_t(2));
        QVERIFY2(messages()[1].text.contains(u"запально"_s), qPrintable(messages()[1].text));
        QVERIFY(zzu.hasChanges()); // still there to be saved or discarded

        m_recorded->service().answers = {QMessageBox::No};
        QVERIFY(mainWindow().close());
    }

    // "Сменить пользователя" asks the close question with "Отмена": "Отмена" and a refused store
    // keep the user signed in with his changes; otherwise the sign-in window comes back with the
    // department kept and nothing of his left: his changes stored or dropped, his frames gone.
    void switchUserAsksThenReturnsToSignIn_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("refused");  // the store finds the edited row deleted meanwhile
        QTest::addColumn<qint64>("stored"); // rows UCHET then holds
        QTest::addColumn<qint64>("instruments");
        QTest::newRow("Отмена") << QMessageBox::Cancel << false << qint64(3) << qint64(0);
        QTest::newRow("Да") << QMessageBox::Yes << false << qint64(4) << qint64(1);
        QTest::newRow("Да, отказано") << QMessageBox::Yes << true << qint64(3) << qint64(0);
        QTest::newRow("Нет") << QMessageBox::No << false << qint64(3) << qint64(0);
    }
    void switchUserAsksThenReturnsToSignIn()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, refused);
        QFETCH(qint64, stored);
        QFETCH(qint64, instruments);
        startWorkstation();
        signInAs(u"Цех 1"_s, u"Иванов"_s, u"пароль"_s);
        action(u"actPribors")->trigger();
        auto* instrumentPage = child<instruments::InstrumentPage>(page(u"tabTabs"), u"TFmeTabs"_s);
        dataset::WorkingCopy& added = *instrumentPage->lists().instruments();
        added.append();
        added.setValue(u"Наименование"_s, u"Метран-100"_s);
        added.post();
        // A row added to the first register, and, for the refusal, an edit of a row someone
        // else deletes meanwhile.
        registers::RegisterChain& uchetChain = *m_workstation->session().department().registers().chain(u"UCHET"_s);
        dataset::WorkingCopy& uchet = *uchetChain.workingCopy();
        uchet.append();
        uchet.post();
        dataset::WorkingCopy& zzu = *m_workstation->session().department().registers().chain(u"ZZU"_s)->workingCopy();
        if (refused) {
            zzu.setCurrentRow(1);
            zzu.edit();
            zzu.setValue(u"НомерПП"_s, 55);
            zzu.post();
            engine::Database other = engine::Database::open(m_box->location(u"cex1.adb"_s));
            engine::Table table(other, u"ZZU"_s);
            QVERIFY(table.removeMatching(table.rows().at(1)));
        }
        messages().clear();
        m_recorded->service().answers = {answer};
        bool windowShown = false;
        // The save of the refused register opens the conflict window; he leaves it.
        const auto leaving = leaveConflictWindow(windowShown);
        action(u"actSwitchUser")->trigger();
        QCOMPARE(windowShown, refused);
        QVERIFY(!messages().empty());
        QCOMPARE(messages()[0].caption, u"СООБЩЕНИЕ"_s);
        QCOMPARE(messages()[0].text, u"Внимание!\n\nВы хотите сохранить данные?"_s);
        QCOMPARE(messages()[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Every answer is safe to give by Esc now: "Отмена" is among them.
        QVERIFY(!messages()[0].answerRequired);
        QCOMPARE(messages().size(), std::size_t(refused ? 2 : 1)); // the refusal with its reason

        if (!refused) {
            engine::Database reader = engine::Database::open(m_box->location(u"cex1.adb"_s));
            QCOMPARE(engine::Table(reader, u"UCHET"_s).recordCount(), stored);
            QCOMPARE(engine::Table(reader, u"Instrument"_s).recordCount(), instruments);
        }
        const bool stays = answer == QMessageBox::Cancel || refused;
        QCOMPARE(mainWindow().isVisible(), stays);
        if (stays) {
            QVERIFY((refused ? zzu : uchet).hasChanges()); // the refused register keeps its own
            QCOMPARE(page(u"tabTabs")->findChild<instruments::InstrumentPage*>(u"TFmeTabs"_s), instrumentPage);
            QVERIFY(added.hasChanges());
            return;
        }
        QVERIFY(signIn().isVisible());
        // The department reopened: the registers read afresh, the frames made for him gone.
        QVERIFY(!uchetChain.workingCopy()->hasChanges());
        QCOMPARE(uchetChain.workingCopy()->recordCount(), int(stored));
        QVERIFY(!mainWindow().findChild<QWidget*>(u"TFmeTabs"_s));
        QCOMPARE(departmentBox()->text(), u"Цех 1"_s);
        QVERIFY(userBox()->isEmpty());
        QCOMPARE(currentPage(), page(u"tabWelcome"));
        // The user is to be chosen before the password is asked.
        messages().clear();
        QTest::mouseClick(child<QPushButton>(&signIn(), u"XPButton1"_s), Qt::LeftButton);
        QCOMPARE(texts(messages()), QStringList{u"Выберите пользователя"_s});
        messages().clear();
        signInAs(u"Цех 1"_s, u"Читатель"_s, QString());
        QVERIFY2(messages().empty(), qPrintable(texts(messages()).join(u" | "_s)));
    }

    // Every way of storing takes the one store, which writes a page only for a user who may change
    // it; the pending results of a page he may not change are never written, and closing with
    // "Да" still ends the program. The changes are those a user without the right can make too:
    // a title click renumbering the first register, rows imported into the instrument list (as
    // the wizard inserts them) and the count of models; and the reference list's own writing of
    // an edited row.
    void storesFollowTheEditRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QList<bool>>("written"); // UCHET, Instrument, Marki, Parametr
        const struct
        {
            const char16_t* user;
            QList<bool> rights; // registers, instruments, references
        } users[] = {{u"Иванов", {true, true, true}},
                     {u"Читатель", {false, false, false}},
                     {u"Приборист", {false, true, false}}};
        for (const auto& u : users) {
            const QList<bool>& r = u.rights;
            const QString user = QString::fromUtf16(u.user);
            QTest::addRow("%s, Сохранить", qPrintable(user))
                << user << u"save"_s << QList<bool>{r[0], r[1], r[1], r[2]};
            QTest::addRow("%s, Выход, Да", qPrintable(user))
                << user << u"close"_s << QList<bool>{r[0], r[1], r[1], r[2]};
            // Switching pages stores nothing; "Нет" then drops it all.
            QTest::addRow("%s, pages, Выход, Нет", qPrintable(user))
                << user << u"switch"_s << QList<bool>{false, false, false, r[2]};
        }
    }
    void storesFollowTheEditRights()
    {
        QFETCH(QString, user);
        QFETCH(QString, way);
        QFETCH(QList<bool>, written);
        startWorkstation();
        const QString file = m_box->location(u"cex1.adb"_s);
        {
            // A type per row in the reverse of the stored order, a model and a measured quantity.
            engine::Database db = engine::Database::open(file);
            engine::Table uchet(db, u"UCHET"_s);
            const int type = uchet.requireField(u"Тип1"_s);
            const QStringList types = {u"В"_s, u"Б"_s, u"А"_s};
            const std::vector<engine::Table::Row> rows = uchet.rows();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                engine::Table::Row typed = rows[i];
                typed[std::size_t(type)] = types[int(i)];
                QVERIFY(uchet.updateMatching(rows[i], typed));
            }
            engine::Table marki(db, u"Marki"_s);
            engine::Table::Row model(marki.schema().fields.size());
            model[std::size_t(marki.requireField(u"NRec"_s))] = 1;
            model[std::size_t(marki.requireField(u"NameMarki"_s))] = u"Метран"_s;
            marki.insert(model);
            engine::Table parametr(db, u"Parametr"_s);
            engine::Table::Row quantity(parametr.schema().fields.size());
            quantity[std::size_t(parametr.requireField(u"НомерПП"_s))] = 1;
            quantity[std::size_t(parametr.requireField(u"ИзмеряемыйПараметр"_s))] = u"Давление"_s;
            parametr.insert(quantity);
        }
        signInAs(u"Цех 1"_s, user, user == u"Иванов"_s ? u"пароль"_s : QString());
        QTRY_VERIFY(mainWindow().isActiveWindow()); // the user's rights on the controls
        const auto storedTables = [&file] {
            engine::Database reader = engine::Database::open(file);
            QList<QList<QVariantList>> tables;
            for (const QString& name : {u"UCHET"_s, u"Instrument"_s, u"Marki"_s, u"Parametr"_s}) {
                QList<QVariantList> rows;
                for (const engine::Table::Row& row : engine::Table(reader, name).rows())
                    rows << QVariantList(row.begin(), row.end());
                tables << rows;
            }
            return tables;
        };
        const QList<QList<QVariantList>> before = storedTables();
        // The opening's renumbering is stored for whoever signs in.
        engine::Database reader = engine::Database::open(file);
        const engine::Table uchet(reader, u"UCHET"_s);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(before[0][row][uchet.requireField(u"НомерПП"_s)].toInt(), row + 1);

        registers::RegisterPage* first = mainWindow().registerTabs()->pages().front();
        emit first->grid()->titleClicked(u"Тип1"_s);
        action(u"actPribors")->trigger();
        auto* instrumentPage = child<instruments::InstrumentPage>(page(u"tabTabs"), u"TFmeTabs"_s);
        dataset::WorkingCopy& instruments = *instrumentPage->lists().instruments();
        std::vector<QVariant> imported(instruments.fields().size());
        imported[std::size_t(instruments.requireField(u"Наименование"_s))] = u"Метран"_s;
        instruments.insertRows({imported, imported});
        instrumentPage->count();
        action(u"actButtons")->trigger();
        auto* referencePage = child<references::ReferencePage>(page(u"tabButtons"), u"TFmeButtons"_s);
        dataset::WorkingCopy& quantities = *referencePage->lists().list(u"Parametr"_s)->workingCopy();
        quantities.setCurrentRow(0);
        quantities.setValue(u"ИзмеряемыйПараметр"_s, u"Расход"_s);
        try {
            quantities.post();
        } catch (const engine::Error& e) {
            QVERIFY(!written[3]);
            QCOMPARE(e.message(), u"Нет права на изменение раздела «Справочники»"_s);
            quantities.cancel();
        }
        QVERIFY(!quantities.hasChanges());
        messages().clear();

        if (way == u"save"_s) {
            // The commands as their buttons run them, whether or not the buttons are enabled.
            action(u"actWelcome")->trigger();
            first->save();
            action(u"actPribors")->trigger();
            instrumentPage->save();
            const QString refused = u"Изменения не сохранены.\nНет права на изменение раздела «%1»"_s;
            QCOMPARE(
                texts(messages()),
                (QStringList{written[0] ? u"Данные сохранены на сервере"_s : refused.arg(u"Учет приборов"_s),
                             written[1] ? u"Данные сохранены на сервере"_s : refused.arg(u"Параметры приборов"_s)}));
        } else {
            if (way == u"switch"_s) {
                action(u"actWelcome")->trigger();
                child<QTabWidget>(page(u"tabWelcome"), u"pgcPreview"_s)->setCurrentIndex(1);
                action(u"actPribors")->trigger();
                action(u"actButtons")->trigger();
            }
            m_recorded->service().answers = {way == u"close"_s ? QMessageBox::Yes : QMessageBox::No};
            QVERIFY(mainWindow().close());
            QCOMPARE(texts(messages()), QStringList{u"Внимание!\n\nВы хотите сохранить данные?"_s});
        }

        const QList<QList<QVariantList>> after = storedTables();
        const QStringList tables = {u"UCHET"_s, u"Instrument"_s, u"Marki"_s, u"Parametr"_s};
        for (int t = 0; t < tables.size(); ++t)
            QVERIFY2((after[t] != before[t]) == written[t], qPrintable(tables[t]));
    }

    void everyControlCarriesAName()
    {
        startWorkstation();
        mainWindow().groupBarPanel()->setOpen(true);
        for (QWidget* window : {static_cast<QWidget*>(&signIn()), static_cast<QWidget*>(&mainWindow())}) {
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                if (button->objectName().startsWith(u"qt_"_s) ||
                    button->parentWidget()->objectName().startsWith(u"qt_"_s))
                    continue; // Qt's own scroll and extension buttons, and the corner of a calendar's day table
                const QString name =
                    button->accessibleName().isEmpty() ? button->text().remove(u'&') : button->accessibleName();
                QVERIFY2(!name.isEmpty() && name != u"…"_s,
                         qPrintable(button->objectName() + u" in "_s + button->parentWidget()->objectName()));
            }
        }
        for (const char16_t* box : {u"wwDBLookupComboDlg1", u"wwDBLookupComboDlg2"})
            QVERIFY(!child<QWidget>(&signIn(), QString::fromUtf16(box))->accessibleName().isEmpty());
        // Every command is in the menus, so the keyboard reaches it.
        QStringList inMenus;
        for (QMenu* menu : mainWindow().findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                inMenus << a->objectName();
        for (const char16_t* command : {u"actWelcome", u"actButtons", u"actPribors", u"actDatabase", u"actShell",
                                        u"actExit", u"actHelp", u"actAbout", u"actShowToolbar", u"actShowStatusBar"})
            QVERIFY2(inMenus.contains(QString::fromUtf16(command)), qPrintable(QString::fromUtf16(command)));
    }

    // The values are written after the start but before the sign-in, as the main window takes up
    // its placement when it is shown.
    void placementIsRestored()
    {
        startWorkstation();
        QSettings ini(m_box->filePath(u"Orvanta.ini"_s), QSettings::IniFormat);
        const QRect placed(40, 50, 700, 500);
        ini.setValue(u"frmMainFormState/Maximized"_s, 0);
        ini.setValue(u"frmMainFormState/Left"_s, placed.left());
        ini.setValue(u"frmMainFormState/Top"_s, placed.top());
        // QRect::right() is the last column inside the rectangle, 40 + 700 - 1 = 739, while the
        // file holds the edge just past it, 740. The bottom works the same way: 549 becomes 550.
        ini.setValue(u"frmMainFormState/Right"_s, placed.right() + 1);
        ini.setValue(u"frmMainFormState/Bottom"_s, placed.bottom() + 1);
        ini.setValue(u"frmMainFormState/Saved"_s, 1);
        // Writes the values to the file at once, so that another QSettings object can see them.
        ini.sync();
        signInAs(u"Цех 2"_s, u"Петров"_s, QString());
        QVERIFY(!mainWindow().isMaximized());
        // Only the size is compared; where a window ends up can also depend on the window system.
        QCOMPARE(mainWindow().geometry().size(), placed.size());
    }
};

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
