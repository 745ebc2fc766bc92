/*
 * Gets a path from the user through one replaceable service held in a single slot. The Qt version
 * fills a QFileDialog from the request and shows it until a name passes the request's checks or
 * the user cancels. Its refusals go out through warn(), so they reach whichever message service is
 * in force. The recording version opens no window and replies from a prepared list.
 */
#include "platform/widgets/shell/filedialogservice.h"

#include "platform/widgets/shell/messageservice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace widgets {

namespace {

class QtFileDialogService : public FileDialogService
{
public:
    QString choose(QWidget* parent, const FileDialogRequest& request) override
    {
        QFileDialog dialog(parent, request.caption, request.directory);
        dialog.setNameFilters(request.nameFilters);
        dialog.setDefaultSuffix(request.defaultSuffix);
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
            warn(&dialog, refusal.arg(QDir::toNativeSeparators(chosen)));
        }
        return {};
    }

private:
    static QString refusalOf(const FileDialogRequest& request, const QFileInfo& chosen)
    {
        // This looks at the folder that holds the name, not at the name itself: "data/new.adb"
        // passes when "data" exists, even if the file does not.
        if (request.pathMustExist && !chosen.absoluteDir().exists())
            return QStringLiteral("Путь не существует:\n%1");
        // exists() comes first because isWritable() is false for a file that is not there yet;
        // without it a new name to save under would be refused.
        if (request.refuseReadOnly && chosen.exists() && !chosen.isWritable())
            return QStringLiteral("Файл доступен только для чтения:\n%1");
        return {};
    }
};

std::unique_ptr<FileDialogService>& fileDialogSlot()
{
    static std::unique_ptr<FileDialogService> service;
    return service;
}

} // namespace

FileDialogService& FileDialogService::instance()
{
    auto& service = fileDialogSlot();
    if (!service)
        service = std::make_unique<QtFileDialogService>();
    return *service;
}

// Destroys the previous service, so a reference taken earlier from instance() must not be used
// afterwards. A null service empties the slot, and the next instance() builds the Qt one.
void FileDialogService::install(std::unique_ptr<FileDialogService> service)
{
    fileDialogSlot() = std::move(service);
}

QString RecordingFileDialogService::choose(QWidget*, const FileDialogRequest& request)
{
    requests.push_back(request);
    // Running out of answers counts as a cancel: with one answer listed, the second call returns
    // an empty string.
    if (answers.empty())
        return {};
    QString answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

} // namespace widgets
