#include "workstation/session/private/configurationlink.h"

#include "platform/automation/broker.h"
#include "platform/automation/remoteappserver.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::session {

const QString ConfigurationLink::ServerName = u"SimpleServ.DDGSimple"_s;
const QString ConfigurationLink::ClassId = u"{0EFD24C9-5260-11D3-8DD0-006097319291}"_s;

ConfigurationLink::ConfigurationLink()
    : m_serverToRegister(QDir(QCoreApplication::applicationDirPath()).filePath(u"Kelmarin"_s))
{
}
ConfigurationLink::~ConfigurationLink() = default;

void ConfigurationLink::connect()
{
    // By its name, which the broker's reasons then show the user instead of the identifier.
    automation::ActivationOptions options;
    options.selfRegisteringServer = m_serverToRegister;
    // A password check of a guessed user is held by the server up to 30 s before it answers.
    options.callTimeoutMs = automation::RemoteAppServer::DefaultCallTimeoutMs + 30000;
    m_server = automation::activate(ServerName, options);
}

void ConfigurationLink::disconnect()
{
    m_server.reset();
}

bool ConfigurationLink::isConnected() const
{
    return m_server && m_server->isConnected();
}

automation::AppServer& ConfigurationLink::server() const
{
    return *m_server;
}

} // namespace orvanta::session
