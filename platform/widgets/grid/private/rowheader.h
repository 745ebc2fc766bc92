#pragma once

#include <QHash>
#include <QHeaderView>

namespace widgets {

// The row indicator of a DataGrid: sections labelled with their row numbers. Its size hint is the
// view's own, found without putting every sampled section through the style: the view measures
// the first and the last hundred sections anew after every reset of the model, and the widest of
// them is the one whose number is widest in the header's font. It does not get narrower again
// while the same model is shown in the same font: a filter that leaves fewer rows does not shift
// the grid sideways (nor make it lay out and repaint its titles), and it widens back unfiltered.
class RowHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit RowHeader(QWidget* parent = nullptr);

    // The hint is the width the numbers need times the factor (at least 1), so that the
    // indicator can grow with the grid's columns.
    QSize sizeHint() const override;
    int naturalWidth() const;
    bool setWidthFactor(double factor); // true when the hint changed
    void setModel(QAbstractItemModel* model) override;
    // Off: the indicator is drawn as one strip, with no lines between the rows' numbers.
    void setRowLines(bool on);

    // Room beside the numbers for the widest sign rows may carry, marked or not in the sample.
    void setMarkRoom(const QString& widestSymbol);

protected:
    void changeEvent(QEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QSize naturalSizeHint() const;
    void forgetSizeHint();
    void countChanged(int oldCount, int newCount);

    QString m_markRoom;
    mutable QSize m_sizeHint;                 // invalid until asked for
    mutable int m_widest = 0;                 // the widest hint given for this model and font
    mutable QHash<QString, qreal> m_advances; // of labels in bold, for the font in use
    double m_widthFactor = 1;
    bool m_rowLines = true;
};

} // namespace widgets
