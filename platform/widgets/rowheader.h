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

    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void forgetSizeHint();
    void countChanged(int oldCount, int newCount);

    mutable QSize m_sizeHint; // invalid until asked for
    mutable int m_widest = 0; // the widest hint given for this model and font
    mutable QHash<QString, qreal> m_advances; // of labels in bold, for the font in use
};

} // namespace widgets
