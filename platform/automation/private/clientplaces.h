#pragma once

#include <QMutex>
#include <QString>
#include <memory>

namespace automation {

// The places of one endpoint's clients, taken and given back on any thread. A share of them is
// kept for local clients: network clients never hold more than the rest, so no load from the
// network keeps the machine's own users out.
class ClientPlaces : public std::enable_shared_from_this<ClientPlaces>
{
public:
    enum class Kind
    {
        Local,
        Network
    };

    // Held as long as its client is connected; gives the place back when destroyed.
    class Place
    {
    public:
        Place() = default;
        Place(Place&& other) noexcept = default;
        Place& operator=(Place&& other) noexcept;
        ~Place();
        explicit operator bool() const { return m_owner != nullptr; }

    private:
        friend class ClientPlaces;
        Place(std::shared_ptr<ClientPlaces> owner, Kind kind) : m_owner(std::move(owner)), m_kind(kind) {}
        void giveBack();

        std::shared_ptr<ClientPlaces> m_owner;
        Kind m_kind = Kind::Local;
    };

    // All places together; a quarter of them, at least one, is the local share. Made with
    // std::make_shared only.
    explicit ClientPlaces(int all);

    // An empty place when none is left for that kind.
    Place take(Kind kind);
    int taken() const;
    int localShare() const { return m_all - m_network; }
    // What a client that finds no place is told.
    QString busyText() const;

private:
    void giveBack(Kind kind);

    const int m_all;
    const int m_network;
    mutable QMutex m_lock;
    int m_taken = 0;
    int m_takenByNetwork = 0;
};

} // namespace automation
