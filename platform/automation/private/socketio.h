#pragma once

#include <QtGlobal>

#include <functional>

class QIODevice;
class QObject;

// A connection's stream is a local socket or a TLS socket over TCP; the few things the protocol
// does beyond reading and writing differ in name between the two.
namespace automation::socketio {

bool isConnected(const QIODevice& socket);
// Drops the connection at once, unsent bytes and all.
void abort(QIODevice& socket);
// Closes once what is written has been sent.
void disconnect(QIODevice& socket);
// Sends what it can without waiting.
void flush(QIODevice& socket);
// Bytes written and not yet handed to the system, encrypted ones included.
qint64 unsent(const QIODevice& socket);
// Calls then on the context's thread once the peer has gone.
void whenDisconnected(QIODevice& socket, QObject* context, std::function<void()> then);
// Calls then whenever bytes went out, plain or encrypted.
void whenWritten(QIODevice& socket, QObject* context, std::function<void()> then);

} // namespace automation::socketio
