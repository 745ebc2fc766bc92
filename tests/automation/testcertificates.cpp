/*
 * Makes short-lived certificates for tests by running the openssl command, and returns the paths
 * of certificate and key with the certificate's SHA-256 digest. The makers derive their file names
 * from the given name inside m_folder, so using a name twice overwrites the earlier files.
 * signedBy() reads the files of the authority it is given, so these must still be there.
 * clientList() needs only the digests. Failures surface as std::runtime_error.
 */
#include "tests/automation/testcertificates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A fresh P-256 key for each certificate. -nodes leaves the key file unencrypted, so openssl does
// not ask for a passphrase.
const QStringList NewKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// Blocks for up to 20 seconds. A command that cannot be started ends in the same exception as one
// that fails, because waitForFinished() then returns false.
void openssl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
}

// Reads the certificate back from disk, so a run that reported success but left nothing readable
// is caught here. The digest covers the encoded certificate, not the text of the file.
QByteArray sha256Of(const QString& certificate)
{
    const QList<QSslCertificate> read = QSslCertificate::fromPath(certificate);
    if (read.isEmpty())
        throw std::runtime_error("openssl wrote no certificate");
    return read.constFirst().digest(QCryptographicHash::Sha256);
}

} // namespace

TestCertificates::Pair TestCertificates::selfSigned(const QString& name) const
{
    Pair pair{path(name + u".crt"_s), path(name + u".key"_s), {}};
    // With -x509, req issues a certificate at once instead of a signing request. Address and host
    // name are both listed, so a client may connect by either.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + NewKey +
            QStringList{QStringLiteral("-keyout"), pair.key, QStringLiteral("-out"), pair.certificate,
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), u"/CN="_s + name,
                        QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    pair.sha256 = sha256Of(pair.certificate);
    return pair;
}

TestCertificates::Pair TestCertificates::authority(const QString& name) const
{
    Pair pair{path(name + u".crt"_s), path(name + u".key"_s), {}};
    // The same command as in selfSigned() without subjectAltName, since this certificate signs
    // others and does not stand for a host.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + NewKey +
            QStringList{QStringLiteral("-keyout"), pair.key, QStringLiteral("-out"), pair.certificate,
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), u"/CN="_s + name});
    pair.sha256 = sha256Of(pair.certificate);
    return pair;
}

TestCertificates::Pair TestCertificates::signedBy(const Pair& authority, const QString& name, const QString& host) const
{
    Pair pair{path(name + u".crt"_s), path(name + u".key"_s), {}};
    const QString request = path(name + u".csr"_s);
    const QString extensions = path(name + u".ext"_s);
    // First step: a new key and a request signed with it. The authority comes in only when the
    // request is turned into a certificate below.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + NewKey +
            QStringList{QStringLiteral("-keyout"), pair.key, QStringLiteral("-out"), request, QStringLiteral("-subj"),
                        u"/CN="_s + name});
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the extensions");
    ext.write(QByteArray("subjectAltName=") + (host.front().isDigit() ? "IP:" : "DNS:") + host.toUtf8() + '\n');
    // Closing flushes the buffer; openssl reads the file in the next step.
    ext.close();
    // The extensions come from their own file because x509 -req does not take them over from the
    // request by default. -CAcreateserial creates the authority's serial file when there is none
    // yet.
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"),
             authority.certificate, QStringLiteral("-CAkey"), authority.key, QStringLiteral("-CAcreateserial"),
             QStringLiteral("-out"), pair.certificate, QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-extfile"), extensions});
    pair.sha256 = sha256Of(pair.certificate);
    return pair;
}

TestCertificates::Pair TestCertificates::expired(const QString& name) const
{
    // Only the ca command takes dates of the past; it wants a database and a serial of its own.
    Pair pair{path(name + u".crt"_s), path(name + u".key"_s), {}};
    const QString request = path(name + u".csr"_s);
    const QString configuration = path(name + u".cnf"_s);
    // Opening for writing creates the empty database, and the temporary closes it at the end of
    // the statement. The ca command does not start without this file.
    QFile(path(name + u".index"_s)).open(QIODevice::WriteOnly);
    QFile serial(path(name + u".serial"_s));
    QFile conf(configuration);
    if (!serial.open(QIODevice::WriteOnly) || !conf.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the authority's files");
    // The serial is hexadecimal text; ca uses it for this certificate and writes the next one
    // back.
    serial.write("01\n");
    serial.close();
    // The policy asks for a common name only, which is all the request below carries.
    // new_certs_dir is where ca keeps its own copy of what it issues.
    conf.write((u"[ca]\ndefault_ca = test\n[test]\ndatabase = "_s + path(name + u".index"_s) + u"\nnew_certs_dir = "_s +
                m_folder + u"\nserial = "_s + serial.fileName() +
                u"\ndefault_md = sha256\npolicy = any\n[any]\ncommonName = supplied\n"_s)
                   .toUtf8());
    conf.close();
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + NewKey +
            QStringList{QStringLiteral("-keyout"), pair.key, QStringLiteral("-out"), request, QStringLiteral("-subj"),
                        u"/CN="_s + name});
    // -batch suppresses the confirmation questions, which nobody would answer before the timeout.
    // -selfsign signs with the request's own key. The dates read year, month, day and time in UTC,
    // so the certificate was valid for one day, 1 to 2 January 2020.
    openssl({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), configuration,
             QStringLiteral("-selfsign"), QStringLiteral("-keyfile"), pair.key, QStringLiteral("-in"), request,
             QStringLiteral("-startdate"), QStringLiteral("20200101000000Z"), QStringLiteral("-enddate"),
             QStringLiteral("20200102000000Z"), QStringLiteral("-out"), pair.certificate});
    pair.sha256 = sha256Of(pair.certificate);
    return pair;
}

QString TestCertificates::clientList(const QString& name, const QList<Pair>& machines) const
{
    const QString list = path(name);
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the client list");
    file.write("# admitted machines\n");
    // One line per machine, the digest in upper-case hex with colons: bytes 0a ff would start a
    // line with 0A:FF. An empty list leaves just the heading line.
    for (const Pair& machine : machines)
        file.write(machine.sha256.toHex(':').toUpper() + " machine\n");
    return list;
}
