/*
 * Routes message boxes through one replaceable service and keeps the program's title beside it.
 * showMessage() and warn() look the service up on each call, so an installed one takes effect from
 * the next message. With the slot empty, instance() creates the version that runs a modal box; the
 * recording version stores the message and picks a reply without showing anything.
 */
#include "platform/widgets/shell/messageservice.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace widgets {

namespace {

// Qt's box takes Esc and its close button for "No" when it has no "Cancel"; a box that needs
// an answer refuses both, so only one of its buttons closes it.
class ServiceMessageBox : public QMessageBox
{
public:
    ServiceMessageBox(const Message& message, QWidget* parent)
        : QMessageBox(message.icon, message.caption, message.text, message.buttons, parent),
          m_answerRequired(message.answerRequired)
    {
        if (message.defaultButton != QMessageBox::NoButton)
            setDefaultButton(message.defaultButton);
        if (m_answerRequired)
            setWindowFlag(Qt::WindowCloseButtonHint, false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Accepting the event and returning before the base class sees it keeps the box open and
        // stops the key from travelling on to the parent.
        if (m_answerRequired && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    // Removing the title bar's button does not stop close requests that come another way, such as
    // a window system shortcut, so these are ignored here too.
    void closeEvent(QCloseEvent* event) override
    {
        if (m_answerRequired) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool m_answerRequired;
};

class MessageBoxService : public MessageService
{
public:
    QMessageBox::StandardButton show(QWidget* parent, const Message& message) override
    {
        ServiceMessageBox box(message, parent);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

std::unique_ptr<MessageService>& messageSlot()
{
    static std::unique_ptr<MessageService> service;
    return service;
}

QString& programTitleSlot()
{
    static QString title;
    return title;
}

// Tries the flags from the lowest bit up, so the result follows their values, not their order on
// screen: for Yes (0x4000) and No (0x10000) it gives Yes. An empty set gives NoButton.
QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
            return static_cast<QMessageBox::StandardButton>(bit);
    }
    return QMessageBox::NoButton;
}

} // namespace

MessageService& MessageService::instance()
{
    auto& service = messageSlot();
    if (!service)
        service = std::make_unique<MessageBoxService>();
    return *service;
}

void MessageService::install(std::unique_ptr<MessageService> service)
{
    messageSlot() = std::move(service);
}

void setProgramTitle(const QString& title)
{
    programTitleSlot() = title;
}

QString programTitle()
{
    const QString& title = programTitleSlot();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QMessageBox::StandardButton showMessage(QWidget* parent, const Message& message)
{
    return MessageService::instance().show(parent, message);
}

// Offers only OK, so there is no answer to return, and Esc may dismiss it because answerRequired
// stays false.
void warn(QWidget* parent, const QString& text, const QString& caption)
{
    showMessage(parent, {caption, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}

QMessageBox::StandardButton RecordingMessageService::show(QWidget*, const Message& message)
{
    messages.push_back(message);
    // A scripted answer is used up and returned as it is, without checking that the message offers
    // that button.
    if (!answers.empty()) {
        const auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    if (message.defaultButton != QMessageBox::NoButton)
        return message.defaultButton;
    return firstButton(message.buttons);
}

} // namespace widgets
