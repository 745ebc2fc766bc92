#pragma once

#include "platform/dataset/workingcopymodel.h"
#include "platform/widgets/grid/columnlayout.h"
#include "platform/widgets/grid/private/rowmark.h"

namespace widgets {

// The working copy as a grid shows it, for the view and for assistive technology alike: a
// masked column answers only its mask (the stored value never leaves the copy towards a view),
// a check-box column answers its check state and no text, and the titles are the layout's.
class GridModel : public dataset::WorkingCopyModel
{
    Q_OBJECT
public:
    GridModel(dataset::WorkingCopy* copy, const ColumnLayout& layout, QObject* parent = nullptr);

    static QString maskText();
    bool isCheckColumn(int column) const;
    // A check-box cell's state, and the value a tick or a clear writes into a column.
    bool isChecked(const QModelIndex& index) const;
    QVariant checkValue(int column, bool checked) const;
    void setRowMarker(RowMarker marker) { m_marker = std::move(marker); }
    RowMark rowMark(int row) const { return m_marker ? m_marker(row) : RowMark{}; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const GridColumn* column(int column) const;

    ColumnLayout m_layout;
    RowMarker m_marker;
};

} // namespace widgets
