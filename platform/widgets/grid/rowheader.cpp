#include "platform/widgets/grid/private/rowheader.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace widgets {

RowHeader::RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    // As the table view's own: a selected row's number is drawn bold.
    setSectionsClickable(true);
    setHighlightSections(true);
    // The labels are the numbers of the rows: they change only with their count.
    connect(this, &QHeaderView::sectionCountChanged, this, &RowHeader::countChanged);
}

void RowHeader::setModel(QAbstractItemModel* model)
{
    if (this->model())
        disconnect(this->model(), &QAbstractItemModel::headerDataChanged, this, &RowHeader::forgetSizeHint);
    QHeaderView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::headerDataChanged, this, &RowHeader::forgetSizeHint);
    m_widest = 0;
    forgetSizeHint();
}

void RowHeader::setMarkRoom(const QString& widestSymbol)
{
    m_markRoom = widestSymbol.isEmpty() ? QString() : QLatin1Char(' ') + widestSymbol;
    m_widest = 0;
    forgetSizeHint();
    updateGeometries();
}

void RowHeader::countChanged(int oldCount, int newCount)
{
    // Fewer rows numbered from one have no wider number: the hint kept stands.
    if (newCount < oldCount && m_sizeHint.isValid())
        return;
    forgetSizeHint();
}

void RowHeader::forgetSizeHint()
{
    m_sizeHint = QSize();
}

void RowHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_widest = 0;
        forgetSizeHint();
        m_advances.clear();
    }
    QHeaderView::changeEvent(event);
}

QSize RowHeader::sizeHint() const
{
    const QSize natural = naturalSizeHint();
    return {int(std::lround(natural.width() * m_widthFactor)), natural.height()};
}

int RowHeader::naturalWidth() const
{
    return naturalSizeHint().width();
}

bool RowHeader::setWidthFactor(double factor)
{
    factor = std::max(1.0, factor);
    const int before = sizeHint().width();
    m_widthFactor = factor;
    return sizeHint().width() != before;
}

void RowHeader::setRowLines(bool on)
{
    if (m_rowLines == on)
        return;
    m_rowLines = on;
    viewport()->update();
}

void RowHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (m_rowLines || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // The section's ground is a piece of one section as tall as the header, whose edges lie
    // outside the header: what parts the rows is left out, the line beside the cells stays.
    QStyleOptionHeader ground = option;
    ground.rect = QRect(rect.left(), -1, rect.width(), viewport()->height() + 2);
    ground.position = QStyleOptionHeader::Middle;
    ground.text.clear();
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->setBrushOrigin(ground.rect.topLeft());
    style()->drawControl(QStyle::CE_HeaderSection, &ground, painter, this);
    painter->restore();
    option.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
}

QSize RowHeader::naturalSizeHint() const
{
    if (m_sizeHint.isValid())
        return m_sizeHint;
    m_sizeHint = QSize(0, 0);
    if (!model())
        return m_sizeHint;
    // The sections the view samples; the style measures a label in bold. The first hundred are
    // the same after every reset, so the widths of labels are kept.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    if (m_advances.size() > 4096)
        m_advances.clear();
    int widest = -1;
    qreal widestAdvance = -1;
    const auto measure = [&](int section) {
        const QString label = model()->headerData(section, orientation()).toString();
        auto kept = m_advances.constFind(label);
        if (kept == m_advances.cend())
            kept = m_advances.insert(label, metrics.horizontalAdvance(label));
        const qreal advance = *kept;
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = section;
        }
    };
    const int sections = count();
    int section = 0;
    for (int checked = 0; checked < 100 && section < sections; ++section) {
        if (!isSectionHidden(section)) {
            measure(section);
            ++checked;
        }
    }
    for (int last = sections - 1, checked = 0; last >= std::max(section, sections - 100) && checked < 100; --last) {
        if (!isSectionHidden(last)) {
            measure(last);
            ++checked;
        }
    }
    if (widest >= 0)
        m_sizeHint = sectionSizeFromContents(widest);
    if (m_sizeHint.isValid() && !m_markRoom.isEmpty())
        m_sizeHint.rwidth() += qCeil(metrics.horizontalAdvance(m_markRoom));
    if (m_sizeHint.isValid()) {
        m_widest = std::max(m_widest, m_sizeHint.width());
        m_sizeHint.setWidth(m_widest);
    }
    return m_sizeHint;
}

} // namespace widgets
