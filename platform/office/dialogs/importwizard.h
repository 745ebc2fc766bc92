#pragma once

#include "platform/office/importmapping.h"
#include "platform/office/sheetimport.h"

#include <QDialog>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace dataset {
class WorkingCopy;
}

namespace office {

class Workbook;

// How the wizard behaves around an import.
enum class WizardBehaviour
{
    CloseWhenDone, // closes itself when an import ends and saves the template automatically
    StayOpen,      // stays open; templates are saved only with "Сохранить шаблон"
};

struct ImportWizardSettings
{
    WizardBehaviour behaviour = WizardBehaviour::StayOpen;
    // The mapping template: loaded when the wizard opens (when the file exists), saved there
    // after each import that took rows with CloseWhenDone, and offered by the template buttons.
    QString templateFile;
    QString logName = QStringLiteral("error.log");
    std::map<QString, QString> titles; // a column's title by field ("~" a line break); else its name
    QStringList fields;                // the columns offered, in order; empty: every column
    QString caption = QStringLiteral("Импорт данных из MS Excel");
};

// Picks a workbook (MS Excel files only), a sheet and its first and last rows, maps sheet
// columns to the working copy's columns with a preview of the first rows as they will be
// stored, and inserts the rows before the copy's current row as pending inserts (each row one
// undo step). Rejected rows go to the error log; the wizard ends by telling how many rows it
// took and rejected and where the log is.
class ImportWizard : public QDialog
{
    Q_OBJECT
public:
    ImportWizard(dataset::WorkingCopy& copy, ImportWizardSettings settings, QWidget* parent = nullptr);
    ~ImportWizard() override;

    // As "Обзор…" does after the file dialog; false (and told) when the file cannot be read.
    bool openWorkbook(const QString& path);
    // As "Загрузить" does; false when nothing was imported (told to the user).
    bool runImport();
    void loadTemplate(const QString& path);
    void saveTemplate(const QString& path);

    ImportMapping mapping() const;
    void setMapping(const ImportMapping& mapping);
    const std::optional<ImportReport>& lastReport() const { return m_report; }

    // Closing while an import runs stops it instead.
    void reject() override;

private:
    void build();
    void browse();
    void sheetChosen();
    void fillColumnChoices();
    void mapByTitles();
    void updatePreview();
    QString titleOf(const QString& field) const;
    void setBusy(bool busy);

    dataset::WorkingCopy& m_copy;
    ImportWizardSettings m_settings;
    QStringList m_fields;
    std::unique_ptr<Workbook> m_workbook;
    QString m_path;
    QString m_sheetWanted;        // a template's sheet, until a workbook is open
    std::vector<SheetRow> m_head; // the first rows of the sheet, for choices and the preview
    std::optional<ImportReport> m_report;
    bool m_busy = false;
    bool m_stop = false;
    bool m_filling = false;

    QLineEdit* m_file = nullptr;
    QComboBox* m_sheet = nullptr;
    QSpinBox* m_firstRow = nullptr;
    QSpinBox* m_lastRow = nullptr;
    QTableWidget* m_columns = nullptr;
    QTableWidget* m_preview = nullptr;
    QLabel* m_note = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_close = nullptr;
    std::vector<QPushButton*> m_idleButtons;
};

} // namespace office
