#pragma once

#include "platform/automation/networksecurity.h"

#include <QString>
#include <optional>

namespace kelmarin {

// The file beside the configuration that opens the server to other machines.
inline const QString NetworkConfigurationFile = QStringLiteral("kelmarin.conf");

// The section [Network] of kelmarin.conf in the data folder: Listen (address:port),
// Certificate, PrivateKey and ClientCertificates (files, relative to the data folder unless
// absolute). Nothing when the file or Listen is missing: the server then answers only on its
// own machine. Throws automation::Error when Listen is given and anything else is wrong, so
// that the server never listens on the network without all of its protection.
std::optional<automation::NetworkListenSettings> readNetworkConfiguration(const QString& dataFolder);

} // namespace kelmarin
