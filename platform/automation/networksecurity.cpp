/*
 * Prepares the TLS settings for an endpoint's network connections and decides which client
 * certificates are let in. The constructor reads the certificate chain, key and fingerprint list
 * once, so later edits to those files do not reach an existing object. The handshake lets a client
 * through without a valid certificate; refusal() must therefore be asked afterwards, and only its
 * empty answer admits the machine.
 */
#include "platform/automation/networksecurity.h"

#include "platform/automation/error.h"

#include <QDateTime>
#include <QSslSocket>

namespace automation {

NetworkSecurity::NetworkSecurity(const NetworkListenSettings& settings)
{
    if (!QSslSocket::supportsSsl())
        throw Error(QStringLiteral("Библиотека TLS недоступна: сервер приложений не может слушать сеть"));
    m_configuration = QSslConfiguration::defaultConfiguration();
    m_configuration.setLocalCertificateChain(tlsfiles::readCertificates(settings.certificateFile));
    m_configuration.setPrivateKey(tlsfiles::readPrivateKey(settings.keyFile));
    m_configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Asked for, not required by the handshake: a machine refused there would learn no reason.
    m_configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    m_admitted = tlsfiles::readFingerprints(settings.clientsFile);
}

QString NetworkSecurity::refusal(const QSslCertificate& client) const
{
    if (client.isNull())
        return QStringLiteral("Сервер приложений не принял подключение: машина не предъявила сертификат клиента");
    const QByteArray sha256 = tlsfiles::fingerprint(client);
    if (!m_admitted.contains(sha256))
        return QStringLiteral("Сервер приложений не принял подключение: сертификат этой машины (SHA-256 %1) "
                              "не внесён в список допущенных")
            .arg(tlsfiles::fingerprintText(sha256));
    // QueryPeer does not end the handshake over an expired certificate, so the dates are checked
    // here, in UTC. Both ends count as valid: a certificate expiring exactly now still passes.
    if (client.expiryDate() < QDateTime::currentDateTimeUtc() ||
        client.effectiveDate() > QDateTime::currentDateTimeUtc())
        return QStringLiteral("Сервер приложений не принял подключение: сертификат этой машины действителен "
                              "с %1 по %2")
            .arg(client.effectiveDate().toString(Qt::ISODate), client.expiryDate().toString(Qt::ISODate));
    return {};
}

} // namespace automation
