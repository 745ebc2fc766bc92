#pragma once

#include "automation/framing.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QLocalSocket;

namespace automation {

class AppServer;
using AppServerFactory = std::function<std::unique_ptr<AppServer>()>;

// One client's connection, living on a thread of its own: it creates the client's instance
// there, answers the client's requests one at a time and destroys the instance there when the
// client goes. The thread ends with the connection.
class Connection : public QObject
{
    Q_OBJECT

public:
    // A client silent for frameTimeoutMs in the middle of a message is closed; budget holds
    // the partly received messages of every connection together.
    Connection(qintptr socketDescriptor, AppServerFactory factory, int frameTimeoutMs,
               std::shared_ptr<HeldBytes> budget);
    ~Connection() override;

    // Runs on the connection's thread once it has started.
    void start();

signals:
    void instanceCreated();

private:
    void serve();
    void finish();
    // Answers with an error the client can show, then closes.
    void refuse(const QByteArray& message, const QString& text);
    void watchSilence(qint64 receivedBefore);

    qintptr m_descriptor;
    AppServerFactory m_factory;
    QLocalSocket* m_socket = nullptr;
    std::unique_ptr<AppServer> m_instance;
    QString m_creationError;
    FrameReader m_reader;
    int m_frameTimeoutMs;
    QTimer* m_silence = nullptr;
    bool m_refused = false;
    bool m_finished = false;
};

} // namespace automation
