/*
 * Runs a copy of the server as a real process and checks it from outside, by exit codes, standard
 * error, registry keys, the local endpoint and the process list. initTestCase points the XDG
 * folders into a temporary folder, puts the executable there and writes its Data folder. The later
 * cases share all this, so one that damages a file or blocks the registry has to put it back for
 * the next. A server is started either by run and runToEnd, which give access to its output and
 * exit code, or by automation::activate, after which it is seen through serverPids alone.
 */
#include "server/core/classidentity.h"
#include "tests/automation/testcertificates.h"
#include "tests/server/configurationfixture.h"
#include "tests/support/readonlyfolder.h"

#include "platform/automation/broker.h"
#include "platform/automation/classregistration.h"
#include "platform/automation/endpoint.h"
#include "platform/automation/registry.h"
#include "platform/automation/remoteappserver.h"
#include "platform/dataset/packet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace kelmarin;

namespace {

// Part of the one line an ordinary start, without arguments, is expected to write to standard
// error here. Two cases look for it.
const QString TrayNotice = u"область уведомлений недоступна"_s;

automation::Registry classesRoot()
{
    return automation::Registry(automation::Hive::ClassesRoot);
}

// The probe connects and goes without sending a request, so true means that the server listens,
// not that it could read its databases. One try waits at most 100 ms; callers repeat it with
// QTRY_VERIFY.
bool endpointAnswers()
{
    QLocalSocket probe;
    probe.connectToServer(automation::Endpoint::address(classidentity::progId));
    return probe.waitForConnected(100);
}

// True while either key is there. So !registered() shows that both are gone, while registered()
// does not show that both were written.
bool registered()
{
    return classesRoot().keyExists(automation::classKey(classidentity::classId)) ||
           classesRoot().keyExists(classidentity::progId);
}

// Passes the department as the parameter Предприятие and returns the users in the order of the
// packet's rows. A department without users gives an empty list; a failure on the server comes out
// as the AppServerError of the call.
QStringList departmentUsers(automation::AppServer& client, const QString& department)
{
    const QCborMap answer =
        client.AS_GetRecords(u"DataSetProvider2"_s, -1, 0, {}, QCborMap{{u"Предприятие"_s, department}}, {});
    const auto packet = dataset::DataPacket::fromCbor(answer.value(u"data"_s));
    // Found by name, so the place of the column does not matter. The packet must have the field,
    // as the index is used for each row as it is.
    const int user = dataset::fieldIndex(packet.fields, u"Пользователь"_s);
    QStringList users;
    for (const auto& row : packet.rows)
        users.append(row[std::size_t(user)].toString());
    return users;
}

} // namespace

// QtTest runs the slots in the order of declaration. registrationWrittenAndRemoved has to stay
// first, since it expects that nothing is registered yet.
class ProcessTest : public QObject
{
    Q_OBJECT

private:
    // Holds config, run and server for the whole program, and is deleted with the test object.
    QTemporaryDir m_root;
    // The copy under m_root, set in initTestCase. Its path tells our servers from another one
    // running on the machine.
    QString m_executable;

    // Processes running our copy of the server, wherever they were started from.
    QList<qint64> serverPids() const
    {
        QList<qint64> pids;
        // Both sides are made canonical, because /proc/<pid>/exe leads to the real file while the
        // temporary folder may itself lie behind a link. A process whose link cannot be read gives
        // an empty path, which matches nothing as long as the copy exists.
        const QString target = QFileInfo(m_executable).canonicalFilePath();
        for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
            // /proc has folders such as sys and net too; for those toLongLong leaves number false.
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && QFileInfo(u"/proc/%1/exe"_s.arg(entry)).canonicalFilePath() == target)
                pids.append(pid);
        }
        return pids;
    }

    // Does not wait for the start. The caller owns the process, and the destructor of QProcess
    // kills a child still running, so a case that returns early on a failed check leaves no server
    // behind.
    std::unique_ptr<QProcess> run(const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->start(m_executable, arguments);
        return process;
    }

    // A failed check returns from this function only: the case is marked as failed, but the
    // calling slot goes on, with standardError left as it was.
    void runToEnd(const QStringList& arguments, int expectedExitCode, QString* standardError = nullptr)
    {
        auto process = run(arguments);
        // Waiting this way keeps the event loop running, through which QProcess learns that the
        // child has ended.
        QTRY_COMPARE_WITH_TIMEOUT(process->state(), QProcess::NotRunning, 20000);
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), expectedExitCode);
        if (standardError)
            *standardError = QString::fromLocal8Bit(process->readAllStandardError());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QDir root(m_root.path());
        QVERIFY(root.mkpath(u"config"_s));
        QVERIFY(root.mkpath(u"run"_s));
        // The XDG specification wants the runtime folder open to its owner alone, mode 0700; Qt
        // warns about any other mode.
        QFile::setPermissions(root.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The environment is changed before the first start, as a child gets the values that hold
        // when it is started.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(u"config"_s)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(u"run"_s)));
        // This folder is only named, not made. readOnlyDataFolderIsServedAndSaysSo checks that the
        // server puts nothing of its own there.
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(u"data"_s)));
        // Lets the server, a GUI program, start on a machine without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The server finds its Data folder beside its executable.
        QVERIFY(root.mkpath(u"server"_s));
        m_executable = root.filePath(u"server/Kelmarin"_s);
        // QFile::copy takes the permissions along, so the copy can be executed.
        QVERIFY(QFile::copy(QStringLiteral(KELMARIN_EXECUTABLE), m_executable));
        fixture::writeConfiguration(root.filePath(u"server/Data"_s));
    }
    // Runs after each case and each data row. Servers need a moment to end after their last
    // client, and one left over would answer the endpointAnswers of the next case in place of the
    // server started there.
    void cleanup() { QTRY_VERIFY_WITH_TIMEOUT(serverPids().isEmpty(), 15000); }

    void registrationWrittenAndRemoved()
    {
        QVERIFY(!registered());
        runToEnd({u"/REGSERVER"_s}, 0);
        const automation::Registry hkcr = classesRoot();
        const QString key = automation::classKey(classidentity::classId);
        QCOMPARE(hkcr.value(key), std::optional(u"DDGSimple Object"_s));
        // The path must be that of the copy: serverPids counts only processes of this executable,
        // so a server activated from elsewhere would go unnoticed.
        QCOMPARE(hkcr.value(automation::localServerKey(classidentity::classId)),
                 std::optional(QFileInfo(m_executable).absoluteFilePath()));
        QCOMPARE(hkcr.value(key + u"\\ProgID"_s), std::optional(classidentity::progId));
        QCOMPARE(hkcr.value(key + u"\\TypeLib"_s), std::optional(classidentity::libraryId));
        QCOMPARE(hkcr.value(key, u"AppID"_s), std::optional(classidentity::classId));
        QCOMPARE(hkcr.value(key, u"Sockets"_s), std::optional(u"1"_s));
        QCOMPARE(hkcr.value(key, u"Web"_s), std::optional(u"1"_s));
        QCOMPARE(hkcr.value(classidentity::progId + u"\\Clsid"_s), std::optional(classidentity::classId));

        // The option is taken with a slash or a dash and in different case: /REGSERVER above,
        // -unregserver here, -UnRegServer below.
        runToEnd({u"-unregserver"_s}, 0);
        QVERIFY(!registered());
        // Removing what is not there is no failure.
        runToEnd({u"-UnRegServer"_s}, 0);
    }

    // Both starts meet the same blocked hive. The explicit command must fail with exit code 1 and
    // a reason, while the ordinary start must serve and say nothing of it.
    void registrationFailureReportedOnlyForRegserver()
    {
        // The hive cannot be written where a folder stands in its place.
        const QString hive = automation::Registry::hiveLocation(automation::Hive::ClassesRoot);
        // A hive file left by the case before has to go first, as mkpath makes no folder where a
        // file stands. The result is not checked, since there may be no file.
        QFile::remove(hive);
        QVERIFY(QDir().mkpath(hive));
        QString standardError;
        runToEnd({u"-regserver"_s}, 1, &standardError);
        QVERIFY2(!standardError.trimmed().isEmpty(), "the failure was not reported");

        // An ordinary start carries on in silence and serves.
        auto server = run({});
        QTRY_VERIFY_WITH_TIMEOUT(endpointAnswers(), 10000);
        // A server started without arguments does not end with its clients, so it has to be
        // killed. What it wrote before stays readable through QProcess.
        server->kill();
        QTRY_COMPARE_WITH_TIMEOUT(server->state(), QProcess::NotRunning, 10000);
        // What the server itself says (the platform plugin has its own remarks).
        const QStringList said = QString::fromLocal8Bit(server->readAllStandardError())
                                     .split(u'\n', Qt::SkipEmptyParts)
                                     .filter(QRegularExpression(u"^Kelmarin: "_s));
        // Put back before the checks: a failed one leaves the function, and the later cases need a
        // hive that can be written.
        QVERIFY(QDir(hive).removeRecursively());
        // One line is the tray notice alone; a remark about the registration would make it two.
        QVERIFY2(said.size() == 1, qPrintable(said.join(u'|')));
        QVERIFY2(said.front().contains(TrayNotice), qPrintable(said.front()));
    }

    void activationStartsServerForItsClients()
    {
        runToEnd({u"/RegServer"_s}, 0);
        QVERIFY(serverPids().isEmpty());
        auto first = automation::activate(classidentity::progId);
        QCOMPARE(serverPids().size(), 1);
        // Activation by class id must find the server that activation by program id started, so
        // the count stays at one.
        auto second = automation::activate(classidentity::classId);
        QCOMPARE(serverPids().size(), 1);

        QCOMPARE(first->AS_GetProviderNames().size(), 3);
        QCOMPARE(departmentUsers(*second, u"Цех А"_s), QStringList({u"Иванов"_s, u"Сидоров"_s}));
        // One of two clients goes. The server may end only when the last one has gone, which
        // second.reset() below brings about.
        first.reset();
        // The other client is served on.
        QCOMPARE(departmentUsers(*second, u"Без пользователей"_s), QStringList());
        QCOMPARE(departmentUsers(*second, u"Цех Б"_s), QStringList({u"Петров"_s}));
        QCOMPARE(serverPids().size(), 1);

        second.reset();
        // This server is no QProcess of ours, so its end shows only in the process list.
        QTRY_VERIFY_WITH_TIMEOUT(serverPids().isEmpty(), 10000);
    }

    // Started for a client, nobody sees a window: what cannot be read goes to standard error and
    // to the client as the failure of its calls, and the server still ends with its client.
    void unreadableDatabasesUnderActivation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        // Whether the query for users still works with the file damaged. Start.adb is needed for
        // it; a damaged Шаблон.adb leaves it working and is reported on standard error alone.
        QTest::addColumn<bool>("configurationRead");
        QTest::newRow("empty configuration") << u"Start.adb"_s << QByteArray() << false;
        QTest::newRow("damaged template") << u"Шаблон.adb"_s << QByteArray(4096, '\x5a') << true;
    }
    void unreadableDatabasesUnderActivation()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, configurationRead);
        const QString path = QDir(m_root.path()).filePath(u"server/Data/"_s + file);
        // QFile::copy does not overwrite, so a .kept file left from before fails the case here,
        // before the good copy could be replaced by a damaged one.
        QVERIFY(QFile::copy(path, path + u".kept"_s));
        // Runs on a failed check too. The damaged file is removed first, because QFile::rename
        // does not replace an existing file.
        const auto restore = qScopeGuard([&] {
            QFile::remove(path);
            QFile::rename(path + u".kept"_s, path);
        });
        {
            // The block closes the file, and so writes out its buffer, before the server opens it.
            // With empty content the truncation alone does the damage.
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write(content);
        }
        // Started by hand with the option and not through activate, so that its standard error can
        // be read at the end.
        auto server = run({u"-Embedding"_s});
        QTRY_VERIFY_WITH_TIMEOUT(endpointAnswers(), 10000);
        auto client =
            automation::RemoteAppServer::connectTo(automation::Endpoint::address(classidentity::progId), 5000);
        // Holds for both rows: the server answers calls even when one of its databases cannot be
        // read.
        QCOMPARE(client->AS_GetProviderNames().size(), 3);
        if (configurationRead) {
            QCOMPARE(departmentUsers(*client, u"Цех Б"_s), QStringList({u"Петров"_s}));
        } else {
            // Stays empty if the call succeeds after all, and then the check below fails too.
            QString failure;
            try {
                departmentUsers(*client, u"Цех Б"_s);
            } catch (const automation::AppServerError& error) {
                failure = error.text();
            }
            // The client learns why, as the server's standard error tells it.
            QVERIFY2(failure.contains(file), qPrintable(failure));
        }
        // The only client goes, which must end the server; its output is complete once it has
        // ended.
        client.reset();
        QTRY_COMPARE_WITH_TIMEOUT(server->state(), QProcess::NotRunning, 10000);
        const QString said = QString::fromLocal8Bit(server->readAllStandardError());
        QVERIFY2(said.contains(file), qPrintable(said));
    }

    // A server told to serve the network and unable to do it safely does not start at all, and
    // says why; it never serves the network without TLS and the list of admitted machines.
    void networkConfigurationMistakesStopTheStart_data()
    {
        // %1 stands for the port, which is known only when the test function has picked one.
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("fault"); // what else is wrong
        QTest::addColumn<QString>("said");
        const QString complete = u"Listen=127.0.0.1:%1\nCertificate=server.crt\nPrivateKey=server.key\n"
                                 u"ClientCertificates=clients.txt\n"_s;
        QTest::newRow("no certificate")
            << u"Listen=127.0.0.1:%1\nPrivateKey=server.key\nClientCertificates=clients.txt"_s << QString()
            << u"не задан Certificate"_s;
        QTest::newRow("no list of machines") << u"Listen=127.0.0.1:%1\nCertificate=server.crt\nPrivateKey=server.key"_s
                                             << QString() << u"не задан ClientCertificates"_s;
        // Has no %1, so filling in the port changes nothing and the address stays without one.
        QTest::newRow("no port") << u"Listen=127.0.0.1\nCertificate=server.crt"_s << QString()
                                 << u"не имеет вида узел:порт"_s;
        // The configuration is complete in this row and the next, so the start can fail only
        // through what fault names. The test function compares these words literally.
        QTest::newRow("key others may read") << complete << u"open key"_s << u"доступен другим пользователям"_s;
        QTest::newRow("address taken") << complete << u"port taken"_s
                                       << u"Не удалось открыть точку подключения по сети"_s;
    }
    void networkConfigurationMistakesStopTheStart()
    {
        QFETCH(QString, configuration);
        QFETCH(QString, fault);
        QFETCH(QString, said);
        const QDir data(QDir(m_root.path()).filePath(u"server/Data"_s));
        const TestCertificates made(data.path());
        const TestCertificates::Pair server = made.selfSigned(u"server"_s);
        made.clientList(u"clients.txt"_s, {server});
        // A kelmarin.conf left in the Data folder would stop the servers of the later cases as
        // well, so the files go even when a check fails.
        const auto remove = qScopeGuard([&] {
            for (const QString& file : {u"kelmarin.conf"_s, u"server.crt"_s, u"server.key"_s, u"clients.txt"_s})
                QFile::remove(data.filePath(file));
        });
        // Read permission for the group is the only thing added to the owner's rights, and it is
        // already too much for a private key.
        if (fault == u"open key")
            QVERIFY(QFile::setPermissions(server.key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QTcpServer taken;
        // Without a port given, the system picks a free one. In the row "port taken" this socket
        // goes on listening until the function ends, so it holds the port while the server tries
        // to open it.
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        const quint16 port = taken.serverPort();
        if (fault != u"port taken")
            taken.close(); // the port is free again for the server
        QFile file(data.filePath(u"kelmarin.conf"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Network]\n" + configuration.replace(u"%1"_s, QString::number(port)).toUtf8());
        // Closed before the start, so that the server reads the whole file.
        file.close();
        QString standardError;
        runToEnd({u"-Embedding"_s}, 1, &standardError);
        QVERIFY2(standardError.contains(said), qPrintable(standardError));
    }

    // A disk remounted read-only after an error: the configuration there is the one served,
    // and the server says it cannot be changed.
    void readOnlyDataFolderIsServedAndSaysSo()
    {
        const QString data = QDir(m_root.path()).filePath(u"server/Data"_s);
        QString standardError;
        {
            // Has to come before run, as the child takes over the mount namespace in force when it
            // starts, and has to last until the server has ended.
            const ReadOnlyFolder readOnly(data);
            if (!readOnly.failure().isEmpty())
                QSKIP(qPrintable(readOnly.failure()));
            auto server = run({u"-Embedding"_s});
            QTRY_VERIFY_WITH_TIMEOUT(endpointAnswers(), 10000);
            auto client =
                automation::RemoteAppServer::connectTo(automation::Endpoint::address(classidentity::progId), 5000);
            QCOMPARE(departmentUsers(*client, u"Цех Б"_s), QStringList({u"Петров"_s}));
            client.reset();
            QTRY_COMPARE_WITH_TIMEOUT(server->state(), QProcess::NotRunning, 10000);
            standardError = QString::fromLocal8Bit(server->readAllStandardError());
        }
        QVERIFY2(standardError.contains(u"Папка данных сервера %1 недоступна для записи"_s.arg(data)),
                 qPrintable(standardError));
        // The server must not turn to a folder under XDG_DATA_HOME when its own cannot be written.
        QVERIFY(!QFileInfo::exists(QDir(m_root.path()).filePath(u"data/Kelmarin"_s)));
    }

    // A restore killed half way left its copy beside the target; the next start removes it, and
    // nothing else.
    void startRemovesWhatKilledRestoresLeft()
    {
        const QDir data(QDir(m_root.path()).filePath(u"server/Data"_s));
        // Only the first is to go: after ".adb.restore-" it has six Latin letters and digits,
        // a1B2c3. The second has six characters there too, but Cyrillic ones among them, and the
        // third has "restore" in another place.
        const QStringList names{u"Цех.adb.restore-a1B2c3"_s, u"Цех.adb.restore-копия1"_s, u"Цех.restore.adb"_s};
        for (const QString& name : names) {
            QFile file(data.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
            // Flushed before the time is set, since a later write of the buffer would set the
            // modification time to now again. The files end up two minutes old.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
        }
        const auto removeAll = qScopeGuard([&] {
            for (const QString& name : names)
                QFile::remove(data.filePath(name));
        });
        auto server = run({u"-Embedding"_s});
        QTRY_VERIFY_WITH_TIMEOUT(endpointAnswers(), 10000);
        // Checked as soon as the endpoint answers, so the removal must be done before the server
        // takes connections. The names in the list are already in the order entryList sorts them.
        QCOMPARE(data.entryList({u"*restore*"_s}, QDir::Files), QStringList(names.mid(1)));
        // No client comes but the probe, and the server must still end by itself.
        QTRY_COMPARE_WITH_TIMEOUT(server->state(), QProcess::NotRunning, 15000);
    }

    // A server started without arguments keeps running with no client connected, unlike one
    // started with -Embedding or by activation.
    void userModeOutlivesItsClients()
    {
        // Removed first, so that the registration seen below can only come from the server's own
        // start.
        runToEnd({u"-UNREGSERVER"_s}, 0);
        auto server = run({});
        // An ordinary start writes the registration again.
        QTRY_VERIFY_WITH_TIMEOUT(registered(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(endpointAnswers(), 10000);
        // A server is running already, so activation must connect to it and start no second one.
        auto client = automation::activate(classidentity::progId);
        QCOMPARE(serverPids().size(), 1);
        QCOMPARE(departmentUsers(*client, u"Цех Б"_s), QStringList({u"Петров"_s}));
        client.reset();
        // Gives a server that wrongly ends with its client a second in which to do so.
        QTest::qWait(1000);
        QCOMPARE(server->state(), QProcess::Running);
        // A later client reaches the same server.
        client = automation::activate(classidentity::progId);
        // Comparing the id, and not just the count, shows that this is the process started above
        // and not a new one in its place.
        QCOMPARE(serverPids(), QList<qint64>{server->processId()});
        client.reset();

        server->kill();
        QTRY_COMPARE_WITH_TIMEOUT(server->state(), QProcess::NotRunning, 10000);
        const QString standardError = QString::fromLocal8Bit(server->readAllStandardError());
        // The notice comes once for the start, not again for each client.
        QCOMPARE(standardError.count(TrayNotice), 1);
    }
};

// The test itself needs only QCoreApplication; the windows are the server's.
QTEST_GUILESS_MAIN(ProcessTest)
#include "tst_process.moc"
