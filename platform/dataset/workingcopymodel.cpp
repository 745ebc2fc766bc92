/*
 * Presents the rows of a WorkingCopy as a flat Qt table and stores no cell values of its own. The
 * copy's signals drive the begin/end calls of the item model, while reads and writes go from a
 * view column through m_fields to a field index and from there to the copy. Each about-to signal
 * has to be followed by its closing signal, since Qt expects begin and end calls in pairs around
 * the change. Change notices for single rows can be held back and replaced by one notice for the
 * whole table.
 */
#include "platform/dataset/workingcopymodel.h"

#include "platform/dataset/fieldmatcher.h"
#include "platform/dataset/valuecheck.h"
#include "platform/errors/usererror.h"

#include <QDate>
#include <QDateTime>

using namespace Qt::StringLiterals;

namespace dataset {

WorkingCopyModel::WorkingCopyModel(WorkingCopy* copy, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), m_copy(copy), m_columns(std::move(columns))
{
    resolveColumns();
    connect(m_copy, &WorkingCopy::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(m_copy, &WorkingCopy::rowsInserted, this, [this] { endInsertRows(); });
    connect(m_copy, &WorkingCopy::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(m_copy, &WorkingCopy::rowsRemoved, this, [this] { endRemoveRows(); });
    // Qt counts the destination before the move, as the row in front of which the moved one lands:
    // taking row 2 to just behind row 4 needs a to of 5.
    connect(m_copy, &WorkingCopy::rowsAboutToBeMoved, this,
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to); });
    connect(m_copy, &WorkingCopy::rowsMoved, this, [this] { endMoveRows(); });
    connect(m_copy, &WorkingCopy::aboutToReset, this, [this] { beginResetModel(); });
    connect(m_copy, &WorkingCopy::reset, this, [this] {
        // A copy without declared fields learns its columns only when it opens.
        resolveColumns();
        endResetModel();
    });
    // The row and column checks keep index() from returning invalid indexes, which dataChanged
    // must not carry; an empty table or one without columns emits nothing.
    connect(m_copy, &WorkingCopy::rowChanged, this, [this](int row) {
        if (m_rowChangesHeld)
            m_rowsChangedWhileHeld = true;
        else if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

// The hold is a flag, not a count: a single release ends it however often it was set. The release
// is silent when no row changed meanwhile; otherwise one dataChanged spans the whole table,
// because the changed rows themselves were not recorded.
void WorkingCopyModel::holdRowChanges(bool held)
{
    m_rowChangesHeld = held;
    if (held || !m_rowsChangedWhileHeld)
        return;
    // Cleared before the signal goes out, so a handler that starts a new hold begins with a clean
    // flag.
    m_rowsChangedWhileHeld = false;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Rebuilds the map from view column to field index. Names the copy does not know are skipped and
// later columns close up: for A, X, B with X unknown, B becomes column 1. Because the column count
// can change, calls after construction belong between beginResetModel and endResetModel.
void WorkingCopyModel::resolveColumns()
{
    m_fields.clear();
    const Fields& fields = m_copy->fields();
    if (m_columns.isEmpty()) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            m_fields.push_back(int(i));
        return;
    }
    for (const QString& name : std::as_const(m_columns)) {
        const int field = dataset::fieldIndex(fields, name);
        if (field >= 0)
            m_fields.push_back(field);
    }
}

bool WorkingCopyModel::isCell(const QModelIndex& index) const
{
    // Views and testers ask about invalid indexes too; that is no fault worth a warning.
    return index.isValid() && index.model() == this && !index.parent().isValid() && index.row() < rowCount() &&
           index.column() < columnCount();
}

// Answers -1 for a column out of range. Callers that index the field list with the result must
// check for that, or check isCell first.
int WorkingCopyModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < int(m_fields.size()) ? m_fields[std::size_t(column)] : -1;
}

// An unknown name gives -1 as field, which m_fields does not contain, so the result is -1 as well.
// A field shown twice is reported at its first column.
int WorkingCopyModel::columnOfField(const QString& fieldName) const
{
    const int field = m_copy->fieldIndex(fieldName);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i] == field)
            return int(i);
    }
    return -1;
}

// A valid parent is a cell, and cells have no children in a table; the same holds for columnCount.
int WorkingCopyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_copy->recordCount();
}

int WorkingCopyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant WorkingCopyModel::cellValue(int row, int field) const
{
    // The row being edited shows what was typed so far.
    if (row == m_copy->currentRow() && m_copy->state() != WorkingCopy::State::Browse)
        return m_copy->value(field);
    return m_copy->value(row, field);
}

QVariant WorkingCopyModel::data(const QModelIndex& index, int role) const
{
    if (!isCell(index))
        return {};
    return cellData(index.row(), fieldOfColumn(index.column()), role);
}

void WorkingCopyModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    const bool cell = isCell(index);
    const int field = cell ? fieldOfColumn(index.column()) : -1;
    for (QModelRoleData& roleData : roleDataSpan) {
        if (cell)
            roleData.setData(cellData(index.row(), field, roleData.role()));
        else
            roleData.clearData();
    }
}

// Needs a valid row and field, since field is cast to an unsigned index unchecked; data and
// multiData make sure of it through isCell.
QVariant WorkingCopyModel::cellData(int row, int field, int role) const
{
    const FieldDef& def = m_copy->fields()[std::size_t(field)];
    const bool boolean = def.type == engine::FieldType::Boolean;
    switch (role) {
    // A Boolean cell has no display text, so a view draws only the check box that CheckStateRole
    // supplies.
    case Qt::DisplayRole: {
        if (boolean)
            return {};
        const QVariant value = cellValue(row, field);
        // Dates and strings are turned into text here; other types, an empty value included, go to
        // the view as they are.
        switch (value.typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QString:
            return cellText(value);
        default:
            return value;
        }
    }
    case Qt::EditRole:
        return cellValue(row, field);
    case Qt::CheckStateRole:
        if (!boolean)
            return {};
        return cellValue(row, field).toBool() ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

// Makes the row current, then writes the field. No dataChanged is emitted here: views learn of the
// new value through the copy's rowChanged, so a hold delays that too. A UserError from either step
// becomes errorOccurred and false.
bool WorkingCopyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isCell(index))
        return false;
    const int field = fieldOfColumn(index.column());
    const bool boolean = m_copy->fields()[std::size_t(field)].type == engine::FieldType::Boolean;
    QVariant written = value;
    // A check state arrives as a number, and only Qt::Checked (2) writes true; both 0 and 1 write
    // false. A check state for a field of another type falls through to the refusal below.
    if (role == Qt::CheckStateRole && boolean)
        written = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    try {
        // Leaving the row in edit may move rows; the persistent index follows the one typed into.
        const QPersistentModelIndex target(index);
        m_copy->setCurrentRow(index.row());
        // The index dies if the move caused a reset, and its row may differ from the one made
        // current if rows shifted. Writing anyway would put the value into another record.
        if (!target.isValid() || m_copy->currentRow() != target.row())
            return false;
        m_copy->setValue(field, written);
    } catch (const UserError& error) {
        emit errorOccurred(error.message());
        return false;
    }
    return true;
}

Qt::ItemFlags WorkingCopyModel::flags(const QModelIndex& index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    const FieldDef& def = m_copy->fields()[std::size_t(fieldOfColumn(index.column()))];
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Read-only fields and those of a kind other than Value stay selectable but cannot be edited;
    // a Boolean among them shows its state without reacting to clicks.
    if (!def.readOnly && def.kind == FieldDef::Kind::Value) {
        result |= Qt::ItemIsEditable;
        if (def.type == engine::FieldType::Boolean)
            result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

QVariant WorkingCopyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row numbers shown to the user start at 1, so section 0 reads 1.
    if (orientation == Qt::Vertical)
        return section >= 0 && section < rowCount() ? QVariant(section + 1) : QVariant();
    const int field = fieldOfColumn(section);
    return field >= 0 ? QVariant(m_copy->fields()[std::size_t(field)].name) : QVariant();
}

} // namespace dataset
