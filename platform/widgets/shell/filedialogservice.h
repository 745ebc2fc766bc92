#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;

namespace widgets {

// Every file dialog of the programs goes through here, so tests can read and answer them.
struct FileDialogRequest
{
    enum class Kind
    {
        Open,
        Save,
        Directory
    };
    Kind kind = Kind::Open;
    QString caption;
    QString directory;
    QStringList nameFilters; // "Файл базы данных (*.adb)"
    bool confirmOverwrite = true;
    bool hideReadOnly = true;
    QString defaultSuffix;
    bool showHidden = false;     // hidden files and folders listed too
    bool pathMustExist = false;  // a chosen name in a folder that does not exist is refused
    bool refuseReadOnly = false; // an existing read-only file is refused
};

class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or an empty string when cancelled.
    virtual QString choose(QWidget* parent, const FileDialogRequest& request) = 0;
    static FileDialogService& instance();
    static void install(std::unique_ptr<FileDialogService> service);
};

class RecordingFileDialogService : public FileDialogService
{
public:
    std::vector<FileDialogRequest> requests;
    std::vector<QString> answers; // consumed in order; empty string = cancel
    QString choose(QWidget* parent, const FileDialogRequest& request) override;
};

} // namespace widgets
