/*
 * Drives activate() through its outcomes: class not registered, endpoint already running, server
 * that fails to start, and server started as a process of its own. Registry and sockets are moved
 * into temporary folders, and init() deletes the registry file before each test, which then
 * registers the server it needs. Activation blocks, so it runs on a ClientThread while the main
 * loop goes on serving an endpoint in this process.
 */
#include "platform/automation/broker.h"
#include "platform/automation/classregistration.h"
#include "platform/automation/endpoint.h"
#include "platform/automation/registry.h"

#include "tests/automation/clientthread.h"
#include "tests/automation/fakeappserver.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace automation;
using namespace Qt::StringLiterals;

namespace {

const QString Clsid = u"{0EFD24C9-5260-11D3-8DD0-006097319291}"_s;
// The fake server's main() opens its endpoint under this same name; with another one, activation
// would wait at an address nobody serves.
const QString ProgId = u"SimpleServ.DDGSimple"_s;

void registerServer(const QString& path)
{
    ClassDescription d;
    d.clsid = d.appId = Clsid;
    d.progId = ProgId;
    d.description = u"DDGSimple Object"_s;
    d.version = u"1.0"_s;
    d.serverPath = path;
    d.typeLibrary = {u"{0EFD24C6-5260-11D3-8DD0-006097319291}"_s, u"1.0"_s, 0x409, u"Project2 Library"_s};
    Registry hive(Hive::ClassesRoot);
    registerClass(hive, d);
}

// Tries the socket for at most 200 ms. The probe closes its connection on return and sends
// nothing.
bool endpointAnswers()
{
    QLocalSocket probe;
    probe.connectToServer(Endpoint::address(ProgId));
    return probe.waitForConnected(200);
}

} // namespace

class BrokerTest : public QObject
{
    Q_OBJECT

private:
    // Declared before m_client, so the folders are removed only after the client's thread has
    // ended.
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    ClientThread m_client;

    // A stand-in server: a shell script with the given body.
    QString script(const QString& name, const char* body)
    {
        const QString path = m_config.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("#!/bin/sh\n") + body + '\n');
        file.close();
        // The script is closed before it is run, since Linux refuses to execute a file still open
        // for writing; the owner's execute bit is needed as well.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Empty when activation succeeds, as failureOf() returns the text of a failure only.
    QString activationFailure(const QString& name, ActivationOptions options = {})
    {
        return m_client.failureOf([&] { activate(name, options); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid() && m_config.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Set before any test works out a registry or endpoint path, so the real user's files stay
        // out of it.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void init() { QFile::remove(Registry::hiveLocation(Hive::ClassesRoot)); }

    // init() has just removed the registry file, so nothing is registered. The message repeats the
    // name as the caller gave it, ProgID or CLSID.
    void notRegistered()
    {
        QCOMPARE(activationFailure(ProgId), u"Класс SimpleServ.DDGSimple не зарегистрирован"_s);
        QCOMPARE(activationFailure(Clsid), u"Класс %1 не зарегистрирован"_s.arg(Clsid));
    }

    void connectsToRunningEndpoint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ProgID") << ProgId;
        QTest::newRow("CLSID") << Clsid;
    }
    void connectsToRunningEndpoint()
    {
        QFETCH(QString, name);
        // The path leads nowhere on purpose: activation can succeed only by connecting to the
        // endpoint below, not by starting a server.
        registerServer(u"/nonexistent/Kelmarin"_s);
        Endpoint endpoint(ProgId, [] { return std::make_unique<FakeAppServer>(); });
        endpoint.listen();
        m_client.remote = m_client.run([&] { return activate(name); });
        QCOMPARE(m_client.run([&] { return m_client.remote->AS_GetProviderNames(); }).size(), 2);
        QTRY_COMPARE(endpoint.liveCount(), 1);
        // The proxy is released on the thread that created it, and before the endpoint goes out of
        // scope.
        m_client.run([&] { m_client.remote.reset(); });
    }

    void failuresNameWhatFailed_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("text");
        QTest::newRow("executable missing")
            << u"/nonexistent/Kel marin"_s << u"Исполняемый файл сервера /nonexistent/Kel marin не найден"_s;
        // The registry file itself serves as the file without an execute bit: registerServer() has
        // written it by the time activation looks.
        QTest::newRow("not executable") << m_config.filePath(u"automation-registry/HKEY_CLASSES_ROOT.ini"_s)
                                        << u"не является исполняемым"_s;
        const QString ends = script(u"ends"_s, "echo 'Kelmarin: Start.adb не открыт' >&2; exit 1");
        QTest::newRow("ends saying why")
            << ends
            << u"Сервер SimpleServ.DDGSimple (%1) завершился при запуске: Kelmarin: Start.adb не открыт"_s.arg(ends);
        // Exits at once and prints nothing, so the message has no reason after it.
        QTest::newRow("ends silently") << u"/bin/true"_s
                                       << u"Сервер SimpleServ.DDGSimple (/bin/true) завершился при запуске"_s;
        // exec replaces the shell with sleep, so the started process itself stays alive for 3
        // seconds, well past the 500 ms allowed in the test. The message gives that limit as 0.5 s
        // and adds what was printed meanwhile.
        const QString waits = script(u"waits"_s, "echo 'Kelmarin: занят' >&2; exec sleep 3");
        QTest::newRow("never answers")
            << waits
            << u"Сервер SimpleServ.DDGSimple (%1) не ответил за 0.5 с после запуска: Kelmarin: занят"_s.arg(waits);
    }
    void failuresNameWhatFailed()
    {
        QFETCH(QString, server);
        QFETCH(QString, text);
        registerServer(server);
        ActivationOptions options;
        options.startTimeoutMs = 500;
        const QString failure = activationFailure(ProgId, options);
        // Looks for the text inside the message, since the "not executable" row gives only a part
        // of it.
        QVERIFY2(failure.contains(text), qPrintable(failure));
    }

    // The server is started with "-Embedding" from a path with a blank, and ends with its client.
    void startsRegisteredServer()
    {
        QTemporaryDir programs;
        const QString path = programs.filePath(u"Kel marin"_s);
        QVERIFY(QFile::copy(QStringLiteral(FAKE_SERVER_PATH), path));
        registerServer(path);
        // A server still answering here would be used as it is, and the test would not show that
        // one gets started.
        QVERIFY(!endpointAnswers());
        m_client.remote = m_client.run([&] { return activate(ProgId); });
        const QCborMap first =
            m_client.run([&] { return m_client.remote->AS_DataRequest(u"P"_s, u"whoami"_s); }).toMap();

        // A second activation is a second instance of the same server.
        ClientThread other;
        other.remote = other.run([&] { return activate(ProgId); });
        const QCborMap second = other.run([&] { return other.remote->AS_DataRequest(u"P"_s, u"whoami"_s); }).toMap();
        // Serials start at 1 in each process, so two separate servers would both report 1.
        // Different numbers show that one process holds both instances.
        QVERIFY(first.value(u"instance"_s) != second.value(u"instance"_s));

        other.run([&] { other.remote.reset(); });
        m_client.run([&] { m_client.remote.reset(); });
        // The fake server quits when its last instance is released. The wait is shorter than the
        // 20 seconds after which it would end by itself, so that timer does not stand in for the
        // release.
        QTRY_VERIFY_WITH_TIMEOUT(!endpointAnswers(), 10000);
    }
};

QTEST_GUILESS_MAIN(BrokerTest)
#include "tst_broker.moc"
