/*
 * Searches a field list from the front, by name or for the field that identifies a row; an AutoInc
 * field wins wherever it stands.
 */
#include "platform/dataset/field.h"

namespace dataset {

int fieldIndex(const Fields& fields, const QString& name)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (engine::sameName(fields[i].name, name))
            return int(i);
    }
    return -1;
}

int rowKeyField(const Fields& fields)
{
    using engine::FieldType;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].type == FieldType::AutoInc)
            return int(i);
    }
    // Kind is checked as well as type, because a nested dataset field may still carry the default
    // type Integer.
    if (fields.empty() || fields.front().kind != FieldDef::Kind::Value)
        return -1;
    const FieldType first = fields.front().type;
    return first == FieldType::Integer || first == FieldType::SmallInt || first == FieldType::BigInt ? 0 : -1;
}

} // namespace dataset
