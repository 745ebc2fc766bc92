// 50 clients at once, each fetching a department's users (BENCH_ROWS rows, 30 unless set) 200
// times from the real server,
// against a bare echo server that answers the same request bytes with the same answer bytes
// over the same kind of socket, and the same clients through TLS on the network port against
// the local socket. Prints median and 99th-percentile latency, the time of a TLS connect with
// its handshake, and the server's memory per connected client.
#include "tests/automation/testcertificates.h"

#include "bench/common/size.h"

#include "data-model/configuration.h"
#include "data-model/password.h"
#include "data-model/schema.h"
#include "platform/automation/endpoint.h"
#include "platform/automation/private/framing.h"
#include "platform/automation/private/tlsclient.h"
#include "platform/automation/protocol.h"
#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <latch>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

int Clients = 50; // the first argument may change it, to see how latency grows with load
constexpr int CallsPerClient = 200;
constexpr int Departments = 20;
const int UsersPerDepartment = bench::rows(30);

QString departmentName(int d)
{
    return u"Подразделение %1"_s.arg(d + 1);
}

void writeConfiguration(const QString& dataFolder)
{
    QDir().mkpath(dataFolder);
    engine::Database db = engine::Database::create(QDir(dataFolder).filePath(u"Start.adb"_s));
    for (const engine::TableSchema& schema : datamodel::configurationTables())
        db.createTable(schema);
    engine::Table pred(db, datamodel::departmentsTable());
    engine::Table clients(db, datamodel::usersTable());
    const QString password = datamodel::hashPassword(u"пароль"_s);
    db.transaction([&] {
        for (int d = 0; d < Departments; ++d) {
            pred.insert({d + 1, departmentName(d), u"D:/Базы/%1.adb"_s.arg(d + 1)});
            for (int u = 0; u < UsersPerDepartment; ++u) {
                engine::Table::Row row(clients.schema().fields.size(), true);
                row[0] = u + 1;
                row[1] = departmentName(d);
                row[2] = u"Пользователь %1-%2"_s.arg(d + 1).arg(u + 1);
                row[3] = password;
                clients.insert(std::move(row));
            }
        }
    });
    engine::Database::create(QDir(dataFolder).filePath(u"Шаблон.adb"_s));
}

QByteArray request(qint64 id, int department)
{
    namespace protocol = automation::protocol;
    const QCborMap params{{datamodel::departmentColumn(), departmentName(department)}};
    const QCborArray args{protocol::UsersProvider, -1, 0, QString(), params, QCborValue()};
    return automation::frame(
        QCborMap{{protocol::Id, id}, {protocol::Call, protocol::GetRecords}, {protocol::Args, args}}
            .toCborValue()
            .toCbor());
}

// Reads one framed message with blocking waits; empty on a lost connection.
QByteArray readFrame(QIODevice& socket)
{
    // The reader keeps a partly received message between passes, so it lives outside the loop. It
    // serves one message, which suits callers that wait for each answer before sending again.
    automation::FrameReader reader;
    for (;;) {
        // Reading comes before waiting: the bytes may already be in the socket's buffer, and a
        // wait would then hold out for new ones that need not come.
        const auto status = reader.read(socket);
        if (status == automation::FrameReader::Status::Ready)
            return reader.take();
        if (status == automation::FrameReader::Status::TooLarge)
            return {};
        // The 30 seconds apply to each wait for more bytes, not to the whole message.
        if (!socket.waitForReadyRead(30000))
            return {};
    }
}

bool connectTo(QLocalSocket& socket, const QString& address)
{
    socket.connectToServer(address);
    return socket.waitForConnected(10000);
}

// Takes the figure from the process's status file: "VmRSS:  12345 kB" is cut after the colon,
// trimmed and split at the space to give 12345. The result is -1 when the file can't be opened or
// has no such line.
qint64 residentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

struct Figures
{
    double medianUs = 0;
    double p99Us = 0;
};

// Takes the samples by value, so sorting leaves the caller's order alone. The rank is cut down to
// a whole index, with no interpolation: of 10 000 samples the median is index 4999 and the 99th
// percentile index 9899. Nanoseconds become microseconds on the way out.
Figures figures(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double q) { return double(ns[std::size_t(q * double(ns.size() - 1))]) / 1000.0; };
    return {at(0.5), at(0.99)};
}

// A client's connection, or nothing when it could not be made.
using Connect = std::function<std::unique_ptr<QIODevice>()>;

// Returns a function instead of a socket, so that each client thread can open its connection
// itself. The address is captured by value and doesn't depend on the caller's string.
Connect locally(const QString& address)
{
    return [address]() -> std::unique_ptr<QIODevice> {
        auto socket = std::make_unique<QLocalSocket>();
        if (!connectTo(*socket, address))
            return nullptr;
        return socket;
    };
}

Connect securely(const automation::RemoteServer& server)
{
    return [server]() -> std::unique_ptr<QIODevice> {
        // The exception has to stop here: one that escaped a thread's function would end the whole
        // program. The null result tells runClients that this client failed.
        try {
            return automation::connectSecurely(server, 10000);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return nullptr;
        }
    };
}

// Every client on its own thread with its own connection, all started together.
std::vector<qint64> runClients(const Connect& open, bool& failed)
{
    // Sized before any thread starts and never resized afterwards. Each thread writes only to its
    // own element, so no lock is needed.
    std::vector<std::vector<qint64>> perClient(static_cast<std::size_t>(Clients));
    // Two latches form the starting line: the first tells this thread that every client has tried
    // to connect, the second releases them all at once. Connection time thus stays out of the
    // latencies.
    std::latch connected(Clients);
    std::latch go(1);
    std::atomic<bool> anyFailure{false};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < Clients; ++c) {
        // The client number is captured by value because the loop changes it; the rest goes by
        // reference, which holds because this function waits for all threads before returning.
        threads.emplace_back(QThread::create([&, c] {
            // Opened inside the thread, because a Qt socket belongs to the thread that creates it.
            const std::unique_ptr<QIODevice> link = open();
            // Counted down even when the connection failed; otherwise the starting thread would
            // wait forever.
            connected.count_down();
            go.wait();
            if (!link) {
                anyFailure = true;
                return;
            }
            QIODevice& socket = *link;
            auto& latencies = perClient[std::size_t(c)];
            latencies.reserve(CallsPerClient);
            QElapsedTimer timer;
            for (int i = 0; i < CallsPerClient; ++i) {
                // Built before the timer starts, so encoding is not measured. Clients start at
                // different departments and move on by one each call: client 7 asks for index 7
                // first and for index 2 at its call i = 15.
                const QByteArray message = request(i + 1, (c + i) % Departments);
                timer.start();
                // The time runs from the write to the last byte of the answer frame. Whatever the
                // write leaves in the socket's buffer is sent during the wait in readFrame.
                socket.write(message);
                const QByteArray answer = readFrame(socket);
                latencies.push_back(timer.nsecsElapsed());
                // A lost call ends this client alone; the others go on, and the flag makes main
                // drop the whole round.
                if (answer.isEmpty()) {
                    anyFailure = true;
                    return;
                }
            }
        }));
        threads.back()->start();
    }
    connected.wait();
    go.count_down();
    // After these waits no thread touches the vectors any more, so they can be merged without a
    // lock.
    for (auto& t : threads)
        t->wait();
    failed = anyFailure;
    std::vector<qint64> all;
    for (const auto& l : perClient)
        all.insert(all.end(), l.begin(), l.end());
    return all;
}

// The floor: answers every framed request with the recorded answer, one thread per connection
// as the server has.
class EchoServer : public QLocalServer
{
public:
    // The answer is framed once here, so a connection does no encoding of its own.
    explicit EchoServer(QByteArray answer) : m_answer(automation::frame(answer)) {}
    // Each thread ends when its readFrame returns empty, on a closed connection or after 30
    // seconds without data, so this wait can last that long.
    ~EchoServer() override
    {
        for (auto& t : m_threads)
            t->wait();
    }

protected:
    // Hands the raw descriptor to a new thread instead of queueing a pending connection. The
    // socket object is made in that thread because it is used there with blocking calls.
    void incomingConnection(quintptr descriptor) override
    {
        m_threads.emplace_back(QThread::create([this, descriptor] {
            QLocalSocket socket;
            socket.setSocketDescriptor(qintptr(descriptor));
            // The request is read to its end but its content is ignored; an empty result means
            // that the connection is over.
            while (!readFrame(socket).isEmpty()) {
                socket.write(m_answer);
                // No event loop runs in this thread to send buffered bytes, so they are pushed out
                // here.
                socket.flush();
            }
        }));
        m_threads.back()->start();
    }

private:
    const QByteArray m_answer;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

// The body of the child process that main starts from this same executable. It returns 1 if the
// answer can't be read or the address can't be taken; otherwise it runs until the parent kills it.
int runEchoServer(const QString& address, const QString& answerFile)
{
    QFile file(answerFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    EchoServer server(file.readAll());
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left at this address would make listen fail.
    QLocalServer::removeServer(address);
    if (!server.listen(address))
        return 1;
    return QCoreApplication::exec();
}

// Tries real connections, since only an accepted one shows that the server is listening. With 200
// tries of up to 100 ms and a 50 ms pause after each, it gives up after 30 seconds at the latest.
bool waitForEndpoint(const QString& address)
{
    for (int i = 0; i < 200; ++i) {
        QLocalSocket probe;
        probe.connectToServer(address);
        if (probe.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--echo"_s)
        return runEchoServer(args[2], args[3]);
    if (args.size() == 2)
        Clients = std::max(1, args[1].toInt());

    QTemporaryDir root;
    const QDir dir(root.path());
    dir.mkpath(u"config"_s);
    dir.mkpath(u"run"_s);
    dir.mkpath(u"server"_s);
    QFile::setPermissions(dir.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(u"run"_s)));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString executable = dir.filePath(u"server/Kelmarin"_s);
    QFile::copy(QStringLiteral(KELMARIN_EXECUTABLE), executable);
    const QDir data(dir.filePath(u"server/Data"_s));
    writeConfiguration(data.path());
    // The network port, with a certificate of its own and one admitted machine.
    const TestCertificates made(data.path());
    const TestCertificates::Pair serverPair = made.selfSigned(u"server"_s);
    const TestCertificates::Pair machine = made.selfSigned(u"machine"_s);
    made.clientList(u"clients.txt"_s, {machine});
    automation::RemoteServer remote;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        remote = {{u"127.0.0.1"_s, probe.serverPort()}, serverPair.sha256, {}, machine.certificate, machine.key};
    }
    {
        QFile conf(data.filePath(u"kelmarin.conf"_s));
        conf.open(QIODevice::WriteOnly);
        conf.write(u"[Network]\nListen=%1\nCertificate=server.crt\nPrivateKey=server.key\n"
                   u"ClientCertificates=clients.txt\n"_s.arg(remote.address.text())
                       .toUtf8());
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(executable, {});
    const QString serverAddress = automation::Endpoint::address(u"SimpleServ.DDGSimple"_s);
    if (!server.waitForStarted() || !waitForEndpoint(serverAddress)) {
        std::fputs("the server did not start\n", stderr);
        return 1;
    }

    // Memory: the idle server, then with 50 clients connected, each having made one call.
    QThread::msleep(300);
    const qint64 idleKiB = residentKiB(server.processId());
    QByteArray recordedAnswer;
    {
        std::vector<std::unique_ptr<QLocalSocket>> connected;
        for (int c = 0; c < Clients; ++c) {
            auto socket = std::make_unique<QLocalSocket>();
            if (!connectTo(*socket, serverAddress))
                return 1;
            socket->write(request(1, c % Departments));
            recordedAnswer = readFrame(*socket);
            if (recordedAnswer.isEmpty())
                return 1;
            connected.push_back(std::move(socket));
        }
        QThread::msleep(300);
        const qint64 busyKiB = residentKiB(server.processId());
        std::printf("server RSS: idle %lld KiB, with %d clients %lld KiB, per client %.1f KiB (target < 2048)\n",
                    idleKiB, Clients, busyKiB, double(busyKiB - idleKiB) / Clients);
    }
    QThread::msleep(300);

    const QString answerFile = dir.filePath(u"answer.cbor"_s);
    {
        QFile f(answerFile);
        f.open(QIODevice::WriteOnly);
        f.write(recordedAnswer);
    }
    const QString echoAddress = dir.filePath(u"run/bench-echo"_s);
    QProcess echo;
    echo.setProcessChannelMode(QProcess::ForwardedChannels);
    echo.start(QCoreApplication::applicationFilePath(), {u"--echo"_s, echoAddress, answerFile});
    if (!echo.waitForStarted() || !waitForEndpoint(echoAddress)) {
        std::fputs("the echo server did not start\n", stderr);
        return 1;
    }

    {
        // A connect with its handshake, one at a time, the server otherwise idle.
        std::vector<qint64> connects;
        QElapsedTimer timer;
        for (int i = 0; i < 50; ++i) {
            timer.start();
            if (!securely(remote)()) {
                std::fputs("no TLS connection\n", stderr);
                return 1;
            }
            connects.push_back(timer.nsecsElapsed());
        }
        const Figures connect = figures(connects);
        std::printf("TLS connect and handshake: median %.0f us, p99 %.0f us\n", connect.medianUs, connect.p99Us);
    }
    std::printf("%d clients x %d AS_GetRecords (DataSetProvider2, %d users, answer %lld bytes)\n", Clients,
                CallsPerClient, UsersPerDepartment, qint64(recordedAnswer.size()));
    // Rounds alternate between the servers, so that a busy machine weighs on all alike.
    constexpr int Rounds = 15;
    std::vector<double> medianRatios;
    std::vector<double> p99Ratios;
    std::vector<double> tlsRatios;
    for (int round = 1; round <= Rounds; ++round) {
        bool failed = false;
        const Figures kelmarin = figures(runClients(locally(serverAddress), failed));
        bool echoFailed = false;
        const Figures bare = figures(runClients(locally(echoAddress), echoFailed));
        bool tlsFailed = false;
        const Figures tls = figures(runClients(securely(remote), tlsFailed));
        if (failed || echoFailed || tlsFailed) {
            std::fputs("a client lost its connection\n", stderr);
            return 1;
        }
        medianRatios.push_back(kelmarin.medianUs / bare.medianUs);
        p99Ratios.push_back(kelmarin.p99Us / bare.p99Us);
        tlsRatios.push_back(tls.medianUs / kelmarin.medianUs);
        std::printf("round %d: Kelmarin median %.1f us, p99 %.1f us; echo median %.1f us, p99 %.1f us; "
                    "ratios median %.2f, p99 %.2f; over TLS median %.1f us, p99 %.1f us, %.2f x the local socket\n",
                    round, kelmarin.medianUs, kelmarin.p99Us, bare.medianUs, bare.p99Us, medianRatios.back(),
                    p99Ratios.back(), tls.medianUs, tls.p99Us, tlsRatios.back());
    }
    const auto middle = [](std::vector<double> ratios) {
        std::sort(ratios.begin(), ratios.end());
        return ratios[ratios.size() / 2];
    };
    std::printf("over %d rounds, Kelmarin against the echo: median ratio %.2f (target <= 1.50), "
                "p99 ratio %.2f (target <= 3.00); TLS against the local socket %.2f\n",
                Rounds, middle(medianRatios), middle(p99Ratios), middle(tlsRatios));

    echo.kill();
    echo.waitForFinished();
    server.kill();
    server.waitForFinished();
    return 0;
}
