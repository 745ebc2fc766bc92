#pragma once

#include "../../platform/widgets/messageservice.h"

#include <QString>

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

} // namespace support
