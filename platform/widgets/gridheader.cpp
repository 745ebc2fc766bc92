/*
 * Paints a grid's header: column titles, with group titles above them that span runs of columns.
 * setColumnLayout() derives the line counts and runs, and the size hint, the group cells and the
 * title cells are all measured from these, so they fit together. Texts are cut to their cells and
 * kept by title and width until the font or style changes.
 */
#include "gridheader.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>
#include <QStyleOptionHeader>

namespace widgets {

namespace {
constexpr int verticalMargin = 4;
constexpr int horizontalMargin = 2;
}

// Each line is cut on its own, so one long line gets its ellipsis while the others stay whole.
QStringList fittedTitleLines(const QString& title, const QFontMetrics& metrics, int width)
{
    QStringList lines = titleLines(title);
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines;
}

GridHeader::GridHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { m_sizeHint = QSize(); });
}

void GridHeader::setColumnLayout(const ColumnLayout& layout)
{
    m_layout = layout;
    m_bands = titleBands(layout);
    m_runs = groupRuns(layout.columns);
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
        // With one group line, two title lines and a line height of 16 this is 3 * 16 + 2 * 4 =
        // 56.
        m_sizeHint.setHeight((m_bands.groupLines + m_bands.titleLines) * lineHeight() + 2 * verticalMargin);
    }
    return m_sizeHint;
}

void GridHeader::setModel(QAbstractItemModel* model)
{
    QHeaderView::setModel(model);
    m_sizeHint = QSize();
}

// A reset that leaves the number of columns alone does not reach the base class, so the sections
// are not set up anew. With no sections yet or another count it does.
void GridHeader::reset()
{
    if (model() && count() > 0 && count() == model()->columnCount(rootIndex()))
        return;
    QHeaderView::reset();
}

void GridHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_sizeHint = QSize();
        // The font is not part of the key, so texts cut for the old one would be found again.
        m_fitted.clear();
    }
    QHeaderView::changeEvent(event);
}

// Spans from the left edge of the run's first section to the right edge of its last, so the run's
// columns must stand side by side on screen.
QRect GridHeader::groupRect(const GroupRun& run) const
{
    const int left = sectionViewportPosition(run.first);
    const int right = sectionViewportPosition(run.last) + sectionSize(run.last);
    return {left, 0, right - left, m_bands.groupLines * lineHeight() + verticalMargin};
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
            paintCell(&painter, rect, run.group, run.first);
    }
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= static_cast<int>(m_layout.columns.size())) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const GridColumn& column = m_layout.columns[logicalIndex];
    QRect titleRect = rect;
    // The title starts where the group cell ends: with one group line of height 16, both use 16 +
    // 4 = 20. A column without a group takes the full height.
    if (!column.group.isEmpty() && m_bands.groupLines > 0)
        titleRect.setTop(rect.top() + m_bands.groupLines * lineHeight() + verticalMargin);
    paintCell(painter, titleRect, column.title, logicalIndex);
}

void GridHeader::paintCell(QPainter* painter, const QRect& rect, const QString& text, int section) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = section;
    option.textAlignment = Qt::AlignCenter;
    painter->save();
    // Draws the cell without its text, which follows below.
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setFont(font());
    const QRect textRect = rect.adjusted(horizontalMargin, 1, -horizontalMargin, -1);
    m_titles.draw(painter, textRect, Qt::AlignCenter, fittedTitle(text, textRect.width()));
    painter->restore();
}

// Titles cut to their cells are kept: a header paints all of them every time.
QString GridHeader::fittedTitle(const QString& title, int width) const
{
    const std::pair<QString, int> key(title, width);
    if (const auto kept = m_fitted.constFind(key); kept != m_fitted.cend())
        return *kept;
    // Dragging a column's edge adds an entry for each new width, so the store is emptied when it
    // grows past 1024.
    if (m_fitted.size() > 1024)
        m_fitted.clear();
    return *m_fitted.insert(key, fittedTitleLines(title, fontMetrics(), width).join(QLatin1Char('\n')));
}

} // namespace widgets
