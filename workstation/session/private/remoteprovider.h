#pragma once

#include "platform/dataset/provider.h"

#include <QString>

namespace automation {
class AppServer;
}

namespace orvanta::session {

// A read-only provider of the configuration server: rows come through the application-server
// interface; nothing is ever written back. A list with a master parameter fetches its structure
// only until that parameter is set, as a detail list that no master row has chosen yet.
class RemoteProvider : public dataset::Provider
{
public:
    RemoteProvider(automation::AppServer& server, QString providerName, QString masterParameter = {});

    // Throws automation::AppServerError carrying the server's or the link's text.
    dataset::DataPacket getRecords(int count, const QVariantMap& params = {}) override;
    // Always refused: the workstation never writes the configuration.
    dataset::ApplyResult applyUpdates(const dataset::ChangeLog& log, int maxErrors = 0) override;

private:
    automation::AppServer& m_server;
    QString m_name;
    QString m_masterParameter;
};

} // namespace orvanta::session
