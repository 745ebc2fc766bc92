/*
 * Opens a TLS connection to an application server and returns it only when the handshake is done
 * and the server's certificate has passed the configured check. Settings are verified first,
 * before any network traffic; then the socket is configured, connected within the timeout, and
 * compared with the pinned fingerprint if there is one. Every refusal is thrown as Error with the
 * server's address in the text.
 */
#include "platform/automation/private/tlsclient.h"

#include "platform/automation/error.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace automation {

namespace {

QString joined(const QList<QSslError>& errors)
{
    QStringList texts;
    for (const QSslError& error : errors)
        texts.append(error.errorString());
    return texts.join(QStringLiteral("; "));
}

} // namespace

std::unique_ptr<QSslSocket> connectSecurely(const RemoteServer& server, int timeoutMs)
{
    const QString where = server.address.text();
    if (!QSslSocket::supportsSsl())
        throw Error(
            QStringLiteral("Библиотека TLS недоступна: подключение к серверу приложений %1 невозможно").arg(where));
    // One of the two is enough. With both set, both must hold: the authority during the handshake,
    // the fingerprint after it.
    if (server.pinnedSha256.isEmpty() && server.authorityFile.isEmpty())
        throw Error(QStringLiteral("Для сервера приложений %1 не задан ни отпечаток сертификата, ни центр "
                                   "сертификации: без проверки сертификата подключение не выполняется")
                        .arg(where));
    if (server.certificateFile.isEmpty() || server.keyFile.isEmpty())
        throw Error(QStringLiteral("Для подключения к серверу приложений %1 не заданы сертификат и ключ этой машины")
                        .arg(where));

    // This is a copy, so the changes below do not reach other sockets that use the default
    // configuration.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // The whole file is sent as a chain, so intermediate certificates can follow this machine's
    // own.
    configuration.setLocalCertificateChain(tlsfiles::readCertificates(server.certificateFile));
    configuration.setPrivateKey(tlsfiles::readPrivateKey(server.keyFile));
    if (!server.authorityFile.isEmpty()) {
        // Only the named authorities: the system's list would let any public one vouch.
        configuration.setCaCertificates(tlsfiles::readCertificates(server.authorityFile));
        // With VerifyPeer a certificate error ends the handshake, and waitForEncrypted() below
        // returns false.
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    } else {
        // A pinned certificate is checked whole once the handshake is done, before any request.
        configuration.setCaCertificates({});
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    auto socket = std::make_unique<QSslSocket>();
    socket->setSslConfiguration(configuration);
    QList<QSslError> refused;
    // Tells a host that never answered from one that accepted the connection but failed the
    // handshake, so the error text can name the right cause.
    bool reached = false;
    QObject::connect(socket.get(), &QAbstractSocket::connected, socket.get(), [&reached] { reached = true; });
    QObject::connect(socket.get(), &QSslSocket::sslErrors, socket.get(),
                     [&refused](const QList<QSslError>& errors) { refused = errors; });
    socket->connectToHostEncrypted(server.address.host, server.address.port);
    if (!socket->waitForEncrypted(timeoutMs)) {
        // Taken before abort() touches the socket, so that the text describes the original
        // failure.
        const QString reason = socket->errorString();
        socket->abort();
        // Certificate errors are tested first: they arise only on a connection that was reached,
        // and the next check would hide them behind a more general text.
        if (!refused.isEmpty())
            throw Error(
                QStringLiteral("Сертификат сервера приложений %1 не подтверждён: %2").arg(where, joined(refused)));
        if (reached)
            throw Error(
                QStringLiteral("Защищённое соединение с сервером приложений %1 не установлено: %2").arg(where, reason));
        throw Error(QStringLiteral("Нет связи с сервером приложений %1: %2").arg(where, reason));
    }
    if (!server.pinnedSha256.isEmpty()) {
        // Raw digest bytes are compared, not hex text, so the pin has to be in the form
        // parseFingerprint() returns.
        const QByteArray shown = tlsfiles::fingerprint(socket->peerCertificate());
        if (shown != server.pinnedSha256) {
            socket->abort();
            throw Error(QStringLiteral("Сертификат сервера приложений %1 не совпадает с заданным отпечатком: "
                                       "сервер предъявил SHA-256 %2")
                            .arg(where, tlsfiles::fingerprintText(shown)));
        }
    }
    return socket;
}

} // namespace automation
