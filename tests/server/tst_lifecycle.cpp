/*
 * Runs a whole ServerApp inside the test process and checks when it ends, what it asks first and
 * what it shows. Each case gets a fresh sandbox, starts the server in user or automation mode and
 * connects clients to its local address. The clients are bare sockets where it matters only that
 * one is there, and a ClientThread where calls have to be answered. The end of the server is
 * observed through its finished signal, and message boxes go to the sandbox, which records them
 * and gives the prepared answers. Connections are noticed through the event loop, so cases wait
 * for liveInstances() before they go on.
 */
#include "server/app/private/serverapp.h"
#include "server/core/classidentity.h"
#include "server/gui/configuratorwindow.h"
#include "server/gui/signinjournalwindow.h"
#include "server/gui/trayicon.h"
#include "tests/automation/clientthread.h"
#include "tests/server/configurationfixture.h"
#include "tests/server/serversupport.h"

#include "platform/automation/endpoint.h"
#include "platform/dataset/workingcopy.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"
#include "platform/widgets/grid/datagrid.h"

#include <QAction>
#include <QDir>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace kelmarin;

namespace {

// Compared as a whole, line breaks included, so a change of wording in the server has to be made
// here as well.
const QString QuestionText =
    u"В приложении имеются активные COM объекты. Один или более клиентов могут ссылаться на эти "
    u"объекты, таким образом, закрытие приложения может вызвать сбой клиентских приложений.\n\n"
    u"Вы уверены, что хотите закрыть это приложение?"_s;

std::unique_ptr<QLocalSocket> connectClient()
{
    // connectToServer() returns before the server, which needs this thread's event loop, has taken
    // the connection. Callers therefore wait with QTRY_COMPARE and must keep the pointer:
    // destroying the socket is how a client leaves.
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(automation::Endpoint::address(classidentity::progId));
    return socket;
}

} // namespace

// The cases act as the administrator, through menu actions, and as clients, through connections.
// Whatever they leave behind is removed in cleanup(), which also runs after a failed case.
class LifecycleTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the server, and so destroyed after it: the server works on the sandbox's
    // data folder until its end.
    std::unique_ptr<support::ServerSandbox> m_sandbox;
    std::unique_ptr<ServerApp> m_server;

    // For cases that use the sandbox's standard configuration. Those that need another folder, a
    // spy before the start or a time limit build the ServerApp themselves.
    ServerApp& startServer(automation::StartMode mode)
    {
        m_server = std::make_unique<ServerApp>(m_sandbox->dataFolder(), mode);
        m_server->start();
        return *m_server;
    }

    // Each way the administrator closes the server.
    void triggerClose(const QString& command)
    {
        // N5 is in the icon's menu; the other names are looked up as actions of the configurator
        // window.
        if (command == u"N5"_s) {
            m_server->trayIcon()->closeServerAction()->trigger();
            return;
        }
        QAction* action = m_server->configurator()->findChild<QAction*>(command);
        // A failed check leaves just this helper, not the case that called it, and keeps the null
        // action from being triggered.
        QVERIFY2(action, qPrintable(command));
        action->trigger();
    }

private slots:
    void init() { m_sandbox = std::make_unique<support::ServerSandbox>(); }
    void cleanup()
    {
        // The server goes first, while its data folder still exists.
        m_server.reset();
        m_sandbox.reset();
    }

    void trayMenu()
    {
        startServer(automation::StartMode::User);
        TrayIcon* tray = m_server->trayIcon();
        QCOMPARE(tray->menu()->objectName(), u"bsSkinPopupMenu1"_s);
        QStringList names;
        QStringList captions;
        for (QAction* action : tray->menu()->actions()) {
            names.append(action->objectName());
            captions.append(action->text());
            QVERIFY(!action->icon().isNull());
        }
        QCOMPARE(names, QStringList({u"N4"_s, u"N7"_s, u"N8"_s, u"N5"_s}));
        QCOMPARE(captions, QStringList({u"Конфигуратор"_s, u"Резервное копирование БД"_s, u"Восстановление БД"_s,
                                        u"Закрыть сервер"_s}));
        QCOMPARE(tray->frameCount(), 7);
        QCOMPARE(tray->animationInterval(), 400);
        // Seven frames numbered from 0: six steps lead to 1 through 6, and the seventh wraps to 0,
        // as 7 % 7 is 0.
        for (int i = 1; i <= 7; ++i) {
            tray->advanceFrame();
            QCOMPARE(tray->currentFrame(), i % 7);
        }
        // No notification area offscreen: the server serves all the same.
        QVERIFY(!tray->isShown());
        // The socket lives to the end of the case. Without the variable it would be closed at once
        // and the instance would not stay.
        auto client = connectClient();
        QTRY_COMPARE(m_server->liveInstances(), 1);
    }

    // The checks clients asked for, in the configurator's "Допуск" → "Журнал входов".
    void signInJournalShownInTheConfigurator()
    {
        startServer(automation::StartMode::User);
        // A call needs its answer while the server works in this thread, so it is made through the
        // client's run(), and remote is used nowhere else.
        ClientThread client;
        client.connectTo(automation::Endpoint::address(classidentity::progId));
        const QCborMap params{
            {u"Предприятие"_s, u"Цех А"_s}, {u"Пользователь"_s, u"Иванов"_s}, {u"Пароль"_s, u"Иванов"_s}};
        const bool matched = client.run([&] {
            return client.remote->AS_Execute(u"DataSetProvider2"_s, u"ПроверитьПароль"_s, params, {})
                .value(u"params"_s)
                .toMap()
                .value(u"Совпадает"_s)
                .toBool();
        });
        QVERIFY(matched);
        QAction* item = m_server->configurator()->findChild<QAction*>(u"MenuItem2"_s);
        QVERIFY(item);
        QCOMPARE(item->text(), u"Журнал входов"_s);
        // The window is asked for after the item was triggered, so that it shows the entry made by
        // the check above.
        item->trigger();
        QWidget* window = m_server->signInJournalWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), u"Журнал входов"_s);
        const QString shown = window->findChild<QPlainTextEdit*>(u"journalText"_s)->toPlainText();
        // The client came through the local address, and the journal names it as this computer and
        // not by a network origin.
        QVERIFY2(shown.contains(u"\tвход\tЦех А\tИванов\tэтот компьютер"_s), qPrintable(shown));
        // The mask drops Qt's owner bits and keeps user, group and other, so the file must be
        // readable and writable for its user alone.
        const QFile::Permissions rights = QFile::permissions(QDir(m_sandbox->dataFolder()).filePath(u"signins.log"_s));
        QCOMPARE(rights & 0x0fff, QFile::Permissions(QFile::ReadUser | QFile::WriteUser));
    }

    // A client reading while the window's save is still open sees only committed rows: then,
    // and after the save is rolled back, when a kept answer would go on showing the row.
    void clientsNeverSeeUncommittedConfiguration()
    {
        startServer(automation::StartMode::User);
        // The configurator's own connection, so the row below is pending exactly where the
        // window's edits would be.
        engine::Database window = m_server->configurator()->configuration();
        // Counted through a separate connection before the save begins. The client's answer must
        // keep to this number.
        const qint64 committed = engine::Table(engine::Database::open(window.fileName()), u"Pred"_s).recordCount();
        ClientThread client;
        client.connectTo(automation::Endpoint::address(classidentity::progId));
        const auto departments = [&] {
            // The outer lambda is called here, the inner one is handed to the client to run, so
            // the server can answer meanwhile.
            return client.run([&] {
                return client.remote->AS_GetRecords(u"DataSetProvider1"_s, -1, 0, {}, {}, {})
                    .value(u"recsOut"_s)
                    .toInteger();
            });
        };
        window.begin();
        engine::Table pred(window, u"Pred"_s);
        // The first value is left null, and the insert stays inside the open transaction.
        pred.insert({QVariant(), u"Несохранённый цех"_s, u"/tmp/none.adb"_s});
        QCOMPARE(departments(), committed);
        window.rollback();
        QCOMPARE(departments(), committed);
    }

    void closingWithoutClientsAsksNothing()
    {
        startServer(automation::StartMode::User);
        QSignalSpy finished(m_server.get(), &ServerApp::finished);
        m_server->trayIcon()->closeServerAction()->trigger();
        // Compared without waiting: with no client the signal comes during trigger() itself.
        QCOMPARE(finished.size(), 1);
        QVERIFY(m_sandbox->recorded().messages().empty());
    }

    void closingWithLiveClientsAsks_data()
    {
        // The window's state is part of the table because refusing to close must leave it as it
        // was, hidden or shown.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("icon menu, window hidden") << u"N5"_s << false;
        QTest::newRow("icon menu, window shown") << u"N5"_s << true;
        QTest::newRow("Выход") << u"N2"_s << true;
        QTest::newRow("Закрыть окно конфигуратора") << u"N12"_s << true;
    }
    void closingWithLiveClientsAsks()
    {
        QFETCH(QString, command);
        QFETCH(bool, windowShown);
        startServer(automation::StartMode::User);
        if (windowShown)
            m_server->configurator()->showMaximized();
        QSignalSpy finished(m_server.get(), &ServerApp::finished);
        auto client = connectClient();
        // The question is asked only for clients the server already counts, so triggering before
        // this point could close it without a word.
        QTRY_COMPARE(m_server->liveInstances(), 1);

        // The answer has to be prepared before the command, since the question is asked and
        // answered inside trigger().
        m_sandbox->recorded().service().answers = {QMessageBox::No};
        triggerClose(command);
        QCOMPARE(m_sandbox->recorded().messages().size(), std::size_t(1));
        const widgets::Message& question = m_sandbox->recorded().messages().front();
        QCOMPARE(question.caption, u"Предупреждение COM Сервера"_s);
        QCOMPARE(question.text, QuestionText);
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::No);
        // After "No" nothing may have changed: no finished signal, the window as before and the
        // client still connected. That is also what lets the same command be tried again with
        // "Yes".
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_server->configurator()->isVisible(), windowShown);
        QCOMPARE(m_server->liveInstances(), 1);

        // Replaces the prepared answers, so the same command now goes through and the signal comes
        // exactly once.
        m_sandbox->recorded().service().answers = {QMessageBox::Yes};
        triggerClose(command);
        QCOMPARE(finished.size(), 1);
    }

    void tableThatCannotOpenIsShownOnTheServersScreen()
    {
        // A folder of its own, with a configuration that lacks Clients1, so the server is built
        // here and not by startServer().
        const QString data = m_sandbox->filePath(u"without Clients1/Data"_s);
        fixture::writeConfiguration(data, {datamodel::departmentsTable(), datamodel::usersTable()});
        m_server = std::make_unique<ServerApp>(data, automation::StartMode::User);
        m_server->start();
        m_sandbox->recorded().messages().clear(); // what the configurator window said of the missing table
        auto client = connectClient();
        QTRY_COMPARE(m_server->liveInstances(), 1);
        // The text comes with the client, not with the start: the recorded messages were cleared
        // before the client connected. The client keeps its connection all the same.
        QTRY_COMPARE(m_sandbox->recorded().messages().size(), std::size_t(1));
        const widgets::Message& shown = m_sandbox->recorded().messages().front();
        QVERIFY2(shown.text.contains(u"Clients1"_s), qPrintable(shown.text));
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QCOMPARE(m_server->liveInstances(), 1);
    }

    void endOfLastClient_data()
    {
        // The start mode decides: after the last client has left, a server started by automation
        // finishes once and one started by a user stays.
        QTest::addColumn<automation::StartMode>("mode");
        QTest::addColumn<int>("finishes");
        QTest::newRow("automation") << automation::StartMode::Automation << 1;
        QTest::newRow("user") << automation::StartMode::User << 0;
    }
    void endOfLastClient()
    {
        QFETCH(automation::StartMode, mode);
        QFETCH(int, finishes);
        startServer(mode);
        // Even an open configurator window does not keep a server the system started.
        m_server->configurator()->showMaximized();
        QSignalSpy finished(m_server.get(), &ServerApp::finished);
        auto first = connectClient();
        auto second = connectClient();
        QTRY_COMPARE(m_server->liveInstances(), 2);
        // One of two clients leaving must not end the server in either mode.
        first.reset();
        QTRY_COMPARE(m_server->liveInstances(), 1);
        QCOMPARE(finished.size(), 0);
        second.reset();
        QTRY_COMPARE(m_server->liveInstances(), 0);
        QTRY_COMPARE(finished.size(), finishes);
        // With 0 expected, the check above passes at once. The pause gives an unwanted or repeated
        // signal the time to show up before the count is compared again.
        QTest::qWait(100);
        QCOMPARE(finished.size(), finishes);
        QVERIFY(m_sandbox->recorded().messages().empty());
    }

    // A server the system started for a workstation that went before connecting does not wait
    // for it for ever; one started by a user does, and a client that came in time keeps it.
    void endWithoutFirstClient_data()
    {
        QTest::addColumn<automation::StartMode>("mode");
        QTest::addColumn<bool>("clientInTime");
        QTest::addColumn<int>("finishes");
        QTest::newRow("automation, nobody came") << automation::StartMode::Automation << false << 1;
        QTest::newRow("automation, a client came") << automation::StartMode::Automation << true << 0;
        QTest::newRow("user, nobody came") << automation::StartMode::User << false << 0;
    }
    void endWithoutFirstClient()
    {
        QFETCH(automation::StartMode, mode);
        QFETCH(bool, clientInTime);
        QFETCH(int, finishes);
        // Not done by startServer(): the spy has to be attached before the start, and the wait for
        // the first client is cut to 300 ms.
        m_server = std::make_unique<ServerApp>(m_sandbox->dataFolder(), mode);
        QSignalSpy finished(m_server.get(), &ServerApp::finished);
        m_server->start(std::chrono::milliseconds(300));
        // Stays null in the rows where nobody comes; otherwise it keeps the client connected past
        // the time limit.
        decltype(connectClient()) client;
        if (clientInTime) {
            client = connectClient();
            QTRY_COMPARE(m_server->liveInstances(), 1);
        }
        // Twice the 300 ms limit. An automation server nobody reached has finished once by then,
        // while a client that came in time, or a start by a user, leaves the count at 0.
        QTest::qWait(600);
        QCOMPARE(finished.size(), finishes);
    }

    // The system ends a server whose clients have gone even while its window is open: what was
    // typed there is saved first, as closing the window would.
    void endOfLastClientKeepsTypedEdits()
    {
        startServer(automation::StartMode::Automation);
        m_server->configurator()->showMaximized();
        auto client = connectClient();
        QTRY_COMPARE(m_server->liveInstances(), 1);
        auto* users = m_server->configurator()->findChild<widgets::DataGrid*>(u"wwDBGrid1"_s);
        QVERIFY(users);
        // A reference into the grid of a living server. It may still be read after the finished
        // signal, because the ServerApp object itself exists until cleanup().
        dataset::WorkingCopy& clients = *users->workingCopy();
        // Makes sure the grid stands on the user who is about to be renamed.
        QCOMPARE(clients.value(u"Пользователь"_s).toString(), u"Петров"_s);
        // The edit is left open, with nothing posted: saving it is up to the server's ending.
        clients.edit();
        clients.setValue(u"Пользователь"_s, u"Петров-Водкин"_s);

        QSignalSpy finished(m_server.get(), &ServerApp::finished);
        client.reset();
        QTRY_COMPARE(finished.size(), 1);
        // Back in Browse, the working copy has no open edit left. The state alone does not show
        // that the text was kept, hence the look into the file.
        QCOMPARE(clients.state(), dataset::WorkingCopy::State::Browse);
        QStringList names;
        // Read through a new connection, so the name counts just when it was really committed to
        // the file.
        engine::Table stored(engine::Database::open(m_sandbox->filePath(u"Data/Start.adb"_s)), u"Clients"_s);
        for (const engine::Table::Row& row : stored.rows())
            names.append(row[std::size_t(stored.requireField(u"Пользователь"_s))].toString());
        QVERIFY2(names.contains(u"Петров-Водкин"_s), qPrintable(names.join(u", "_s)));
    }
};

// Needs a full QApplication, as the cases open windows and menus.
QTEST_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
