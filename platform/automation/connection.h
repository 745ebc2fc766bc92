#pragma once

#include "automation/framing.h"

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

// One client's connection, living on a thread of its own: it creates the client's instance
// there, answers the client's requests one at a time and destroys the instance there when the
// client goes. The thread ends with the connection.
class Connection : public QObject
{
    Q_OBJECT

public:
    // A client silent for frameTimeoutMs in the middle of a message (or of the TLS handshake)
    // is closed; budget holds the partly received messages of every connection together.
    // With security the descriptor is a TCP connection that must speak TLS and show an admitted
    // machine certificate before an instance is made; without, a local socket.
    Connection(qintptr socketDescriptor, AppServerFactory factory, int frameTimeoutMs,
               std::shared_ptr<HeldBytes> budget, std::shared_ptr<const NetworkSecurity> security = nullptr);
    ~Connection() override;

    // Runs on the connection's thread once it has started.
    void start();

signals:
    void instanceCreated();

private:
    // Takes the descriptor over with a socket of that kind; false, the connection finished,
    // when it cannot.
    template <typename Socket>
    bool adopt(Socket* socket);
    void attach(QIODevice* socket);
    void awaitFirstBytes();
    void startEncryption();
    void encrypted();
    void createInstance();
    void serve();
    void finish();
    // Answers with an error the client can show, then closes.
    void refuse(const QByteArray& message, const QString& text);
    void watchSilence(qint64 receivedBefore);

    qintptr m_descriptor;
    AppServerFactory m_factory;
    std::shared_ptr<const NetworkSecurity> m_security;
    // Watches a network connection until its first byte tells TLS from plain framing.
    QSocketNotifier* m_firstBytes = nullptr;
    QIODevice* m_socket = nullptr;
    std::unique_ptr<AppServer> m_instance;
    QString m_creationError;
    FrameReader m_reader;
    int m_frameTimeoutMs;
    QTimer* m_silence = nullptr;
    bool m_ready = false;
    bool m_refused = false;
    bool m_finished = false;
};

} // namespace automation
