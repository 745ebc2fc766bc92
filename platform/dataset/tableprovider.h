#pragma once

#include "platform/dataset/provider.h"

#include <QStringList>
#include <vector>

namespace engine {
class Table;
}

namespace dataset {

// Provider over one engine table, read directly without a query. The provider owns the table's
// range while it reads (parameters and details set it and clear it again).
class TableProvider : public Provider
{
public:
    explicit TableProvider(engine::Table& table);

    engine::Table& table() const { return m_table; }

    // A provider parameter restricting the rows to those whose field equals its value; without
    // the parameter every row is delivered. Throws engine::Error for an unknown column.
    void setParamField(const QString& paramName, const QString& fieldName);
    // Each delivered row carries, in a Dataset field named detailFieldName, the rows of detail
    // whose detailField equals the row's masterField. Throws engine::Error for unknown columns.
    void addDetail(const QString& detailFieldName, engine::Table& detail, const QString& masterField,
                   const QString& detailField);
    // Fields naming a row in a refusal ("НомерПП = 5, N = 12"); by default the AutoInc fields.
    void setRowCaptionFields(QStringList fieldNames);
    // A read-only provider refuses applyUpdates with an engine::Error.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    DataPacket getRecords(int count, const QVariantMap& params = {}) override;
    // Without details: the table's own reader hands over each row.
    bool readRecords(const QVariantMap& params, const std::function<void(const Fields&)>& fieldsRead,
                     const std::function<void(const engine::Reader&)>& rowRead) override;
    // Log fields are matched to the table's columns by name (case-insensitively) and must cover
    // every column; an unknown or missing column, a read-only provider or a tolerance other than
    // zero throw engine::Error before anything is written.
    ApplyResult applyUpdates(const ChangeLog& log, int maxErrors = 0) override;
    // The same, with what is written beside the changes: once every change is applied, inside
    // their transaction, companion is given the result; a throw from it rolls all back.
    using Companion = std::function<void(const ApplyResult& applied)>;
    ApplyResult applyUpdates(const ChangeLog& log, int maxErrors, const Companion& companion);

private:
    struct Detail
    {
        QString fieldName;
        engine::Table* table;
        int masterField;
        int detailField;
    };
    struct Param
    {
        QString name;
        int field;
    };

    Fields tableFields(const engine::Table& table) const;
    void selectRange(const QVariantMap& params);
    QString rowCaption(const ChangeLog& log, const std::vector<int>& columnOfField, const Change& change) const;
    // Compares each conflicting row as read with the row stored now under the same key.
    void describeStored(std::vector<Conflict>& conflicts, const ChangeLog& log, const std::vector<int>& fieldOfColumn,
                        int keyField) const;

    engine::Table& m_table;
    std::vector<Param> m_params;
    std::vector<Detail> m_details;
    QStringList m_captionFields;
    bool m_readOnly = false;
};

} // namespace dataset
