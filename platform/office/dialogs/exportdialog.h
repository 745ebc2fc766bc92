#pragma once

#include "platform/office/tableexport.h"

#include <QDialog>
#include <functional>
#include <map>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace office {

struct ExportDialogSettings
{
    QString settingsFile;  // an ini file keeping the last choices
    QString settingsGroup; // the choices of one table apart from another's
    QString baseName;      // the file name first offered, without its suffix
    QString sheetName;     // of an exported workbook
    QString caption = QStringLiteral("Экспорт данных в MS Office");
};

// Offers the formats (Excel workbook, Word document, RTF, CSV with ";"), the file, a header
// row of column titles and opening the file when done; writes the source with a progress bar
// and "Прервать". The last choices (format, folder, options) are kept after each export and
// are offered again the next time.
class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    ExportDialog(const ExportSource& source, ExportDialogSettings settings, QWidget* parent = nullptr);

    // As "Экспорт" does; false when nothing was written (told to the user).
    bool runExport();
    void setFormat(ExportFormat format);
    ExportFormat format() const;
    void setFilePath(const QString& path);
    QString filePath() const;

    // How "Открыть файл после экспорта" opens the file: the desktop's handler, unless replaced
    // (tests). nullptr restores the desktop's.
    static void setFileOpener(std::function<void(const QString& path)> opener);

    void reject() override; // while exporting: stops the export

private:
    void build();
    void browse();
    void formatChosen();
    void loadChoices();
    void saveChoices() const;

    const ExportSource& m_source;
    ExportDialogSettings m_settings;
    QButtonGroup* m_formats = nullptr;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_header = nullptr;
    QCheckBox* m_open = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_close = nullptr;
    bool m_busy = false;
    bool m_stop = false;
};

} // namespace office
