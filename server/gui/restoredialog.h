#pragma once

#include "server/core/archiveengine.h"
#include "server/gui/archivejob.h"

#include <QDialog>
#include <functional>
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

    // Consulted before a restore with the target as it will be written (a file by its absolute
    // path): a text refuses it, shown as it is; empty lets it run.
    using TargetCheck = std::function<QString(const QString& target)>;
    void setTargetCheck(TargetCheck check);

private:
    void chooseArchive();
    void chooseTarget();
    void runRestore();
    void restoreEnded(ArchiveJob::Outcome outcome, const QString& archiveText);

    std::unique_ptr<Ui::RestoreDialog> ui;
    ArchiveJob& m_job;
    ArchiveEngine m_engine;
    TargetCheck m_targetCheck;
};

} // namespace kelmarin
