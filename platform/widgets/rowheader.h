#pragma once

#include <QHash>
#include <QHeaderView>

namespace widgets {

// The row indicator of a DataGrid: sections labelled with their row numbers. Its size hint is the
// view's own, found without putting every sampled section through the style: the view measures
// the first and the last hundred sections anew after every reset of the model, and the widest of
// them is the one whose number is widest in the header's font.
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

    mutable QSize m_sizeHint; // invalid until asked for
    mutable QHash<QString, qreal> m_advances; // of labels in bold, for the font in use
};

} // namespace widgets
