#include "platform/automation/endpoint.h"

#include "platform/automation/error.h"
#include "platform/automation/networksecurity.h"
#include "platform/automation/private/clientplaces.h"
#include "platform/automation/private/descriptors.h"
#include "platform/automation/private/dispatcher.h"
#include "platform/automation/private/locallistener.h"
#include "platform/automation/private/newcomers.h"
#include "platform/automation/private/peercredentials.h"
#include "platform/automation/private/runtimefolder.h"
#include "platform/automation/registry.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocalSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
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
// The network listener, refused a descriptor by the system, takes connections again after this
// pause.
constexpr int AcceptPauseMs = 100;

#ifdef Q_OS_UNIX

enum class Occupant
{
    None,
    Stale,
    Live
};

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

#endif

// Tells a local client over the cap why, without taking a thread for it; returns whether the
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

class Endpoint::NetworkListener : public QTcpServer
{
public:
    explicit NetworkListener(Endpoint& endpoint) : m_endpoint(endpoint) {}

protected:
    void incomingConnection(qintptr socketDescriptor) override { m_endpoint.acceptNetwork(socketDescriptor); }

private:
    Endpoint& m_endpoint;
};

Endpoint::Endpoint(QString name, AppServerFactory factory, QObject* parent)
    : Endpoint(name, std::move(factory), EndpointLimits::fromRegistry(name), parent)
{
}

Endpoint::Endpoint(QString name, AppServerFactory factory, const EndpointLimits& limits, QObject* parent)
    : QObject(parent), m_name(std::move(name)),
      m_limits(limits), m_terms{std::move(factory), limits.frameTimeoutMs,
                                std::make_shared<HeldBytes>(limits.heldBytes),
                                std::make_shared<ClientPlaces>(limits.maxConnections)},
      m_listener(std::make_unique<LocalListener>([this](qintptr descriptor) { accept(descriptor); }))
{
}

Endpoint::~Endpoint()
{
    m_listener->close();
    if (m_networkListener)
        m_networkListener->close();
    for (const qintptr refused : std::as_const(m_refused))
        descriptors::close(refused);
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
    descriptors::raiseLimit();
    if (isServed(m_name))
        throw Error(QStringLiteral("Сервер %1 уже запущен: точка подключения %2 занята").arg(m_name, path));
#ifdef Q_OS_UNIX
    QFile::remove(path);
#endif
    m_listener->listen(path);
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
    // A network newcomer leaves the descriptors of the local share free.
    const Newcomers::Limits newcomers{
        m_limits.handshakes, m_limits.handshakesPerAddress, 3 * m_limits.handshakeTimeoutMs,
        DescriptorsReserved + DescriptorsPerConnection * (1 + m_terms.places->localShare())};
    m_newcomers = std::make_unique<Newcomers>(newcomers, [this](qintptr descriptor) {
        return startConnection(new Connection(descriptor, m_terms, m_security, m_limits.handshakeTimeoutMs));
    });
    connect(m_newcomers.get(), &Newcomers::gaveUp, this, &Endpoint::reportWhenIdle);
    m_networkListener = std::make_unique<NetworkListener>(*this);
    m_networkListener->setListenBacklogSize(ListenBacklog);
    // Out of descriptors the listener would stop for good.
    connect(m_networkListener.get(), &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(AcceptPauseMs, m_networkListener.get(), &QTcpServer::resumeAccepting); });
    if (!m_networkListener->listen(address, settings.address.port))
        throw Error(QStringLiteral("Не удалось открыть точку подключения по сети %1: %2")
                        .arg(settings.address.text(), m_networkListener->errorString()));
}

quint16 Endpoint::networkPort() const
{
    return m_networkListener && m_networkListener->isListening() ? m_networkListener->serverPort() : 0;
}

void Endpoint::accept(qintptr socketDescriptor)
{
    if (!peerIsCurrentUser(socketDescriptor)) {
        descriptors::close(socketDescriptor);
        return;
    }
    // Refused clients held open a moment take their descriptors from the reserve, not from the
    // place a leaving client made.
    const bool descriptorsLeft =
        descriptors::haveRoomFor(DescriptorsReserved - int(m_refused.size()) + DescriptorsPerConnection - 1);
    ClientPlaces::Place place;
    if (descriptorsLeft)
        place = m_terms.places->take(ClientPlaces::Kind::Local);
    if (place) {
        m_clients.insert(startConnection(new Connection(socketDescriptor, m_terms, std::move(place))));
        return;
    }
    // Short of descriptors a refused client is not held open: its descriptor is needed back.
    if (refuseConnection(socketDescriptor, m_terms.places->busyText()) && descriptorsLeft &&
        m_refused.size() < MaxLingering) {
        linger(socketDescriptor);
        return;
    }
    drain(socketDescriptor);
    descriptors::close(socketDescriptor);
}

void Endpoint::acceptNetwork(qintptr socketDescriptor)
{
    m_newcomers->arrive(socketDescriptor);
}

void Endpoint::linger(qintptr socketDescriptor)
{
    m_refused.append(socketDescriptor);
    QTimer::singleShot(RefusalLingerMs, this, [this, socketDescriptor] {
        m_refused.removeOne(socketDescriptor);
        drain(socketDescriptor);
        descriptors::close(socketDescriptor);
    });
}

QThread* Endpoint::startConnection(Connection* connection)
{
    auto* thread = new QThread;
    connection->moveToThread(thread);
    connect(thread, &QThread::started, connection, &Connection::start);
    connect(thread, &QThread::finished, connection, &QObject::deleteLater);
    connect(connection, &Connection::admitted, this, [this, thread] {
        m_clients.insert(thread);
        m_newcomers->handshakeEnded(thread);
    });
    connect(connection, &Connection::instanceCreated, this, [this] { emit instanceCreated(liveCount()); });
    connect(thread, &QThread::finished, this, [this, thread] { connectionEnded(thread); });
    m_threads.append(thread);
    thread->start();
    return thread;
}

void Endpoint::connectionEnded(QThread* thread)
{
    m_threads.removeOne(thread);
    m_clients.remove(thread);
    thread->wait();
    if (m_newcomers)
        m_newcomers->handshakeEnded(thread);
    delete thread;
    returnFreedMemory();
    if (liveCount() > 0)
        emit instanceReleased(liveCount());
    else
        reportWhenIdle();
}

void Endpoint::reportWhenIdle()
{
    if (liveCount() > 0 || (m_newcomers && !m_newcomers->isEmpty()))
        return; // the one that was on its way has its connection now, or is still coming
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
    pollfd listening{m_networkListener ? int(m_networkListener->socketDescriptor()) : -1, POLLIN, 0};
    return m_listener->hasWaiting() ||
           (listening.fd >= 0 && poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN));
#else
    return m_listener->hasWaiting();
#endif
}

} // namespace automation
