#pragma once

#include "platform/engine/schema.h"

#include <QString>
#include <vector>

namespace dataset {

// A column of a data packet or a working copy. Dataset fields carry nested packets.
struct FieldDef
{
    enum class Kind
    {
        Value,
        Dataset
    };
    QString name;
    engine::FieldType type = engine::FieldType::Integer;
    int size = 0;
    Kind kind = Kind::Value;
    bool readOnly = false;
};

using Fields = std::vector<FieldDef>;

// Position of a field by name, matched case-insensitively in full Unicode; -1 when absent.
int fieldIndex(const Fields& fields, const QString& name);
// The field a row is found again by after others changed the table: the AutoInc field, else a
// first field of whole numbers (the row's number, which names the row in the change history);
// -1 when there is neither.
int rowKeyField(const Fields& fields);

} // namespace dataset
