/*
 * Listens at a local address and passes each accepted descriptor to the m_incoming callback,
 * without closing it afterwards. On Windows a QLocalServer does the accepting; elsewhere a socket
 * notifier calls acceptOne() from the event loop, one connection per activation. The Unix side
 * also keeps a spare descriptor open, given up to accept one more client when descriptors run out.
 * close() undoes listen() and removes the socket file.
 */
#include "platform/automation/private/locallistener.h"

#include "platform/automation/error.h"

#include <QFile>
#include <QLocalServer>
#include <QSocketNotifier>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace automation {

namespace {

// Out of descriptors with none spare, the listener looks again after this pause; the connect
// waits in the queue meanwhile.
constexpr int AcceptPauseMs = 100;

#ifdef Q_OS_UNIX

// Qt listens with a queue of 50 connects; a burst of clients needs the system's full queue.
// The socket file is the owner's only, in a folder that is the owner's only.
int listeningSocket(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    memcpy(at.sun_path, native.constData(), size_t(native.size()));
    // Non-blocking, because a client may give up between the notifier's signal and accept4, which
    // would then stall the event loop.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const auto failed = [&](const char* step) {
        // The reason is taken before the socket is closed, since close may overwrite errno.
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
    // bind has created the file with the mode the umask left; it is narrowed before listen, while
    // connects are still refused, so no other user slips in between.
    if (chmod(native.constData(), S_IRUSR | S_IWUSR) != 0)
        throw failed("chmod");
    if (::listen(fd, ListenBacklog) != 0)
        throw failed("listen");
    return fd;
}

int spareDescriptor()
{
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

#endif

} // namespace

#ifdef Q_OS_WIN

class LocalListener::Server : public QLocalServer
{
public:
    explicit Server(LocalListener& listener) : m_listener(listener) {}

protected:
    void incomingConnection(quintptr socketDescriptor) override { m_listener.m_incoming(qintptr(socketDescriptor)); }

private:
    LocalListener& m_listener;
};

LocalListener::LocalListener(Incoming incoming, QObject* parent)
    : QObject(parent), m_incoming(std::move(incoming)), m_server(std::make_unique<Server>(*this))
{
}

LocalListener::~LocalListener() = default;

void LocalListener::listen(const QString& path)
{
    // The option takes effect only when set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        throw Error(QStringLiteral("Не удалось открыть точку подключения %1: %2").arg(path, m_server->errorString()));
    m_path = m_server->fullServerName();
}

void LocalListener::close()
{
    m_server->close();
}

bool LocalListener::hasWaiting() const
{
    return m_server->hasPendingConnections();
}

#else

LocalListener::LocalListener(Incoming incoming, QObject* parent) : QObject(parent), m_incoming(std::move(incoming)) {}

LocalListener::~LocalListener()
{
    close();
}

void LocalListener::listen(const QString& path)
{
    m_descriptor = listeningSocket(path);
    m_path = path;
    m_spare = spareDescriptor();
    m_notifier = new QSocketNotifier(qintptr(m_descriptor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalListener::acceptOne);
}

void LocalListener::close()
{
    if (m_descriptor < 0)
        return;
    // The notifier goes before its descriptor is closed, otherwise it would watch a number the
    // system may give to another file. Deleting it also cancels a pending retry from acceptOne().
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_descriptor);
    m_descriptor = -1;
    if (m_spare >= 0)
        ::close(m_spare);
    m_spare = -1;
    // Closing a Unix socket leaves its file in place, and a later bind to the same path would fail
    // on it.
    QFile::remove(m_path);
}

bool LocalListener::hasWaiting() const
{
    // A zero timeout makes this a mere look at the queue: it neither blocks nor accepts.
    pollfd listening{m_descriptor, POLLIN, 0};
    return m_descriptor >= 0 && poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN);
}

void LocalListener::acceptOne()
{
    int accepted = accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
    // EMFILE is the process's own limit, ENFILE the whole system's; closing the spare frees one
    // place, and the second accept4 sets errno anew for the checks below.
    if (accepted < 0 && (errno == EMFILE || errno == ENFILE) && m_spare >= 0) {
        ::close(m_spare);
        m_spare = -1;
        accepted = accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (accepted >= 0) {
        // One taken on the spare finds no room and is refused; the spare is opened again once
        // a descriptor is free.
        m_incoming(qintptr(accepted));
        // If this fails too, the spare stays at -1 and the next accepted connection tries again.
        if (m_spare < 0)
            m_spare = spareDescriptor();
        return;
    }
    // Nothing is wrong with the listener in these cases; the notifier fires again while a connect
    // is waiting.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
        return;
    // The waiting connect keeps the socket readable, so an enabled notifier would fire without
    // pause. With the notifier as the timer's context, the callback is dropped if close() deletes
    // it first.
    m_notifier->setEnabled(false);
    QTimer::singleShot(AcceptPauseMs, m_notifier, [notifier = m_notifier] { notifier->setEnabled(true); });
}

#endif

} // namespace automation
