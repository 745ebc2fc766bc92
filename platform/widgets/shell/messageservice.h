#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace widgets {

// Every message box of the programs goes through here, so tests can read and answer them.
struct Message
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Esc and the box's close button give no answer: only one of the buttons closes it, for a
    // question whose every answer has a consequence (a "Нет" that discards work).
    bool answerRequired = false;
};

class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual QMessageBox::StandardButton show(QWidget* parent, const Message& message) = 0;

    // The service in force; a real message box unless a test installed another.
    static MessageService& instance();
    static void install(std::unique_ptr<MessageService> service); // nullptr restores the real one
};

// The caption of result notices: the program's title, which the program sets at its start; its
// application name until then. Qt's display name is not used for it, as the platforms add that
// to the title of every window.
void setProgramTitle(const QString& title);
QString programTitle();

// Shorthands in the programs' conventions.
QMessageBox::StandardButton showMessage(QWidget* parent, const Message& message);
void warn(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("Внимание"));

// Records every message and answers from a script (then with the default button, else the
// first button), for tests.
class RecordingMessageService : public MessageService
{
public:
    std::vector<Message> messages;
    std::vector<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton show(QWidget* parent, const Message& message) override;
};

} // namespace widgets
