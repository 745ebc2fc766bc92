#pragma once

#include "platform/automation/private/tlsfiles.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QSslSocket;

namespace automation {

// A server on another machine, as a client's registration names it. The server's certificate
// is trusted by its pinned SHA-256 fingerprint or by the authority that signed it (with its
// name checked against the host); this machine shows a certificate of its own.
struct RemoteServer
{
    tlsfiles::NetworkAddress address;
    QByteArray pinnedSha256; // empty: not pinned
    QString authorityFile;   // PEM certificates of the authorities trusted; empty: none
    QString certificateFile; // PEM: this machine's certificate
    QString keyFile;         // PEM: its private key, readable by the owner only
};

// Connects and completes the handshake within timeoutMs; nothing is sent before the server's
// certificate has passed. Throws automation::Error naming what failed.
std::unique_ptr<QSslSocket> connectSecurely(const RemoteServer& server, int timeoutMs);

} // namespace automation
