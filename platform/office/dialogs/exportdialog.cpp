/*
 * Asks for a format and a file, then writes an ExportSource to it through exportTable(). The
 * widgets themselves hold the choices: the checked radio button's id is the format, the edit field
 * is the path. Construction builds the widgets and then fills them from the ini file; a successful
 * export writes the choices back. During an export the progress callback handles events, so a
 * press of the stop button can set m_stop, which the same callback then reports to the writer.
 */
#include "platform/office/dialogs/exportdialog.h"

#include "platform/office/error.h"

#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace office {

namespace {

// The keys of the kept choices.
struct ChoiceKeys
{
    // The names are stored in the user's ini file, so renaming a key loses the choice kept under
    // the old one.
    static constexpr QLatin1StringView format{"format"};
    static constexpr QLatin1StringView folder{"folder"};
    static constexpr QLatin1StringView header{"header"};
    static constexpr QLatin1StringView open{"openWhenDone"};
};

// One opener serves the whole process; while it is empty, openFile() goes to the desktop.
std::function<void(const QString&)>& fileOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

void openFile(const QString& path)
{
    if (fileOpener())
        fileOpener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

// The source is kept by reference and must outlive the dialog. build() comes first because
// loadChoices() writes into the widgets.
ExportDialog::ExportDialog(const ExportSource& source, ExportDialogSettings settings, QWidget* parent)
    : QDialog(parent), m_source(source), m_settings(std::move(settings))
{
    setObjectName(u"ExportDialog"_s);
    setWindowTitle(m_settings.caption);
    build();
    loadChoices();
}

void ExportDialog::setFileOpener(std::function<void(const QString&)> opener)
{
    fileOpener() = std::move(opener);
}

void ExportDialog::build()
{
    auto* column = new QVBoxLayout(this);
    auto* formats = new QGroupBox(u"Формат"_s, this);
    auto* formatColumn = new QVBoxLayout(formats);
    m_formats = new QButtonGroup(this);
    for (const ExportFormatInfo& info : exportFormats()) {
        auto* button = new QRadioButton(info.title, formats);
        button->setObjectName(u"rb_"_s + info.key);
        // The enum value is the button's id, which format() and setFormat() rely on.
        m_formats->addButton(button, int(info.format));
        formatColumn->addWidget(button);
    }
    column->addWidget(formats);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(u"Файл:"_s, this));
    m_file = new QLineEdit(this);
    m_file->setObjectName(u"edtExportFile"_s);
    m_file->setAccessibleName(u"Файл"_s);
    fileRow->addWidget(m_file, 1);
    auto* browse = new QPushButton(u"Обзор…"_s, this);
    browse->setObjectName(u"btnExportBrowse"_s);
    fileRow->addWidget(browse);
    column->addLayout(fileRow);

    m_header = new QCheckBox(u"Первая строка — заголовки столбцов"_s, this);
    m_header->setObjectName(u"chkHeader"_s);
    m_header->setChecked(true);
    m_open = new QCheckBox(u"Открыть файл после экспорта"_s, this);
    m_open->setObjectName(u"chkOpenWhenDone"_s);
    column->addWidget(m_header);
    column->addWidget(m_open);
    auto* rows =
        new QLabel(u"Записей: %1 (в порядке, с фильтром и изменениями журнала)"_s.arg(m_source.rowCount()), this);
    rows->setObjectName(u"lblRows"_s);
    column->addWidget(rows);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"prgExport"_s);
    m_progress->setValue(0);
    column->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_export = new QPushButton(u"Экспорт"_s, this);
    m_export->setObjectName(u"btnExport"_s);
    m_export->setDefault(true);
    m_stopButton = new QPushButton(u"Прервать"_s, this);
    m_stopButton->setObjectName(u"btnExportStop"_s);
    m_stopButton->setEnabled(false);
    m_close = new QPushButton(u"Закрыть"_s, this);
    m_close->setObjectName(u"btnExportClose"_s);
    buttons->addWidget(m_export);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_close);
    column->addLayout(buttons);

    // A change toggles two buttons, the old one off and the new one on; acting on the second alone
    // changes the suffix once, with the new format already checked.
    connect(m_formats, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            formatChosen();
    });
    connect(browse, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(m_export, &QPushButton::clicked, this, &ExportDialog::runExport);
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_stop = true; });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, sizeHint().height());
}

// checkedId() is -1 while no button is checked; max() turns that into format 0.
ExportFormat ExportDialog::format() const
{
    return ExportFormat(std::max(0, m_formats->checkedId()));
}

// Checking another button also runs formatChosen(), so the path's suffix follows. The format must
// have an entry in exportFormats(), or there is no button to check.
void ExportDialog::setFormat(ExportFormat format)
{
    m_formats->button(int(format))->setChecked(true);
}

QString ExportDialog::filePath() const
{
    return m_file->text().trimmed();
}

void ExportDialog::setFilePath(const QString& path)
{
    m_file->setText(QDir::toNativeSeparators(path));
}

void ExportDialog::formatChosen()
{
    // The file keeps its folder and name and takes the format's suffix.
    const QFileInfo file(filePath());
    const QString suffix = formatInfo(format()).suffix;
    // completeBaseName() drops the last suffix alone: for rtf, "list.old.csv" becomes
    // "list.old.rtf". An empty path stays empty.
    if (!filePath().isEmpty())
        setFilePath(file.dir().filePath(file.completeBaseName() + u'.' + suffix));
}

void ExportDialog::browse()
{
    const ExportFormatInfo& info = formatInfo(format());
    widgets::FileDialogRequest request;
    request.kind = widgets::FileDialogRequest::Kind::Save;
    request.caption = u"Экспорт в файл"_s;
    request.directory = filePath();
    request.nameFilters = {info.title};
    request.defaultSuffix = info.suffix;
    request.pathMustExist = true;
    request.refuseReadOnly = true;
    const QString path = widgets::FileDialogService::instance().choose(this, request);
    if (!path.isEmpty())
        setFilePath(path);
}

void ExportDialog::loadChoices()
{
    QSettings settings(m_settings.settingsFile, QSettings::IniFormat);
    settings.beginGroup(m_settings.settingsGroup);
    const QString key = settings.value(ChoiceKeys::format, exportFormats().front().key).toString();
    // A key that no format has any more leaves the first format chosen.
    ExportFormat chosen = exportFormats().front().format;
    for (const ExportFormatInfo& info : exportFormats()) {
        if (info.key == key)
            chosen = info.format;
    }
    QString folder = settings.value(ChoiceKeys::folder, QDir::homePath()).toString();
    // A folder gone since the last export gives way to the home folder.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    m_header->setChecked(settings.value(ChoiceKeys::header, true).toBool());
    m_open->setChecked(settings.value(ChoiceKeys::open, false).toBool());
    // The path goes in before the format: checking the button may call formatChosen(), which then
    // finds a name to work on and sets the same suffix again.
    setFilePath(QDir(folder).filePath(m_settings.baseName + u'.' + formatInfo(chosen).suffix));
    setFormat(chosen);
}

void ExportDialog::saveChoices() const
{
    QSettings settings(m_settings.settingsFile, QSettings::IniFormat);
    settings.beginGroup(m_settings.settingsGroup);
    settings.setValue(ChoiceKeys::format, formatInfo(format()).key);
    // Just the folder is kept; the next dialog offers baseName in it again.
    settings.setValue(ChoiceKeys::folder, QFileInfo(filePath()).absolutePath());
    settings.setValue(ChoiceKeys::header, m_header->isChecked());
    settings.setValue(ChoiceKeys::open, m_open->isChecked());
}

// Escape and the window's close box arrive here even while the close button is disabled. During an
// export they ask it to stop and leave the dialog open.
void ExportDialog::reject()
{
    if (m_busy) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

bool ExportDialog::runExport()
{
    QString path = filePath();
    if (path.isEmpty()) {
        widgets::warn(this, u"Укажите файл для экспорта"_s);
        return false;
    }
    path = QDir::fromNativeSeparators(path);
    // For a csv suffix "list" becomes "list.csv", while a name with another suffix stays as typed.
    // This comes before the existence test, so that the test sees the final name.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + formatInfo(format()).suffix;
    if (QFileInfo::exists(path)) {
        const auto answer =
            widgets::showMessage(this, {u"СООБЩЕНИЕ"_s, u"Файл \"%1\" уже есть. Заменить его?"_s.arg(path),
                                        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
        if (answer != QMessageBox::Yes)
            return false;
    }
    m_busy = true;
    // A stop left over from an earlier run would end this one at its first report.
    m_stop = false;
    m_export->setEnabled(false);
    m_close->setEnabled(false);
    m_stopButton->setEnabled(true);
    QElapsedTimer sincePump;
    sincePump.start();
    QString failure;
    try {
        exportTable(format(), m_source, path, {m_header->isChecked(), m_settings.sheetName}, [&](int done, int total) {
            // A maximum of 0 would turn the bar into an endless busy display, so an empty table
            // gets 1.
            m_progress->setMaximum(std::max(1, total));
            m_progress->setValue(done);
            // Handling events for each report would slow the export, so at least 40 ms pass
            // between two turns.
            if (sincePump.elapsed() >= 40) {
                QCoreApplication::processEvents(); // only "Прервать" is enabled meanwhile
                sincePump.restart();
            }
            return !m_stop;
        });
    } catch (const Error& error) {
        failure = error.message();
    }
    // Cleared before the message boxes below; otherwise reject() would still take a close request
    // for a stop.
    m_busy = false;
    m_export->setEnabled(true);
    m_close->setEnabled(true);
    m_stopButton->setEnabled(false);
    if (!failure.isEmpty()) {
        m_progress->setValue(0);
        widgets::warn(this, failure);
        return false;
    }
    // The field gets the path with its added suffix before saveChoices(), which takes the folder
    // from that field.
    setFilePath(path);
    saveChoices();
    widgets::showMessage(
        this,
        {widgets::programTitle(),
         u"Экспорт завершён: записей %1, файл \"%2\""_s.arg(m_source.rowCount()).arg(QDir::toNativeSeparators(path)),
         QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok});
    if (m_open->isChecked())
        openFile(path);
    return true;
}

} // namespace office
