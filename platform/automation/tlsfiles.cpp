/*
 * Reads and checks what a TLS connection is configured from: host and port, certificates, a
 * private key, and SHA-256 fingerprints. Unusable input is thrown as Error with the file or text
 * named, except in parseFingerprint(), which returns an empty array and leaves the message to its
 * caller. Inside the program a fingerprint is 32 raw bytes; hex with colons is only its written
 * form.
 */
#include "platform/automation/private/tlsfiles.h"

#include "platform/automation/error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace automation::tlsfiles {

namespace {

QByteArray readFile(const QString& path, const QString& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Не удаётся прочитать %1 %2: %3").arg(what, path, file.errorString()));
    return file.readAll();
}

void requireOwnerOnly(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    // Unlike lstat, stat follows a link, so the mode judged is that of the key file itself: 0600
    // passes, 0640 is refused.
    if (stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw Error(QStringLiteral("Файл ключа %1 доступен другим пользователям; оставьте его только "
                                   "владельцу (chmod 600)")
                        .arg(path));
#else
    Q_UNUSED(path);
#endif
}

} // namespace

NetworkAddress NetworkAddress::parse(const QString& text)
{
    // A host holding colons must stand in brackets, otherwise its end could not be told from the
    // port: "[::1]:8080" is accepted, "::1:8080" is not.
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\[[^\]]+\]|[^\s:\[\]]+):(\d{1,5})\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    bool ok = false;
    const uint port = match.hasMatch() ? match.captured(2).toUInt(&ok) : 0;
    // The pattern lets five digits through, up to 99999, so the range is checked here, before the
    // value is narrowed to 16 bits.
    if (!ok || port == 0 || port > 65535)
        throw Error(QStringLiteral("Адрес «%1» не имеет вида узел:порт (порт от 1 до 65535)").arg(text));
    QString host = match.captured(1);
    if (host.startsWith(QLatin1Char('[')))
        host = host.mid(1, host.size() - 2);
    return {host, quint16(port)};
}

QString NetworkAddress::text() const
{
    // The brackets parse() removed are put back, so the text can be parsed again: host "::1" with
    // port 443 gives "[::1]:443".
    const bool v6 = host.contains(QLatin1Char(':'));
    return (v6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + QString::number(port);
}

QList<QSslCertificate> readCertificates(const QString& path)
{
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromData(readFile(path, QStringLiteral("файл сертификата")), QSsl::Pem);
    if (certificates.isEmpty())
        throw Error(QStringLiteral("В файле %1 нет сертификата в формате PEM").arg(path));
    return certificates;
}

QSslKey readPrivateKey(const QString& path)
{
    const QByteArray pem = readFile(path, QStringLiteral("файл ключа"));
    requireOwnerOnly(path);
    // QSslKey has to be told the algorithm in advance, and a wrong guess gives a null key, so each
    // supported one is tried in turn.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    throw Error(QStringLiteral("В файле %1 нет закрытого ключа RSA или EC в формате PEM без пароля").arg(path));
}

// The result is either 32 bytes or empty, so an empty array can only mean malformed text. Colons
// and spaces are dropped wherever they stand; 64 hex digits must remain.
QByteArray parseFingerprint(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(digits).hasMatch() ? QByteArray::fromHex(digits.toLatin1()) : QByteArray();
}

QByteArray fingerprint(const QSslCertificate& certificate)
{
    return certificate.digest(QCryptographicHash::Sha256);
}

QString fingerprintText(const QByteArray& sha256)
{
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

// One malformed line rejects the whole file, so a mistyped entry is reported and not silently
// skipped. Repeated fingerprints collapse into one.
QSet<QByteArray> readFingerprints(const QString& path)
{
    QSet<QByteArray> fingerprints;
    const QList<QByteArray> lines = readFile(path, QStringLiteral("список сертификатов клиентов")).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // As openssl prints it ("sha256 Fingerprint=AB:CD:..."), or the digits alone.
        const QString entry = line.contains(QLatin1Char('=')) ? line.section(QLatin1Char('='), 1) : line;
        // Only the text up to the first blank is read, so a note may follow the fingerprint; the
        // digits themselves must not be separated by spaces here.
        const QByteArray sha256 = parseFingerprint(entry.section(QRegularExpression(QStringLiteral("\\s")), 0, 0));
        // Blank and comment lines are counted too, so the number, starting from 1, is the one an
        // editor shows.
        if (sha256.isEmpty())
            throw Error(QStringLiteral("Строка %1 файла %2 не начинается с отпечатка SHA-256").arg(i + 1).arg(path));
        fingerprints.insert(sha256);
    }
    return fingerprints;
}

} // namespace automation::tlsfiles
