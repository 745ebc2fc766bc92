/*
 * Gives local sockets and TCP or TLS sockets one set of connection functions, which their common
 * base QIODevice lacks. The real type is found with qobject_cast at each call, so callers can hold
 * a plain QIODevice. A device of neither type counts as not connected, and abort, disconnect and
 * flush leave it alone.
 */
#include "platform/automation/private/socketio.h"

#include <QLocalSocket>
#include <QSslSocket>

namespace automation::socketio {

namespace {

const QLocalSocket* local(const QIODevice& socket)
{
    return qobject_cast<const QLocalSocket*>(&socket);
}

QLocalSocket* local(QIODevice& socket)
{
    return qobject_cast<QLocalSocket*>(&socket);
}

QAbstractSocket* network(QIODevice& socket)
{
    return qobject_cast<QAbstractSocket*>(&socket);
}

} // namespace

bool isConnected(const QIODevice& socket)
{
    if (const QLocalSocket* l = local(socket))
        return l->state() == QLocalSocket::ConnectedState;
    const auto* n = qobject_cast<const QAbstractSocket*>(&socket);
    return n && n->state() == QAbstractSocket::ConnectedState;
}

void abort(QIODevice& socket)
{
    if (QLocalSocket* l = local(socket))
        l->abort();
    else if (QAbstractSocket* n = network(socket))
        n->abort();
}

void disconnect(QIODevice& socket)
{
    if (QLocalSocket* l = local(socket))
        l->disconnectFromServer();
    else if (QAbstractSocket* n = network(socket))
        n->disconnectFromHost();
}

void flush(QIODevice& socket)
{
    if (QLocalSocket* l = local(socket))
        l->flush();
    else if (QAbstractSocket* n = network(socket))
        n->flush();
}

qint64 unsent(const QIODevice& socket)
{
    // A TLS socket encrypts everything it is given at once; what waits is then encrypted.
    if (const auto* tls = qobject_cast<const QSslSocket*>(&socket))
        return tls->bytesToWrite() + tls->encryptedBytesToWrite();
    return socket.bytesToWrite();
}

// The context bounds the subscription: once it is destroyed, the callback is no longer called. A
// socket that is already closed emits nothing, so check isConnected() as well.
void whenDisconnected(QIODevice& socket, QObject* context, std::function<void()> then)
{
    if (QLocalSocket* l = local(socket))
        QObject::connect(l, &QLocalSocket::disconnected, context, std::move(then));
    else if (QAbstractSocket* n = network(socket))
        QObject::connect(n, &QAbstractSocket::disconnected, context, std::move(then));
}

void whenWritten(QIODevice& socket, QObject* context, std::function<void()> then)
{
    // Copied, not moved: a TLS socket needs the same callback again below.
    QObject::connect(&socket, &QIODevice::bytesWritten, context, then);
    // One write on a TLS socket can thus run the callback more than once, so it should look at
    // unsent() and not count calls.
    if (auto* tls = qobject_cast<QSslSocket*>(&socket))
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, context, std::move(then));
}

} // namespace automation::socketio
