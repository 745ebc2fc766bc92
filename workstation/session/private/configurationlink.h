#pragma once

#include <QString>
#include <memory>

namespace automation {
class AppServer;
class RemoteAppServer;
} // namespace automation

namespace orvanta::session {

// The link to the configurator server's automation class (dcDDGSimple): the broker activates
// the class on this machine and starts the server when none runs, or, when the registration
// names a RemoteServerName, reaches the server on that machine through TLS.
class ConfigurationLink
{
public:
    static const QString ServerName; // "SimpleServ.DDGSimple"
    static const QString ClassId;    // "{0EFD24C9-5260-11D3-8DD0-006097319291}"

    ConfigurationLink();
    ~ConfigurationLink();

    // The server registered when the class has no registration of its own for this user, or one
    // naming a server that is gone: by default Kelmarin beside this program. Empty: none.
    void setServerToRegister(const QString& executable) { m_serverToRegister = executable; }

    // Throws automation::Error (or AppServerError) naming why the server could not be reached;
    // every wait is bounded by the broker's timeouts.
    void connect();
    void disconnect();
    bool isConnected() const;
    // Only while connected.
    automation::AppServer& server() const;

private:
    QString m_serverToRegister;
    std::unique_ptr<automation::RemoteAppServer> m_server;
};

} // namespace orvanta::session
