/*
 * Takes an archive name and a target database from two edit fields, checks them and hands the
 * restore to the ArchiveJob it was given. runRestore supplies the job with the work itself and
 * with a handler that leads to restoreEnded, where the progress window is put away and the outcome
 * told. The job is held by reference and must outlive the dialog.
 */
#include "server/gui/restoredialog.h"

#include "server/core/backupname.h"
#include "server/core/error.h"
#include "server/gui/messages.h"
#include "server/gui/private/archivefiles.h"
#include "server/gui/progresswindow.h"
#include "ui_restoredialog.h"

#include "platform/engine/database.h"
#include "platform/widgets/shell/filedialogservice.h"

#include <QFileInfo>
#include <QScreen>

using namespace Qt::StringLiterals;
using widgets::FileDialogRequest;

namespace kelmarin {

RestoreDialog::RestoreDialog(ArchiveJob& job, ArchiveEngine engine, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::RestoreDialog>()), m_job(job), m_engine(std::move(engine))
{
    ui->setupUi(this);
    resize(496, 104);
    move(screen()->availableGeometry().center() - rect().center());
    connect(ui->Button1, &QPushButton::clicked, this, &RestoreDialog::chooseArchive);
    connect(ui->Button2, &QPushButton::clicked, this, &RestoreDialog::chooseTarget);
    connect(ui->bnRestore, &QPushButton::clicked, this, &RestoreDialog::runRestore);
    connect(ui->bnExit, &QPushButton::clicked, this, &QDialog::hide);
}

RestoreDialog::~RestoreDialog() = default;

void RestoreDialog::setTargetCheck(TargetCheck check)
{
    m_targetCheck = std::move(check);
}

void RestoreDialog::chooseArchive()
{
    const QString chosen =
        widgets::FileDialogService::instance().choose(this, archivefiles::backupRequest(FileDialogRequest::Kind::Open));
    // An empty result leaves the name already in the field untouched.
    if (!chosen.isEmpty())
        ui->edBackupFileName1->setText(chosen);
}

void RestoreDialog::chooseTarget()
{
    const QString chosen = widgets::FileDialogService::instance().choose(
        this, archivefiles::databaseRequest(FileDialogRequest::Kind::Save));
    if (!chosen.isEmpty())
        ui->edDBFileName1->setText(chosen);
}

void RestoreDialog::runRestore()
{
    // Tested before the fields, so that a second click neither complains about them nor starts
    // another job.
    if (m_job.isRunning()) {
        // Its window was closed from the keyboard: the running operation is shown again.
        m_job.window().show();
        return;
    }
    const QString archiveText = ui->edBackupFileName1->text();
    if (!m_engine.isBackupFile(archiveText)) {
        errorBox(this, u"Выберите нужный файл БД архива (имя файла.abk)"_s);
        return;
    }
    const QString target = ui->edDBFileName1->text();
    // An empty or wildcard target skips this check, as it names no real file, and is refused by
    // the throw inside the job instead.
    if (m_targetCheck && !archivefiles::isPattern(target)) {
        // QFileInfo would take a server location for a relative path and put the working folder in
        // front of it. A plain "data.adb" does need that: with /srv as the working folder the
        // check sees "/srv/data.adb".
        const QString written = engine::isServerLocation(target) ? target : QFileInfo(target).absoluteFilePath();
        if (const QString refusal = m_targetCheck(written); !refusal.isEmpty()) {
            errorBox(this, refusal);
            return;
        }
    }
    // The work captures copies and not the dialog, so it touches no widget or member while it
    // runs. The end handler does capture this, so the dialog must still exist when the job ends.
    const auto restore = m_engine.restore;
    m_job.start(
        u"Восстановление файла БД\"%1\""_s.arg(namePart(archiveText)),
        [restore, archiveText, target](const engine::BackupProgress& progress) {
            // A name no file can carry would otherwise make a file of that name in the working folder.
            if (archivefiles::isPattern(target))
                throw kelmarin::Error(u"Недопустимое имя файла базы данных: %1"_s.arg(target));
            restore(archiveText, target, progress);
        },
        [this, archiveText](ArchiveJob::Outcome outcome, const QString&) { restoreEnded(outcome, archiveText); });
}

void RestoreDialog::restoreEnded(ArchiveJob::Outcome outcome, const QString& archiveText)
{
    ProgressWindow& progress = m_job.window();
    switch (outcome) {
    case ArchiveJob::Outcome::Done:
        // Here the message comes before the progress window is put away; the other outcomes hide
        // the window first.
        informationBox(this, u"Файл '"_s + archiveText + u"' восстановлен"_s);
        progress.finish();
        break;
    case ArchiveJob::Outcome::Cancelled:
        // hide() and not finish(), which would fill the bar to 100 per cent for a restore that did
        // not complete.
        progress.hide();
        informationBox(this,
                       u"Восстановление из файла '"_s + archiveText + u"' отменено: файл базы данных не изменён"_s);
        break;
    case ArchiveJob::Outcome::Failed:
        // The engine's own text is not shown here.
        progress.hide();
        errorBox(this, u"Ошибка при восстановлении. Укажите имя файла архива(имя файла.adb) "_s);
        break;
    }
}

} // namespace kelmarin
