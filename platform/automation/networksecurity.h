#pragma once

#include "platform/automation/private/tlsfiles.h"

#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <memory>

namespace automation {

// Where and how an endpoint also listens on TCP. Only TLS is spoken there: the server shows its
// certificate, and a client gets in only with a machine certificate whose fingerprint is listed.
struct NetworkListenSettings
{
    tlsfiles::NetworkAddress address;
    QString certificateFile; // PEM: the server's certificate, then its chain
    QString keyFile;         // PEM: its private key, readable by the owner only
    QString clientsFile;     // SHA-256 fingerprints of the admitted machines' certificates
};

// What every TLS connection of one endpoint shares, read once when it starts listening.
class NetworkSecurity
{
public:
    // Throws automation::Error naming the file that cannot be used.
    explicit NetworkSecurity(const NetworkListenSettings& settings);

    // The server's side of the handshake. The client's certificate is asked for and then checked
    // by its fingerprint (admitted()), so a refused machine is told why inside the connection.
    QSslConfiguration configuration() const { return m_configuration; }
    // Empty when the machine may go on; otherwise what it is told.
    QString refusal(const QSslCertificate& client) const;

private:
    QSslConfiguration m_configuration;
    QSet<QByteArray> m_admitted;
};

} // namespace automation
