#include "platform/automation/endpoint.h"
#include "platform/automation/error.h"
#include "platform/automation/networksecurity.h"
#include "platform/automation/private/framing.h"
#include "platform/automation/protocol.h"
#include "platform/automation/remoteappserver.h"

#include "tests/automation/fakeappserver.h"
#include "tests/automation/rawclient.h"
#include "tests/automation/testcertificates.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace automation;
using namespace Qt::StringLiterals;

namespace {

const QString Name = u"SimpleServ.DDGSimple"_s;

QByteArray namesRequest(qint64 id)
{
    return frame(
        QCborValue(
            QCborMap{{protocol::Id, id}, {protocol::Call, protocol::GetProviderNames}, {protocol::Args, QCborArray{}}})
            .toCbor());
}

// The first part of a message that claims `size` bytes.
QByteArray messageStart(qint64 size, qint64 sent)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(quint32(size), bytes.data());
    return bytes + QByteArray(sent, '\x40');
}

bool served(RawClient& client, qint64 id)
{
    client.send(namesRequest(id));
    return client.answer().value(protocol::Id).toInteger() == id;
}

#ifdef Q_OS_LINUX
// Connects without Qt and without waiting: true when the system queued the connect.
int rawConnect(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    memcpy(to.sun_path, native.constData(), size_t(native.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

} // namespace

class EndpointLimitsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_certificates;
    NetworkListenSettings m_network;
    TestCertificates::Pair m_machine;
    std::unique_ptr<Endpoint> m_endpoint;

    QString address() const { return Endpoint::address(Name); }
    // Every limit holds alike on the local socket and on TCP with TLS.
    static void transports()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("local socket") << false;
        QTest::newRow("TLS") << true;
    }
    void start(const EndpointLimits& limits)
    {
        m_endpoint = std::make_unique<Endpoint>(
            Name, [] { return std::make_unique<FakeAppServer>(); }, limits);
        m_endpoint->listen();
        m_endpoint->listenNetwork(m_network);
    }
    std::unique_ptr<RawClient> client()
    {
        QFETCH(bool, network);
        if (network)
            return std::make_unique<RawClient>(m_endpoint->networkPort(), m_machine.certificate, m_machine.key);
        return std::make_unique<RawClient>(address());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        const TestCertificates made(m_certificates.path());
        const TestCertificates::Pair server = made.selfSigned(u"server"_s);
        m_machine = made.selfSigned(u"machine"_s);
        m_network = {{u"127.0.0.1"_s, 0}, server.certificate, server.key, made.clientList(u"clients"_s, {m_machine})};
    }
    void cleanup() { m_endpoint.reset(); }

    void clientOverTheCapIsToldAndClosed_data()
    {
        // Of four places one is kept for local clients.
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("places");
        QTest::newRow("local socket") << false << 4;
        QTest::newRow("TLS") << true << 3;
    }
    void clientOverTheCapIsToldAndClosed()
    {
        QFETCH(int, places);
        EndpointLimits limits;
        limits.maxConnections = 4;
        start(limits);
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 1; i <= places; ++i) {
            clients.push_back(client());
            QVERIFY(served(*clients.back(), i));
        }
        auto over = client();
        const QCborMap refusal = over->answer();
        QVERIFY2(refusal.value(protocol::Error).toString().startsWith(u"Сервер приложений занят"_s),
                 qPrintable(refusal.value(protocol::Error).toString()));
        QVERIFY(over->closedByServer());
        QCOMPARE(m_endpoint->liveCount(), places);

        clients.erase(clients.begin());
        QTRY_COMPARE(m_endpoint->liveCount(), places - 1);
        auto later = client();
        QVERIFY(served(*later, 10));
    }

    // Network clients never take the share kept for local ones; local ones may take any place.
    void localShareKeptFromTheNetwork()
    {
        EndpointLimits limits;
        limits.maxConnections = 4;
        start(limits);
        std::vector<std::unique_ptr<RawClient>> network;
        for (int i = 1; i <= 4; ++i)
            network.push_back(
                std::make_unique<RawClient>(m_endpoint->networkPort(), m_machine.certificate, m_machine.key));
        int admitted = 0;
        for (int i = 0; i < 4; ++i)
            admitted += served(*network[std::size_t(i)], i + 1) ? 1 : 0;
        QCOMPARE(admitted, 3);
        RawClient local(address());
        QVERIFY(served(local, 5));
        RawClient overAll(address());
        QVERIFY(overAll.answer().value(protocol::Error).toString().startsWith(u"Сервер приложений занят"_s));
        QCOMPARE(m_endpoint->liveCount(), 4);
    }

    // Half a message and then silence holds memory; a client that keeps sending is not cut off.
    void silentHalfMessageTimesOut_data() { transports(); }
    void silentHalfMessageTimesOut()
    {
        EndpointLimits limits;
        limits.frameTimeoutMs = 1500; // well above a loaded machine's pauses between the slow client's bytes
        start(limits);
        auto silent = client();
        auto slow = client();
        QVERIFY(silent->connected() && slow->connected());
        silent->send(messageStart(1000, 10));
        const QByteArray whole = namesRequest(5);
        for (const char byte : whole) {
            slow->send(QByteArray(1, byte));
            QTest::qWait(whole.size() > 40 ? 10 : 100);
        }
        QCOMPARE(slow->answer().value(protocol::Id).toInteger(), 5);
        QVERIFY(silent->closedByServer());
        QTRY_COMPARE(m_endpoint->liveCount(), 1);
    }

    // A client that sends without reading holds the server back instead of filling its memory.
    void clientNotReadingIsNotBufferedWithoutBound_data() { transports(); }
    void clientNotReadingIsNotBufferedWithoutBound()
    {
        start({});
        FakeAppServer::dataRequests = 0;
        auto reader = client();
        QVERIFY(reader->connected());
        reader->setReadBufferSize(64 * 1024);
        constexpr int count = 400;
        const QByteArray blob(64 * 1024, 'b');
        for (int id = 1; id <= count; ++id)
            reader->send(frame(QCborValue(QCborMap{{protocol::Id, id},
                                                   {protocol::Call, protocol::DataRequest},
                                                   {protocol::Args, QCborArray{u"P"_s, blob}}})
                                   .toCbor()));
        QTest::qWait(500);
        QVERIFY2(FakeAppServer::dataRequests < count / 2, qPrintable(QString::number(FakeAppServer::dataRequests)));
        auto other = client();
        QVERIFY(served(*other, 7));
        reader->setReadBufferSize(0);
        for (int id = 1; id <= count; ++id)
            QCOMPARE(reader->answer().value(protocol::Id).toInteger(), id);
    }

    // A network connection that never finishes its handshake is closed within the handshake
    // time, however long the silence allowed in a message, and is never counted as a client.
    void silentHandshakeTimesOut()
    {
        EndpointLimits limits;
        limits.handshakeTimeoutMs = 400;
        start(limits);
        QTcpSocket mute;
        QTcpSocket halfway;
        mute.connectToHost(u"127.0.0.1"_s, m_endpoint->networkPort());
        halfway.connectToHost(u"127.0.0.1"_s, m_endpoint->networkPort());
        QVERIFY(mute.waitForConnected(5000) && halfway.waitForConnected(5000));
        halfway.write("\x16\x03\x01\x02\x00"); // a handshake record that never comes whole
        QTRY_COMPARE_WITH_TIMEOUT(mute.state(), QAbstractSocket::UnconnectedState, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(halfway.state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(m_endpoint->liveCount(), 0);
    }

    // Handshakes under way from one address are bounded: another machine gets in at once, and a
    // newcomer from the same address waits its turn instead of being dropped.
    void handshakesPerAddressBounded()
    {
        EndpointLimits limits;
        limits.handshakesPerAddress = 2;
        limits.handshakeTimeoutMs = 1500;
        start(limits);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 2; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            silent.back()->connectToHost(u"127.0.0.1"_s, m_endpoint->networkPort());
            QVERIFY(silent.back()->waitForConnected(5000));
        }
        QTest::qWait(500); // both in their handshake well before the next ones come
        QElapsedTimer waited;
        waited.start();
        RawClient sameAddress(m_endpoint->networkPort(), m_machine.certificate, m_machine.key);
        RawClient otherMachine(m_endpoint->networkPort(), m_machine.certificate, m_machine.key,
                               QHostAddress(u"127.0.0.2"_s));
        QVERIFY(served(otherMachine, 1));
        QVERIFY2(waited.elapsed() < 800, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!static_cast<QSslSocket&>(sameAddress.socket()).isEncrypted());
        QVERIFY(served(sameAddress, 2));
        QVERIFY2(waited.elapsed() >= 800, qPrintable(QString::number(waited.elapsed())));
        QTRY_COMPARE(silent.front()->state(), QAbstractSocket::UnconnectedState);
    }

    // Large partial messages of all clients together are bounded; small calls still pass.
    void heldBytesOfAllConnectionsBounded_data() { transports(); }
    void heldBytesOfAllConnectionsBounded()
    {
        EndpointLimits limits;
        limits.heldBytes = 1024 * 1024;
        start(limits);
        auto first = client();
        auto second = client();
        auto small = client();
        // Together well beyond the bound: whichever crosses it is refused, the other waits on.
        first->send(messageStart(8 * 1024 * 1024, 900 * 1024));
        second->send(messageStart(8 * 1024 * 1024, 900 * 1024));
        QTRY_VERIFY_WITH_TIMEOUT(first->socket().bytesAvailable() > 0 || second->socket().bytesAvailable() > 0, 10000);
        RawClient& refused = first->socket().bytesAvailable() > 0 ? *first : *second;
        RawClient& waiting = &refused == first.get() ? *second : *first;
        const QCborMap refusal = refused.answer();
        QVERIFY2(refusal.value(protocol::Error).toString().startsWith(u"Сервер приложений перегружен"_s),
                 qPrintable(refusal.value(protocol::Error).toString()));
        QVERIFY(served(*small, 3));
        QVERIFY(socketio::isConnected(waiting.socket()));
    }

    void bursts_data()
    {
        QTest::addColumn<int>("clients");
        QTest::newRow("300 at once") << 300;
    }
#ifdef Q_OS_LINUX
    // Connects queued while the server is busy elsewhere are all taken, not refused by the system.
    void bursts()
    {
        QFETCH(int, clients);
        start({});
        std::vector<int> sockets;
        for (int i = 0; i < clients; ++i) {
            const int fd = rawConnect(address());
            QVERIFY2(fd >= 0, qPrintable(u"connect %1: %2"_s.arg(i).arg(QString::fromLocal8Bit(strerror(errno)))));
            sockets.push_back(fd);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_endpoint->liveCount(), clients, 20000);
        for (const int fd : sockets)
            ::close(fd);
        QTRY_COMPARE_WITH_TIMEOUT(m_endpoint->liveCount(), 0, 20000);
    }

    // The last client leaves just as another arrives: the newcomer is served, and "none left"
    // is never reported while it is there.
    void arrivalWhileLastLeaves()
    {
        start({});
        QSignalSpy released(m_endpoint.get(), &Endpoint::instanceReleased);
        auto leaving = std::make_unique<RawClient>(address());
        QVERIFY(served(*leaving, 1));
        leaving.reset();
        // The leaving connection's end waits in the queue; the newcomer waits in the backlog.
        QTest::qSleep(300);
        RawClient arriving(address());
        QVERIFY(served(arriving, 2));
        for (const QList<QVariant>& report : std::as_const(released))
            QVERIFY(report.at(0).toInt() > 0);
        QCOMPARE(m_endpoint->liveCount(), 1);
    }

    void ownFolderWithoutRuntimeDirectory()
    {
        QTemporaryDir temp;
        qputenv("TMPDIR", temp.path().toUtf8());
        qunsetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([this] {
            qunsetenv("TMPDIR");
            qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        });
        const QString folder = temp.filePath(u"automation-%1"_s.arg(getuid()));
        QCOMPARE(address(), folder + u'/' + Name);
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        start({});
        RawClient client(address());
        QVERIFY(served(client, 1));
        m_endpoint.reset();

        // A folder others may enter is refused, by the server and the client alike.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther |
                                                  QFile::WriteOther));
        QVERIFY_THROWS_EXCEPTION(Error, address());
        if (getuid() == 0) {
            // One of another user is refused even when closed.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QCOMPARE(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            QVERIFY_THROWS_EXCEPTION(Error, address());
        }
    }

    // A process of another user answering at the address is never sent a request.
    void clientRefusesServerOfAnotherUser()
    {
        if (getuid() != 0)
            QSKIP("needs root to listen as another user");
        QTemporaryDir open;
        QVERIFY(QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        const QString path = open.filePath(Name);
        const QByteArray native = QFile::encodeName(path);
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un at{};
            at.sun_family = AF_UNIX;
            memcpy(at.sun_path, native.constData(), size_t(native.size()));
            if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0)
                _exit(4);
            (void)!write(ready[1], "r", 1);
            const int peer = accept(fd, nullptr, nullptr);
            char got = 0;
            // Anything the client sent would be read here.
            _exit(read(peer, &got, 1) > 0 ? 1 : 0);
        }
        char signal = 0;
        QCOMPARE(read(ready[0], &signal, 1), 1);
        QVERIFY_THROWS_EXCEPTION(Error, RemoteAppServer::connectTo(path, 2000));
        int status = -1;
        QVERIFY(QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 10000));
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void fewOpenFilesNeverAbort_data()
    {
        QTest::addColumn<bool>("lowered");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("heldBefore");
        QTest::addColumn<int>("mayAnswer");
        QTest::newRow("few from the start") << false << 300 << 0 << 50;
        QTest::newRow("lowered while serving") << true << 300 << 0 << 50;
        QTest::newRow("lowered below what is open") << true << 200 << 150 << 0;
    }
    // With few open files allowed, the server refuses newcomers instead of aborting, also when
    // the limit is lowered from outside after it started with many, even below the descriptors
    // it has open; once clients leave it serves again.
    void fewOpenFilesNeverAbort()
    {
        QFETCH(bool, lowered);
        QFETCH(int, limit);
        QFETCH(int, heldBefore);
        QFETCH(int, mayAnswer);
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (lowered)
            server.start(QStringLiteral(FAKE_SERVER_PATH), {u"-Embedding"_s});
        else
            server.start(u"prlimit"_s,
                         {u"--nofile=%1:%1"_s.arg(limit), QStringLiteral(FAKE_SERVER_PATH), u"-Embedding"_s});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(address()), 10000);
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 1; i <= heldBefore; ++i) {
            held.push_back(std::make_unique<RawClient>(address()));
            QVERIFY(served(*held.back(), i));
        }
        if (lowered) {
            const rlimit few{rlim_t(limit), rlim_t(limit)};
            QCOMPARE(prlimit(pid_t(server.processId()), RLIMIT_NOFILE, &few, nullptr), 0);
        }
        std::vector<std::unique_ptr<RawClient>> clients;
        int answered = 0;
        int refused = 0;
        for (int i = 1; i <= 200; ++i) {
            clients.push_back(std::make_unique<RawClient>(address()));
            RawClient& client = *clients.back();
            client.send(namesRequest(i));
            const QCborMap answer = client.answer();
            if (answer.value(protocol::Id).toInteger() == i)
                ++answered;
            else if (answer.value(protocol::Error).toString().startsWith(u"Сервер приложений занят"_s))
                ++refused;
            else // a flood of newcomers beyond those told is closed without a word
                QVERIFY(answer.isEmpty() && client.closedByServer());
        }
        QCOMPARE(server.state(), QProcess::Running);
        QVERIFY2(answered >= mayAnswer && refused > 0,
                 qPrintable(u"%1 answered, %2 refused"_s.arg(answered).arg(refused)));
        held.clear();
        clients.erase(clients.begin());
        // The server counts the ones that left a moment later (on a busy machine, some seconds).
        bool laterServed = false;
        for (QDeadlineTimer deadline(10000); !laterServed && !deadline.hasExpired(); QTest::qWait(20)) {
            RawClient later(address());
            laterServed = served(later, 201);
        }
        QVERIFY(laterServed);
        // It ends with its last client, which may have been the later one.
        clients.clear();
        QVERIFY(server.state() == QProcess::NotRunning || server.waitForFinished(10000));
        QCOMPARE(server.exitCode(), 0);
    }

    // Out of descriptors the network listener is refused a connection by the system; once
    // descriptors are free again it takes connections as before.
    void networkListenerOutlivesALackOfDescriptors()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            u"FAKE_SERVER_NETWORK"_s,
            u"%1|%2|%3|%4"_s.arg(port).arg(m_network.certificateFile, m_network.keyFile, m_network.clientsFile));
        server.setProcessEnvironment(environment);
        server.start(QStringLiteral(FAKE_SERVER_PATH), {u"-Embedding"_s});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(address()), 10000);
        std::vector<std::unique_ptr<RawClient>> held;
        // Below the descriptors open; once they are closed, enough for a network client, which
        // leaves those of the local share free.
        for (int i = 1; i <= 260; ++i) {
            held.push_back(std::make_unique<RawClient>(address()));
            QVERIFY(served(*held.back(), i));
        }
        const rlimit few{500, 500};
        QCOMPARE(prlimit(pid_t(server.processId()), RLIMIT_NOFILE, &few, nullptr), 0);
        {
            RawClient refused(port, m_machine.certificate, m_machine.key);
            QTest::qWait(500);
            QVERIFY(!static_cast<QSslSocket&>(refused.socket()).isEncrypted());
        }
        held.erase(held.begin() + 1, held.end()); // the first keeps the server running
        bool laterServed = false;
        for (QDeadlineTimer deadline(10000); !laterServed && !deadline.hasExpired(); QTest::qWait(100)) {
            RawClient later(port, m_machine.certificate, m_machine.key);
            laterServed = served(later, 301);
        }
        QVERIFY(laterServed);
        QCOMPARE(server.state(), QProcess::Running);
        held.clear();
        QVERIFY(server.waitForFinished(10000));
    }
#endif
};

QTEST_GUILESS_MAIN(EndpointLimitsTest)
#include "tst_endpoint_limits.moc"
