#include "platform/automation/endpoint.h"
#include "platform/automation/networksecurity.h"
#include "platform/automation/switches.h"

#include "tests/automation/fakeappserver.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

// Serves like a server started by the broker: only with "-Embedding", ending with the last
// instance, and on its own after a while should no client ever come. With FAKE_SERVER_NETWORK
// set to "port|certificate|key|clients" it also listens on 127.0.0.1 through TLS.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (automation::parseSwitches(app.arguments().mid(1)) != automation::StartMode::Automation)
        return 2;
    automation::Endpoint endpoint(QStringLiteral("SimpleServ.DDGSimple"),
                                  [] { return std::make_unique<FakeAppServer>(); });
    try {
        endpoint.listen();
        const QStringList network = qEnvironmentVariable("FAKE_SERVER_NETWORK").split(u'|');
        if (network.size() == 4)
            endpoint.listenNetwork(
                {{QStringLiteral("127.0.0.1"), network[0].toUShort()}, network[1], network[2], network[3]});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QObject::connect(&endpoint, &automation::Endpoint::instanceReleased, &app, [](int live) {
        if (live == 0)
            QCoreApplication::quit();
    });
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}
