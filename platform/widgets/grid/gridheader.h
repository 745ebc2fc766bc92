#pragma once

#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/grid/private/alignedtextcache.h"

#include <QHash>
#include <QHeaderView>

class QFontMetrics;

namespace widgets {

// The lines of a title as drawn in a cell of the given width and at most maxLines lines: a line
// too long for it is broken on its blanks when the cell has the lines for that, and what still
// does not fit is cut with "…" at its end, so it reads from its start instead of losing both
// ends to the centring.
QStringList fittedTitleLines(const QString& title, const QFontMetrics& metrics, int width, int maxLines);

// The title row of a DataGrid: multi-line centred titles and, above them, each group title
// drawn once over its run of adjacent columns. Sections are clickable.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent = nullptr);

    void setColumnLayout(const ColumnLayout& layout);
    const ColumnLayout& columnLayout() const { return m_layout; }
    int lineHeight() const;
    // Where a group title is drawn: over its run of sections, in the upper band.
    QRect groupRect(const GroupRun& run) const;

    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;
    // A reset of the model that leaves the columns as they are (a filter, a sort, a reload)
    // keeps the sections and is not repainted: the titles come from the layout.
    void reset() override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // The cell of a title or group, drawn as a raised header section with centred lines.
    void paintCell(QPainter* painter, const QRect& rect, const QString& text, int section, int lines) const;
    QString fittedTitle(const QString& title, int width, int lines) const; // lines joined by "\n"
    void fitGroupBand();

    ColumnLayout m_layout;
    TitleBands m_bands;
    int m_groupLines = 0; // the group band's lines as drawn: m_bands' or more for titles that wrap
    std::vector<GroupRun> m_runs;
    mutable QSize m_sizeHint;                                 // invalid until asked for
    mutable QHash<std::pair<QString, int>, QString> m_fitted; // by title, width and lines
    mutable AlignedTextCache m_titles;
};

} // namespace widgets
