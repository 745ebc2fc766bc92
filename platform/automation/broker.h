#pragma once

#include "platform/automation/remoteappserver.h"

#include <QString>
#include <memory>

namespace automation {

struct ActivationOptions
{
    int connectTimeoutMs = 1000;
    // How long a server started here gets to open its endpoint.
    int startTimeoutMs = 10000;
    int callTimeoutMs = RemoteAppServer::DefaultCallTimeoutMs;
    // How long a server on another machine gets to connect and finish the TLS handshake.
    int networkTimeoutMs = 10000;
    // A server executable that registers the class itself when run with "/REGSERVER": run (for
    // at most startTimeoutMs) when the class has no registration or names a server that is gone,
    // as for a user who never started the server himself. Empty: none.
    QString selfRegisteringServer;
};

// Activates a registered class by its ProgID or its CLSID in braces: reads the registration,
// connects to the class's endpoint and, when nothing answers there, starts the registered
// LocalServer32 with "-Embedding" and waits for the endpoint. When the class's AppID names a
// RemoteServerName, it connects there through TLS instead and starts nothing. Each activation
// is a new connection and so a new instance. Throws automation::Error naming what failed: the
// class is not registered, the server's executable is missing, the server could not register
// itself, the server did not answer in time, or its certificate did not pass.
std::unique_ptr<RemoteAppServer> activate(const QString& progIdOrClsid, const ActivationOptions& options = {});

} // namespace automation
