/*
 * Drives and isolates a server living in the test process. By the time the ServerSandbox
 * constructor body runs, its members have made the temporary folder and installed the recording
 * service.
 */
#include "tests/server/serversupport.h"

#include "tests/server/configurationfixture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

namespace support {

void typeText(QWidget* widget, const QString& text)
{
    // Iterates over UTF-16 units, so a character outside the basic plane would arrive as two
    // events.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

RecordedMessages::RecordedMessages()
{
    auto service = std::make_unique<widgets::RecordingMessageService>();
    m_service = service.get();
    widgets::MessageService::install(std::move(service));
}

RecordedMessages::~RecordedMessages()
{
    widgets::MessageService::install(nullptr);
}

ServerSandbox::ServerSandbox()
{
    if (!m_dir.isValid())
        qFatal("no temporary folder: %s", qPrintable(m_dir.errorString()));
    // Both variables belong to the whole process and stay set after the sandbox is gone.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    fixture::writeConfiguration(dataFolder());
}

} // namespace support
