#pragma once

#include "platform/automation/private/connection.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

class QThread;

namespace automation {

class LocalListener;
class NetworkSecurity;
class Newcomers;
struct NetworkListenSettings;

// How much one endpoint takes on. Every connection costs a thread and two file descriptors
// (docs/decisions.md); beyond maxConnections, or beyond the descriptors free at the moment, a
// newcomer gets an error answer and is closed. A quarter of the connections (at least one) is
// kept for local clients.
struct EndpointLimits
{
    int maxConnections = 512;
    // A client silent this long in the middle of a message is closed.
    int frameTimeoutMs = 30000;
    // Partly received messages of all connections together.
    qint64 heldBytes = 512LL * 1024 * 1024;
    // A network connection has this long to finish its TLS handshake and show an admitted
    // certificate, once it has a place for it (it waits up to three times as long for one);
    // only then is it a client.
    int handshakeTimeoutMs = 5000;
    // TLS handshakes under way at once, in all and from one peer address.
    int handshakes = 64;
    int handshakesPerAddress = 16;

    // The defaults, with the value MaxConnections of the key Software\<name> in
    // HKEY_CURRENT_USER where it is set to a positive number.
    static EndpointLimits fromRegistry(const QString& name);
};

// The server's side of activation: a local socket reachable only by this user, one instance of
// the factory's making per connection, each on a thread of its own. Runs on the main thread.
class Endpoint : public QObject
{
    Q_OBJECT

public:
    // The factory is called on the connections' threads, possibly several at once.
    Endpoint(QString name, AppServerFactory factory, QObject* parent = nullptr);
    Endpoint(QString name, AppServerFactory factory, const EndpointLimits& limits, QObject* parent = nullptr);
    ~Endpoint() override;

    // The socket's full path: the name in XDG_RUNTIME_DIR, or without it in a folder of this
    // user's own in the temporary folder, created owner-only when missing. Throws
    // automation::Error when the folder belongs to another user or others may enter it. A
    // named pipe of that name on Windows.
    static QString address(const QString& name);
    // Whether a live server holds the address of name, also one too busy to accept now.
    static bool isServed(const QString& name);

    // Starts listening; refuses when another server already answers at the address, and takes
    // over an address left behind by a server that ended. Raises the limit of open files to
    // what the system allows. Throws automation::Error.
    void listen();
    QString fullServerName() const;
    // Stops taking connections (on the network too) and removes the address; open connections go
    // on to their end.
    void close();
    // Also listens on TCP, speaking only TLS there (NetworkListenSettings). The limits are
    // shared: one count of connections (of which network clients never take the local share),
    // one bound of held bytes. A network connection counts as a client once its certificate is
    // admitted. Throws automation::Error when a file cannot be used or the address cannot be
    // taken.
    void listenNetwork(const NetworkListenSettings& settings);
    // The port taken on TCP, 0 when not listening there.
    quint16 networkPort() const;

    // Clients connected now, whether or not their instance could be created; network
    // connections still in their handshake are not counted.
    int liveCount() const { return int(m_clients.size()); }

signals:
    void instanceCreated(int liveCount);
    // A connection ended. Zero is reported only when no other client is on its way in.
    void instanceReleased(int liveCount);

private:
    class NetworkListener;

    void accept(qintptr socketDescriptor);
    void acceptNetwork(qintptr socketDescriptor);
    QThread* startConnection(Connection* connection);
    void linger(qintptr socketDescriptor);
    void connectionEnded(QThread* thread);
    void reportWhenIdle();
    bool clientWaiting() const;

    QString m_name;
    EndpointLimits m_limits;
    ConnectionTerms m_terms;
    std::unique_ptr<LocalListener> m_listener;
    std::unique_ptr<NetworkListener> m_networkListener;
    std::unique_ptr<Newcomers> m_newcomers;
    std::shared_ptr<const NetworkSecurity> m_security;
    QList<QThread*> m_threads;
    // The connections that are clients, as this thread has learnt of them.
    QSet<QThread*> m_clients;
    // Refused clients' sockets, open a moment for them to read why.
    QList<qintptr> m_refused;
};

} // namespace automation
