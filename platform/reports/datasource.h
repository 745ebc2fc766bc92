#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemModel;

namespace reports {

// Where a report takes its rows: named fields and the text of each cell, in the order and with
// the rows the owner shows.
class DataSource
{
public:
    virtual ~DataSource() = default;
    virtual QString name() const = 0;
    // What the user knows the rows by (a register's title); may be empty.
    virtual QString title() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    virtual QString text(int row, int field) const = 0;

    int fieldIndex(const QString& name) const; // case-insensitive; -1 when absent
};

// The rows of an item model as its views show them: the fields are its columns, named by their
// horizontal header texts; a cell's text is its display text (a ticked check box prints "✓").
class ModelSource : public DataSource
{
public:
    ModelSource(QString name, const QAbstractItemModel* model, QString title = {});

    QString name() const override { return m_name; }
    QString title() const override { return m_title; }
    QStringList fieldNames() const override;
    int rowCount() const override;
    QString text(int row, int field) const override;

private:
    QString m_name;
    const QAbstractItemModel* m_model;
    QString m_title;
};

} // namespace reports
