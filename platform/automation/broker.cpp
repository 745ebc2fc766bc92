#include "platform/automation/broker.h"

#include "platform/automation/classregistration.h"
#include "platform/automation/endpoint.h"
#include "platform/automation/error.h"
#include "platform/automation/private/runtimefolder.h"
#include "platform/automation/private/tlsclient.h"
#include "platform/automation/registry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryFile>
#include <QThread>
#include <optional>

#if defined(Q_OS_UNIX) && !defined(Q_OS_LINUX)
#include <cerrno>
#include <csignal>
#endif

namespace automation {

namespace {

struct Registration
{
    QString progId;
    QString serverPath;
    std::optional<RemoteServer> remote;
};

// The values of the class's AppID key that send the client to another machine.
std::optional<RemoteServer> remoteServer(const Registry& classesRoot, const QString& clsid)
{
    const QString appId = classesRoot.value(classKey(clsid), QStringLiteral("AppID")).value_or(clsid);
    const QString key = QStringLiteral("AppID\\") + appId;
    const auto value = [&](const QString& name) { return classesRoot.value(key, name).value_or(QString()).trimmed(); };
    const QString name = value(QStringLiteral("RemoteServerName"));
    if (name.isEmpty())
        return std::nullopt;
    RemoteServer remote;
    remote.address = tlsfiles::NetworkAddress::parse(name);
    const QString pin = value(QStringLiteral("ServerCertificateSHA256"));
    remote.pinnedSha256 = tlsfiles::parseFingerprint(pin);
    if (!pin.isEmpty() && remote.pinnedSha256.isEmpty())
        throw Error(QStringLiteral("Отпечаток сертификата сервера «%1» не является отпечатком SHA-256").arg(pin));
    remote.authorityFile = value(QStringLiteral("ServerCertificateAuthority"));
    remote.certificateFile = value(QStringLiteral("ClientCertificate"));
    remote.keyFile = value(QStringLiteral("ClientKey"));
    return remote;
}

Registration lookUp(const QString& progIdOrClsid)
{
    const Registry classesRoot(Hive::ClassesRoot);
    const bool byClsid = progIdOrClsid.startsWith(QLatin1Char('{'));
    const QString clsid =
        byClsid ? progIdOrClsid : classesRoot.value(progIdOrClsid + QStringLiteral("\\Clsid")).value_or(QString());
    const QString progId =
        byClsid ? classesRoot.value(classKey(clsid) + QStringLiteral("\\ProgID")).value_or(QString()) : progIdOrClsid;
    if (clsid.isEmpty() || progId.isEmpty())
        throw Error(QStringLiteral("Класс %1 не зарегистрирован").arg(progIdOrClsid));
    if (auto remote = remoteServer(classesRoot, clsid))
        return {progId, {}, std::move(remote)};
    QString path = classesRoot.value(localServerKey(clsid)).value_or(QString()).trimmed();
    // A path written by other tools may be quoted and followed by switches of their own.
    if (path.startsWith(QLatin1Char('"')))
        path = path.mid(1).section(QLatin1Char('"'), 0, 0);
    if (path.isEmpty())
        throw Error(QStringLiteral("Для класса %1 не зарегистрирован исполняемый файл сервера").arg(progIdOrClsid));
    return {progId, path, std::nullopt};
}

// Runs the server's own registration, so the lookup that follows finds the class.
void registerServer(const QString& path, int timeoutMs)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments({QStringLiteral("/REGSERVER")});
    process.start();
    if (!process.waitForFinished(timeoutMs)) {
        const bool started = process.state() != QProcess::NotRunning;
        process.kill();
        process.waitForFinished();
        throw Error(started ? QStringLiteral("Сервер %1 не зарегистрировался за %2 с").arg(path).arg(timeoutMs / 1000.0)
                            : QStringLiteral("Не удалось запустить сервер %1 для регистрации").arg(path));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw Error(QStringLiteral("Сервер %1 не смог зарегистрироваться%2")
                        .arg(path, said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }
}

// The class's registration, made by the self-registering server first when there is none that
// names another machine or an existing server.
Registration usableRegistration(const QString& progIdOrClsid, const ActivationOptions& options)
{
    if (!options.selfRegisteringServer.isEmpty() && QFileInfo(options.selfRegisteringServer).isFile()) {
        bool usable = false;
        try {
            const Registration found = lookUp(progIdOrClsid);
            usable = found.remote || QFileInfo(found.serverPath).isFile();
        } catch (const Error&) {
            // Not registered, or registered without a server: registering is the remedy; a hive
            // that cannot be read fails the lookup below again with its own reason.
        }
        if (!usable)
            registerServer(options.selfRegisteringServer, options.startTimeoutMs);
    }
    return lookUp(progIdOrClsid);
}

// What a server started here said on standard error, for the message that it did not answer.
class StartedServer
{
public:
    explicit StartedServer(const QString& path)
        : m_log(QDir(userRuntimeFolder()).filePath(QStringLiteral("start-XXXXXX.log")))
    {
        const QFileInfo file(path);
        if (!file.exists())
            throw Error(QStringLiteral("Исполняемый файл сервера %1 не найден").arg(path));
        if (!file.isFile() || !file.isExecutable())
            throw Error(QStringLiteral("Файл сервера %1 не является исполняемым").arg(path));
        QProcess process;
        // The path goes to the system as one argument, blanks and all: no shell parses it.
        process.setProgram(path);
        process.setArguments({QStringLiteral("-Embedding")});
        if (m_log.open())
            process.setStandardErrorFile(m_log.fileName());
        if (!process.startDetached(&m_pid))
            throw Error(QStringLiteral("Не удалось запустить сервер %1").arg(path));
    }

    bool running() const
    {
#if defined(Q_OS_LINUX)
        // An ended server may linger as a zombie where nothing reaps orphans.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype state = line.lastIndexOf(')') + 2;
        return state > 1 && state < line.size() && line[state] != 'Z' && line[state] != 'X';
#elif defined(Q_OS_UNIX)
        return m_pid > 0 && (kill(pid_t(m_pid), 0) == 0 || errno == EPERM);
#else
        return true;
#endif
    }

    // The server's last words, or nothing when it said none.
    QString said()
    {
        m_log.seek(0);
        const QString text = QString::fromLocal8Bit(m_log.readAll()).trimmed();
        constexpr qsizetype Shown = 600;
        return text.size() > Shown ? text.right(Shown) : text;
    }

private:
    QTemporaryFile m_log;
    qint64 m_pid = 0;
};

} // namespace

std::unique_ptr<RemoteAppServer> activate(const QString& progIdOrClsid, const ActivationOptions& options)
{
    const Registration registration = usableRegistration(progIdOrClsid, options);
    if (registration.remote)
        return std::make_unique<RemoteAppServer>(connectSecurely(*registration.remote, options.networkTimeoutMs),
                                                 options.callTimeoutMs);
    const QString address = Endpoint::address(registration.progId);
    if (auto socket = RemoteAppServer::openSocket(address, options.connectTimeoutMs))
        return std::make_unique<RemoteAppServer>(std::move(socket), options.callTimeoutMs);

    StartedServer server(registration.serverPath);
    const QDeadlineTimer deadline(options.startTimeoutMs);
    bool ended = false;
    while (!deadline.hasExpired() && !ended) {
        // Asked before the last try: a server that listened and then ended has no more to say.
        ended = !server.running();
        if (auto socket = RemoteAppServer::openSocket(address, qMin(200, int(deadline.remainingTime()))))
            return std::make_unique<RemoteAppServer>(std::move(socket), options.callTimeoutMs);
        if (!ended)
            QThread::msleep(100);
    }
    const QString said = server.said();
    const QString reason = said.isEmpty() ? QString() : QStringLiteral(": ") + said;
    if (ended)
        throw Error(QStringLiteral("Сервер %1 (%2) завершился при запуске%3")
                        .arg(registration.progId, registration.serverPath, reason));
    throw Error(QStringLiteral("Сервер %1 (%2) не ответил за %3 с после запуска%4")
                    .arg(registration.progId, registration.serverPath)
                    .arg(options.startTimeoutMs / 1000.0)
                    .arg(reason));
}

} // namespace automation
