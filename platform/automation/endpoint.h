#pragma once

#include "automation/connection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QThread;

namespace automation {

// The server's side of activation: a local socket reachable only by this user, one instance of
// the factory's making per connection, each on a thread of its own. Runs on the main thread.
class Endpoint : public QObject
{
    Q_OBJECT

public:
    // The factory is called on the connections' threads, possibly several at once.
    Endpoint(QString name, AppServerFactory factory, QObject* parent = nullptr);
    ~Endpoint() override;

    // The socket's full path: the name in XDG_RUNTIME_DIR, or in the temporary folder without
    // it; a named pipe of that name on Windows.
    static QString address(const QString& name);

    // Starts listening; refuses when another server already answers at the address, and takes
    // over an address left behind by a server that ended. Throws automation::Error.
    void listen();
    QString fullServerName() const;

    // Instances alive now.
    int liveCount() const { return m_liveCount; }

signals:
    void instanceCreated(int liveCount);
    void instanceReleased(int liveCount);

private:
    class Listener;

    void accept(qintptr socketDescriptor);

    QString m_name;
    AppServerFactory m_factory;
    std::unique_ptr<Listener> m_listener;
    QList<QThread*> m_threads;
    int m_liveCount = 0;
};

} // namespace automation
