/*
 * Collects a database path, an archive path and compression settings, and hands the engine's
 * backup function to the shared ArchiveJob. The widgets are read on the main thread before the job
 * starts, since the work itself runs on a worker thread. When it ends, the job calls back on the
 * main thread and the outcome is shown there. That callback holds a plain pointer to the dialog,
 * so the dialog must still exist when a running job ends.
 */
#include "server/gui/backupdialog.h"

#include "platform/widgets/shell/filedialogservice.h"
#include "server/core/backupname.h"
#include "server/core/error.h"
#include "server/gui/archivejob.h"
#include "server/gui/messages.h"
#include "server/gui/private/archivefiles.h"
#include "server/gui/progresswindow.h"
#include "ui_backupdialog.h"

#include <QButtonGroup>
#include <QScreen>

using namespace Qt::StringLiterals;
using widgets::FileDialogRequest;

namespace kelmarin {

BackupDialog::BackupDialog(ArchiveJob& job, ArchiveEngine engine, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::BackupDialog>()), m_job(job), m_engine(std::move(engine)),
      m_methods(new QButtonGroup(this)), m_blockSize(engine::BackupOptions().blockSize)
{
    ui->setupUi(this);
    // The designed size, grown where the desktop's font needs more room.
    setFixedSize(QSize(325, 175).expandedTo(minimumSizeHint()));
    // Centring uses the dialog's own size, so it has to come after the size is fixed.
    move(screen()->availableGeometry().center() - rect().center());

    // In the engine's order of methods: the index is what the engine is given.
    int method = 0;
    for (QRadioButton* button : {ui->method0, ui->method1, ui->method2, ui->method3})
        m_methods->addButton(button, method++);
    for (int level = 1; level <= 9; ++level)
        ui->cbCompressionMode->addItem(QString::number(level));
    // No level is shown until a compressing method is clicked.
    ui->cbCompressionMode->setCurrentIndex(-1);

    connect(ui->Button1, &QPushButton::clicked, this, &BackupDialog::chooseDatabase);
    connect(ui->Button6, &QPushButton::clicked, this, &BackupDialog::chooseBackupFile);
    // idClicked comes from a click on a button, not from setChecked in code, so a method selected
    // by code would not update the level box.
    connect(m_methods, &QButtonGroup::idClicked, this, &BackupDialog::methodChosen);
    connect(ui->bnBackup, &QPushButton::clicked, this, &BackupDialog::runBackup);
    connect(ui->bnExit, &QPushButton::clicked, this, &QDialog::hide);
}

BackupDialog::~BackupDialog() = default;

engine::BackupOptions BackupDialog::options() const
{
    engine::BackupOptions options;
    // The id is the position given to the button in the constructor, so the cast holds only while
    // the buttons stand in the order of the enum.
    options.method = static_cast<engine::CompressionMethod>(m_methods->checkedId());
    // Index 0 is level 1 and index 8 is level 9; with nothing selected, -1 gives level 0.
    options.level = ui->cbCompressionMode->currentIndex() + 1;
    // No widget changes the block size; it is the engine's default, read once in the constructor.
    options.blockSize = m_blockSize;
    return options;
}

void BackupDialog::showEvent(QShowEvent* event)
{
    // Picking a database from another folder does not change the start folder until the dialog is
    // shown again.
    m_startFolder = folderPart(ui->edDBFileName->text());
    QDialog::showEvent(event);
}

void BackupDialog::chooseDatabase()
{
    const QString chosen = widgets::FileDialogService::instance().choose(
        this, archivefiles::databaseRequest(FileDialogRequest::Kind::Open, m_startFolder));
    // An empty answer means nothing was chosen, and both fields keep their text.
    if (chosen.isEmpty())
        return;
    ui->edDBFileName->setText(chosen);
    // The proposal also replaces an archive name typed earlier, so the two fields belong to the
    // same database.
    ui->edBackupFileName->setText(proposeBackupName(chosen));
}

void BackupDialog::chooseBackupFile()
{
    const QString chosen = widgets::FileDialogService::instance().choose(
        this, archivefiles::backupRequest(FileDialogRequest::Kind::Save, m_startFolder));
    if (!chosen.isEmpty())
        ui->edBackupFileName->setText(chosen);
}

void BackupDialog::methodChosen(int method)
{
    // Each click on a compressing method goes back to level 1, whatever level was selected before.
    // Without compression the box is only disabled, and options() still reports its level.
    const bool compressed = method != int(engine::CompressionMethod::None);
    ui->cbCompressionMode->setEnabled(compressed);
    if (compressed)
        ui->cbCompressionMode->setCurrentIndex(0);
}

void BackupDialog::runBackup()
{
    if (m_job.isRunning()) {
        // Its window was closed from the keyboard: the running operation is shown again.
        m_job.window().show();
        return;
    }
    const QString databaseText = ui->edDBFileName->text();
    // Checked before the job starts, so a wrong name does not bring up the progress window.
    if (!m_engine.databaseExists(databaseText)) {
        errorBox(this, u"Пожалуйста введите необходимое имя файла"_s);
        return;
    }
    // The work lambda captures copies of these values and of the backup function, because widgets
    // must not be read on the worker thread.
    const QString archive = ui->edBackupFileName->text();
    const engine::BackupOptions chosen = options();
    const auto backup = m_engine.backup;
    // An error thrown inside the work, including the one for a bad archive name, is caught by the
    // job and arrives in backupEnded as Failed with its text.
    m_job.start(
        u"Резервный файл базы данных \"%1\""_s.arg(namePart(databaseText)),
        [backup, databaseText, archive, chosen](const engine::BackupProgress& progress) {
            // A name no file can carry would otherwise make a file of that name in the working folder.
            if (archivefiles::isPattern(archive))
                throw kelmarin::Error(u"Недопустимое имя резервного файла: %1"_s.arg(archive));
            backup(databaseText, archive, chosen, progress);
        },
        [this, databaseText](ArchiveJob::Outcome outcome, const QString& errorText) {
            backupEnded(outcome, errorText, databaseText);
        });
}

// The job still counts as running until this returns, so runBackup starts no second backup while a
// message is shown.
void BackupDialog::backupEnded(ArchiveJob::Outcome outcome, const QString& errorText, const QString& databaseText)
{
    ProgressWindow& progress = m_job.window();
    switch (outcome) {
    case ArchiveJob::Outcome::Done:
        // Here the progress window stays up for the message and is finished afterwards; the other
        // two outcomes hide it first.
        informationBox(this, u"Файл '"_s + databaseText + u"' резервный файл создан"_s);
        progress.finish();
        break;
    case ArchiveJob::Outcome::Cancelled:
        progress.hide();
        informationBox(this,
                       u"Резервное копирование файла '"_s + databaseText + u"' отменено: резервный файл не создан"_s);
        break;
    case ArchiveJob::Outcome::Failed:
        progress.hide();
        errorBox(this, u"Ощибка при создании резервной копии'"_s + databaseText + u"': "_s + errorText);
        break;
    }
}

} // namespace kelmarin
