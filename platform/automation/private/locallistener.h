#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace automation {

// Connects that may wait to be accepted, on the local socket and on TCP; the system caps it at
// its own maximum.
inline constexpr int ListenBacklog = 4096;

// Takes connections on the endpoint's local socket and hands each one's descriptor on. Out of
// descriptors it still takes one, with a descriptor kept spare for that, so the client can be
// told why; the listener itself never stops (Qt's closes for good and removes its address).
class LocalListener : public QObject
{
    Q_OBJECT

public:
    using Incoming = std::function<void(qintptr descriptor)>;

    explicit LocalListener(Incoming incoming, QObject* parent = nullptr);
    ~LocalListener() override;

    // Listens at the full path, the socket's file reachable by its owner only. Throws
    // automation::Error.
    void listen(const QString& path);
    // Stops listening and removes the address.
    void close();
    QString fullServerName() const { return m_path; }
    // Whether a connect waits to be taken.
    bool hasWaiting() const;

private:
    Incoming m_incoming;
    QString m_path;
#ifdef Q_OS_WIN
    class Server;
    std::unique_ptr<Server> m_server;
#else
    void acceptOne();

    int m_descriptor = -1;
    int m_spare = -1;
    QSocketNotifier* m_notifier = nullptr;
#endif
};

} // namespace automation
