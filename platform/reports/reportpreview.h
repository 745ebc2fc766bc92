#pragma once

#include "platform/reports/report.h"

#include <QMainWindow>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace reports {

class PageView;

// The preview window of a prepared report, shown from its first page while the rest is laid
// out (the page count filling in as it grows; printing and saving wait for the layout): zoom, moving between pages,
// opening another template over the same data, saving as PDF (offered in the user's documents under the report's title,
// and told where it went) or as a template, printing through the system's print dialog, finding text, help and closing.
// Failures are told in a message and leave the report shown as it was.
class ReportPreview : public QMainWindow
{
    Q_OBJECT
public:
    // templatePath: where the report's template came from (the folder the file dialogs open in).
    ReportPreview(std::unique_ptr<Report> report, QString templatePath, ReportInputs inputs, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const Report& report() const { return *m_report; }
    PageView* pageView() const { return m_view; }

    void openTemplate();
    void savePdf();
    void saveTemplate();
    void print();
    void findNext();

signals:
    void helpRequested();

private:
    void showReport(std::unique_ptr<Report> report, const QString& templatePath);
    void goTo(int page); // 0-based
    void showPageCount(int pages);
    void applyZoomChoice(int index);
    void showZoom(double zoom);
    void pageShown(int page);
    QString folder() const;
    QString pdfName() const; // the report's title as a file name

    std::unique_ptr<Report> m_report;
    QString m_templatePath;
    ReportInputs m_inputs;
    PageView* m_view;
    QComboBox* m_zoom;
    QSpinBox* m_page;
    QLabel* m_pageCount;
    QLineEdit* m_find;
    QLabel* m_status;
    QString m_lastFound;
    bool m_toLastPage = false; // asked for the last page before it was laid out
};

} // namespace reports
