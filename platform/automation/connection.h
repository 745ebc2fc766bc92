#pragma once

#include "automation/framing.h"

#include <QObject>
#include <QString>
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
    Connection(qintptr socketDescriptor, AppServerFactory factory);
    ~Connection() override;

    // Runs on the connection's thread once it has started.
    void start();

signals:
    void instanceCreated();
    void instanceReleased();

private:
    void serve();
    void finish();

    qintptr m_descriptor;
    AppServerFactory m_factory;
    QLocalSocket* m_socket = nullptr;
    std::unique_ptr<AppServer> m_instance;
    QString m_creationError;
    FrameReader m_reader;
    bool m_finished = false;
};

} // namespace automation
