#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

class QTimer;

namespace automation {

// Network connections that are no clients yet: waiting for a place for their TLS handshake, in
// it, or being told why they are refused. Handshakes under way are bounded in all and per peer
// address, so machines that connect and never finish keep neither the others nor the local
// clients out; the rest wait their turn a while, in order of arrival, holding a descriptor only.
// Lives on the endpoint's thread.
class Newcomers : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int handshakes = 64;
        int handshakesPerAddress = 16;
        // How long a newcomer may wait for a place.
        int waitMs = 15000;
        // Descriptors that must stay free beyond a newcomer's own, else it is closed at once.
        int descriptorsKept = 0;
    };
    // Starts the handshake on a descriptor; returns what identifies it to handshakeEnded.
    using Start = std::function<const QObject*(qintptr descriptor)>;

    Newcomers(const Limits& limits, Start start, QObject* parent = nullptr);
    ~Newcomers() override;

    // A connection just accepted: its handshake starts, it waits, or, with no room to wait, it is
    // closed at once.
    void arrive(qintptr descriptor);
    // The connection of a handshake became a client or ended.
    void handshakeEnded(const QObject* handshake);
    bool isEmpty() const { return m_handshakes.isEmpty() && m_waiting.isEmpty(); }

signals:
    // A newcomer waited in vain and was closed.
    void gaveUp();

private:
    struct Waiting
    {
        qintptr descriptor;
        QByteArray peer;
        QDeadlineTimer deadline;
    };

    bool mayStart(const QByteArray& peer) const;
    void start(qintptr descriptor, const QByteArray& peer);
    void startWaiting();
    void dropExpired();
    void watchFirstDeadline();

    Limits m_limits;
    Start m_start;
    QHash<const QObject*, QByteArray> m_handshakes;
    QHash<QByteArray, int> m_handshakesFrom;
    QList<Waiting> m_waiting;
    QHash<QByteArray, int> m_waitingFrom;
    QTimer* m_expiry;
};

} // namespace automation
