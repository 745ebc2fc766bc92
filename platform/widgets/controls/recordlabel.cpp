/*
 * Ties a label to a working copy: its signals lead to refresh(), which composes the text, and
 * setText() passes that on to fitText(), which alone decides the fixed size. refresh() reads
 * m_copy unchecked, so it is called only once a copy is set.
 */
#include "platform/widgets/controls/recordlabel.h"

#include "platform/dataset/workingcopy.h"

#include <QEvent>

namespace widgets {

RecordLabel::RecordLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void RecordLabel::setWorkingCopy(dataset::WorkingCopy* copy)
{
    // Without this the label would go on refreshing on the signals of a copy it no longer shows.
    if (m_copy)
        disconnect(m_copy, nullptr, this, nullptr);
    m_copy = copy;
    if (!copy)
        return;
    // Until the copy moves the label keeps the caption its window gave it.
    connect(copy, &dataset::WorkingCopy::currentRowChanged, this, &RecordLabel::refresh);
    connect(copy, &dataset::WorkingCopy::rowsInserted, this, &RecordLabel::refresh);
    connect(copy, &dataset::WorkingCopy::rowsRemoved, this, &RecordLabel::refresh);
    connect(copy, &dataset::WorkingCopy::reset, this, &RecordLabel::refresh);
    if (copy->isOpen())
        refresh();
}

void RecordLabel::setFilteredText(const QString& text)
{
    m_filteredText = text;
    if (m_copy && m_copy->isOpen())
        refresh();
}

void RecordLabel::setText(const QString& text)
{
    QLabel::setText(text);
    fitText(false);
}

void RecordLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitText(true);
}

void RecordLabel::refresh()
{
    setText(m_copy->isFiltered() ? m_filteredText.arg(m_copy->positionText()) : m_copy->positionText());
}

// With shrink false the width can only grow; with true it is taken from the hint alone, even if
// narrower. Example: an advance of 30 with a hint of 34 gives a padding of 4; a later advance of
// 28 needs 32, fits in 34 and returns early.
void RecordLabel::fitText(bool shrink)
{
    // The label's own hint lays its text out; the text's advance is enough to know it still fits.
    const int advance = fontMetrics().horizontalAdvance(text());
    if (!shrink && m_padding >= 0 && advance + m_padding <= minimumWidth() && minimumSize() == maximumSize())
        return;
    const QSize hint = sizeHint();
    m_padding = hint.width() - advance;
    const QSize fitted(shrink ? hint.width() : std::max(hint.width(), minimumWidth()), hint.height());
    if (fitted != minimumSize() || fitted != maximumSize())
        setFixedSize(fitted);
}

} // namespace widgets
