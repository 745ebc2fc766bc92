/*
 * Counts clients against one cap, with a lower cap for network clients. A successful take returns
 * a Place that holds one slot until it is destroyed or overwritten; the lock guards both counters,
 * since connections on several threads take and give back.
 */
#include "platform/automation/private/clientplaces.h"

#include <QMutexLocker>

namespace automation {

ClientPlaces::Place& ClientPlaces::Place::operator=(Place&& other) noexcept
{
    if (this != &other) {
        giveBack();
        m_owner = std::move(other.m_owner);
        m_kind = other.m_kind;
    }
    return *this;
}

ClientPlaces::Place::~Place()
{
    giveBack();
}

void ClientPlaces::Place::giveBack()
{
    if (m_owner)
        m_owner->giveBack(m_kind);
    m_owner.reset();
}

// Network clients leave a quarter of the places, at least one, to local ones: 10 gives them 8, and
// 1 gives them 0.
ClientPlaces::ClientPlaces(int all) : m_all(qMax(1, all)), m_network(m_all - qMax(1, m_all / 4)) {}

ClientPlaces::Place ClientPlaces::take(Kind kind)
{
    const QMutexLocker lock(&m_lock);
    if (m_taken >= m_all || (kind == Kind::Network && m_takenByNetwork >= m_network))
        return {};
    ++m_taken;
    if (kind == Kind::Network)
        ++m_takenByNetwork;
    return Place(shared_from_this(), kind);
}

int ClientPlaces::taken() const
{
    const QMutexLocker lock(&m_lock);
    return m_taken;
}

QString ClientPlaces::busyText() const
{
    return QStringLiteral("Сервер приложений занят: открыто подключений %1, больше он не "
                          "принимает; повторите подключение позже")
        .arg(taken());
}

void ClientPlaces::giveBack(Kind kind)
{
    const QMutexLocker lock(&m_lock);
    --m_taken;
    if (kind == Kind::Network)
        --m_takenByNetwork;
}

} // namespace automation
