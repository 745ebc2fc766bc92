#include "tools/backup/backupcommand.h"

#include "platform/appfiles/filesizelimit.h"

#include <QCoreApplication>
#include <csignal>

namespace {

std::atomic<bool> cancelled{false};

// An interrupt or cron's timeout stops the operation at its next block, so that it can
// remove what it wrote instead of dying half way.
extern "C" void cancel(int)
{
    cancelled = true;
}

} // namespace

int main(int argc, char* argv[])
{
    appfiles::reportFileSizeLimitAsWriteError();
    QCoreApplication app(argc, argv);
    std::signal(SIGINT, cancel);
    std::signal(SIGTERM, cancel);
    backuptool::Invocation invocation;
    const QString error = backuptool::parse(app.arguments().mid(1), invocation);
    if (!error.isEmpty()) {
        std::fputs(QStringLiteral("kelmarin-backup: %1\n\n%2").arg(error, backuptool::usage()).toUtf8().constData(),
                   stderr);
        return backuptool::Usage;
    }
    return backuptool::run(invocation, stdout, stderr, cancelled);
}
