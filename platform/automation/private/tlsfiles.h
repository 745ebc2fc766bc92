#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// What a TLS connection of the protocol is made of, read from the files an administrator keeps.
// Every failure is thrown as automation::Error naming the file.
namespace automation::tlsfiles {

// A host (name, IPv4 or IPv6 address in brackets) and a port, written "host:port".
struct NetworkAddress
{
    QString host;
    quint16 port = 0;

    static NetworkAddress parse(const QString& text);
    QString text() const;
};

// PEM certificates, the first one the holder's own, the rest its chain.
QList<QSslCertificate> readCertificates(const QString& path);
// A PEM private key (RSA or EC, not encrypted). A key file others may read is refused: the key
// is only as secret as its file.
QSslKey readPrivateKey(const QString& path);

// A SHA-256 fingerprint as 32 bytes from 64 hexadecimal digits, colons and blanks allowed;
// empty when the text is not one.
QByteArray parseFingerprint(const QString& text);
QByteArray fingerprint(const QSslCertificate& certificate);
// Upper-case pairs separated by colons, as openssl prints them.
QString fingerprintText(const QByteArray& sha256);
// One fingerprint a line, each optionally followed by a blank and a note (the machine's name);
// blank lines and lines starting with "#" are skipped.
QSet<QByteArray> readFingerprints(const QString& path);

} // namespace automation::tlsfiles
