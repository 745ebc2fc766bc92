/*
 * Finds report fields by name regardless of case and presents an item model as rows of text,
 * asking the model afresh at each call.
 */
#include "platform/reports/datasource.h"

#include <QAbstractItemModel>

namespace reports {

int DataSource::fieldIndex(const QString& name) const
{
    const QStringList fields = fieldNames();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).toCaseFolded() == name.toCaseFolded())
            return int(i);
    }
    return -1;
}

// The model is not owned and is used without a null check, so it must outlive this source.
ModelSource::ModelSource(QString name, const QAbstractItemModel* model, QString title)
    : m_name(std::move(name)), m_model(model), m_title(std::move(title))
{
}

QStringList ModelSource::fieldNames() const
{
    QStringList names;
    for (int column = 0; column < m_model->columnCount(); ++column)
        names << m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return names;
}

int ModelSource::rowCount() const
{
    return m_model->rowCount();
}

QString ModelSource::text(int row, int field) const
{
    const QModelIndex index = m_model->index(row, field);
    const QVariant shown = m_model->data(index, Qt::DisplayRole);
    if (shown.isValid())
        return shown.toString();
    // Reached when the model has no display value; an unticked box and a cell without one both
    // give empty text.
    return m_model->data(index, Qt::CheckStateRole) == Qt::Checked ? QStringLiteral("✓") : QString();
}

} // namespace reports
