#include "automation/endpoint.h"

#include "automation/error.h"
#include "automation/peercredentials.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace automation {

class Endpoint::Listener : public QLocalServer
{
public:
    explicit Listener(Endpoint& endpoint) : m_endpoint(endpoint) {}

protected:
    void incomingConnection(quintptr socketDescriptor) override
    {
        m_endpoint.accept(qintptr(socketDescriptor));
    }

private:
    Endpoint& m_endpoint;
};

Endpoint::Endpoint(QString name, AppServerFactory factory, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_factory(std::move(factory)),
      m_listener(std::make_unique<Listener>(*this))
{
}

Endpoint::~Endpoint()
{
    m_listener->close();
    // Each connection's thread destroys its instance as it ends.
    for (QThread* thread : std::as_const(m_threads)) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

QString Endpoint::address(const QString& name)
{
#ifdef Q_OS_WIN
    return name;
#else
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(name);
#endif
}

void Endpoint::listen()
{
    const QString path = address(m_name);
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500))
            throw Error(QStringLiteral("Сервер %1 уже запущен: точка подключения %2 занята")
                            .arg(m_name, path));
    }
    QLocalServer::removeServer(path);
    m_listener->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_listener->listen(path))
        throw Error(QStringLiteral("Не удалось открыть точку подключения %1: %2")
                        .arg(path, m_listener->errorString()));
}

QString Endpoint::fullServerName() const
{
    return m_listener->fullServerName();
}

void Endpoint::accept(qintptr socketDescriptor)
{
    if (!peerIsCurrentUser(socketDescriptor)) {
#ifdef Q_OS_UNIX
        ::close(int(socketDescriptor));
#endif
        return;
    }
    auto* thread = new QThread;
    auto* connection = new Connection(socketDescriptor, m_factory);
    connection->moveToThread(thread);
    connect(thread, &QThread::started, connection, &Connection::start);
    connect(thread, &QThread::finished, connection, &QObject::deleteLater);
    connect(connection, &Connection::instanceCreated, this, [this] {
        ++m_liveCount;
        emit instanceCreated(m_liveCount);
    });
    connect(connection, &Connection::instanceReleased, this, [this] {
        --m_liveCount;
        emit instanceReleased(m_liveCount);
    });
    connect(thread, &QThread::finished, this, [this, thread] {
        m_threads.removeOne(thread);
        thread->wait();
        delete thread;
    });
    m_threads.append(thread);
    thread->start();
}

} // namespace automation
