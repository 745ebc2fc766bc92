#include "platform/automation/private/newcomers.h"

#include "platform/automation/private/descriptors.h"

#include <QHostAddress>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace automation {

namespace {

// Newcomers that may wait, in all and from one address: a burst of workstations behind one
// address (a terminal server) waits its turn, a flood is closed.
constexpr qsizetype MaxWaiting = 1024;
constexpr int MaxWaitingPerAddress = 256;

// Machines are told apart by address. An IPv6 host may take any address of its 64-bit network,
// so that network counts as one.
QByteArray peerOf(qintptr descriptor)
{
#ifdef Q_OS_UNIX
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return {};
    const QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QByteArray(reinterpret_cast<const char*>(&ipv4), sizeof ipv4);
    const Q_IPV6ADDR ipv6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(ipv6.c), 8);
#else
    Q_UNUSED(descriptor);
    return {};
#endif
}

} // namespace

Newcomers::Newcomers(const Limits& limits, Start start, QObject* parent)
    : QObject(parent), m_limits(limits), m_start(std::move(start)), m_expiry(new QTimer(this))
{
    m_expiry->setSingleShot(true);
    connect(m_expiry, &QTimer::timeout, this, &Newcomers::dropExpired);
}

Newcomers::~Newcomers()
{
    for (const Waiting& waiting : std::as_const(m_waiting))
        descriptors::close(waiting.descriptor);
}

void Newcomers::arrive(qintptr descriptor)
{
    const QByteArray peer = peerOf(descriptor);
    if (mayStart(peer)) {
        start(descriptor, peer);
        return;
    }
    if (m_waiting.size() >= MaxWaiting || m_waitingFrom.value(peer) >= MaxWaitingPerAddress ||
        !descriptors::haveRoomFor(m_limits.descriptorsKept)) {
        descriptors::close(descriptor);
        return;
    }
    m_waiting.append({descriptor, peer, QDeadlineTimer(m_limits.waitMs)});
    ++m_waitingFrom[peer];
    if (!m_expiry->isActive())
        watchFirstDeadline();
}

void Newcomers::handshakeEnded(const QObject* handshake)
{
    const auto found = m_handshakes.constFind(handshake);
    if (found == m_handshakes.cend())
        return;
    if (--m_handshakesFrom[*found] == 0)
        m_handshakesFrom.remove(*found);
    m_handshakes.erase(found);
    startWaiting();
}

bool Newcomers::mayStart(const QByteArray& peer) const
{
    return m_handshakes.size() < m_limits.handshakes && m_handshakesFrom.value(peer) < m_limits.handshakesPerAddress;
}

void Newcomers::start(qintptr descriptor, const QByteArray& peer)
{
    const QObject* handshake = descriptors::haveRoomFor(m_limits.descriptorsKept) ? m_start(descriptor) : nullptr;
    if (!handshake) {
        descriptors::close(descriptor);
        return;
    }
    m_handshakes.insert(handshake, peer);
    ++m_handshakesFrom[peer];
}

// The first in line whose address has a place goes, as long as places are left.
void Newcomers::startWaiting()
{
    for (qsizetype i = 0; i < m_waiting.size() && m_handshakes.size() < m_limits.handshakes;) {
        if (!mayStart(m_waiting.at(i).peer)) {
            ++i;
            continue;
        }
        const Waiting next = m_waiting.takeAt(i);
        if (--m_waitingFrom[next.peer] == 0)
            m_waitingFrom.remove(next.peer);
        start(next.descriptor, next.peer);
    }
    if (m_waiting.isEmpty())
        m_expiry->stop();
}

void Newcomers::dropExpired()
{
    // All wait equally long, so the first in line is the first to run out of time.
    bool dropped = false;
    while (!m_waiting.isEmpty() && m_waiting.constFirst().deadline.hasExpired()) {
        const Waiting expired = m_waiting.takeFirst();
        if (--m_waitingFrom[expired.peer] == 0)
            m_waitingFrom.remove(expired.peer);
        descriptors::close(expired.descriptor);
        dropped = true;
    }
    watchFirstDeadline();
    if (dropped)
        emit gaveUp();
}

void Newcomers::watchFirstDeadline()
{
    if (m_waiting.isEmpty())
        return;
    m_expiry->start(int(qMax<qint64>(0, m_waiting.constFirst().deadline.remainingTime())));
}

} // namespace automation
