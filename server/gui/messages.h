#pragma once

#include <QString>

class QWidget;

// The server's message boxes, all through widgets::MessageService.
namespace kelmarin {

// Caption "Внимание", no icon, OK: the notices that end with a carriage return.
void notice(QWidget* parent, const QString& text);
// Caption "Внимание", warning icon, OK.
void warning(QWidget* parent, const QString& text);
// A failure no rule of the window names, shown with its own text as the program's general
// error report does.
void reportError(QWidget* parent, const QString& text);
// The archive dialogs' boxes: caption "Error" with the error icon, "Information" with the
// information icon, OK.
void errorBox(QWidget* parent, const QString& text);
void informationBox(QWidget* parent, const QString& text);

// One line "Kelmarin: text" on standard error.
void reportOnStandardError(const QString& text);

// While one exists nobody watches the screen (a server started for a client): the messages
// above go to standard error, since a modal box would stop the server before it ever serves.
class UnattendedMessages
{
public:
    explicit UnattendedMessages(bool unattended);
    ~UnattendedMessages();
    UnattendedMessages(const UnattendedMessages&) = delete;
    UnattendedMessages& operator=(const UnattendedMessages&) = delete;

    static bool active();

private:
    bool m_unattended;
};

} // namespace kelmarin
