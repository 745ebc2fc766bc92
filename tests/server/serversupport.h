#pragma once

#include "platform/widgets/shell/messageservice.h"

#include <QString>
#include <QTemporaryDir>

class QWidget;

// Small helpers the in-process tests of the server share.
namespace support {

// QTest::keyClicks goes through Latin-1: every character is sent as a key event with its text.
void typeText(QWidget* widget, const QString& text);

// Installs a recording message service for the life of the object.
class RecordedMessages
{
public:
    RecordedMessages();
    ~RecordedMessages();
    widgets::RecordingMessageService& service() const { return *m_service; }
    std::vector<widgets::Message>& messages() const { return m_service->messages; }

private:
    widgets::RecordingMessageService* m_service;
};

// What a server run in the test's own process needs: a temporary folder holding the settings,
// the socket and Data/ with the configuration of fixture::writeConfiguration(), and a recording
// message service. One per test function.
class ServerSandbox
{
public:
    ServerSandbox();
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString dataFolder() const { return filePath(QStringLiteral("Data")); }
    const RecordedMessages& recorded() const { return m_recorded; }

private:
    QTemporaryDir m_dir;
    RecordedMessages m_recorded;
};

} // namespace support
