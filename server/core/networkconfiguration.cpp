/*
 * Reads the network section of the settings file into listen settings. Control leaves early with
 * nothing when the file or the address is absent; past that point each file setting is mandatory,
 * and a missing one throws instead of yielding partial settings.
 */
#include "server/core/networkconfiguration.h"

#include "platform/automation/error.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kelmarin {

std::optional<automation::NetworkListenSettings> readNetworkConfiguration(const QString& dataFolder)
{
    const QDir folder(dataFolder);
    const QString path = folder.filePath(NetworkConfigurationFile);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QSettings file(path, QSettings::IniFormat);
    // Without this check an unreadable file could pass for one that has no Listen.
    if (file.status() != QSettings::NoError)
        throw automation::Error(QStringLiteral("Файл %1 не прочитан").arg(path));
    // Trimming makes a value of only spaces count as missing.
    const auto value = [&](const char* name) {
        return file.value(QStringLiteral("Network/") + QLatin1StringView(name)).toString().trimmed();
    };
    const QString listen = value("Listen");
    if (listen.isEmpty())
        return std::nullopt;
    const auto required = [&](const char* name) {
        const QString given = value(name);
        if (given.isEmpty())
            throw automation::Error(QStringLiteral("В файле %1 задан адрес Listen, но не задан %2: без него "
                                                   "сервер не слушает сеть")
                                        .arg(path, QLatin1StringView(name)));
        // With the data folder /srv/data, tls/key.pem becomes /srv/data/tls/key.pem; an absolute
        // path keeps its place.
        return QDir::cleanPath(folder.absoluteFilePath(given));
    };
    automation::NetworkListenSettings settings;
    settings.address = automation::tlsfiles::NetworkAddress::parse(listen);
    settings.certificateFile = required("Certificate");
    settings.keyFile = required("PrivateKey");
    settings.clientsFile = required("ClientCertificates");
    return settings;
}

} // namespace kelmarin
