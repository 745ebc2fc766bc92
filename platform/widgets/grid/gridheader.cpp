/*
 * Draws a grid's column titles with a band of group titles above them. setColumnLayout derives the
 * bands and runs from the layout, and fitGroupBand then settles how many lines the group band
 * takes at the current section widths. paintSection and groupRect both work from that
 * m_groupLines, so a title starts where its group ends. The size hint and the fitted titles are
 * cached, and a change of font or style has to drop both.
 */
#include "platform/widgets/grid/gridheader.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace widgets {

namespace {
constexpr int verticalMargin = 4;
constexpr int horizontalMargin = 2;
} // namespace

namespace {

// A line broken on its blanks into lines that fit the width, as far as its words let it.
QStringList wrapped(const QString& line, const QFontMetrics& metrics, int width)
{
    // Greedy filling: a word joins the last line if the result still fits, else it starts a new
    // one. A single word wider than the width stays whole, and a line of blanks alone gives an
    // empty list.
    QStringList lines;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + QLatin1Char(' ') + word) <= width)
            lines.back() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines;
}

} // namespace

QStringList fittedTitleLines(const QString& title, const QFontMetrics& metrics, int width, int maxLines)
{
    QStringList lines = titleLines(title);
    // Lines too wide are broken on their blanks while the cell has lines to spare.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (metrics.horizontalAdvance(lines[i]) <= width)
            continue;
        const QStringList parts = wrapped(lines[i], metrics, width);
        // The count after the swap decides. With 2 lines and maxLines 3, a line broken into 2
        // parts gives 2 - 1 + 2 = 3 and is taken; one broken into 3 gives 4, so it stays whole and
        // is cut below.
        if (lines.size() - 1 + parts.size() > maxLines)
            continue;
        lines.remove(i);
        for (qsizetype part = 0; part < parts.size(); ++part)
            lines.insert(i + part, parts[part]);
        // Steps over the parts just inserted, so the loop goes on with the next original line.
        i += parts.size() - 1;
    }
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines;
}

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { m_sizeHint = QSize(); });
    // A new width can change how a group title wraps, so the band is fitted again on each resize.
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::fitGroupBand);
}

// The group band takes the lines its widest-needing group title asks for at the runs' widths,
// as far as the columns' own titles beneath leave lines to spare.
void GridHeader::fitGroupBand()
{
    int lines = m_bands.groupLines;
    if (lines > 0) {
        // At least one line is kept for the column titles. With 1 group line and 3 title lines
        // spare starts at 3, and a grouped column whose own title takes 2 lines lowers it to 4 - 2
        // = 2.
        int spare = m_bands.groupLines + m_bands.titleLines - 1;
        for (const GroupRun& run : m_runs) {
            for (int column = run.first; column <= run.last; ++column)
                spare = std::min<int>(spare, m_bands.groupLines + m_bands.titleLines -
                                                 titleLines(m_layout.columns[size_t(column)].title).size());
        }
        spare = std::max(spare, m_bands.groupLines);
        for (const GroupRun& run : m_runs) {
            // The run's full width, as in groupRect; the margins taken off below are those
            // paintCell takes off, so the title is measured at the width it is drawn in.
            const int width =
                sectionViewportPosition(run.last) + sectionSize(run.last) - sectionViewportPosition(run.first);
            lines = std::max<int>(
                lines, fittedTitleLines(run.group, fontMetrics(), width - 2 * horizontalMargin, spare).size());
        }
    }
    // The group band grows at the cost of the titles beneath it and the header's height stays the
    // same, so a repaint is enough and the size hint remains valid.
    if (lines != m_groupLines) {
        m_groupLines = lines;
        viewport()->update();
    }
}

void GridHeader::setColumnLayout(const ColumnLayout& layout)
{
    m_layout = layout;
    m_bands = titleBands(layout);
    m_runs = groupRuns(layout.columns);
    m_groupLines = m_bands.groupLines;
    fitGroupBand();
    m_sizeHint = QSize();
    updateGeometry();
    viewport()->update();
}

int GridHeader::lineHeight() const
{
    return fontMetrics().height();
}

// Kept across resets of the model: the view would measure every title anew after each, and the
// titles are the layout's.
QSize GridHeader::sizeHint() const
{
    if (!m_sizeHint.isValid()) {
        m_sizeHint = QHeaderView::sizeHint();
        // With 1 group line, 2 title lines and a line height of 15 this is 3 * 15 + 2 * 4 = 53
        // pixels.
        m_sizeHint.setHeight((m_bands.groupLines + m_bands.titleLines) * lineHeight() + 2 * verticalMargin);
    }
    return m_sizeHint;
}

void GridHeader::setModel(QAbstractItemModel* model)
{
    QHeaderView::setModel(model);
    m_sizeHint = QSize();
}

void GridHeader::reset()
{
    // The sections are kept only while their number equals the model's column count. Without a
    // model, with no sections yet or after a change of columns the base class has to rebuild them.
    if (model() && count() > 0 && count() == model()->columnCount(rootIndex()))
        return;
    QHeaderView::reset();
}

void GridHeader::changeEvent(QEvent* event)
{
    // Both caches hold results measured with the old font, so they are dropped before the base
    // class handles the event; the band is fitted after it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_sizeHint = QSize();
        m_fitted.clear();
    }
    QHeaderView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitGroupBand();
}

QRect GridHeader::groupRect(const GroupRun& run) const
{
    const int left = sectionViewportPosition(run.first);
    const int right = sectionViewportPosition(run.last) + sectionSize(run.last);
    // paintSection starts a grouped column's title at this same height; the two formulas must
    // change together, or the bands overlap or leave a gap.
    return {left, 0, right - left, m_groupLines * lineHeight() + verticalMargin};
}

void GridHeader::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    if (m_bands.groupLines == 0)
        return;
    // Group titles span several sections, so they are drawn after the sections, once per run.
    QPainter painter(viewport());
    for (const GroupRun& run : m_runs) {
        const QRect rect = groupRect(run);
        if (rect.intersects(event->rect()))
            paintCell(&painter, rect, run.group, run.first, m_groupLines);
    }
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // A section beyond the layout has no title here and is left to the base class.
    if (logicalIndex < 0 || logicalIndex >= static_cast<int>(m_layout.columns.size())) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const GridColumn& column = m_layout.columns[logicalIndex];
    QRect titleRect = rect;
    // A column without a group has the whole height and all lines. Under a group it gives up the
    // band: of 1 + 3 lines, a band wrapped to 2 leaves 2 for the title.
    int lines = m_bands.groupLines + m_bands.titleLines;
    if (!column.group.isEmpty() && m_groupLines > 0) {
        titleRect.setTop(rect.top() + m_groupLines * lineHeight() + verticalMargin);
        lines -= m_groupLines;
    }
    paintCell(painter, titleRect, column.title, logicalIndex, lines);
}

void GridHeader::paintCell(QPainter* painter, const QRect& rect, const QString& text, int section, int lines) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = section;
    option.textAlignment = Qt::AlignCenter;
    painter->save();
    // The style draws only the section's background and frame; the text follows separately, as its
    // lines are already broken and cut.
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setFont(font());
    const QRect textRect = rect.adjusted(horizontalMargin, 1, -horizontalMargin, -1);
    m_titles.draw(painter, textRect, Qt::AlignCenter, fittedTitle(text, textRect.width(), lines));
    painter->restore();
}

// Titles cut to their cells are kept: a header paints all of them every time.
QString GridHeader::fittedTitle(const QString& title, int width, int lines) const
{
    // Width and lines share one int: width 100 with 3 lines gives 3203. The pairs stay distinct as
    // long as lines is below 32.
    const std::pair<QString, int> key(title, width * 32 + lines); // at most 20 lines
    if (const auto kept = m_fitted.constFind(key); kept != m_fitted.cend())
        return *kept;
    // Each new width of a section makes new keys, so the cache is emptied as a whole once it has
    // grown past this size.
    if (m_fitted.size() > 1024)
        m_fitted.clear();
    return *m_fitted.insert(key, fittedTitleLines(title, fontMetrics(), width, lines).join(QLatin1Char('\n')));
}

} // namespace widgets
