/*
 * Drives the backup, restore and progress windows of a complete ServerApp as a user would: it
 * fills fields, clicks buttons, then reads what was said. A test first calls startServer, with the
 * real archive engine or a slow replacement, and from then on reaches the windows through
 * m_server. Message boxes and file dialogs are recorded rather than shown, so the tests compare
 * lists of messages and requests, in the order they arose. Long operations report back through the
 * event loop, which is why their outcome is awaited with waitForMessage, while refusals are
 * checked straight after the click. The sandbox, the server and the file dialog service are set up
 * anew around every test row.
 */
#include "server/app/private/serverapp.h"
#include "server/core/classidentity.h"
#include "server/gui/backupdialog.h"
#include "server/gui/configuratorwindow.h"
#include "server/gui/progresswindow.h"
#include "server/gui/restoredialog.h"
#include "server/gui/trayicon.h"
#include "tests/server/serversupport.h"
#include "tests/support/testlocation.h"

#include "platform/automation/endpoint.h"
#include "platform/engine/backup.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "platform/widgets/shell/filedialogservice.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace kelmarin;
using widgets::FileDialogRequest;

namespace {

// Looks through the whole tree below the parent for an object of type T with this name. A miss
// ends the run through qFatal instead of returning null, so callers can dereference the result
// unchecked.
template <typename T> T* child(QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no child %s in %s", qPrintable(name), qPrintable(parent->objectName()));
    return found;
}

// Opens the database through a handle of its own that lives only for this call, so nothing stays
// open between comparisons. The name may be a file path or, as in the server database test, a URL.
std::vector<engine::Table::Row> rowsOf(const QString& databaseFile, const QString& table)
{
    engine::Database db = engine::Database::open(databaseFile);
    return engine::Table(db, table).rows();
}

// An engine that reports progress in small steps until it is told to stop, or fails with a text.
ArchiveEngine slowEngine(const QString& failure = {})
{
    // Start from a copy of the real engine and replace the two operations below; whatever else it
    // holds stays as it was.
    ArchiveEngine real = ArchiveEngine::engine();
    // The failure text is captured by value because the lambda is stored in the engine and
    // outlives this call.
    const auto run = [failure](const engine::BackupProgress& progress) {
        // 1001 steps with a 5 ms sleep make a run of at least five seconds, long enough for a test
        // to cancel it or close its window halfway. Step 10 reports 1.0 percent, step 1000 reports
        // 100.
        for (int step = 0; step <= 1000; ++step) {
            // Starts as false for every step; the progress callback raises it to ask for a stop,
            // which is looked at right after the call.
            bool abort = false;
            progress(step / 10.0, engine::BackupOperation::Backup, abort);
            // Stopping is signalled by an exception of its own type, which lets the caller tell a
            // cancelled run from a failed one.
            if (abort)
                throw engine::BackupAborted(u"stopped"_s);
            // A failing run still reports steps 0 to 10 first, so the error strikes an operation
            // under way, some 50 ms in. An abort asked for at that same step wins, being tested
            // earlier.
            if (!failure.isEmpty() && step == 10)
                throw engine::Error(failure);
            QThread::msleep(5);
        }
    };
    // Neither replacement touches the file names it is given: no archive or database is written,
    // so a test that needs a real archive has to make one itself.
    real.backup = [run](const QString&, const QString&, const engine::BackupOptions&,
                        const engine::BackupProgress& progress) { run(progress); };
    real.restore = [run](const QString&, const QString&, const engine::BackupProgress& progress) { run(progress); };
    return real;
}

} // namespace

// Qt Test calls the private slots in turn, with init before and cleanup after every row of data. A
// slot ending in _data fills the table for the test of the same name and runs before init, so it
// can't use the sandbox or the server.
class ArchiveDialogsTest : public QObject
{
    Q_OBJECT

private:
    // Declared ahead of the server so that, should cleanup not have run, the server is still
    // destroyed before the folder it works on.
    std::unique_ptr<support::ServerSandbox> m_sandbox;
    std::unique_ptr<ServerApp> m_server;
    // Not owned: the object belongs to the installed service. The pointer is good from init until
    // cleanup installs null.
    widgets::RecordingFileDialogService* m_fileDialogs = nullptr;

    // Called by the tests and not by init, because some of them must put files in the data folder
    // first or choose another engine. The Automation start keeps the windows hidden until a test
    // opens them.
    void startServer(ArchiveEngine archives = ArchiveEngine::engine())
    {
        m_server = std::make_unique<ServerApp>(m_sandbox->dataFolder(), automation::StartMode::Automation, archives);
    }
    // This and the accessors below go through m_server, so they may be used only after
    // startServer.
    BackupDialog* backup() const { return m_server->backupDialog(); }
    RestoreDialog* restore() const { return m_server->restoreDialog(); }
    ProgressWindow* progress() const { return m_server->progressWindow(); }
    QLineEdit* edit(QWidget* dialog, const char* name) const
    {
        return child<QLineEdit>(dialog, QString::fromLatin1(name));
    }
    QPushButton* button(QWidget* dialog, const char* name) const
    {
        return child<QPushButton>(dialog, QString::fromLatin1(name));
    }
    QComboBox* levels() const { return child<QComboBox>(backup(), u"cbCompressionMode"_s); }
    // Finds a compression method by its visible label, since the tests speak of methods by text.
    // No return follows the loop because qFatal does not come back.
    QRadioButton* method(const QString& text) const
    {
        for (QRadioButton* radio : backup()->findChildren<QRadioButton*>()) {
            if (radio->text() == text)
                return radio;
        }
        qFatal("no method %s", qPrintable(text));
    }
    // Hands out the live list, which grows while the test runs. Indexes count from the start of
    // the test, not from the latest click.
    std::vector<widgets::Message>& messages() const { return m_sandbox->recorded().messages(); }
    // Only joins the path; the file need not exist.
    QString dataFile(const QString& name) const { return QDir(m_sandbox->dataFolder()).filePath(name); }
    // Waits for the running operation to report its outcome.
    bool waitForMessage(std::size_t count)
    {
        // The count is a total for the test: a second operation waits for 2, not for 1 again.
        // Events are processed while waiting, and after 20 seconds without enough messages the
        // result is false.
        return QTest::qWaitFor([&] { return messages().size() >= count; }, 20000);
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<support::ServerSandbox>();
        auto dialogs = std::make_unique<widgets::RecordingFileDialogService>();
        // The address has to be taken before the move below empties the unique_ptr.
        m_fileDialogs = dialogs.get();
        widgets::FileDialogService::install(std::move(dialogs));
    }
    void cleanup()
    {
        // The server goes first because it works in the sandbox's data folder and may still use
        // the dialog service; the folder goes last.
        m_server.reset();
        widgets::FileDialogService::install(nullptr);
        m_sandbox.reset();
    }

    // Pins the texts, sizes and window flags of the three windows as they are before anyone has
    // touched them.
    void dialogsAsLaidOut()
    {
        startServer();
        struct Text
        {
            QWidget* dialog;
            const char* name;
            QString text;
        };
        // Object names repeat between the dialogs, such as Button1 or bnExit, so a row needs the
        // dialog as well as the name. The wildcard texts are the fields' initial contents, which a
        // later test expects to be refused as file names.
        const Text texts[] = {
            {backup(), "Label1", u"Файл базы данных: "_s},
            {backup(), "edDBFileName", u"*.adb"_s},
            {backup(), "Button1", u"..."_s},
            {backup(), "Label8", u"Копия файла базы данных: "_s},
            {backup(), "edBackupFileName", u"*.abk"_s},
            {backup(), "Button6", u"..."_s},
            {backup(), "Label9", u"Степень сжатия: "_s},
            {backup(), "bnBackup", u"Создать"_s},
            {backup(), "bnExit", u"Выход"_s},
            {restore(), "Label8", u"Резервный файл базы данных: "_s},
            {restore(), "edBackupFileName1", u"*.abk"_s},
            {restore(), "Button1", u"..."_s},
            {restore(), "Label1", u"Восстановленный файл базы данных: "_s},
            {restore(), "edDBFileName1", u"*.adb"_s},
            {restore(), "Button2", u"..."_s},
            {restore(), "bnRestore", u"Восстановить"_s},
            {restore(), "bnExit", u"Выход"_s},
            {progress(), "bnCancel", u"Отмена"_s},
        };
        for (const Text& t : texts) {
            QWidget* control = child<QWidget>(t.dialog, QString::fromLatin1(t.name));
            // Labels, line edits and buttons share no base class with a text() method, but all
            // have a "text" property, so one loop can read them. A control without it would yield
            // an empty string and fail its row.
            const QVariant text = control->property("text");
            QVERIFY2(text.toString() == t.text, t.name);
        }
        QCOMPARE(backup()->objectName(), u"TfmMain"_s);
        QCOMPARE(backup()->windowTitle(), u"Резервное копирование"_s);
        // The designed size is a minimum in each direction: with a size hint of 340 by 160, the
        // expected size would be 340 by 175. Larger fonts therefore don't break the test.
        QCOMPARE(backup()->size(), QSize(325, 175).expandedTo(backup()->minimumSizeHint()));
        // Equal minimum and maximum sizes mean the backup dialog can't be resized; the restore
        // dialog, checked below, can.
        QCOMPARE(backup()->minimumSize(), backup()->maximumSize());
        QCOMPARE(restore()->objectName(), u"TfmMain1"_s);
        QCOMPARE(restore()->windowTitle(), u"Восстановление базы данных"_s);
        QVERIFY(restore()->minimumSize() != restore()->maximumSize());
        for (QDialog* d : {static_cast<QDialog*>(backup()), static_cast<QDialog*>(restore())}) {
            QVERIFY(d->windowFlags().testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(!d->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
            QVERIFY(!d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        }

        QCOMPARE(child<QGroupBox>(backup(), u"rgCompressionAlgorithm"_s)->title(), u"Метод сжатия"_s);
        QStringList methods;
        // The buttons are collected in child order, so the comparison pins their sequence as well
        // as their labels.
        for (QRadioButton* radio :
             child<QGroupBox>(backup(), u"rgCompressionAlgorithm"_s)->findChildren<QRadioButton*>())
            methods << radio->text();
        QCOMPARE(methods, QStringList({u"Без сжатия"_s, u"Обычный"_s, u"Хороший"_s, u"Максимальный"_s}));
        QVERIFY(method(u"Без сжатия"_s)->isChecked());
        // Without compression the level list is disabled and has no selection at all, index -1,
        // and options() reports level 0 for it.
        QVERIFY(!levels()->isEnabled());
        QCOMPARE(levels()->count(), 9);
        QCOMPARE(levels()->itemText(0), u"1"_s);
        QCOMPARE(levels()->itemText(8), u"9"_s);
        QCOMPARE(levels()->currentIndex(), -1);
        QCOMPARE(backup()->options().blockSize, 102400);
        QCOMPARE(backup()->options().level, 0);

        QCOMPARE(progress()->objectName(), u"TFormProgressCancel"_s);
        QCOMPARE(progress()->size(), QSize(273, 100));
        // The progress window has no close box, yet it can still receive a close command, which
        // progressWindowClosedGoesOn covers.
        QVERIFY(!progress()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        auto* bar = child<QProgressBar>(progress(), u"Indicator"_s);
        QCOMPARE(bar->size(), QSize(265, 24));
        QCOMPARE(bar->maximum(), 100);
        QVERIFY(bar->isTextVisible());
        QVERIFY(child<QLabel>(progress(), u"lbCaption"_s)->alignment().testFlag(Qt::AlignHCenter));

        // Nothing of this is shown at start.
        QVERIFY(!backup()->isVisible() && !restore()->isVisible() && !progress()->isVisible());
    }

    // Every way to the dialogs shows the one dialog modally, which keeps what was typed.
    void openedFromTheIconAndTheConfigurator()
    {
        startServer();
        ConfiguratorWindow* window = m_server->configurator();
        // Two ways come from the tray icon's menu and two from the configurator's own actions,
        // which are looked up by object name.
        const struct
        {
            QAction* action;
            QDialog* dialog;
        } ways[] = {
            {m_server->trayIcon()->backupAction(), backup()},
            {m_server->trayIcon()->restoreAction(), restore()},
            {child<QAction>(window, u"N9"_s), backup()},
            {child<QAction>(window, u"N10"_s), restore()},
        };
        // Typed before the first opening and compared again at the very end, after the dialog has
        // been opened and closed three times. A dialog that was rebuilt or reset on opening would
        // lose it.
        edit(backup(), "edDBFileName")->setText(u"/tmp/kept.adb"_s);
        for (const auto& way : ways) {
            // The next line already finds the dialog visible, so opening must not block: the
            // dialog is application-modal, but is not run in a nested event loop that waits for it
            // to be closed.
            way.action->trigger();
            QVERIFY2(way.dialog->isVisible(), qPrintable(way.action->objectName()));
            QCOMPARE(way.dialog->windowModality(), Qt::ApplicationModal);
            button(way.dialog, "bnExit")->click();
            QVERIFY(!way.dialog->isVisible());
        }
        // The configurator's buttons lead to the same two dialogs. Here they are left by close()
        // instead of the exit button, so both ways out are covered.
        for (const auto& [name, dialog] : {std::pair{"XPButton18", static_cast<QDialog*>(backup())},
                                           std::pair{"XPButton43", static_cast<QDialog*>(restore())}}) {
            button(window, name)->click();
            QVERIFY2(dialog->isVisible(), name);
            dialog->close();
            QVERIFY(!dialog->isVisible());
        }
        QCOMPARE(edit(backup(), "edDBFileName")->text(), u"/tmp/kept.adb"_s);
        QVERIFY(messages().empty());
    }

    // A taken name is not renumbered but extended: the next counter, six digits wide, is appended
    // to the candidate that was just found to exist. With base.abk and base_000001.abk present,
    // the proposal is base_000001_000002.abk.
    void proposedBackupName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("none yet") << QStringList() << u"base.abk"_s;
        QTest::newRow("one") << QStringList{u"base.abk"_s} << u"base_000001.abk"_s;
        QTest::newRow("two") << QStringList{u"base.abk"_s, u"base_000001.abk"_s} << u"base_000001_000002.abk"_s;
        QTest::newRow("a gap is not filled")
            << QStringList{u"base.abk"_s, u"base_000001.abk"_s, u"base_000001_000002.abk"_s}
            << u"base_000001_000002_000003.abk"_s;
    }
    void proposedBackupName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, proposed);
        startServer();
        for (const QString& name : existing) {
            // Opening for writing is enough to create an empty file, which is closed at the end of
            // the loop body. The proposal can thus depend on the names alone, not on any contents.
            QFile file(dataFile(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Must be set before the dialog is shown, because the folder in which the file dialog
        // starts is taken from it; the check at the end relies on this.
        edit(backup(), "edDBFileName")->setText(dataFile(u"old.adb"_s));
        m_server->trayIcon()->backupAction()->trigger();
        // The recording service returns this as the user's choice when the button below asks for a
        // file.
        m_fileDialogs->answers = {dataFile(u"base.adb"_s)};
        button(backup(), "Button1")->click();
        // One choice fills both fields: the database as picked, and an archive name beside it made
        // from the same base name.
        QCOMPARE(edit(backup(), "edDBFileName")->text(), dataFile(u"base.adb"_s));
        QCOMPARE(edit(backup(), "edBackupFileName")->text(), dataFile(proposed));

        const FileDialogRequest& open = m_fileDialogs->requests.at(0);
        QCOMPARE(open.kind, FileDialogRequest::Kind::Open);
        QCOMPARE(open.caption, u"Select Accuracer Database File"_s);
        QCOMPARE(open.nameFilters, QStringList({u"Accuracer database files (*.adb)"_s, u"Any file (*.*)"_s}));
        QCOMPARE(open.defaultSuffix, u"adb"_s);
        // The folder of the database named when the dialog was shown.
        QCOMPARE(open.directory, m_sandbox->dataFolder() + u'/');
    }

    void fileDialogsOfTheArchives()
    {
        startServer();
        m_server->trayIcon()->backupAction()->trigger();
        // One answer for each of the two clicks on Button6. The empty string stands for a
        // cancelled dialog.
        m_fileDialogs->answers = {u"/x/chosen.abk"_s, QString()};
        button(backup(), "Button6")->click();
        QCOMPARE(edit(backup(), "edBackupFileName")->text(), u"/x/chosen.abk"_s);
        button(backup(), "Button6")->click(); // cancelled: nothing changes
        QCOMPARE(edit(backup(), "edBackupFileName")->text(), u"/x/chosen.abk"_s);
        m_server->trayIcon()->restoreAction()->trigger();
        m_fileDialogs->answers = {u"/x/a.abk"_s, u"/x/b.adb"_s};
        button(restore(), "Button1")->click();
        button(restore(), "Button2")->click();
        QCOMPARE(edit(restore(), "edBackupFileName1")->text(), u"/x/a.abk"_s);
        QCOMPARE(edit(restore(), "edDBFileName1")->text(), u"/x/b.adb"_s);

        const auto& r = m_fileDialogs->requests;
        // Cancelled dialogs are recorded too: requests 0 and 1 come from Button6, request 2 asks
        // for the archive to restore, and request 3 for the database to write.
        QCOMPARE(r.size(), std::size_t(4));
        const QStringList backupFilters{u"Accuracer backup files (*.abk)"_s, u"Any file (*.*)"_s};
        const QStringList databaseFilters{u"Accuracer database files (*.adb)"_s, u"Any file (*.*)"_s};
        const struct
        {
            FileDialogRequest::Kind kind;
            QString caption;
            QStringList filters;
            QString suffix;
        } expected[] = {
            {FileDialogRequest::Kind::Save, u"Select Accuracer Backup File"_s, backupFilters, u"abk"_s},
            {FileDialogRequest::Kind::Open, u"Select Accuracer Backup File"_s, backupFilters, u"abk"_s},
            {FileDialogRequest::Kind::Save, u"Select Accuracer Database File"_s, databaseFilters, u"adb"_s},
        };
        for (int i = 0; i < 3; ++i) {
            // Skips request 1, the cancelled repeat of request 0: i = 0, 1, 2 reads requests 0, 2,
            // 3.
            const FileDialogRequest& request = r.at(std::size_t(i == 0 ? 0 : i + 1));
            QCOMPARE(request.kind, expected[i].kind);
            QCOMPARE(request.caption, expected[i].caption);
            QCOMPARE(request.nameFilters, expected[i].filters);
            QCOMPARE(request.defaultSuffix, expected[i].suffix);
            const bool save = request.kind == FileDialogRequest::Kind::Save;
            // Asking before overwriting and refusing read-only files go with the dialogs that
            // choose a file to write. The one that opens an archive for reading does neither.
            QCOMPARE(request.confirmOverwrite, save);
            QCOMPARE(request.refuseReadOnly, save);
            QVERIFY(request.pathMustExist);
            QVERIFY(request.hideReadOnly);
        }
    }

    void methodAndLevelRules()
    {
        startServer();
        m_server->trayIcon()->backupAction()->trigger();
        // Choosing a method that compresses enables the level list and selects its first entry.
        method(u"Хороший"_s)->click();
        QVERIFY(levels()->isEnabled());
        QCOMPARE(levels()->currentText(), u"1"_s);
        levels()->setCurrentIndex(4);
        // Clicking a radio button that is already checked emits clicked but not toggled, so the
        // reset to "1" has to hang on the click.
        method(u"Хороший"_s)->click(); // the same method again starts at "1" again
        QCOMPARE(levels()->currentText(), u"1"_s);
        // Index 4 is the entry "5", and options() reports the number in the text, 5, not the
        // index.
        levels()->setCurrentIndex(4);
        QCOMPARE(backup()->options().method, engine::CompressionMethod::Bzip2);
        QCOMPARE(backup()->options().level, 5);
        // Turning compression off disables the list but leaves "5" showing. Going on to another
        // compressing method then resets the level to 1, as the end of the test checks.
        method(u"Без сжатия"_s)->click();
        QVERIFY(!levels()->isEnabled());
        QCOMPARE(levels()->currentText(), u"5"_s);
        QCOMPARE(backup()->options().method, engine::CompressionMethod::None);
        method(u"Максимальный"_s)->click();
        QCOMPARE(backup()->options().method, engine::CompressionMethod::Lzma);
        QCOMPARE(backup()->options().level, 1);
    }

    // The first two clicks leave the fields with their initial wildcards. The third puts an
    // existing database in the archive field, so being a file is not enough to pass there.
    void namesThatAreNoFilesAreRefused()
    {
        startServer();
        m_server->trayIcon()->backupAction()->trigger();
        button(backup(), "bnBackup")->click();
        m_server->trayIcon()->restoreAction()->trigger();
        button(restore(), "bnRestore")->click();
        // A database given where an archive is asked for is no backup file either.
        edit(restore(), "edBackupFileName1")->setText(dataFile(u"Start.adb"_s));
        button(restore(), "bnRestore")->click();
        // No waiting here: a refusal is recorded before click() returns, since no operation is
        // started.
        QCOMPARE(messages().size(), std::size_t(3));
        QCOMPARE(messages()[0].caption, u"Error"_s);
        QCOMPARE(messages()[0].icon, QMessageBox::Critical);
        QCOMPARE(messages()[0].text, u"Пожалуйста введите необходимое имя файла"_s);
        for (int i : {1, 2})
            QCOMPARE(messages()[std::size_t(i)].text, u"Выберите нужный файл БД архива (имя файла.abk)"_s);
        QVERIFY(!progress()->isVisible());
        // The names are relative, so this looks in the working folder for files literally called
        // "*.abk" or "*.adb", which would show that a wildcard had been taken as a file name.
        QVERIFY(!QFile::exists(u"*.abk"_s) && !QFile::exists(u"*.adb"_s));
    }

    // Backed up with each method and restored over an existing file typed into the field,
    // without a question: the rows come back.
    void backupAndRestoreRoundTrip_data()
    {
        QTest::addColumn<QString>("methodText");
        QTest::newRow("none") << u"Без сжатия"_s;
        QTest::newRow("zlib") << u"Обычный"_s;
        QTest::newRow("bzip2") << u"Хороший"_s;
        QTest::newRow("lzma") << u"Максимальный"_s;
    }
    void backupAndRestoreRoundTrip()
    {
        QFETCH(QString, methodText);
        startServer();
        const QString source = dataFile(u"Start.adb"_s);
        const QString archive = dataFile(u"Start.abk"_s);
        m_server->trayIcon()->backupAction()->trigger();
        edit(backup(), "edDBFileName")->setText(source);
        edit(backup(), "edBackupFileName")->setText(archive);
        method(methodText)->click();
        button(backup(), "bnBackup")->click();
        // The window has its title as soon as the click returns, before the operation ends. It
        // carries the bare file name, without the folder.
        QCOMPARE(progress()->windowTitle(), u"Резервный файл базы данных \"Start.adb\""_s);
        QVERIFY(waitForMessage(1));
        QCOMPARE(messages()[0].caption, u"Information"_s);
        QCOMPARE(messages()[0].icon, QMessageBox::Information);
        QCOMPARE(messages()[0].text, u"Файл '"_s + source + u"' резервный файл создан"_s);
        QVERIFY(!progress()->isVisible());
        // The bar is read after the window was hidden: a completed run leaves it at 100, whereas a
        // cancelled one stays below.
        QCOMPARE(child<QProgressBar>(progress(), u"Indicator"_s)->value(), 100);
        // Reads the method back from the archive itself, which shows that the choice in the dialog
        // reached the file and not just the options.
        QCOMPARE(engine::readArchiveHeader(archive).method, backup()->options().method);

        const QString target = dataFile(u"department.adb"_s); // an existing database, replaced
        // Puts a database with other contents at the target, so that the row comparison at the end
        // can succeed only if the restore has replaced it.
        engine::Database::copyDatabase(dataFile(u"Шаблон.adb"_s), target);
        m_server->trayIcon()->restoreAction()->trigger();
        edit(restore(), "edBackupFileName1")->setText(archive);
        edit(restore(), "edDBFileName1")->setText(target);
        button(restore(), "bnRestore")->click();
        // While restoring, the title names the archive being read, not the database being written.
        QCOMPARE(progress()->windowTitle(), u"Восстановление файла БД\"Start.abk\""_s);
        QVERIFY(waitForMessage(2));
        QCOMPARE(messages()[1].caption, u"Information"_s);
        QCOMPARE(messages()[1].text, u"Файл '"_s + archive + u"' восстановлен"_s);
        QVERIFY(!progress()->isVisible());
        // The source was only read, so it serves as the reference for the restored copy.
        for (const QString& table : {u"Pred"_s, u"Clients"_s, u"Clients1"_s})
            QCOMPARE(rowsOf(target, table), rowsOf(source, table));
    }

    // The server keeps its configuration and template open: a restore onto either, by any name,
    // would replace them under it. Refused before anything is written; a department's database
    // is what a restore is for.
    void restoreOntoTheServersFilesRefused_data()
    {
        // The sandbox doesn't exist yet when this table is filled, so its folder is written as a
        // placeholder that the test replaces.
        QTest::addColumn<QString>("target"); // {data}: the data folder
        QTest::addColumn<QString>("owner");  // in the refusal; empty when allowed
        const QString configuration = u"конфигурации сервера"_s;
        QTest::newRow("configuration") << u"{data}/Start.adb"_s << configuration;
        // The link and the relative spelling both lead to Start.adb. Comparing the typed text with
        // the server's own path would miss them; the target has to be resolved first.
        QTest::newRow("configuration through a link") << u"{data}/link.adb"_s << configuration;
        QTest::newRow("configuration, relative") << u"Data/../Data/Start.adb"_s << configuration;
        QTest::newRow("template") << u"{data}/Шаблон.adb"_s << u"шаблон баз данных подразделений"_s;
        QTest::newRow("a department's database") << u"{data}/Цех.adb"_s << QString();
    }
    void restoreOntoTheServersFilesRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, owner);
        target.replace(u"{data}"_s, m_sandbox->dataFolder());
        // A relative target counts from the working folder, as the restore writes it.
        const QString previousFolder = QDir::currentPath();
        // Makes "Data/../Data/Start.adb" resolve inside the sandbox.
        QVERIFY(QDir::setCurrent(m_sandbox->filePath(QString())));
        // The working folder belongs to the whole process. The guard puts it back on every way
        // out, including the early return below and a failed check, before cleanup removes the
        // sandbox.
        const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(previousFolder); });
        QVERIFY(QFile::link(dataFile(u"Start.adb"_s), dataFile(u"link.adb"_s)));
        const QString archive = m_sandbox->filePath(u"Start.abk"_s);
        // Archive, link and department database are made directly through the engine and before
        // the server starts, so they add no messages to the list.
        engine::backupDatabase(dataFile(u"Start.adb"_s), archive, {});
        engine::Database::copyDatabase(dataFile(u"Шаблон.adb"_s), dataFile(u"Цех.adb"_s));
        // Taken before the restore, as the reference for both outcomes: a refused restore must
        // leave these rows in place, and an allowed one must bring them to the target, because the
        // archive was made from the same file.
        const auto configurationRows = rowsOf(dataFile(u"Start.adb"_s), u"Pred"_s);
        const QStringList templateTables = engine::Database::open(dataFile(u"Шаблон.adb"_s)).tableNames();
        startServer();

        m_server->trayIcon()->restoreAction()->trigger();
        edit(restore(), "edBackupFileName1")->setText(archive);
        edit(restore(), "edDBFileName1")->setText(target);
        button(restore(), "bnRestore")->click();

        if (owner.isEmpty()) {
            QVERIFY(waitForMessage(1));
            QCOMPARE(messages()[0].text, u"Файл '"_s + archive + u"' восстановлен"_s);
            QCOMPARE(rowsOf(target, u"Pred"_s), configurationRows);
            return;
        }
        // The refusal is there when click() returns, so exactly one message is expected without
        // waiting.
        QCOMPARE(messages().size(), std::size_t(1));
        QCOMPARE(messages()[0].caption, u"Error"_s);
        QCOMPARE(messages()[0].icon, QMessageBox::Critical);
        QVERIFY2(messages()[0].text.startsWith(u"Восстановить базу данных нельзя: \""_s) &&
                     messages()[0].text.contains(owner),
                 qPrintable(messages()[0].text));
        QVERIFY(!progress()->isVisible());
        // Besides the message, the files themselves are compared: the configuration by its rows,
        // the template by its list of tables.
        QCOMPARE(rowsOf(dataFile(u"Start.adb"_s), u"Pred"_s), configurationRows);
        QCOMPARE(engine::Database::open(dataFile(u"Шаблон.adb"_s)).tableNames(), templateTables);
    }

    // A department on a server is named by its URL, "?" and all: backed up and restored from the
    // dialogs as a file is.
    void databaseOnAServerIsBackedUpAndRestored()
    {
        // Supplies location, the name under which the database is created, backed up and restored
        // in the rest of the test.
        REQUIRE_SERVER_DATABASE(location);
        {
            // The inner block ends this handle's life before the server's dialogs work on the same
            // database.
            engine::Database database = engine::Database::create(location);
            database.createTable({u"Pred"_s, {{u"Number"_s, engine::FieldType::Integer, 0}}, {}});
            engine::Table(database, u"Pred"_s).insert({7});
        }
        startServer();
        const QString archive = dataFile(u"server.abk"_s);
        m_server->trayIcon()->backupAction()->trigger();
        edit(backup(), "edDBFileName")->setText(location);
        edit(backup(), "edBackupFileName")->setText(archive);
        button(backup(), "bnBackup")->click();
        QVERIFY(waitForMessage(1));
        QCOMPARE(messages()[0].text, u"Файл '"_s + location + u"' резервный файл создан"_s);

        // Changes the database after the backup, so that the restore has something to undo:
        // merging would leave the rows 7 and 8, replacing leaves 7 alone.
        engine::Table(engine::Database::open(location), u"Pred"_s).insert({8});
        m_server->trayIcon()->restoreAction()->trigger();
        edit(restore(), "edBackupFileName1")->setText(archive);
        edit(restore(), "edDBFileName1")->setText(location);
        button(restore(), "bnRestore")->click();
        QVERIFY(waitForMessage(2));
        QCOMPARE(messages()[1].text, u"Файл '"_s + archive + u"' восстановлен"_s);
        const std::vector<engine::Table::Row> restored = rowsOf(location, u"Pred"_s);
        QCOMPARE(restored.size(), std::size_t(1)); // the row added after the backup is gone
        QCOMPARE(restored[0][0], QVariant(7LL));
    }

    // "Отмена" stops either operation; no success is reported, and the windows go on serving.
    void cancelStopsTheOperation()
    {
        startServer(slowEngine());
        auto* bar = child<QProgressBar>(progress(), u"Indicator"_s);
        // The texts hold %1 for the file concerned, filled in once the sandbox paths are known.
        const struct
        {
            QDialog* dialog;
            const char* run;
            QString said;
        } runs[] = {
            {backup(), "bnBackup", u"Резервное копирование файла '%1' отменено: резервный файл не создан"_s},
            {restore(), "bnRestore", u"Восстановление из файла '%1' отменено: файл базы данных не изменён"_s},
        };
        const QString archive = dataFile(u"some.abk"_s);
        // The slow engine writes nothing, so the restore gets a genuine archive made by the real
        // function.
        engine::backupDatabase(dataFile(u"Start.adb"_s), archive, {});
        edit(backup(), "edDBFileName")->setText(dataFile(u"Start.adb"_s));
        edit(backup(), "edBackupFileName")->setText(dataFile(u"new.abk"_s));
        edit(restore(), "edBackupFileName1")->setText(archive);
        edit(restore(), "edDBFileName1")->setText(dataFile(u"new.adb"_s));
        // Messages pile up over both runs, so the first waits for one and the second for two.
        std::size_t told = 0;
        for (const auto& run : runs) {
            run.dialog->show();
            button(run.dialog, run.run)->click();
            QVERIFY(progress()->isVisible());
            QCOMPARE(progress()->windowModality(), Qt::ApplicationModal);
            QCOMPARE(child<QLabel>(progress(), u"lbCaption"_s)->text(), u"Процесс пошел ..."_s);
            // Cancelling only after progress has arrived makes sure that a running operation is
            // stopped, not one that has yet to begin.
            QTRY_VERIFY(bar->value() > 0);
            // The dialog repaints meanwhile: the event loop turns.
            button(progress(), "bnCancel")->click();
            QVERIFY(waitForMessage(++told));
            const widgets::Message& m = messages().back();
            QCOMPARE(m.caption, u"Information"_s);
            // A cancelled backup names the database it was reading, a cancelled restore the
            // archive.
            const QString named = run.dialog == backup() ? dataFile(u"Start.adb"_s) : archive;
            QCOMPARE(m.text, run.said.arg(named));
            QVERIFY(!progress()->isVisible());
            QVERIFY(bar->value() < 100);
        }
    }

    void failuresAreReported()
    {
        // Both operations now throw this text at step 10, about 50 ms after they start.
        startServer(slowEngine(u"Нет места на диске"_s));
        const QString archive = dataFile(u"some.abk"_s);
        engine::backupDatabase(dataFile(u"Start.adb"_s), archive, {});
        edit(backup(), "edDBFileName")->setText(dataFile(u"Start.adb"_s));
        edit(backup(), "edBackupFileName")->setText(dataFile(u"new.abk"_s));
        button(backup(), "bnBackup")->click();
        QVERIFY(waitForMessage(1));
        QCOMPARE(messages()[0].caption, u"Error"_s);
        // The backup's message quotes the engine's text after the file name, while the restore's
        // message, checked below, is a fixed sentence without it.
        QCOMPARE(messages()[0].text,
                 u"Ощибка при создании резервной копии'"_s + dataFile(u"Start.adb"_s) + u"': Нет места на диске"_s);
        QVERIFY(!progress()->isVisible());

        edit(restore(), "edBackupFileName1")->setText(archive);
        edit(restore(), "edDBFileName1")->setText(dataFile(u"new.adb"_s));
        button(restore(), "bnRestore")->click();
        QVERIFY(waitForMessage(2));
        QCOMPARE(messages()[1].caption, u"Error"_s);
        QCOMPARE(messages()[1].text, u"Ошибка при восстановлении. Укажите имя файла архива(имя файла.adb) "_s);
        QVERIFY(!progress()->isVisible());
    }

    // The progress window's close command (it has no close box) hides it after a moment without
    // stopping the operation; Escape is its cancel button.
    void progressWindowClosedGoesOn()
    {
        startServer(slowEngine());
        edit(backup(), "edDBFileName")->setText(dataFile(u"Start.adb"_s));
        edit(backup(), "edBackupFileName")->setText(dataFile(u"new.abk"_s));
        button(backup(), "bnBackup")->click();
        auto* bar = child<QProgressBar>(progress(), u"Indicator"_s);
        // Measures close() itself: the call returns only after the window has lingered for about
        // half a second. The bound of 450 ms leaves some room for timer tolerance.
        QElapsedTimer shown;
        shown.start();
        progress()->close();
        QVERIFY(shown.elapsed() >= 450);
        QVERIFY(!progress()->isVisible());
        // Neither success nor cancellation has been reported, so the operation is still running
        // behind the hidden window.
        QVERIFY(messages().empty());
        // "Создать" again brings the running operation back into view.
        button(backup(), "bnBackup")->click();
        QVERIFY(progress()->isVisible());
        // A value strictly between 0 and 100 shows the running operation's progress. The
        // five-second run leaves time for this even after the slow close.
        QTRY_VERIFY(bar->value() < 100 && bar->value() > 0);
        QTest::keyClick(progress(), Qt::Key_Escape);
        QVERIFY(waitForMessage(1));
        QVERIFY(messages()[0].text.contains(u"отменено"_s));
    }

    // The system's last client leaving ends the server only once the operation has finished.
    void lastClientWaitsForTheOperation()
    {
        startServer(slowEngine());
        // The other tests do without start(); this one needs it, because a client has to be able
        // to connect.
        m_server->start();
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(automation::Endpoint::address(classidentity::progId));
        // A bare local connection already counts as a live instance. The client must be counted
        // before it leaves, or its departure would mean nothing.
        QTRY_COMPARE(m_server->liveInstances(), 1);
        QSignalSpy finished(m_server.get(), &ServerApp::finished);
        edit(backup(), "edDBFileName")->setText(dataFile(u"Start.adb"_s));
        edit(backup(), "edBackupFileName")->setText(dataFile(u"new.abk"_s));
        button(backup(), "bnBackup")->click();
        // Destroying the socket drops the connection while the backup is still running.
        client.reset();
        QTRY_COMPARE(m_server->liveInstances(), 0);
        // Gives a premature end time to show itself; the count below would otherwise be read
        // before the server had a chance to react.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
        button(progress(), "bnCancel")->click();
        QVERIFY(waitForMessage(1));
        // An operation ended by cancelling counts as finished too: the postponed end of the server
        // follows, and exactly once.
        QTRY_COMPARE(finished.count(), 1);
    }
};

// Supplies main() with a QApplication. The moc file is included because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(ArchiveDialogsTest)
#include "tst_archivedialogs.moc"
