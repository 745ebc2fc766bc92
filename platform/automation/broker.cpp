#include "automation/broker.h"

#include "automation/classregistration.h"
#include "automation/endpoint.h"
#include "automation/error.h"
#include "automation/registry.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

namespace automation {

namespace {

struct Registration
{
    QString progId;
    QString serverPath;
};

Registration lookUp(const QString& progIdOrClsid)
{
    const Registry classesRoot(Hive::ClassesRoot);
    const bool byClsid = progIdOrClsid.startsWith(QLatin1Char('{'));
    const QString clsid =
        byClsid ? progIdOrClsid
                : classesRoot.value(progIdOrClsid + QStringLiteral("\\Clsid")).value_or(QString());
    const QString progId =
        byClsid ? classesRoot.value(classKey(clsid) + QStringLiteral("\\ProgID")).value_or(QString())
                : progIdOrClsid;
    if (clsid.isEmpty() || progId.isEmpty())
        throw Error(QStringLiteral("Класс %1 не зарегистрирован").arg(progIdOrClsid));
    QString path = classesRoot.value(localServerKey(clsid)).value_or(QString()).trimmed();
    // A path written by other tools may be quoted and followed by switches of their own.
    if (path.startsWith(QLatin1Char('"')))
        path = path.mid(1).section(QLatin1Char('"'), 0, 0);
    if (path.isEmpty())
        throw Error(QStringLiteral("Для класса %1 не зарегистрирован исполняемый файл сервера")
                        .arg(progIdOrClsid));
    return {progId, path};
}

void startServer(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw Error(QStringLiteral("Исполняемый файл сервера %1 не найден").arg(path));
    if (!file.isFile() || !file.isExecutable())
        throw Error(QStringLiteral("Файл сервера %1 не является исполняемым").arg(path));
    // The path goes to the system as one argument, blanks and all: no shell parses it.
    if (!QProcess::startDetached(path, {QStringLiteral("-Embedding")}))
        throw Error(QStringLiteral("Не удалось запустить сервер %1").arg(path));
}

} // namespace

std::unique_ptr<RemoteAppServer> activate(const QString& progIdOrClsid,
                                          const ActivationOptions& options)
{
    const Registration registration = lookUp(progIdOrClsid);
    const QString address = Endpoint::address(registration.progId);
    if (auto socket = RemoteAppServer::openSocket(address, options.connectTimeoutMs))
        return std::make_unique<RemoteAppServer>(std::move(socket), options.callTimeoutMs);

    startServer(registration.serverPath);
    const QDeadlineTimer deadline(options.startTimeoutMs);
    while (!deadline.hasExpired()) {
        if (auto socket = RemoteAppServer::openSocket(address, qMin(200, int(deadline.remainingTime()))))
            return std::make_unique<RemoteAppServer>(std::move(socket), options.callTimeoutMs);
        QThread::msleep(100);
    }
    throw Error(QStringLiteral("Сервер %1 (%2) не ответил за %3 с после запуска")
                    .arg(registration.progId, registration.serverPath)
                    .arg(options.startTimeoutMs / 1000.0));
}

} // namespace automation
