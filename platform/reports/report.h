#pragma once

#include "platform/reports/private/reporttemplate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace reports {

class DataSource;

// What a template is prepared from: the data sources it may name and the values of the {name}
// placeholders.
struct ReportInputs
{
    std::vector<const DataSource*> sources;
    QMap<QString, QString> variables;
};

// A report prepared from a template over its data source: the rows' texts taken at that
// moment, laid out into pages. Laid out in dots of 1/1200 inch, so preview, printer and PDF
// share one layout; a row grows to hold its wrapped cells and moves whole to the next page,
// unless it is taller than a page, when it continues over the following pages.
//
// The pages are laid out as they are asked for: a preview shows the first while the rest
// follow in slices (layOutFor), and whatever needs them all (pageCount, render, findPage past
// the pages laid out) finishes the layout first. The pages come out the same either way.
class Report
{
public:
    static constexpr double Dpi = 1200;

    // sources: those the template may name. variables: the values of {name} placeholders.
    // Throws reports::Error for a data source that is not available, a field it lacks, or a
    // template without columns.
    Report(ReportTemplate tpl, const std::vector<const DataSource*>& sources, QMap<QString, QString> variables = {});
    Report(ReportTemplate tpl, const ReportInputs& inputs) : Report(std::move(tpl), inputs.sources, inputs.variables) {}
    Report(const Report&) = delete; // its bands point into its own template
    Report& operator=(const Report&) = delete;

    const ReportTemplate& reportTemplate() const { return m_template; }
    // Every page: finishes the layout first when it is still under way.
    int pageCount() const;
    // The pages laid out so far, without laying out more; all of them once isLaidOut().
    int laidOutPages() const;
    bool isLaidOut() const { return m_layout.done; }
    // Lays out at least the first `pages` pages (all there are, when fewer).
    void layOutPages(int pages) const;
    // Lays out rows for about the time given, and at least until one more page is done;
    // true once every page is.
    bool layOutFor(std::chrono::milliseconds time) const;
    int rowCount() const { return m_rowCount; }
    QSizeF pageSize() const { return m_pageSize; } // in dots

    // Paints one page with the painter's coordinates in dots, the page's corner at (0, 0),
    // laying out as far as that page first. Cells holding highlight (case aside) are marked.
    // Until the layout is done {pages} shows as "…".
    void paintPage(QPainter& painter, int page, const QString& highlight = {}) const;
    // Pages first..last (1-based, inclusive; 0 for all) onto a printer or PDF writer. Throws
    // reports::Error when the device cannot be painted on.
    void render(QPagedPaintDevice& device, int first = 0, int last = 0) const;
    // Through a save file; throws reports::Error.
    void savePdf(const QString& path) const;

    // The first page after `after` (wrapping around) showing text; -1 when none does. Lays out
    // only as far as the page found, unless it has to wrap around.
    int findPage(const QString& text, int after) const;

private:
    struct Placement
    {
        int row;
        float y;      // top on the page
        float height; // of the part shown on this page
        float offset; // of that part within the row
    };
    struct Page
    {
        int first = 0; // placements [first, end)
        int end = 0;
        bool title = false;
        bool summary = false;
    };
    struct CellSize
    {
        float width;  // of the text on one line
        float height; // wrapped in its column, when the column wraps
    };
    struct Band
    {
        const TextBand* spec;
        QFont font;
        double height = 0;
    };
    // How far the rows are laid out; filled in as pages are asked for.
    struct Layout
    {
        std::vector<float> rowHeight;
        std::vector<Placement> placements;
        std::vector<Page> pages;
        int nextRow = 0; // the first row not placed yet
        double y = 0;    // where it goes on the last page
        bool done = false;
    };

    QString cell(int row, int column) const;
    // pagesUnknown: what {pages} is while the layout is under way.
    QString expand(const QString& text, int page, const QString& pagesUnknown = QStringLiteral("…")) const;
    Band makeBand(const TextBand& spec) const;
    double textHeight(const QFont& font, double width, const QString& text, bool wrap) const;
    // Measured once for each distinct text of a column: registers repeat their values a lot.
    CellSize cellSize(std::size_t column, const QString& text) const;
    void layoutHeader();
    double rowsTop(bool titled) const;
    double rowsBottom() const;
    void startPage(bool first) const;
    void placeRow(int row) const;
    // Places rows until `enough` says so or every row is placed, then closes the last page.
    template <typename Enough> void layOutUntil(Enough&& enough) const;
    void paintBand(QPainter& painter, const Band& band, double y, int page) const;
    void paintHeader(QPainter& painter, double y) const;
    void paintRow(QPainter& painter, const Placement& p, const QString& highlight) const;

    ReportTemplate m_template;
    QMap<QString, QString> m_variables;
    int m_rowCount = 0;
    // Every row's cells joined, with where each cell starts: a snapshot, so the pages stay as
    // prepared while the data goes on changing.
    std::vector<QString> m_rowText;
    std::vector<quint32> m_cellStart;

    QSizeF m_pageSize;
    QRectF m_body; // inside the margins
    std::vector<double> m_columnX;
    std::vector<double> m_columnWidth;
    QFont m_headerFont;
    QFont m_dataFont;
    std::optional<QFontMetricsF> m_dataMetrics;
    mutable std::vector<QHash<QString, CellSize>> m_cellSizes;
    double m_groupHeight = 0;
    double m_titleHeight = 0;
    double m_padX = 0;
    double m_padY = 0;
    Band m_title;
    Band m_pageHeader;
    Band m_pageFooter;
    Band m_summary;
    mutable Layout m_layout;
};

} // namespace reports
