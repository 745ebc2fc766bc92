/*
 * Turns a template and the rows of its data source into pages and draws them on a painter, a paged
 * device or into a PDF. The constructor copies the cell texts, measures columns, bands and header,
 * and opens the first page; rows are then placed on demand through layOutUntil(). The layout state
 * changes inside const methods, so painting a page, counting pages or searching may extend it.
 * Painting follows the stored placements, so measuring and drawing have to agree on fonts, widths
 * and wrapping. Positions are in dots at Report::Dpi, and the painter's scale maps them to the
 * device.
 */
#include "platform/reports/report.h"

#include "platform/reports/datasource.h"
#include "platform/reports/error.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace reports {

namespace {

// Ends each cell in a row's joined text, so that a search does not match across two neighbouring
// cells.
constexpr QChar CellSeparator = u'\x1f';

double dots(double millimetres)
{
    return millimetres / 25.4 * Report::Dpi;
}

QFont fontOf(const FontSpec& spec)
{
    QFont font(spec.family);
    // The size is given in the report's own dots and not in points, so that it does not depend on
    // the device's resolution. It is at least 1 because Qt refuses a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(spec.size / 72.0 * Report::Dpi))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    // The layout is measured once and drawn at every scale: hinting would make it differ.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

Qt::Alignment alignmentOf(Align align)
{
    switch (align) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Words longer than their cell break where they must, so that nothing runs into the next cell.
QTextOption wrapping(Qt::Alignment align)
{
    QTextOption option(align | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QString lines(const QString& title)
{
    return QString(title).replace(u'~', u'\n');
}

struct GroupRun
{
    std::size_t first;
    std::size_t last;
};

// Collects adjacent columns with the same non-empty group. The groups A, A, none, A give the runs
// 0 to 1 and 3 to 3, since the column between them breaks the adjacency.
std::vector<GroupRun> groupRuns(const std::vector<Column>& columns)
{
    std::vector<GroupRun> runs;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].group.isEmpty())
            continue;
        if (!runs.empty() && runs.back().last + 1 == i && columns[runs.back().first].group == columns[i].group)
            runs.back().last = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

const QColor GridColour(0x60, 0x60, 0x60);
const QColor HeaderFill(0xe8, 0xe8, 0xe8);
const QColor HighlightFill(0xff, 0xe8, 0x60);

} // namespace

Report::Report(ReportTemplate tpl, const std::vector<const DataSource*>& sources, QMap<QString, QString> variables)
    : m_template(std::move(tpl)), m_variables(std::move(variables))
{
    if (m_template.columns.empty())
        throw Error(u"В шаблоне отчета нет ни одного столбца"_s);
    const DataSource* source = nullptr;
    for (const DataSource* s : sources) {
        // Null entries are skipped. Names are compared without regard to case, and of several
        // sources with the same name the last one is taken.
        if (s && s->name().compare(m_template.dataSource, Qt::CaseInsensitive) == 0)
            source = s;
    }
    if (!source)
        throw Error(u"Источник данных «%1» недоступен"_s.arg(m_template.dataSource));
    std::vector<int> fields;
    for (const Column& column : m_template.columns) {
        const int field = source->fieldIndex(column.field);
        if (field < 0)
            throw Error(u"В источнике данных «%1» нет поля «%2»"_s.arg(source->name(), column.field));
        fields.push_back(field);
    }

    // The texts are copied here once, so later layout, painting and search work without going back
    // to the data source.
    m_rowCount = source->rowCount();
    m_rowText.reserve(std::size_t(m_rowCount));
    m_cellStart.reserve(std::size_t(m_rowCount) * (fields.size() + 1));
    for (int row = 0; row < m_rowCount; ++row) {
        QString joined;
        quint32 start = 0;
        for (int field : fields) {
            // The cells "ab" and "c" are joined with a separator after each and get the offsets 0
            // and 3, then the closing offset 5. A row therefore has one offset more than it has
            // columns, which cell() counts on.
            m_cellStart.push_back(start);
            const QString text = source->text(row, field);
            joined += text;
            joined += CellSeparator;
            start += quint32(text.size()) + 1;
        }
        m_cellStart.push_back(start);
        m_rowText.push_back(std::move(joined));
    }

    const QPageLayout page = m_template.pageLayout();
    const QSizeF full = page.fullRect(QPageLayout::Millimeter).size();
    m_pageSize = QSizeF(dots(full.width()), dots(full.height()));
    const QMarginsF& margins = m_template.margins;
    m_body =
        QRectF(dots(margins.left()), dots(margins.top()), m_pageSize.width() - dots(margins.left() + margins.right()),
               m_pageSize.height() - dots(margins.top() + margins.bottom()));
    if (m_body.width() < dots(20) || m_body.height() < dots(20))
        throw Error(u"Поля шаблона отчета не оставляют места на листе"_s);

    m_headerFont = fontOf(m_template.headerFont);
    m_dataFont = fontOf(m_template.dataFont);
    m_dataMetrics.emplace(m_dataFont);
    m_cellSizes.resize(m_template.columns.size());
    m_padX = dots(0.8);
    m_padY = dots(0.5);
    // Columns wider than the page together are narrowed alike, so that none is cut off.
    double total = 0;
    for (const Column& column : m_template.columns)
        total += dots(column.width);
    // Columns of 100 and 200 mm in a body 150 mm wide get the scale 0.5 and become 50 and 100 mm.
    // Columns that fit keep their widths, and the rest of the body stays empty.
    const double scale = total > m_body.width() ? m_body.width() / total : 1.0;
    double x = m_body.left();
    for (const Column& column : m_template.columns) {
        m_columnX.push_back(x);
        m_columnWidth.push_back(dots(column.width) * scale);
        x += m_columnWidth.back();
    }

    // Bands are measured with the body width, the padding and the row count, so these must be set
    // before. Each band keeps a pointer to its part of m_template, which therefore has to stay in
    // place as long as the bands are used.
    m_title = makeBand(m_template.title);
    m_pageHeader = makeBand(m_template.pageHeader);
    m_pageFooter = makeBand(m_template.pageFooter);
    m_summary = makeBand(m_template.summary);
    layoutHeader();
    // The first page has the least room when it carries the title, so one line of data must fit
    // there. This also gives placeRow() some room on any fresh page; without it the loop that
    // splits tall rows would not end.
    if (rowsBottom() - rowsTop(m_title.height > 0) < m_dataMetrics->height() + 2 * m_padY)
        throw Error(u"Заголовки отчета не оставляют места для строк на листе"_s);
    m_layout.rowHeight.reserve(std::size_t(m_rowCount));
    // A page is open from here on: placeRow() works on the last page without checking that there
    // is one, and laidOutPages() subtracts it.
    startPage(true);
}

QString Report::cell(int row, int column) const
{
    // With 3 columns a row has 4 offsets, so row 2, column 1 is found at 2 * 4 + 1 = 9. The text
    // runs to the next offset, less 1 for the separator.
    const std::size_t base = std::size_t(row) * (m_template.columns.size() + 1) + std::size_t(column);
    const quint32 start = m_cellStart[base];
    return m_rowText[std::size_t(row)].mid(start, m_cellStart[base + 1] - start - 1);
}

QString Report::expand(const QString& text, int page, const QString& pagesUnknown) const
{
    if (!text.contains(u'{'))
        return text;
    QString out = text;
    out.replace(u"{page}"_s, QString::number(page + 1));
    // Until the layout is done the number of pages is not final, so the text passed for an unknown
    // count goes in.
    out.replace(u"{pages}"_s, m_layout.done ? QString::number(m_layout.pages.size()) : pagesUnknown);
    out.replace(u"{rows}"_s, QString::number(m_rowCount));
    out.replace(u"{date}"_s, QDate::currentDate().toString(u"dd.MM.yyyy"_s));
    // Variables come after the built-in placeholders, so one named "page" finds {page} already
    // filled in. A value that itself holds a placeholder is expanded further if that key comes
    // later in the map.
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        out.replace(u'{' + it.key() + u'}', it.value());
    return out;
}

double Report::textHeight(const QFont& font, double width, const QString& text, bool wrap) const
{
    const QFontMetricsF metrics(font);
    // Text that needs no wrapping takes this short way: one line's height, without a layout.
    if (!wrap || (!text.contains(u'\n') && metrics.horizontalAdvance(text) <= width))
        return metrics.height();
    // Laid out as drawText() lays it out with the same option.
    QString laid = text;
    // QTextLayout does not break lines at '\n', but it does at the line separator.
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    layout.setTextOption(wrapping(Qt::AlignLeft));
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width lays the line out and decides where the next one starts, so it has to
        // come before height() and the next createLine().
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return std::max(metrics.height(), height);
}

Report::CellSize Report::cellSize(std::size_t column, const QString& text) const
{
    // Sizes are kept by column because the same text wraps differently in columns of different
    // width. Repeated values are measured once, and paintRow() finds here what placeRow()
    // measured.
    QHash<QString, CellSize>& sizes = m_cellSizes[column];
    const auto found = sizes.constFind(text);
    if (found != sizes.cend())
        return *found;
    const double room = m_columnWidth[column] - 2 * m_padX;
    const double width = m_dataMetrics->horizontalAdvance(text);
    double height = m_dataMetrics->height();
    if (m_template.columns[column].wordWrap && (width > room || text.contains(u'\n')))
        height = textHeight(m_dataFont, room, text, true);
    // The width is that of the unwrapped text even where the height is that of several lines;
    // paintRow() compares it with the room to choose how to draw.
    const CellSize size{float(width), float(height)};
    sizes.insert(text, size);
    return size;
}

Report::Band Report::makeBand(const TextBand& spec) const
{
    // A height of 0 marks a band that is left out: paintBand() skips it and it takes no room from
    // the rows.
    Band band{&spec, fontOf(spec.font), 0};
    if (!spec.text.isEmpty()) {
        // Measured with the widest page numbers it will show.
        const QString sample =
            expand(QString(spec.text).replace(u"{pages}"_s, u"99999"_s).replace(u"{page}"_s, u"99999"_s), 0);
        band.height = textHeight(band.font, m_body.width(), sample, true) + 2 * m_padY;
    }
    return band;
}

void Report::layoutHeader()
{
    const std::vector<Column>& columns = m_template.columns;
    const std::vector<GroupRun> runs = groupRuns(columns);
    for (const GroupRun& run : runs) {
        const double width = m_columnX[run.last] + m_columnWidth[run.last] - m_columnX[run.first] - 2 * m_padX;
        m_groupHeight = std::max(m_groupHeight, textHeight(m_headerFont, width, lines(columns[run.first].group), true));
    }
    // The padding is added once, after the tallest group title is known. Without groups none is
    // added, so the header has no empty strip above the titles.
    if (!runs.empty())
        m_groupHeight += 2 * m_padY;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A title without a group is measured for the title row alone, although paintHeader()
        // gives it the group row as well.
        const double height = textHeight(m_headerFont, m_columnWidth[i] - 2 * m_padX, lines(columns[i].title), true);
        m_titleHeight = std::max(m_titleHeight, height + 2 * m_padY);
    }
}

// The same stack that paintPage() goes down: page header, title, column header. The two must
// change together, or rows would be drawn away from the header and the grid.
double Report::rowsTop(bool titled) const
{
    const double headerHeight = m_groupHeight + m_titleHeight;
    return m_body.top() + m_pageHeader.height + (titled ? m_title.height : 0) + headerHeight;
}

double Report::rowsBottom() const
{
    return m_body.bottom() - m_pageFooter.height;
}

void Report::startPage(bool first) const
{
    Page page;
    // The page starts with an empty half-open range of placements; placeRow() moves its end on
    // with each one added.
    page.first = page.end = int(m_layout.placements.size());
    page.title = first && m_title.height > 0;
    m_layout.pages.push_back(page);
    m_layout.y = rowsTop(page.title);
}

// Measures a row, goes to a new page if the rest of this one is too short, and places the row
// whole or in slices. Rows must come in order and without gaps, since heights are appended here
// but read by row number in paintRow().
void Report::placeRow(int row) const
{
    const std::vector<Column>& columns = m_template.columns;
    double grown = m_dataMetrics->height();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // A column without wrapping takes one line, which the starting value covers already.
        if (columns[c].wordWrap)
            grown = std::max(grown, double(cellSize(c, cell(row, int(c))).height));
    }
    m_layout.rowHeight.push_back(float(grown + 2 * m_padY));

    const double height = m_layout.rowHeight.back();
    const double bottom = rowsBottom();
    double& y = m_layout.y;
    std::vector<Placement>& placements = m_layout.placements;
    // A page without rows is not left behind, even if the row is too tall for it. Otherwise a tall
    // first row would leave the title on a page of its own.
    if (y + height > bottom && m_layout.pages.back().end > m_layout.pages.back().first)
        startPage(false);
    // A row taller than the room of a whole page goes on over the next pages.
    double offset = 0;
    // With 100 dots of room on each page, a row 250 high that starts on a fresh page gets slices
    // of 100, 100 and 50 at the offsets 0, 100 and 200.
    while (height - offset > bottom - y) {
        const double part = bottom - y;
        placements.push_back({row, float(y), float(part), float(offset)});
        m_layout.pages.back().end = int(placements.size());
        offset += part;
        startPage(false);
    }
    placements.push_back({row, float(y), float(height - offset), float(offset)});
    m_layout.pages.back().end = int(placements.size());
    y += height - offset;
}

template <typename Enough> void Report::layOutUntil(Enough&& enough) const
{
    // The end is tested before enough(), so placing the last row also closes the layout in the
    // same call. A source without rows closes at once, with one page for the header and the
    // summary.
    while (!m_layout.done) {
        if (m_layout.nextRow == m_rowCount) {
            // A summary that no longer fits under the last row moves to a page of its own, below a
            // repeated column header.
            if (m_summary.height > 0 && m_layout.y + m_summary.height > rowsBottom())
                startPage(false);
            m_layout.pages.back().summary = true;
            m_layout.done = true;
        } else if (enough()) {
            return;
        } else {
            placeRow(m_layout.nextRow++);
        }
    }
}

void Report::layOutPages(int pages) const
{
    layOutUntil([&] { return laidOutPages() >= pages; });
}

bool Report::layOutFor(std::chrono::milliseconds time) const
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + time;
    // At least one more page is finished in each call unless the report ends first, so every slice
    // brings the view something new. The time is thus a goal and can be overrun by slow rows.
    const int pages = laidOutPages();
    int rows = 0;
    // The clock is read now and then: most rows take a fraction of a microsecond.
    layOutUntil([&] { return ++rows % 64 == 0 && laidOutPages() > pages && Clock::now() >= until; });
    return m_layout.done;
}

int Report::laidOutPages() const
{
    // While the layout goes on, the last page may still take rows and is not counted. Once it is
    // done, that page counts too.
    const int pages = int(m_layout.pages.size());
    return m_layout.done ? pages : pages - 1;
}

int Report::pageCount() const
{
    // Nothing is ever enough here, so the remaining rows are all placed before the count is
    // returned. On a long report the first call is the slow one.
    layOutUntil([] { return false; });
    return int(m_layout.pages.size());
}

void Report::paintBand(QPainter& painter, const Band& band, double y, int page) const
{
    if (band.height <= 0)
        return;
    painter.setFont(band.font);
    // The same width and padding that makeBand() measured with, so that the text wraps into the
    // height reserved for it.
    const QRectF rect(m_body.left(), y + m_padY, m_body.width(), band.height - 2 * m_padY);
    painter.drawText(rect, expand(band.spec->text, page), wrapping(alignmentOf(band.spec->align)));
}

void Report::paintHeader(QPainter& painter, double y) const
{
    const std::vector<Column>& columns = m_template.columns;
    const double height = m_groupHeight + m_titleHeight;
    QTextOption option = wrapping(Qt::AlignHCenter);
    // Replaces the top alignment that wrapping() sets: header titles are centred both ways.
    option.setAlignment(Qt::AlignCenter);
    painter.setFont(m_headerFont);
    const auto box = [&](const QRectF& rect, const QString& text) {
        painter.fillRect(rect, HeaderFill);
        painter.setPen(QPen(GridColour, dots(0.2)));
        painter.drawRect(rect);
        painter.setPen(Qt::black);
        painter.drawText(rect.adjusted(m_padX, m_padY, -m_padX, -m_padY), lines(text), option);
    };
    for (const GroupRun& run : groupRuns(columns)) {
        const double left = m_columnX[run.first];
        box(QRectF(left, y, m_columnX[run.last] + m_columnWidth[run.last] - left, m_groupHeight),
            columns[run.first].group);
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool grouped = !columns[i].group.isEmpty();
        // With a group row of 30 dots and a title row of 50, a grouped column's box starts at y +
        // 30 and is 50 high, while one without a group starts at y and is 80 high.
        const double top = grouped ? y + m_groupHeight : y;
        box(QRectF(m_columnX[i], top, m_columnWidth[i], grouped ? m_titleHeight : height), columns[i].title);
    }
}

void Report::paintRow(QPainter& painter, const Placement& p, const QString& highlight) const
{
    const std::vector<Column>& columns = m_template.columns;
    const double rowHeight = m_layout.rowHeight[std::size_t(p.row)];
    // An unsplit row is placed with the very height stored for it, so the comparison needs no
    // tolerance. Slices of a split row fail one test or the other.
    const bool whole = p.offset == 0 && p.height >= rowHeight;
    painter.save();
    if (!whole) {
        // The clip is set in page coordinates before the painter moves; the other way round it
        // would move along. The whole row is then drawn higher by the offset, so that a slice of
        // 100 dots at offset 100 shows the row's dots 100 to 200.
        painter.setClipRect(QRectF(m_body.left(), p.y, m_body.width(), p.height));
        painter.translate(0, -p.offset);
    }
    const double top = p.y;
    const double ascent = m_dataMetrics->ascent();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const QString text = cell(p.row, int(c));
        if (text.isEmpty())
            continue;
        const QRectF rect(m_columnX[c], top, m_columnWidth[c], rowHeight);
        if (!highlight.isEmpty() && text.contains(highlight, Qt::CaseInsensitive))
            painter.fillRect(rect, HighlightFill);
        const QRectF inner = rect.adjusted(m_padX, m_padY, -m_padX, -m_padY);
        const CellSize size = cellSize(c, text);
        const Qt::Alignment align = alignmentOf(columns[c].align);
        if (size.width <= inner.width() && !text.contains(u'\n')) {
            // One line: drawn at its place without laying it out again.
            const double free = inner.width() - size.width;
            // Drawing at a point places the baseline there, not the top of the text, hence the
            // ascent added below.
            const double x = inner.left() + (align == Qt::AlignHCenter ? free / 2 : align == Qt::AlignRight ? free : 0);
            painter.drawText(QPointF(x, inner.top() + ascent), text);
        } else if (columns[c].wordWrap) {
            painter.drawText(inner, text, wrapping(align));
        } else {
            painter.drawText(inner, int(align | Qt::AlignTop),
                             m_dataMetrics->elidedText(text, Qt::ElideRight, inner.width()));
        }
    }
    painter.restore();
}

void Report::paintPage(QPainter& painter, int pageIndex, const QString& highlight) const
{
    if (pageIndex < 0)
        return;
    // Index 4 needs five finished pages. If the report ends before that, the check below returns
    // and nothing is painted.
    layOutPages(pageIndex + 1);
    if (pageIndex >= laidOutPages())
        return;
    const Page& page = m_layout.pages[std::size_t(pageIndex)];
    painter.save();
    painter.setPen(Qt::black);
    double y = m_body.top();
    paintBand(painter, m_pageHeader, y, pageIndex);
    y += m_pageHeader.height;
    if (page.title) {
        paintBand(painter, m_title, y, pageIndex);
        y += m_title.height;
    }
    paintHeader(painter, y);
    // paintRow() sets no font itself and restores the painter, so this one font serves all rows of
    // the page.
    painter.setFont(m_dataFont);
    const double rowsTop = y + m_groupHeight + m_titleHeight;
    // Follows the bottom of the last row, where the grid ends and the summary begins. On a page
    // without rows it stays right under the header.
    double end = rowsTop;
    for (int i = page.first; i < page.end; ++i) {
        const Placement& p = m_layout.placements[std::size_t(i)];
        paintRow(painter, p, highlight);
        end = p.y + p.height;
    }
    // The grid of the rows in one go: a line under each row, the columns' lines through all.
    if (page.end > page.first) {
        QVector<QLineF> lines;
        lines.reserve(page.end - page.first + qsizetype(m_columnX.size()) + 1);
        const double left = m_columnX.front();
        const double right = m_columnX.back() + m_columnWidth.back();
        for (int i = page.first; i < page.end; ++i) {
            const Placement& p = m_layout.placements[std::size_t(i)];
            lines.append(QLineF(left, p.y + p.height, right, p.y + p.height));
        }
        for (double x : m_columnX)
            lines.append(QLineF(x, rowsTop, x, end));
        lines.append(QLineF(right, rowsTop, right, end));
        painter.setPen(QPen(GridColour, dots(0.2)));
        painter.drawLines(lines);
    }
    painter.setPen(Qt::black);
    if (page.summary)
        paintBand(painter, m_summary, end, pageIndex);
    paintBand(painter, m_pageFooter, m_body.bottom() - m_pageFooter.height, pageIndex);
    painter.restore();
}

void Report::render(QPagedPaintDevice& device, int first, int last) const
{
    // Page numbers are 1-based here, and 0 or less stands for the first or the last page. Any
    // value of last leads to pageCount(), so the whole report is laid out before the device is set
    // up.
    first = first > 0 ? first : 1;
    last = last > 0 ? std::min(last, pageCount()) : pageCount();
    // The device gets no margins, because the template's margins are already part of m_body and
    // would otherwise count twice.
    device.setPageLayout(QPageLayout(QPageSize(m_template.pageSize), m_template.orientation, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(u"Не удалось начать печать отчета"_s);
    const double scale = device.logicalDpiX() / Dpi;
    for (int page = first; page <= last; ++page) {
        // The device begins with a page ready, so a new one is asked for from the second page on.
        if (page > first && !device.newPage())
            throw Error(u"Не удалось начать новую страницу отчета"_s);
        // Without the reset the scales would multiply from page to page.
        painter.resetTransform();
        painter.scale(scale, scale);
        paintPage(painter, page - 1);
    }
    painter.end();
}

void Report::savePdf(const QString& path) const
{
    // The data goes to a temporary file that replaces the target in commit(). If render() throws,
    // commit() is not reached and a file already at the path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(u"Файл «%1» не записан: %2"_s.arg(path, file.errorString()));
    {
        // The writer lives in its own block so that it is gone before the file is committed.
        QPdfWriter writer(&file);
        writer.setResolution(int(Dpi));
        writer.setCreator(u"Orvanta"_s);
        writer.setTitle(expand(m_template.title.text, 0).section(u'\n', 0, 0));
        render(writer);
    }
    if (!file.commit())
        throw Error(u"Файл «%1» не записан: %2"_s.arg(path, file.errorString()));
}

// Returns the 0-based index of the next page showing the text, or -1. With 5 pages and after = 2
// it tries pages 3 and 4, then 0, 1 and at last 2 itself; after = -1 starts at the first page.
int Report::findPage(const QString& text, int after) const
{
    if (text.isEmpty())
        return -1;
    // The page count is known only at the end. A text without digits is found the same with any
    // number in its place, but one with digits might be the count.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        pageCount();
    // Looks at the rows placed on the page and at the bands drawn there. The title and the summary
    // count just on the pages that carry them; the column headers are not searched.
    const auto shows = [&](int index) {
        const Page& page = m_layout.pages[std::size_t(index)];
        for (int i = page.first; i < page.end; ++i) {
            if (m_rowText[std::size_t(m_layout.placements[std::size_t(i)].row)].contains(text, Qt::CaseInsensitive))
                return true;
        }
        for (const Band* band :
             {&m_pageHeader, &m_pageFooter, page.title ? &m_title : nullptr, page.summary ? &m_summary : nullptr}) {
            if (band && band->height > 0 && expand(band->spec->text, index, u"0"_s).contains(text, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    // The pages after are laid out one by one until one shows the text; only wrapping around
    // needs them all.
    for (int index = std::max(after + 1, 0);; ++index) {
        layOutPages(index + 1);
        if (index >= laidOutPages())
            break;
        if (shows(index))
            return index;
    }
    for (int index = 0; index <= after && index < pageCount(); ++index) {
        if (shows(index))
            return index;
    }
    return -1;
}

} // namespace reports
