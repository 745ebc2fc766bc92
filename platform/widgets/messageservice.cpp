/*
 * Shows message boxes and file dialogs through two replaceable services. Each has a slot holding
 * what install() put there, and instance() fills an empty slot with the Qt implementation on first
 * use. showMessage() and warn() go through the message service, and so does the file dialog when
 * it reports a refused name. The recording services open nothing: they keep what they were asked
 * and reply from a queue of answers.
 */
#include "messageservice.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>

namespace widgets {

namespace {

// Qt's box takes Esc and its close button for "No" when it has no "Cancel"; a box that needs
// an answer refuses both, so only one of its buttons closes it.
class ServiceMessageBox : public QMessageBox
{
public:
    ServiceMessageBox(const Message& message, QWidget* parent)
        : QMessageBox(message.icon, message.caption, message.text, message.buttons, parent)
        , m_answerRequired(message.answerRequired)
    {
        if (message.defaultButton != QMessageBox::NoButton)
            setDefaultButton(message.defaultButton);
        // Only takes the button off the title bar; closeEvent() still refuses a close that comes
        // another way.
        if (m_answerRequired)
            setWindowFlag(Qt::WindowCloseButtonHint, false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Cancel is the platform's own key for it: Esc, and on macOS Command+Period as well. Not
        // passing it to the base class is what keeps the box open; other keys go on as usual.
        if (m_answerRequired && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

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
        // exec() blocks until the box is closed and returns the value of the standard button as an
        // int.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

class QtFileDialogService : public FileDialogService
{
public:
    // Returns the chosen path, or an empty string when the user gives up. One dialog object serves
    // all the rounds of the loop, so its settings are made once.
    QString choose(QWidget* parent, const FileDialogRequest& request) override
    {
        QFileDialog dialog(parent, request.caption, request.directory);
        dialog.setNameFilters(request.nameFilters);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // Qt's option is worded the other way round, hence the negation.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        // Qt's dialog has no read-only box, so hideReadOnly holds by itself.
        switch (request.kind) {
        case FileDialogRequest::Kind::Open:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case FileDialogRequest::Kind::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            break;
        case FileDialogRequest::Kind::Directory:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        }
        // After the mode, which sets a filter of its own.
        if (request.showHidden)
            dialog.setFilter(dialog.filter() | QDir::Hidden);
        // A refused name is told and the dialog offered again, as the system's dialogs do.
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const QString chosen = dialog.selectedFiles().constFirst();
            const QString refusal = refusalOf(request, QFileInfo(chosen));
            if (refusal.isEmpty())
                return chosen;
            // The refusal carries a %1 for the path. The dialog is the warning's parent, so the
            // warning comes up over it before the next round.
            warn(&dialog, refusal.arg(QDir::toNativeSeparators(chosen)));
        }
        return {};
    }

private:
    // An empty result means the choice is accepted. The folder is tested first, so a name in a
    // missing folder gets the message about the path.
    static QString refusalOf(const FileDialogRequest& request, const QFileInfo& chosen)
    {
        // absoluteDir() is the folder holding the chosen name, so a new file in an existing folder
        // passes.
        if (request.pathMustExist && !chosen.absoluteDir().exists())
            return QStringLiteral("Путь не существует:\n%1");
        // isWritable() is false for a file that does not exist yet; without exists() every new
        // name to save under would be refused.
        if (request.refuseReadOnly && chosen.exists() && !chosen.isWritable())
            return QStringLiteral("Файл доступен только для чтения:\n%1");
        return {};
    }
};

// A static inside the function is built on the first call, so the slot is ready even for code that
// runs while other statics are being initialised.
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

std::unique_ptr<FileDialogService>& fileDialogSlot()
{
    static std::unique_ptr<FileDialogService> service;
    return service;
}

// Goes by the buttons' bit values, lowest first, not by their order on screen: Yes and No together
// give Yes. NoButton when the set is empty.
QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
            return static_cast<QMessageBox::StandardButton>(bit);
    }
    return QMessageBox::NoButton;
}

} // namespace

// The reference holds until the next install(), which destroys the service it refers to.
MessageService& MessageService::instance()
{
    auto& service = messageSlot();
    if (!service)
        service = std::make_unique<MessageBoxService>();
    return *service;
}

// Takes ownership. Installing a null pointer empties the slot, and the next instance() builds the
// Qt service again.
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

void warn(QWidget* parent, const QString& text, const QString& caption)
{
    // Message takes the caption before the text, the reverse of this function's parameters.
    showMessage(parent, {caption, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}

// Replies with the oldest queued answer, else the message's default button, else its lowest one. A
// queued answer is not checked against the buttons the message offers.
QMessageBox::StandardButton RecordingMessageService::show(QWidget*, const Message& message)
{
    messages.push_back(message);
    if (!answers.empty()) {
        const auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    if (message.defaultButton != QMessageBox::NoButton)
        return message.defaultButton;
    return firstButton(message.buttons);
}

FileDialogService& FileDialogService::instance()
{
    auto& service = fileDialogSlot();
    if (!service)
        service = std::make_unique<QtFileDialogService>();
    return *service;
}

void FileDialogService::install(std::unique_ptr<FileDialogService> service)
{
    fileDialogSlot() = std::move(service);
}

// With no answer queued it returns an empty string, as a cancelled dialog does. Queued answers
// skip the request's path and read-only checks.
QString RecordingFileDialogService::choose(QWidget*, const FileDialogRequest& request)
{
    requests.push_back(request);
    if (answers.empty())
        return {};
    QString answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

} // namespace widgets
