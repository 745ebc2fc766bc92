#pragma once

#include "platform/automation/appserver.h"
#include "platform/automation/private/framing.h"

#include <memory>

class QIODevice;
class QLocalSocket;

namespace automation {

// The client's side of an instance: each call is one request on the connection, answered
// synchronously within a bounded wait. Every failure is thrown as AppServerError: the server's
// own text for a failing call, or a text naming the call that got no answer or lost its link.
// Use it from one thread, and never from the thread whose event loop serves the endpoint it
// talks to: that loop accepts the connection, and it would wait for itself.
class RemoteAppServer : public AppServer
{
public:
    static constexpr int DefaultCallTimeoutMs = 30000;

    // Takes a connected socket: a local one, or a TLS one whose handshake is done.
    explicit RemoteAppServer(std::unique_ptr<QIODevice> socket, int callTimeoutMs = DefaultCallTimeoutMs);
    ~RemoteAppServer() override;

    // Connects to an endpoint's address (Qt retries while the server's queue of connects is
    // full) and checks that the server runs as this user before anything is sent. Nothing when
    // no server answers in time; throws automation::Error when another user's process answers.
    static std::unique_ptr<QLocalSocket> openSocket(const QString& address, int timeoutMs, QString* failure = nullptr);
    // Connects to an endpoint's address; throws automation::Error when nothing answers in time.
    static std::unique_ptr<RemoteAppServer> connectTo(const QString& address, int connectTimeoutMs,
                                                      int callTimeoutMs = DefaultCallTimeoutMs);

    bool isConnected() const;
    QCborValue call(const QString& name, const QCborArray& args);

    QStringList AS_GetProviderNames() override;
    QCborMap AS_GetRecords(const QString& provider, int count, int options, const QString& commandText,
                           const QCborMap& params, const QCborValue& ownerData) override;
    QCborMap AS_GetParams(const QString& provider, const QCborValue& ownerData) override;
    QCborMap AS_RowRequest(const QString& provider, const QCborValue& row, int requestType,
                           const QCborValue& ownerData) override;
    QCborValue AS_DataRequest(const QString& provider, const QCborValue& data) override;
    QCborMap AS_ApplyUpdates(const QString& provider, const QCborValue& delta, int maxErrors,
                             const QCborValue& ownerData) override;
    QCborMap AS_Execute(const QString& provider, const QString& commandText, const QCborMap& params,
                        const QCborValue& ownerData) override;

private:
    QCborMap awaitAnswer(const QString& name, qint64 id);

    std::unique_ptr<QIODevice> m_socket;
    int m_callTimeoutMs;
    qint64 m_nextId = 1;
    FrameReader m_reader;
};

} // namespace automation
