#pragma once

#include "server/core/archiveengine.h"
#include "server/gui/archivejob.h"

#include <QDialog>
#include <memory>

namespace Ui {
class RestoreDialog;
}

namespace kelmarin {

// Rebuilds a database file from an archive. Created once; closing it only hides it, so it
// keeps what was typed.
class RestoreDialog : public QDialog
{
    Q_OBJECT
public:
    RestoreDialog(ArchiveJob& job, ArchiveEngine engine, QWidget* parent = nullptr);
    ~RestoreDialog() override;

private:
    void chooseArchive();
    void chooseTarget();
    void runRestore();
    void restoreEnded(ArchiveJob::Outcome outcome, const QString& archiveText);

    std::unique_ptr<Ui::RestoreDialog> ui;
    ArchiveJob& m_job;
    ArchiveEngine m_engine;
};

} // namespace kelmarin
