#pragma once

#include "platform/dataset/workingcopy.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace dataset {

// Adapts a working copy to item views: one row per visible row, one column per shown field.
// Display text of fixed-width fields has no trailing blanks; Boolean fields answer
// Qt::CheckStateRole; setData writes through the working copy (posting is the view's business:
// leaving a row posts it).
class WorkingCopyModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // columns: field names in display order; empty shows every field in the copy's order.
    explicit WorkingCopyModel(WorkingCopy* copy, QStringList columns = {}, QObject* parent = nullptr);

    WorkingCopy* workingCopy() const { return m_copy; }
    int fieldOfColumn(int column) const;
    int columnOfField(const QString& fieldName) const; // -1 when not shown

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A view asks for a cell's roles all at once: the cell is found once for them.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Held: a walk that posts row after row tells the views nothing per row; released, they
    // learn once that the rows changed. Rows inserted, removed, moved or reset are told always.
    void holdRowChanges(bool held);

signals:
    // setData could not write the value (a read-only column, or leaving the previous row
    // failed its post); the text names the column and the reason.
    void errorOccurred(const QString& message);

private:
    void resolveColumns();
    bool isCell(const QModelIndex& index) const;
    QVariant cellValue(int row, int field) const;
    QVariant cellData(int row, int field, int role) const;

    WorkingCopy* m_copy;
    QStringList m_columns;
    std::vector<int> m_fields;
    bool m_rowChangesHeld = false;
    bool m_rowsChangedWhileHeld = false;
};

} // namespace dataset
