#pragma once

#include "server/core/archiveengine.h"
#include "server/gui/archivejob.h"

#include <QDialog>
#include <memory>

class QButtonGroup;

namespace Ui {
class BackupDialog;
}

namespace kelmarin {

// Backs a database file up into an archive. Created once; closing it only hides it, so it
// keeps what was typed.
class BackupDialog : public QDialog
{
    Q_OBJECT
public:
    BackupDialog(ArchiveJob& job, ArchiveEngine engine, QWidget* parent = nullptr);
    ~BackupDialog() override;

    // What a backup started now would ask of the engine.
    engine::BackupOptions options() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseDatabase();
    void chooseBackupFile();
    void methodChosen(int method);
    void runBackup();
    void backupEnded(ArchiveJob::Outcome outcome, const QString& errorText, const QString& databaseText);

    std::unique_ptr<Ui::BackupDialog> ui;
    ArchiveJob& m_job;
    ArchiveEngine m_engine;
    QButtonGroup* m_methods;
    int m_blockSize;
    QString m_startFolder; // where both file dialogs open, set each time the dialog is shown
};

} // namespace kelmarin
