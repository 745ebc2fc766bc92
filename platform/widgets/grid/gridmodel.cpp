/*
 * Lays a column layout over the model of a working copy. Masked columns answer with a fixed text,
 * check columns turn the stored value into a tick, and plain ones pass through to
 * WorkingCopyModel. isChecked and checkValue are the two directions of one mapping between tick
 * and stored value, so they have to agree on checkedText.
 */
#include "platform/widgets/grid/private/gridmodel.h"

#include "platform/dataset/workingcopy.h"

namespace widgets {

GridModel::GridModel(dataset::WorkingCopy* copy, const ColumnLayout& layout, QObject* parent)
    : WorkingCopyModel(copy, layout.fieldNames(), parent), m_layout(layout)
{
}

QString GridModel::maskText()
{
    return QStringLiteral("********");
}

const GridColumn* GridModel::column(int column) const
{
    // The pointer leads into m_layout and is null for a column outside it, which the callers test
    // for.
    return column >= 0 && column < int(m_layout.columns.size()) ? &m_layout.columns[size_t(column)] : nullptr;
}

bool GridModel::isCheckColumn(int column) const
{
    const GridColumn* shown = this->column(column);
    if (!shown)
        return false;
    if (shown->checkbox)
        return true;
    // Without the checkbox flag a Boolean field still makes a check column. A negative field index
    // is ruled out before it is used on the fields.
    const int field = fieldOfColumn(column);
    return field >= 0 && workingCopy()->fields()[size_t(field)].type == engine::FieldType::Boolean;
}

bool GridModel::isChecked(const QModelIndex& index) const
{
    const GridColumn* shown = column(index.column());
    // Asks the base class directly, since data() here gives nothing for the edit role of a masked
    // column.
    const QVariant value = WorkingCopyModel::data(index, Qt::EditRole);
    // With a checkedText of "Y" only exactly "Y" is ticked; "y", "N" and an empty value are not.
    // Without one the value's own conversion to bool decides.
    if (shown && !shown->checkedText.isEmpty())
        return value.toString() == shown->checkedText;
    return value.toBool();
}

QVariant GridModel::checkValue(int column, bool checked) const
{
    const GridColumn* shown = this->column(column);
    // With the texts "Y" and "N" a tick is stored as "Y" and its removal as "N"; without a
    // checkedText the result is a plain bool.
    if (shown && !shown->checkedText.isEmpty())
        return checked ? shown->checkedText : shown->uncheckedText;
    return checked;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    const GridColumn* shown = index.isValid() ? column(index.column()) : nullptr;
    if (!shown)
        return {};
    // Comes before the test for a check column, so a masked Boolean shows the mask and not its
    // tick.
    if (shown->masked) {
        // Every row reads the same, whatever it holds: no role carries the stored value.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return maskText();
        return {};
    }
    if (isCheckColumn(index.column())) {
        switch (role) {
        case Qt::CheckStateRole: {
            // An empty value is drawn unticked, so it reads unticked too.
            return isChecked(index) ? Qt::Checked : Qt::Unchecked;
        }
        case Qt::EditRole:
            return WorkingCopyModel::data(index, Qt::EditRole);
        default:
            // The display role ends here too, so no text of the value appears beside the box.
            return {};
        }
    }
    return WorkingCopyModel::data(index, role);
}

// A plain column answers as the copy's model does; the others role by role.
void GridModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    const GridColumn* shown = index.isValid() ? column(index.column()) : nullptr;
    if (shown && !shown->masked && !isCheckColumn(index.column())) {
        WorkingCopyModel::multiData(index, roleDataSpan);
        return;
    }
    // An invalid index also takes this way and gets an empty value for each role.
    for (QModelRoleData& roleData : roleDataSpan)
        roleData.setData(data(index, roleData.role()));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = WorkingCopyModel::flags(index);
    // An invalid index has column -1, for which isCheckColumn answers false.
    if (isCheckColumn(index.column()))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // With a marker set, row number 12 and the symbol "*" read "12 *", and the hint becomes the
    // tooltip. A row with no symbol keeps its plain number.
    if (orientation == Qt::Vertical && m_marker && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        const RowMark mark = rowMark(section);
        if (role == Qt::ToolTipRole)
            return mark.hint.isEmpty() ? QVariant() : QVariant(mark.hint);
        const QVariant number = WorkingCopyModel::headerData(section, orientation, role);
        return mark.symbol.isEmpty() ? number : QVariant(number.toString() + QLatin1Char(' ') + mark.symbol);
    }
    const GridColumn* shown = orientation == Qt::Horizontal ? column(section) : nullptr;
    if (!shown)
        return WorkingCopyModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The lines of a title are joined into one, so a reader of the model gets it without
        // breaks.
        return titleLines(shown->title).join(QLatin1Char(' '));
    case Qt::AccessibleDescriptionRole:
        return titleLines(shown->group).join(QLatin1Char(' '));
    default:
        return {};
    }
}

} // namespace widgets
