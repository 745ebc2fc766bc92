#pragma once

#include "platform/reports/report.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace reports {

class PageView;

// The report designer, shown modally: the data source, the page, the texts of the bands, the
// fonts and the columns (added, removed, moved, titled, sized, aligned), with the first pages
// of the report shown live beside them; a template that cannot be prepared says why in place
// of the pages. Saves to its file, or asks for one; closing with changes not saved asks first.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // path: the template's file, empty for a new report.
    ReportDesigner(ReportTemplate tpl, QString path, ReportInputs inputs, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    ReportTemplate currentTemplate() const;
    QString path() const { return m_path; }
    bool isModified() const { return currentTemplate() != m_saved; }
    // The live preview's report; nullptr while the template cannot be prepared.
    const Report* previewReport() const { return m_report.get(); }
    QString previewError() const;

    // Both tell a failure in a message and return false, keeping every edit.
    bool save();
    bool saveAs();

    void done(int result) override;

private:
    struct FontEditor
    {
        QFontComboBox* family;
        QDoubleSpinBox* size;
        QCheckBox* bold;
    };

    QWidget* buildSettings();
    QWidget* buildColumns();
    FontEditor addFontEditor(QWidget* parent, const QString& name, const FontSpec& font);
    void fillColumns();
    void columnEdited(int row, int column);
    void addColumns(const QStringList& fields);
    void removeColumn();
    void moveColumn(int by);
    QStringList sourceFields() const;
    void changed();
    void refresh();

    ReportTemplate m_base; // what the designer shows no editor for (margins, band alignment)
    ReportTemplate m_saved;
    QString m_path;
    ReportInputs m_inputs;
    std::vector<Column> m_columns;
    std::unique_ptr<Report> m_report;
    QTimer m_refresh;

    QComboBox* m_source = nullptr;
    QComboBox* m_pageSize = nullptr;
    QComboBox* m_orientation = nullptr;
    QPlainTextEdit* m_title = nullptr;
    QPlainTextEdit* m_pageHeader = nullptr;
    QPlainTextEdit* m_pageFooter = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    FontEditor m_titleFont{};
    FontEditor m_headerFont{};
    FontEditor m_dataFont{};
    QTableWidget* m_table = nullptr;
    PageView* m_view = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace reports
