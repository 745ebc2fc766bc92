#include "platform/engine/samedatabase.h"
#include "platform/engine/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <utility>

namespace engine {

namespace {

// What a file path comes to: the file itself when it is there, else its real folder and name.
struct FileKey
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    QString path;
};

// A file not there yet: the deepest folder that is there, with its links followed, and the rest.
QString realPathOfMissing(const QString& absolutePath)
{
    // As many links as the system itself follows before it gives up on a loop.
    constexpr int maxLinks = 40;
    QString folder = QDir::cleanPath(absolutePath);
    QStringList rest;
    int links = 0;
    while (!QFileInfo::exists(folder) && folder != QDir::rootPath()) {
        const QFileInfo info(folder);
        // A link to nowhere leads where its target will be.
        if (info.isSymLink() && links++ < maxLinks) {
            const QString target = info.symLinkTarget();
            if (!target.isEmpty() && target != folder) {
                folder = QDir::cleanPath(target);
                continue;
            }
        }
        rest.prepend(info.fileName());
        folder = info.absolutePath();
    }
    QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty())
        real = folder;
    for (const QString& part : std::as_const(rest))
        real = QDir(real).filePath(part);
    return real;
}

FileKey fileKey(const QString& location)
{
    const QString absolute = QFileInfo(QDir::fromNativeSeparators(location)).absoluteFilePath();
    FileKey key;
    struct stat status
    {
    };
    // The device and inode tell one file by every name it has: links, and a name whose case
    // the file system folds.
    if (::stat(QFile::encodeName(absolute).constData(), &status) == 0) {
        key.exists = true;
        key.device = status.st_dev;
        key.inode = status.st_ino;
        return key;
    }
    key.path = realPathOfMissing(absolute);
    return key;
}

bool sameFile(const QString& first, const QString& second)
{
    const FileKey a = fileKey(first);
    const FileKey b = fileKey(second);
    if (a.exists != b.exists)
        return false;
    return a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path;
}

// One server and database a URL may reach: libpq tries each of its hosts in turn.
struct ServerKey
{
    QStringList endpoints; // "host:port"
    QString database;
    QString service;
};

QStringList commaList(const QString& text)
{
    return text.split(u',');
}

ServerKey serverKey(const QString& location)
{
    ServerKey key;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(location.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        key.database = location; // written wrong: only the same text is the same
        return key;
    }
    QString host, hostAddress, port, database, user;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        const QString value = option->val ? QString::fromUtf8(option->val) : QString();
        const QByteArray keyword(option->keyword);
        if (keyword == "host")
            host = value;
        else if (keyword == "hostaddr")
            hostAddress = value;
        else if (keyword == "port")
            port = value;
        else if (keyword == "dbname")
            database = value;
        else if (keyword == "user")
            user = value;
        else if (keyword == "service")
            key.service = value;
    }
    PQconninfoFree(options);

    const QStringList hosts = commaList(host);
    const QStringList addresses = commaList(hostAddress);
    const QStringList ports = commaList(port);
    const QString defaultPort = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    for (qsizetype i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
        // An address, where given, is what is connected to; names are not case-sensitive.
        QString endpoint = i < addresses.size() ? addresses[i] : QString();
        if (endpoint.isEmpty())
            endpoint = i < hosts.size() ? hosts[i] : QString();
        // A socket's folder is a path; a host name is not case-sensitive.
        if (endpoint.startsWith(u'/'))
            endpoint = QDir::cleanPath(endpoint);
        else if (endpoint.endsWith(u'.'))
            endpoint = endpoint.chopped(1).toLower();
        else
            endpoint = endpoint.toLower();
        QString endpointPort = ports.size() == 1 ? ports[0] : i < ports.size() ? ports[i] : QString();
        if (endpointPort.isEmpty())
            endpointPort = defaultPort;
        key.endpoints << endpoint + u':' + endpointPort;
    }
    // Without a database name libpq takes the user's name for it.
    key.database = database.isEmpty() ? user : database;
    return key;
}

bool sameServerDatabase(const QString& first, const QString& second)
{
    const ServerKey a = serverKey(first);
    const ServerKey b = serverKey(second);
    if (a.database != b.database || a.service != b.service)
        return false;
    for (const QString& endpoint : a.endpoints) {
        if (b.endpoints.contains(endpoint))
            return true;
    }
    return false;
}

} // namespace

bool sameDatabase(const QString& first, const QString& second)
{
    if (first.trimmed().isEmpty() || second.trimmed().isEmpty())
        return false;
    const bool onServer = isServerLocation(first.trimmed());
    if (onServer != isServerLocation(second.trimmed()))
        return false;
    return onServer ? sameServerDatabase(first.trimmed(), second.trimmed()) : sameFile(first, second);
}

} // namespace engine
