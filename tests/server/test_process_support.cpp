/*
 * Sends text to widgets as key events and swaps in a message service that records.
 */
#include "test_process_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace support {

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        // Key_unknown identifies no key, so the widget has only the event's text to go by.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

RecordedMessages::RecordedMessages()
{
    auto service = std::make_unique<widgets::RecordingMessageService>();
    // Taken before the move, which leaves the local pointer empty.
    m_service = service.get();
    widgets::MessageService::install(std::move(service));
}

RecordedMessages::~RecordedMessages()
{
    widgets::MessageService::install(nullptr);
}

} // namespace support
