#pragma once

#include <QByteArray>
#include <QString>

// Certificates and keys made for one test run by the openssl command, in a folder of the test's;
// no private key is ever kept with the sources.
class TestCertificates
{
public:
    struct Pair
    {
        QString certificate;
        QString key;
        QByteArray sha256;
    };

    explicit TestCertificates(QString folder) : m_folder(std::move(folder)) {}

    // A certificate that vouches for itself, for 127.0.0.1 and localhost.
    Pair selfSigned(const QString& name) const;
    // An authority, and a certificate it signs for the given host.
    Pair authority(const QString& name) const;
    Pair signedBy(const Pair& authority, const QString& name, const QString& host = QStringLiteral("127.0.0.1")) const;
    // A certificate that vouches for itself and whose time ran out in 2020.
    Pair expired(const QString& name) const;
    // A list of admitted machines for the server.
    QString clientList(const QString& name, const QList<Pair>& machines) const;

private:
    QString path(const QString& name) const { return m_folder + u'/' + name; }
    QString m_folder;
};
