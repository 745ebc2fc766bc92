// The real server under a crowd: 200 clients making 400 calls each while another client sends
// every kind of bad input it can, on the local socket and on the network through TLS. No answer
// may be wrong, no call may fail and the server may not end. And under a machine that holds the
// network port with silent connections: everyone else is still served.
#include "tests/automation/testcertificates.h"
#include "tests/server/configurationfixture.h"

#include "tests/automation/rawclient.h"

#include "platform/automation/endpoint.h"
#include "platform/automation/private/framing.h"
#include "platform/automation/private/tlsclient.h"
#include "platform/automation/protocol.h"
#include "platform/automation/remoteappserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Names both the local socket that clients connect to and the file whose appearance tells
// initTestCase the server is up.
const QString ProgId = u"SimpleServ.DDGSimple"_s;

// One AS_GetRecords call. Its index in the list from questions is also the index of its expected
// answer, so the two lists must keep the same order.
struct Question
{
    QString provider;
    int count;
    QCborMap params;
};

// What workstations ask: the names, the departments, the structure and each department's users.
std::vector<Question> questions()
{
    std::vector<Question> list{{u"DataSetProvider1"_s, -1, {}}, {u"DataSetProvider2"_s, 0, {}}};
    for (const QString& department : fixture::departments()) {
        list.push_back({u"DataSetProvider2"_s, -1, QCborMap{{u"Предприятие"_s, department}}});
        list.push_back({u"DataSetProvider3"_s, -1, QCborMap{{u"Предприятие"_s, department}}});
    }
    list.push_back({u"DataSetProvider2"_s, -1, QCborMap{{u"Предприятие"_s, u"Нет такого"_s}}});
    return list;
}

QCborValue ask(automation::RemoteAppServer& client, const Question& q)
{
    return client.AS_GetRecords(q.provider, q.count, 0, {}, q.params, {}).value(u"data"_s);
}

QByteArray lengthPrefix(quint32 length)
{
    // All four bytes are written next, most significant first: 1000 becomes 00 00 03 e8.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(length, bytes.data());
    return bytes;
}

// Every kind of bad input, each on a fresh connection.
QByteArray badInput(int kind)
{
    QRandomGenerator* random = QRandomGenerator::global();
    switch (kind % 7) {
    case 0: { // random bytes in a frame
        QByteArray noise(int(random->bounded(1, 2000)), Qt::Uninitialized);
        for (char& c : noise)
            c = char(random->bounded(256));
        return automation::frame(noise);
    }
    case 1: // a map whose last value is missing
        return QByteArray::fromHex("00000004a2010101");
    case 2: // a map whose last value is bad UTF-8
        return automation::frame(QByteArray::fromHex("a26269640163616c6c62ffff"));
    case 3: // a length beyond the cap
        return lengthPrefix(0xffffffffu) + QByteArray(100, 'x');
    case 4: // half a message, then the connection closes
        return lengthPrefix(1000) + QByteArray(10, 'y');
    case 5: // nesting beyond any bound
        return automation::frame(QByteArray(5000, '\x81') + '\x00');
    default: { // many empty maps for one argument
        QByteArray request =
            QCborValue(QCborMap{{u"id"_s, 1},
                                {u"call"_s, u"AS_GetRecords"_s},
                                {u"args"_s, QCborArray{u"DataSetProvider1"_s, -1, 0, u""_s, QCborMap{}, QCborValue()}}})
                .toCbor();
        request.chop(1);
        return automation::frame(request + QByteArray::fromHex("9a000f4240") + QByteArray(1000000, '\xa0'));
    }
    }
}

// Bytes on the network port that are no TLS at all, or a handshake cut short.
QByteArray badHandshake(int kind)
{
    QRandomGenerator* random = QRandomGenerator::global();
    QByteArray noise(int(random->bounded(1, 600)), Qt::Uninitialized);
    for (char& c : noise)
        c = char(random->bounded(256));
    // sendBadly comes here only with multiples of 3, which alternate between even and odd: 0 sends
    // a plain frame without TLS, 3 the beginning of a TLS record followed by noise, 6 a plain
    // frame again.
    return kind % 2 == 0 ? badInput(kind) : QByteArray::fromHex("160301") + noise;
}

// A machine with no certificate that holds connections to a port without a word, and opens a new
// one for each the server closes.
class SilentFlood
{
public:
    SilentFlood(quint16 port, int count) : m_port(port), m_count(count)
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    ~SilentFlood()
    {
        m_stop = true;
        m_thread->wait();
    }
    int open() const { return m_open; }
    // Connections the server closed (and the flood opened anew).
    int closedByServer() const { return m_closed; }

private:
    int connected() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    void run()
    {
        std::vector<pollfd> held;
        for (int i = 0; i < m_count && !m_stop; ++i) {
            held.push_back({connected(), POLLIN, 0});
            m_open += held.back().fd >= 0 ? 1 : 0;
        }
        while (!m_stop) {
            if (poll(held.data(), held.size(), 50) <= 0)
                continue;
            for (pollfd& connection : held) {
                if (connection.fd < 0 || connection.revents == 0)
                    continue;
                ::close(connection.fd);
                ++m_closed;
                connection.fd = connected();
                m_open += connection.fd >= 0 ? 0 : -1;
                // A thousand connects a second, several times what a flood from one machine
                // was seen to make.
                QThread::usleep(1000);
            }
        }
        for (const pollfd& connection : held)
            if (connection.fd >= 0)
                ::close(connection.fd);
    }

    const quint16 m_port;
    const int m_count;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_open{0};
    std::atomic<int> m_closed{0};
};

QByteArray namesRequest(qint64 id)
{
    return automation::frame(QCborValue(QCborMap{{automation::protocol::Id, id},
                                                 {automation::protocol::Call, automation::protocol::GetProviderNames},
                                                 {automation::protocol::Args, QCborArray{}}})
                                 .toCbor());
}

} // namespace

class ServerLoadTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_server;
    // Filled in initTestCase before the crowd's threads start and only read afterwards, so they
    // share it without a lock.
    automation::RemoteServer m_remote;

    // The crowd's threads each call this themselves, as a Qt socket belongs to the thread that
    // made it.
    std::unique_ptr<automation::RemoteAppServer> connectClient(bool network, int timeoutMs) const
    {
        if (network)
            return std::make_unique<automation::RemoteAppServer>(automation::connectSecurely(m_remote, timeoutMs));
        return automation::RemoteAppServer::connectTo(automation::Endpoint::address(ProgId), timeoutMs);
    }
    // One connection of the bad client: damaged messages, inside TLS on the network, or damage
    // to TLS itself.
    void sendBadly(bool network, int kind) const
    {
        // On the network kinds split by three: 0, 3 and 6 go over bare TCP, while 1, 2, 4 and 5
        // complete a handshake first and so reach the code behind it.
        if (!network) {
            QLocalSocket socket;
            socket.connectToServer(automation::Endpoint::address(ProgId));
            sendOn(socket, socket.waitForConnected(5000), badInput(kind));
        } else if (kind % 3 == 0) {
            QTcpSocket socket;
            socket.connectToHost(m_remote.address.host, m_remote.address.port);
            sendOn(socket, socket.waitForConnected(5000), badHandshake(kind));
        } else {
            try {
                const auto socket = automation::connectSecurely(m_remote, 5000);
                sendOn(*socket, true, badInput(kind));
            } catch (const std::exception&) {
                // a crowd may keep the server from a handshake in time; the next one tries again
            }
        }
    }
    static void sendOn(QIODevice& socket, bool connected, const QByteArray& bytes)
    {
        if (!connected)
            return;
        // Results are not looked at, since a server may hang up on bad bytes at any point. The
        // last wait gives it a moment to react before the socket closes.
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        socket.waitForReadyRead(20);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QDir root(m_root.path());
        QVERIFY(root.mkpath(u"config"_s) && root.mkpath(u"run"_s) && root.mkpath(u"server"_s));
        QFile::setPermissions(root.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(u"config"_s)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(u"run"_s)));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString executable = root.filePath(u"server/Kelmarin"_s);
        QVERIFY(QFile::copy(QStringLiteral(KELMARIN_EXECUTABLE), executable));
        const QDir data(root.filePath(u"server/Data"_s));
        fixture::writeConfiguration(data.path());

        const TestCertificates made(data.path());
        const TestCertificates::Pair server = made.selfSigned(u"server"_s);
        const TestCertificates::Pair machine = made.selfSigned(u"machine"_s);
        made.clientList(u"clients.txt"_s, {machine});
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_remote = {{u"127.0.0.1"_s, probe.serverPort()}, server.sha256, {}, machine.certificate, machine.key};
        probe.close();
        QFile configuration(data.filePath(u"kelmarin.conf"_s));
        QVERIFY(configuration.open(QIODevice::WriteOnly));
        configuration.write(u"[Network]\nListen=%1\nCertificate=server.crt\nPrivateKey=server.key\n"
                            u"ClientCertificates=clients.txt\n"_s.arg(m_remote.address.text())
                                .toUtf8());
        configuration.close();

        m_server = std::make_unique<QProcess>();
        m_server->start(executable, QStringList());
        QVERIFY(m_server->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(automation::Endpoint::address(ProgId)), 20000);
        const auto listening = [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_remote.address.port);
            return probe.waitForConnected(200);
        };
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);
    }
    void cleanupTestCase()
    {
        m_server->kill();
        m_server->waitForFinished();
    }

    void crowdWithABadClientBeside_data()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("local socket") << false;
        QTest::newRow("TLS") << true;
    }
    void crowdWithABadClientBeside()
    {
        QFETCH(bool, network);
        const std::vector<Question> asked = questions();
        std::vector<QCborValue> expected;
        {
            auto reference = connectClient(network, 20000);
            for (const Question& q : asked)
                expected.push_back(ask(*reference, q));
        }
        const int clients = 200;
        const int calls = 400;
        // Many threads change these counters at once, hence atomic; the list of messages needs the
        // mutex instead.
        std::atomic<int> wrong{0};
        std::atomic<int> failed{0};
        std::atomic<int> answered{0};
        std::atomic<bool> crowdDone{false};
        std::atomic<int> badSent{0};
        QStringList failures;
        QMutex failuresLock;

        std::vector<std::unique_ptr<QThread>> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back(QThread::create([&, c] {
                try {
                    auto client = connectClient(network, 60000);
                    for (int i = 0; i < calls; ++i) {
                        // Clients start at different questions and step by 7, so neighbours ask
                        // different things at the same time. With nine questions, client 2 asks
                        // numbers 2, 0, 7, 5 and so on.
                        const std::size_t which = std::size_t(c + i * 7) % asked.size();
                        if (ask(*client, asked[which]) == expected[which])
                            ++answered;
                        else
                            ++wrong;
                    }
                } catch (const std::exception& e) {
                    // An exception ends this client with its remaining calls unmade, so failed
                    // counts clients, not calls, and answered then falls short of 80000.
                    ++failed;
                    QMutexLocker lock(&failuresLock);
                    failures.append(QString::fromUtf8(e.what()));
                }
            }));
            threads.back()->start();
        }
        // The bad client: every sort of damage, over and over, while the crowd works.
        std::unique_ptr<QThread> bad(QThread::create([&] {
            for (int kind = 0; !crowdDone; ++kind) {
                sendBadly(network, kind);
                ++badSent;
            }
        }));
        bad->start();
        for (auto& thread : threads)
            QVERIFY(thread->wait(QDeadlineTimer(540000)));
        // Has to come before the wait below, as the bad client leaves its loop only on seeing it.
        crowdDone = true;
        QVERIFY(bad->wait(QDeadlineTimer(60000)));

        // Checked first because it carries the exceptions' texts; a failed client also upsets the
        // count of answers, but that check could not say why.
        QVERIFY2(failed == 0, qPrintable(failures.join(u'\n')));
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(answered.load(), clients * calls);
        QCOMPARE(m_server->state(), QProcess::Running);
        qInfo("%d clients x %d calls: %d answered, 0 wrong, 0 failed; %d bad messages beside them; the server lives",
              clients, calls, answered.load(), badSent.load());
        // And it still serves.
        auto later = connectClient(network, 20000);
        QCOMPARE(ask(*later, asked.front()), expected.front());
    }

    // 600 silent connections on the network port from one machine, renewed as the server closes
    // them, for two rounds of the handshake time: local clients and an admitted machine at
    // another address are served all the while.
    void silentFloodOnTheNetworkPort()
    {
        const Question names{u"DataSetProvider1"_s, -1, {}};
        const QCborValue expected = ask(*connectClient(false, 20000), names);
        const SilentFlood flood(m_remote.address.port, 600);
        QTRY_COMPARE_WITH_TIMEOUT(flood.open(), 600, 20000);
        QTest::qWait(1000);
        const int rounds = 45;
        int localServed = 0;
        int networkServed = 0;
        QElapsedTimer took;
        took.start();
        for (int i = 1; i <= rounds; ++i) {
            try {
                localServed += ask(*connectClient(false, 5000), names) == expected ? 1 : 0;
            } catch (const std::exception& e) {
                qWarning("local client: %s", e.what());
            }
            RawClient admitted(m_remote.address.port, m_remote.certificateFile, m_remote.keyFile,
                               QHostAddress(u"127.0.0.2"_s));
            admitted.send(namesRequest(i));
            networkServed += admitted.answer().value(automation::protocol::Id).toInteger() == i ? 1 : 0;
            QTest::qWait(200);
        }
        qInfo("%d of %d local and %d of %d network clients served in %lld ms; the server closed %d silent connections",
              localServed, rounds, networkServed, rounds, took.elapsed(), flood.closedByServer());
        QCOMPARE(localServed, rounds);
        QCOMPARE(networkServed, rounds);
        QVERIFY(flood.closedByServer() >= 600);
        QCOMPARE(m_server->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(ServerLoadTest)
#include "tst_serverload.moc"
