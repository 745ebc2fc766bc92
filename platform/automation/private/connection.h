#pragma once

#include "platform/automation/private/clientplaces.h"
#include "platform/automation/private/framing.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QIODevice;
class QSocketNotifier;

namespace automation {

class AppServer;
class NetworkSecurity;
using AppServerFactory = std::function<std::unique_ptr<AppServer>()>;

// What all connections of one endpoint share. A client silent for frameTimeoutMs in the middle
// of a message is closed; the budget holds the partly received messages of every connection
// together.
struct ConnectionTerms
{
    AppServerFactory factory;
    int frameTimeoutMs = 30000;
    std::shared_ptr<HeldBytes> budget;
    std::shared_ptr<ClientPlaces> places;
};

// One client's connection, living on a thread of its own: it creates the client's instance
// there, answers the client's requests one at a time and destroys the instance there when the
// client goes. The thread ends with the connection.
class Connection : public QObject
{
    Q_OBJECT

public:
    // A local client, its place taken already.
    Connection(qintptr socketDescriptor, ConnectionTerms terms, ClientPlaces::Place place);
    // A TCP connection that must speak TLS and show an admitted machine certificate within
    // handshakeTimeoutMs, and then find a place left for network clients, before an instance is
    // made.
    Connection(qintptr socketDescriptor, ConnectionTerms terms, std::shared_ptr<const NetworkSecurity> security,
               int handshakeTimeoutMs);
    ~Connection() override;

    // Runs on the connection's thread once it has started.
    void start();

signals:
    // A network connection has its client's place: it is a newcomer no longer.
    void admitted();
    void instanceCreated();

private:
    // Takes the descriptor over with a socket of that kind; false, the connection finished,
    // when it cannot.
    template <typename Socket> bool adopt(Socket* socket);
    void attach(QIODevice* socket);
    void awaitFirstBytes();
    void startEncryption();
    void encrypted();
    void createInstance();
    QString clientOrigin() const;
    void serve();
    void finish();
    // Answers with an error the client can show, then closes.
    void refuse(const QByteArray& message, const QString& text);
    void watchSilence(qint64 receivedBefore);

    qintptr m_descriptor;
    ConnectionTerms m_terms;
    ClientPlaces::Place m_place;
    std::shared_ptr<const NetworkSecurity> m_security;
    int m_handshakeTimeoutMs = 0;
    // Watches a network connection until its first byte tells TLS from plain framing.
    QSocketNotifier* m_firstBytes = nullptr;
    QIODevice* m_socket = nullptr;
    std::unique_ptr<AppServer> m_instance;
    QString m_creationError;
    FrameReader m_reader;
    QTimer* m_silence = nullptr;
    bool m_ready = false;
    bool m_refused = false;
    bool m_finished = false;
};

} // namespace automation
