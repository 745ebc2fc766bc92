#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QString>

namespace automation {

class AppServer;

// Turns one request message into its answer, encoded as CBOR. Never throws: a malformed request,
// an unknown call, wrong arguments or a failing call all become {"id": n, "error": text}, and
// the instance stays usable.
QByteArray answerRequest(AppServer& instance, const QByteArray& message);

// The error answer to the request in a message, for a connection that cannot serve it.
QCborMap refuseRequest(const QByteArray& message, const QString& text);

} // namespace automation
