#include "automation/endpoint.h"

#include "automation/dispatcher.h"
#include "automation/error.h"
#include "automation/networksecurity.h"
#include "automation/peercredentials.h"
#include "automation/registry.h"
#include "automation/runtimefolder.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace automation {

namespace {

// Descriptors a connection takes: its socket and its thread's event loop wake-up.
constexpr int DescriptorsPerConnection = 2;
// Left for the process itself: database files, the display, the registry, logs.
constexpr int DescriptorsReserved = 128;
// A refused client gets this long to read why; a flood of them is closed at once.
constexpr int RefusalLingerMs = 1000;
constexpr qsizetype MaxLingering = 64;
// A refused network client's handshake and reading of why may take this long in all.
constexpr int NetworkRefusalMs = 5000;
// Connects that may wait to be accepted; the system caps it at its own maximum.
constexpr int ListenBacklog = 4096;

// A process that serves many clients needs more than the usual soft limit of open files, and
// running out of them aborts inside the event loop. Returns the limit now in force.
int raiseOpenFileLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur > rlim_t(1 << 30) ? 1 << 30 : int(limit.rlim_cur);
#else
    return 1 << 30;
#endif
}

#ifdef Q_OS_UNIX

enum class Occupant { None, Stale, Live };

// Who holds an address: a server that accepts or is too busy to (live), a file nobody listens
// on (stale), or nothing. A busy server is never mistaken for a dead one and replaced.
Occupant occupantAt(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof to.sun_path)
        throw Error(QStringLiteral("Путь точки подключения %1 слишком длинный").arg(path));
    memcpy(to.sun_path, native.constData(), size_t(native.size()));
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return Occupant::None;
    const int connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const int reason = errno;
    ::close(probe);
    if (connected == 0 || reason == EAGAIN || reason == EINPROGRESS)
        return Occupant::Live;
    return reason == ENOENT ? Occupant::None : Occupant::Stale;
}

// Qt listens with a queue of 50 connects; a burst of clients needs the system's full queue.
// The socket file is the owner's only, in a folder that is the owner's only.
int listeningSocket(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    memcpy(at.sun_path, native.constData(), size_t(native.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const auto failed = [&](const char* step) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return Error(QStringLiteral("Не удалось открыть точку подключения %1 (%2): %3")
                         .arg(path, QLatin1StringView(step), reason));
    };
    if (fd < 0)
        throw failed("socket");
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0)
        throw failed("bind");
    if (chmod(native.constData(), S_IRUSR | S_IWUSR) != 0)
        throw failed("chmod");
    if (::listen(fd, ListenBacklog) != 0)
        throw failed("listen");
    return fd;
}

#endif

// Tells a client over the cap why, without taking a thread for it; returns whether the
// descriptor stays open for the answer to be read.
bool refuseConnection(qintptr socketDescriptor, const QString& text)
{
#ifdef Q_OS_UNIX
    const int fd = int(socketDescriptor);
    const QByteArray answer = frame(QCborValue(refuseRequest({}, text)).toCbor());
    (void)send(fd, answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    // Closed at once, a request the client sends meanwhile would fail and take the answer with
    // it; the socket only stops sending and is closed a moment later.
    return shutdown(fd, SHUT_WR) == 0;
#else
    Q_UNUSED(socketDescriptor);
    Q_UNUSED(text);
    return false;
#endif
}

// Reads and drops what a refused client sent, so closing does not reset its connection.
void drain(qintptr socketDescriptor)
{
#ifdef Q_OS_UNIX
    char unread[4096];
    while (recv(int(socketDescriptor), unread, sizeof unread, MSG_DONTWAIT) > 0) {
    }
#else
    Q_UNUSED(socketDescriptor);
#endif
}

void closeDescriptor(qintptr socketDescriptor)
{
#ifdef Q_OS_UNIX
    ::close(int(socketDescriptor));
#else
    Q_UNUSED(socketDescriptor);
#endif
}

// Memory a connection's thread used stays with the allocator's arena for that thread unless it
// is handed back; a large message would otherwise keep the server big after its client left.
void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

EndpointLimits EndpointLimits::fromRegistry(const QString& name)
{
    EndpointLimits limits;
    try {
        const Registry currentUser(Hive::CurrentUser);
        bool ok = false;
        const int value = currentUser.value(QStringLiteral("Software\\") + name, QStringLiteral("MaxConnections"))
                              .value_or(QString())
                              .toInt(&ok);
        if (ok && value > 0)
            limits.maxConnections = value;
    } catch (const Error&) {
        // An unreadable hive leaves the defaults.
    }
    return limits;
}

class Endpoint::Listener : public QLocalServer
{
public:
    explicit Listener(Endpoint& endpoint) : m_endpoint(endpoint) {}

protected:
    void incomingConnection(quintptr socketDescriptor) override
    {
        m_endpoint.accept(qintptr(socketDescriptor));
    }

private:
    Endpoint& m_endpoint;
};

class Endpoint::NetworkListener : public QTcpServer
{
public:
    explicit NetworkListener(Endpoint& endpoint) : m_endpoint(endpoint) {}

protected:
    void incomingConnection(qintptr socketDescriptor) override
    {
        m_endpoint.acceptNetwork(socketDescriptor);
    }

private:
    Endpoint& m_endpoint;
};

Endpoint::Endpoint(QString name, AppServerFactory factory, QObject* parent)
    : Endpoint(name, std::move(factory), EndpointLimits::fromRegistry(name), parent)
{
}

Endpoint::Endpoint(QString name, AppServerFactory factory, const EndpointLimits& limits, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_factory(std::move(factory)), m_limits(limits),
      m_maxConnections(limits.maxConnections), m_budget(std::make_shared<HeldBytes>(limits.heldBytes)),
      m_listener(std::make_unique<Listener>(*this))
{
}

Endpoint::~Endpoint()
{
    m_listener->close();
    if (m_networkListener)
        m_networkListener->close();
    for (const qintptr refused : std::as_const(m_refused))
        closeDescriptor(refused);
    // Each connection's thread destroys its instance as it ends.
    for (QThread* thread : std::as_const(m_threads)) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

QString Endpoint::address(const QString& name)
{
#ifdef Q_OS_WIN
    return name;
#else
    return QDir(userRuntimeFolder()).filePath(name);
#endif
}

bool Endpoint::isServed(const QString& name)
{
#ifdef Q_OS_UNIX
    return occupantAt(address(name)) == Occupant::Live;
#else
    QLocalSocket probe;
    probe.connectToServer(address(name));
    return probe.waitForConnected(500);
#endif
}

void Endpoint::listen()
{
    const QString path = address(m_name);
    const int openFiles = raiseOpenFileLimit();
    m_maxConnections =
        qMax(1, qMin(m_limits.maxConnections, (openFiles - DescriptorsReserved) / DescriptorsPerConnection));
    if (isServed(m_name))
        throw Error(QStringLiteral("Сервер %1 уже запущен: точка подключения %2 занята").arg(m_name, path));
#ifdef Q_OS_UNIX
    QLocalServer::removeServer(path);
    const int socket = listeningSocket(path);
    if (!m_listener->listen(qintptr(socket))) {
        ::close(socket);
        throw Error(QStringLiteral("Не удалось открыть точку подключения %1: %2")
                        .arg(path, m_listener->errorString()));
    }
#else
    m_listener->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_listener->listen(path))
        throw Error(QStringLiteral("Не удалось открыть точку подключения %1: %2")
                        .arg(path, m_listener->errorString()));
#endif
}

QString Endpoint::fullServerName() const
{
    return m_listener->fullServerName();
}

void Endpoint::close()
{
    m_listener->close();
    if (m_networkListener)
        m_networkListener->close();
}

void Endpoint::listenNetwork(const NetworkListenSettings& settings)
{
    m_security = std::make_shared<const NetworkSecurity>(settings);
    QHostAddress address;
    if (!address.setAddress(settings.address.host)) {
        const QHostInfo found = QHostInfo::fromName(settings.address.host);
        if (found.addresses().isEmpty())
            throw Error(QStringLiteral("Адрес %1 для подключений по сети не найден: %2")
                            .arg(settings.address.host, found.errorString()));
        address = found.addresses().constFirst();
    }
    m_networkListener = std::make_unique<NetworkListener>(*this);
    m_networkListener->setListenBacklogSize(ListenBacklog);
    if (!m_networkListener->listen(address, settings.address.port))
        throw Error(QStringLiteral("Не удалось открыть точку подключения по сети %1: %2")
                        .arg(settings.address.text(), m_networkListener->errorString()));
}

quint16 Endpoint::networkPort() const
{
    return m_networkListener && m_networkListener->isListening() ? m_networkListener->serverPort() : 0;
}

QString Endpoint::busyText() const
{
    return QStringLiteral("Сервер приложений занят: открыто подключений %1, больше он не "
                          "принимает; повторите подключение позже")
        .arg(m_liveCount);
}

void Endpoint::accept(qintptr socketDescriptor)
{
    if (!peerIsCurrentUser(socketDescriptor)) {
        closeDescriptor(socketDescriptor);
        return;
    }
    if (!overCap()) {
        startConnection(socketDescriptor, nullptr);
        return;
    }
    if (refuseConnection(socketDescriptor, busyText()) && m_refused.size() < MaxLingering) {
        linger(socketDescriptor);
        return;
    }
    drain(socketDescriptor);
    closeDescriptor(socketDescriptor);
}

void Endpoint::acceptNetwork(qintptr socketDescriptor)
{
    if (overCap())
        refuseOverNetwork(socketDescriptor);
    else
        startConnection(socketDescriptor, m_security);
}

void Endpoint::linger(qintptr socketDescriptor)
{
    m_refused.append(socketDescriptor);
    QTimer::singleShot(RefusalLingerMs, this, [this, socketDescriptor] {
        m_refused.removeOne(socketDescriptor);
        drain(socketDescriptor);
        closeDescriptor(socketDescriptor);
    });
}

// Over the cap a network client is told why inside TLS, as it cannot read anything else. The
// handshake runs here without a thread of its own, for a bounded number of such clients at once.
void Endpoint::refuseOverNetwork(qintptr socketDescriptor)
{
    auto* socket = m_refusedOverNetwork < MaxLingering ? new QSslSocket(this) : nullptr;
    if (!socket || !socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        closeDescriptor(socketDescriptor);
        return;
    }
    ++m_refusedOverNetwork;
    connect(socket, &QObject::destroyed, this, [this] { --m_refusedOverNetwork; });
    const QByteArray answer = frame(QCborValue(refuseRequest({}, busyText())).toCbor());
    const auto end = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    connect(socket, &QSslSocket::sslErrors, socket, qOverload<>(&QSslSocket::ignoreSslErrors));
    connect(socket, &QSslSocket::encrypted, socket, [socket, answer] {
        socket->write(answer);
        QTimer::singleShot(RefusalLingerMs, socket, [socket] { socket->disconnectFromHost(); });
    });
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, socket, end);
    QTimer::singleShot(NetworkRefusalMs, socket, end);
    socket->setSslConfiguration(m_security->configuration());
    socket->startServerEncryption();
}

void Endpoint::startConnection(qintptr socketDescriptor, std::shared_ptr<const NetworkSecurity> security)
{
    auto* thread = new QThread;
    auto* connection =
        new Connection(socketDescriptor, m_factory, m_limits.frameTimeoutMs, m_budget, std::move(security));
    connection->moveToThread(thread);
    connect(thread, &QThread::started, connection, &Connection::start);
    connect(thread, &QThread::finished, connection, &QObject::deleteLater);
    connect(connection, &Connection::instanceCreated, this, [this] { emit instanceCreated(m_liveCount); });
    connect(thread, &QThread::finished, this, [this, thread] { connectionEnded(thread); });
    m_threads.append(thread);
    ++m_liveCount;
    thread->start();
}

void Endpoint::connectionEnded(QThread* thread)
{
    m_threads.removeOne(thread);
    thread->wait();
    delete thread;
    --m_liveCount;
    returnFreedMemory();
    if (m_liveCount > 0)
        emit instanceReleased(m_liveCount);
    else
        reportWhenIdle();
}

void Endpoint::reportWhenIdle()
{
    if (m_liveCount > 0)
        return; // the one that was on its way has its connection now
    // A client that connected while the last one left is served, not dropped by a closing server.
    if (clientWaiting()) {
        QTimer::singleShot(10, this, &Endpoint::reportWhenIdle);
        return;
    }
    emit instanceReleased(0);
}

bool Endpoint::clientWaiting() const
{
#ifdef Q_OS_UNIX
    const auto waiting = [](qintptr descriptor) {
        pollfd listening{int(descriptor), POLLIN, 0};
        return listening.fd >= 0 && poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN);
    };
    return waiting(m_listener->socketDescriptor())
           || (m_networkListener && waiting(m_networkListener->socketDescriptor()));
#else
    return m_listener->hasPendingConnections();
#endif
}

} // namespace automation
